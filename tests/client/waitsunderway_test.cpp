// Waits of the real windows while the link to the monitoring server drops and
// signs in again, and closes asked while they run: the main window signed in
// to the fake server (a real process on loopback, told to close the link
// shortly after every login), the own-engine map panels with their route and
// search dialogs, a navigation server that takes requests and never answers,
// a history window, and the progress window the program shows them in.
#include "client/CSGroupDlg.h"
#include "client/GlobalSettings.h"
#include "common/TextUtil.h"
#include "common/WinRegistry.h"
#include "connection/WaitNest.h"
#include "connection/ui/ConnProgressForm.h"
#include "mapui/VclMapFramePanel.h"
#include "mapui/VclMapNavigationForm.h"
#include "mapui/VclMapPanelDialogs.h"
#include "mapui/VclMapSearchDestForm.h"
#include "offline/CSOfflineDlg.h"
#include "offline/ItineraryData.h"
#include "offline/RecordGridControl.h"
#include "platform/ui/WindowCloseRequests.h"
#include "tests/client/SignedInWindow.h"
#include "tests/support/HostileHttpPeer.h"
#include "tests/support/MenuItems.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int kWaitingTruck = 101;

// "Usuń" of a history window's record menu, opened on the current row.
void deleteFromTheRecordMenu(TCSOfflineForm &history)
{
    MenuItems::RightClickRow(history.RecordGrid, history.RecordGridCtl()->CurrentRow() - 1);
    ASSERT_TRUE(MenuItems::Choose(history.GridRecordPopupMenu, QStringLiteral("Usuń")));
}

class WaitsUnderway : public SignedInWindow
{
protected:
    void SetUp() override
    {
        SignedInWindow::SetUp();
        // The own map engine's panels, with their dialogs.
        m_recordingPanels = TMapFramePanel::SetCreator(nullptr);
    }

    void TearDown() override
    {
        TMapFramePanel::SetCreator(m_recordingPanels);
        SignedInWindow::TearDown();
    }

    // The server and the settings, before the main window is made: the
    // navigation server is the silent one.
    void Prepare(QStringList serverOptions = {})
    {
        ASSERT_TRUE(StartServerAndSettings(std::move(serverOptions)));
        WinRegistry::WriteBool(ClientRegistryKey, QStringLiteral("ServerGeocoder"), true);
        WinRegistry::WriteString(ClientRegistryKey, QStringLiteral("NavigationServerHost"),
                                 QStringLiteral("127.0.0.1"));
        WinRegistry::WriteInteger(ClientRegistryKey, QStringLiteral("NavigationServerPort"), m_nav.port());
    }

    // The main window signed in with the fleet in its table.
    void Open(TCSGroupForm &form)
    {
        ASSERT_TRUE(ShowSignedIn(form));
        m_windows.reset();
        ShowFleet(form);
        ASSERT_GE(ObjectDataStore.GetObject(kWaitingTruck).Row, 1);
        ASSERT_NE(form.MapPanel, nullptr);
        m_prompt.clear();
    }

    HostileHttpPeer m_nav{HostileHttpPeer::Behaviour::Silent};
    TMapFramePanel::Creator m_recordingPanels;
};

// Looks at the progress window and the main window every 50 ms while it
// lives, and counts the looks that found the wait's window gone, not modal,
// or the main window taking input.
class WaitWatch
{
public:
    WaitWatch(TConnProgressForm &progress, QWidget &mainWindow)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, &progress, &mainWindow] {
            if (WaitNest::Depth() == 0)
                return;
            ++looks;
            if (!progress.isVisible() || progress.windowModality() != Qt::ApplicationModal
                || mainWindow.isEnabled())
                ++badLooks;
        });
        m_timer.start(50);
    }
    int looks = 0;
    int badLooks = 0;

private:
    QTimer m_timer;
};

} // namespace

