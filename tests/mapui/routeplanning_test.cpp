// Route planning against the stand-in navigation server run as a real
// process: points collected, the request on its own thread, the answer
// reordering the points, the distance and the navigation trace on the map.
#include "mapui/VclMapNavigationForm.h"
#include "mapui/VclMapSearchDestForm.h"
#include "tests/support/CutHttpAnswers.h"
#include "tests/support/HostileHttpPeer.h"
#include "tests/support/PythonPeer.h"
#include "tests/support/ScriptedPrompt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The map panel as the dialog sees it: keeps the navigation trace and the
// centre cross, and counts the display brackets.
class RecordingPanel : public TNavigationMapHost
{
public:
    void DisableDisplay() override { ++disabled; }
    void EnableDisplay() override { ++enabled; }
    void ClearNavTrace() override { trace.clear(); }
    void AddPointToNavTrace(MapPoint p) override { trace.push_back(p); }
    MapPoint GetCenterGps() override { return centre; }
    void SetCenterGps(MapPoint p, bool) override { centre = p; }
    bool GetCenterCross() override { return cross; }
    void SetCenterCross(bool on) override { cross = on; }
    TVclMapSearchDestForm *SearchDestForm() override { return nullptr; }

    std::vector<MapPoint> trace;
    MapPoint centre{21011000, 52229000};
    bool cross = false;
    int disabled = 0;
    int enabled = 0;
};

ClientNavAddress Place(const char *street, MapPoint p)
{
    ClientNavAddress a;
    a.country = QStringLiteral("Polska");
    a.city = QStringLiteral("Warszawa");
    a.street = QString::fromUtf8(street);
    a.point = p;
    return a;
}

bool WaitIdle(TVclMapNavigationForm &form, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (form.IsBusy() && t.elapsed() < ms)
        QTest::qWait(20);
    return !form.IsBusy();
}

const MapPoint A{21011000, 52229000};   // Marszałkowska
const MapPoint B{20811000, 52170000};   // Pruszków, far west
const MapPoint C{21003000, 52227500};   // Aleje Jerozolimskie, next to A

} // namespace

