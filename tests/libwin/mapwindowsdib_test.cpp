// Run-length (RLE8, RLE4) map pictures: decoded pixel for pixel, refused when
// the stream stops short or declares far more picture than its bytes can
// describe; and category pictures found whatever the letter case of their
// file name.
#include "libwin/MapWindowsDIB.h"
#include "tests/support/RleBmp.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

namespace {

const QRgb kBlack = qRgb(0, 0, 0), kWhite = qRgb(255, 255, 255), kRed = qRgb(255, 0, 0);

std::vector<uint8_t> PaddedStream(std::vector<uint8_t> stream, size_t size)
{
    stream.resize(size, 0);
    return stream;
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
        {"RLE8 ends at once", 64, 64, 8, {0, 1}},
        {"RLE4 ends at once", 8, 8, 4, {0, 1}},
        {"RLE8 ends at the first end of line of a one-row picture", 4, 1, 8, {0, 0}},
        // The declared size beyond 16 M pixels, the stream ending at once and
        // padded to 64 KB or 256 KB: once 0.8 GB and 3 GB.
        {"RLE8 8192 x 8192, 64 KB", 8192, 8192, 8, PaddedStream({0, 1}, 64 * 1024)},
        {"RLE8 16384 x 16384, 256 KB", 16384, 16384, 8, PaddedStream({0, 1}, 256 * 1024)},
        // Under the cap, but the stream ends after a code or two: the bytes
        // behind the end code describe nothing.
        {"RLE8 4000 x 4000, ends at once, 64 KB", 4000, 4000, 8, PaddedStream({0, 1}, 64 * 1024)},
        {"RLE8 2048 x 2048, one pixel, 64 KB", 2048, 2048, 8, PaddedStream({1, 2, 0, 1}, 64 * 1024)},
        {"RLE8 2048 x 2048, one pixel, deltas and ends of line to the top, 64 KB", 2048, 2048, 8, PaddedStream({1, 2, 0, 2, 0, 255, 0, 2, 0, 255,
         0, 2, 0, 255, 0, 2, 0, 255, 0, 2, 0, 255, 0, 2, 0, 255, 0, 2, 0, 255, 0, 2, 0, 255}, 64 * 1024)},
    };
    for (const Case &c : cases) {
        const std::vector<uint8_t> file = RleBmp(c.width, c.height, c.bits, c.bits == 8 ? 1 : 2, c.stream);
        const auto start = std::chrono::steady_clock::now();
        MapWindowsDIB dib;
        EXPECT_FALSE(dib.LoadData(file.data(), file.size())) << c.legend;
        EXPECT_FALSE(dib.IsLoaded()) << c.legend;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500)) << c.legend;
    }
    // A small picture that its stream leaves mostly empty still loads.
    const std::vector<uint8_t> sparse = RleBmp(64, 64, 8, 1, {2, 2, 0, 1});
    MapWindowsDIB dib;
    ASSERT_TRUE(dib.LoadData(sparse.data(), sparse.size()));
    EXPECT_EQ(dib.Image().pixel(1, 63) | 0xFF000000u, kRed);
    EXPECT_EQ(dib.Image().pixel(63, 63) | 0xFF000000u, kBlack);
}

// Pictures written pixel by pixel, as image programs write them, load at any
// size up to 16 M pixels, whether their rows are runs or given one by one;
// past that nothing is allocated.
TEST(MapWindowsDIB, LargePicturesLoadUpToTheCap)
{
    struct Case
    {
        const char *legend;
        int width, height;
        bool loads;
    };
    const Case cases[] = {
        {"RLE8 2000 x 300", 2000, 300, true},
        {"RLE8 4096 x 4096 (16 M pixels)", 4096, 4096, true},
        {"RLE8 4097 x 4096", 4097, 4096, false},
    };
    for (const Case &c : cases) {
        // Every row: runs of 255 red pixels and the rest, then an end of line.
        std::vector<uint8_t> stream;
        for (int y = 0; y < c.height; ++y) {
            for (int left = c.width; left > 0; left -= 255)
                stream.insert(stream.end(), {uint8_t(std::min(left, 255)), 2});
            stream.insert(stream.end(), {0, 0});
        }
        const std::vector<uint8_t> file = RleBmp(c.width, c.height, 8, 1, stream);
        MapWindowsDIB dib;
        EXPECT_EQ(dib.LoadData(file.data(), file.size()), c.loads) << c.legend;
        if (c.loads) {
            EXPECT_EQ(dib.Image().pixel(c.width - 1, 0) | 0xFF000000u, kRed) << c.legend;
            EXPECT_EQ(dib.Image().pixel(0, c.height - 1) | 0xFF000000u, kRed) << c.legend;
        }
    }
    // An uncompressed picture is held to the same cap: 1 bit a pixel,
    // 4097 x 4097, its rows all there (2 MB).
    const int side = 4097, stride = (side + 31) / 32 * 4;
    std::vector<uint8_t> mono(14 + 40 + 8 + size_t(stride) * side, 0);
    auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) mono[at + size_t(i)] = uint8_t(v >> (8 * i)); };
    mono[0] = 'B';
    mono[1] = 'M';
    put32(2, uint32_t(mono.size()));
    put32(10, 14 + 40 + 8);
    put32(14, 40);
    put32(18, side);
    put32(22, side);
    mono[26] = 1;
    mono[28] = 1;
    MapWindowsDIB dib;
    EXPECT_FALSE(dib.LoadData(mono.data(), mono.size()));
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

