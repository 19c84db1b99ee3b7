#pragma once
// Reading a map file through its block cache.
//
// A map is one read-only file of little-endian records that refer to each
// other by file address (byte offset). Every record reached through an
// address starts with its own total size as an int32. MapData hands out the
// record at an address, contiguous for its whole size; the file is never
// loaded whole. One MapData::Cache of 64 KB-aligned blocks exists per file
// name (names compared ignoring letter case) and is shared by every MapData of
// that name; all caches are guarded by one process-wide lock because the
// drawing thread and the GUI thread read maps at the same time.
//
// Lifetime of what GetPointer returns: a MapRecordPtr holds a share of the
// block the record lies in, so the bytes stay valid for as long as the caller
// keeps the MapRecordPtr, even when another thread's load replaces or evicts
// that block meanwhile. Decode records outside the lock, through the pointer:
//
//     MapData data(fileName);
//     MapRecordPtr rec = data.GetPointer(address);   // may throw MapException
//     int32_t count = MapReadInt32(rec.data(), 4);
//
// Refusals: GetPointer throws MapException when the file cannot be opened or
// read ("file access error", "reading file error"), when the address is not a
// multiple of 4 or lies outside the file ("(_pointer%4) == 0", "address
// outside the file"), when a record's size is 15728640 or more (after the
// message box "Error: <size>/15728640", caption "MapData Error") or smaller
// than its size field ("record size error"), and when a record reaches past
// the end of the file ("record past the end of the file").

#include "libwin/MapDefs.h"

#include <cstdint>
#include <memory>
#include <vector>

// Little-endian field readers over record bytes.
inline int32_t MapReadInt32(const void *record, int offset)
{
    const auto *p = static_cast<const unsigned char *>(record) + offset;
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
inline uint16_t MapReadUInt16(const void *record, int offset)
{
    const auto *p = static_cast<const unsigned char *>(record) + offset;
    return uint16_t(p[0] | p[1] << 8);
}
inline MapPoint MapReadPoint(const void *record, int offset)
{
    return MapPoint(MapReadInt32(record, offset), MapReadInt32(record, offset + 4));
}
// Records of MAP_DATA_MAX_BLOCK bytes or more are refused.
constexpr uint32_t MAP_DATA_MAX_BLOCK = 0xF00000;

// A record inside a cache block (or, for run-time objects, inside memory
// owned by the program), with a share of that block.
class MapRecordPtr
{
public:
    MapRecordPtr() = default;
    // Record memory the caller keeps alive itself (run-time objects).
    explicit MapRecordPtr(const void *record, int64_t available = INT32_MAX)
        : m_ptr(static_cast<const unsigned char *>(record)), m_available(record ? available : 0) {}
    MapRecordPtr(std::shared_ptr<const unsigned char[]> block, const unsigned char *record, int64_t available)
        : m_block(std::move(block)), m_ptr(record), m_available(available) {}

    const unsigned char *data() const { return m_ptr; }
    template <typename T>
    const T *as() const { return reinterpret_cast<const T *>(m_ptr); }
    explicit operator bool() const { return m_ptr != nullptr; }
    // Bytes readable from the record's start (at least the record's size).
    int64_t available() const { return m_available; }
    // The record's size field.
    int32_t size() const;

private:
    std::shared_ptr<const unsigned char[]> m_block;
    const unsigned char *m_ptr = nullptr;
    int64_t m_available = 0;
};

class MapData
{
public:
    // Takes the cache of this file name (letter case ignored) or creates it;
    // the file itself is opened by the first read.
    explicit MapData(const MapText &fileName);
    ~MapData();
    MapData(const MapData &) = delete;
    MapData &operator=(const MapData &) = delete;

    // The record at a file address. Address 0 gives the header: block 0 is
    // read again on every such call, 65540 bytes or the whole file when it is
    // shorter (available() tells how many).
    MapRecordPtr GetPointer(int32_t address);
    MapText GetFileName() const;
    // Length of the file; 0 until the first read.
    int32_t GetFileSize() const;

    class Cache;

    // Number of caches alive and whether the one of this reader has its file
    // open (for tests of the sharing).
    static int CacheCount();
    bool IsFileOpen() const;
    // Number of block reads from the file this reader's cache has done.
    int BlockReads() const;

private:
    Cache *cache;
};

// The blocks of one file. Slots are indexed by file offset / 65536; a block
// may be longer than 65536 bytes when a record straddles the boundary.
class MapData::Cache
{
public:
    struct CacheItem
    {
        MapText file_name;
        int32_t use_count = 0;
        Cache *cache = nullptr;
    };

    explicit Cache(const MapText &fileName);
    ~Cache();

    // All of these run under the process-wide lock. A record of
    // MAP_DATA_MAX_BLOCK bytes or more gives a null pointer and its size in
    // oversize (MapData reports it once the lock is released).
    MapRecordPtr GetPointer(int32_t address, uint32_t &oversize);

    std::vector<std::shared_ptr<const unsigned char[]>> block;
    std::vector<int32_t> size;
    std::vector<uint32_t> freq;
    std::vector<uint32_t> order;
    uint32_t block_array = 5000;
    uint32_t block_num = 0;
    uint32_t block_max = 20000;
    uint32_t order_counter = 0;
    MapFile map_file;
    MapText file_name;
    int32_t file_size = 0;
    int block_reads = 0;

    // Whether the record at the address is resident; available = bytes to the
    // end of its block.
    bool Find(int32_t address, int64_t &available);
    void Load(int32_t address, int64_t length);
    void Insert(int32_t start, std::shared_ptr<const unsigned char[]> memory, int32_t length);
};
