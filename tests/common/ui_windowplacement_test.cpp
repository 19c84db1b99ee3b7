// Windows and splitters that come back at the size the user left them.
#include "common/WinRegistry.h"
#include "common/ui/ScreenFit.h"
#include "common/ui/WindowPlacement.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SavedGeometry.h"
#include "tests/support/TestEnv.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QLabel>
#include <QRect>
#include <QLayout>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <memory>

namespace {

// A window with one splitter of two panes, laid out as a form would be.
struct Window
{
    std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
    QSplitter *splitter = nullptr;

    Window()
    {
        auto *layout = new QVBoxLayout(widget.get());
        splitter = new QSplitter(Qt::Vertical);
        splitter->setObjectName(QStringLiteral("Charts"));
        splitter->addWidget(new QLabel(QStringLiteral("top")));
        splitter->addWidget(new QLabel(QStringLiteral("bottom")));
        layout->addWidget(splitter);
        widget->resize(400, 300);
    }
};

using TestEnv::SavedGeometry;

// A window of 640x560 left with its split two to one (saved under "Test").
void LeaveTwoToOneSplit()
{
    Window w;
    WindowPlacement::Track(w.widget.get(), QStringLiteral("Test"), {w.splitter});
    w.widget->resize(640, 560);
    w.widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.widget.get()));
    w.splitter->setSizes({600, 300});
    ASSERT_TRUE(TestEnv::waitFor([&] { return w.splitter->sizes().value(0) > 0; }));
    w.widget->close();
}

TEST(WindowPlacement, SizeAndSplitterComeBackAfterClose)
{
    TestEnv::RegistrySandbox sandbox;
    {
        Window w;
        WindowPlacement::Track(w.widget.get(), QStringLiteral("Test"), {w.splitter});
        w.widget->show();
        w.widget->resize(640, 480);
        w.splitter->setSizes({300, 100});
        ASSERT_TRUE(TestEnv::waitFor([&] { return w.widget->size() == QSize(640, 480); }));
        const QList<int> before = w.splitter->sizes();
        w.widget->close();

        Window again;
        WindowPlacement::Track(again.widget.get(), QStringLiteral("Test"), {again.splitter});
        again.widget->show();
        ASSERT_TRUE(TestEnv::waitFor([&] { return again.widget->isVisible(); }));
        EXPECT_EQ(again.widget->size(), QSize(640, 480));
        EXPECT_EQ(again.splitter->sizes(), before);
    }
}

TEST(WindowPlacement, MissingOrDamagedValuesKeepTheDefaultSize)
{
    TestEnv::RegistrySandbox sandbox;
    const QString values[] = {
        QString(), QStringLiteral("not base64 at all!"), QStringLiteral("AAAA"),
        // The mark and version of a saved geometry, and nothing after them.
        QStringLiteral("AdnQywADAAA="),
        // An area spanning the whole of the 32-bit units, an empty one.
        SavedGeometry(3, QRect(QPoint(INT_MIN, 0), QPoint(INT_MAX, 100))),
        SavedGeometry(3, QRect(100, 100, 0, 0)),
    };
    for (const QString &stored : values) {
        SCOPED_TRACE(stored.toStdString());
        if (!stored.isEmpty()) {
            ASSERT_TRUE(
                WinRegistry::WriteString(WindowPlacement::RegistryKey(), QStringLiteral("Test.Geometry"), stored));
        }
        Window w;
        EXPECT_FALSE(WindowPlacement::Track(w.widget.get(), QStringLiteral("Test"), {w.splitter}));
        EXPECT_EQ(w.widget->size(), QSize(400, 300));
    }
}

