// The point marks of line traces: a framed box drawn as filled rectangles
// gives the pixels of the frame stroked with a 2-pixel pen; of many marks
// drawn one over another only those that show are drawn, and the picture
// is the one every mark drawn in turn gives, pixel for pixel, also for a
// followed vehicle's trace of 100,000 points on the map. A paint after
// points were added works out only their marks over those that showed
// before, and copies opaque marks from the view's mark layer; the picture
// stays the same through appends, trims, colours and view changes.
#include "libwin/MapCombinedModule.h"
#include "libwin/MapGDIDrawing.h"
#include "libwin/MapGpsTrace.h"
#include "libwin/MapInterfaceWindowsNT.h"
#include "libwin/MapManager.h"
#include "libwin/MapMarkSieve.h"
#include "tests/support/MapViewPicture.h"
#include "tests/support/TestTown.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <tuple>
#include <vector>

namespace {

// The framed box as the map drew it before: the fill, then the frame
// stroked with an opaque 2-pixel pen, not smoothed.
void StrokedFrame(QPainter &p, int alpha, uint32_t fill, uint32_t frame, int x, int y, int w, int h)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(x, y, w, h), MapColor(fill, alpha & 0xFF));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(MapColor(frame), 2.0));
    p.drawRect(QRect(x, y, w, h));
    p.restore();
}

// A background with something in every pixel, so that a blend shows.
QImage Backdrop(int w, int h, QImage::Format format)
{
    QImage img(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 37) & 0xFF, (y * 53) & 0xFF, ((x + y) * 11) & 0xFF));
    return img;
}

// The first pixel where two pictures differ, as text; empty when equal.
std::string FirstDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return "sizes differ";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return "(" + std::to_string(x) + ", " + std::to_string(y) + "): " +
                       QString::number(a.pixel(x, y), 16).toStdString() + " instead of " +
                       QString::number(b.pixel(x, y), 16).toStdString();
    return {};
}

struct MarkColours
{
    int alpha;
    uint32_t fill, frame;
};

// Opaque, nearly opaque (the history window's marks), half and fully
// transparent fills.
const MarkColours kColours[] = {
    {255, MapRGB(255, 0, 0), MapRGB(0, 0, 0)},
    {255, MapRGB(20, 40, 230), MapRGB(250, 220, 60)},
    {254, MapRGB(0, 160, 0), MapRGB(0, 0, 0)},
    {100, MapRGB(200, 0, 200), MapRGB(255, 255, 255)},
    {0, MapRGB(10, 10, 10), MapRGB(0, 128, 255)},
};

TEST(TraceMarks, FramedBoxesGiveTheStrokedFramesPixelsAtEverySizeAndPlace)
{
    struct Painter
    {
        const char *legend;
        QImage::Format format;
        bool smooth;      // smoothing left on by earlier drawing
        QTransform world; // a scaled painter keeps the stroked frame
    };
    const Painter painters[] = {
        {"plain", QImage::Format_RGB32, false, QTransform()},
        {"smoothing on", QImage::Format_RGB32, true, QTransform()},
        {"premultiplied target", QImage::Format_ARGB32_Premultiplied, false, QTransform()},
        {"moved by whole pixels", QImage::Format_RGB32, false, QTransform::fromTranslate(7, -3)},
        {"scaled", QImage::Format_RGB32, true, QTransform::fromScale(1.5, 2)},
    };
    const int sizes[] = {1, 2, 3, 4, 6, 9, 17, 20};
    // Inside, and over each edge and corner of the 24 x 24 picture.
    const QPoint places[] = {{8, 8}, {-3, 9}, {-6, 2}, {20, 10}, {23, 23}, {9, -2}, {5, 22}, {-1, -1}, {-8, 4}};
    MapGDIDrawing drawing;
    for (const Painter &c : painters)
        for (const MarkColours &colours : kColours)
            for (int w : sizes)
                for (int h : sizes)
                    for (const QPoint &at : places) {
                        QImage expected = Backdrop(24, 24, c.format), got = expected.copy();
                        QPainter pe(&expected), pg(&got);
                        for (QPainter *p : {&pe, &pg}) {
                            p->setRenderHint(QPainter::Antialiasing, c.smooth);
                            p->setWorldTransform(c.world);
                        }
                        StrokedFrame(pe, colours.alpha, colours.fill, colours.frame, at.x(), at.y(), w, h);
                        drawing.FillFrame(pg, colours.alpha, colours.fill, colours.frame, at.x(), at.y(), w, h);
                        pe.end();
                        pg.end();
                        ASSERT_EQ(FirstDifference(got, expected), "")
                            << c.legend << ", alpha " << colours.alpha << ", " << w << " x " << h << " at "
                            << at.x() << "," << at.y();
                    }
}

