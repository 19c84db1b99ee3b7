// The program's cache of label pictures: views on their own threads asking
// for many texts keep it under its memory cap, every picture handed out is
// the one its key draws (also one evicted while still in use), fonts equal
// as QFont share an id, and extents are the text's advance and height.
// Pictures are drawn and a view's texts measured on the cache's text
// thread, many at once: the same pictures and extents as done directly,
// from any number of short-lived threads at the same time, and the thread
// ends and starts again.
#include "libwin/MapLabelPictures.h"

#include <QFontMetrics>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

QFont LabelFont(int pixels, int weight = 400)
{
    QFont f(QStringLiteral("Verdana"));
    f.setPixelSize(pixels);
    f.setWeight(QFont::Weight(weight));
    return f;
}

bool Same(const MapLabelPictures::Picture &a, const MapLabelPictures::Picture &b)
{
    return a.image == b.image && a.origin == b.origin && a.width == b.width && a.ascent == b.ascent
           && a.height == b.height;
}

QString Street(int i)
{
    return QStringLiteral("ul. Świętokrzyska %1").arg(i);
}

TEST(MapLabelPictures, ViewsOnTheirThreadsStayUnderTheCapAndGetTheirPictures)
{
    // A small cap: the four "views" together ask for many times more.
    constexpr size_t kCap = size_t(1) << 20;
    MapLabelPictures cache(kCap);
    const QFont fonts[] = {LabelFont(12), LabelFont(13, 700)};
    const int ids[] = {cache.FontId(fonts[0]), cache.FontId(fonts[1])};
    constexpr int kThreads = 4, kTexts = 1500;
    std::atomic<size_t> most{0};
    std::atomic<int> wrong{0};
    std::vector<MapLabelPictures::PicturePtr> kept(kThreads);
    std::vector<std::thread> views;
    for (int t = 0; t < kThreads; ++t)
        views.emplace_back([&, t] {
            for (int i = 0; i < kTexts; ++i) {
                // Half the texts are every view's, half the view's own.
                const int text = i % 2 ? i : i + 100000 * (t + 1);
                const int font = i % 3 == 0 ? 1 : 0;
                const uint32_t colour = i % 5 == 0 ? 0x0000FFu : 0x202020u;
                const bool halo = i % 4 != 0;
                const MapLabelPictures::PicturePtr p = cache.Get(Street(text), ids[font], colour, halo);
                if (i == 0)
                    kept[size_t(t)] = p; // in use while the rest pushes it out
                if (i % 97 == 0 && !Same(*p, MapLabelPictures::Draw(Street(text), fonts[font], colour, halo)))
                    ++wrong;
                size_t bytes = cache.Bytes(), seen = most.load();
                while (bytes > seen && !most.compare_exchange_weak(seen, bytes)) {
                }
            }
        });
    for (std::thread &v : views)
        v.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_LE(most.load(), kCap);
    EXPECT_LE(cache.Bytes(), kCap);
    EXPECT_GT(cache.Bytes(), kCap / 2); // it does keep pictures
    // The first pictures were evicted long ago and are still whole.
    for (int t = 0; t < kThreads; ++t)
        EXPECT_TRUE(Same(*kept[size_t(t)], MapLabelPictures::Draw(Street(100000 * (t + 1)), fonts[1], 0x0000FF, false)));

    // A picture asked for again is the kept one; after Clear it is drawn anew.
    const auto a = cache.Get(QStringLiteral("Rynek"), ids[0], 0, true);
    EXPECT_EQ(cache.Get(QStringLiteral("Rynek"), ids[0], 0, true), a);
    EXPECT_NE(cache.Get(QStringLiteral("Rynek"), ids[0], 0, false), a);
    EXPECT_NE(cache.Get(QStringLiteral("Rynek"), ids[0], 0x0000FF, true), a);
    cache.Clear();
    EXPECT_EQ(cache.Bytes(), 0u);
    const auto b = cache.Get(QStringLiteral("Rynek"), ids[0], 0, true);
    EXPECT_NE(b, a);
    EXPECT_TRUE(Same(*a, *b));
}

TEST(MapLabelPictures, FontsShareIdsAndExtentsAreTheTextsMeasure)
{
    MapLabelPictures cache;
    const int a = cache.FontId(LabelFont(12));
    EXPECT_EQ(cache.FontId(LabelFont(12)), a);
    EXPECT_NE(cache.FontId(LabelFont(12, 700)), a);
    EXPECT_NE(cache.FontId(LabelFont(13)), a);

    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setFont(LabelFont(12));
    const QFontMetrics m = p.fontMetrics();
    for (const QString &text : {QStringLiteral("Żółta"), QStringLiteral("al. Jana Pawła II"), QString()}) {
        EXPECT_EQ(cache.Extent(text, a), QSize(m.horizontalAdvance(text), m.height()));
        EXPECT_EQ(cache.Extent(text, a), QSize(m.horizontalAdvance(text), m.height())); // kept
    }
    // Measured many at once on the text thread: the same extents, kept.
    const std::vector<QString> texts = {QStringLiteral("Świętej Barbary"), QStringLiteral("Żółta"),
                                        QStringLiteral("ŁĄKOWA"), QStringLiteral("Świętej Barbary")};
    cache.Clear();
    cache.MeasureMany(texts, a);
    EXPECT_TRUE(cache.TextThreadRunning());
    EXPECT_EQ(cache.Count(), 3u);
    for (const QString &text : texts)
        EXPECT_EQ(cache.Extent(text, a), QSize(m.horizontalAdvance(text), m.height()));
    EXPECT_EQ(cache.Count(), 3u);
    // The halo picture holds the text's picture and a white rim around it.
    const MapLabelPictures::Picture bare = MapLabelPictures::Draw(QStringLiteral("Ił"), LabelFont(12), 0, false);
    const MapLabelPictures::Picture halo = MapLabelPictures::Draw(QStringLiteral("Ił"), LabelFont(12), 0, true);
    ASSERT_EQ(bare.image.size(), halo.image.size());
    int rim = 0;
    for (int y = 0; y < bare.image.height(); ++y)
        for (int x = 0; x < bare.image.width(); ++x) {
            const QRgb t = bare.image.pixel(x, y), h = halo.image.pixel(x, y);
            if (qAlpha(t) == 255) {
                EXPECT_EQ(h, t);
            }
            if (qAlpha(t) == 0 && qAlpha(h) == 255 && qRed(h) == 255)
                ++rim;
        }
    EXPECT_GT(rim, 20);
    EXPECT_EQ(halo.width, m.horizontalAdvance(QStringLiteral("Ił")));
}