// A geometry saved by an older Qt (without the screen's width, or without
// the last geometry) gives its size as one of today's does; a size exactly
// the room the screen has, frame and all, stays whole.
TEST(WindowPlacement, OlderFormatsAndTheWholeRoom)
{
    TestEnv::RegistrySandbox sandbox;
    const QSize room = ScreenFit::Room(*Window().widget);
    const struct
    {
        const char *legend;
        quint16 major;
        QSize size;
    } cases[] = {
        {"version 1", 1, QSize(500, 250)},
        {"version 2", 2, QSize(500, 250)},
        {"version 3", 3, QSize(500, 250)},
        {"the whole room", 3, room},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        ASSERT_TRUE(WinRegistry::WriteString(WindowPlacement::RegistryKey(), QStringLiteral("Test.Geometry"),
                                             SavedGeometry(c.major, QRect(QPoint(20, 40), c.size))));
        Window w;
        EXPECT_TRUE(WindowPlacement::Track(w.widget.get(), QStringLiteral("Test"), {w.splitter}));
        EXPECT_EQ(w.widget->size(), c.size);
    }
}

// A window whose layout will not let it be smaller than 300x200.
struct LeastWindow
{
    std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();

    LeastWindow()
    {
        auto *layout = new QVBoxLayout(widget.get());
        auto *contents = new QLabel(QStringLiteral("contents"));
        contents->setMinimumSize(300, 200);
        layout->addWidget(contents);
        widget->resize(400, 300);
    }
    // Its least size as its layout has it.
    QSize Least() const { return QLayout::closestAcceptableSize(widget.get(), QSize(0, 0)); }
};

// Saved placements of every size from a pixel to QWIDGETSIZE_MAX, around
// the window's least size, the screen's room and the largest the writer can
// write, at places on the screen and off it: one smaller than the window's
// least size is no placement (the window keeps its own size), nor is one
// that the window could not write back where it opens; every other one is
// the user's size. Whatever the window writes then, the next window takes
// and writes again unchanged (after it was moved past the screen's far
// corner, at the same size, back on the screen).
TEST(WindowPlacement, SavedPlacementsRoundTripOrAreNone)
{
    TestEnv::RegistrySandbox sandbox;
    const QString name = QStringLiteral("Test");
    const QString value = name + QStringLiteral(".Geometry");
    // The program's main window is on the screen meanwhile: the window
    // system's frame is known from it.
    QWidget main;
    main.setGeometry(100, 100, 200, 100);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    const QSize least = LeastWindow().Least();
    ASSERT_GE(least.width(), 300);
    ASSERT_GE(least.height(), 200);
    const QRect area = ScreenFit::Area(*LeastWindow().widget);
    const QSize room = ScreenFit::Room(*LeastWindow().widget);
    // The widest and highest the writer can write with the window anywhere
    // in the area.
    const QSize largest(QWIDGETSIZE_MAX - area.right() + 1, QWIDGETSIZE_MAX - area.bottom() + 1);
    QList<int> widths = {1, 2, least.width() - 1, least.width(), least.width() + 1, room.width(), room.width() + 1,
                         largest.width() - 1, largest.width(), largest.width() + 1, QWIDGETSIZE_MAX - 1,
                         QWIDGETSIZE_MAX};
    QList<int> heights = {1, 2, least.height() - 1, least.height(), least.height() + 1, room.height(),
                          room.height() + 1, largest.height() - 1, largest.height(), largest.height() + 1,
                          QWIDGETSIZE_MAX - 1, QWIDGETSIZE_MAX};
    QList<QSize> sizes;
    for (const int w : widths)
        sizes << QSize(w, std::min(500, room.height()));
    for (const int h : heights)
        sizes << QSize(std::min(500, room.width()), h);
    for (qsizetype i = 0; i < widths.size(); ++i)
        sizes << QSize(widths[i], heights[i]);
    const QList<QPoint> places = {area.topLeft(), area.topLeft() + QPoint(20, 40), area.center(),
                                  area.bottomRight() - QPoint(10, 10), area.topLeft() - QPoint(100, 100),
                                  area.bottomRight() + QPoint(500, 500)};
    for (const bool moved : {false, true}) {
        for (const QSize &size : sizes) {
            for (const QPoint &place : places) {
                const QRect saved(place, size);
                SCOPED_TRACE("saved " + ::testing::PrintToString(saved) + (moved ? ", moved" : ""));
                ASSERT_TRUE(WinRegistry::WriteString(WindowPlacement::RegistryKey(), value,
                                                     SavedGeometry(3, saved)));
                QString written;
                {
                    LeastWindow w;
                    const bool restored = WindowPlacement::Track(w.widget.get(), name);
                    const bool tooSmall = size.width() < least.width() || size.height() < least.height();
                    if (tooSmall) {
                        EXPECT_FALSE(restored);
                    }
                    if (!restored) {
                        EXPECT_EQ(w.widget->size(), QSize(400, 300));
                    }
                    w.widget->show();
                    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.widget.get()));
                    if (moved)
                        w.widget->move(area.bottomRight() + QPoint(200, 200));
                    w.widget->close();
                    written = WinRegistry::ReadString(WindowPlacement::RegistryKey(), value, QString());
                    const QRect normal = TestEnv::SavedNormalGeometry(written);
                    ASSERT_TRUE(normal.isValid()) << written.toStdString();
                    // The user's size stays the user's, cut to the screen or not,
                    // wherever the window can write it.
                    const bool writableWhereMoved =
                        size.width() <= largest.width() - 200 && size.height() <= largest.height() - 200;
                    if (restored && (!moved || writableWhereMoved)) {
                        EXPECT_EQ(normal.size(), size);
                    }
                }
                // Written by the window, taken by the next and written again as
                // it was.
                LeastWindow again;
                EXPECT_TRUE(WindowPlacement::Track(again.widget.get(), name))
                    << "written " << ::testing::PrintToString(TestEnv::SavedNormalGeometry(written));
                again.widget->show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(again.widget.get()));
                again.widget->close();
                const QRect before = TestEnv::SavedNormalGeometry(written);
                const QRect after =
                    TestEnv::SavedNormalGeometry(WinRegistry::ReadString(WindowPlacement::RegistryKey(), value, {}));
                // A window left past the screen's corner comes back into it.
                if (moved) {
                    EXPECT_EQ(after.size(), before.size());
                } else {
                    EXPECT_EQ(after, before);
                }
            }
        }
    }
}

