// Drawing helpers and bitmap caches of the map view: roads, polygons and
// pictures probed pixel by pixel on small images; .bmp headers checked before
// their colour count is trusted; the file-bitmap cache shared by views.
#include "libwin/MapGDIDrawing.h"
#include "libwin/MapWindowsDIB.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kWhite = MapRGB(255, 255, 255);
constexpr uint32_t kGrey = MapRGB(120, 120, 120);
constexpr uint32_t kYellow = MapRGB(250, 220, 60);

QImage WhiteImage(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

QRgb Rgb(uint32_t colorref)
{
    return MapColor(colorref).rgb();
}

// A .bmp file: 14-byte file header, 40-byte info header, colour table, rows.
std::vector<uint8_t> Bmp(int width, int height, int bits, uint32_t usedColours, int tableEntries,
                         const std::vector<uint8_t> &rows)
{
    std::vector<uint8_t> b(14 + 40 + 4 * size_t(tableEntries));
    auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i)); };
    b[0] = 'B';
    b[1] = 'M';
    put32(10, uint32_t(14 + 40 + 4 * tableEntries));
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    b[26] = 1;
    b[28] = uint8_t(bits);
    put32(46, usedColours);
    for (int i = 0; i < tableEntries; ++i) { // grey ramp, entry 1 white, entry 2 red
        uint8_t v = uint8_t(i);
        b[54 + 4 * i] = v; b[55 + 4 * i] = v; b[56 + 4 * i] = v;
    }
    if (tableEntries > 2) {
        b[54 + 4] = 255; b[55 + 4] = 255; b[56 + 4] = 255;
        b[54 + 8] = 0; b[55 + 8] = 0; b[56 + 8] = 255;
    }
    b.insert(b.end(), rows.begin(), rows.end());
    put32(2, uint32_t(b.size()));
    return b;
}

// 4 x 2 24-bit picture, bottom-up rows: bottom row red, top row white except
// a blue pixel at the left.
std::vector<uint8_t> Bmp24()
{
    std::vector<uint8_t> rows;
    for (int x = 0; x < 4; ++x) { rows.push_back(0); rows.push_back(0); rows.push_back(255); }   // bottom: red
    for (int x = 0; x < 4; ++x) {
        if (x == 0) { rows.push_back(255); rows.push_back(0); rows.push_back(0); }             // blue
        else { rows.push_back(255); rows.push_back(255); rows.push_back(255); }                // white
    }
    return Bmp(4, 2, 24, 0, 0, rows);
}

TEST(MapGDIDrawing, RoadBorderSitsUnderInnerLine)
{
    // Lines are smoothed and centred on whole pixel coordinates, so the
    // probes keep to rows a line covers wholly: width 9 covers y 45.5-54.5,
    // an inner line of 9 - 4 = 5 covers 47.5-52.5.
    const MapPoint line[] = {{10, 50}, {90, 50}};
    struct Case { int width, border; QRgb atCentre, row53, row56; };
    const Case cases[] = {
        {9, 0, Rgb(kYellow), Rgb(kYellow), Rgb(kWhite)}, // plain 9-pixel line
        {9, 4, Rgb(kYellow), Rgb(kGrey), Rgb(kWhite)},   // 5-pixel inner over a 9-pixel border
    };
    for (const Case &c : cases) {
        QImage img = WhiteImage(100, 100);
        MapGDIDrawing drawing;
        QPainter p(&img);
        drawing.DrawRoad(2, line, p, kGrey, kYellow, c.width, c.border);
        p.end();
        EXPECT_EQ(img.pixel(50, 50), c.atCentre) << "border " << c.border;
        EXPECT_EQ(img.pixel(50, 53), c.row53) << "border " << c.border;
        EXPECT_EQ(img.pixel(50, 56), c.row56) << "border " << c.border;
    }
}

