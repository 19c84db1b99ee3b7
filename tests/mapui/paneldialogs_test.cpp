// The map panel's dialogs on a real map manager over a generated plan of
// Warsaw's centre, with the stand-in navigation server as a real process: a
// destination found by street name moves the map there, and a planned route
// becomes the manager's navigation trace and shows on the map image.
#include "libwin/MapInterfaceWindowsNT.h"
#include "libwin/MapManager.h"
#include "libwin/MapPushpinDatabase.h"
#include "mapui/VclMapFramePanel.h"
#include "mapui/VclMapNavigationForm.h"
#include "mapui/VclMapPanelDialogs.h"
#include "mapui/VclMapPushPinForm.h"
#include "mapui/VclMapSearchDestForm.h"
#include "mapui/VclMapDisplaySettingsForm.h"
#include "mapui/VclMapSearchTextForm.h"
#include "mapui/VclMapSelectPlanForm.h"
#include "mapui/VclMapSetVisiblePushPinsForm.h"
#include "mapui/VclMapTreeForm.h"
#include "tests/support/DialogShowings.h"
#include "tests/support/MapViewPicture.h"
#include "tests/support/MenuItems.h"
#include "tests/support/PythonPeer.h"
#include "tools/mapgen/MapGen.h"
#include "tests/support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

#include <gtest/gtest.h>

namespace {

class PanelDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MapGen::SceneOptions o;
        o.widthMetres = 6000;
        o.heightMetres = 4000;
        MapGen::WriteDemoTown(dir.filePath("miasto.map").toStdString(), o);
        // This is set before the dialogs are built, so adding and deleting user objects lands in
        // db, whose records the tests count.
        MapGlobalPushpinDatabase = &db;
        view.Init(MapRect{0, 0, 400, 300}, [] {});
        manager.SetMapInterface(&view);
        manager.SetMapPath(MapText(dir.path().toLocal8Bit().constData()));
        // The map is named relative to the directory given to SetMapPath. If it fails to load, the
        // assert ends SetUp and the test does not run.
        ASSERT_TRUE(manager.SetMainMap("miasto.map"));
        ASSERT_TRUE(server.start());
        dialogs = std::make_unique<TMapPanelDialogs>(nullptr, &panel, &manager);
        dialogs->SetGeodecodeServer(QStringLiteral("127.0.0.1"), server.port());
        dialogs->SetNavigationServer(QStringLiteral("127.0.0.1"), server.port());
    }
    void TearDown() override
    {
        // The dialogs are dropped first, then the view's drawing thread is stopped, before the
        // members that both use are destroyed.
        dialogs.reset();
        view.StopDrawThread();
    }
    QImage Picture() { return SettledMapViewPicture(view); }

    // Members are destroyed in reverse order of declaration. So dialogs, declared last, go before
    // the server, panel, manager and view they use, and the directory holding the map goes last.
    QTemporaryDir dir;
    // The global database is this test's own while it runs.
    TestEnv::KeptValue<MapPushpinDatabase *> keptPushpins{MapGlobalPushpinDatabase};
    MapPushpinDatabase db;
    MapInterfaceWindowsNT view;
    MapManager manager;
    TMapFramePanel panel;
    PythonPeer server{QStringLiteral("tools/nav_server/nav_server.py")};
    std::unique_ptr<TMapPanelDialogs> dialogs;
};

} // namespace

TEST_F(PanelDialogs, DestinationFoundByStreetNameMovesTheMapThere)
{
    TVclMapSearchDestForm *search = dialogs->SearchDestForm();
    // SearchDestination shows the form modally. The single shot, tied to the form, fills the
    // fields and clicks OK 50 ms later from inside that modal run.
    QTimer::singleShot(50, search, [search]() {
        search->City->setText(QStringLiteral("Warszawa"));
        search->Street->setText(QString::fromUtf8("Grójecka"));
        search->OkButton->click();
    });
    dialogs->SearchDestination();
    ASSERT_EQ(search->resultKind, TVclMapSearchDestForm::ResultAddress);
    const MapPoint centre = manager.GetCenterGps();
    // The view centres on the found address (20983000, 52215000), to a pixel.
    EXPECT_NEAR(centre.x, 20983000, 500);
    EXPECT_NEAR(centre.y, 52215000, 500);
}