// A window whose code set a least size below what its layout needs: a
// saved size below the layout's least is no placement either (the window
// would open with its contents squeezed), one at it is the user's.
TEST(WindowPlacement, ASizeBelowTheLayoutsLeastIsNone)
{
    TestEnv::RegistrySandbox sandbox;
    const QString value = QStringLiteral("Test.Geometry");
    const auto window = [] {
        LeastWindow w;
        w.widget->setMinimumSize(100, 100);
        return w;
    };
    const QSize least = LeastWindow().widget->layout()->totalMinimumSize();
    ASSERT_GE(least.width(), 300);
    for (const QSize saved : {QSize(200, 150), least - QSize(1, 0), least - QSize(0, 1), least}) {
        SCOPED_TRACE("saved " + ::testing::PrintToString(saved));
        ASSERT_TRUE(WinRegistry::WriteString(WindowPlacement::RegistryKey(), value,
                                             SavedGeometry(3, QRect(QPoint(20, 40), saved))));
        LeastWindow w = window();
        const bool taken = WindowPlacement::Track(w.widget.get(), QStringLiteral("Test"));
        EXPECT_EQ(taken, saved == least);
        EXPECT_EQ(w.widget->size(), taken ? least : QSize(400, 300));
        EXPECT_EQ(WindowPlacement::TakesSize(*w.widget, saved), saved == least);
    }
}