// A point's description in the route dialog and the destination search wait
// for the silent navigation server while the link drops and signs in again
// (each login re-subscribes the table's objects through a wait of its own):
// the progress window stays on screen and modal over the disabled main window
// all through, and its Stop ends the wait.
TEST_F(WaitsUnderway, NavigationWaitsHoldTheirWindowThroughARelogin)
{
    ASSERT_NO_FATAL_FAILURE(Prepare());
    TCSGroupForm form;
    ASSERT_NO_FATAL_FAILURE(Open(form));
    ASSERT_TRUE(form.MapPanel->GetDialogs()->HasNavigationServer());
    // With the fleet in the table, the link moves to a server that closes it
    // half a second after every login.
    FakeServer dropping;
    ASSERT_TRUE(dropping.start({QStringLiteral("--push-interval"), QStringLiteral("0"),
                                QStringLiteral("--drop-after"), QStringLiteral("0.5")}));
    CSConnection *link = CSConnection::Instance();
    link->SetServer(QStringLiteral("127.0.0.1"), dropping.port());
    link->Close();
    ASSERT_TRUE(TestEnv::waitFor(
        [&] { return !dropping.requests(QStringLiteral("SUBSCRIBE")).isEmpty() && link->IsSignedIn(); }, 10000));
    const auto logged = [&dropping](const char *name) {
        return int(dropping.requests(QLatin1String(name)).size());
    };
    TConnProgressForm progress;
    progress.SetMainWindow(&form);
    TMapPanelDialogs *dialogs = form.MapPanel->GetDialogs();
    ASSERT_NE(dialogs, nullptr);

    struct Case
    {
        const char *legend;
        std::function<bool()> wait; // true when the wait did what it asked
    } cases[] = {
        {"a route point's description",
         [&] {
             dialogs->SearchRoute();
             const bool added = dialogs->NavigationForm()->AddMapPoint(21011000, 52229000);
             dialogs->NavigationForm()->hide();
             return added;
         }},
        {"the destination search",
         [&] {
             TVclMapSearchDestForm *search = dialogs->SearchDestForm();
             bool stillOpen = false;
             QTimer::singleShot(50, search, [&] {
                 search->City->setText(QStringLiteral("Warszawa"));
                 search->SearchButtonClick();
                 stillOpen = search->isVisible();
                 search->reject();
             });
             dialogs->SearchDestination();
             return !stillOpen;
         }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.legend);
        const int loginsBefore = logged("LOGIN");
        const int subscribesBefore = logged("SUBSCRIBE");
        const int navBefore = m_nav.requests();
        int loginsDuringWait = 0, subscribesDuringWait = 0;
        QElapsedTimer sinceStop;
        // Long enough for the link to drop and sign in again more than once.
        QTimer::singleShot(2500, &progress, [&] {
            loginsDuringWait = logged("LOGIN") - loginsBefore;
            subscribesDuringWait = logged("SUBSCRIBE") - subscribesBefore;
            sinceStop.start();
            progress.StopB->click();
        });
        WaitWatch watch(progress, form);
        EXPECT_FALSE(k.wait());
        ASSERT_TRUE(sinceStop.isValid());
        EXPECT_LT(sinceStop.elapsed(), 1000);
        EXPECT_GE(loginsDuringWait, 2);
        EXPECT_GE(subscribesDuringWait, 2) << "no re-subscription ran inside the wait";
        EXPECT_GE(watch.looks, 30);
        EXPECT_EQ(watch.badLooks, 0) << "of " << watch.looks << " looks";
        EXPECT_EQ(m_nav.requests(), navBefore + 1);
        EXPECT_FALSE(progress.isVisible());
        EXPECT_TRUE(form.isEnabled());
        EXPECT_EQ(WaitNest::Depth(), 0);
        // The link comes back by itself.
        ASSERT_TRUE(TestEnv::waitFor([&] { return link->IsSignedIn(); }, 5000));
    }
}

