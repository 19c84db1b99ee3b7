#include "libwin/MapData.h"

#include "libwin/MapPath.h"
#include "platform/Prompt.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <cstring>
#include <mutex>
#include <new>

namespace {

constexpr int32_t kBlockSize = 65536;

// The one lock over every cache and the registry of caches. It lives for the
// whole process (a function-local static), so no reader can outlive it.
std::mutex &CacheLock()
{
    static std::mutex lock;
    return lock;
}

MapList<MapData::Cache::CacheItem> *&Registry()
{
    static MapList<MapData::Cache::CacheItem> *registry = nullptr;
    return registry;
}

// The error box of the cache. Its answer is not used, so from another thread
// (the drawing thread) it is handed to the GUI thread without waiting: the
// GUI thread may itself be waiting for the drawing thread to stop.
void ShowCacheError(const QString &text)
{
    const Prompt::Request request{Prompt::Icon::Error, Prompt::Buttons::OkCancel, QStringLiteral("MapData Error"), text,
                                  Prompt::Answer::Ok};
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        QMetaObject::invokeMethod(app, [request] { Prompt::show(request); }, Qt::QueuedConnection);
    else
        Prompt::show(request);
}

[[noreturn]] void MemoryError()
{
    ShowCacheError(QStringLiteral("Error: Memory error"));
    MapAssert("memory", "MapData", __LINE__);
}

} // namespace

int32_t MapRecordPtr::size() const
{
    return m_ptr ? MapReadInt32(m_ptr, 0) : 0;
}

// ---------------------------------------------------------------- MapData

MapData::MapData(const MapText &fileName)
{
    std::lock_guard<std::mutex> guard(CacheLock());
    auto *&registry = Registry();
    if (registry) {
        for (Cache::CacheItem &item : *registry) {
            if (!MapStrDiffNoCase(item.file_name, fileName)) {
                ++item.use_count;
                cache = item.cache;
                return;
            }
        }
    }
    try {
        if (!registry)
            registry = new MapList<Cache::CacheItem>;
        cache = new Cache(fileName);
        registry->push_back(Cache::CacheItem{fileName, 1, cache});
    } catch (const std::bad_alloc &) {
        MemoryError();
    }
}

MapData::~MapData()
{
    std::lock_guard<std::mutex> guard(CacheLock());
    auto *&registry = Registry();
    for (auto it = registry->begin(); it != registry->end(); ++it) {
        if (it->cache == cache) {
            if (--it->use_count == 0) {
                delete it->cache;
                registry->erase(it);
            }
            break;
        }
    }
    if (registry->empty()) {
        delete registry;
        registry = nullptr;
    }
}

MapRecordPtr MapData::GetPointer(int32_t address)
{
    uint32_t oversize = 0;
    {
        std::lock_guard<std::mutex> guard(CacheLock());
        MapRecordPtr r = cache->GetPointer(address, oversize);
        if (oversize == 0)
            return r;
    }
    // The box is shown after the lock is released: while it is open the GUI
    // thread keeps handling events, and those may read maps again.
    ShowCacheError(QStringLiteral("Error: %1/%2").arg(oversize).arg(MAP_DATA_MAX_BLOCK));
    throw MapException("record size error", "MapData", __LINE__);
}

MapText MapData::GetFileName() const
{
    std::lock_guard<std::mutex> guard(CacheLock());
    return cache->file_name;
}

int32_t MapData::GetFileSize() const
{
    std::lock_guard<std::mutex> guard(CacheLock());
    return cache->file_size;
}

int MapData::CacheCount()
{
    std::lock_guard<std::mutex> guard(CacheLock());
    return Registry() ? int(Registry()->size()) : 0;
}

bool MapData::IsFileOpen() const
{
    std::lock_guard<std::mutex> guard(CacheLock());
    return cache->map_file.IsOpen();
}

int MapData::BlockReads() const
{
    std::lock_guard<std::mutex> guard(CacheLock());
    return cache->block_reads;
}

// ---------------------------------------------------------------- MapData::Cache

MapData::Cache::Cache(const MapText &fileName) : file_name(fileName)
{
    block.resize(block_array);
    size.assign(block_array, 0);
    freq.assign(block_array, 0);
    order.assign(block_array, 0);
}

MapData::Cache::~Cache() = default;

