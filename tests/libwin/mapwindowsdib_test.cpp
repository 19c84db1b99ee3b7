// Run-length (RLE8, RLE4) map pictures: decoded pixel for pixel, refused when
// the stream stops short or declares far more picture than its bytes can
// describe; and category pictures found whatever the letter case of their
// file name.
#include "libwin/MapWindowsDIB.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

const QRgb kBlack = qRgb(0, 0, 0), kWhite = qRgb(255, 255, 255), kRed = qRgb(255, 0, 0);

// A .bmp file of the given size and compression (1 RLE8, 2 RLE4) with the
// colour table black, white, red and the stream as given.
std::vector<uint8_t> RleBmp(int width, int height, int bits, int compression, const std::vector<uint8_t> &stream)
{
    std::vector<uint8_t> b(14 + 40 + 4 * 3);
    auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i)); };
    b[0] = 'B';
    b[1] = 'M';
    put32(10, uint32_t(b.size()));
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
    for (const uint8_t byte : stream)
        b.push_back(byte);
    put32(2, uint32_t(b.size()));
    return b;
}

std::vector<QRgb> Pixels(const QImage &image)
{
    std::vector<QRgb> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out.push_back(image.pixel(x, y) | 0xFF000000u);
    return out;
}

TEST(MapWindowsDIB, RunLengthPicturesDecodePixelForPixel)
{
    struct Case
    {
        const char *legend;
        int width, height, bits;
        std::vector<uint8_t> stream;
        std::vector<QRgb> pixels; // top row first
    };
    const Case cases[] = {
        {"RLE8 runs, end of line, absolute run, end of picture", 4, 2, 8,
         {2, 2, 2, 1, 0, 0, 0, 3, 1, 2, 1, 0, 1, 2, 0, 1},
         {kWhite, kRed, kWhite, kRed, kRed, kRed, kWhite, kWhite}},
        {"RLE8 without an end code, the top row full", 2, 2, 8,
         {2, 1, 0, 0, 2, 2},
         {kRed, kRed, kWhite, kWhite}},
        {"RLE8 pixels skipped by a delta and the end code are black", 4, 2, 8,
         {0, 2, 2, 1, 2, 1, 0, 1},
         {kBlack, kBlack, kWhite, kWhite, kBlack, kBlack, kBlack, kBlack}},
        {"RLE8 a run past the row's end is cut at it", 2, 1, 8,
         {5, 2, 0, 1},
         {kRed, kRed}},
        {"RLE4 runs alternate the nibbles; absolute nibbles", 5, 2, 4,
         {5, 0x12, 0, 0, 0, 5, 0x21, 0x01, 0x20, 0, 0, 1},
         {kRed, kWhite, kBlack, kWhite, kRed, kWhite, kRed, kWhite, kRed, kWhite}},
    };
    for (const Case &c : cases) {
        const std::vector<uint8_t> file = RleBmp(c.width, c.height, c.bits, c.bits == 8 ? 1 : 2, c.stream);
        MapWindowsDIB dib;
        ASSERT_TRUE(dib.LoadData(file.data(), file.size())) << c.legend;
        EXPECT_EQ(Pixels(dib.Image()), c.pixels) << c.legend;
    }
}

TEST(MapWindowsDIB, RunLengthStreamsThatStopShortOrOverreachAreRefused)
{
    struct Case
    {
        const char *legend;
        int width, height, bits;
        std::vector<uint8_t> stream;
    };
    const Case cases[] = {
        {"RLE8 ends after the first row", 4, 2, 8, {4, 2, 0, 0}},
        {"RLE8 ends inside the top row", 4, 2, 8, {4, 2, 0, 0, 3, 1}},
        {"RLE8 ends inside an absolute run", 4, 2, 8, {4, 2, 0, 0, 0, 4, 1, 2}},
        {"RLE8 ends inside a delta", 4, 2, 8, {0, 2, 1}},
        {"RLE8 ends after one byte", 4, 1, 8, {4}},
        {"RLE8 empty stream", 4, 1, 8, {}},
        {"RLE4 ends inside the row", 8, 1, 4, {4, 0x12}},
        {"RLE4 ends inside an absolute run", 8, 1, 4, {0, 8, 0x12, 0x12}},
        // 78 bytes declaring 1024 x 18434 pixels: the end code makes it
        // complete, but its few bytes cannot describe such a picture.
        {"RLE8 picture far larger than its stream", 1024, 18434, 8, {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}},
    };
    for (const Case &c : cases) {
        const std::vector<uint8_t> file = RleBmp(c.width, c.height, c.bits, c.bits == 8 ? 1 : 2, c.stream);
        const auto start = std::chrono::steady_clock::now();
        MapWindowsDIB dib;
        EXPECT_FALSE(dib.LoadData(file.data(), file.size())) << c.legend;
        EXPECT_FALSE(dib.IsLoaded()) << c.legend;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500)) << c.legend;
    }
    // A picture its stream leaves empty but that stays small still loads.
    const std::vector<uint8_t> blank = RleBmp(64, 64, 8, 1, {0, 1});
    MapWindowsDIB dib;
    ASSERT_TRUE(dib.LoadData(blank.data(), blank.size()));
    EXPECT_EQ(dib.Image().pixel(63, 63) | 0xFF000000u, kBlack);
}

// Category pictures are named as the user or a file gave them; the file on
// disk may differ in letter case.
TEST(MapWindowsDIBCache, CategoryPicturesAreFoundIgnoringLetterCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Ikony")));
    const std::vector<uint8_t> file = RleBmp(2, 1, 8, 1, {2, 2, 0, 1});
    QFile f(dir.filePath(QStringLiteral("Ikony/Parking.bmp")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char *>(file.data()), qint64(file.size()));
    f.close();

    const QByteArray asStored = (dir.path() + QStringLiteral("\\IKONY\\parking.BMP")).toLocal8Bit();
    auto dib = MapWindowsDIBCache::Global().FindOrLoad(asStored.constData());
    ASSERT_TRUE(dib);
    EXPECT_TRUE(dib->IsLoaded());
    EXPECT_EQ(dib->Image().pixel(0, 0) | 0xFF000000u, kRed);
    // Found again under the name it was asked by.
    const int count = MapWindowsDIBCache::Global().Count();
    EXPECT_EQ(MapWindowsDIBCache::Global().FindOrLoad(asStored.constData()).get(), dib.get());
    EXPECT_EQ(MapWindowsDIBCache::Global().Count(), count);
}

} // namespace
