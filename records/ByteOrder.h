#pragma once
// Explicit little-endian readers and writers for the fixed-layout blocks the
// server sends (record blocks, trip blocks). Every field is read from its
// byte offset one value at a time; no structure is ever laid over a buffer,
// so neither alignment nor the host's byte order matters.

#include <bit>
#include <cstdint>
#include <cstring>

namespace ByteOrder {

inline uint32_t ReadU32LE(const unsigned char *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline int32_t ReadI32LE(const unsigned char *p)
{
    return int32_t(ReadU32LE(p));
}

inline uint64_t ReadU64LE(const unsigned char *p)
{
    return uint64_t(ReadU32LE(p)) | uint64_t(ReadU32LE(p + 4)) << 32;
}

inline int64_t ReadI64LE(const unsigned char *p)
{
    return int64_t(ReadU64LE(p));
}

// IEEE 754 double stored little-endian.
inline double ReadF64LE(const unsigned char *p)
{
    return std::bit_cast<double>(ReadU64LE(p));
}

inline void WriteU32LE(unsigned char *p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

inline void WriteI32LE(unsigned char *p, int32_t v)
{
    WriteU32LE(p, uint32_t(v));
}

inline void WriteU64LE(unsigned char *p, uint64_t v)
{
    WriteU32LE(p, uint32_t(v));
    WriteU32LE(p + 4, uint32_t(v >> 32));
}

inline void WriteI64LE(unsigned char *p, int64_t v)
{
    WriteU64LE(p, uint64_t(v));
}

inline void WriteF64LE(unsigned char *p, double v)
{
    WriteU64LE(p, std::bit_cast<uint64_t>(v));
}

} // namespace ByteOrder