// The sieve on its own: marks of the trace's 6 x 6 box offered from the last
// drawn to the first.
class Sieve : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The box's pixels around its point: x - 1 to x + 6, y - 1 to y + 6
        // without the two left corners; the inside x + 1 to x + 4.
        touched.left = touched.top = -1;
        frame = solid = touched;
        for (int r = 0; r < 8; ++r) {
            touched.rows[r] = (r == 0 || r == 7) ? 0xFE : 0xFF;
            solid.rows[r] = touched.rows[r];
            frame.rows[r] = (r >= 2 && r <= 5) ? 0xC3 : touched.rows[r];
        }
    }
    // Which of the marks (in drawing order) show.
    std::vector<bool> Shows(const std::vector<std::pair<MapPoint, bool>> &marks, int w = 40, int h = 30)
    {
        std::vector<bool> shows(marks.size());
        sieve.Begin(0, 0, w, h, touched);
        for (size_t i = marks.size(); i-- > 0;)
            shows[i] = sieve.MayShow(marks[i].first) && sieve.Take(marks[i].first, marks[i].second ? solid : frame);
        sieve.End();
        return shows;
    }
    MapMarkSieve sieve;
    MapMarkSieve::Shape touched, frame, solid;
};

TEST_F(Sieve, AMarkShowsUnlessLaterOpaqueMarksCoverEveryPixelItTouches)
{
    struct Case
    {
        const char *legend;
        std::vector<std::pair<MapPoint, bool>> marks; // point, opaque fill
        std::vector<bool> shows;
    };
    const Case cases[] = {
        {"the same spot: only the last", {{{10, 10}, true}, {{10, 10}, true}, {{10, 10}, true}}, {false, false, true}},
        {"a translucent last one hides only the frame", {{{10, 10}, true}, {{10, 10}, false}}, {true, true}},
        {"an opaque one over translucent ones", {{{10, 10}, false}, {{10, 10}, false}, {{10, 10}, true}},
         {false, false, true}},
        {"a pixel to the side shows a strip", {{{10, 10}, true}, {{11, 10}, true}}, {true, true}},
        // (6, 10) and (14, 10) are covered by the marks a pixel above and
        // below them, and (10, 10) by those four.
        {"covered by its neighbours",
         {{{10, 10}, true}, {{6, 10}, true}, {{14, 10}, true}, {{6, 11}, true}, {{14, 11}, true}, {{6, 9}, true},
          {{14, 9}, true}},
         {false, false, false, true, true, true, true}},
        {"off the picture", {{{-7, 5}, true}, {{41, 5}, true}, {{5, -7}, true}, {{5, 31}, true}},
         {false, false, false, false}},
        {"only an edge column or row on the picture",
         {{{-6, 5}, true}, {{40, 5}, true}, {{5, -6}, true}, {{5, 30}, true}},
         {true, true, true, true}},
        {"at a border, covered where it is on the picture", {{{-6, 5}, true}, {{-5, 5}, true}}, {false, true}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Shows(c.marks), c.shows) << c.legend;
    // A new pass starts with nothing covered.
    EXPECT_EQ(Shows({{{10, 10}, true}}), std::vector<bool>{true});
}

// Many marks of few colour pairs on a small picture, many on the same
// pixels and over its edges: those the sieve keeps, drawn in their order,
// give the picture every mark gives.
TEST_F(Sieve, KeptMarksDrawTheSamePictureAsAllMarks)
{
    std::mt19937 random(50);
    MapGDIDrawing drawing;
    for (int round = 0; round < 20; ++round) {
        struct Mark
        {
            MapPoint p;
            MarkColours c;
        };
        std::vector<Mark> marks;
        const int spread = 10 + round * 3; // fewer pixels, more repeats
        for (int i = 0; i < 3000; ++i) {
            const MapPoint p(int(random() % unsigned(spread)) - 8, int(random() % unsigned(spread)) - 8);
            marks.push_back({p, kColours[random() % (round % 2 ? 2 : std::size(kColours))]});
        }
        QImage expected = Backdrop(spread - 10, spread - 12, QImage::Format_RGB32), got = expected.copy();
        // Every other round the painter is moved by whole pixels: the
        // device's pixels lie elsewhere in the marks' coordinates.
        const QPoint moved = round % 2 ? QPoint(5, -3) : QPoint(0, 0);
        {
            QPainter p(&expected);
            p.translate(moved);
            for (const Mark &m : marks)
                StrokedFrame(p, m.c.alpha, m.c.fill, m.c.frame, m.p.x, m.p.y, 6, 6);
        }
        std::vector<size_t> kept;
        sieve.Begin(-moved.x(), -moved.y(), got.width(), got.height(), touched);
        for (size_t i = marks.size(); i-- > 0;)
            if (sieve.MayShow(marks[i].p) && sieve.Take(marks[i].p, marks[i].c.alpha == 255 ? solid : frame))
                kept.push_back(i);
        sieve.End();
        {
            QPainter p(&got);
            p.translate(moved);
            for (size_t k = kept.size(); k-- > 0;) {
                const Mark &m = marks[kept[k]];
                drawing.FillFrame(p, m.c.alpha, m.c.fill, m.c.frame, m.p.x, m.p.y, 6, 6);
            }
        }
        ASSERT_EQ(FirstDifference(got, expected), "") << "round " << round;
        EXPECT_LT(kept.size(), marks.size()) << "round " << round;
    }
}

// A sequence that grows between passes (the trace between two paints):
// the marks kept by offering the sieve the marks added since and then those
// kept before are the marks a pass over the whole sequence keeps, in the
// same order, translucent marks and runs of the sequence (a trace's packed
// objects) among them; such a pass offers no more than the marks added
// since and those kept before.
TEST_F(Sieve, MarksKeptAcrossAppendsAreThoseOfAPassOverTheWholeSequence)
{
    std::mt19937 random(5050);
    const auto describe = [](const std::vector<MapKeptMarks::Mark> &marks) {
        std::vector<std::tuple<int, int, int, int, bool>> d;
        for (const MapKeptMarks::Mark &m : marks)
            d.emplace_back(m.at.x, m.at.y, m.part, m.index, m.opaque);
        return d;
    };
    for (int trial = 0; trial < 6; ++trial) {
        // The device's pixels, moved in the marks' coordinates now and then.
        const int x0 = trial % 2 ? -5 : 0, y0 = trial % 3 ? 3 : 0, w = 40 + trial * 8, h = 30;
        const unsigned translucent = trial < 2 ? 0 : 4 - unsigned(trial) / 2; // one in that many; none at first
        std::vector<MapKeptMarks::Mark> all;
        MapKeptMarks grown, whole;
        for (int round = 0; round < 80; ++round) {
            const size_t before = all.size();
            const int added = round % 10 == 9 ? 500 : int(random() % 12);
            for (int i = 0; i < added; ++i) {
                // Some over the device's edges or beyond them.
                const MapPoint at(x0 - 8 + int(random() % unsigned(w + 16)), y0 - 8 + int(random() % unsigned(h + 16)));
                const int n = int(all.size());
                all.push_back({at, n / 700, n % 700, translucent == 0 || random() % translucent != 0});
            }
            const size_t keptBefore = grown.Kept().size();
            grown.Begin(sieve, round == 0, x0, y0, w, h, touched, solid, frame);
            for (size_t i = all.size(); i-- > before;)
                grown.Offer(all[i]);
            grown.End();
            whole.Begin(sieve, true, x0, y0, w, h, touched, solid, frame);
            for (size_t i = all.size(); i-- > 0;)
                whole.Offer(all[i]);
            whole.End();
            ASSERT_EQ(describe(grown.Kept()), describe(whole.Kept())) << "trial " << trial << ", round " << round;
            EXPECT_EQ(grown.TranslucentKept(), whole.TranslucentKept());
            EXPECT_LE(grown.Offered(), static_cast<long long>(all.size() - before + keptBefore));
            const auto isNew = [&](const MapKeptMarks::Mark &m) { return size_t(m.part * 700 + m.index) >= before; };
            const auto firstOld = std::find_if_not(grown.Kept().begin(), grown.Kept().end(), isNew);
            EXPECT_EQ(size_t(firstOld - grown.Kept().begin()), grown.NewlyKept());
            EXPECT_TRUE(std::none_of(firstOld, grown.Kept().end(), isNew));
        }
        EXPECT_LT(grown.Kept().size(), all.size() / 4) << "trial " << trial;
    }
}

// A view of the test town with the followed vehicle's trace shown.
struct ShownTrace
{
    void Open(const QTemporaryDir &dir, int width = 400, int height = 300)
    {
        view.Init(MapRect{0, 0, width, height}, [] {});
        manager.SetMapInterface(&view);
        manager.SetMapPath(MapText(dir.path().toLocal8Bit().constData()));
        ASSERT_TRUE(manager.SetMainMap("miasto.map"));
        manager.LogTrace(true);
        manager.DisplayTrace(true);
    }
    void Close()
    {
        view.StopDrawThread();
        manager.LogTrace(false);
    }
    void Settle() { SettleMapView(view); }
    QImage Picture() { return SettledMapViewPicture(view); }
    // The view without the trace, and the box of every point of each of the
    // trace's packed objects drawn on it in turn, as the map drew them
    // before.
    QImage PictureDrawnMarkByMark()
    {
        manager.DisplayTrace(false);
        QImage img = Picture();
        manager.DisplayTrace(true);
        QPainter p(&img);
        const MapGpsTrace &trace = *manager.PositionTrace();
        for (int k = 0; k < trace.PackedCount(); ++k)
            StrokeMarks(p, trace.Packed(k));
        return img;
    }
    // Every mark of a packed trace object, stroked as the map drew them
    // before.
    void StrokeMarks(QPainter &p, const MapObjectStruct *obj) const
    {
        const MapGpsTrace::PackedPrefix *prefix = MapGpsTrace::PrefixOf(obj);
        for (int i = 0; i < MapObjectPointCount(obj); ++i) {
            const MapPoint s = view.screen_info.MapToScreen(MapObjectPoint(obj, i));
            const MapTracePoint &tp = prefix->trace->Points()[size_t(prefix->first + i)];
            if (tp.bk_color != 0)
                StrokedFrame(p, tp.bk_alpha, tp.bk_color, tp.frame_color, s.x, s.y, 6, 6);
            else
                StrokedFrame(p, 255, MapRGB(255, 0, 0), MapRGB(0, 0, 0), s.x, s.y, 6, 6);
        }
    }
    MapPoint GpsAtScreen(double x, double y)
    {
        const MapPoint a = manager.ScreenToGps({0, 0}), b = manager.ScreenToGps({100, 100});
        return MapPoint(a.x + int32_t(std::lround(x * (b.x - a.x) / 100.0)),
                        a.y + int32_t(std::lround(y * (b.y - a.y) / 100.0)));
    }
    // The marks a paint shows, sieves and fills.
    struct Counts
    {
        long long drawn, sieved, filled;
    };
    Counts PaintCounted(QImage *picture = nullptr)
    {
        const Counts before{view.TraceMarksDrawn(), view.TraceMarksSieved(), view.TraceMarksFilled()};
        const QImage img = Picture();
        if (picture)
            *picture = img;
        return {view.TraceMarksDrawn() - before.drawn, view.TraceMarksSieved() - before.sieved,
                view.TraceMarksFilled() - before.filled};
    }

    MapInterfaceWindowsNT view;
    MapManager manager;
};

// The followed vehicle's trace on the map: 100,000 points on one circular
// route, coloured points among them, points whose box reaches over each
// edge of the view.
class FollowedTrace : public ::testing::Test
{
protected:
    static constexpr int kLap = 500;

    void SetUp() override
    {
        town = WriteTestTown(dir);
        ASSERT_NO_FATAL_FAILURE(shown.Open(dir));
    }
    void TearDown() override { shown.Close(); }
    QImage Picture() { return shown.Picture(); }
    QImage PictureDrawnMarkByMark() { return shown.PictureDrawnMarkByMark(); }
    // Point i of laps of a circular route around the middle of the view,
    // each a little beside the last as a receiver's fixes are.
    static QPointF OnLaps(int i)
    {
        const int lap = i / kLap;
        const double angle = 2 * std::numbers::pi * (i % kLap) / kLap;
        return {200 + 110 * std::cos(angle) + 0.8 * std::sin(lap * 1.7 + i * 0.013),
                150 + 110 * std::sin(angle) + 0.8 * std::cos(lap * 2.3 + i * 0.011)};
    }
    void AddLaps(int firstLap, int laps, int &value)
    {
        for (int i = firstLap * kLap; i < (firstLap + laps) * kLap; ++i)
            AddAtScreen(OnLaps(i).x(), OnLaps(i).y(), value++);
    }
    void AddAtScreen(double x, double y, int value)
    {
        manager.AddPointToTrace(shown.GpsAtScreen(x, y), MapText(), value);
    }

    QTemporaryDir dir;
    MapGen::SceneResult town;
    ShownTrace shown;
    MapInterfaceWindowsNT &view = shown.view;
    MapManager &manager = shown.manager;
};

// A trace keeps count of its points with a text and with colours of their
// own, so that the drawing of a long trace without either skips its points;
// the counts follow every change of a point.
TEST_F(FollowedTrace, TheTraceKnowsWhetherAnyPointHasATextOrColoursOfItsOwn)
{
    MapGpsTrace &t = *manager.PositionTrace();
    struct Step
    {
        const char *legend;
        std::function<void()> change;
        bool texts, colours;
    };
    const Step steps[] = {
        {"points without either", [&] { for (int v = 1; v <= 3; ++v) t.AddPoint(21000000 + v, 52229000, MapText(), v, true); }, false, false},
        {"a point added with a text", [&] { t.AddPoint(21000010, 52229000, "Postój", 4, true); }, true, false},
        {"its text taken away", [&] { t.SetPointText(4, MapText()); }, false, false},
        {"a text given to a point", [&] { t.SetPointText(2, "Baza"); }, true, false},
        {"a text for a value no point has", [&] { t.SetPointText(99, "Nikt"); }, true, false},
        {"colours given", [&] { t.SetPointBgkColors(1, 100, MapRGB(0, 200, 0), 0); }, true, true},
        {"colours given again", [&] { t.SetPointBgkColors(1, 254, MapRGB(0, 0, 200), 0); }, true, true},
        {"the labelled point deleted", [&] { t.DeletePoint(2); }, false, true},
        {"the background colour back to none", [&] { t.SetPointBgkColors(1, 100, 0, MapRGB(1, 2, 3)); }, false, false},
        {"colours and a text, then all cleared", [&] {
             t.SetPointBgkColors(3, 255, MapRGB(9, 9, 9), 0);
             t.SetPointText(3, "Koniec");
             t.Clear();
         }, false, false},
    };
    for (const Step &step : steps) {
        step.change();
        EXPECT_EQ(t.HasTexts(), step.texts) << step.legend;
        EXPECT_EQ(t.HasOwnColours(), step.colours) << step.legend;
    }
}

TEST_F(FollowedTrace, HundredThousandPointsGiveThePictureOfEveryPointDrawnInTurn)
{
    int value = 0;
    for (int k = 0; k < 10; ++k) {
        AddLaps(k * 20, 20, value);
        // Now and then a box over an edge or a corner of the view, or just
        // beyond it.
        AddAtScreen(-7 + (k % 3), 40 + k * 20, value++);
        AddAtScreen(398 + (k % 3), 30 + k * 20, value++);
        AddAtScreen(50 + k * 30, -7 + (k % 3), value++);
        AddAtScreen(60 + k * 30, 298 + (k % 3), value++);
        AddAtScreen(-4 - (k % 3), -4, value++);
    }
    // Marks over earlier ones on the same spot, away from the route: where
    // their fill is translucent the earlier mark shows through.
    const int firstSpot = value;
    for (const QPoint &spot : {QPoint(30, 30), QPoint(360, 40), QPoint(30, 260)})
        for (int k = 0; k < 3; ++k)
            AddAtScreen(spot.x(), spot.y(), value++);
    ASSERT_GT(value, 100000);
    // Colours of their own for some points, the last lap's too: where two
    // points share a pixel the later one's colours show.
    for (int v = 0; v < value; ++v) {
        const MarkColours &c = kColours[size_t(v % 7 < 5 ? v % 7 : 0)];
        if (v % 3 != 0 && c.fill != MapRGB(255, 0, 0))
            manager.SetTracePointBgkColors(v, c.alpha, c.fill, c.frame);
    }
    // Opaque under half transparent, under nearly opaque; fully transparent
    // over opaque, twice; opaque over translucent.
    const int spotColours[] = {1, 3, 2, 0, 4, 4, 3, 2, 1};
    for (int k = 0; k < 9; ++k) {
        const MarkColours &c = kColours[size_t(spotColours[k])];
        manager.SetTracePointBgkColors(firstSpot + k, c.alpha, c.fill == MapRGB(255, 0, 0) ? MapRGB(254, 0, 0) : c.fill,
                                       c.frame);
    }
    ASSERT_EQ(manager.PositionTrace()->PackedCount(), 2); // drawn as two objects
    const QImage got = Picture();
    const QImage expected = PictureDrawnMarkByMark();
    EXPECT_EQ(FirstDifference(got, expected), "");
}

// A vehicle that drives the same round all day: a paint draws about the
// marks the screen shows, not one for every point the trace has gathered.
// Its fixes wander by up to a pixel from lap to lap, so at the edges of the
// route the marks of some older laps still show: about three laps' worth in
// all, however many laps (and packed objects) the trace holds.
TEST_F(FollowedTrace, APaintDrawsTheMarksOfAFewLapsHoweverManyLapsTheTraceHolds)
{
    int value = 0;
    AddLaps(0, 1, value);
    Picture();
    long long before = view.TraceMarksDrawn();
    Picture();
    const long long lap = view.TraceMarksDrawn() - before;
    EXPECT_EQ(lap, kLap);
    AddLaps(1, 199, value);
    Picture();
    before = view.TraceMarksDrawn();
    Picture();
    EXPECT_LT(view.TraceMarksDrawn() - before, 4 * lap);
}

// Circle marks (the other trace point style) are drawn as before, also
// where only their edge reaches into the view.
TEST_F(FollowedTrace, CircleMarksOverTheEdgeAreDrawn)
{
    view.screen_info.trace_point_style = 1;
    const QImage before = Picture();
    AddAtScreen(-4, 100, 1);
    AddAtScreen(403, 100, 2);
    AddAtScreen(-30, 100, 3);
    const QImage img = Picture();
    int changed = 0;
    for (int y = 95; y <= 105; ++y)
        changed += (img.pixel(0, y) != before.pixel(0, y)) + (img.pixel(399, y) != before.pixel(399, y));
    EXPECT_GT(changed, 2);
    view.screen_info.trace_point_style = 0;
}

// A trace that takes points between paints, and now and then loses its
// oldest points (as the client's trace trims itself), gets a point coloured
// (translucent or opaque), is hidden and shown, or is seen from a moved,
// zoomed or resized view: every paint gives the picture of every mark drawn
// in turn, and shows as many marks as the same trace worked out afresh in
// a second view.
TEST_F(FollowedTrace, EveryPaintOfAGrowingTraceGivesThePictureOfEveryMarkDrawnInTurn)
{
    ShownTrace fresh;
    ASSERT_NO_FATAL_FAILURE(fresh.Open(dir));
    ShownTrace *const both[] = {&shown, &fresh};
    struct Point
    {
        MapPoint g;
        int value;
        int colours; // index in kColours, -1: none of its own
    };
    std::vector<Point> points;
    std::vector<MapPoint> route;
    for (int i = 0; i < 3 * kLap; ++i)
        route.push_back(shown.GpsAtScreen(OnLaps(i).x(), OnLaps(i).y()));
    int next = 0;
    const auto add = [&](int n) {
        for (int k = 0; k < n; ++k, ++next) {
            points.push_back({route[size_t(next) % route.size()], next, -1});
            for (ShownTrace *v : both)
                v->manager.AddPointToTrace(points.back().g, MapText(), next);
        }
    };
    const auto colour = [&](Point &p, int c) {
        p.colours = c;
        for (ShownTrace *v : both)
            v->manager.SetTracePointBgkColors(p.value, kColours[c].alpha, kColours[c].fill, kColours[c].frame);
    };
    const int zoom = view.GetZoom();
    const MapPoint centre = manager.GetCenterGps();
    std::mt19937 random(50);
    add(2 * kLap);
    int afterAppends = 0;
    for (int round = 0; round < 48; ++round) {
        const unsigned step = random() % 16;
        std::string legend;
        const long long pointsBefore = manager.PositionTrace()->PointCount();
        if (step < 8) {
            legend = "a few points added";
            add(1 + int(random() % 30));
        } else if (step < 10) {
            legend = "many points added";
            add(300 + int(random() % 700));
        } else if (step == 10) {
            legend = "a recent point coloured";
            colour(points[points.size() - 1 - random() % std::min<size_t>(points.size(), 40)],
                   int(random() % std::size(kColours)));
        } else if (step == 11) {
            legend = "the oldest points dropped";
            points.erase(points.begin(), points.begin() + std::min<std::ptrdiff_t>(256, std::ssize(points) - 1));
            for (ShownTrace *v : both) {
                v->manager.ClearTrace();
                for (const Point &p : points)
                    v->manager.AddPointToTrace(p.g, MapText(), p.value);
            }
            for (Point &p : points)
                if (p.colours >= 0)
                    colour(p, p.colours);
        } else if (step == 12) {
            legend = "hidden for a paint";
            manager.DisplayTrace(false);
            Picture();
            manager.DisplayTrace(true);
        } else if (step == 13) {
            legend = "zoomed";
            const int to = zoom + int(random() % 3) - 1;
            for (ShownTrace *v : both)
                v->manager.SetScale(to);
        } else if (step == 14) {
            legend = "moved";
            const MapPoint by(int(random() % 200) - 100, int(random() % 200) - 100);
            for (ShownTrace *v : both)
                v->manager.SetCenterGps(MapPoint(centre.x + by.x, centre.y + by.y));
        } else {
            legend = "resized";
            const MapRect size{0, 0, 360 + int(random() % 80), 260 + int(random() % 80)};
            for (ShownTrace *v : both)
                v->view.SetOutput(size);
        }
        QImage got;
        const ShownTrace::Counts counts = shown.PaintCounted(&got);
        afterAppends += step < 10 && counts.sieved < pointsBefore;
        const QImage expected = fresh.PictureDrawnMarkByMark(); // the trace hidden and shown: worked out afresh
        const ShownTrace::Counts afresh = fresh.PaintCounted();
        ASSERT_EQ(FirstDifference(got, expected), "") << "round " << round << ": " << legend;
        EXPECT_EQ(counts.drawn, afresh.drawn) << "round " << round << ": " << legend;
        EXPECT_EQ(afresh.sieved, fresh.manager.PositionTrace()->PointCount()) << "round " << round;
    }
    EXPECT_GT(afterAppends, 15); // most paints after points were added sieved only part of the trace
    fresh.Close();
}

// A paint after points were added offers the sieve those points and the
// marks that showed before, not the whole trace; a paint with nothing added
// offers none; a moved view, or a trace that lost its oldest points, has its
// marks worked out afresh from every point.
TEST_F(FollowedTrace, APaintOffersTheSieveOnlyThePointsAddedSinceAndTheMarksThatShowed)
{
    int value = 0;
    AddLaps(0, 40, value);
    const int all = manager.PositionTrace()->PointCount();
    const ShownTrace::Counts first = shown.PaintCounted();
    EXPECT_EQ(first.sieved, all);
    const ShownTrace::Counts again = shown.PaintCounted();
    EXPECT_EQ(again.sieved, 0);
    EXPECT_EQ(again.drawn, first.drawn);
    for (int k = 0; k < 3; ++k, ++value)
        AddAtScreen(OnLaps(value).x(), OnLaps(value).y(), value);
    const ShownTrace::Counts grown = shown.PaintCounted();
    EXPECT_GE(grown.sieved, 3);
    EXPECT_LE(grown.sieved, 3 + first.drawn);
    EXPECT_LT(grown.sieved, all / 10);

    manager.SetCenterGps(shown.GpsAtScreen(201, 150));
    EXPECT_EQ(shown.PaintCounted().sieved, all + 3);
    EXPECT_EQ(shown.PaintCounted().sieved, 0);

    // As the client's trace trims itself: cleared, and its newer points
    // added again.
    std::vector<MapPoint> kept;
    for (size_t i = 256; i < manager.PositionTrace()->Points().size(); ++i)
        kept.push_back(manager.PositionTrace()->Points()[i].point);
    manager.ClearTrace();
    for (const MapPoint &g : kept)
        manager.AddPointToTrace(g, MapText(), value++);
    EXPECT_EQ(shown.PaintCounted().sieved, all + 3 - 256);
}

// The marks of a trace without colours of its own are filled into the
// view's mark layer once; later paints copy it and fill only the marks of
// points added since. Once a translucent mark shows, the marks are filled
// onto the paint instead. The layer goes with the trace hidden or cleared.
TEST_F(FollowedTrace, OpaqueMarksAreFilledOnceAndCopiedByLaterPaints)
{
    int value = 0;
    AddLaps(0, 10, value);
    // Boxes over each edge and corner of the view: the layer holds their
    // part on it.
    for (const QPoint &at : {QPoint(-4, 100), QPoint(397, 200), QPoint(100, -5), QPoint(300, 297), QPoint(-5, -5),
                             QPoint(399, 299), QPoint(-1, 150), QPoint(200, 299)})
        AddAtScreen(at.x(), at.y(), value++);
    QImage img;
    const ShownTrace::Counts first = shown.PaintCounted(&img);
    EXPECT_GT(first.drawn, kLap / 2);
    EXPECT_EQ(first.filled, first.drawn);
    EXPECT_GE(view.MarkLayerBytes(), size_t(400 * 300 * 4)); // one picture of the view, in whole tiles
    EXPECT_LE(view.MarkLayerBytes(), size_t(432 * 320 * 4));
    const ShownTrace::Counts again = shown.PaintCounted(&img);
    EXPECT_EQ(again.filled, 0);
    EXPECT_EQ(again.drawn, first.drawn);
    AddAtScreen(OnLaps(value).x(), OnLaps(value).y(), value);
    ++value;
    const ShownTrace::Counts grown = shown.PaintCounted(&img);
    EXPECT_EQ(grown.filled, 1);
    EXPECT_EQ(FirstDifference(img, PictureDrawnMarkByMark()), "");

    manager.SetTracePointBgkColors(value - 1, 100, MapRGB(200, 0, 200), MapRGB(255, 255, 255));
    shown.PaintCounted();
    const ShownTrace::Counts translucent = shown.PaintCounted(&img);
    EXPECT_GT(translucent.filled, kLap / 2);
    EXPECT_EQ(translucent.filled, translucent.drawn);
    EXPECT_EQ(view.MarkLayerBytes(), size_t(0));
    EXPECT_EQ(FirstDifference(img, PictureDrawnMarkByMark()), "");

    manager.SetTracePointBgkColors(value - 1, 255, MapRGB(200, 0, 200), MapRGB(255, 255, 255));
    shown.PaintCounted();
    EXPECT_GT(view.MarkLayerBytes(), size_t(0));
    manager.DisplayTrace(false);
    Picture();
    EXPECT_EQ(view.MarkLayerBytes(), size_t(0));
    manager.DisplayTrace(true);
    Picture();
    EXPECT_GT(view.MarkLayerBytes(), size_t(0));
    manager.ClearTrace();
    Picture();
    EXPECT_EQ(view.MarkLayerBytes(), size_t(0));
}

// Other traces drawn between, before and after the followed vehicle's trace
// of two packed objects keep their place in the drawing: marks over the
// same route, the other traces' blue and green (one of their marks
// translucent, so that the layer stays the followed trace's).
TEST_F(FollowedTrace, TracesDrawnBetweenBeforeAndAfterTheTracesPackedObjectsKeepTheirPlace)
{
    ShownTrace empty; // the view without run-time marks
    ASSERT_NO_FATAL_FAILURE(empty.Open(dir));
    empty.manager.DisplayTrace(false);
    MapGpsTrace between(&manager), after(&manager);
    int value = 0;
    const auto other = [&](MapGpsTrace &t, uint32_t fill, double shift) {
        t.SetLogging(true);
        t.Show(true);
        for (int i = 0; i < 400; ++i) {
            const QPointF s = OnLaps(i * 3);
            const MapPoint g = shown.GpsAtScreen(s.x() + shift, s.y());
            t.AddPoint(g.x, g.y, MapText(), i, true);
            t.SetPointBgkColors(i, i == 399 ? 100 : 255, fill, MapRGB(0, 0, 0));
        }
    };
    // The runtime layer's packed trace objects' marks, stroked in the order
    // the layer draws them, on the view without them.
    const auto inPassOrder = [&] {
        QImage img = empty.Picture();
        QPainter p(&img);
        MapCombinedModule *module = manager.GetMapModule();
        std::vector<int32_t> ids;
        module->GetClusterObjects(module->LayerNum() - 1, 0, ids);
        for (int32_t id : ids) {
            const auto *obj = module->GetObjectAt(id).as<MapObjectStruct>();
            if (MapObjectTypeOf(obj) == MAP_OBJECT_TRACE && MapGpsTrace::PrefixOf(obj) && MapReadUInt16(obj, 12) == 0)
                shown.StrokeMarks(p, obj);
        }
        return img;
    };
    // The first packed object grown to its last size (it is shown again
    // when it grows), then `between`, then the second packed object.
    AddLaps(0, 104, value);
    other(between, MapRGB(0, 0, 255), 2);
    AddLaps(104, 36, value);
    other(after, MapRGB(0, 160, 0), -2);
    const MapGpsTrace &trace = *manager.PositionTrace();
    ASSERT_EQ(trace.PackedCount(), 2);
    const int all = trace.PointCount() + 1; // the packed objects share a point

    QImage img;
    EXPECT_EQ(shown.PaintCounted(&img).sieved, all + 800);
    EXPECT_EQ(FirstDifference(img, inPassOrder()), "") << "between";
    for (int k = 0; k < 5; ++k, ++value)
        AddAtScreen(OnLaps(value).x(), OnLaps(value).y(), value);
    ShownTrace::Counts grown = shown.PaintCounted(&img);
    EXPECT_LT(grown.sieved, all / 10);
    EXPECT_EQ(grown.filled, grown.drawn); // not together: no layer
    EXPECT_EQ(FirstDifference(img, inPassOrder()), "") << "between, points added";

    // Shown again, its packed objects come together after the other two.
    manager.DisplayTrace(false);
    manager.DisplayTrace(true);
    const ShownTrace::Counts together = shown.PaintCounted(&img);
    EXPECT_EQ(FirstDifference(img, inPassOrder()), "") << "after the others";
    for (int k = 0; k < 5; ++k, ++value)
        AddAtScreen(OnLaps(value).x(), OnLaps(value).y(), value);
    grown = shown.PaintCounted(&img);
    EXPECT_LT(grown.sieved, all / 10);
    EXPECT_LE(grown.filled, 800 + 5); // the others' marks and the new ones; the trace's come from the layer
    EXPECT_GT(together.filled, grown.filled);
    EXPECT_EQ(FirstDifference(img, inPassOrder()), "") << "after the others, points added";
    between.Show(false);
    after.Show(false);
    empty.Close();
}

} // namespace