TEST(MapGDIDrawing, WideLinesGiveThePaintersOwnPixels)
{
    // Wide lines are drawn piece by piece (straight runs, discs at the
    // joints and ends, rectangles for the horizontal and vertical pieces);
    // along its pieces the picture is the painter's own smoothed line, within
    // rounding of the edge pixels' coverage. (Round ends and joints are the
    // discs' business.)
    struct Line
    {
        std::vector<MapPoint> points;
        int tolerance; // largest channel difference
    };
    const std::vector<Line> lines = {
        {{{10, 50}, {90, 50}}, 2},                     // horizontal
        {{{40, 5}, {40, 95}}, 2},                      // vertical
        {{{10, 20}, {60, 20}, {60, 80}, {90, 80}}, 2}, // a street turning twice
        {{{20, 40}, {40, 40}, {70, 40}, {70, 40}}, 2}, // a straight run of pieces, a repeated point
        {{{-30, 60}, {130, 60}}, 2},                   // past both edges
        {{{10, 90}, {50, 30}, {90, 60}}, 8},           // slanted pieces, one by one
    };
    for (int width = 2; width <= 9; ++width)
        for (size_t l = 0; l < lines.size(); ++l) {
            const std::vector<MapPoint> &line = lines[l].points;
            QImage ours = WhiteImage(100, 100);
            {
                MapGDIDrawing drawing;
                QPainter p(&ours);
                drawing.DrawRoad(int(line.size()), line.data(), p, kGrey, kYellow, width, 0);
            }
            QImage painters = WhiteImage(100, 100);
            {
                QPainter p(&painters);
                p.setRenderHint(QPainter::Antialiasing, true);
                p.setPen(QPen(MapColor(kYellow), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                std::vector<QPoint> pts;
                for (const MapPoint &m : line)
                    pts.emplace_back(m.x, m.y);
                p.drawPolyline(pts.data(), int(pts.size()));
            }
            int worst = 0;
            const int nearVertex = width / 2 + 2;
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 100; ++x) {
                    if (std::any_of(line.begin(), line.end(), [&](const MapPoint &v) {
                            return std::abs(v.x - x) <= nearVertex && std::abs(v.y - y) <= nearVertex;
                        }))
                        continue;
                    const QRgb a = ours.pixel(x, y), b = painters.pixel(x, y);
                    worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                      std::abs(qBlue(a) - qBlue(b))});
                }
            EXPECT_LE(worst, lines[l].tolerance) << "width " << width << ", line " << l;
        }
}

// The discs at the joints and round ends of wide lines are kept as
// pictures up to a size; a line wider than that (a damaged style's) draws
// its discs without keeping them: whatever the widths, the pictures kept
// stay small. The line is whole at every width: its joint and its ends
// covered.
TEST(MapGDIDrawing, LinesOfAnyWidthKeepOnlySmallDiscs)
{
    const int kept = 2 * (int(MapGDIDrawing::kWidestKeptDisc) + 1) + 1;
    const qsizetype most = qsizetype(kept) * kept * 4;
    MapGDIDrawing drawing;
    const MapPoint line[] = {{10, 50}, {50, 50}, {50, 90}};
    for (const double width : {6.0, 128.0, 129.0, 200.0, 1024.0, 16000.0, 1e6}) {
        QImage img = WhiteImage(100, 100);
        {
            QPainter p(&img);
            drawing.DrawLine(3, line, p, kYellow, 255, width);
        }
        EXPECT_LE(drawing.KeptDiscBytes(), most * 8) << "width " << width;
        for (const MapPoint &at : line)
            EXPECT_EQ(img.pixel(at.x, at.y), MapColor(kYellow).rgb()) << "width " << width;
        if (width >= 200) { // past every corner of the picture
            EXPECT_EQ(img.pixel(99, 0), MapColor(kYellow).rgb()) << "width " << width;
        }
    }
}

TEST(MapGDIDrawing, CentreLineOnTopOfRoad)
{
    const MapPoint line[] = {{10, 50}, {90, 50}};
    QImage img = WhiteImage(100, 100);
    MapGDIDrawing drawing;
    QPainter p(&img);
    drawing.DrawRoadWithCentreLine(2, line, p, kGrey, kYellow, MapRGB(0, 0, 0), 13, 4);
    p.end();
    // The 1-pixel centre line darkens the rows around y = 50.
    EXPECT_LT(qGray(img.pixel(50, 50)), qGray(Rgb(kYellow)) - 40);
    EXPECT_EQ(img.pixel(50, 52), Rgb(kYellow));
    EXPECT_EQ(img.pixel(50, 55), Rgb(kGrey));
    EXPECT_EQ(img.pixel(50, 58), Rgb(kWhite));
}

