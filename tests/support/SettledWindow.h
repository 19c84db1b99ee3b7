#pragma once
// A window maximised or restored by a real window manager (cases run by
// OnScreen::Run under FramingWindowManager): the manager answers a request
// in its own time and may move or size the frame more than once, so a
// case waits for the state it asked for and then for the frame to stand
// still before it measures anything.
#include "tests/support/TestEnv.h"
#include "tests/support/WithinScreen.h"

#include <QRect>
#include <QTest>
#include <QWidget>

namespace SettledWindow {

// Waits until the window's frame no longer changes (up to 3 s).
inline void Still(QWidget &window)
{
    QRect last;
    TestEnv::waitFor(
        [&] {
            const QRect now = WithinScreen::Frame(window);
            const bool same = now == last;
            last = now;
            QTest::qWait(100);
            return same;
        },
        3000);
}

// Waits until the window manager has the window in that state and its
// geometry no longer changes; false when the state never came.
inline bool Settled(QWidget &window, bool maximised)
{
    const bool state =
        TestEnv::waitFor([&] { return window.isVisible() && window.isMaximized() == maximised; }, 5000);
    Still(window);
    return state;
}

inline bool Maximise(QWidget &window)
{
    window.showMaximized();
    return Settled(window, true);
}

inline bool Restore(QWidget &window)
{
    window.showNormal();
    return Settled(window, false);
}

} // namespace SettledWindow
