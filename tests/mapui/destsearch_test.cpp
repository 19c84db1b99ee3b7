// Destination search and the list of found places, against the stand-in
// navigation server run as a real process; a silent server waited for in the
// progress window, with its Stop, by the search and by the route dialog's
// description of a point.
#include "connection/WaitNest.h"
#include "connection/ui/ConnProgressForm.h"
#include "mapui/VclMapNavigationForm.h"
#include "mapui/VclMapSearchDestForm.h"
#include "mapui/VclMapSearchTextForm.h"
#include "tests/support/HostileHttpPeer.h"
#include "tests/support/PythonPeer.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"
#include "tests/support/map/QuietRouteMap.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The polls that OnNextModal starts end, run or not, with the scope of the
// case that started them, so no step outlives what it refers to.
QObject *&Scope()
{
    static QObject *scope = nullptr;
    return scope;
}

struct CaseScope
{
    CaseScope() { Scope() = &object; }
    ~CaseScope() { Scope() = nullptr; }
    QObject object;
};

// Runs `step` on the next modal dialog that shows up (of that object name,
// when one is given).
void OnNextModal(std::function<void(QWidget *)> step, const QString &name = QString())
{
    auto *timer = new QTimer(Scope());
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, step, name]() {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || (!name.isEmpty() && modal->objectName() != name))
            return;
        timer->stop();
        timer->deleteLater();
        step(modal);
    });
    timer->start();
}

// A navigation server that takes requests and never answers, and the
// connection's progress window over a main window, where the waits for it
// show. Messages are taken, not shown.
struct SilentNavServer
{
    SilentNavServer() { progress.SetMainWindow(&mainWindow); }

    ScriptedPrompt prompt;
    HostileHttpPeer silent{HostileHttpPeer::Behaviour::Silent};
    QWidget mainWindow;
    TConnProgressForm progress;
};

// A wait for a silent navigation server as the user ends it: the progress
// window shows over the disabled main window, a while passes, and Stop is
// clicked there. Made for each case, just before its request; a timer
// counts its ticks meanwhile.
struct StoppedSilentWait
{
    explicit StoppedSilentWait(SilentNavServer &server)
        : nav(server), requestsBefore(server.silent.requests())
    {
        QObject::connect(&tick, &QTimer::timeout, [this] {
            if (WaitNest::Depth() > 0)
                ++ticks;
        });
        tick.start(20);
        clock.start();
    }
    StoppedSilentWait(const StoppedSilentWait &) = delete;
    StoppedSilentWait &operator=(const StoppedSilentWait &) = delete;

    // The step for the progress window once it shows.
    void StopWhenShown(QWidget *window)
    {
        waitShown = window == &nav.progress && !nav.mainWindow.isEnabled();
        // A while of waiting, then a click on Stop as the user does it: once
        // the request is at the server and the timer has been seen to go on
        // firing. A fixed while is not enough on a loaded machine, where the
        // request may still be on its way (and the timer has fired once or
        // twice) after 300 ms.
        TestEnv::waitFor([this] { return nav.silent.requests() > requestsBefore && ticks >= 5; }, 10000);
        sinceStop.start();
        QTest::mouseClick(nav.progress.StopB, Qt::LeftButton);
    }

    // What every stopped wait leaves: it ended at once, the program's events
    // were handled all through it, one attempt only, no message, and the
    // progress window gone.
    void Check() const
    {
        EXPECT_TRUE(waitShown);
        ASSERT_TRUE(sinceStop.isValid());
        EXPECT_LT(sinceStop.elapsed(), 1000);
        EXPECT_LT(clock.elapsed(), 12000);
        // The timer went on firing all through the wait (none at all were
        // the wait to hold the program's events).
        EXPECT_GE(ticks, 5);
        EXPECT_EQ(nav.silent.requests(), requestsBefore + 1);
        EXPECT_EQ(nav.prompt.count(), 0);
        EXPECT_FALSE(nav.progress.isVisible());
        EXPECT_TRUE(nav.mainWindow.isEnabled());
    }