TEST(MapGDIDrawing, PolygonOutlineOnlyWhenColoursDiffer)
{
    const MapPoint square[] = {{20, 20}, {80, 20}, {80, 80}, {20, 80}};
    const uint32_t fill = MapRGB(200, 230, 200), outline = MapRGB(0, 0, 200);
    for (uint32_t edge : {fill, outline}) {
        QImage img = WhiteImage(100, 100);
        MapGDIDrawing drawing;
        QPainter p(&img);
        drawing.FillPolygon(4, square, p, edge, fill, 3);
        p.end();
        EXPECT_EQ(img.pixel(50, 50), Rgb(fill));
        EXPECT_EQ(img.pixel(50, 20), Rgb(edge)) << "edge colour " << std::hex << edge;
        EXPECT_EQ(img.pixel(5, 5), Rgb(kWhite));
    }
}

TEST(MapGDIDrawing, ObjectsDrawnInARowGiveThePixelsOfEachDrawnAlone)
{
    // One drawing object and one painter draw a plan's objects in a row and
    // keep pens, brushes and smoothing from one object to the next; the
    // picture is the one a fresh object and painter for every call give.
    // The row takes more pens than are kept, in every order, with the
    // painter's state changed in between by someone else.
    constexpr uint32_t kRed = MapRGB(200, 30, 30), kBlue = MapRGB(30, 60, 200), kGreen = MapRGB(30, 160, 60);
    const MapPoint street[] = {{5, 10}, {60, 12}, {95, 70}};
    const MapPoint across[] = {{10, 90}, {90, 20}};
    const MapPoint block[] = {{20, 20}, {70, 25}, {60, 80}, {15, 60}};
    const MapPoint lot[] = {{40, 40}, {90, 45}, {80, 95}};
    using Step = std::function<void(MapGDIDrawing &, QPainter &)>;
    const std::vector<Step> steps = {
        [&](MapGDIDrawing &d, QPainter &p) { d.FillPolygon(4, block, p, kBlue, kGreen, 2); },
        [&](MapGDIDrawing &d, QPainter &p) { d.FillPolygon(3, lot, p, kGreen, kGreen, 2); },
        [&](MapGDIDrawing &d, QPainter &p) { d.FillPolygon(3, lot, p, kRed, kYellow, 3); },
        [&](MapGDIDrawing &d, QPainter &p) { d.FillPolygon(4, block, p, kRed, kYellow, 1); },
        [&](MapGDIDrawing &d, QPainter &p) { d.DrawRoad(3, street, p, kGrey, kYellow, 9, 4); },
        [&](MapGDIDrawing &d, QPainter &p) { d.DrawRoad(2, across, p, kGrey, kYellow, 7, 2); },
        [&](MapGDIDrawing &d, QPainter &p) { d.DrawRoadWithCentreLine(3, street, p, kRed, kWhite, kBlue, 6, 2); },
        [&](MapGDIDrawing &d, QPainter &p) { d.DrawLine(3, street, p, kBlue, 255, 1.0); },
        [&](MapGDIDrawing &d, QPainter &p) { d.DrawLine(3, street, p, kBlue, 255, 1.5); },
        [&](MapGDIDrawing &d, QPainter &p) { d.DrawLine(2, across, p, kRed, 128, 3.0); },
        [&](MapGDIDrawing &d, QPainter &p) { d.DrawLine(2, across, p, kRed, 255, 3.0); },
        [&](MapGDIDrawing &d, QPainter &p) { d.FillFrame(p, 100, kGreen, kRed, 30, 30, 25, 20); },
        [&](MapGDIDrawing &, QPainter &p) { // someone else's drawing
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setBrush(QColor(Qt::black));
            p.setPen(QPen(QColor(Qt::magenta), 4));
        },
    };
    std::mt19937 random(58);
    for (int order = 0; order < 200; ++order) {
        std::vector<size_t> row;
        for (int i = 0; i < 12; ++i)
            row.push_back(std::uniform_int_distribution<size_t>(0, steps.size() - 1)(random));
        QImage inARow = WhiteImage(100, 100), alone = WhiteImage(100, 100);
        {
            MapGDIDrawing drawing;
            QPainter p(&inARow);
            for (size_t s : row)
                steps[s](drawing, p);
        }
        for (size_t s : row) {
            MapGDIDrawing drawing;
            QPainter p(&alone);
            steps[s](drawing, p);
        }
        std::string rowText;
        for (size_t s : row)
            rowText += std::to_string(s) + " ";
        ASSERT_EQ(inARow, alone) << "steps " << rowText;
    }
}

