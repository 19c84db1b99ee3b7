/*
 * Provides the basic types that map code builds on: a text whose short contents live inside the
 * object, a fixed-size bit array, a file wrapper, the fatal assertion, case-blind text comparison
 * and search, and point and segment geometry. MapFile reads through plain POSIX calls, but
 * ReadChar serves single bytes from a 64 KB read-ahead buffer. Read, Write and GetSize first give
 * the unconsumed read-ahead bytes back to the file position, while Seek simply discards them.
 * Writing goes to a ReplacedFile that only Close commits, so a written file must be closed
 * explicitly.
 */
#include "libwin/MapDefs.h"

#include "platform/CodePage.h"
#include "platform/Prompt.h"
#include "platform/ReplacedFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------- MapText

void MapText::Assign(const char *s, size_t n)
{
    // Texts shorter than kInline are kept inside the object and longer ones on the heap; a text of
    // exactly kInline characters already goes to the heap because the NUL needs a byte. The old
    // text must already be released, or be the constructor's uninitialised pointer.
    m_text = n < kInline ? m_inline : new char[n + 1];
    if (n)
        std::memmove(m_text, s, n);
    m_text[n] = '\0';
}

MapText::MapText() : m_text(m_inline)
{
    m_inline[0] = '\0';
}

MapText::MapText(const char *s)
{
    // A null pointer gives the empty text.
    Assign(s ? s : "", s ? std::strlen(s) : 0);
}

MapText::MapText(const char *s, int n)
{
    // The array need not hold a NUL within n characters, so never read past n.
    size_t len = 0;
    // The length stops at the first NUL or at n, whichever comes first: "ab\0cd" with n = 5 gives
    // "ab", and a null pointer or n <= 0 gives the empty text.
    if (s && n > 0) {
        const void *nul = std::memchr(s, '\0', size_t(n));
        len = nul ? size_t(static_cast<const char *>(nul) - s) : size_t(n);
    }
    Assign(s, len);
}

MapText::MapText(const MapText &other)
{
    Assign(other.m_text, std::strlen(other.m_text));
}

MapText::MapText(MapText &&other) noexcept
{
    // An inline text is copied byte for byte, while a heap text's pointer is taken over and the
    // source is left as an empty inline text.
    if (other.m_text == other.m_inline) {
        m_text = m_inline;
        std::memcpy(m_inline, other.m_inline, kInline);
    } else {
        m_text = other.m_text;
        other.m_text = other.m_inline;
        other.m_inline[0] = '\0';
    }
}

MapText &MapText::operator=(const MapText &other)
{
    if (this != &other) {
        Release();
        Assign(other.m_text, std::strlen(other.m_text));
    }
    return *this;
}

MapText &MapText::operator=(MapText &&other) noexcept
{
    if (this != &other) {
        Release();
        if (other.m_text == other.m_inline) {
            std::memcpy(m_inline, other.m_inline, kInline);
        } else {
            m_text = other.m_text;
            other.m_text = other.m_inline;
            other.m_inline[0] = '\0';
        }
    }
    return *this;
}

MapText &MapText::operator+=(const char *s)
{
    // The result is built before the old text goes, so that appending a
    // text to itself doubles it.
    const size_t a = std::strlen(m_text);
    const size_t b = s ? std::strlen(s) : 0;
    // The joined text is built in a stack buffer before Release, so s may point into this very
    // text.
    if (a + b < kInline) {
        char joined[kInline];
        std::memcpy(joined, m_text, a);
        if (b)
            std::memcpy(joined + a, s, b);
        Release();
        std::memcpy(m_inline, joined, a + b);
        m_inline[a + b] = '\0';
        return *this;
    }
    // The heap copy is likewise filled before Release, because s may be this text's own buffer.
    char *p = new char[a + b + 1];
    std::memcpy(p, m_text, a);
    if (b)
        std::memcpy(p + a, s, b);
    p[a + b] = '\0';
    Release();
    m_text = p;
    return *this;
}

MapText &MapText::operator+=(const MapText &other)
{
    return *this += other.m_text;
}

MapText MapText::operator+(const MapText &other) const
{
    MapText r(*this);
    r += other.m_text;
    return r;
}