    SilentNavServer &nav;
    const int requestsBefore;
    int ticks = 0;
    QTimer tick;
    QElapsedTimer clock;
    QElapsedTimer sinceStop;
    bool waitShown = false;
};

class DestSearch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        form.AddServer(QStringLiteral("127.0.0.1"), server.port());
    }
    PythonPeer server{QStringLiteral("tools/nav_server/nav_server.py")};
    TVclMapSearchDestForm form;
};

} // namespace

TEST_F(DestSearch, StreetNameWithOneMatchClosesWithTheAddress)
{
    CaseScope scope;
    EXPECT_EQ(form.PageControl->currentWidget(), form.TabAddress);
    EXPECT_EQ(form.PageControl->indexOf(form.TabAddress), 0);
    OnNextModal([this](QWidget *) {
        form.City->setText(QStringLiteral("Warszawa"));
        form.Street->setText(QString::fromUtf8("Puławska"));
        form.OkButton->click();
    });
    form.exec();
    EXPECT_EQ(form.resultKind, TVclMapSearchDestForm::ResultAddress);
    EXPECT_EQ(form.GetAddress().street, QString::fromUtf8("Puławska"));
    EXPECT_EQ(form.GetAddress().city, QStringLiteral("Warszawa"));
    EXPECT_EQ(form.GetAddress().point, MapPoint(21021000, 52195000));
    EXPECT_EQ(server.pathAndQuery(0), std::string("/locFull?cn=&tn=Warszawa&sn=Pu%C5%82awska&an=&bn="));
}

TEST_F(DestSearch, SeveralMatchesAreChosenFromTheList)
{
    struct Case { const char *legend; const char *button; int row; int kind; const char *city; };
    const Case cases[] = {
        {"second row chosen", "ChooselButton", 1, TVclMapSearchDestForm::ResultAddress, "Piaseczno"},
        {"list cancelled: the dialog stays open, then Cancel", "CancelButton", 0,
         TVclMapSearchDestForm::ResultCancelled, ""},
        {"list closed through its frame counts as cancelled", nullptr, 0, TVclMapSearchDestForm::ResultCancelled, ""},
    };
    for (const Case &c : cases) {
        CaseScope scope;
        form.City->clear();
        form.Street->setText(QString::fromUtf8("Puławska"));
        form.chosenAddress = ClientNavAddress();
        bool listShown = false;
        OnNextModal([&](QWidget *) {
            OnNextModal([&](QWidget *list) {
                listShown = true;
                auto *grid = list->findChild<QTableWidget *>(QStringLiteral("StringGrid"));
                EXPECT_EQ(grid->rowCount(), 2) << c.legend;
                EXPECT_EQ(grid->item(1, 1)->text(), QString::fromUtf8("Puławska")) << c.legend;
                EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("Polska;mazowieckie;Warszawa;Piaseczno"));
                grid->setCurrentCell(c.row, 0);
                if (c.button)
                    list->findChild<QPushButton *>(QLatin1String(c.button))->click();
                else
                    static_cast<QDialog *>(list)->reject();
            }, QStringLiteral("VclMapSearchTextForm"));
            form.SearchButton->click();
            // Still open after a cancelled list: cancel it.
            if (form.isVisible())
                form.CancelButton->click();
        });
        form.exec();
        EXPECT_TRUE(listShown) << c.legend;
        EXPECT_EQ(form.resultKind, c.kind) << c.legend;
        EXPECT_EQ(form.GetAddress().city, QString::fromUtf8(c.city)) << c.legend;
    }
}