MapRecordPtr MapData::Cache::GetPointer(int32_t _pointer, uint32_t &oversize)
{
    if ((_pointer % 4) != 0 || _pointer < 0)
        throw MapException("(_pointer%4) == 0", "MapData", __LINE__);

    if (_pointer == 0) {
        Load(0, kBlockSize + 4);
        return MapRecordPtr(block[0], block[0].get(), size[0]);
    }

    // A block that is not resident is loaded, and loaded again when the
    // record found in it runs past its end. When the record is still not
    // whole after a load made for its full size, or its size field is still
    // out of reach after a load, it reaches past the end of the file: the read
    // fails instead of loading the same block again and again.
    int64_t loadedFor = -1;
    for (;;) {
        int64_t available = 0;
        int64_t need = kBlockSize;
        if (Find(_pointer, available)) {
            const auto &b = block[size_t(_pointer / kBlockSize)];
            const uint32_t n = uint32_t(MapReadInt32(b.get(), _pointer % kBlockSize));
            if (n >= MAP_DATA_MAX_BLOCK) {
                oversize = n;
                return MapRecordPtr();
            }
            if (n < 4)
                throw MapException("record size error", "MapData", __LINE__);
            if (int64_t(n) <= available)
                return MapRecordPtr(b, b.get() + _pointer % kBlockSize, available);
            need = n;
            if (loadedFor == need)
                throw MapException("record past the end of the file", "MapData", __LINE__);
        } else if (loadedFor >= 0) {
            throw MapException("record past the end of the file", "MapData", __LINE__);
        }
        if (map_file.IsOpen() && _pointer >= file_size)
            throw MapException("address outside the file", "MapData", __LINE__);
        Load(_pointer, int64_t(_pointer % kBlockSize) + need + 4);
        loadedFor = need;
        if (_pointer >= file_size)
            throw MapException("address outside the file", "MapData", __LINE__);
    }
}

bool MapData::Cache::Find(int32_t address, int64_t &available)
{
    const uint32_t index = uint32_t(address / kBlockSize);
    const int32_t offset = address % kBlockSize;
    if (index >= block_array || !block[index] || offset + 4 >= size[index])
        return false;
    ++freq[index];
    available = int64_t(size[index]) - offset;
    return true;
}

void MapData::Cache::Load(int32_t address, int64_t length)
{
    const int32_t start = address - address % kBlockSize;
    if (!map_file.IsOpen()) {
        if (!map_file.Open(MapPathLocalBytes(file_name).constData(), MapFile::ReadOnly))
            throw MapException("file access error", "MapData", __LINE__);
        file_size = map_file.GetSize();
    }
    if (start + length > file_size)
        length = int64_t(file_size) - start;
    if (length <= 0)
        return;
    std::shared_ptr<unsigned char[]> memory;
    try {
        memory.reset(new unsigned char[size_t(length)]);
    } catch (const std::bad_alloc &) {
        MemoryError();
    }
    map_file.Seek(start);
    map_file.Read(memory.get(), int(length));
    ++block_reads;
    Insert(start, std::move(memory), int32_t(length));
}

void MapData::Cache::Insert(int32_t start, std::shared_ptr<const unsigned char[]> memory, int32_t length)
{
    const uint32_t index = uint32_t(start / kBlockSize);
    if (index >= block_array) {
        try {
            block_array = index + 1;
            block.resize(block_array);
            size.resize(block_array, 0);
            freq.resize(block_array, 0);
            order.resize(block_array, 0);
        } catch (const std::bad_alloc &) {
            MemoryError();
        }
    }
    // A reader may still hold the old block through its MapRecordPtr; the
    // memory goes when the last share is dropped.
    if (block[index]) {
        block[index].reset();
        --block_num;
        size[index] = 0;
        freq[index] = 0;
        order[index] = 0;
    }
    if (block_num == block_max) {
        // Victim: among blocks loaded more than block_max/4 loads ago the
        // least used, then the oldest; the lowest resident index otherwise.
        int64_t victim = -1;
        int64_t most = 0;
        for (uint32_t i = 0; i < block_array; ++i) {
            if (!block[i])
                continue;
            if (victim < 0) {
                victim = i;
            } else if (order[i] + block_max / 4 < order_counter
                       && (freq[i] < freq[size_t(victim)]
                           || (freq[i] == freq[size_t(victim)] && order[i] < order[size_t(victim)]))) {
                victim = i;
            }
            if (freq[i] > freq[size_t(most)] || (freq[i] == freq[size_t(most)] && order[i] > order[size_t(most)]))
                most = i;
        }
        freq[size_t(most)] /= 2;
        if (victim >= 0) {
            block[size_t(victim)].reset();
            --block_num;
            size[size_t(victim)] = 0;
            freq[size_t(victim)] = 0;
            order[size_t(victim)] = 0;
        }
    }
    block[index] = std::move(memory);
    size[index] = length;
    freq[index] = 0;
    order[index] = order_counter;
    ++block_num;
    ++order_counter;
}