TEST(MapGDIDrawing, FillFrameBlendsFillAndFramesOpaque)
{
    QImage img = WhiteImage(40, 40);
    MapGDIDrawing drawing;
    QPainter p(&img);
    drawing.FillFrame(p, 128, MapRGB(255, 0, 0), MapRGB(0, 0, 0), 10, 10, 20, 20);
    p.end();
    const QRgb mid = img.pixel(20, 20);
    EXPECT_EQ(qRed(mid), 255);
    EXPECT_NEAR(qGreen(mid), 127, 2); // half red over white
    EXPECT_EQ(img.pixel(10, 20), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(35, 35), qRgb(255, 255, 255));
}

TEST(MapGDIDrawing, PushPinPictureCoversItsBoxCentredOnThePoint)
{
    QImage img = WhiteImage(200, 200);
    MapGDIDrawing drawing;
    ASSERT_EQ(drawing.Picture("PUSH_PIN").size(), QSize(45, 42));
    QPainter p(&img);
    drawing.DrawPicture(p, 100, 100, "PUSH_PIN");
    p.end();
    int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255)) {
                minX = std::min(minX, x); maxX = std::max(maxX, x);
                minY = std::min(minY, y); maxY = std::max(maxY, y);
            }
    // The picture's box is x 78..122, y 79..120; its transparent corners
    // leave the background as it was.
    EXPECT_GE(minX, 78);
    EXPECT_LE(maxX, 122);
    EXPECT_GE(minY, 79);
    EXPECT_LE(maxY, 120);
    EXPECT_EQ(img.pixel(79, 80), qRgb(255, 255, 255));
    EXPECT_LT(maxX - minX, 45);
}

TEST(MapGDIDrawing, UnknownPictureDrawsNothingAndIsRememberedEmpty)
{
    QImage img = WhiteImage(50, 50);
    MapGDIDrawing drawing;
    QPainter p(&img);
    drawing.DrawPicture(p, 25, 25, "NO_SUCH_PICTURE");
    drawing.DrawPicture(p, 25, 25, "NO_SUCH_PICTURE");
    p.end();
    EXPECT_TRUE(drawing.Picture("NO_SUCH_PICTURE").isNull());
    EXPECT_EQ(img.pixel(25, 25), qRgb(255, 255, 255));
}

TEST(MapGDIDrawing, PictureResourcesByNameLetterCaseIgnored)
{
    struct Case { const char *name; QSize size; };
    const Case cases[] = {
        {"PUSH_PIN", {45, 42}}, {"SMALL_PUSHPIN", {16, 16}}, {"MAP_TRACE", {20, 20}}, {"map_small_trace", {17, 17}},
        {"mtb_0", {42, 21}},    {"MTB_16", {42, 21}},        {"Mtb_11", {42, 21}},    {"MTB_17", {}},
    };
    for (const Case &c : cases) {
        const QImage picture = MapLoadPictureResource(c.name);
        EXPECT_EQ(picture.isNull(), !c.size.isValid()) << c.name;
        if (c.size.isValid()) {
            EXPECT_EQ(picture.size(), c.size) << c.name;
        }
    }
    for (int n = 0; n <= 16; ++n) {
        // The normal glyph has colour, its disabled twin on the right only greys.
        const QImage glyph = MapLoadPictureResource(QStringLiteral("mtb_%1").arg(n)).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(glyph.size(), QSize(42, 21)) << n;
        int opaque = 0, colouredRight = 0;
        for (int y = 0; y < 21; ++y)
            for (int x = 0; x < 21; ++x) {
                opaque += qAlpha(glyph.pixel(x, y)) > 128;
                const QRgb r = glyph.pixel(21 + x, y);
                colouredRight += qAlpha(r) > 0 && (qRed(r) != qGreen(r) || qGreen(r) != qBlue(r));
            }
        EXPECT_GT(opaque, 30) << n;
        EXPECT_EQ(colouredRight, 0) << n;
    }
}