TEST_F(DestSearch, ServerRefusalIsShownAndOkDoesNotReuseAnOldAddress)
{
    ScriptedPrompt prompt;
    CaseScope scope;
    form.chosenAddress.city = QStringLiteral("old");
    OnNextModal([this](QWidget *) {
        form.City->setText(QStringLiteral("Nigdzie"));
        form.Street->clear();
        form.OkButton->click();  // nothing found: stays open
        EXPECT_TRUE(form.isVisible());
        form.reject();
    });
    form.exec();
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(prompt.last().text, QStringLiteral("Nie znaleziono"));
    EXPECT_EQ(prompt.last().caption, QString::fromUtf8("Błąd"));
    EXPECT_EQ(form.resultKind, TVclMapSearchDestForm::ResultCancelled);
}

TEST_F(DestSearch, AskButtonsFillOneEdit)
{
    form.Country->setText(QStringLiteral("Polska"));
    form.City->setText(QStringLiteral("Pruszków"));
    form.AskCityButton->click();
    EXPECT_EQ(form.City->text(), QString::fromUtf8("Pruszków"));
    EXPECT_EQ(server.pathAndQuery(0), std::string("/locFull?cn=Polska&tn=Pruszk%C3%B3w&sn=&an=&bn="));
    form.Street->setText(QStringLiteral("Kraszewskiego"));
    form.AskStreetButton->click();
    EXPECT_EQ(form.Street->text(), QStringLiteral("Kraszewskiego"));
    EXPECT_EQ(server.pathAndQuery(1), std::string("/locFull?cn=Polska&tn=Pruszk%C3%B3w&sn=Kraszewskiego&an=&bn="));
}

// A navigation server that takes the request and never answers: every
// search of the dialog (Search, OK, the Ask buttons) waits in the progress
// window, over the modal dialog, while the program's events go on being
// handled; Stop, clicked there, ends both attempts at once and leaves the
// dialog open as it was, with no message.
TEST(DestSearchDialog, ASilentServerIsWaitedForWithAStop)
{
    SilentNavServer nav;
    TVclMapSearchDestForm form;
    form.AddServer(QStringLiteral("127.0.0.1"), nav.silent.port());
    form.City->setText(QStringLiteral("Warszawa"));
    form.chosenAddress.city = QStringLiteral("earlier");

    const struct
    {
        const char *legend;
        QAbstractButton *button;
    } cases[] = {
        {"Search", form.SearchButton},
        {"OK", form.OkButton},
        {"ask for the city", form.AskCityButton},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        CaseScope scope;
        StoppedSilentWait wait(nav);
        bool stillOpen = false;
        OnNextModal([&](QWidget *) {
            OnNextModal([&](QWidget *window) { wait.StopWhenShown(window); }, QStringLiteral("ConnProgressForm"));
            QTest::mouseClick(c.button, Qt::LeftButton);
            stillOpen = form.isVisible();
            form.reject();
        }, QStringLiteral("VclMapSearchDestForm"));
        form.exec();
        ASSERT_NO_FATAL_FAILURE(wait.Check());
        // Nothing changed: no address, the edit as typed, the dialog still
        // open until it was closed.
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(form.resultKind, TVclMapSearchDestForm::ResultCancelled);
        EXPECT_EQ(form.chosenAddress.city, QStringLiteral("earlier"));
        EXPECT_EQ(form.City->text(), QStringLiteral("Warszawa"));
    }
}

