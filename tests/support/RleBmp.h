#pragma once
// A .bmp file built byte by byte for the picture reader's tests and
// benchmark: the given size and compression (1 RLE8, 2 RLE4), the colour
// table black, white, red, and the stream as given.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

inline std::vector<uint8_t> RleBmp(int width, int height, int bits, int compression,
                                   const std::vector<uint8_t> &stream)
{
    // Headers, colour table and stream at their final size at once (GCC 12
    // warns of a bound it cannot see in growing a vector by insert).
    constexpr size_t streamAt = 14 + 40 + 4 * 3;
    std::vector<uint8_t> b(streamAt + stream.size());
    auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i)); };
    b[0] = 'B';
    b[1] = 'M';
    put32(10, uint32_t(streamAt));
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    b[26] = 1;
    b[28] = uint8_t(bits);
    put32(30, uint32_t(compression));
    put32(34, uint32_t(stream.size()));
    put32(46, 3);
    const uint8_t table[] = {0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0}; // B G R 0
    std::copy(std::begin(table), std::end(table), b.begin() + 54);
    std::copy(stream.begin(), stream.end(), b.begin() + std::ptrdiff_t(streamAt));
    put32(2, uint32_t(b.size()));
    return b;
}
