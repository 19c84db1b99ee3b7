#pragma once
// Fixed-width byte fields of the recorder memory image (Recorder.h): 1-, 2-
// and 4-byte little-endian integers, a 5-byte BCD date and time, 20- and
// 128-byte texts and the 7-byte packed position. Each field owns exactly N
// bytes on the heap in the order they go into the image; the image writer
// serialises a field by copying its N bytes.
//
// Plain values, no Qt widgets; any thread.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstring>

template <typename T>
class rType;

template <std::size_t N>
class rType<char[N]>
{
public:
    static constexpr int Width = int(N);

    rType() : m_bytes(new char[N]) { std::memset(m_bytes, 0, N); }
    rType(const rType &other) : rType() { std::memcpy(m_bytes, other.m_bytes, N); }
    // The integer's low N bytes little-endian for N <= 4; for wider fields its
    // four bytes little-endian in bytes 0-3, the rest 0.
    rType(int32_t value) : rType()
    {
        const uint32_t v = uint32_t(value);
        for (std::size_t i = 0; i < N && i < 4; ++i)
            m_bytes[i] = char((v >> (8 * i)) & 0xFFu);
    }
    // Copies N bytes from source (the 4-byte magic number is built this way).
    explicit rType(const void *source) : rType() { std::memcpy(m_bytes, source, N); }
    rType &operator=(const rType &other)
    {
        Assign(other);
        return *this;
    }

    virtual ~rType() { delete[] m_bytes; }

    // False when length < N; otherwise the N bytes, then zeros up to length.
    virtual bool CopyOut(void *destination, int length) const
    {
        if (length < Width)
            return false;
        std::memcpy(destination, m_bytes, N);
        std::memset(static_cast<char *>(destination) + N, 0, std::size_t(length) - N);
        return true;
    }
    virtual void Write(void *destination) const { std::memcpy(destination, m_bytes, N); }
    virtual void Read(const void *source) { std::memcpy(m_bytes, source, N); }
    virtual char *Data() { return m_bytes; }
    // N = 1: unsigned byte; N = 2: unsigned 16-bit; wider: bytes 0-3 as a
    // signed 32-bit value.
    virtual int32_t AsInt() const
    {
        const auto *b = reinterpret_cast<const unsigned char *>(m_bytes);
        if constexpr (N == 1)
            return b[0];
        else if constexpr (N == 2)
            return int32_t(b[0] | (b[1] << 8));
        else
            return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    }
    virtual rType AssignInt(int32_t value)
    {
        Assign(rType(value));
        return *this;
    }
    virtual rType Clear()
    {
        std::memset(m_bytes, 0, N);
        return *this;
    }
    virtual int Size() const { return Width; }
    // Byte-wise scans as the recorder's own tools compare fields: true at the
    // first byte of this field below the other's; a greater byte does not
    // end the scan.
    virtual bool Less(rType other) const
    {
        for (std::size_t i = 0; i < N; ++i)
            if (uchar(m_bytes[i]) < uchar(other.m_bytes[i]))
                return true;
        return false;
    }
    virtual rType Assign(rType other)
    {
        std::memcpy(m_bytes, other.m_bytes, N);
        return *this;
    }
    virtual bool Equal(rType other) const { return std::memcmp(m_bytes, other.m_bytes, N) == 0; }
    virtual bool Greater(rType other) const
    {
        for (std::size_t i = 0; i < N; ++i)
            if (uchar(other.m_bytes[i]) < uchar(m_bytes[i]))
                return true;
        return false;
    }

    QByteArray Bytes() const { return QByteArray(m_bytes, Width); }

private:
    using uchar = unsigned char;
    char *m_bytes;
};

// Date and time to the minute: BCD bytes of year % 100, month, day, hour,
// minute. All zero (the default) means no date.
class rDate : public rType<char[5]>
{
public:
    rDate() = default;
    rDate(const rDate &) = default;
    rDate &operator=(const rDate &) = default;
    // Seconds are dropped, not rounded.
    explicit rDate(double dateTime);
    ~rDate() override = default;
};

// The first 20 characters of an 8-bit text, zero-padded (no terminator when
// the text has 20 or more characters).
class rText : public rType<char[20]>
{
public:
    rText() = default;
    rText(const rText &) = default;
    rText &operator=(const rText &) = default;
    explicit rText(const QByteArray &text);
    ~rText() override = default;
};

// The same with 128 bytes.
class rMemo : public rType<char[128]>
{
public:
    rMemo() = default;
    rMemo(const rMemo &) = default;
    rMemo &operator=(const rMemo &) = default;
    explicit rMemo(const QByteArray &text);
    ~rMemo() override = default;
};

// Packed position: flags, direction octant, hemispheres and the BCD digits
// of degrees, minutes and two decimals of the minutes.
class rLatLon : public rType<char[7]>
{
public:
    rLatLon() = default;
    rLatLon(const rLatLon &) = default;
    rLatLon &operator=(const rLatLon &) = default;
    // hasStatus, valid: set bits 7 and 6 when equal to 1. longitude and
    // latitude: whole degrees x 1,000,000 + minutes x 10,000, negative for
    // west and south. direction: whole degrees.
    rLatLon(int hasStatus, int valid, int32_t longitude, int32_t latitude, int direction);
    ~rLatLon() override = default;
};

namespace RecorderFields {

// BCD byte of the last two decimal digits of v (v >= 0).
unsigned char Bcd(int v);

} // namespace RecorderFields