TEST(MapLabelPictures, ManyAtOnceOnTheTextThreadAreTheDirectPictures)
{
    MapLabelPictures cache;
    const QFont fonts[] = {LabelFont(12), LabelFont(14, 700)};
    const int ids[] = {cache.FontId(fonts[0]), cache.FontId(fonts[1])};
    // Each image is built on a thread of its own: four at a time, one after
    // the other, each asking for its labels at once, some kept already, some
    // asked for twice in the same image.
    constexpr int kRounds = 3, kThreads = 4, kLabels = 60;
    std::atomic<int> wrong{0}, shared{0};
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::thread> builds;
        for (int t = 0; t < kThreads; ++t)
            builds.emplace_back([&, round, t] {
                std::vector<MapLabelPictures::Wanted> wanted;
                for (int i = 0; i < kLabels; ++i) {
                    const int text = i % 3 == 0 ? i : i + 1000 * (round * kThreads + t + 1);
                    wanted.push_back({Street(i % 10 == 9 ? text - 1 : text), ids[i % 2], i % 4 ? 0x202020u : 0xFF0000u,
                                      i % 5 != 0});
                }
                const std::vector<MapLabelPictures::PicturePtr> got = cache.GetMany(wanted);
                if (got.size() != wanted.size()) {
                    ++wrong;
                    return;
                }
                for (size_t i = 0; i < got.size(); ++i) {
                    const MapLabelPictures::Wanted &w = wanted[i];
                    if (!got[i] || !Same(*got[i], MapLabelPictures::Draw(w.text, fonts[w.fontId], w.colour, w.halo)))
                        ++wrong;
                    if (got[i] != cache.Get(w.text, w.fontId, w.colour, w.halo))
                        ++wrong; // the kept one handed out
                }
                if (got[0] == cache.GetMany({wanted[0]})[0])
                    ++shared;
            });
        for (std::thread &b : builds)
            b.join();
        EXPECT_TRUE(cache.TextThreadRunning());
        if (round == 1)
            cache.StopTextThread(); // the next texts start it again
        EXPECT_EQ(cache.TextThreadRunning(), round != 1);
    }
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(shared.load(), kRounds * kThreads);
    EXPECT_TRUE(cache.GetMany({}).empty());
}

TEST(MapLabelPictures, HaloIsTheTextGrownByOneAndAHalfPixels)
{
    // Around the text (where it covers nothing) each pixel of the halo is
    // as covered as the nearest covered text pixel within two, less what its
    // distance beyond 1.5 pixels takes away: texts short and long, so rows
    // of every length are checked.
    struct Tap
    {
        int dx, dy;
        double distance;
    };
    std::vector<Tap> taps;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (dx * dx + dy * dy <= 5)
                taps.push_back({dx, dy, std::sqrt(double(dx * dx + dy * dy))});
    for (const QString &text : {QStringLiteral("I"), QStringLiteral("Oś"), QStringLiteral("ul. Grunwaldzka 117"),
                                QStringLiteral("al. Najświętszej Marii Panny i Świętego Wojciecha")}) {
        const MapLabelPictures::Picture bare = MapLabelPictures::Draw(text, LabelFont(13), 0x000000, false);
        const MapLabelPictures::Picture halo = MapLabelPictures::Draw(text, LabelFont(13), 0x000000, true);
        ASSERT_EQ(bare.image.size(), halo.image.size());
        const int w = bare.image.width(), h = bare.image.height();
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (qAlpha(bare.image.pixel(x, y)) != 0)
                    continue;
                int cover = 0;
                for (const Tap &t : taps) {
                    const int sx = x + t.dx, sy = y + t.dy;
                    if (sx < 0 || sy < 0 || sx >= w || sy >= h)
                        continue;
                    const int a = qAlpha(bare.image.pixel(sx, sy));
                    if (a == 0)
                        continue;
                    const int less = int(std::floor((t.distance - 1.5) * 255 + 0.5));
                    cover = std::max(cover, std::clamp(a - less, 0, 255));
                }
                if (halo.image.pixel(x, y) != qRgba(cover, cover, cover, cover))
                    ++wrong;
            }
        EXPECT_EQ(wrong, 0) << text.toStdString();
    }
}

} // namespace
