// The own-engine map panel on a generated plan, driven with synthetic mouse
// events: dragging, zooming into a box, measuring; the display settings text;
// companion object files (.DYN), good and damaged; the map image export.
#include "mapui/VclMapFramePanel.h"

#include "libwin/MapInterface.h"
#include "libwin/MapInterfaceWindowsNT.h"
#include "libwin/MapManager.h"
#include "libwin/MapPushpinDatabase.h"
#include "libwin/MapPushpinManager.h"
#include "libwin/MapTextDisplayList.h"
#include "mapui/VclMapControlBar.h"
#include "mapui/VclMapPanel.h"
#include "mapui/VclMapPushPinForm.h"
#include "mapui/PushpinMapHost.h"
#include "platform/CodePage.h"
#include "platform/Prompt.h"
#include "records/GeoCoord.h"
#include "tests/support/FileWriteSweep.h"
#include "tests/support/MenuItems.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestTown.h"
#include "tests/support/MapViewPicture.h"
#include "tests/support/map/LateStartSurfaces.h"
#include "tests/support/map/MapStripCuts.h"
#include "tests/support/map/MouseLookups.h"
#include "tests/support/map/PanelOnAPlan.h"
#include "tests/support/map/SettleMapPanel.h"
#include "tools/mapgen/MapGen.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStringList>
#include <QTimer>
#include <QtEndian>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

using MouseLookups::OnUserObjectDialog;

// Triggers the menu item of that caption, wherever it stands in the menu.
void ClickMenuItem(const QMenuBar &menu, const char *caption)
{
    for (QAction *a : menu.findChildren<QAction *>()) {
        if (a->text() == QString::fromUtf8(caption)) {
            a->trigger();
            return;
        }
    }
    FAIL() << caption;
}

class FramePanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        town = WriteTestTown(dir, true);
        previous = Prompt::setHandler([this](const Prompt::Request &r) {
            messages << r.text;
            return r.defaultAnswer;
        });
        shown.Open(dir, 640);
    }
    void TearDown() override
    {
        Prompt::setHandler(previous);
    }
    void Settle() { SettleMapPanel(panel); }
    QWidget *Bitmap() { return panel.GetMapPanel()->MapBitmap(); }

    QTemporaryDir dir;
    MapGen::SceneResult town;
    QStringList messages;
    Prompt::Handler previous;
    // The panel's view, whose builds a test may hold before they draw.
    LateStartSurfaces surfaces;
    // The global database is this test's own while it runs.
    PanelOnAPlan shown;
    MapPushpinDatabase &db = shown.db;
    TMapFramePanel &panel = shown.panel;
};

TEST_F(FramePanelTest, DragMovesTheCentreByTheMouseAndFiresNoClick)
{
    ASSERT_TRUE(panel.GetMapManager()->IsMapLoaded());
    panel.SetScale(4);
    Settle();
    MapManager *m = panel.GetMapManager();
    const MapPoint before = m->GetCenterMap();
    const MapPoint unit = m->ScreenToMap({100, 100}) - m->ScreenToMap({0, 0}); // per 100 pixels
    int clicks = 0;
    panel.OnMapClick = [&](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { ++clicks; };
    QTest::mousePress(Bitmap(), Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_EQ(panel.MouseMode(), 4);
    QMouseEvent move(QEvent::MouseMove, QPointF(250, 170), Bitmap()->mapToGlobal(QPointF(250, 170)), Qt::NoButton,
                     Qt::LeftButton, {});
    QCoreApplication::sendEvent(Bitmap(), &move);
    EXPECT_EQ(panel.GetMapPanel()->GetMapInterface()->screen_info.drag_offset, MapPoint(-50, -20));
    QTest::mouseRelease(Bitmap(), Qt::LeftButton, {}, QPoint(250, 170));
    Settle();
    EXPECT_EQ(panel.MouseMode(), 1);
    EXPECT_EQ(clicks, 0);
    const MapPoint after = m->GetCenterMap();
    EXPECT_NEAR(after.x, before.x - 50 * unit.x / 100, 2);
    EXPECT_NEAR(after.y, before.y - 20 * unit.y / 100, 2);
    EXPECT_FALSE(panel.GetInfoPanel()->CenterEdit()->text().isEmpty());
}

TEST_F(FramePanelTest, ZoomBoxFromThePopupPointZoomsInAtLeastOneLevel)
{
    const int zoom = panel.GetScale();
    QTest::mousePress(Bitmap(), Qt::RightButton, {}, QPoint(300, 200)); // opens the popup there
    panel.PopupMenu()->hide();
    EXPECT_EQ(panel.ClickPoint(), MapPoint(300, 200));
    panel.PopupZoomInArea();
    EXPECT_EQ(panel.MouseMode(), 2);
    QMouseEvent move(QEvent::MouseMove, QPointF(310, 205), Bitmap()->mapToGlobal(QPointF(310, 205)), Qt::NoButton,
                     Qt::NoButton, {});
    QCoreApplication::sendEvent(Bitmap(), &move);
    EXPECT_EQ(panel.GetMapPanel()->MapBitmap()->RubberRect(), QRect(QPoint(300, 200), QPoint(310, 205)));
    QTest::mousePress(Bitmap(), Qt::LeftButton, {}, QPoint(310, 205));
    Settle();
    EXPECT_EQ(panel.MouseMode(), 1);
    EXPECT_GT(panel.GetScale(), zoom);
    EXPECT_TRUE(panel.GetMapPanel()->MapBitmap()->RubberRect().isNull());
}

// The popup's items act on the place it was opened over, also when the view
// moved while it was open (a followed vehicle scrolls the main map, the
// history replay its map): "Powiększ" and "Pomniejsz" centre there, and an
// item another window adds reads that place's pixel.
TEST_F(FramePanelTest, PopupItemsActOnThePlaceThePopupOpenedOver)
{
    MapManager *m = panel.GetMapManager();
    MapPoint read(-1, -1);
    panel.AddPopupMenuItem(QStringLiteral("Przejdź do obiektu"), [&] { read = panel.ClickPoint(); }, 1);
    const auto action = [&](const QString &caption) { return MenuItems::Captioned(panel.PopupMenu(), caption); };
    const MapPoint size = m->GetScreenSize();
    const MapPoint centre = m->GetCenterMap();
    const int zoom = panel.GetScale();
    // What an item did: the centre it left (in GPS units) and the pixel the
    // added item read, turned into the place under it.
    struct Done
    {
        MapPoint centre, read;
    };
    const auto choose = [&](const QString &caption, QPoint moved) {
        QTest::mousePress(Bitmap(), Qt::RightButton, {}, QPoint(300, 200));
        // The view moves while the popup is open.
        m->SetCenterGps(m->ScreenToGps(MapPoint(size.x / 2 + moved.x(), size.y / 2 + moved.y())), false);
        panel.PopupMenu()->hide();
        read = MapPoint(-1, -1);
        QAction *a = action(caption);
        if (a)
            a->trigger();
        Settle();
        const Done done{m->ScreenToGps(MapPoint(size.x / 2, size.y / 2)), m->ScreenToGps(read)};
        panel.SetScale(zoom);
        m->SetCenterMap(centre, false);
        Settle();
        return done;
    };
    for (const QString &caption : {QStringLiteral("Powiększ"), QStringLiteral("Pomniejsz"),
                                   QStringLiteral("Przejdź do obiektu")}) {
        ASSERT_NE(action(caption), nullptr) << caption.toStdString();
        const bool centres = caption != QStringLiteral("Przejdź do obiektu");
        const Done still = choose(caption, QPoint(0, 0));
        for (const QPoint moved : {QPoint(150, -90), QPoint(-220, 60), QPoint(5, 5)}) {
            SCOPED_TRACE(caption.toStdString() + " after the view moved by " + std::to_string(moved.x()) + ","
                         + std::to_string(moved.y()));
            const Done done = choose(caption, moved);
            const MapPoint got = centres ? done.centre : done.read;
            const MapPoint expected = centres ? still.centre : still.read;
            EXPECT_NEAR(got.x, expected.x, 2);
            EXPECT_NEAR(got.y, expected.y, 2);
        }
    }
}

// A measured leg starts, and a zoom box has its first corner, where the user
// clicked: when the view moves before the next click (a followed vehicle
// scrolls the main map, the history replay its map, the automatic scale
// zooms it), the rubber band, the leg and the box keep to the places
// clicked, not to the pixels.
TEST_F(FramePanelTest, MeasuringAndTheZoomBoxKeepThePlacesClickedWhenTheViewMoves)
{
    MapManager *m = panel.GetMapManager();
    panel.SetScale(4);
    Settle();
    const MapPoint size = m->GetScreenSize();
    const MapPoint centre = m->GetCenterMap();
    const int zoom = panel.GetScale();
    const QPoint first(200, 150);
    const QPoint second(330, 210);
    const MapPoint firstPlace = m->ScreenToGps(MapPoint(first.x(), first.y()));
    const MapPoint secondPlace = m->ScreenToGps(MapPoint(second.x(), second.y()));
    const int leg = m->GetDistanceGps(firstPlace, secondPlace);
    ASSERT_GT(leg, 0);
    const auto pixelOf = [&](MapPoint place) {
        const MapPoint p = panel.Gps2Screen(place);
        return QPoint(p.x, p.y);
    };
    const auto moveMouse = [&](QPoint at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), Bitmap()->mapToGlobal(QPointF(at)), Qt::NoButton,
                         Qt::NoButton, {});
        QCoreApplication::sendEvent(Bitmap(), &move);
    };
    // A place's pixel, read back through the plan's units, may stand a unit
    // (two pixels at this zoom, four a level deeper) off the pixel clicked.
    const auto near = [](QPoint a, QPoint b) { return (a - b).manhattanLength() <= 8; };
    struct Move
    {
        const char *legend;
        QPoint scroll; // pixels the centre moves by
        int zoomBy;
    } const moves[] = {{"none", {0, 0}, 0},
                       {"scrolled right and up", {150, -90}, 0},
                       {"scrolled left and down", {-220, 60}, 0},
                       {"zoomed out", {0, 0}, -1},
                       {"scrolled and zoomed in", {40, 30}, 1}};
    const auto moveView = [&](const Move &mv) {
        if (mv.scroll != QPoint())
            m->SetCenterGps(m->ScreenToGps(MapPoint(size.x / 2 + mv.scroll.x(), size.y / 2 + mv.scroll.y())), false);
        if (mv.zoomBy)
            panel.SetScale(zoom + mv.zoomBy);
        Settle();
    };
    const auto back = [&] {
        panel.SetScale(zoom);
        m->SetCenterMap(centre, false);
        Settle();
    };
    int cases = 0;
    int wrong = 0;
    for (const Move &mv : moves) {
        SCOPED_TRACE(std::string("the view ") + mv.legend);
        // A leg measured from the first place to the second.
        back();
        panel.StartLengthCheck();
        QTest::mousePress(Bitmap(), Qt::LeftButton, {}, first);
        moveView(mv);
        moveMouse(pixelOf(secondPlace));
        const QLine rubber = panel.GetMapPanel()->MapBitmap()->RubberLine();
        QPoint anchor = pixelOf(firstPlace);
        QTest::mousePress(Bitmap(), Qt::LeftButton, {}, pixelOf(secondPlace));
        bool right = near(rubber.p1(), anchor) && std::abs(panel.MeasuredDistance() - leg) <= leg / 50 + 2;
        EXPECT_TRUE(near(rubber.p1(), anchor)) << "the rubber line starts " << rubber.p1().x() - anchor.x() << ", "
                                               << rubber.p1().y() - anchor.y() << " pixels off the place clicked";
        EXPECT_NEAR(panel.MeasuredDistance(), leg, leg / 50 + 2);
        QTest::mousePress(Bitmap(), Qt::RightButton, {}, pixelOf(secondPlace));
        ++cases;
        wrong += !right;

        // A zoom box from the place the popup opened over to the second.
        back();
        QTest::mousePress(Bitmap(), Qt::RightButton, {}, first);
        panel.PopupMenu()->hide();
        QAction *box = MenuItems::Captioned(panel.PopupMenu(), QStringLiteral("Powiększ obszar"));
        ASSERT_NE(box, nullptr);
        box->trigger();
        ASSERT_EQ(panel.MouseMode(), 2);
        moveView(mv);
        moveMouse(pixelOf(secondPlace));
        const QRect rect = panel.GetMapPanel()->MapBitmap()->RubberRect();
        anchor = pixelOf(firstPlace);
        QTest::mousePress(Bitmap(), Qt::LeftButton, {}, pixelOf(secondPlace));
        Settle();
        // The box is shown whole, about the middle of the view.
        const MapPoint middle((firstPlace.x + secondPlace.x) / 2, (firstPlace.y + secondPlace.y) / 2);
        const QPoint shownAt = pixelOf(middle);
        const QRect view(0, 0, size.x, size.y);
        right = near(rect.topLeft(), anchor) && view.contains(pixelOf(firstPlace))
                && view.contains(pixelOf(secondPlace))
                && (shownAt - QPoint(size.x / 2, size.y / 2)).manhattanLength() <= 8;
        EXPECT_TRUE(near(rect.topLeft(), anchor)) << "the box's corner stands " << rect.left() - anchor.x() << ", "
                                                  << rect.top() - anchor.y() << " pixels off the place clicked";
        EXPECT_TRUE(view.contains(pixelOf(firstPlace)) && view.contains(pixelOf(secondPlace)))
            << "the box's places are not both in view";
        EXPECT_LE((shownAt - QPoint(size.x / 2, size.y / 2)).manhattanLength(), 8)
            << "the box's middle stands " << shownAt.x() - size.x / 2 << ", " << shownAt.y() - size.y / 2
            << " pixels off the view's centre";
        ++cases;
        wrong += !right;
    }
    std::printf("measure and zoom box: %d of %d missed the places clicked\n", wrong, cases);
    back();
}

