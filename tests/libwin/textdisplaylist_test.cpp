// Label placement: first come first served, 20 pixels between labels, inside
// the clip rectangle, one label per text id, 400 at most; beside labels and
// the move of a label toward longer segments in the middle of a line; and a
// property check over random layouts that no two placed labels come closer
// than the spacing.
#include "libwin/MapTextDisplayList.h"

#include "platform/CodePage.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

class LabelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        image = QImage(1000, 800, QImage::Format_RGB32);
        image.fill(Qt::white);
        painter.begin(&image);
        QFont f("Verdana");
        f.setPixelSize(15);
        painter.setFont(f);
        list.SetEnabled(true);
    }
    void TearDown() override { painter.end(); }

    QSize Extent(const char *text)
    {
        QFontMetrics m = painter.fontMetrics();
        return QSize(m.horizontalAdvance(CodePage::fromCp1250(text)), m.height());
    }
    // A label on a point-like anchor pair, centred on (x, y).
    void Point(int x, int y, int id, const char *text, bool force = false)
    {
        const MapPoint a[] = {{x - 1, y}, {x + 1, y}};
        list.AddText(painter, a, 2, id, nullptr, clip, 0, 0, MapLabelStyle(), false, false, 0, text, force);
    }

    QImage image;
    QPainter painter;
    MapTextDisplayList list;
    MapRect clip{0, 0, 1000, 800};
};

TEST_F(LabelTest, OneLabelPerTextIdAndNoneWhileDisabled)
{
    Point(100, 100, 7, "Rynek");
    Point(500, 500, 7, "Rynek");
    EXPECT_EQ(list.Count(), 1);
    EXPECT_TRUE(list.HasObject(7));
    EXPECT_FALSE(list.HasObject(-1));
    Point(300, 300, -1, "A");
    Point(600, 100, -1, "B");
    EXPECT_EQ(list.Count(), 3);

    list.Reset();
    list.SetEnabled(false);
    Point(100, 100, 8, "Off");
    EXPECT_EQ(list.Count(), 0);
    Point(100, 100, 8, "Forced", true); // trace labels pass with force
    EXPECT_EQ(list.Count(), 1);
}

TEST_F(LabelTest, The401stLabelIsDropped)
{
    clip = MapRect{0, 0, 100000, 100000};
    for (int i = 0; i < 401; ++i)
        Point(100 + (i % 20) * 200, 100 + (i / 20) * 100, i, "X");
    EXPECT_EQ(list.Count(), 400);
    EXPECT_FALSE(list.HasObject(400));
}

TEST_F(LabelTest, LabelMustLieWhollyInsideTheClip)
{
    const QSize e = Extent("Brzeg");
    // Centred at x: left = x - w/2. At x = w/2 the label touches the left
    // edge and fits; one pixel further left it sticks out.
    Point(e.width() / 2, 400, 1, "Brzeg");
    EXPECT_TRUE(list.HasObject(1));
    list.Reset();
    const int x = e.width() / 2 - 1;
    const MapPoint a[] = {{x - 1, 400}, {x + 1, 400}};
    list.AddText(painter, a, 2, 3, nullptr, clip, 0, 0, MapLabelStyle(), false, false, 0, "Brzeg", false);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(LabelTest, NineteenPixelsApartCollideTwentyDoNot)
{
    const QSize e = Extent("Ab");
    for (int gap : {19, 20}) {
        list.Reset();
        Point(200, 300, 1, "Ab");
        const MapRect first = list.Rect(0);
        // The second label's left edge lies `gap` pixels right of the first's right edge.
        const int x = first.right + gap + e.width() / 2;
        Point(x, 300, 2, "Ab");
        ASSERT_EQ(list.Rect(0), first);
        EXPECT_EQ(list.Count(), gap == 20 ? 2 : 1) << "gap " << gap;
    }
}

TEST_F(LabelTest, BesideLabelsSitRightOfTheMidpointWithADot)
{
    const QSize e = Extent("Polna");
    struct Case { MapPoint p1, p2; MapRect expected; };
    const Case cases[] = {
        // down-right (both differences of one sign): above-right, bottom 12 above
        {{100, 100}, {140, 140}, {122, 120 - e.height() - 2, 120 + e.width() + 2, 108}},
        {{140, 140}, {100, 100}, {122, 120 - e.height() - 2, 120 + e.width() + 2, 108}},
        // horizontal: below-right, 2 pixels off
        {{100, 300}, {140, 300}, {122, 302, 122 + e.width(), 302 + e.height()}},
        // up-right (signs differ): below-right
        {{100, 540}, {140, 500}, {122, 522, 122 + e.width(), 522 + e.height()}},
    };
    int id = 1;
    for (const Case &c : cases) {
        list.Reset();
        const MapPoint a[] = {c.p1, c.p2};
        list.AddText(painter, a, 2, id++, nullptr, clip, 0, 0, MapLabelStyle(), false, true, 0, "Polna", false);
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.Rect(0), c.expected) << c.p1.x << "," << c.p1.y << " -> " << c.p2.x << "," << c.p2.y;
    }
    painter.end();
    EXPECT_EQ(image.pixel(120, 520), qRgb(0, 0, 0)); // dot of the last one
    painter.begin(&image);
}