MapText MapText::operator+(const char *s) const
{
    MapText r(*this);
    r += s;
    return r;
}

int MapText::Length() const
{
    return int(std::strlen(m_text));
}

bool operator<(const MapText &a, const MapText &b)
{
    // strcmp compares as unsigned char, the shorter prefix first.
    return std::strcmp(a.m_text, b.m_text) < 0;
}

bool operator==(const MapText &a, const MapText &b)
{
    return std::strcmp(a.m_text, b.m_text) == 0;
}

// ---------------------------------------------------------------- MapBitVector

MapBitVector::~MapBitVector()
{
    // Resize keeps size 0 exactly when bytes is null, so only a non-empty vector owns an array.
    if (size != 0)
        delete[] bytes;
}

void MapBitVector::Resize(int n)
{
    if (size != 0)
        delete[] bytes;
    bytes = nullptr;
    // A negative count gives an empty vector, and the () zero-fills every new bit.
    size = n > 0 ? n : 0;
    if (size)
        bytes = new uint8_t[size]();
}

// A negative index would pass the byte-count check (n/8 rounds towards zero)
// and reach outside the array, so it is refused as well.
void MapBitVector::Set(int n)
{
    MAP_ASSERT(n >= 0, "MapDefs");
    // size counts bytes, so bit 17 lies in byte 2 at position 1 and needs a size of at least 3.
    MAP_ASSERT((n/8) < size, "MapDefs");
    bytes[n / 8] |= uint8_t(1u << (n % 8));
}

void MapBitVector::Clear(int n)
{
    MAP_ASSERT(n >= 0, "MapDefs");
    MAP_ASSERT((n/8) < size, "MapDefs");
    bytes[n / 8] &= uint8_t(~(1u << (n % 8)));
}

int MapBitVector::Get(int n) const
{
    MAP_ASSERT(n >= 0, "MapDefs");
    MAP_ASSERT((n/8) < size, "MapDefs");
    return (bytes[n / 8] >> (n % 8)) & 1;
}

// ---------------------------------------------------------------- MapFile

static constexpr int kReadAheadSize = 64 * 1024;

MapFile::MapFile() = default;

MapFile::~MapFile()
{
    // A file being written and never closed is dropped: the name keeps its
    // old file.
    replacing.reset();
    // replacing is already empty at this point, so Close has nothing to commit.
    Close();
    delete[] readAhead;
}

bool MapFile::Open(const char *fileName, int mode)
{
    MAP_ASSERT(mode == ReadOnly || mode == WriteOnly, "MapFile");
    // Any earlier write in progress is dropped before Close could commit it.
    replacing.reset();
    Close();
    error = 0;
    if (mode == WriteOnly) {
        auto file = std::make_unique<ReplacedFile>(QFile::decodeName(fileName ? fileName : ""));
        if (!fileName || !file->open()) {
            // A null name is refused with ENOENT without opening anything.
            error = fileName ? file->systemError() : ENOENT;
            return false;
        }
        replacing = std::move(file);
        // In write mode, size counts the bytes written so far.
        size = 0;
        return true;
    }
    handle = ::open(fileName, O_RDONLY | O_CLOEXEC);
    if (handle < 0) {
        error = errno;
        handle = -1;
        return false;
    }
    // A folder opens here but is no file of bytes.
    struct stat st;
    if (::fstat(handle, &st) != 0 || S_ISDIR(st.st_mode)) {
        error = EISDIR;
        Close();
        return false;
    }
    size = GetSize();
    return true;
}

bool MapFile::Close()
{
    bool ok = true;
    if (replacing) {
        // A failed commit returns false and records the system error, or EIO when there is none.
        ok = replacing->commit();
        if (!ok)
            error = replacing->systemError() != 0 ? replacing->systemError() : EIO;
        replacing.reset();
    }
    if (handle != -1) {
        ::close(handle);
        handle = -1;
    }
    readAheadLength = readAheadPos = 0;
    return ok;
}

void MapFile::DropReadAhead()
{
    // Bytes read ahead but not handed out are given back by moving the file
    // position to where the byte-wise reader stands.
    if (readAheadPos < readAheadLength)
        ::lseek(handle, off_t(readAheadPos) - off_t(readAheadLength), SEEK_CUR);
    readAheadLength = readAheadPos = 0;
}