TEST_F(FramePanelTest, MeasuringAddsLegsAndARightPressEndsIt)
{
    MapManager *m = panel.GetMapManager();
    panel.StartLengthCheck();
    EXPECT_EQ(panel.MouseMode(), 3);
    QTest::mousePress(Bitmap(), Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mousePress(Bitmap(), Qt::LeftButton, {}, QPoint(200, 100));
    QTest::mousePress(Bitmap(), Qt::LeftButton, {}, QPoint(300, 100));
    const int leg = m->GetDistanceScreen({100, 100}, {200, 100});
    ASSERT_GT(leg, 0);
    EXPECT_NEAR(panel.MeasuredDistance(), 2 * leg, 2);
    EXPECT_FALSE(panel.GetInfoPanel()->DistanceEdit()->text().isEmpty());
    QTest::mousePress(Bitmap(), Qt::RightButton, {}, QPoint(300, 100));
    EXPECT_EQ(panel.MouseMode(), 1);
    EXPECT_TRUE(panel.GetInfoPanel()->DistanceEdit()->text().isEmpty());
}

// The hint of a street under a resting mouse shows, and goes as soon as the
// mouse leaves the map; it does not come back while the mouse is away.
TEST_F(FramePanelTest, StreetHintGoesWhenTheMouseLeavesTheMap)
{
    ASSERT_TRUE(panel.GetMapManager()->IsMapLoaded());
    panel.SetScale(5);
    Settle();
    auto *bitmap = panel.GetMapPanel()->MapBitmap();
    // A point of the view that has a hint (a named street).
    QPoint street(-1, -1);
    for (int y = 20; y < bitmap->height() - 20 && street.x() < 0; y += 4)
        for (int x = 20; x < bitmap->width() - 20 && street.x() < 0; x += 4)
            if (panel.GetMapManager()->GetObjectHint(MapPoint(x, y), nullptr).Length() > 0)
                street = QPoint(x, y);
    ASSERT_GE(street.x(), 0);

    QMouseEvent move(QEvent::MouseMove, QPointF(street), bitmap->mapToGlobal(QPointF(street)), Qt::NoButton,
                     Qt::NoButton, {});
    QCoreApplication::sendEvent(bitmap, &move);
    ASSERT_TRUE(TestEnv::waitFor([&] { return !bitmap->HintText().isEmpty(); }, 3000));
    EXPECT_EQ(panel.HintState(), 1);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(bitmap, &leave);
    EXPECT_TRUE(bitmap->HintText().isEmpty());
    TestEnv::waitFor([] { return false; }, 800); // three hint-timer ticks
    EXPECT_TRUE(bitmap->HintText().isEmpty());

    // Back on the map, the hint comes again.
    QCoreApplication::sendEvent(bitmap, &move);
    EXPECT_TRUE(TestEnv::waitFor([&] { return !bitmap->HintText().isEmpty(); }, 3000));
}

// The hint of a vehicle marker shows under a resting mouse on it at the
// plan's own scale and at the close ones (the best scale a followed vehicle
// gets, the deepest), where one map unit covers more than the 10 pixels the
// marker is looked for within.
TEST_F(FramePanelTest, VehicleHintShowsOverItsMarkerAtACloseScale)
{
    ASSERT_TRUE(panel.GetMapManager()->IsMapLoaded());
    MapInterface *view = panel.GetMapManager()->GetMapInterface();
    auto *bitmap = panel.GetMapPanel()->MapBitmap();
    const MapPoint place = panel.GetCenterGps();
    panel.ClearViolateObjects();
    panel.AddViolateObject(place, MapText(), 7);
    panel.SetIdHint(7, QStringLiteral("Pojazd 7"));
    int missed = 0;
    const int zooms[] = {4, view->GetMaxZoom() - 2, view->GetMaxZoom()};
    for (const int zoom : zooms) {
        SCOPED_TRACE(zoom);
        panel.SetScale(zoom);
        panel.SetCenterGps(place, true);
        Settle();
        ASSERT_EQ(view->GetZoom(), zoom);
        const MapPoint s = panel.Gps2Screen(place);
        const QPointF at(s.x + 1, s.y + 1);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(bitmap, &leave);
        QMouseEvent move(QEvent::MouseMove, at, bitmap->mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
        QCoreApplication::sendEvent(bitmap, &move);
        const bool shown = TestEnv::waitFor([&] { return bitmap->HintText() == QStringLiteral("Pojazd 7"); }, 3000);
        EXPECT_TRUE(shown) << "hint \"" << bitmap->HintText().toStdString() << "\"";
        missed += !shown;
    }
    std::printf("vehicle hint: %d of %d scales showed no hint of the marker under the mouse\n", missed,
                int(std::size(zooms)));
}

// The popup's "Obiekt użytkownika" over a push-pin and the hint of a point
// of the plan under the resting mouse, at a scale where a map unit is 4
// pixels and at the close ones, where it covers 32 pixels and more (beyond
// the push-pin's 20 and the hint's 15 either side); on the town and on its
// child map.
TEST_F(FramePanelTest, PushpinPopupAndPointHintWorkAtCloseScales)
{
    MapInterface *view = panel.GetMapManager()->GetMapInterface();
    for (const bool child : {false, true}) {
        if (child)
            ASSERT_TRUE(panel.GetMapManager()->GoToChildMap("CENTRUM.MAP", true));
        const int fit = view->screen_info.fit_shift; // where one map unit is one pixel
        for (const int zoom : {fit + 2, fit + 5, view->GetMaxZoom()}) {
            SCOPED_TRACE(std::string(child ? "child map" : "town") + ", zoom " + std::to_string(zoom));
            MouseLookups::CheckAtZoom(panel, zoom);
        }
    }
}

TEST_F(FramePanelTest, DisplaySettingsTextRoundTripsAndAWrongLengthIsIgnored)
{
    const CoordinateFormat saved = CoordinateFormat::Global();
    panel.SetDisplaySettings("223121");
    EXPECT_EQ(panel.GetMapManager()->GetFontSize(), 1);
    EXPECT_TRUE(panel.GetMapManager()->GetCenterCross());
    EXPECT_EQ(CoordinateFormat::Global().style, 2);
    EXPECT_FALSE(CoordinateFormat::Global().signedForm);
    EXPECT_TRUE(panel.DisplayTrace());
    EXPECT_FALSE(panel.GetMapManager()->GetTextBackground());
    EXPECT_STREQ(panel.GetDisplaySettings().c_str(), "223121");
    panel.SetDisplaySettings("11111");
    EXPECT_STREQ(panel.GetDisplaySettings().c_str(), "223121");
    CoordinateFormat::Global() = saved;
}

QByteArray DynRecord(int32_t x, int32_t y, const QByteArray &text, int32_t textSize = -1)
{
    QByteArray r;
    const int32_t n = 20;
    char object[20] = {};
    std::memcpy(object + 12, &x, 4);
    std::memcpy(object + 16, &y, 4);
    const int32_t t = textSize >= 0 ? textSize : int32_t(text.size() + 1);
    r.append(reinterpret_cast<const char *>(&n), 4).append(object, 20);
    r.append(reinterpret_cast<const char *>(&t), 4).append(text).append('\0');
    return r;
}

TEST_F(FramePanelTest, CompanionFilesImportWholeOrNothing)
{
    const MapAreaStruct area = town.area;
    struct Case { const char *legend; QByteArray bytes; bool opened; int added; bool error; };
    auto file = [](int32_t count, const QByteArray &records) {
        return QByteArray("DYN").append(reinterpret_cast<const char *>(&count), 4).append(records);
    };
    const Case cases[] = {
        {"two records", file(2, DynRecord(100, 200, "Magazyn") + DynRecord(300, 400, "Baza")), true, 2, false},
        {"no records", file(0, {}), true, 0, false},
        {"count past the data", file(1000000, DynRecord(100, 200, "Magazyn")), true, 0, true},
        {"text of 200 bytes", file(2, DynRecord(1, 2, "Dobry") + DynRecord(1, 2, "x", 200)), true, 0, true},
        {"short header", QByteArray("DY"), true, 0, true},
    };
    for (const Case &c : cases) {
        db.Clear();
        const QString path = dir.filePath(QStringLiteral("miasto.DYN"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        QString error;
        EXPECT_EQ(panel.ImportDynamicFromFile(town.mapPath.c_str(), path.toLocal8Bit().constData(), &error), c.opened)
            << c.legend;
        EXPECT_EQ(db.GetRecordCount(), c.added) << c.legend;
        EXPECT_EQ(!error.isEmpty(), c.error) << c.legend;
    }
    db.Clear();
    QFile f(dir.filePath(QStringLiteral("miasto.DYN")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(file(1, DynRecord(100, 200, "Magazyn \xA3\xF3\x64\x9F"))); // code page 1250, as the map's texts
    f.close();
    ASSERT_TRUE(panel.ImportDynamicFromFile(town.mapPath.c_str(), dir.filePath("miasto.DYN").toLocal8Bit().constData()));
    ASSERT_EQ(db.GetRecordCount(), 1);
    EXPECT_EQ(db.GetRecord(0).lon, int32_t(double(area.scale_x) * 100 / 100000 + area.offset_x));
    EXPECT_EQ(db.GetRecord(0).lat, int32_t(double(area.scale_y) * 200 / 100000 + area.offset_y));
    EXPECT_EQ(QString::fromUtf8(db.GetRecord(0).text.c_str()), QStringLiteral("Magazyn Łódź"));
    EXPECT_FALSE(panel.ImportDynamicFromFile(town.mapPath.c_str(), "/nonexistent/x.DYN"));
    db.Clear();
}

// A companion file's texts are code page bytes, control characters among
// them; the push-pin names they become keep out what the push-pin file's
// readers refuse (its report reads it through a stylesheet), as the
// user-object dialog does.
TEST_F(FramePanelTest, CompanionFileTextsComeWithoutControlCharacters)
{
    struct Case { QByteArray text; const char *kept; };
    const Case cases[] = {
        {"Magazyn\x01 1", "Magazyn 1"},
        {"\x1f" "Baza\x0b" "2", "Baza2"},
        {"Biuro\t\x9c", "Biuro\tś"},
    };
    QByteArray records;
    int32_t x = 100;
    for (const Case &c : cases)
        records += DynRecord(x += 100, 200, c.text);
    const int32_t count = int32_t(std::size(cases));
    const QString path = dir.filePath(QStringLiteral("miasto.DYN"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray("DYN").append(reinterpret_cast<const char *>(&count), 4).append(records));
    f.close();
    db.Clear();
    ASSERT_TRUE(panel.ImportDynamicFromFile(town.mapPath.c_str(), path.toLocal8Bit().constData()));
    ASSERT_EQ(db.GetRecordCount(), count);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(QString::fromUtf8(db.GetRecord(i).text.c_str()), QString::fromUtf8(cases[i].kept)) << i;
    db.Clear();
}

TEST_F(FramePanelTest, MapImageFormatFollowsTheExtensionExactly)
{
    struct Case { const char *name; bool saved; const char *format; };
    const Case cases[] = {{"mapa.jpg", true, "jpeg"}, {"mapa.bmp", true, "bmp"}, {"mapa.JPG", false, ""}};
    for (const Case &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        messages.clear();
        EXPECT_EQ(panel.SaveMapImgTo(path), c.saved) << c.name;
        EXPECT_EQ(QFile::exists(path), c.saved) << c.name;
        EXPECT_EQ(messages.size(), c.saved ? 0 : 1) << c.name;
        if (c.saved) {
            QImage img(path, c.format);
            EXPECT_EQ(img.size(), panel.GetMapPanel()->MapBitmap()->size()) << c.name;
        }
    }
}

// The map image and the trace file against a full disk, a read-only folder,
// a private file and a link at the name: replaced whole, or the failure
// told with the file's name and the file as it was.
TEST_F(FramePanelTest, MapImageAndTraceReplaceTheirFileWholeOrTell)
{
    panel.LogTrace(true);
    for (int i = 0; i < 100; ++i)
        panel.AddPointToTrace(MapPoint(21000000 + i * 1000, 52000000 + i * 700), MapText("x"), i);
    struct Case {
        const char *name;
        const char *failure;
        std::function<bool(const QString &)> save;
    };
    const Case cases[] = {
        {"mapa.bmp", "Błąd zapisu pliku z obrazem mapy do pliku!\n",
         [&](const QString &path) { return panel.SaveMapImgTo(path); }},
        {"mapa.jpg", "Błąd zapisu pliku z obrazem mapy do pliku!\n",
         [&](const QString &path) { return panel.SaveMapImgTo(path); }},
        {"slad.gps", "Błąd zapisu śladu do pliku!\n", [&](const QString &path) {
             panel.SaveTraceToFile(MapText(QFile::encodeName(path).constData()));
             return true;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FileWriteSweep::Sweep(QString::fromLatin1(c.name), [&](const QString &path) {
            messages.clear();
            const bool saved = c.save(path);
            const bool told = messages.size() == 1
                              && messages[0].startsWith(QString::fromUtf8(c.failure) + QDir::toNativeSeparators(path));
            EXPECT_TRUE(messages.isEmpty() || told) << messages.join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(saved || told) << "a failure reported without a word";
            return saved && !told;
        });
    }
}

// Right after a zoom, while its build has not drawn yet, the user acts on
// the map: a right press (the popup), a press while measuring, a drag, the
// child map where there is none, the child map whose file is refused. Each
// stops the build for a moment and starts it again: once settled, the map
// shows the new scale, the picture a fresh drawing gives.
TEST_F(FramePanelTest, AnActionRightAfterAZoomLeavesTheMapDrawnAtTheNewScale)
{
    MapManager *m = panel.GetMapManager();
    LateStartView &view = LateStartSurfaces::ViewOf(panel);
    const MapAreaStruct area = town.area;
    const MapPoint centre = m->GetCenterGps();
    const MapPoint corner = m->MapToGps(MapPoint(area.min_x + (area.max_x - area.min_x) / 20,
                                                 area.min_y + (area.max_y - area.min_y) / 20));
    struct Case
    {
        const char *legend;
        MapPoint at; // where the view is centred before the zoom
        std::function<void()> act;
    };
    const Case cases[] = {
        {"a right press", centre, [&] {
             QTest::mousePress(Bitmap(), Qt::RightButton, {}, QPoint(300, 200));
             panel.PopupMenu()->hide();
         }},
        {"a press while measuring", centre, [&] {
             panel.StartLengthCheck();
             QTest::mousePress(Bitmap(), Qt::LeftButton, {}, QPoint(100, 100));
             QTest::mousePress(Bitmap(), Qt::LeftButton, {}, QPoint(200, 100));
         }},
        {"a drag", centre, [&] {
             QTest::mousePress(Bitmap(), Qt::LeftButton, {}, QPoint(200, 150));
             QMouseEvent move(QEvent::MouseMove, QPointF(250, 170), Bitmap()->mapToGlobal(QPointF(250, 170)),
                              Qt::NoButton, Qt::LeftButton, {});
             QCoreApplication::sendEvent(Bitmap(), &move);
             // The map follows the mouse while the build starts.
             EXPECT_TRUE(Bitmap()->grab().toImage().convertToFormat(QImage::Format_RGB32)
                         == MapViewPicture(view).convertToFormat(QImage::Format_RGB32));
             QTest::mouseRelease(Bitmap(), Qt::LeftButton, {}, QPoint(250, 170));
         }},
        {"the child map where there is none", corner, [&] {
             MapList<MapText> children;
             view.GetChildMapsAt(children);
             EXPECT_TRUE(children.empty());
             panel.GoToChildMap();
         }},
        {"the child map whose file is refused", centre, [&] {
             QFile child(QString::fromStdString(town.childPath));
             ASSERT_TRUE(child.open(QIODevice::WriteOnly | QIODevice::Truncate));
             child.write("not a map at all");
             child.close();
             messages.clear();
             panel.GoToChildMap();
             EXPECT_EQ(messages.size(), 1);
             EXPECT_STREQ(m->GetCurrentMap().c_str(), "miasto.map");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        panel.SetCenterGps(c.at, true);
        Settle();
        const int zoom = panel.GetScale();
        view.m_holding = true;
        panel.ZoomIn();
        ASSERT_TRUE(view.IsDrawThreadRunning());
        ASSERT_NO_FATAL_FAILURE(c.act());
        view.m_holding = false;
        Settle();
        EXPECT_EQ(panel.GetScale(), zoom + 1);
        const QImage shown = MapViewPicture(view);
        m->Rebuild();
        Settle();
        EXPECT_TRUE(shown == MapViewPicture(view));
        if (panel.MouseMode() != 1)
            QTest::mousePress(Bitmap(), Qt::RightButton, {}, QPoint(200, 100)); // ends measuring
        EXPECT_EQ(panel.MouseMode(), 1);
        panel.ZoomOut();
        Settle();
    }
}

TEST_F(FramePanelTest, ChildMapFromTheToolbarAndBack)
{
    EXPECT_TRUE(panel.HasChildMap());
    panel.GetControlBar()->Button(mcbDetailMap)->click();
    Settle();
    EXPECT_STREQ(panel.GetMapManager()->GetCurrentMap().c_str(), "CENTRUM.MAP");
    EXPECT_TRUE(panel.HasParentMap());
    panel.GetControlBar()->Button(mcbMainMap)->click();
    Settle();
    EXPECT_STREQ(panel.GetMapManager()->GetCurrentMap().c_str(), "miasto.map");
}

} // namespace

TEST_F(FramePanelTest, UserObjectFilesSavedReadAndCleared)
{
    MapPushpinRecord pin;
    pin.lon = 21012000;
    pin.lat = 52229000;
    pin.text = MapText(QStringLiteral("Łódź, magazyn").toUtf8().constData());
    ASSERT_TRUE(db.Add(pin));

    QMenuBar menu;
    panel.AddMenuItems(&menu, -1);
    // The items of "Mapa" > "Obiekty użytkownika" by their captions.
    const auto click = [&menu](const char *caption) { ClickMenuItem(menu, caption); };
    const char *saveItem = "Zapisz obiekty użytkownika do pliku";
    const char *readItem = "Odczytaj obiekty użytkownika z pliku";
    const char *clearItem = "Czyść obiekty użytkownika";
    const QString file = dir.filePath(QStringLiteral("obiekty.xml"));
    QString chosen = file;
    QList<bool> asked;
    panel.ChoosePushpinFile = [&](bool save) {
        asked << save;
        return chosen;
    };
    ASSERT_NO_FATAL_FAILURE(click(saveItem));
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_TRUE(messages.isEmpty());

    ASSERT_NO_FATAL_FAILURE(click(clearItem));
    EXPECT_EQ(db.GetRecordCount(), 0);

    ASSERT_NO_FATAL_FAILURE(click(readItem));
    ASSERT_EQ(db.GetRecordCount(), 1);
    EXPECT_EQ(QString::fromUtf8(db.GetRecord(0).text.c_str()), QStringLiteral("Łódź, magazyn"));
    EXPECT_TRUE(db.IsModified());
    EXPECT_EQ(asked, (QList<bool>{true, false}));

    // Cancelled choosers do nothing; a folder that cannot be written is reported.
    chosen.clear();
    ASSERT_NO_FATAL_FAILURE(click(saveItem));
    ASSERT_NO_FATAL_FAILURE(click(readItem));
    EXPECT_EQ(db.GetRecordCount(), 1);
    chosen = dir.filePath(QStringLiteral("no/such/folder/x.xml"));
    ASSERT_NO_FATAL_FAILURE(click(saveItem));
    ASSERT_EQ(messages.size(), 1);
    // The file named once; why, in the system's words, on a line of its own.
    EXPECT_EQ(messages.last().count(chosen), 1) << messages.last().toStdString();
    EXPECT_TRUE(messages.last().endsWith(QLatin1Char('\n') + qt_error_string(ENOENT))) << messages.last().toStdString();

    // A damaged file: what was read stays, the fault is shown.
    QFile broken(dir.filePath(QStringLiteral("broken.xml")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<pushpins><" + QByteArray(400, 'A') + ">");
    broken.close();
    chosen = broken.fileName();
    ASSERT_NO_FATAL_FAILURE(click(readItem));
    EXPECT_EQ(messages.size(), 2);
}

// User-object files keep their names: "Zapisz obiekty" writes the file under
// the name chosen, whatever its characters, and "Wczytaj obiekty" reads it
// back from there. A push-pin text with characters code page 1250 lacks (the
// name, here) is told once, by the save that writes it: the older client
// reads such characters as others.
TEST_F(FramePanelTest, UserObjectFilesKeepTheirNames)
{
    QMenuBar menu;
    panel.AddMenuItems(&menu, -1);
    const auto click = [&menu](const char *caption) { ClickMenuItem(menu, caption); };
    const struct
    {
        const char *legend;
        const char *folder; // made under the test's folder; empty: none
        const char *name;
        bool outsideCodePage1250;
    } cases[] = {
        {"ñ", "", "obiekty_muñoz.xml", true},
        {"Chinese", "", "obiekty_北京.xml", true},
        {"Cyrillic", "", "объекты.xml", true},
        {"emoji", "", "pinezki 📍.xml", true},
        {"Polish", "", "Łódź źdźbło.xml", false},
        {"blanks", "", " obiekty  z blankami .xml", false},
        {"in a folder of such a name", "muñoz 北京", "obiekty.xml", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        QDir folder(dir.path());
        if (*c.folder) {
            ASSERT_TRUE(folder.mkpath(QString::fromUtf8(c.folder)));
            ASSERT_TRUE(folder.cd(QString::fromUtf8(c.folder)));
        }
        const QString file = folder.filePath(QString::fromUtf8(c.name));
        db.Clear();
        db.GetCategoryIndex(MapText());
        MapPushpinRecord pin;
        pin.lon = 21012000;
        pin.lat = 52229000;
        pin.text = MapText(QString::fromUtf8(c.name).toUtf8().constData());
        ASSERT_TRUE(db.Add(pin));
        messages.clear();
        panel.ChoosePushpinFile = [&](bool) { return file; };
        ASSERT_NO_FATAL_FAILURE(click("Zapisz obiekty użytkownika do pliku"));
        if (c.outsideCodePage1250) {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages.front().startsWith(QStringLiteral("Znaki spoza strony kodowej Windows-1250")))
                << messages.front().toStdString();
            EXPECT_TRUE(messages.front().contains(QString::fromUtf8(c.name))) << messages.front().toStdString();
            messages.clear();
        }
        EXPECT_EQ(messages, QStringList());
        EXPECT_TRUE(QFile::exists(file)) << "not under its name: "
                                         << folder.entryList(QDir::Files).join(QLatin1Char('|')).toStdString();
        db.Clear();
        db.GetCategoryIndex(MapText());
        ASSERT_NO_FATAL_FAILURE(click("Odczytaj obiekty użytkownika z pliku"));
        EXPECT_EQ(messages, QStringList());
        ASSERT_EQ(db.GetRecordCount(), 1);
        EXPECT_EQ(QString::fromUtf8(db.GetRecord(0).text.c_str()), QString::fromUtf8(c.name));
        QFile::remove(file);
        QFile::remove(file + QStringLiteral(".old"));
    }
    db.Clear();
}

// A category picture the user chose from a folder whose name code page 1250
// cannot write is drawn for the category's push-pins.
TEST_F(FramePanelTest, ACategoryPictureFromAnyFolderIsDrawn)
{
    const QRgb colour = qRgb(17, 201, 93);
    QDir folder(dir.path());
    ASSERT_TRUE(folder.mkpath(QStringLiteral("home/muñoz/ikony")));
    const QString picture = folder.filePath(QStringLiteral("home/muñoz/ikony/auto.bmp"));
    QImage image(12, 12, QImage::Format_RGB888);
    image.fill(colour);
    ASSERT_TRUE(image.save(picture, "BMP"));

    MapManager *m = panel.GetMapManager();
    m->SetShowText(false);
    const int category = db.GetCategoryIndex(MapText("Auta"));
    db.SetCategoryBitmap(category, PushpinMapText(picture));
    MapPushpinRecord pin;
    const MapPoint centre = m->GetCenterGps();
    pin.lon = centre.x;
    pin.lat = centre.y;
    pin.text = "Auto";
    pin.category = category;
    ASSERT_TRUE(m->AddPushpin(pin));
    m->Rebuild();
    Settle();
    const MapPoint at = panel.Gps2Screen(centre);
    const QImage shown = MapViewPicture(LateStartSurfaces::ViewOf(panel));
    EXPECT_EQ(QColor(shown.pixel(at.x, at.y)).name(), QColor(colour).name()) << "the category's picture at the pin";
    db.Clear();
}

// Clearing the user objects or reading a user-object file through one map
// rebuilds the push-pin list of every open map (here a second map as a
// history window has), so that editing a push-pin there reaches the right
// record.
TEST_F(FramePanelTest, ClearingOrReadingUserObjectsKeepsEveryOpenMapInStep)
{
    MapInterfaceWindowsNT view;
    view.Init(MapRect{0, 0, 200, 200}, [] {});
    MapManager other;
    other.SetMapInterface(&view);
    ASSERT_TRUE(other.OpenMap(MapText(dir.filePath("miasto.map").toLocal8Bit().constData())));
    MapManager *own = panel.GetMapManager();
    const MapPoint centre = own->MapToGps(own->GetCenterMap());
    auto pin = [&](int dx, const char *text) {
        MapPushpinRecord r;
        r.lon = centre.x + dx;
        r.lat = centre.y;
        r.text = text;
        return r;
    };
    ASSERT_TRUE(own->AddPushpin(pin(0, "pierwszy")));
    ASSERT_TRUE(own->AddPushpin(pin(100, "drugi")));

    QMenuBar menu;
    panel.AddMenuItems(&menu, -1);
    const auto click = [&menu](const char *caption) { ClickMenuItem(menu, caption); };
    const QString file = dir.filePath(QStringLiteral("obiekty.xml"));
    panel.ChoosePushpinFile = [&](bool) { return file; };
    ASSERT_NO_FATAL_FAILURE(click("Zapisz obiekty użytkownika do pliku"));
    const auto inStep = [&](MapManager &m) {
        const std::vector<int32_t> &ids = m.GetPushpinManager()->ShownIds();
        if (int(ids.size()) != db.GetRecordCount())
            return false;
        for (size_t i = 0; i < ids.size(); ++i)
            if (ids[i] == -1 || m.GetPushpinRecord(ids[i]) != &db.GetRecord(int(i)))
                return false;
        return true;
    };

    ASSERT_NO_FATAL_FAILURE(click("Czyść obiekty użytkownika"));
    EXPECT_EQ(db.GetRecordCount(), 0);
    EXPECT_TRUE(inStep(*own));
    EXPECT_TRUE(inStep(other));
    // A push-pin added afterwards is the only one either map shows.
    ASSERT_TRUE(own->AddPushpin(pin(200, "trzeci")));
    ASSERT_TRUE(inStep(other));
    const int32_t third = other.GetPushpinManager()->ShownIds().back();
    EXPECT_STREQ(other.GetPushpinRecord(third)->text, "trzeci");

    ASSERT_NO_FATAL_FAILURE(click("Odczytaj obiekty użytkownika z pliku"));
    ASSERT_EQ(db.GetRecordCount(), 3);
    EXPECT_TRUE(inStep(*own));
    ASSERT_TRUE(inStep(other));
    // Editing and deleting through the other map reach the right records.
    const int32_t first = other.GetPushpinManager()->ShownIds()[1];
    other.GetPushpinRecord(first)->comment = "zmieniony";
    other.UpdatePushpin(first);
    EXPECT_STREQ(db.GetRecord(1).text, "pierwszy");
    EXPECT_STREQ(db.GetRecord(1).comment, "zmieniony");
    other.DeletePushpin(other.GetPushpinManager()->ShownIds()[0]);
    ASSERT_EQ(db.GetRecordCount(), 2);
    EXPECT_STREQ(db.GetRecord(0).text, "pierwszy");
    EXPECT_TRUE(inStep(*own));
    EXPECT_TRUE(inStep(other));
    view.StopDrawThread();
}

// The map may move while the user-object dialog is open (a replay, a
// followed vehicle): the new push-pin is stored at the place the dialog
// showed, not at what lies under the clicked pixel when OK is pressed.
TEST_F(FramePanelTest, NewUserObjectLandsWhereTheDialogSaid)
{
    MapManager *m = panel.GetMapManager();
    const MapPoint size = m->GetScreenSize();
    const MapPoint centre(size.x / 2, size.y / 2);
    const MapPoint shown = m->ScreenToGps(centre);
    QString latitude, longitude;
    QObject scope;
    OnUserObjectDialog(scope, [&](TVclMapPushPinForm &form) {
        latitude = form.ELat->text();
        longitude = form.ELon->text();
        panel.SetCenterGps(MapPoint(shown.x + 4000, shown.y + 3000), true);
        form.EText->setText(QStringLiteral("Tutaj"));
        form.OkButton->click();
    });
    panel.PutPushPin();
    ASSERT_FALSE(m->ScreenToGps(centre) == shown) << "the map moved under the dialog";
    ASSERT_EQ(db.GetRecordCount(), 1);
    const MapPoint stored(db.GetRecord(0).lon, db.GetRecord(0).lat);
    EXPECT_EQ(stored.x, shown.x);
    EXPECT_EQ(stored.y, shown.y);
    EXPECT_EQ(GeoCoord::FormatLatitude(stored), latitude);
    EXPECT_EQ(GeoCoord::FormatLongitude(stored), longitude);
    db.Clear();
}

// The map may change while the user-object dialog is open (a replay or a
// followed vehicle going on to the parent map): every push-pin then stands
// on the map under a new object id. OK and "Usuń" still reach the push-pin
// the dialog shows, and no other.
TEST_F(FramePanelTest, AUserObjectEditedWhileTheMapChangesIsTheOneChanged)
{
    struct Case { const char *legend; const char *button; QStringList left; const char *onMap, *offMap; };
    const Case cases[] = {
        {"OK renames the object shown", "OkButton", {"A nowy", "B", "C", "D"}, "A nowy", "A"},
        {"Usuń deletes the object shown", "DeleteButton", {"B", "C", "D"}, "D", "A"},
    };
    for (const Case &c : cases) {
        db.Clear();
        db.GetCategoryIndex(MapText());
        panel.GetControlBar()->Button(mcbDetailMap)->click();
        Settle();
        MapManager *m = panel.GetMapManager();
        ASSERT_STREQ(m->GetCurrentMap().c_str(), "CENTRUM.MAP") << c.legend;
        const MapPoint size = m->GetScreenSize();
        const auto pin = [&](int dx, const char *text) {
            const MapPoint g = m->ScreenToGps(MapPoint(size.x / 2 + dx, size.y / 2));
            MapPushpinRecord r;
            r.lon = g.x;
            r.lat = g.y;
            r.text = text;
            return r;
        };
        ASSERT_TRUE(m->AddPushpin(pin(0, "A"))) << c.legend;
        ASSERT_TRUE(m->AddPushpin(pin(60, "B"))) << c.legend;
        ASSERT_TRUE(m->AddPushpin(pin(-60, "C"))) << c.legend;
        // A changed once (its object made anew) before D came.
        m->UpdatePushpin(m->GetPushpinManager()->ShownIds()[0]);
        ASSERT_TRUE(m->AddPushpin(pin(120, "D"))) << c.legend;

        QObject scope;
        QString shownText;
        OnUserObjectDialog(scope, [&](TVclMapPushPinForm &form) {
            shownText = form.EText->text();
            panel.GetControlBar()->Button(mcbMainMap)->click();
            form.EText->setText(QStringLiteral("A nowy"));
            form.findChild<QPushButton *>(QLatin1String(c.button))->click();
        });
        panel.PutPushPin();
        EXPECT_EQ(shownText, QStringLiteral("A")) << c.legend;
        EXPECT_STREQ(panel.GetMapManager()->GetCurrentMap().c_str(), "miasto.map") << c.legend;
        QStringList left;
        for (const MapPushpinRecord &r : db.GetRecords())
            left << QString::fromUtf8(r.text.c_str());
        EXPECT_EQ(left, c.left) << c.legend;
        // The map shows every record left, each under its own id.
        const std::vector<int32_t> &ids = panel.GetMapManager()->GetPushpinManager()->ShownIds();
        ASSERT_EQ(int(ids.size()), db.GetRecordCount()) << c.legend;
        for (size_t i = 0; i < ids.size(); ++i)
            if (ids[i] != -1)
                EXPECT_EQ(panel.GetMapManager()->GetPushpinRecord(ids[i]), &db.GetRecord(int(i))) << c.legend;
        EXPECT_TRUE(panel.GetMapManager()->SelectText(MapText(c.onMap))) << c.legend;
        EXPECT_FALSE(panel.GetMapManager()->SelectText(MapText(c.offMap))) << c.legend;
    }
    db.Clear();
}

// What the user types into the user-object dialog comes back exactly: in the
// database, on the map's label, through the push-pin file and in the dialog.
TEST_F(FramePanelTest, UserObjectTextsKeepEveryCharacter)
{
    MapManager *m = panel.GetMapManager();
    m->SetShowText(true);
    // Close enough for push-pins to carry their labels.
    panel.SetScale(6);
    Settle();
    const MapText file(dir.filePath(QStringLiteral("teksty.xml")).toLocal8Bit().constData());
    const char *texts[] = {"Klaipėda", "200 m²", "½", "→", "№", "Жёлтый дом", "Ωμέγα", "Łódź ząb"};
    for (const char *t : texts) {
        const QString text = QString::fromUtf8(t);
        const QString comment = text + QStringLiteral("\nuwagi: ") + text;
        const QString category = QStringLiteral("Kategoria ") + text;
        db.Clear();
        db.GetCategoryIndex(MapText());
        QObject scope;
        OnUserObjectDialog(scope, [&](TVclMapPushPinForm &form) {
            form.EText->setText(text);
            form.CCategory->setEditText(category);
            form.RComment->setPlainText(comment);
            form.OkButton->click();
        });
        panel.PutPushPin();
        ASSERT_EQ(db.GetRecordCount(), 1) << t;
        EXPECT_EQ(QString::fromUtf8(db.GetRecord(0).text.c_str()), text) << t;

        // The map's label of the push-pin.
        Settle();
        panel.GetMapPanel()->MapBitmap()->grab();
        const MapTextDisplayList &labels = panel.GetMapPanel()->GetMapInterface()->Labels();
        QStringList shown;
        for (int i = 0; i < labels.Count(); ++i)
            shown << MapLabelString(labels.Text(i), labels.Style(i));
        EXPECT_TRUE(shown.contains(text)) << t << ": " << shown.join(u'|').toStdString();

        // Through the file and back into the dialog.
        ASSERT_TRUE(db.Save(file)) << t;
        db.Clear();
        db.GetCategoryIndex(MapText());
        db.Load(file, false);
        ASSERT_EQ(db.GetRecordCount(), 1) << t;
        QString again[3];
        OnUserObjectDialog(scope, [&](TVclMapPushPinForm &form) {
            again[0] = form.EText->text();
            again[1] = form.CCategory->currentText();
            again[2] = form.RComment->toPlainText();
            form.CancelButton->click();
        });
        panel.PutPushPin();
        EXPECT_EQ(again[0], text) << t;
        EXPECT_EQ(again[1], category) << t;
        EXPECT_EQ(again[2], comment) << t;
    }
    db.Clear();
}

// A list longer than the slices it is handed over in: every point arrives
// once, in order, with its position, text, value and picture.
TEST_F(FramePanelTest, LongTraceListArrivesWholeAndInOrder)
{
    constexpr int kCount = 10000;
    const MapGen::SceneOptions centre;
    ViolateObjectList list(kCount);
    for (int i = 0; i < kCount; ++i) {
        ViolateObjectStruct &v = list[size_t(i)];
        v.Id = 1000 + i;
        v.Point = MapPoint(centre.lonCentre + (i % 100) * 20, centre.latCentre + (i / 100) * 10);
        v.Text = MapText(QByteArray::number(i).constData());
        v.Picture = i % 2 ? "AR_U" : "PARKING";
    }
    panel.ClearTrace();
    panel.LogTrace(true);
    panel.AddPointToTraceList(list);
    const MapGpsTrace *trace = panel.GetMapManager()->PositionTrace();
    ASSERT_EQ(trace->PointCount(), kCount);
    for (int i : {0, 4095, 4096, 8191, 8192, kCount - 1}) {
        const MapTracePoint &p = trace->Points()[size_t(i)];
        EXPECT_EQ(p.value, 1000 + i) << i;
        EXPECT_EQ(p.point, list[size_t(i)].Point) << i;
        EXPECT_STREQ(p.text.c_str(), QByteArray::number(i).constData()) << i;
        EXPECT_STREQ(p.picture.c_str(), i % 2 ? "AR_U" : "PARKING") << i;
    }
    Settle();
}

namespace {

// A panel of 640 x 480 on a plan of 1500 x 1000 km at a map unit of 1 km:
// legs of over 1000 km measured across it.
struct ContinentPanel : PanelOnAPlan
{
    // False when the plan does not open.
    bool Open()
    {
        MapGen::SceneOptions o;
        o.widthMetres = 1500000;
        o.heightMetres = 1000000;
        o.metresPerUnit = 1000;
        MapGen::WriteDemoTown(dir.filePath(QStringLiteral("miasto.map")).toStdString(), o);
        return PanelOnAPlan::Open(dir, 640);
    }

    QTemporaryDir dir;
};

} // namespace

// The panel sets the place before the scale at every refresh. Beside a long
// place name, zooming in and out level by level keeps the scale bar whole
// inside the strip, with the length its text goes with, and the centre and
// the scale text whole; only the place name gives up room.
TEST(FramePanelStrip, ZoomsKeepTheScaleWholeBesideALongPlaceName)
{
    QTemporaryDir dir;
    MapGen::SceneOptions town;
    town.widthMetres = 3000;
    town.heightMetres = 2000;
    town.cityName = "Warszawa Praga-Polnoc Zeran Fabryka Samochodow Osobowych";
    MapGen::WriteDemoTown(dir.filePath(QStringLiteral("miasto.map")).toStdString(), town);
    PanelOnAPlan shown;
    ASSERT_TRUE(shown.Open(dir, 800));
    TMapFramePanel &panel = shown.panel;
    const TMapInfoPanel &strip = *panel.GetInfoPanel();
    ASSERT_TRUE(strip.Place().startsWith(QStringLiteral("Warszawa Praga"))) << strip.Place().toStdString();
    ASSERT_GT(strip.WholeWidth(), strip.width()) << "the name fits: nothing to give up";

    MapInterface *view = panel.GetMapManager()->GetMapInterface();
    std::vector<int> levels;
    for (int level = view->GetMinZoom(); level <= std::min(view->GetMaxZoom(), view->GetMinZoom() + 8); ++level)
        levels.push_back(level);
    levels.insert(levels.end(), levels.rbegin() + 1, levels.rend());
    std::set<int> barLengths;
    for (const int level : levels) {
        SCOPED_TRACE(level);
        panel.SetScale(level);
        SettleMapPanel(panel);
        EXPECT_EQ(MapStripCuts(strip, false).join(u'\n').toStdString(), "");
        // The bar shown is the one its text gives.
        const QString text = strip.ScaleLabel()->text();
        const int barWidth = strip.ScaleBar()->width();
        panel.RefreshScale();
        EXPECT_EQ(strip.ScaleLabel()->text(), text);
        EXPECT_EQ(strip.ScaleBar()->width(), barWidth);
        barLengths.insert(barWidth);
    }
    EXPECT_GT(barLengths.size(), 2u) << "zooms that lengthen and shorten the bar";
}

namespace {

// The metres a scale text such as "500 m.", "1,5 km." or "0,25 m." states.
double ScaleTextMetres(const QString &text)
{
    const bool km = text.endsWith(QStringLiteral(" km."));
    const QString number = text.chopped(km ? 4 : 3);
    bool ok = false;
    const double value = QLocale::system().toDouble(number, &ok);
    return ok ? (km ? value * 1000 : value) : -1;
}

} // namespace

// Every zoom of the small plan, of its child map and of the town, down to
// the deepest, where a metre is longer than the strip's longest bar, and one
// past it: in a 640 px panel, in a panel as wide as its strip asks and in
// one narrower, the scale bar lies whole inside the strip, no longer than
// the longest bar (or the room a squeezed strip has), and as long as the
// distance its text states (measured over 100 km, where a map
// unit's rounding is lost); the next longer step would not fit; the strip
// asks the same least width at every zoom.
TEST(FramePanelStrip, EveryZoomDownToTheDeepestKeepsTheScaleBarInsideAndTrue)
{
    // The steps of the scale, longest first.
    const std::vector<double> steps = {1000000, 500000, 200000, 100000, 75000, 50000, 25000, 10000, 7500, 5000,
                                       2500,    1000,   750,    500,    250,   100,   50,    25,    10,   5,
                                       2,       1,      0.5,    0.25,   0.1,   0.05,  0.025, 0.01};
    struct Case
    {
        const char *legend;
        bool small;
        bool child;
        int panelWidth; // 0 or less: the strip's least width and that much more
    };
    const Case cases[] = {
        {"the small plan in 640 px", true, false, 640},
        {"the small plan's child map in 640 px", true, true, 640},
        {"the town in 640 px", false, false, 640},
        {"the small plan in a panel of the strip's least width", true, false, 0},
        {"the small plan's child map in a panel of the strip's least width", true, true, 0},
        {"the town in a panel of the strip's least width", false, false, 0},
        {"the town squeezed 100 px below the strip's least width", false, false, -100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        QTemporaryDir dir;
        MapGen::SceneOptions o;
        o.withChild = c.child;
        if (c.small) {
            MapGen::WriteSmallMap(dir.filePath(QStringLiteral("miasto.map")).toStdString(), o);
        } else {
            o.widthMetres = 3000;
            o.heightMetres = 2000;
            MapGen::WriteDemoTown(dir.filePath(QStringLiteral("miasto.map")).toStdString(), o);
        }
        PanelOnAPlan shown;
        ASSERT_TRUE(shown.Open(dir, c.panelWidth > 0 ? c.panelWidth : 640));
        TMapFramePanel &panel = shown.panel;
        MapManager *m = panel.GetMapManager();
        if (c.child) {
            // The user's way down: the plan's detail button over its centre.
            (*panel.GetControlBar())[mcbDetailMap]->click();
            SettleMapPanel(panel);
            ASSERT_FALSE(m->HasChildMap()) << "still on the main plan";
        }
        const TMapInfoPanel &strip = *panel.GetInfoPanel();
        MapInterface *view = m->GetMapInterface();
        const int least = strip.minimumSizeHint().width();
        // Squeezed as far as the panel lets it: never narrower than its
        // bar's buttons.
        const int asked = c.panelWidth > 0 ? c.panelWidth : std::max(least + c.panelWidth, panel.minimumWidth());
        if (c.panelWidth <= 0) {
            panel.resize(asked, 480);
            SettleMapPanel(panel);
        }
        const int width = panel.width();
        ASSERT_EQ(width, asked);
        if (c.panelWidth < 0) {
            ASSERT_LT(width, least) << "a strip narrower than its least width";
        }
        // The longest bar, or less in the squeezed strip.
        const int room = std::min(width - least + TMapInfoPanel::LongestScaleBar, int(TMapInfoPanel::LongestScaleBar));
        ASSERT_EQ(strip.ScaleBarRoom(), room);
        int deepestBar = -1;
        for (int level = view->GetMinZoom(); level <= view->GetMaxZoom() + 1; ++level) {
            SCOPED_TRACE(level);
            panel.SetScale(level);
            SettleMapPanel(panel);
            EXPECT_EQ(panel.GetScale(), std::min(level, view->GetMaxZoom()));
            const QString text = strip.ScaleLabel()->text();
            const int bar = strip.ScaleBar()->width();
            EXPECT_EQ(MapStripCuts(strip, false).join(u'\n').toStdString(), "");
            EXPECT_GT(bar, 0) << text.toStdString();
            EXPECT_LE(bar, room) << text.toStdString();
            // What a metre measures over a long bar.
            const double perMetre = m->GetScaleBarLength(100000) / 100000.0;
            const double stated = ScaleTextMetres(text);
            // The test's own measure keeps the view's rounding to whole map
            // units, small over the longer steps; below 50 m a unit would be
            // much of the bar.
            const double slack = stated >= 50 ? 1 + stated * perMetre * 0.03 : 1;
            EXPECT_NEAR(bar, stated * perMetre, slack) << text.toStdString();
            const auto step = std::find(steps.begin(), steps.end(), stated);
            ASSERT_NE(step, steps.end()) << text.toStdString();
            if (step != steps.begin()) {
                EXPECT_GT(*(step - 1) * perMetre, room - 1 - slack)
                    << text.toStdString() << ": " << *(step - 1) << " m would fit";
            }
            EXPECT_EQ(strip.minimumSizeHint().width(), least);
            EXPECT_EQ(panel.width(), width);
            if (level == view->GetMaxZoom()) {
                deepestBar = bar;
            } else if (level > view->GetMaxZoom()) {
                EXPECT_EQ(bar, deepestBar);
            }
        }
    }
}

// The panel made as small as it goes, its bar on each edge the settings
// offer: as built, with a button added once the panel is shown (the
// navigation server's), and put on that edge only after the panel was shown
// with the bar along its top (as the history window sets its map up). Every
// button shown lies whole in the panel, the strip keeps its rows clear of the
// bar, and the panel goes as small as it was shown: a side bar's buttons are
// of their own size, not as long as a wide top bar made them.
TEST(FramePanelBar, EveryEdgeKeepsTheButtonsWholeAtThePanelsLeastSize)
{
    const struct
    {
        const char *legend;
        Qt::Edge edge;
    } edges[] = {{"at the top", Qt::TopEdge},
                 {"on the left", Qt::LeftEdge},
                 {"on the right", Qt::RightEdge},
                 {"at the bottom", Qt::BottomEdge}};
    enum class Then { AsBuilt, ButtonAdded, AlignedWhenShown };
    const QSize shownAt(1200, 480);
    const auto text = [](const QRect &r) { return QString::fromStdString(::testing::PrintToString(r)); };
    QStringList found;
    for (const auto &e : edges) {
        for (const Then then : {Then::AsBuilt, Then::ButtonAdded, Then::AlignedWhenShown}) {
            TMapFramePanel panel;
            if (then != Then::AlignedWhenShown)
                panel.SetButtonsAlign(e.edge);
            panel.resize(shownAt);
            panel.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
            QTest::qWait(20);
            if (then == Then::ButtonAdded)
                panel.SetNavigationServer(QStringLiteral("127.0.0.1"), 1);
            if (then == Then::AlignedWhenShown)
                panel.SetButtonsAlign(e.edge);
            QTest::qWait(20);
            panel.resize(1, 1);
            QTest::qWait(20);
            const char *const thens[] = {"", " with a button added", " put there once shown"};
            const QString when = QStringLiteral("the bar %1%2, the panel at %3")
                                     .arg(QLatin1String(e.legend), QLatin1String(thens[int(then)]),
                                          text(panel.geometry()));
            if (panel.width() > shownAt.width() || panel.height() > shownAt.height())
                found << QStringLiteral("%1: larger than it was shown").arg(when);
            const TMapControlBar &bar = *panel.GetControlBar();
            const QRect barRect(bar.mapTo(&panel, QPoint()), bar.size());
            QStringList cut;
            for (int i = 0; i < TMapControlBar::ButtonNum; ++i) {
                const QToolButton *button = bar.Button(i);
                const QRect r(button->mapTo(&panel, QPoint()), button->size());
                if (button->isVisibleTo(&panel) && !(panel.rect().contains(r) && barRect.contains(r)))
                    cut << text(r);
            }
            if (!cut.isEmpty())
                found << QStringLiteral("%1: buttons cut at %2").arg(when, cut.join(QStringLiteral(", ")));
            const TMapInfoPanel &strip = *panel.GetInfoPanel();
            const QRect stripRect(strip.mapTo(&panel, QPoint()), strip.size());
            if (strip.height() < strip.minimumSizeHint().height() || !panel.rect().contains(stripRect)
                || stripRect.intersects(barRect))
                found << QStringLiteral("%1: strip at %2 (its rows %3 px high), the bar at %4")
                             .arg(when, text(stripRect))
                             .arg(strip.minimumSizeHint().height())
                             .arg(text(barRect));
        }
    }
    EXPECT_EQ(found.join(QLatin1Char('\n')).toStdString(), "");
}

// The panel with its bar on either side and every button the bar shows
// with a navigation server (13), made lower 3 pixels at a time from as high as
// the buttons stacked need down to its least height and higher again: at
// every height every button shown lies whole in the bar and the panel, the
// bar stands in one column wherever that holds them (two at the least), and
// the panel's least size stays what it was, so that a window holding it
// does not grow as the bar wraps.
TEST(FramePanelBar, ASideBarWrapsAsThePanelGetsLowerAndThePanelsLeastStays)
{
    const auto text = [](const QRect &r) { return QString::fromStdString(::testing::PrintToString(r)); };
    QStringList found;
    for (const Qt::Edge edge : {Qt::LeftEdge, Qt::RightEdge}) {
        TMapFramePanel panel;
        panel.SetButtonsAlign(edge);
        panel.SetNavigationServer(QStringLiteral("127.0.0.1"), 1);
        panel.resize(500, 700);
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        const TMapControlBar &bar = *panel.GetControlBar();
        ASSERT_EQ(bar.GetVisibleButtons().Count(), 13);
        const auto laidOut = [] {
            for (int i = 0; i < 4; ++i)
                QCoreApplication::sendPostedEvents();
        };
        laidOut();
        const QSize least = panel.minimumSize();
        const int stacked = 13 * (TMapControlBar::ButtonSize + 2) - 2;
        std::vector<int> heights;
        for (int h = 700; h > least.height(); h -= 3)
            heights.push_back(h);
        for (int h = least.height(); h <= 700; h += 7)
            heights.push_back(h);
        for (const int h : heights) {
            panel.resize(500, h);
            laidOut();
            const QString at = QStringLiteral("%1, the panel %2 px high: ")
                                   .arg(edge == Qt::LeftEdge ? QStringLiteral("left") : QStringLiteral("right"))
                                   .arg(panel.height());
            const QRect barRect(bar.mapTo(&panel, QPoint()), bar.size());
            for (int n = 0; n < TMapControlBar::ButtonNum; ++n) {
                const QToolButton *button = bar.Button(n);
                const QRect r(button->mapTo(&panel, QPoint()), button->size());
                if (button->isVisibleTo(&panel) && !(panel.rect().contains(r) && barRect.contains(r)))
                    found << at + QStringLiteral("button %1 at %2, the bar at %3").arg(n).arg(text(r), text(barRect));
            }
            if (panel.minimumSize() != least)
                found << at + QStringLiteral("least %1x%2, before %3x%4")
                                  .arg(panel.minimumWidth()).arg(panel.minimumHeight())
                                  .arg(least.width()).arg(least.height());
            const int columns = bar.width() / TMapControlBar::SideWidth;
            if ((bar.height() >= stacked && columns != 1) || (panel.height() == least.height() && columns != 2))
                found << at + QStringLiteral("the bar %1 px high in %2 columns").arg(bar.height()).arg(columns);
        }
    }
    EXPECT_EQ(found.mid(0, 10).join(u'\n').toStdString(), "") << found.size() << " findings";
}

// The strip hidden with the toolbar's scale button while its panel narrows
// below the strip's least width, and shown again: the bar it shows fits the
// room it has now.
TEST(FramePanelStrip, AStripShownAgainInANarrowerPanelShowsABarThatFits)
{
    QTemporaryDir dir;
    WriteTestTown(dir);
    PanelOnAPlan shown;
    ASSERT_TRUE(shown.Open(dir, 800));
    TMapFramePanel &panel = shown.panel;
    const TMapInfoPanel &strip = *panel.GetInfoPanel();
    // A zoom whose bar is near the longest.
    int level = 0;
    while (strip.ScaleBar()->width() < TMapInfoPanel::LongestScaleBar * 3 / 4 && level < 6) {
        panel.SetScale(++level);
        SettleMapPanel(panel);
    }
    ASSERT_GE(strip.ScaleBar()->width(), TMapInfoPanel::LongestScaleBar * 3 / 4);

    QToolButton *scale = (*panel.GetControlBar())[mcbShowScale];
    ASSERT_NE(scale, nullptr);
    scale->click();
    SettleMapPanel(panel);
    ASSERT_TRUE(strip.isHidden());
    panel.resize(strip.minimumSizeHint().width() - 100, 480);
    SettleMapPanel(panel);
    scale->click();
    SettleMapPanel(panel);
    ASSERT_FALSE(strip.isHidden());
    EXPECT_EQ(strip.width(), panel.width());
    EXPECT_EQ(MapStripCuts(strip, false).join(u'\n').toStdString(), "");
}

namespace {

// What a metre measures on the view's screen along the scale bar's line (a
// parallel through the centre), from the view's own conversions: map units
// over ten degrees of longitude, pixels over a long run of map units, and
// the bar's 1.42749061424921e-05 degrees of longitude to a metre.
double TruePixelsPerMetre(MapManager &m)
{
    MapInterface *view = m.GetMapInterface();
    const MapPoint centre = view->screen_info.center;
    const MapPoint g = view->MapToGps(centre);
    const double unitsPerMicroDegree = (view->GpsToMap(MapPoint(g.x + 10000000, g.y)).x - view->GpsToMap(g).x) / 1e7;
    // A run as long as it can be without leaving the 32-bit pixels.
    int run = 1 << 22;
    int pixels = 0;
    for (; run > 1; run /= 2) {
        pixels = view->screen_info.MapToScreen(MapPoint(centre.x + run, centre.y)).x
               - view->screen_info.MapToScreen(centre).x;
        if (std::abs(pixels) < (1 << 28))
            break;
    }
    return 14.2749061424921 * unitsPerMicroDegree * pixels / run;
}

} // namespace

// Plans written at 1, 15 and 40 m a map unit, in panels 300 to 2000 px
// wide (in steps of 3), at every zoom from the whole plan to the deepest:
// the scale bar lies inside the strip, it is as long as the distance its
// text states (within 2 px), and the next longer step would not fit the
// strip's room.
TEST(FramePanelStrip, EveryPlanUnitWidthAndZoomGivesABarAsLongAsItsText)
{
    const std::vector<double> steps = {1000000, 500000, 200000, 100000, 75000, 50000, 25000, 10000, 7500, 5000,
                                       2500,    1000,   750,    500,    250,   100,   50,    25,    10,   5,
                                       2,       1,      0.5,    0.25,   0.1,   0.05,  0.025, 0.01,  0.005};
    QStringList findings;
    int checked = 0;
    for (const double unit : {1.0, 15.0, 40.0}) {
        QTemporaryDir dir;
        MapGen::SceneOptions o;
        o.widthMetres = 3000;
        o.heightMetres = 2000;
        o.metresPerUnit = unit;
        MapGen::WriteDemoTown(dir.filePath(QStringLiteral("miasto.map")).toStdString(), o);
        PanelOnAPlan shown;
        ASSERT_TRUE(shown.Open(dir, 640)) << unit << " m a unit";
        TMapFramePanel &panel = shown.panel;
        MapManager *m = panel.GetMapManager();
        MapInterface *view = m->GetMapInterface();
        const TMapInfoPanel &strip = *panel.GetInfoPanel();
        // The view holds its builds: only the strip is looked at.
        view->StopDisplay();
        for (int width = 300; width <= 2000; width += 3) {
            panel.resize(width, 480);
            for (int level = view->GetMinZoom(); level <= view->GetMaxZoom(); ++level) {
                panel.SetScale(level);
                ++checked;
                const QString where = QStringLiteral("%1 m a unit, panel %2 px, zoom %3: ").arg(unit).arg(width).arg(level);
                const QString text = strip.ScaleLabel()->text();
                const QFrame *bar = strip.ScaleBar();
                if (!strip.rect().contains(bar->geometry()) || bar->width() <= 0)
                    findings << where + QStringLiteral("bar of \"%1\" at %2 to %3 in a strip of %4 px")
                                            .arg(text).arg(bar->x()).arg(bar->geometry().right() + 1).arg(strip.width());
                const double perMetre = TruePixelsPerMetre(*m);
                const double stated = ScaleTextMetres(text);
                if (std::abs(bar->width() - stated * perMetre) > 2)
                    findings << where + QStringLiteral("\"%1\" drawn %2 px, its true length %3 px")
                                            .arg(text).arg(bar->width()).arg(stated * perMetre, 0, 'f', 1);
                const auto step = std::find(steps.begin(), steps.end(), stated);
                const int room = strip.ScaleBarRoom();
                if (step == steps.end())
                    findings << where + QStringLiteral("\"%1\" is no step of the scale").arg(text);
                else if (step != steps.begin() && *(step - 1) * perMetre <= room - 2)
                    findings << where + QStringLiteral("\"%1\" where %2 m (%3 px) fits the room of %4 px")
                                            .arg(text).arg(*(step - 1)).arg(*(step - 1) * perMetre, 0, 'f', 1).arg(room);
            }
        }
        view->StartDisplay();
        SettleMapPanel(panel);
    }
    EXPECT_GT(checked, 3000);
    EXPECT_EQ(findings.mid(0, 12).join(u'\n').toStdString(), "") << findings.size() << " findings of " << checked;
}

// A plan of 1500 x 1000 km (a map unit of 1 km) shown whole, in panels 300
// to 2000 px wide (in steps of 4): the user measures a short leg, then one
// of over 1000 km, then one more. While the rubber line follows the mouse
// and after each press the map surface keeps its size and the view its
// place (the point under every pixel stays), the strip keeps its rows, and
// each leg starts at the point pressed: the distance read is the sum of the
// legs between the points where the user pressed, as they were on the map
// before.
TEST(FramePanelStrip, ALongLegMeasuredLeavesTheMapWhereItIs)
{
    ContinentPanel shown;
    ASSERT_TRUE(shown.Open());
    TMapFramePanel &panel = shown.panel;
    MapManager *m = panel.GetMapManager();
    const TMapInfoPanel &strip = *panel.GetInfoPanel();
    QWidget *bitmap = panel.GetMapPanel()->MapBitmap();
    const auto move = [bitmap](QPoint at) {
        QMouseEvent event(QEvent::MouseMove, QPointF(at), bitmap->mapToGlobal(QPointF(at)), Qt::NoButton,
                          Qt::NoButton, {});
        QCoreApplication::sendEvent(bitmap, &event);
    };
    QStringList findings;
    int longest = 0;
    // The view holds its builds: what is looked at is where it shows the map.
    m->GetMapInterface()->StopDisplay();
    for (int width = 300; width <= 2000; width += 4) {
        panel.resize(width, 480);
        QCoreApplication::processEvents();
        panel.SetScale(0);
        const QSize size = bitmap->size();
        const int rows = strip.RowCount();
        const QPoint points[] = {{10, 10}, {12, 11}, {size.width() - 10, size.height() - 10}, {size.width() / 2, 10}};
        std::vector<MapPoint> places;
        for (const QPoint &p : points)
            places.push_back(m->ScreenToGps(MapPoint(p.x(), p.y())));
        const auto check = [&](const QString &when, int measured) {
            // What the press or the move set going (a layout) has run.
            QCoreApplication::processEvents();
            const QString where = QStringLiteral("panel %1 px, %2: ").arg(width).arg(when);
            if (bitmap->size() != size || strip.RowCount() != rows)
                findings << where + QStringLiteral("map %1x%2 beside %3 rows, before %4x%5 beside %6 rows")
                                        .arg(bitmap->width()).arg(bitmap->height()).arg(strip.RowCount())
                                        .arg(size.width()).arg(size.height()).arg(rows);
            for (size_t i = 0; i < places.size(); ++i)
                if (m->ScreenToGps(MapPoint(points[i].x(), points[i].y())) != places[i])
                    findings << where + QStringLiteral("the map moved under point %1").arg(i);
            if (strip.DistanceEdit()->text() != TMapInfoPanel::MetresText(measured))
                findings << where + QStringLiteral("reads %1 where the legs pressed give %2")
                                        .arg(strip.DistanceEdit()->text(), TMapInfoPanel::MetresText(measured));
        };
        panel.StartLengthCheck();
        QTest::mousePress(bitmap, Qt::LeftButton, {}, points[0]);
        int measured = 0;
        for (size_t i = 1; i < std::size(points); ++i) {
            const int leg = GeoCoord::Distance(places[i - 1], places[i]);
            move(points[i]);
            check(QStringLiteral("leg %1 drawn").arg(i), measured + leg);
            QTest::mousePress(bitmap, Qt::LeftButton, {}, points[i]);
            measured += leg;
            check(QStringLiteral("leg %1 pressed").arg(i), measured);
            longest = std::max(longest, leg);
        }
        QTest::mousePress(bitmap, Qt::RightButton, {}, points[0]);
        EXPECT_EQ(strip.DistanceEdit()->text(), QString()) << width;
    }
    m->GetMapInterface()->StartDisplay();
    SettleMapPanel(panel);
    EXPECT_GT(longest, 1000000) << "a leg of over 1000 km";
    EXPECT_EQ(findings.mid(0, 12).join(u'\n').toStdString(), "") << findings.size() << " findings";
}

// Legs of over 1000 km measured to and fro until their sum passes the most
// metres an int holds: the distance read never falls, and it stays at the
// most the read-out shows.
TEST(FramePanelStrip, LegsAddUpToTheMostTheDistanceReadOutShows)
{
    ContinentPanel shown;
    ASSERT_TRUE(shown.Open());
    TMapFramePanel &panel = shown.panel;
    MapManager *m = panel.GetMapManager();
    QWidget *bitmap = panel.GetMapPanel()->MapBitmap();
    const QPoint ends[] = {{10, 10}, {bitmap->width() - 10, bitmap->height() - 10}};
    const int leg = GeoCoord::Distance(m->ScreenToGps(MapPoint(ends[0].x(), ends[0].y())),
                                       m->ScreenToGps(MapPoint(ends[1].x(), ends[1].y())));
    ASSERT_GT(leg, 1000000);
    m->GetMapInterface()->StopDisplay();
    panel.StartLengthCheck();
    QTest::mousePress(bitmap, Qt::LeftButton, {}, ends[0]);
    const int legs = std::numeric_limits<int>::max() / leg + 3;
    int last = 0;
    QStringList findings;
    for (int i = 1; i <= legs; ++i) {
        QTest::mousePress(bitmap, Qt::LeftButton, {}, ends[i % 2]);
        const int measured = panel.MeasuredDistance();
        if (measured < last)
            findings << QStringLiteral("leg %1: %2 m after %3 m").arg(i).arg(measured).arg(last);
        last = measured;
    }
    m->GetMapInterface()->StartDisplay();
    EXPECT_EQ(findings.mid(0, 4).join(u'\n').toStdString(), "") << findings.size() << " findings";
    EXPECT_EQ(panel.GetInfoPanel()->DistanceEdit()->text(), TMapInfoPanel::MetresText(std::numeric_limits<int>::max()));
}

namespace {

// The test town with the first entry of its text table (the address of its
// first text record) pointing past the end of the file: the plan opens and
// draws (an object reaches its text by its own address), and only a walk
// over the table, the panel's text search, meets the damaged record.
QByteArray TownWithATextPastItsEnd(const QTemporaryDir &dir)
{
    WriteTestTown(dir, false);
    QFile f(dir.filePath(QStringLiteral("miasto.map")));
    if (!f.open(QIODevice::ReadWrite))
        return {};
    QByteArray b = f.readAll();
    const qsizetype table = qFromLittleEndian<int32_t>(b.constData() + 128 + 32);
    qToLittleEndian<int32_t>(int32_t(b.size() + 4096), b.data() + table + 12);
    f.seek(0);
    f.write(b);
    return b;
}

} // namespace

// A map exception that reaches the text search (a damaged text record, met
// only by a walk over the text table) is told in the map's error box with
// its text and the map's file, and the search ends there: nothing is let
// out to the event loop, whose box would say nothing, and the map stays
// open for the next search.
TEST(FramePanelSearch, ADamagedTextRecordIsToldWithItsText)
{
    QTemporaryDir dir;
    ASSERT_FALSE(TownWithATextPastItsEnd(dir).isEmpty());
    PanelOnAPlan shown;
    ASSERT_TRUE(shown.Open(dir, 640)) << shown.panel.GetMapManager()->LastOpenError().toStdString();
    ScriptedPrompt prompt;
    for (const char *text : {"a", "Warszawa"}) {
        SCOPED_TRACE(text);
        prompt.clear();
        try {
            shown.panel.SearchMapText(MapText(text));
        } catch (const MapException &e) {
            ADD_FAILURE() << "the search let out: " << e.message;
        }
        ASSERT_EQ(prompt.count(), 1);
        EXPECT_EQ(prompt.last().icon, Prompt::Icon::Warning);
        EXPECT_EQ(prompt.last().caption, QString::fromUtf8("Błąd"));
        EXPECT_TRUE(prompt.last().text.endsWith(QStringLiteral(": address outside the file"))) << prompt.last().text.toStdString();
        EXPECT_TRUE(prompt.last().text.contains(QStringLiteral("miasto.map"))) << prompt.last().text.toStdString();
        EXPECT_TRUE(shown.panel.GetMapManager()->IsMapLoaded());
        SettleMapPanel(shown.panel);
    }
}

// The scroll bars of a panel on a plan 1 km wide, centred (as on a followed
// vehicle) on the plan and far off it: a centre more than 214.7 plan
// widths from the plan's west or north edge gave a ratio beyond an int
// (the bars at their start for a vehicle 240 km east or south); each bar
// stands at its end towards the centre, the vertical one at its top for a
// centre north (the plan's units grow southwards, as the screen's do).
TEST(FramePanelScroll, TheBarsStandAtTheirEndsTowardsACentreFarOffThePlan)
{
    QTemporaryDir dir;
    MapGen::SceneOptions o;
    o.widthMetres = 1000;
    o.heightMetres = 1000;
    MapGen::WriteSmallMap(dir.filePath(QStringLiteral("miasto.map")).toStdString(), o);
    PanelOnAPlan shown;
    ASSERT_TRUE(shown.Open(dir, 640)) << shown.panel.GetMapManager()->LastOpenError().toStdString();
    const MapPoint centre = shown.panel.GetCenterGps();
    // 240 km at the plan's latitude: 3.5 degrees of longitude, 2.16 of latitude.
    const int east = 3500000, north = 2160000;
    const struct
    {
        const char *legend;
        MapPoint at;
        int horizontal, vertical; // the bars' values: -1 their least, 1 their most, 0 between
    } cases[] = {
        {"the plan's centre", centre, 0, 0},
        {"240 km east", {centre.x + east, centre.y}, 1, 0},
        {"240 km west", {centre.x - east, centre.y}, -1, 0},
        {"240 km north", {centre.x, centre.y + north}, 0, -1},
        {"240 km south", {centre.x, centre.y - north}, 0, 1},
        {"180 degrees east, 90 north", {180000000, 90000000}, 1, -1},
        {"180 degrees west, 90 south", {-180000000, -90000000}, -1, 1},
    };
    auto where = [](const QScrollBar *bar) {
        return bar->value() == bar->maximum() ? 1 : bar->value() == bar->minimum() ? -1 : 0;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        shown.panel.SetCenterGps(c.at, true);
        const TMapPanel *surface = shown.panel.GetMapPanel();
        EXPECT_EQ(where(surface->HorzBar()), c.horizontal) << surface->HorzBar()->value();
        EXPECT_EQ(where(surface->VertBar()), c.vertical) << surface->VertBar()->value();
    }
    SettleMapPanel(shown.panel);
}