TEST_F(PanelDialogs, RouteThroughThreePointsIsOptimisedDrawnAndMeasured)
{
    TVclMapNavigationForm *nav = dialogs->NavigationForm();
    EXPECT_TRUE(dialogs->HasNavigationServer());
    // The same area is viewed before the route and after it, so the two pictures cover the same
    // ground.
    manager.ViewArea(20990000, 52235000, 21030000, 52215000);
    const QImage before = Picture();
    dialogs->SearchRoute();
    // Opening the route search turns on the manager's centre cross.
    EXPECT_TRUE(manager.GetCenterCross());
    // Points from the map: Marszałkowska 84, the Palace of Culture, Marszałkowska.
    ASSERT_TRUE(nav->AddMapPoint(21014800, 52221400));
    ASSERT_TRUE(nav->AddMapPoint(21006700, 52231800));
    ASSERT_TRUE(nav->AddMapPoint(21011000, 52229000));
    // Each map point is described by the server. The second point's description lands in its city
    // field.
    EXPECT_EQ(nav->RoutePoints()[1].city, QString::fromUtf8("Warszawa, ul. Plac Defilad"));
    nav->OptimiseCheckBox->setChecked(true);
    nav->SearchButton->click();
    QElapsedTimer t;
    t.start();
    // Polls every 20 ms for up to 10 s while the route request is busy.
    while (nav->IsBusy() && t.elapsed() < 10000)
        QTest::qWait(20);
    ASSERT_FALSE(nav->IsBusy());
    // Nearest first from the first point: the third point, then the second.
    ASSERT_EQ(nav->RoutePoints().size(), 3u);
    EXPECT_EQ(nav->RoutePoints()[1].point, MapPoint(21011000, 52229000));
    EXPECT_EQ(nav->RoutePoints()[2].point, MapPoint(21006700, 52231800));
    const MapGpsTrace *trace = manager.NavTrace();
    ASSERT_NE(trace, nullptr);
    ASSERT_EQ(trace->PointCount(), 5);
    EXPECT_EQ(trace->Points()[0].point, MapPoint(21014800, 52221400));
    EXPECT_EQ(trace->Points()[4].point, MapPoint(21006700, 52231800));
    EXPECT_TRUE(nav->DistanceEdit->text().endsWith(QStringLiteral(" km")));
    EXPECT_NE(nav->DistanceEdit->text(), QStringLiteral("0.0 km"));

    manager.ViewArea(20990000, 52235000, 21030000, 52215000);
    const QImage after = Picture();
    int changed = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            changed += before.pixel(x, y) != after.pixel(x, y);
    // More than 50 changed pixels counts as the route drawn on the map.
    EXPECT_GT(changed, 50) << "the route shows on the map";

    // New navigation empties the manager's trace. The pointer taken earlier is read again and must
    // show no points.
    nav->NewNavigationButton->click();
    EXPECT_EQ(trace->PointCount(), 0);
}

TEST_F(PanelDialogs, ThePanelOpensTheDialogsFromItsPopupMenu)
{
    // A panel of its own, with its own manager and dialogs, since the test inspects the panel's
    // popup menu.
    TMapFramePanel own;
    own.SetMapPath(MapText(dir.path().toLocal8Bit().constData()));
    own.SetMainMap("miasto.map");
    ASSERT_TRUE(own.GetMapManager()->IsMapLoaded());
    auto action = [&own](const QString &caption) { return MenuItems::Captioned(own.PopupMenu(), caption); };
    EXPECT_NE(action(QString::fromUtf8("Obiekt użytkownika")), nullptr);
    // Without a navigation server the menu has no item for adding a route point. It appears once
    // SetNavigationServer is called.
    EXPECT_EQ(action(QStringLiteral("Dodaj punkt nawigacyjny")), nullptr);
    own.SetNavigationServer(QStringLiteral("127.0.0.1"), server.port());
    QAction *add = action(QStringLiteral("Dodaj punkt nawigacyjny"));
    ASSERT_NE(add, nullptr);
    add->trigger();
    TVclMapNavigationForm *nav = own.GetDialogs()->NavigationForm();
    EXPECT_TRUE(nav->isVisible());
    ASSERT_EQ(nav->RoutePoints().size(), 1u);
    EXPECT_FALSE(nav->RoutePoints()[0].city.isEmpty()) << "described by the server";
    // Closes the form so it is not left showing when the panel goes.
    nav->CloseButtonClick();
}