namespace {

// Moves all n bytes through transfer(done), which reads or writes from byte
// done on and returns what the system call gave; an interrupted call is
// repeated, an error or an end of file throws error.
template <class Transfer>
void TransferAll(int n, const char *error, Transfer transfer)
{
    int done = 0;
    while (done < n) {
        const ssize_t r = transfer(done);
        // Interrupted calls are retried; otherwise a zero return (end of file) or an error ends
        // the transfer, and done grows by what each call moved.
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            throw MapException(error, "MapFile", __LINE__, r < 0 ? errno : 0);
        done += int(r);
    }
    // A count of 0 returns without any system call, while a negative count is refused.
    if (n < 0)
        throw MapException(error, "MapFile", __LINE__);
}

} // namespace

void MapFile::Read(void *buffer, int n)
{
    // Dropping the read-ahead first makes this read continue where ReadChar stopped.
    DropReadAhead();
    auto *p = static_cast<char *>(buffer);
    TransferAll(n, "reading file error", [&](int done) { return ::read(handle, p + done, size_t(n - done)); });
}

void MapFile::Write(const void *buffer, int n)
{
    if (replacing) {
        // A negative count or a short write fails; the error is kept in error and also carried by
        // the exception.
        if (n < 0 || replacing->write(static_cast<const char *>(buffer), n) != n) {
            error = replacing->systemError() != 0 ? replacing->systemError() : EIO;
            throw MapException("writing file error", "MapFile", __LINE__, error);
        }
        size += n;
        return;
    }
    DropReadAhead();
    const auto *p = static_cast<const char *>(buffer);
    TransferAll(n, "writing file error", [&](int done) { return ::write(handle, p + done, size_t(n - done)); });
}

void MapFile::Seek(int position)
{
    // The target position is absolute, so the buffered bytes are simply discarded.
    readAheadLength = readAheadPos = 0;
    if (::lseek(handle, off_t(position), SEEK_SET) < 0)
        throw MapException("file access error", "MapFile", __LINE__);
}

int MapFile::GetSize()
{
    // While writing, the size is the byte count written so far.
    if (replacing)
        return size;
    DropReadAhead();
    // The file position is restored after measuring, so a later Read continues where it was.
    const off_t here = ::lseek(handle, 0, SEEK_CUR);
    const off_t end = ::lseek(handle, 0, SEEK_END);
    ::lseek(handle, here, SEEK_SET);
    return int(end);
}

bool MapFile::Eof()
{
    if (handle == -1)
        return true;
    if (readAheadPos < readAheadLength)
        return false;
    // The buffer is allocated on first use and freed only by the destructor.
    if (!readAhead)
        readAhead = new unsigned char[kReadAheadSize];
    readAheadPos = readAheadLength = 0;
    ssize_t r;
    do
        r = ::read(handle, readAhead, kReadAheadSize);
    while (r < 0 && errno == EINTR);
    if (r > 0) {
        readAheadLength = int(r);
        return false;
    }
    // Nothing more can be read (the end, or a file opened for writing).
    return true;
}

char MapFile::ReadChar()
{
    // Both the end of the file and a NUL byte in it give 0.
    if (Eof())
        return 0;
    return char(readAhead[readAheadPos++]);
}

// ---------------------------------------------------------------- MapAssert

static QString ExecutableFileName()
{
    if (QCoreApplication::instance())
        return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // Without an application object, the program's name is taken from the /proc/self/exe link.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).fileName();
}

void MapAssert(const char *expression, const char *file, int line)
{
    const QString text = QStringLiteral("Assertion failed: %1, file %2, line %3")
                             .arg(QString::fromLatin1(expression), QString::fromLatin1(file))
                             .arg(line);
    // The box is shown before the process aborts, and this function never returns.
    Prompt::show({Prompt::Icon::Error, Prompt::Buttons::Ok, ExecutableFileName(), text, Prompt::Answer::Ok});
    std::abort();
}

// ---------------------------------------------------------------- string helpers