// A split comes back as it was in a window of the same size (the screen has
// room for it); in less room (a window left larger on a larger screen opens
// smaller on a smaller one) the larger pane gives up room first, so that the
// smaller keeps what it was left with as long as it can (a list left at the
// width of its columns), each pane at least its least size.
TEST(WindowPlacement, ASplitInLessRoomTakesItFromTheLargerPaneFirst)
{
    TestEnv::RegistrySandbox sandbox;
    const auto leastHeight = [](const QWidget *pane) {
        return QLayout::closestAcceptableSize(pane, QSize(0, 0)).height();
    };
    ASSERT_NO_FATAL_FAILURE(LeaveTwoToOneSplit());
    const QString left =
        WinRegistry::ReadString(WindowPlacement::RegistryKey(), QStringLiteral("Test.Charts"), QString());
    const QList<int> saved = TestEnv::SplitterSizes(left);
    ASSERT_EQ(saved.size(), 2);
    for (const int height : {560, 400, 240, 100}) {
        SCOPED_TRACE(height);
        // The same split, in a window of that height.
        ASSERT_TRUE(WinRegistry::WriteString(WindowPlacement::RegistryKey(), QStringLiteral("Test.Charts"), left));
        ASSERT_TRUE(WinRegistry::WriteString(WindowPlacement::RegistryKey(), QStringLiteral("Test.Geometry"),
                                             SavedGeometry(3, QRect(20, 40, 640, height))));
        Window w;
        WindowPlacement::Track(w.widget.get(), QStringLiteral("Test"), {w.splitter});
        w.widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.widget.get()));
        QCoreApplication::processEvents();
        const QList<int> sizes = w.splitter->sizes();
        const int room = sizes.value(0) + sizes.value(1);
        if (height == 560) {
            EXPECT_EQ(sizes, saved);
            continue;
        }
        const QWidget *top = w.splitter->widget(0);
        const QWidget *bottom = w.splitter->widget(1);
        EXPECT_GE(sizes.value(0), leastHeight(top));
        EXPECT_GE(sizes.value(1), leastHeight(bottom));
        // The larger pane gives up room first: the smaller keeps its size
        // while the larger is no smaller than it, then the two alike; as
        // far as the least sizes let them be.
        const int expected = std::max(leastHeight(bottom), std::min(saved.value(1), room / 2));
        EXPECT_NEAR(sizes.value(1), std::min(expected, room - leastHeight(top)), 1)
            << ::testing::PrintToString(sizes);
    }
}

// The panes' least sizes may settle only after the first layouts (an info
// strip in two rows until its width is known), and the window may take its
// size meanwhile: a pane held at an interim least still gets its size in
// the room once it lets go. A split the user drags is the user's from then on.
TEST(WindowPlacement, ASplitTakesItsSizesOnceThePanesLeastSizesSettle)
{
    TestEnv::RegistrySandbox sandbox;
    ASSERT_NO_FATAL_FAILURE(LeaveTwoToOneSplit());
    const QList<int> saved = TestEnv::SplitterSizes(
        WinRegistry::ReadString(WindowPlacement::RegistryKey(), QStringLiteral("Test.Charts"), QString()));
    ASSERT_EQ(saved.size(), 2);
    ASSERT_TRUE(WinRegistry::WriteString(WindowPlacement::RegistryKey(), QStringLiteral("Test.Geometry"),
                                         SavedGeometry(3, QRect(20, 40, 640, 400))));
    Window w;
    QWidget *bottom = w.splitter->widget(1);
    bottom->setMinimumHeight(250);
    WindowPlacement::Track(w.widget.get(), QStringLiteral("Test"), {w.splitter});
    w.widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.widget.get()));
    QCoreApplication::processEvents();
    // The interim least holds the pane above its share, also as the window
    // takes its size.
    EXPECT_EQ(w.splitter->sizes().value(1), 250);
    w.widget->resize(640, 420);
    ASSERT_TRUE(TestEnv::waitFor([&] { return w.widget->size() == QSize(640, 420); }));
    QCoreApplication::processEvents();
    bottom->setMinimumHeight(30);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const QList<int> sizes = w.splitter->sizes();
    const int room = sizes.value(0) + sizes.value(1);
    // Less room than it was left with: the larger pane gave way first.
    EXPECT_NEAR(sizes.value(1), std::min(saved.value(1), room / 2), 1) << ::testing::PrintToString(sizes);

    // Dragged by the user (to the middle): kept as the window is resized,
    // not given the saved shares again.
    QSplitterHandle *handle = w.splitter->handle(1);
    const QPoint from = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, from);
    QTest::mouseMove(handle, from + QPoint(0, 10));
    QTest::mouseMove(handle, from + QPoint(0, room / 2 - sizes.value(0)));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, from + QPoint(0, room / 2 - sizes.value(0)));
    const QList<int> dragged = w.splitter->sizes();
    ASSERT_NE(dragged, sizes);
    bottom->setMinimumHeight(20);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.splitter->sizes(), dragged);
}

} // namespace