TEST(MapGDIDrawing, PointArrayGrowsAndNeverShrinks)
{
    MapGDIDrawing drawing;
    EXPECT_EQ(drawing.PointCapacity(), 0);
    drawing.ReservePoints(70000);
    EXPECT_EQ(drawing.PointCapacity(), 70000);
    drawing.ReservePoints(10);
    EXPECT_EQ(drawing.PointCapacity(), 70000);
    // A line of more points than the view's old fixed buffer held draws.
    std::vector<MapPoint> many;
    for (int i = 0; i < 65535; ++i)
        many.push_back({i % 100, 50});
    QImage img = WhiteImage(100, 100);
    QPainter p(&img);
    drawing.DrawRoad(int(many.size()), many.data(), p, kGrey, kYellow, 3, 0);
    p.end();
    EXPECT_EQ(img.pixel(50, 50), Rgb(kYellow));
}

TEST(MapWindowsDIB, ColourCountAndPixelOffsetFromInfoHeader)
{
    struct Case { const char *legend; std::vector<uint8_t> file; int colours; int pixelOffset; };
    const std::vector<uint8_t> row8 = {1, 2, 1, 2}; // 4 pixels, 8 bits each
    const Case cases[] = {
        {"8-bit, used count 0: full table", Bmp(4, 1, 8, 0, 256, row8), 256, 40 + 1024},
        {"8-bit, used count 3", Bmp(4, 1, 8, 3, 3, row8), 3, 40 + 12},
        {"24-bit: no table", Bmp24(), 0, 40},
    };
    for (const Case &c : cases) {
        MapWindowsDIB dib;
        ASSERT_TRUE(dib.LoadData(c.file.data(), c.file.size())) << c.legend;
        EXPECT_EQ(dib.GetColourCount(), c.colours) << c.legend;
        EXPECT_EQ(dib.GetPixelOffset(), c.pixelOffset) << c.legend;
        EXPECT_EQ(dib.GetWidth(), 4) << c.legend;
        EXPECT_TRUE(dib.RealizePalette()) << c.legend;
    }
}

TEST(MapWindowsDIB, RefusesHeadersItCannotTrust)
{
    struct Case { const char *legend; std::vector<uint8_t> file; };
    const std::vector<uint8_t> row8 = {1, 2, 1, 2};
    std::vector<uint8_t> tooManyColours = Bmp(4, 1, 8, 300, 256, row8);  // 300 > 2^8
    std::vector<uint8_t> hugeUsed = Bmp(4, 1, 8, 0xFFFFFFF0u, 256, row8);
    std::vector<uint8_t> shortTable = Bmp(4, 1, 8, 0, 4, row8);         // 256 entries claimed, 4 stored
    std::vector<uint8_t> badDepth = Bmp24();
    badDepth[28] = 7;
    std::vector<uint8_t> zeroWidth = Bmp24();
    std::memset(&zeroWidth[18], 0, 4);
    std::vector<uint8_t> tallerThanData = Bmp24();
    tallerThanData[22] = 200;
    std::vector<uint8_t> smallHeader = Bmp24();
    smallHeader[14] = 12;
    std::vector<uint8_t> truncated = Bmp24();
    truncated.resize(30);
    const Case cases[] = {
        {"used colours above 2^bits", tooManyColours}, {"used colours near 2^32", hugeUsed},
        {"colour table past the end", shortTable},      {"7 bits per pixel", badDepth},
        {"width 0", zeroWidth},                         {"rows past the end", tallerThanData},
        {"12-byte core header", smallHeader},           {"shorter than the headers", truncated},
    };
    for (const Case &c : cases) {
        MapWindowsDIB dib;
        EXPECT_FALSE(dib.LoadData(c.file.data(), c.file.size())) << c.legend;
        EXPECT_FALSE(dib.IsLoaded()) << c.legend;
        QImage img = WhiteImage(10, 10);
        QPainter p(&img);
        EXPECT_FALSE(dib.Draw(p, 0, 0, 0, -1, -1)) << c.legend;
    }
}