TEST_F(PanelDialogs, UserObjectPutAtTheCentreIsFoundThereAgainAndDeleted)
{
    TVclMapPushPinForm *form = dialogs->PushPinForm();
    const MapPoint size = manager.GetScreenSize();
    const MapPoint centre(size.x / 2, size.y / 2);
    // Two rounds, each through the same delayed click. OK puts the object at the screen centre,
    // and Delete on the next showing removes it again.
    for (const char *button : {"OkButton", "DeleteButton"}) {
        QTimer::singleShot(50, form, [form, button]() {
            form->EText->setText(QStringLiteral("Magazyn"));
            form->CCategory->setEditText(QStringLiteral("Magazyny"));
            form->findChild<QPushButton *>(QLatin1String(button))->click();
        });
        dialogs->PutPushPin();
        if (std::string(button) == "OkButton") {
            ASSERT_EQ(db.GetRecordCount(), 1);
            EXPECT_EQ(QString::fromLatin1(db.GetRecord(0).text.c_str()), QStringLiteral("Magazyn"));
            EXPECT_EQ(QString::fromLatin1(db.GetCategoryName(db.GetRecord(0).category)), QStringLiteral("Magazyny"));
            EXPECT_NE(manager.FindPushpinAtScreen(centre), -1) << "shown on the map where it was put";
        }
    }
    EXPECT_EQ(db.GetRecordCount(), 0);
    EXPECT_EQ(manager.FindPushpinAtScreen(centre), -1);
    // The modified flag stays set after an add followed by a delete.
    EXPECT_TRUE(db.modified);
}

TEST_F(PanelDialogs, EnterOnTheNextUserObjectDeletesNothingAfterADeleteByTheMouse)
{
    // User objects "1" to "4" side by side; the panel shows the same dialog
    // for each.
    const MapPoint size = manager.GetScreenSize();
    std::vector<MapPoint> pixels;
    for (int i = 1; i <= 4; ++i) {
        // Objects at 1/5 to 4/5 of the width at mid height. For a 400-pixel-wide screen that is x
        // = 80, 160, 240 and 320.
        const MapPoint pixel(size.x * i / 5, size.y / 2);
        const MapPoint g = manager.ScreenToGps(pixel);
        MapPushpinRecord r;
        r.lon = g.x;
        r.lat = g.y;
        r.text = MapText(std::to_string(i).c_str());
        ASSERT_TRUE(manager.AddPushpin(r));
        pixels.push_back(pixel);
    }
    TVclMapPushPinForm *form = dialogs->PushPinForm();
    // "Usuń" clicked on 1 and 3, Enter pressed on 2 and 4.
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Run shows the dialog through the first callback, acts on it through the second, and
        // returns the widget that had focus and the default button at the start of the showing.
        const DialogShowings::Start start = DialogShowings::Run(
            form, [&] { dialogs->PopupPushPin(pixels[i]); },
            [&] {
                // Odd i (objects 2 and 4) get Enter, and even i (objects 1 and 3) get a mouse
                // click on Delete.
                if (i % 2)
                    DialogShowings::Key(form, Qt::Key_Return);
                else
                    DialogShowings::Click(form->DeleteButton);
            });
        // Even right after a delete by the mouse, each showing must start at EText with OK as the
        // default. Enter on the next object then confirms instead of deleting.
        EXPECT_EQ(start.focus.toStdString(), "EText") << "showing " << i + 1;
        EXPECT_EQ(start.defaultButton.toStdString(), "OkButton") << "showing " << i + 1;
    }
    QStringList deleted;
    for (const char *text : {"1", "2", "3", "4"}) {
        bool kept = false;
        for (int r = 0; r < db.GetRecordCount(); ++r)
            kept = kept || std::string(db.GetRecord(r).text.c_str()) == text;
        if (!kept)
            deleted << QLatin1String(text);
    }
    EXPECT_EQ(deleted.join(QLatin1Char(' ')).toStdString(), "1 3");
}

