/*
 * Measures a shown window against the available area of its screen, frame included, and shows
 * windows on a named screen for tests. Frame is the shared measure. FrameOutside compares it with
 * the area. LeastOutside takes the frame's margins from it (Frame's size less the window's) and
 * adds them to the least size. Each finding comes back as text, empty when nothing lies outside,
 * so a caller can both test it and print it. ShownOn moves the mouse pointer to the named screen,
 * shows the window, and then checks the screen the window reports.
 */
#include "tests/support/WithinScreen.h"

#include "tests/support/QtPrinters.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLayout>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace WithinScreen {

namespace {

// A size or rectangle as the tests' failure messages print it.
template <class Value>
QString Text(const Value &v)
{
    return QString::fromStdString(::testing::PrintToString(v));
}

} // namespace

QRect Frame(const QWidget &window)
{
    // Without a native window there are no current frame margins to ask for, so
    // QWidget::frameGeometry() is used instead.
    const QWindow *handle = window.windowHandle();
    return handle && handle->handle() ? window.geometry().marginsAdded(handle->frameMargins()) : window.frameGeometry();
}

bool Framed(const QWidget &window)
{
    const QWindow *handle = window.windowHandle();
    return window.isVisible() && handle && handle->handle() && !handle->frameMargins().isNull();
}

QString FrameOutside(const QWidget &window)
{
    const QRect area = window.screen()->availableGeometry();
    const QRect frame = Frame(window);
    if (area.contains(frame))
        return QString();
    return QStringLiteral("frame %1 (inside %2) outside the work area %3")
        .arg(Text(frame), Text(window.geometry()), Text(area));
}

QString LeastOutside(const QWidget &window, bool withLayout)
{
    QSize least = window.minimumSize();
    if (withLayout)
        if (const QLayout *layout = window.layout())
            least = least.expandedTo(layout->totalMinimumSize());
    // The frame's margins are the frame's size less the window's. A 1000x700 window in a 1004x704
    // frame adds 4x4, so a least size of 600x400 becomes 604x404 framed.
    const QSize framed = least + (Frame(window).size() - window.size());
    const QSize area = window.screen()->availableGeometry().size();
    if (framed.width() <= area.width() && framed.height() <= area.height())
        return QString();
    return QStringLiteral("least size %1, framed %2, on a work area of %3").arg(Text(least), Text(framed), Text(area));
}

QScreen *ScreenNamed(const QString &name)
{
    // The first screen with that name wins, in the order the application lists its screens.
    for (QScreen *screen : QGuiApplication::screens())
        if (screen->name() == name)
            return screen;
    return nullptr;
}

::testing::AssertionResult ShownOn(QWidget &window, const char *screenName)
{
    QScreen *screen = ScreenNamed(QLatin1String(screenName));
    if (!screen)
        return ::testing::AssertionFailure() << "no screen " << screenName << " on this platform";
    QCursor::setPos(screen->geometry().center());
    window.show();
    // Fails when the window is not exposed within QTest's default wait.
    if (!QTest::qWaitForWindowExposed(&window))
        return ::testing::AssertionFailure() << "not shown";
    // A further 50 ms passes before the window's screen is read and compared.
    QTest::qWait(50);
    if (window.screen() != screen)
        return ::testing::AssertionFailure() << "opened on " << window.screen()->name().toStdString() << ", not "
                                             << screenName;
    return ::testing::AssertionSuccess();
}

} // namespace WithinScreen