TEST(MapWindowsDIB, WhiteTransparentCentredDrawLeavesTargetUnderWhite)
{
    const std::vector<uint8_t> file = Bmp24();
    MapWindowsDIB dib;
    ASSERT_TRUE(dib.LoadData(file.data(), file.size()));
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(qRgb(0, 200, 0));
    QPainter p(&img);
    dib.target = &p;
    EXPECT_TRUE(dib.Draw(MapWindowsDIB::Centred | MapWindowsDIB::WhiteTransparent, 10, 10, -1, -1));
    p.end();
    // 4 x 2 centred on (10, 10): x 8..11, y 9..10; top row white but x 8.
    EXPECT_EQ(img.pixel(8, 9), qRgb(0, 0, 255));
    EXPECT_EQ(img.pixel(9, 9), qRgb(0, 200, 0));
    EXPECT_EQ(img.pixel(11, 10), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(12, 10), qRgb(0, 200, 0));

    QImage opaque(20, 20, QImage::Format_RGB32);
    opaque.fill(qRgb(0, 200, 0));
    QPainter q(&opaque);
    EXPECT_TRUE(dib.Draw(q, 0, 0, 0, 8, 4)); // stretched, white kept
    q.end();
    EXPECT_EQ(opaque.pixel(5, 0), qRgb(255, 255, 255));
    EXPECT_EQ(opaque.pixel(5, 3), qRgb(255, 0, 0));
}

TEST(MapWindowsDIBCache, FindsByNameIgnoringCaseAndKeepsFailures)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Cat.bmp");
    const std::vector<uint8_t> file = Bmp24();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char *>(file.data()), qint64(file.size()));
    f.close();

    MapWindowsDIBCache &cache = MapWindowsDIBCache::Global();
    const QByteArray exact = path.toLocal8Bit();
    QByteArray otherCase = exact;
    otherCase.replace("Cat.bmp", "CAT.BMP");
    const int before = cache.Count();
    auto a = cache.FindOrLoad(exact.constData());
    auto b = cache.FindOrLoad(otherCase.constData());
    EXPECT_EQ(a.get(), b.get());
    EXPECT_TRUE(a->IsLoaded());
    EXPECT_EQ(cache.Count(), before + 1);

    const QByteArray missing = dir.filePath("missing.bmp").toLocal8Bit();
    auto m1 = cache.FindOrLoad(missing.constData());
    auto m2 = cache.FindOrLoad(missing.constData());
    EXPECT_EQ(m1.get(), m2.get());
    EXPECT_FALSE(m1->IsLoaded());
    QImage img = WhiteImage(4, 4);
    QPainter p(&img);
    EXPECT_FALSE(m1->Draw(p, 0, 0, 0, -1, -1));
}

TEST(MapWindowsDIBCache, ViewsOnTheirOwnThreadsShareOneEntryPerName)
{
    QTemporaryDir dir;
    std::vector<QByteArray> names;
    for (int i = 0; i < 4; ++i) {
        const QString path = dir.filePath(QStringLiteral("pin%1.bmp").arg(i));
        const std::vector<uint8_t> file = Bmp24();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char *>(file.data()), qint64(file.size()));
        names.push_back(path.toLocal8Bit());
    }
    MapWindowsDIBCache &cache = MapWindowsDIBCache::Global();
    const int before = cache.Count();
    std::vector<std::thread> views;
    std::vector<const MapWindowsDIB *> seen(8 * names.size());
    for (int t = 0; t < 8; ++t)
        views.emplace_back([&, t] {
            QImage img(32, 32, QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter p(&img);
            for (size_t i = 0; i < names.size(); ++i) {
                auto dib = cache.FindOrLoad(names[i].constData());
                dib->Draw(p, MapWindowsDIB::Centred | MapWindowsDIB::WhiteTransparent, 16, 16, -1, -1);
                seen[size_t(t) * names.size() + i] = dib.get();
            }
        });
    for (auto &v : views)
        v.join();
    EXPECT_EQ(cache.Count(), before + int(names.size()));
    for (int t = 1; t < 8; ++t)
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(seen[size_t(t) * names.size() + i], seen[i]);
}

} // namespace