TEST_F(PanelDialogs, EveryDialogOfThePanelStartsEachShowingAtItsFirstFieldWithOkForEnter)
{
    TMapFramePanel own;
    own.SetMapPath(MapText(dir.path().toLocal8Bit().constData()));
    own.SetMainMap("miasto.map");
    ASSERT_TRUE(own.GetMapManager()->IsMapLoaded());
    own.SetGeodecodeServer(QStringLiteral("127.0.0.1"), server.port());
    own.SetNavigationServer(QStringLiteral("127.0.0.1"), server.port());
    TMapPanelDialogs *d = own.GetDialogs();
    // Two places fill the text-search result dialog, and two plans fill the plan selection.
    MapList<MapInterface::Place> places;
    places.push_back({MapText("Warszawa"), MapText("mazowieckie"), MapPoint(21000000, 52230000)});
    places.push_back({MapText("Warszawa"), MapText("mazowieckie"), MapPoint(21010000, 52220000)});
    MapList<MapText> plans;
    plans.push_back(MapText("Plan A"));
    plans.push_back(MapText("Plan B"));

    struct Case
    {
        const char *legend;
        QDialog *dialog;
        std::function<void()> command;
        // Clicked with the mouse on the first showing: the button that
        // closes it other than OK, or one that works inside it.
        std::function<QWidget *()> firstClick;
        const char *firstField;
        const char *okButton;  // "" when Enter has a meaning of its own
        // Closes the second showing: Enter, or Escape where Enter starts work.
        int closingKey;
    };
    const Case cases[] = {
        {"user object", d->PushPinForm(), [&] { d->PutPushPin(); },
         [&] { return d->PushPinForm()->DeleteButton; }, "EText", "OkButton", Qt::Key_Return},
        {"destination search", d->SearchDestForm(), [&] { d->SearchDestination(); },
         [&] { return d->SearchDestForm()->CancelButton; }, "Country", "", Qt::Key_Escape},
        {"categories", d->CategoriesForm(), [&] { d->PushPinCategoryForm(); },
         [&] { return d->CategoriesForm()->CancelButton; }, "StringGrid", "OK", Qt::Key_Return},
        {"text search result", d->SearchTextForm(), [&] { d->ShowFoundPlaces(places, MapText("Warszawa")); },
         [&] { return d->SearchTextForm()->CancelButton; }, "StringGrid", "ChooselButton", Qt::Key_Return},
        {"route", d->NavigationForm(), [&] { d->ShowNavigationForm(); },
         [&] { return d->NavigationForm()->QuickestRouteRadioButton; }, "NaviPointsList", "SearchButton",
         Qt::Key_Escape},
        {"plan selection", d->SelectPlanForm(),
         [&] {
             d->SelectPlanForm()->SetPlans(plans);
             d->SelectPlanForm()->exec();
         },
         [&] { return d->SelectPlanForm()->CancelButton; }, "ListBox", "OkButton", Qt::Key_Return},
        {"map tree", d->MapTreeForm(), [&] { own.ShowMapTree(); }, [&] { return d->MapTreeForm()->CancelButton; },
         "MapTree", "CloseButton", Qt::Key_Return},
        {"display settings", d->DisplaySettingsForm(), [&] { own.DisplaySettings(); },
         [&] { return d->DisplaySettingsForm()->Button2; }, "Radio1", "Button1", Qt::Key_Return},
    };
    // Each dialog is shown twice. The first showing is closed by the mouse on a button other than
    // OK, so the second showing proves that focus and the default button are reset at the start of
    // every showing.
    for (const Case &c : cases) {
        const int records = db.GetRecordCount();
        DialogShowings::Run(c.dialog, c.command, [&] { DialogShowings::Click(c.firstClick()); });
        const DialogShowings::Start second =
            DialogShowings::Run(c.dialog, c.command, [&] { DialogShowings::Key(c.dialog, c.closingKey); });
        EXPECT_EQ(second.focus.toStdString(), c.firstField) << c.legend;
        EXPECT_EQ(second.defaultButton.toStdString(), c.okButton) << c.legend;
        if (c.closingKey == Qt::Key_Return) {
            // Enter must close the dialog accepted, with result 1.
            EXPECT_EQ(c.dialog->result(), 1) << c.legend << ": Enter is OK";
        }
        if (c.dialog == d->PushPinForm()) {
            // Counted before both showings: Delete on the first showing adds no record, and Enter
            // on the second adds exactly one.
            EXPECT_EQ(db.GetRecordCount(), records + 1) << "Enter confirms the new object";
        }
    }
}
