#pragma once
// Basic value types of the map library, used across the whole client:
// positions (MapPoint), owned 8-bit texts (MapText), raw byte files (MapFile)
// with their exception, the list template, a small bit set and the assertion
// handler. They have no base classes and no virtual operations.
//
// Coordinate convention of the project: x is the longitude and y the
// latitude, both in millionths of a degree (lon before lat).

#include <cstddef>
#include <cstdint>
#include <exception>
#include <list>
#include <memory>

class ReplacedFile;

struct MapPoint
{
    int32_t x;
    int32_t y;

    MapPoint() = default;
    constexpr MapPoint(int32_t px, int32_t py) : x(px), y(py) {}

    friend constexpr bool operator==(const MapPoint &a, const MapPoint &b) { return a.x == b.x && a.y == b.y; }
    friend constexpr MapPoint operator-(const MapPoint &a, const MapPoint &b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr MapPoint operator+(const MapPoint &a, const MapPoint &b) { return {a.x + b.x, a.y + b.y}; }
};

// Owned, NUL-terminated 8-bit text (code page 1250 where it holds names).
// The pointer is never null. Short texts (names of pictures, labels, the
// empty text) live inside the object, so the long point lists of traces and
// marker sets copy and move their texts without touching the heap.
class MapText
{
public:
    MapText();
    MapText(const char *s);
    MapText(const char *s, int n);
    MapText(const MapText &other);
    MapText(MapText &&other) noexcept;
    ~MapText() { Release(); }

    MapText &operator=(const MapText &other);
    MapText &operator=(MapText &&other) noexcept;
    MapText &operator+=(const MapText &other);
    MapText &operator+=(const char *s);
    MapText operator+(const MapText &other) const;
    MapText operator+(const char *s) const;

    int Length() const;
    const char *c_str() const { return m_text; }
    operator const char *() const { return m_text; }

    // Byte-wise order as unsigned characters, shorter prefix first.
    friend bool operator<(const MapText &a, const MapText &b);
    friend bool operator==(const MapText &a, const MapText &b);

private:
    static constexpr size_t kInline = 16;
    void Assign(const char *s, size_t n); // m_text must be unowned
    void Release()
    {
        if (m_text != m_inline)
            delete[] m_text;
        m_text = m_inline;
    }

    char *m_text;
    char m_inline[kInline];
};

// The map library's exception: a standard exception whose text is its
// message, so that a handler that knows no map (the application's, which
// shows it in an error box) tells what went wrong.
class MapException : public std::exception
{
public:
    // systemError: the errno of a failed file operation (0 when none).
    MapException(const char *message, const char *file, int line, int systemError = 0)
        : message(message), file(file), line(line), systemError(systemError) {}
    const char *what() const noexcept override { return message ? message : ""; }
    const char *message;
    const char *file;
    int line;
    int systemError;
};

template <typename T>
using MapList = std::list<T>;

// Moves a list position n elements forwards (n > 0) or backwards (n < 0).
template <typename It>
It MapListAdvance(It it, int n)
{
    if (n > 0)
        while (n--) ++it;
    else
        while (n++) --it;
    return it;
}

class MapBitVector
{
public:
    MapBitVector() = default;
    ~MapBitVector();
    MapBitVector(const MapBitVector &) = delete;
    MapBitVector &operator=(const MapBitVector &) = delete;

    void Resize(int n);
    void Set(int n);
    void Clear(int n);
    int Get(int n) const;
    int Size() const { return size; }

private:
    uint8_t *bytes = nullptr;
    int size = 0;
};

// File of raw bytes; reads, writes and seeks move the full count or throw
// MapException ("reading file error", "writing file error", "file access
// error"). ReadChar and Eof read ahead through a small buffer so that byte-wise
// readers (the XML tokenizer) do not pay one system call per byte; every other
// operation first puts the file position back where the reader stands.
//
// Opened for writing, the file is replaced whole (ReplacedFile): the bytes go
// to a new file beside the name, which Close() puts in its place once they
// are all on the disk, keeping the old file's permissions. Until then, and
// when a write failed, Close() failed or the MapFile goes without Close(),
// the file at the name stays as it was. A name that is a symbolic link or no
// plain file is refused by Open. SystemError() gives the errno of the last
// failure.
class MapFile
{
public:
    enum Mode { ReadOnly = 0, WriteOnly = 1 };