// A history window closed while the deletion of one of its records waits,
// and the server's answer to the deletion comes short of its header: the
// wait ends as soon as the answer is in, with the communication error, no
// Stop needed; the window is not taken from under the handler and closes
// once it has returned; the progress window goes with the wait, and the link
// stays signed in.
TEST_F(WaitsUnderway, AShortAnswerEndsTheWaitOfAClosedWindowWithoutStop)
{
    ASSERT_NO_FATAL_FAILURE(Prepare({QStringLiteral("--cut"), QStringLiteral("SET_DEL_STATUS"),
                                     QStringLiteral("--answer-delay"), QStringLiteral("0.3")}));
    TCSGroupForm form;
    ASSERT_NO_FATAL_FAILURE(Open(form));
    TConnProgressForm progress;
    progress.SetMainWindow(&form);
    const double from = TextUtil::FromQDateTime(QDateTime(QDate::currentDate().addDays(-2), QTime(8, 0)));
    form.ShowHistory(kWaitingTruck, from, from + 1.0 / 24);
    QPointer<TCSOfflineForm> history = form.FindHistoryWindow(kWaitingTruck);
    ASSERT_NE(history, nullptr);
    m_prompt.clear();

    CSConnection *link = CSConnection::Instance();
    // The close is asked inside the wait, as soon as the deletion has gone
    // out, before its answer comes.
    bool handlerDone = false, deletedUnderTheHandler = false, closeAsked = false, progressShown = false;
    QObject scope;
    QObject::connect(link, &ClientDataConnection::StateChanged, &scope, [&](int, int to) {
        if (to != stWaiting4Answer || closeAsked)
            return;
        closeAsked = true;
        QTimer::singleShot(0, &scope, [&] {
            progressShown = progress.isVisible();
            if (history)
                history->close();
        });
    });
    QObject::connect(history, &QObject::destroyed, &scope, [&] { deletedUnderTheHandler = !handlerDone; });
    // A wait that nothing else ends is stopped after five seconds.
    QTimer stop;
    stop.setSingleShot(true);
    QObject::connect(&stop, &QTimer::timeout, &progress, [&] { progress.StopB->click(); });
    stop.start(5000);
    // The deletion as the user asks it from the record menu, from the event
    // loop.
    qint64 elapsed = -1;
    bool stopped = false;
    QTimer::singleShot(0, &scope, [&] {
        QElapsedTimer clock;
        clock.start();
        deleteFromTheRecordMenu(*history);
        handlerDone = true;
        elapsed = clock.elapsed();
        stopped = !stop.isActive();
        stop.stop();
    });
    ASSERT_TRUE(TestEnv::waitFor([&] { return handlerDone; }, 10000));

    EXPECT_FALSE(stopped);
    EXPECT_LT(elapsed, 2000);
    EXPECT_TRUE(closeAsked);
    EXPECT_TRUE(progressShown);
    EXPECT_FALSE(deletedUnderTheHandler);
    ASSERT_GE(m_prompt.count(), 1);
    EXPECT_EQ(m_prompt.requests().last().text, QStringLiteral("Błąd komunikacji z serwerem!"));
    EXPECT_TRUE(TestEnv::waitFor([&] { return history.isNull(); }, 3000));
    EXPECT_FALSE(progress.isVisible());
    EXPECT_TRUE(form.isEnabled());
    EXPECT_EQ(link->GetState(), stSignedIn);
    EXPECT_EQ(m_server.requests(QStringLiteral("SET_DEL_STATUS")).size(), 1);
    EXPECT_EQ(m_server.requests(QStringLiteral("LOGIN")).size(), 1);
}

// Closes asked of the windows a waiting handler belongs to, while it waits:
// the main window during a route point's description, a history window
// during the deletion of one of its records (the server never answers it),
// and a history window whose own map panel's route dialog waits. None goes
// away under the handler; each closes once the handler has returned, which
// Stop makes happen.
enum class CloseTarget { MainWindow, HistoryWindowDeletingARecord, HistoryWindowOwningTheRouteDialog };
enum class CloseBy { WindowManager, Program };
struct CloseCase
{
    const char *legend;
    CloseTarget target;
    CloseBy how;
};

void PrintTo(const CloseCase &c, std::ostream *os)
{
    *os << c.legend;
}

class CloseDuringAWait : public WaitsUnderway, public ::testing::WithParamInterface<CloseCase>
{
};

