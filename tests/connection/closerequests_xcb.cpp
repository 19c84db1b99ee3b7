// The window manager's close button while a wait runs, on a real X server:
// another X client (as the window manager does) sends WM_DELETE_WINDOW to the
// main window, which the progress window blocks. Qt alone drops that request;
// the program keeps it and closes the window once the wait has ended. With no
// wait running the same request closes the window at once.
#include "connection/ProgressWait.h"
#include "connection/ui/ConnProgressForm.h"
#include "tests/support/HostileHttpPeer.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WindowManagerStandIn.h"

#include <QGuiApplication>
#include <QNetworkRequest>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>

TEST(CloseRequestsOnX11, TheMainWindowsCloseButtonDuringAWaitClosesItOnceTheWaitEnds)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under an X server";
    WindowManagerStandIn wm;
    ASSERT_TRUE(wm.ok());
    HostileHttpPeer silent(HostileHttpPeer::Behaviour::Silent);
    QWidget mainWindow;
    mainWindow.setWindowTitle(QStringLiteral("main"));
    mainWindow.resize(400, 300);
    TConnProgressForm progress;
    progress.SetMainWindow(&mainWindow);

    // No wait: closed at once.
    mainWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
    wm.AskToClose(&mainWindow);
    ASSERT_TRUE(TestEnv::waitFor([&] { return !mainWindow.isVisible(); }, 5000));

    // During a wait: kept until it has ended.
    mainWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
    bool visibleAfterRequest = false, waited = false, visibleAfterWait = false;
    QTimer::singleShot(0, &mainWindow, [&] {
        QTimer::singleShot(300, &progress, [&] { wm.AskToClose(&mainWindow); });
        QTimer::singleShot(800, &progress, [&] {
            visibleAfterRequest = mainWindow.isVisible();
            progress.StopB->click();
        });
        ProgressWait::Run(&progress, QStringLiteral("czekanie"), [&](HttpGet::Cancel *cancel) {
            QByteArray body;
            QString error;
            HttpGet::fetch(QNetworkRequest(QUrl(silent.url(QStringLiteral("/desc")))), {1024, 20000}, body, error,
                           cancel);
        });
        visibleAfterWait = mainWindow.isVisible();
        waited = true;
    });
    ASSERT_TRUE(TestEnv::waitFor([&] { return waited; }, 10000));
    EXPECT_TRUE(visibleAfterRequest);
    EXPECT_TRUE(visibleAfterWait);
    EXPECT_TRUE(TestEnv::waitFor([&] { return !mainWindow.isVisible(); }, 5000)) << "the close was lost";
    EXPECT_FALSE(progress.isVisible());
}