    MapFile();
    ~MapFile();
    MapFile(const MapFile &) = delete;
    MapFile &operator=(const MapFile &) = delete;

    bool Open(const char *fileName, int mode);
    // False when a file being written cannot be put in place.
    bool Close();
    void Read(void *buffer, int n);
    void Write(const void *buffer, int n);
    void Seek(int position);
    // The file's length; for a file being written, the bytes written so far.
    int GetSize();
    bool IsOpen() const { return handle != -1 || replacing != nullptr; }
    char ReadChar();
    bool Eof();
    int SystemError() const { return error; }

private:
    void DropReadAhead();

    int handle = -1;
    int size = 0;
    int error = 0;
    std::unique_ptr<ReplacedFile> replacing;
    unsigned char *readAhead = nullptr;
    int readAheadLength = 0;
    int readAheadPos = 0;
};

// Reports a broken contract ("Assertion failed: <expr>, file <file>, line <n>")
// and ends the program abnormally. Never returns.
[[noreturn]] void MapAssert(const char *expression, const char *file, int line);

#define MAP_ASSERT(expr, file) \
    do { if (!(expr)) MapAssert(#expr, file, __LINE__); } while (0)

// Case-insensitive string helpers of the map library.
// MapStrDiffNoCase: false when equal after upper-casing a-z only (other bytes,
// accented letters included, compare as they are), true when they differ.
bool MapStrDiffNoCase(const char *a, const char *b);
// MapStrFindNoCase: byte offset of the first occurrence of part in text, both
// lower-cased as code page 1250 letters; -1 when absent or either is empty.
int MapStrFindNoCase(const MapText &text, const MapText &part);

// A point of a MapFrame: whole numbers, held in doubles.
struct MapFramePoint
{
    double x;
    double y;
};

// Distance from p to the segment a-b, truncated to a whole number; the
// same for the points of a frame.
double MapPointSegmentDistance(MapPoint p, MapPoint a, MapPoint b);
double MapPointSegmentDistance(MapFramePoint p, MapFramePoint a, MapFramePoint b);

// A value formed in 64 bits, held within the 32-bit map units (or pixels):
// past an edge of the range it stays at that edge instead of wrapping round
// to the far end.
inline int32_t MapClamp32(int64_t v)
{
    return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

// A point in 64 bits: the map units under a pixel beside a plan at an edge
// of the 32-bit range, which may lie beyond it.
struct MapPoint64
{
    int64_t x;
    int64_t y;
};

// A box's extent, maximum minus minimum per axis, in 64 bits: the extent of
// an area wider than 2^31 units does not wrap round to a negative one.
inline MapPoint64 MapExtent(MapPoint min, MapPoint max)
{
    return {int64_t(max.x) - min.x, int64_t(max.y) - min.y};
}

inline MapPoint MapClamp32(MapPoint64 p)
{
    return MapPoint(MapClamp32(p.x), MapClamp32(p.y));
}

// A frame to measure distances in that may be finer than the map units: a
// map unit is 2^shift of its units, and its 0 lies at the map point origin.
// With shift 0 and origin (0, 0) it is the map units themselves. At a close
// scale, where one map unit covers 2^shift pixels, its units are the pixels
// from the one where origin's unit starts (MapScreenInfo::FrameAt): there a
// tolerance in pixels is compared as pixels, not as the map units it comes
// to, which are none. A map point's place in the frame is exact (a whole
// number times a power of two, in a double).
struct MapFrame
{
    MapPoint origin{0, 0};
    int shift = 0;
};

// The box of half-sizes (hx, hy) around p, in map units (the finds of the
// map, hints and place names, read the clusters under it) or in pixels. A
// corner that would pass an edge of the 32-bit units stays at that edge
// instead of wrapping round to the far end of the range: an area record may
// put a plan beside an edge, and a tolerance may be of any size.
struct MapBox
{
    MapPoint lo;
    MapPoint hi;
};
MapBox MapBoxAround(MapPoint p, int64_t hx, int64_t hy);