static inline unsigned char UpperAscii(unsigned char c)
{
    // Only ASCII letters are folded, so "abc" and "ABC" are equal here but accented letters are
    // not.
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

bool MapStrDiffNoCase(const char *a, const char *b)
{
    const auto *p = reinterpret_cast<const unsigned char *>(a);
    const auto *q = reinterpret_cast<const unsigned char *>(b);
    while (*p && *q) {
        if (UpperAscii(*p) != UpperAscii(*q))
            return true;
        ++p;
        ++q;
    }
    // The loop stops at the first NUL, so the texts differ exactly when one is longer than the
    // other.
    return *p != *q;
}

namespace {

// Lower case of every code page 1250 byte, taken from the Unicode lower case
// of its character where that lower case exists in the code page.
struct Cp1250Lower
{
    unsigned char table[256];
    Cp1250Lower()
    {
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            const QString lower = CodePage::fromCp1250(QByteArrayView(&byte, 1)).toLower();
            const QByteArray back = CodePage::toCp1250(lower);
            // A lower case missing from code page 1250 comes back as '?', and the byte then keeps
            // itself unless its lower case really is '?'.
            const bool representable = back.size() == 1 && (back[0] != '?' || lower == QLatin1String("?"));
            table[b] = static_cast<unsigned char>(representable ? back[0] : byte);
        }
    }
};

} // namespace

int MapStrFindNoCase(const MapText &text, const MapText &part)
{
    // The table is built once, on the first call.
    static const Cp1250Lower lower;
    const int n = text.Length();
    const int m = part.Length();
    if (n == 0 || m == 0)
        return -1;
    std::string t(text.c_str(), size_t(n));
    std::string p(part.c_str(), size_t(m));
    for (char &c : t)
        c = char(lower.table[static_cast<unsigned char>(c)]);
    for (char &c : p)
        c = char(lower.table[static_cast<unsigned char>(c)]);
    // The result is the byte offset of the first match in the folded texts, or -1 when either text
    // is empty or there is no match.
    const size_t at = t.find(p);
    return at == std::string::npos ? -1 : int(at);
}

// ---------------------------------------------------------------- geometry

MapBox MapBoxAround(MapPoint p, int64_t hx, int64_t hy)
{
    // A half-size beyond the range reaches as far as the range itself.
    const int64_t wide = UINT32_MAX;
    // Clamping keeps v + d inside int64 before MapClamp32, so a half-size of INT64_MAX reaches no
    // farther than UINT32_MAX does.
    hx = std::clamp(hx, -wide, wide);
    hy = std::clamp(hy, -wide, wide);
    auto shifted = [](int32_t v, int64_t d) { return MapClamp32(v + d); };
    return {MapPoint(shifted(p.x, -hx), shifted(p.y, -hy)), MapPoint(shifted(p.x, hx), shifted(p.y, hy))};
}

double MapPointSegmentDistance(MapPoint p, MapPoint a, MapPoint b)
{
    // In doubles, which hold the 32-bit values and their differences exactly:
    // points far apart would overflow 32 bits.
    auto f = [](MapPoint q) { return MapFramePoint{double(q.x), double(q.y)}; };
    return MapPointSegmentDistance(f(p), f(a), f(b));
}

double MapPointSegmentDistance(MapFramePoint p, MapFramePoint a, MapFramePoint b)
{
    const double vx = b.x - a.x, vy = b.y - a.y;
    const double wx = p.x - a.x, wy = p.y - a.y;
    // t is the projection of p on a-b scaled by the squared length l: t <= 0 picks a, l > t a
    // point inside the segment, and otherwise b. For a=(0,0), b=(10,0), p=(5,3): t=50, l=100, the
    // foot is (5,0) and the distance is 3. When a equals b, t is 0 and a is picked.
    const double t = wx * vx + wy * vy;
    double nx, ny;
    if (t <= 0) {
        nx = a.x;
        ny = a.y;
    } else {
        const double l = vx * vx + vy * vy;
        if (l > t) {
            // The foot's offset from a is truncated toward zero to whole map units.
            nx = a.x + std::trunc(vx * t / l);
            ny = a.y + std::trunc(vy * t / l);
        } else {
            nx = b.x;
            ny = b.y;
        }
    }
    const double dx = p.x - nx, dy = p.y - ny;
    // The distance is truncated toward zero, so a true distance of 2.9 gives 2.
    return std::trunc(std::sqrt(std::fabs(dx * dx + dy * dy)));
}
