// The live feed under the server's own window: the main window signed in to
// the fake monitoring server (a real process on loopback, pushing records
// every 40 ms), with the whole fleet in its table. While the server's "Uwaga"
// window is open the table and the markers go on following the records, in
// order; a second window that the server sends meanwhile is dropped, not
// shown later.
#include "common/ui/WwwForm.h"
#include "libwin/MapInterface.h"
#include "libwin/MapManager.h"
#include "libwin/MapPushpinDatabase.h"
#include "mapui/MapPageControlPanelFactory.h"
#include "mapui/VclMapFramePanel.h"
#include "platform/CodePage.h"
#include "records/GeoCoord.h"
#include "tests/client/SignedInWindow.h"
#include "tests/support/MenuItems.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnv.h"
#include "tests/support/map/MouseLookups.h"
#include "tests/support/map/RealMapPanels.h"
#include "tests/support/map/RecordingMapFramePanel.h"
#include "tests/support/map/SettleMapPanel.h"
#include "tools/mapgen/MapGen.h"

#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <utility>

namespace {

// The main window with the moves of its markers counted.
class CountingForm : public TCSGroupForm
{
public:
    QMap<int, int> markerRefreshes;

protected:
    void RefreshObjectMarker(int id) override
    {
        ++markerRefreshes[id];
        TCSGroupForm::RefreshObjectMarker(id);
    }
};

QList<TWwwForm *> ShownServerWindows(const QWidget &form)
{
    QList<TWwwForm *> shown;
    for (TWwwForm *w : form.findChildren<TWwwForm *>())
        if (w->isVisible())
            shown << w;
    return shown;
}

void Wait(int ms)
{
    TestEnv::waitFor([] { return false; }, ms);
}

// Waits (up to 5 s) until n more records of the object have come.
bool NewRecords(const ObjectDesc &object, int n)
{
    int seen = 0;
    int64_t last = object.Rec.RECID;
    return TestEnv::waitFor(
        [&] {
            if (object.Rec.RECID != last) {
                last = object.Rec.RECID;
                ++seen;
            }
            return seen >= n;
        },
        5000);
}

// A plan of 16 x 14 km around the fleet's rounds (the round of "Ciężarówka
// Łódź 2" has a 4.5 km radius), for the real own-engine panel of the main
// window, which the tests after it get back their recording panel from.
class FleetPlan
{
public:
    FleetPlan()
    {
        MapGen::SceneOptions plan;
        const MapPoint centre = Centre();
        plan.lonCentre = centre.x;
        plan.latCentre = centre.y;
        plan.widthMetres = 16000;
        plan.heightMetres = 14000;
        MapGen::WriteDemoTown(m_dir.filePath(QStringLiteral("miasto.map")).toStdString(), plan);
    }