TEST_P(CloseDuringAWait, TheWindowClosesOnceTheHandlerHasReturned)
{
    const CloseCase &k = GetParam();
    ASSERT_NO_FATAL_FAILURE(Prepare({QStringLiteral("--silent"), QStringLiteral("SET_DEL_STATUS")}));
    TCSGroupForm form;
    ASSERT_NO_FATAL_FAILURE(Open(form));
    TConnProgressForm progress;
    progress.SetMainWindow(&form);

    QPointer<QWidget> target = &form;
    QPointer<TCSOfflineForm> history;
    if (k.target != CloseTarget::MainWindow) {
        const double from = TextUtil::FromQDateTime(QDateTime(QDate::currentDate().addDays(-2), QTime(8, 0)));
        form.ShowHistory(kWaitingTruck, from, from + 1.0 / 24);
        history = form.FindHistoryWindow(kWaitingTruck);
        ASSERT_NE(history, nullptr);
        ASSERT_NE(history->MapPanel, nullptr);
        ASSERT_TRUE(history->MapPanel->GetDialogs()->HasNavigationServer());
        target = history.data();
    }

    bool handlerDone = false, deletedUnderTheHandler = false, hiddenUnderTheHandler = false;
    QObject::connect(target, &QObject::destroyed, &progress, [&] { deletedUnderTheHandler = !handlerDone; });
    QTimer::singleShot(300, &progress, [&] {
        ASSERT_TRUE(target);
        if (k.how == CloseBy::WindowManager)
            WindowCloseRequests::Request(target->windowHandle());
        else
            target->close();
        QTimer::singleShot(100, &progress, [&] { hiddenUnderTheHandler = !target || !target->isVisible(); });
    });
    QTimer::singleShot(900, &progress, [&] { progress.StopB->click(); });

    // A point of the map into the route dialog, as its map menu does it.
    const auto addRoutePoint = [](TMapFramePanel *panel) {
        TMapPanelDialogs *dialogs = panel->GetDialogs();
        dialogs->SearchRoute();
        dialogs->NavigationForm()->AddMapPoint(21011000, 52229000);
    };
    QTimer::singleShot(0, &progress, [&] {
        switch (k.target) {
        case CloseTarget::MainWindow:
            addRoutePoint(form.MapPanel);
            break;
        case CloseTarget::HistoryWindowDeletingARecord:
            deleteFromTheRecordMenu(*history);
            break;
        case CloseTarget::HistoryWindowOwningTheRouteDialog:
            addRoutePoint(history->MapPanel);
            break;
        }
        handlerDone = true;
    });
    ASSERT_TRUE(TestEnv::waitFor([&] { return handlerDone; }, 10000));
    EXPECT_FALSE(deletedUnderTheHandler);
    EXPECT_FALSE(hiddenUnderTheHandler);
    ASSERT_TRUE(TestEnv::waitFor([&] { return !target || !target->isVisible(); }, 3000)) << "the close was lost";
    if (k.target != CloseTarget::MainWindow) {
        EXPECT_TRUE(TestEnv::waitFor([&] { return history.isNull(); }, 3000));
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(form.isEnabled());
    }
    EXPECT_FALSE(progress.isVisible());
    EXPECT_TRUE(progress.CloseGuard().Pending().isEmpty());
    EXPECT_GE(m_nav.requests() + int(m_server.requests(QStringLiteral("SET_DEL_STATUS")).size()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, CloseDuringAWait,
    ::testing::Values(
        CloseCase{"the main window, by the window manager", CloseTarget::MainWindow, CloseBy::WindowManager},
        CloseCase{"a history window deleting a record, by the window manager",
                  CloseTarget::HistoryWindowDeletingARecord, CloseBy::WindowManager},
        CloseCase{"a history window deleting a record, by the program", CloseTarget::HistoryWindowDeletingARecord,
                  CloseBy::Program},
        CloseCase{"a history window whose route dialog waits, by the window manager",
                  CloseTarget::HistoryWindowOwningTheRouteDialog, CloseBy::WindowManager},
        CloseCase{"a history window whose route dialog waits, by the program",
                  CloseTarget::HistoryWindowOwningTheRouteDialog, CloseBy::Program}));