// A category picture the user chose is a file name of this system (UTF-8),
// and two files whose names differ only in letter case are two pictures;
// a name the disk holds only in another case is still found.
TEST(MapWindowsDIBCache, UserPicturesDifferingInLetterCaseAreTwoPictures)
{
    QTemporaryDir dir;
    struct Picture { const char *name; QRgb colour; };
    const Picture pictures[] = {{"zółw.bmp", kRed}, {"Zółw.bmp", kBlack}, {"ZÓŁW.bmp", kWhite}};
    for (const Picture &p : pictures) {
        QImage image(2, 2, QImage::Format_RGB888);
        image.fill(p.colour);
        ASSERT_TRUE(image.save(dir.filePath(QString::fromUtf8(p.name)), "BMP")) << p.name;
    }
    MapWindowsDIBCache cache(10, 1u << 20);
    for (int round = 0; round < 2; ++round)
        for (const Picture &p : pictures) {
            const QByteArray name = dir.filePath(QString::fromUtf8(p.name)).toUtf8();
            const auto dib = cache.FindOrLoad(name.constData(), MapWindowsDIBCache::Name::Utf8);
            ASSERT_TRUE(dib && dib->IsLoaded()) << p.name;
            EXPECT_EQ(dib->Image().pixel(0, 0) | 0xFF000000u, p.colour) << p.name << " round " << round;
        }
    EXPECT_EQ(cache.Count(), 3);
    const QByteArray otherCase = dir.filePath(QStringLiteral("zÓŁW.BMP")).toUtf8();
    const auto found = cache.FindOrLoad(otherCase.constData(), MapWindowsDIBCache::Name::Utf8);
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->IsLoaded());
}

// Map objects may name any number of pictures: the cache lets the ones used
// longest ago go once it holds more entries or more decoded pixels than its
// bound, and reads them again when asked.
TEST(MapWindowsDIBCache, BoundedByEntriesAndPixelsTheLeastRecentlyUsedGoFirst)
{
    QTemporaryDir dir;
    std::vector<QByteArray> names;
    for (int i = 0; i < 5; ++i) {
        std::vector<uint8_t> stream; // 20 x 20 red: 400 pixels
        for (int y = 0; y < 20; ++y)
            stream.insert(stream.end(), {20, 2, 0, 0});
        const std::vector<uint8_t> file = RleBmp(20, 20, 8, 1, stream);
        const QString path = dir.filePath(QStringLiteral("obraz%1.bmp").arg(i));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char *>(file.data()), qint64(file.size()));
        names.push_back(path.toLocal8Bit());
    }

    MapWindowsDIBCache byPixels(10, 1000); // two pictures fit
    const auto a = byPixels.FindOrLoad(names[0].constData());
    const auto b = byPixels.FindOrLoad(names[1].constData());
    EXPECT_EQ(byPixels.FindOrLoad(names[0].constData()).get(), a.get()); // used last now
    const auto c = byPixels.FindOrLoad(names[2].constData());
    EXPECT_EQ(byPixels.Count(), 2);
    EXPECT_EQ(byPixels.Pixels(), 800u);
    EXPECT_EQ(byPixels.FindOrLoad(names[0].constData()).get(), a.get());
    // The one let go is still whole for whoever holds it, and read again.
    EXPECT_TRUE(b->IsLoaded());
    const auto again = byPixels.FindOrLoad(names[1].constData());
    EXPECT_NE(again.get(), b.get());
    EXPECT_TRUE(again->IsLoaded());

    MapWindowsDIBCache byCount(3, 1u << 30);
    for (int round = 0; round < 2; ++round)
        for (const QByteArray &name : names)
            byCount.FindOrLoad(name.constData());
    EXPECT_EQ(byCount.Count(), 3);
    for (int i = 0; i < 5; ++i) // failures count as entries too
        byCount.FindOrLoad(dir.filePath(QStringLiteral("brak%1.bmp").arg(i)).toLocal8Bit().constData());
    EXPECT_EQ(byCount.Count(), 3);
    EXPECT_EQ(byCount.Pixels(), 0u);

    // A picture larger than the whole bound is still kept while it is the
    // one used last.
    MapWindowsDIBCache small(3, 100);
    const auto big = small.FindOrLoad(names[3].constData());
    EXPECT_TRUE(big->IsLoaded());
    EXPECT_EQ(small.FindOrLoad(names[3].constData()).get(), big.get());
    EXPECT_EQ(small.Count(), 1);
}

} // namespace
