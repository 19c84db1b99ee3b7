// The window manager's close button while a wait runs, on a real X server:
// another X client (as the window manager does) sends WM_DELETE_WINDOW to the
// main window, which the progress window blocks. Qt alone drops that request;
// the program keeps it and closes the window once the wait has ended. With no
// wait running the same request closes the window at once.
#include "connection/ProgressWait.h"
#include "connection/ui/ConnProgressForm.h"
#include "tests/support/HostileHttpPeer.h"
#include "tests/support/TestEnv.h"

#include <QGuiApplication>
#include <QNetworkRequest>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// An X client of its own, as the window manager is.
class WindowManagerStandIn
{
public:
    WindowManagerStandIn()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_protocols = atom("WM_PROTOCOLS");
        m_delete = atom("WM_DELETE_WINDOW");
    }
    ~WindowManagerStandIn() { xcb_disconnect(m_connection); }
    bool ok() const { return !xcb_connection_has_error(m_connection) && m_delete != XCB_ATOM_NONE; }

    // What the title bar's close button makes the window manager send.
    void AskToClose(QWidget *window)
    {
        xcb_client_message_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = xcb_window_t(window->winId());
        event.type = m_protocols;
        event.data.data32[0] = m_delete;
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
        xcb_flush(m_connection);
    }

private:
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        if (!reply)
            return XCB_ATOM_NONE;
        const xcb_atom_t a = reply->atom;
        std::free(reply);
        return a;
    }

    xcb_connection_t *m_connection;
    xcb_atom_t m_protocols = XCB_ATOM_NONE;
    xcb_atom_t m_delete = XCB_ATOM_NONE;
};

} // namespace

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