TEST(RoutePlanning, DistanceTextIsWholeKilometresAndTruncatedTenths)
{
    const struct { int32_t metres; const char *text; } cases[] = {
        {12345, "12.3 km"}, {1000, "1.0 km"}, {1999, "1.9 km"}, {100000, "100.0 km"}, {0, "0.0 km"}, {99, "0.0 km"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TVclMapNavigationForm::DistanceText(c.metres), QLatin1String(c.text)) << c.metres;
}

TEST(RoutePlanning, VisitingOrderMustBeAPermutationOfThePointsSent)
{
    const struct { std::vector<int32_t> order; size_t count; bool ok; } cases[] = {
        {{2, 0, 1}, 3, true}, {{}, 0, true}, {{0, 0, 1}, 3, false}, {{0, 1}, 3, false},
        {{0, 1, 3}, 3, false}, {{-1, 0, 1}, 3, false}, {{0, 1, 2, 0}, 3, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TVclMapNavigationForm::IsPermutation(c.order, c.count), c.ok) << c.order.size();
}

TEST(RoutePlanning, ThreePointsOptimisedDrawnAndMeasured)
{
    PythonPeer server(QStringLiteral("tools/nav_server/nav_server.py"));
    ASSERT_TRUE(server.start());
    RecordingPanel panel;
    TVclMapNavigationForm form(nullptr, &panel);
    form.AddServer(QStringLiteral("127.0.0.1"), server.port());
    form.show();
    EXPECT_TRUE(panel.cross) << "the centre cross is on while planning";
    form.AddAddress(Place("Marszałkowska", A));
    form.AddAddress(Place("Kraszewskiego", B));
    form.AddAddress(Place("Aleje Jerozolimskie", C));
    form.OptimiseCheckBox->setChecked(true);
    form.ShortestRouteRadioButton->setChecked(true);
    form.SearchButton->click();
    EXPECT_TRUE(form.IsBusy());
    EXPECT_FALSE(form.SearchButton->isEnabled());
    EXPECT_FALSE(form.NaviPointsList->isEnabled());
    ASSERT_TRUE(WaitIdle(form));

    EXPECT_EQ(server.pathAndQuery(0), std::string("/tsp?np=3&px0=21011000&py0=52229000&px1=20811000&py1=52170000"
                                               "&px2=21003000&py2=52227500&wp=0&op="));
    // The server visits the near point first: A, C, B.
    ASSERT_EQ(form.RoutePoints().size(), 3u);
    EXPECT_EQ(form.RoutePoints()[0].point, A);
    EXPECT_EQ(form.RoutePoints()[1].point, C);
    EXPECT_EQ(form.RoutePoints()[2].point, B);
    // The point selected before (the last added, C) stays selected at its
    // new place: "Usuń punkt" then takes that point, not the one the new
    // order put where it stood.
    const int selected = form.SelectedIndex();
    ASSERT_GE(selected, 0);
    EXPECT_EQ(form.RoutePoints()[size_t(selected)].point, C)
        << "the selection stayed at index " << selected << " while its point moved";
    // The trace is the server's polyline: every stop and a midpoint between.
    ASSERT_EQ(panel.trace.size(), 5u);
    EXPECT_EQ(panel.trace[0], A);
    EXPECT_EQ(panel.trace[2], C);
    EXPECT_EQ(panel.trace[4], B);
    EXPECT_EQ(panel.disabled, panel.enabled);
    // The distance is the server's length in the dialog's form.
    ClientNavInterface client;
    client.AddServer(QStringLiteral("127.0.0.1"), server.port());
    NavigationRoute route;
    ASSERT_NE(client.GetTspRoute({A, B, C}, 0, true, route).status, 0);
    EXPECT_GT(route.length, 10000);
    EXPECT_EQ(form.DistanceEdit->text(), TVclMapNavigationForm::DistanceText(route.length));
    EXPECT_TRUE(form.SearchButton->isEnabled());
    form.DeleteNavigationPointButton->click();
    ASSERT_EQ(form.RoutePoints().size(), 2u);
    EXPECT_EQ(form.RoutePoints()[0].point, A);
    EXPECT_EQ(form.RoutePoints()[1].point, B);
}

// Every failed answer says why in the error box, keeps the point order and
// leaves the distance and the map's route empty.
TEST(RoutePlanning, FailedAnswersKeepThePointOrderAndSayWhy)
{
    const struct { const char *legend; QStringList options; QString text; } cases[] = {
        {"status 0 with the server's reason", {QStringLiteral("--status-zero")},
         QString::fromUtf8("Nie można wyznaczyć trasy")},
        {"status 0 without a reason", {QStringLiteral("--empty-reason")}, ClientNavInterface::NoServerMessage()},
        {"an order that repeats a point", {QStringLiteral("--bad-order")},
         QString::fromUtf8("Serwer nawigacji zwrócił błędną kolejność punktów trasy. Trasa nie została wyznaczona.")},
    };
    for (const auto &c : cases) {
        PythonPeer server(QStringLiteral("tools/nav_server/nav_server.py"));
        ASSERT_TRUE(server.start(c.options));
        ScriptedPrompt prompt;
        RecordingPanel panel;
        TVclMapNavigationForm form(nullptr, &panel);
        form.AddServer(QStringLiteral("127.0.0.1"), server.port());
        form.show();
        form.AddAddress(Place("Marszałkowska", A));
        form.AddAddress(Place("Kraszewskiego", B));
        form.AddAddress(Place("Aleje Jerozolimskie", C));
        form.OptimiseCheckBox->setChecked(true);
        form.SearchButton->click();
        ASSERT_TRUE(WaitIdle(form)) << c.legend;
        ASSERT_EQ(form.RoutePoints().size(), 3u) << c.legend;
        EXPECT_EQ(form.RoutePoints()[1].point, B) << c.legend;
        EXPECT_EQ(form.RoutePoints()[2].point, C) << c.legend;
        ASSERT_EQ(prompt.count(), 1) << c.legend;
        EXPECT_EQ(prompt.last().text, c.text) << c.legend;
        EXPECT_EQ(prompt.last().caption, QString::fromUtf8("Błąd")) << c.legend;
        EXPECT_TRUE(panel.trace.empty()) << c.legend;
        EXPECT_TRUE(form.DistanceEdit->text().isEmpty()) << c.legend;
        EXPECT_TRUE(form.SearchButton->isEnabled()) << c.legend;
    }
}

// A route reply that ends short (the server closing or resetting the
// connection before the reply is whole, or framing it so it cannot be read
// whole): the route's thread ends as soon as its second try has failed, and
// the dialog polling it shows the communication error, the points as they
// were and no trace; it takes the next route.
TEST(RoutePlanning, AReplyCutShortEndsTheRoutesWaitWithTheCommunicationError)
{
    const QByteArray reply = "1;0;1;12345;21011000;52229000;20811000;52170000;";
    for (const ScriptedHttpAnswer &cut : CutHttpAnswers::shortAnswers(reply, 20)) {
        SCOPED_TRACE(cut.legend);
        HostileHttpPeer server(HostileHttpPeer::Behaviour::Scripted);
        server.setScript(cut.pieces, cut.ending);
        ScriptedPrompt prompt;
        RecordingPanel panel;
        TVclMapNavigationForm form(nullptr, &panel);
        form.AddServer(QStringLiteral("127.0.0.1"), server.port());
        form.show();
        form.AddAddress(Place("Marszałkowska", A));
        form.AddAddress(Place("Kraszewskiego", B));
        QElapsedTimer clock;
        clock.start();
        form.SearchButton->click();
        ASSERT_TRUE(WaitIdle(form));
        // Two tries, each at most a pause of the peer's.
        EXPECT_LT(clock.elapsed(), 2 * CutHttpAnswers::PauseMs + 2000);
        ASSERT_EQ(prompt.count(), 1);
        EXPECT_TRUE(prompt.last().text.startsWith(QStringLiteral("Blad komunikacji z serwerem. Sprobuj ponownie.\n")))
            << prompt.last().text.toStdString();
        EXPECT_TRUE(panel.trace.empty());
        EXPECT_TRUE(form.DistanceEdit->text().isEmpty());
        ASSERT_EQ(form.RoutePoints().size(), 2u);
        EXPECT_EQ(form.RoutePoints()[1].point, B);
        EXPECT_TRUE(form.SearchButton->isEnabled());
    }
}

TEST(RoutePlanning, WhileComputingTheDialogRefusesToCloseAndToAddMapPoints)
{
    PythonPeer server(QStringLiteral("tools/nav_server/nav_server.py"));
    ASSERT_TRUE(server.start({QStringLiteral("--tsp-delay"), QStringLiteral("1.5")}));
    RecordingPanel panel;
    TVclMapNavigationForm form(nullptr, &panel);
    form.AddServer(QStringLiteral("127.0.0.1"), server.port());
    form.show();
    form.AddAddress(Place("Marszałkowska", A));
    form.SearchButton->click();
    ASSERT_TRUE(form.IsBusy());
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    {
        ScriptedPrompt prompt;
        EXPECT_FALSE(form.AddMapPoint(C.x, C.y));
        ASSERT_EQ(prompt.count(), 1) << "a point refused while computing is not dropped silently";
        EXPECT_TRUE(prompt.last().text.startsWith(QString::fromUtf8("Trwa wyznaczanie trasy.")));
    }
    EXPECT_EQ(form.RoutePoints().size(), 1u);
    ASSERT_TRUE(WaitIdle(form));
    EXPECT_EQ(server.requests().size(), 1) << "no description request while the worker ran";
    EXPECT_TRUE(form.AddMapPoint(C.x, C.y));
    ASSERT_EQ(form.RoutePoints().size(), 2u);
    EXPECT_EQ(form.RoutePoints()[1].country, QStringLiteral("(21003000, 52227500)"));
    EXPECT_EQ(form.RoutePoints()[1].city, QString::fromUtf8("Warszawa, ul. Aleje Jerozolimskie"));
    EXPECT_TRUE(form.close());
}

TEST(RoutePlanning, DestroyingTheDialogStopsTheRunningRequest)
{
    PythonPeer server(QStringLiteral("tools/nav_server/nav_server.py"));
    ASSERT_TRUE(server.start({QStringLiteral("--tsp-delay"), QStringLiteral("20")}));
    RecordingPanel panel;
    auto *form = new TVclMapNavigationForm(nullptr, &panel);
    form->AddServer(QStringLiteral("127.0.0.1"), server.port());
    form->show();
    form->AddAddress(Place("Marszałkowska", A));
    form->AddAddress(Place("Kraszewskiego", B));
    form->SearchButton->click();
    QElapsedTimer wait;
    wait.start();
    while (server.requests().isEmpty() && wait.elapsed() < 5000)
        QTest::qWait(20);
    ASSERT_EQ(server.requests().size(), 1);
    QElapsedTimer t;
    t.start();
    delete form;
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_TRUE(panel.trace.empty());
}

TEST(RoutePlanning, PointCommandsKeepTheSelection)
{
    RecordingPanel panel;
    TVclMapNavigationForm form(nullptr, &panel);
    form.show();
    const ClientNavAddress p1 = Place("1", {1, 1}), p2 = Place("2", {2, 2}), p3 = Place("3", {3, 3});
    form.AddAddress(p1);
    EXPECT_EQ(form.SelectedIndex(), 0) << "first point selected";
    form.AddAddress(p2);
    form.AddAddress(p3);
    // Second of three selected: the new point becomes the third.
    form.NaviPointsList->setCurrentRow(1);
    form.AddAddress(Place("new", {9, 9}));
    ASSERT_EQ(form.RoutePoints().size(), 4u);
    EXPECT_EQ(form.RoutePoints()[2].street, QStringLiteral("new"));
    EXPECT_EQ(form.SelectedIndex(), 2);
    // Last selected: appended and selected.
    form.NaviPointsList->setCurrentRow(3);
    form.AddAddress(Place("end", {8, 8}));
    EXPECT_EQ(form.SelectedIndex(), 4);
    EXPECT_FALSE(form.MoveNavigationPointDownButton->isEnabled());
    EXPECT_TRUE(form.MoveNavigationPointUpButton->isEnabled());
    form.MoveNavigationPointUpButton->click();
    EXPECT_EQ(form.SelectedIndex(), 3);
    EXPECT_EQ(form.RoutePoints()[3].street, QStringLiteral("end"));
    form.CloneNavigationPointButton->click();
    EXPECT_EQ(form.RoutePoints().size(), 6u);
    EXPECT_EQ(form.SelectedIndex(), 4);
    form.DeleteNavigationPointButton->click();
    EXPECT_EQ(form.SelectedIndex(), 4);
    form.NewNavigationButton->click();
    EXPECT_TRUE(form.RoutePoints().empty());
    form.AddAddress(p1);
    form.DeleteNavigationPointButton->click();
    EXPECT_TRUE(form.RoutePoints().empty());
    EXPECT_EQ(form.SelectedIndex(), -1);
    for (QWidget *w : std::initializer_list<QWidget *>{form.CloneNavigationPointButton, form.DeleteNavigationPointButton,
                                                       form.MoveNavigationPointUpButton,
                                                       form.MoveNavigationPointDownButton})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // Double click centres the map; Close restores the centre cross.
    form.AddAddress(p3);
    form.NaviPointsListDblClick();
    EXPECT_EQ(panel.centre, p3.point);
    form.CloseButtonClick();
    EXPECT_FALSE(panel.cross);
}