    static MapPoint Centre() { return MapPoint(20980000, 52210000); }
    void WriteSettings(const QString &clientKey) const
    {
        WinRegistry::WriteString(clientKey, QStringLiteral("MapDir"), m_dir.path());
        WinRegistry::WriteString(clientKey, QStringLiteral("MapFile"), QStringLiteral("miasto.map"));
    }

private:
    QTemporaryDir m_dir;
    const RealMapPanels m_realPanels;
};

class LiveFeed : public SignedInWindow
{
protected:
    // Signed in, the whole fleet in the table, the plan drawn.
    void ShowOnThePlan(TCSGroupForm &form)
    {
        ASSERT_TRUE(ShowSignedIn(form));
        m_windows.reset();
        ShowFleet(form);
        ASSERT_NE(form.MapPanel, nullptr);
        SettleMapPanel(*form.MapPanel);
        ASSERT_TRUE(form.MapPanel->GetMapManager()->IsMapLoaded());
    }
};

TEST_F(LiveFeed, TableAndMarkersFollowWhileAServerWindowIsOpen)
{
    // Server windows come on push ticks 5 and 65: 0.2 s and 2.6 s after the
    // fleet is subscribed, and no more (a third, on tick 125, could come
    // after the close below on a loaded machine).
    ASSERT_TRUE(StartServerAndSettings({QStringLiteral("--push-interval"), QStringLiteral("0.04"),
                                        QStringLiteral("--window-count"), QStringLiteral("2")}));
    CountingForm form;
    ASSERT_TRUE(ShowSignedIn(form));
    m_windows.reset(); // the server's window stays open until the test closes it
    // Should a window hold the feed, it and every window queued behind it
    // are closed after a while, so that a failing run ends.
    QTimer safety;
    QObject::connect(&safety, &QTimer::timeout, [&form, &safety] {
        safety.setInterval(100);
        for (TWwwForm *w : ShownServerWindows(form))
            w->close();
    });
    safety.start(25000);
    ShowFleet(form);

    ASSERT_TRUE(TestEnv::waitFor([&] { return ShownServerWindows(form).size() == 1; }, 5000));
    QPointer<TWwwForm> window = ShownServerWindows(form).first();
    EXPECT_EQ(window->windowTitle(), "Uwaga");
    EXPECT_TRUE(window->isModal());
    EXPECT_TRUE(form.ServerWindowOpen());

    // An object that is not the selected row has a marker of its own.
    const int id = form.GetRowObjectId(2);
    ASSERT_GT(id, 0);
    const ObjectDesc &object = ObjectDataStore.GetObject(id);
    const int row = object.Row;
    const QString firstTime = form.GetCell(CSGroupColControl::GpsTime, row);
    const int firstRefreshes = form.markerRefreshes.value(id);
    int64_t last = object.Rec.RECID;
    int newRecords = 0;
    bool ordered = true;
    const bool followed = TestEnv::waitFor(
        [&] {
            if (object.Rec.RECID != last) {
                ordered = ordered && object.Rec.RECID > last;
                last = object.Rec.RECID;
                ++newRecords;
            }
            return newRecords >= 5 && form.GetCell(CSGroupColControl::GpsTime, row) != firstTime;
        },
        5000);
    EXPECT_TRUE(followed) << newRecords << " new records, GPS time " << firstTime.toStdString();
    EXPECT_TRUE(ordered);
    EXPECT_GT(form.markerRefreshes.value(id), firstRefreshes + 4);
    ASSERT_TRUE(window && window->isVisible());

    // Past tick 65: the second window was dropped, the first stays alone.
    Wait(3500);
    EXPECT_EQ(ShownServerWindows(form).size(), 1);
    ASSERT_TRUE(window && window->isVisible());

    // Closed: nothing that arrived meanwhile opens afterwards.
    window->CloseButton->click();
    Wait(600);
    EXPECT_TRUE(ShownServerWindows(form).isEmpty());
    EXPECT_FALSE(form.ServerWindowOpen());
    safety.stop();
}

// The selected vehicle on a real map: the row selection centres the map on
// it; the records that arrive later centre it only while the follow button
// ("Śledzenie obiektu") is down. With the button up the map stays where the
// user moved it.
TEST_F(LiveFeed, SelectedVehicleIsFollowedOnlyWhileTheFollowButtonIsDown)
{
    constexpr int kVehicle = 102;
    const FleetPlan plan;
    ASSERT_TRUE(StartServerAndSettings({QStringLiteral("--push-interval"), QStringLiteral("0.04")}));
    plan.WriteSettings(ClientRegistryKey);
    TCSGroupForm form;
    ASSERT_NO_FATAL_FAILURE(ShowOnThePlan(form));
    TMapFramePanel &panel = *form.MapPanel;

    const ObjectDesc &vehicle = ObjectDataStore.GetObject(kVehicle);
    ASSERT_GT(vehicle.Row, 0);
    ASSERT_TRUE(TestEnv::waitFor([&] { return vehicle.Rec.IsPositionValid(); }, 5000));

    // Selected: the map comes to the vehicle.
    form.SetCurrentRow(vehicle.Row);
    form.ObjStringGridClick(&form);
    EXPECT_EQ(form.SelectedObjectId, kVehicle);
    ASSERT_TRUE(panel.GetIsVisiblePoint());
    EXPECT_LT(GeoCoord::Distance(panel.GetCenterGps(), vehicle.MapPosition()), 50);

    struct Case
    {
        const char *legend;
        bool followButton;
    };
    for (const Case &c : {Case{"button up", false}, Case{"button down", true}, Case{"button up again", false}}) {
        SCOPED_TRACE(c.legend);
        // The user moves the map 3 km away from the vehicle (with the button
        // down the map would hold the vehicle in view), then sets the button.
        panel.SetVisiblePointEnabled(false);
        const MapPoint elsewhere(vehicle.MapPosition().x + 44000, vehicle.MapPosition().y);
        panel.SetCenterGps(elsewhere, true);
        SettleMapPanel(panel);
        const MapPoint left = panel.GetCenterGps();
        ASSERT_GT(GeoCoord::Distance(left, vehicle.MapPosition()), 2500);
        panel.SetVisiblePointEnabled(c.followButton);
        ASSERT_EQ(panel.GetVisiblePointEnabled(), c.followButton);
        ASSERT_TRUE(NewRecords(vehicle, 3));
        SettleMapPanel(panel);
        if (c.followButton)
            EXPECT_LT(GeoCoord::Distance(panel.GetCenterGps(), vehicle.MapPosition()), 50);
        else
            EXPECT_EQ(panel.GetCenterGps(), left);
        EXPECT_EQ(form.SelectedObjectId, kVehicle);
    }
}

// The map popup's "Przejdź do obiektu" goes to the vehicle the popup was
// opened over, also when the vehicles moved while it was open: the one
// clicked drove away and another came to the place; at the plan's scale and
// at the deepest, where one map unit covers more than the 10 pixels the
// vehicle is looked for within.
TEST_F(LiveFeed, GoToObjectGoesToTheVehicleThePopupOpenedOver)
{
    const FleetPlan plan;
    // No records pushed: the test moves the markers itself.
    ASSERT_TRUE(StartServerAndSettings({QStringLiteral("--push-interval"), QStringLiteral("3600")}));
    plan.WriteSettings(ClientRegistryKey);
    TCSGroupForm form;
    ASSERT_NO_FATAL_FAILURE(ShowOnThePlan(form));
    TMapFramePanel &panel = *form.MapPanel;

    const ObjectDesc &chosen = ObjectDataStore.GetObject(102);
    const ObjectDesc &other = ObjectDataStore.GetObject(103);
    ASSERT_GT(chosen.Row, 0);
    ASSERT_GT(other.Row, 0);
    const MapPoint place = FleetPlan::Centre();
    const MapPoint away(place.x + 30000, place.y + 20000);
    const int planScale = panel.GetScale(), deepest = panel.GetMapManager()->GetMapInterface()->GetMaxZoom();
    const struct
    {
        int zoom;
        bool vehiclesMove;
    } cases[] = {{planScale, false}, {planScale, true}, {deepest, false}, {deepest, true}};
    for (const auto &[zoom, vehiclesMove] : cases) {
        SCOPED_TRACE(std::string(vehiclesMove ? "the vehicles moved while the popup was open" : "nothing moved")
                     + ", zoom " + std::to_string(zoom));
        form.MapPage->SetViolateObjectPoint(chosen.Id, place);
        form.MapPage->SetViolateObjectPoint(other.Id, away);
        panel.SetScale(zoom);
        panel.SetCenterGps(place, true);
        SettleMapPanel(panel);
        ASSERT_EQ(panel.GetScale(), zoom);
        form.SetCurrentRow(1);
        const MapPoint pixel = panel.Gps2Screen(place);
        QTest::mouseClick(panel.GetMapPanel()->MapBitmap(), Qt::RightButton, {}, QPoint(pixel.x, pixel.y));
        ASSERT_TRUE(panel.PopupMenu()->isVisible());
        if (vehiclesMove) {
            form.MapPage->SetViolateObjectPoint(chosen.Id, away);
            form.MapPage->SetViolateObjectPoint(other.Id, place);
        }
        panel.PopupMenu()->hide();
        QAction *goTo = MenuItems::Captioned(panel.PopupMenu(), QStringLiteral("Przejdź do obiektu"));
        ASSERT_NE(goTo, nullptr);
        goTo->trigger();
        EXPECT_EQ(form.CurrentRow(), chosen.Row);
    }
}

// The main window's map at close scales (a map unit covers 32 pixels, more
// than the push-pin's 20 and the hint's 15 either side, and at the deepest
// more still): the popup's "Obiekt użytkownika" opens the dialog for the push-pin
// under the right click, whose "Usuń" deletes it, and the mouse resting on
// a point of the plan shows its name, among the fleet's markers.
TEST_F(LiveFeed, TheMapFindsThePushpinAndTheHintUnderTheMouseAtACloseScale)
{
    const FleetPlan plan;
    TestEnv::KeptValue<MapPushpinDatabase *> keptPushpins{MapGlobalPushpinDatabase};
    MapPushpinDatabase db;
    MapGlobalPushpinDatabase = &db;
    ASSERT_TRUE(StartServerAndSettings({QStringLiteral("--push-interval"), QStringLiteral("3600")}));
    plan.WriteSettings(ClientRegistryKey);
    TCSGroupForm form;
    ASSERT_NO_FATAL_FAILURE(ShowOnThePlan(form));
    TMapFramePanel &panel = *form.MapPanel;
    MapInterface *view = panel.GetMapManager()->GetMapInterface();
    const int close = view->screen_info.fit_shift + 5;
    ASSERT_LE(close, view->GetMaxZoom());
    for (const int zoom : {close, view->GetMaxZoom()}) {
        SCOPED_TRACE(zoom);
        MouseLookups::CheckAtZoom(panel, zoom);
    }
    EXPECT_EQ(db.GetRecordCount(), 0);
}

// The table sorted by a double click on a column's heading while the live
// feed runs: the selected vehicle stays selected at its new row, and the
// map goes on showing it alone (the big icon, its trace, no marker of its
// own). The current row left where it was would hold another vehicle, whose
// records moved the big icon to it and drew one line from the selected
// vehicle's trace to its positions, while the selected one, its marker
// taken off, was shown nowhere.
TEST_F(LiveFeed, SortingTheTableKeepsTheSelectedVehicleAndItsTraceOnTheMap)
{
    ASSERT_TRUE(StartServerAndSettings({QStringLiteral("--push-interval"), QStringLiteral("0.04")}));
    TCSGroupForm form;
    ASSERT_TRUE(ShowSignedIn(form));
    m_windows.reset();
    ShowFleet(form);
    ASSERT_NE(form.MapPanel, nullptr);
    const int rows = form.RowCount() - 1;
    ASSERT_GE(rows, 3);
    // Every vehicle has its place.
    ASSERT_TRUE(TestEnv::waitFor(
        [&] {
            for (int row = 1; row <= rows; ++row)
                if (!ObjectDataStore.GetObject(form.GetRowObjectId(row)).Rec.IsPositionValid())
                    return false;
            return true;
        },
        5000));

    form.SetCurrentRow(1);
    form.ObjStringGridClick(&form);
    const int selected = form.SelectedObjectId;
    ASSERT_GT(selected, 0);
    const ObjectDesc &vehicle = ObjectDataStore.GetObject(selected);

    // Headings double-clicked until the vehicle leaves row 1.
    QHeaderView *header = form.ObjStringGrid->horizontalHeader();
    for (int column = 0; column < header->count() && vehicle.Row == 1; ++column) {
        const QPoint middle(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, middle);
    }
    ASSERT_NE(vehicle.Row, 1) << "no column sorts the vehicle away from the first row";
    const int other = form.GetRowObjectId(1);
    ASSERT_NE(other, selected);

    // Records of both come in.
    MapCalls(form.MapPanel).clear();
    ASSERT_TRUE(NewRecords(ObjectDataStore.GetObject(other), 3));
    ASSERT_TRUE(NewRecords(vehicle, 3));

    EXPECT_EQ(form.SelectedObjectId, selected);
    EXPECT_EQ(form.GetRowObjectId(form.CurrentRow()), selected);
    // The map's calls since the sort: the big icon named the selected vehicle
    // only, and every point the trace got is one of its own.
    std::set<std::pair<int, int>> own;
    for (const MapPoint &p : vehicle.Trace)
        own.insert({p.x, p.y});
    QStringList hints;
    QStringList strangers;
    for (const QString &call : std::as_const(MapCalls(form.MapPanel))) {
        if (call.startsWith(QLatin1String("SetVisiblePointHint(")))
            hints << call;
        if (call.startsWith(QLatin1String("AddPointToTrace("))) {
            const QStringList xy = call.mid(16).split(QLatin1Char(','));
            if (xy.size() < 2 || !own.count({xy[0].toInt(), xy[1].toInt()}))
                strangers << call;
        }
    }
    EXPECT_FALSE(hints.isEmpty());
    // The recording panel shows the map's 8-bit text byte for byte.
    const QString ownHint =
        QStringLiteral("SetVisiblePointHint(%1,1)").arg(QString::fromLatin1(CodePage::toCp1250(vehicle.Name)));
    EXPECT_EQ(hints.count(ownHint), hints.size()) << hints.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(strangers.isEmpty()) << strangers.join(QLatin1Char(' ')).toStdString();
}

} // namespace