TEST_F(LabelTest, CentreFlagCentresABesideLabelAndKeepsTheDot)
{
    const QSize e = Extent("Most");
    MapLabelStyle centred;
    centred.centre = true;
    const MapPoint a[] = {{600, 600}, {640, 640}};
    list.AddText(painter, a, 2, 1, nullptr, clip, 0, 0, centred, false, true, 0, "Most", false);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Rect(0),
              (MapRect{620 - e.width() / 2, 620 - e.height() / 2, 620 + e.width() / 2, 620 + e.height() / 2}));
    painter.end();
    EXPECT_EQ(image.pixel(619, 619), qRgb(0, 0, 0));
    painter.begin(&image);
}

TEST_F(LabelTest, LabelMovesToAHalfAsLongSegmentInTheMiddleOfALine)
{
    // 12 points: segment 0 is 100 px long; 1-3 are 30 px; 4 is 60 px (at
    // least half of 100); the rest 10 px. Segment 4 wins.
    std::vector<MapPoint> pts = {{50, 400}};
    const int lengths[] = {100, 30, 30, 30, 60, 10, 10, 10, 10, 10, 10};
    for (int l : lengths)
        pts.push_back({pts.back().x + l, 400});
    ASSERT_EQ(pts.size(), 12u);
    list.AddText(painter, pts.data(), 12, 1, nullptr, clip, 0, 0, MapLabelStyle(), false, false, 0, "Długa", false);
    ASSERT_EQ(list.Count(), 1);
    const int mid4 = (pts[4].x + pts[5].x) / 2;
    EXPECT_EQ((list.Rect(0).left + list.Rect(0).right) / 2, mid4);
}

TEST_F(LabelTest, UpperCaseFollowsTheCodePage)
{
    MapLabelStyle upper;
    upper.upper = true;
    const QByteArray lodz = CodePage::toCp1250(QStringLiteral("Łódź"));
    const MapPoint a[] = {{300, 300}, {302, 300}};
    list.AddText(painter, a, 2, 1, nullptr, clip, 0, 0, upper, false, false, 0, lodz.constData(), false);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(CodePage::fromCp1250(list.Text(0).c_str()), QStringLiteral("ŁÓDŹ"));
}

TEST_F(LabelTest, TextComesFromTheLookupWhenNoneIsGiven)
{
    int asked = 0;
    MapTextLookup lookup = [&](int id) { ++asked; return MapText(id == 5 ? "Wisła" : "?"); };
    const MapPoint a[] = {{300, 300}, {302, 300}};
    list.AddText(painter, a, 2, 5, &lookup, clip, 0x123, 0, MapLabelStyle(), true, false, 3, nullptr, false);
    list.AddText(painter, a, 2, 5, &lookup, clip, 0x123, 0, MapLabelStyle(), true, false, 3, nullptr, false);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(asked, 1); // the second request stops at the text id
    EXPECT_STREQ(list.Text(0).c_str(), "Wisła");
    EXPECT_EQ(list.Font(0), 3);
    EXPECT_EQ(list.TextColour(0), 0x123);
    EXPECT_TRUE(list.Highlighted(0));
}

// Property: whatever the requests, the placed labels lie inside the clip and
// every two of them are at least the spacing apart.
TEST_F(LabelTest, RandomLayoutsNeverPlaceOverlappingLabels)
{
    std::mt19937 rng(20261212);
    const char *words[] = {"A", "Rynek", "ul. Długa", "Plac Wolności", "Most", "Nowe Miasto", "Park"};
    for (int layout = 0; layout < 60; ++layout) {
        list.Reset();
        const int requests = 50 + int(rng() % 600);
        for (int r = 0; r < requests; ++r) {
            const int n = 2 + int(rng() % 8);
            std::vector<MapPoint> pts;
            for (int k = 0; k < n; ++k)
                pts.push_back({int(rng() % 1100) - 50, int(rng() % 900) - 50});
            MapLabelStyle style;
            style.centre = rng() % 4 == 0;
            const bool beside = rng() % 2 == 0;
            list.AddText(painter, pts.data(), n, int(rng() % 300) - 1, nullptr, clip, 0, 0, style, false, beside, 0,
                         words[rng() % 7], false);
        }
        for (int i = 0; i < list.Count(); ++i) {
            const MapRect a = list.Rect(i);
            ASSERT_TRUE(clip.Contains(a)) << "layout " << layout;
            const MapRect near{a.left - 19, a.top - 19, a.right + 19, a.bottom + 19};
            for (int j = i + 1; j < list.Count(); ++j)
                ASSERT_FALSE(near.Intersects(list.Rect(j))) << "layout " << layout << " labels " << i << ", " << j;
        }
        ASSERT_GT(list.Count(), 0);
    }
}

} // namespace