// The route dialog's description of a new point (the map centre from its
// button, a point picked from the map's popup menu) waits for the same
// silent server in the same way; Stop adds no point and shows no message.
TEST(DestSearchDialog, ARoutePointsDescriptionIsWaitedForWithAStop)
{
    SilentNavServer nav;
    QuietRouteMap panel;
    TVclMapNavigationForm form(nullptr, &panel);
    form.AddServer(QStringLiteral("127.0.0.1"), nav.silent.port());
    ClientNavAddress first;
    first.city = QStringLiteral("Warszawa");
    form.AddAddress(first);
    form.show();

    const struct
    {
        const char *legend;
        std::function<void()> add;
    } cases[] = {
        {"the map centre", [&] { QTest::mouseClick(form.AddMapSpeedButton, Qt::LeftButton); }},
        // As the panel's popup command asks it.
        {"a point picked on the map", [&] { EXPECT_FALSE(form.AddMapPoint(21003000, 52227500)); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        CaseScope scope;
        StoppedSilentWait wait(nav);
        OnNextModal([&](QWidget *window) { wait.StopWhenShown(window); }, QStringLiteral("ConnProgressForm"));
        c.add();
        ASSERT_NO_FATAL_FAILURE(wait.Check());
        ASSERT_EQ(form.RoutePoints().size(), 1u);
        EXPECT_EQ(form.RoutePoints()[0].city, QStringLiteral("Warszawa"));
        EXPECT_TRUE(form.isVisible());
    }
}

// The same wait with a server that answers: the point comes with its
// description and the progress window goes away.
TEST(DestSearchDialog, ARoutePointsDescriptionAnsweredDuringTheWaitIsAdded)
{
    PythonPeer server(QStringLiteral("tools/nav_server/nav_server.py"));
    ASSERT_TRUE(server.start());
    QWidget mainWindow;
    TConnProgressForm progress;
    progress.SetMainWindow(&mainWindow);
    QuietRouteMap panel;
    TVclMapNavigationForm form(nullptr, &panel);
    form.AddServer(QStringLiteral("127.0.0.1"), server.port());
    form.show();
    ASSERT_TRUE(form.AddMapPoint(21003000, 52227500));
    ASSERT_EQ(form.RoutePoints().size(), 1u);
    EXPECT_EQ(form.RoutePoints()[0].city, QString::fromUtf8("Warszawa, ul. Aleje Jerozolimskie"));
    EXPECT_FALSE(progress.isVisible());
    EXPECT_TRUE(mainWindow.isEnabled());
}

TEST(DestSearchDialog, PositionPage)
{
    struct Case { const char *lat; const char *lon; bool ok; MapPoint point; };
    const Case cases[] = {
        {"52,25", "21,0125", true, {21012500, 52250000}},
        {"-5", "21", true, {21000000, -5000000}},
        {"52.5", "21", true, {21000000, 52000000}},
        {"181", "21", false, {21000000, 0}},
        {"", "21", false, {21000000, 0}},
    };
    for (const Case &c : cases) {
        ScriptedPrompt prompt;
        TVclMapSearchDestForm form;
        CaseScope scope;
        EXPECT_EQ(form.PageControl->indexOf(form.TabAddress), -1) << "no address page without a server";
        form.PageControl->setCurrentWidget(form.TabPosition);
        form.ELat->setText(QLatin1String(c.lat));
        form.ELon->setText(QLatin1String(c.lon));
        OnNextModal([&form](QWidget *) {
            form.OkButton->click();
            if (form.isVisible())
                form.reject();
        });
        form.exec();
        EXPECT_EQ(form.resultKind, c.ok ? 1 : 2) << c.lat;
        EXPECT_EQ(prompt.count(), c.ok ? 0 : 1) << c.lat;
        if (!c.ok) {
            EXPECT_EQ(prompt.last().icon, Prompt::Icon::Warning);
        }
        EXPECT_EQ(form.GetPosition(), c.point) << c.lat;
        EXPECT_EQ(form.IsPositionEmpty(), QLatin1String(c.lat).isEmpty()) << c.lat;
    }
}

TEST(DestSearchDialog, ScaleIndex)
{
    TVclMapSearchDestForm form;
    const struct { int item; const char *typed; int index; } cases[] = {
        {0, nullptr, 0}, {1, nullptr, 1}, {10, nullptr, 10}, {11, nullptr, -1}, {-1, "", -1},
        {-1, "100", 6}, {-1, "1024", 10}, {-1, "0", -1}, {-1, "abc", -1}, {-1, "-4", -1},
    };
    for (const auto &c : cases) {
        form.CScale->setCurrentIndex(c.item);
        if (c.typed)
            form.CScale->setEditText(QLatin1String(c.typed));
        EXPECT_EQ(form.GetScaleIndex(), c.index) << c.item << (c.typed ? c.typed : "");
    }
}

TEST(DestSearchDialog, RecentTextsAndTheResetOnOpening)
{
    TVclMapSearchDestForm form;
    form.PageControl->setCurrentWidget(form.TabText);
    auto run = [&form](const QString &text) {
        CaseScope scope;
        OnNextModal([&form, text](QWidget *) {
            form.CText->setEditText(text);
            form.OkButton->click();
        });
        form.exec();
    };
    run(QStringLiteral("  Dworzec "));
    EXPECT_EQ(form.resultKind, TVclMapSearchDestForm::ResultText);
    EXPECT_EQ(form.searchText, QStringLiteral("Dworzec"));
    run(QStringLiteral("  Dworzec "));
    EXPECT_EQ(form.CText->count(), 1);
    for (int i = 0; i < 11; ++i)
        run(QStringLiteral("t%1").arg(i));
    EXPECT_EQ(form.CText->count(), 10);
    EXPECT_EQ(form.CText->itemText(0), QStringLiteral("t10"));
    EXPECT_EQ(form.CText->itemText(9), QStringLiteral("t1"));
    // Closed through the frame: cancelled, not the text of the last run.
    CaseScope scope;
    OnNextModal([&form](QWidget *) { form.reject(); });
    form.exec();
    EXPECT_EQ(form.resultKind, TVclMapSearchDestForm::ResultCancelled);
}

TEST(SearchTextDialog, EntriesByKind)
{
    ClientNavAddress a;
    a.country = QStringLiteral("Polska");
    a.region = QStringLiteral("R");
    a.district = QStringLiteral("D");
    a.city = QStringLiteral("C");
    a.street = QStringLiteral("S");
    a.text = QStringLiteral("T");
    a.point = {1, 2};
    const struct { int kind; int number; const char *first; const char *second; } cases[] = {
        {1, 0, "", "Polska"},       {4, 0, "Polska;R;D", "C"},     {5, 0, "Polska;R;D;C", "S"},
        {9, 12, "Polska;R;D;C", "S 12"}, {9, 0, "Polska;R;D;C", "S"}, {10, 0, "Polska;R;D;C;S", "T"},
        {7, 0, "", ""},
    };
    for (const auto &c : cases) {
        a.number = c.number;
        const FindPointDesc e = TVclMapSearchTextForm::EntryOfAddress(a, c.kind);
        EXPECT_EQ(e.first, QLatin1String(c.first)) << c.kind;
        EXPECT_EQ(e.second, QLatin1String(c.second)) << c.kind;
        EXPECT_EQ(e.point, MapPoint(1, 2));
    }
}

TEST(SearchTextDialog, OnlyAChosenExistingRowIsAnswered)
{
    TVclMapSearchTextForm list;
    const std::vector<FindPointDesc> three = {{"a", "1", {1, 1}}, {"b", "2", {2, 2}}, {"c", "3", {3, 3}}};
    struct Case { const char *legend; std::vector<FindPointDesc> entries; int row; const char *button; int chosen; };
    const Case cases[] = {
        {"third row chosen", three, 2, "ChooselButton", 2},
        {"view", three, 1, "ViewButton", -1},
        {"frame after a choice in the previous run", three, 1, nullptr, -1},
        {"empty list, its one empty row chosen", {}, 0, "ChooselButton", -1},
    };
    for (const Case &c : cases) {
        CaseScope scope;
        list.SetFindPoints(c.entries, QStringLiteral("x"));
        OnNextModal([&](QWidget *) {
            EXPECT_EQ(list.StringGrid->currentRow(), 0) << c.legend;
            EXPECT_EQ(list.StringGrid->rowCount(), std::max<int>(1, int(c.entries.size())));
            list.StringGrid->setCurrentCell(c.row, 0);
            if (c.button)
                list.findChild<QPushButton *>(QLatin1String(c.button))->click();
            else
                list.reject();
        });
        list.exec();
        EXPECT_EQ(list.ChosenEntry(), c.chosen) << c.legend;
    }
}
