// Windows and splitters that come back at the size the user left them.
#include "common/WinRegistry.h"
#include "common/ui/ScreenFit.h"
#include "common/ui/WindowPlacement.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SavedGeometry.h"
#include "tests/support/TestEnv.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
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
#include <functional>
#include <memory>
#include <optional>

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

// A splitter inside another (the charts and the map below a strip of
// trips), saved as the user left them, opened again while the strip is
// held above its share (a least size it has until the window is laid out
// whole): once the strip's least goes, the inner splitter's split comes
// back in the room it ends up with, not in the one it had while the outer
// was not yet split. Where the strip's least stays (the outer never gets
// its shares), a split the window's code gives the inner one stays as
// given at its later layouts.
TEST(WindowPlacement, ASplitterInsideAnotherTakesItsSharesOnceTheOuterHasItsOwn)
{
    struct Nested
    {
        std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
        QSplitter *outer = nullptr;
        QSplitter *inner = nullptr;

        Nested()
        {
            auto *layout = new QVBoxLayout(widget.get());
            outer = new QSplitter(Qt::Vertical);
            outer->setObjectName(QStringLiteral("Outer"));
            outer->setChildrenCollapsible(false);
            outer->addWidget(new QLabel(QStringLiteral("trips")));
            inner = new QSplitter(Qt::Vertical);
            inner->setObjectName(QStringLiteral("Inner"));
            inner->setChildrenCollapsible(false);
            inner->addWidget(new QLabel(QStringLiteral("charts")));
            inner->addWidget(new QLabel(QStringLiteral("map")));
            inner->setStretchFactor(0, 1);
            inner->setStretchFactor(1, 1);
            outer->addWidget(inner);
            outer->setStretchFactor(1, 1);
            layout->addWidget(outer);
            widget->resize(500, 560);
        }
    };
    for (const bool leastStays : {false, true}) {
        SCOPED_TRACE(leastStays ? "the strip's least stays" : "the strip's least goes");
        TestEnv::RegistrySandbox sandbox;
        QList<int> outerLeft, innerLeft;
        {
            Nested w;
            WindowPlacement::Track(w.widget.get(), QStringLiteral("Test"), {w.outer, w.inner});
            w.widget->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(w.widget.get()));
            QCoreApplication::processEvents();
            w.outer->setSizes({100, 10000});
            w.inner->setSizes({10000, 60});
            QCoreApplication::processEvents();
            outerLeft = w.outer->sizes();
            innerLeft = w.inner->sizes();
            w.widget->close();
        }
        ASSERT_LT(outerLeft.value(0), 200);
        Nested w;
        QWidget *strip = w.outer->widget(0);
        strip->setMinimumHeight(250);
        ASSERT_TRUE(WindowPlacement::Track(w.widget.get(), QStringLiteral("Test"), {w.outer, w.inner}));
        w.widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.widget.get()));
        QCoreApplication::processEvents();
        // Held off: the outer's first pane above its share.
        ASSERT_GE(w.outer->sizes().value(0), 250);
        if (!leastStays) {
            strip->setMinimumHeight(0);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            EXPECT_EQ(w.outer->sizes(), outerLeft);
            EXPECT_EQ(w.inner->sizes(), innerLeft);
            continue;
        }
        const int room = w.inner->sizes().value(0) + w.inner->sizes().value(1);
        const QList<int> given = {room / 2, room - room / 2};
        w.inner->setSizes(given);
        w.inner->widget(1)->updateGeometry();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(w.inner->sizes(), given);
    }
}

// A window whose splitter lays out three panes side by side over its whole
// width, each at least 40 pixels wide, its handles 6 pixels wide: 588
// pixels of room at the window's 600.
struct ThreePanes
{
    std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
    QSplitter *splitter = nullptr;

    ThreePanes()
    {
        auto *layout = new QVBoxLayout(widget.get());
        layout->setContentsMargins(0, 0, 0, 0);
        splitter = new QSplitter(Qt::Horizontal);
        splitter->setObjectName(QStringLiteral("Panes"));
        splitter->setChildrenCollapsible(false);
        splitter->setHandleWidth(6);
        for (const char *text : {"records", "charts", "map"}) {
            auto *pane = new QLabel(QString::fromLatin1(text));
            pane->setMinimumWidth(40);
            splitter->addWidget(pane);
        }
        layout->addWidget(splitter);
        widget->resize(600, 300);
    }
};

// Saved splitter states of any values, as a damaged registry or a user's
// edit leaves them: each is checked before the splitter is given it. One
// that is not whole, not of this splitter, or whose panes are below 0 (Qt's
// own -1 of a pane never laid out aside) or larger together than a window
// can be is none, and the splitter keeps the split its window gives it
// (panes summing past an int made Qt's layout run without end); any other
// comes back fitted to the room. Whatever the
// value, the window opens within a second with its panes inside the room,
// each at least its least size, and the splitter keeps its own settings.
TEST(WindowPlacement, SavedSplitterStatesOfAnyValuesOpenAtOnceInsideTheRoom)
{
    TestEnv::RegistrySandbox sandbox;
    const QString value = QStringLiteral("Test.Panes");
    const QString qtWritten = [] {
        ThreePanes w;
        w.splitter->setSizes({100, 200, 288});
        return QString::fromLatin1(w.splitter->saveState().toBase64());
    }();
    const QByteArray written = QByteArray::fromBase64(qtWritten.toLatin1());
    const auto base64 = [](const QByteArray &bytes) { return QString::fromLatin1(bytes.toBase64()); };
    using TestEnv::SplitterState;
    constexpr int kMax = QWIDGETSIZE_MAX;
    const struct
    {
        const char *legend;
        QString stored;
        bool taken;
        std::optional<QList<int>> sizes; // as they come back, where known
    } cases[] = {
        {"as Qt writes it", qtWritten, true, QList<int>{100, 200, 288}},
        {"as an older Qt wrote it", SplitterState({50, 100, 150}, Qt::Horizontal, -1, 0), true,
         QList<int>{98, 196, 294}},
        {"a pane at 0", SplitterState({0, 300, 288}), true, std::nullopt},
        {"as large as a window can be", SplitterState({kMax - 200, 100, 100}), true, QList<int>{388, 100, 100}},
        {"handles as wide as 2^30", SplitterState({100, 200, 288}, Qt::Horizontal, 1 << 30), true,
         QList<int>{100, 200, 288}},
        {"two panes near the int range", SplitterState({INT_MAX, INT_MAX, 40}), false, std::nullopt},
        {"three of 2^30, past an int together", SplitterState({1 << 30, 1 << 30, 1 << 30}), false, std::nullopt},
        {"a pane past what a window can be", SplitterState({kMax + 1, 100, 100}), false, std::nullopt},
        {"past what a window can be together", SplitterState({kMax - 100, 100, 1}), false, std::nullopt},
        {"a pane Qt never laid out (-1)", SplitterState({-1, 300, 288}), true, std::nullopt},
        {"a pane below that", SplitterState({-2, 300, 288}), false, std::nullopt},
        {"a pane at INT_MIN", SplitterState({INT_MIN, 300, 288}), false, std::nullopt},
        {"too few panes", SplitterState({300, 288}), false, std::nullopt},
        {"too many panes", SplitterState({100, 200, 288, 100}), false, std::nullopt},
        {"four of 2^30 and one of 100", SplitterState({1 << 30, 1 << 30, 1 << 30, 1 << 30, 100}), false,
         std::nullopt},
        {"no panes", SplitterState({}), false, std::nullopt},
        {"the other orientation", SplitterState({100, 200, 288}, Qt::Vertical), false, std::nullopt},
        {"an orientation no splitter has", SplitterState({100, 200, 288}, 0), false, std::nullopt},
        {"a later version", SplitterState({100, 200, 288}, Qt::Horizontal, -1, 2), false, std::nullopt},
        {"cut short", base64(written.left(written.size() - 3)), false, std::nullopt},
        {"cut in its sizes", base64(written.left(20)), false, std::nullopt},
        {"bytes after it", base64(written + "xyz"), false, std::nullopt},
        {"a count of sizes past its bytes",
         base64(QByteArray::fromHex("000000ff00000001ffffffff") + written.mid(12)), false, std::nullopt},
        {"garbage bytes", base64(QByteArray::fromHex("00ff00ff7fffffff0badf00d")), false, std::nullopt},
        {"not base64", QStringLiteral("not base64 at all!"), false, std::nullopt},
    };
    // The split the window gives without a saved one.
    const QList<int> design = [] {
        ThreePanes w;
        WindowPlacement::Track(w.widget.get(), QStringLiteral("Test"), {w.splitter});
        w.widget->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.widget.get()));
        QCoreApplication::processEvents();
        return w.splitter->sizes();
    }();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        ASSERT_TRUE(WinRegistry::WriteString(WindowPlacement::RegistryKey(), value, c.stored));
        EXPECT_EQ(WindowPlacement::SavedSplit(QByteArray::fromBase64(c.stored.toLatin1()), Qt::Horizontal, 3).has_value(),
                  c.taken);
        const TestEnv::HangGuard guard(QStringLiteral("the window with a saved split %1").arg(QLatin1String(c.legend)), 20);
        QElapsedTimer opening;
        opening.start();
        ThreePanes w;
        WindowPlacement::Track(w.widget.get(), QStringLiteral("Test"), {w.splitter});
        w.widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.widget.get()));
        QCoreApplication::processEvents();
        EXPECT_LT(opening.elapsed(), 1000);
        const QList<int> sizes = w.splitter->sizes();
        ASSERT_EQ(sizes.size(), 3);
        EXPECT_EQ(sizes.value(0) + sizes.value(1) + sizes.value(2) + 2 * 6, w.splitter->width())
            << ::testing::PrintToString(sizes);
        for (const int pane : sizes)
            EXPECT_GE(pane, 40) << ::testing::PrintToString(sizes);
        if (!c.taken) {
            EXPECT_EQ(sizes, design);
        } else if (c.sizes) {
            EXPECT_EQ(sizes, *c.sizes);
        }
        EXPECT_EQ(w.splitter->handleWidth(), 6);
        EXPECT_EQ(w.splitter->orientation(), Qt::Horizontal);
        EXPECT_FALSE(w.splitter->childrenCollapsible());
    }
}

// A window with a record list beside charts, the charts taking what the
// window grows by (as the history window's), at its normal size of 500x400.
struct ListAndCharts
{
    std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
    QSplitter *splitter = nullptr;

    ListAndCharts()
    {
        auto *layout = new QVBoxLayout(widget.get());
        layout->setContentsMargins(0, 0, 0, 0);
        splitter = new QSplitter(Qt::Horizontal);
        splitter->setObjectName(QStringLiteral("Split"));
        splitter->setChildrenCollapsible(false);
        auto *list = new QLabel(QStringLiteral("records"));
        list->setMinimumWidth(100);
        auto *charts = new QLabel(QStringLiteral("charts"));
        charts->setMinimumWidth(200);
        splitter->addWidget(list);
        splitter->addWidget(charts);
        splitter->setStretchFactor(1, 1);
        layout->addWidget(splitter);
        widget->resize(500, 400);
    }
};

// Drags the splitter's handle by that many pixels, as the user does.
void DragHandle(QSplitter *splitter, int by)
{
    QSplitterHandle *handle = splitter->handle(1);
    const QPoint from = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, from);
    QTest::mouseMove(handle, from + QPoint(by / 10, 0));
    QTest::mouseMove(handle, from + QPoint(by, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, from + QPoint(by, 0));
}

// A window the user left maximised, its split dragged to either end or
// between: it opens maximised again, first shown at its normal size until
// the window system gives it the maximised one, and comes back with the
// split the user left; closed untouched it saves that split again; restored
// to its normal size its panes lie inside the room, each at least its least
// size.
TEST(WindowPlacement, AMaximisedWindowsSplitComesBackAsTheUserLeftIt)
{
    const QString value = QStringLiteral("Test.Split");
    for (const int by : {10000, -10000, 150}) {
        SCOPED_TRACE("dragged by " + std::to_string(by));
        TestEnv::RegistrySandbox sandbox;
        QList<int> left;
        {
            ListAndCharts w;
            WindowPlacement::Track(w.widget.get(), QStringLiteral("Test"), {w.splitter});
            w.widget->showMaximized();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(w.widget.get()));
            ASSERT_TRUE(TestEnv::waitFor([&] { return w.widget->width() > 500; }));
            QCoreApplication::processEvents();
            DragHandle(w.splitter, by);
            QCoreApplication::processEvents();
            left = w.splitter->sizes();
            w.widget->close();
        }
        const QString saved = WinRegistry::ReadString(WindowPlacement::RegistryKey(), value, QString());
        ASSERT_EQ(TestEnv::SplitterSizes(saved), left);
        {
            ListAndCharts w;
            ASSERT_TRUE(WindowPlacement::Track(w.widget.get(), QStringLiteral("Test"), {w.splitter}));
            w.widget->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(w.widget.get()));
            ASSERT_TRUE(TestEnv::waitFor([&] { return w.widget->width() > 500; }));
            QCoreApplication::processEvents();
            EXPECT_TRUE(w.widget->isMaximized());
            EXPECT_EQ(w.splitter->sizes(), left);
            w.widget->close();
        }
        EXPECT_EQ(TestEnv::SplitterSizes(WinRegistry::ReadString(WindowPlacement::RegistryKey(), value, QString())),
                  left);
        ListAndCharts w;
        WindowPlacement::Track(w.widget.get(), QStringLiteral("Test"), {w.splitter});
        w.widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.widget.get()));
        ASSERT_TRUE(TestEnv::waitFor([&] { return w.widget->width() > 500; }));
        w.widget->showNormal();
        ASSERT_TRUE(TestEnv::waitFor([&] { return w.widget->width() == 500; }));
        QCoreApplication::processEvents();
        const QList<int> sizes = w.splitter->sizes();
        EXPECT_EQ(sizes.value(0) + sizes.value(1) + w.splitter->handleWidth(), w.splitter->width())
            << ::testing::PrintToString(sizes);
        EXPECT_GE(sizes.value(0), 100) << ::testing::PrintToString(sizes);
        EXPECT_GE(sizes.value(1), 200) << ::testing::PrintToString(sizes);
    }
}

// A window left 2400 pixels wide with its split 1500 to 900 (a larger
// screen's), opened on this screen of 800: it shows cut to the screen, the
// split cut with it. Closed without a size or split of the user's changed
// here (maximised and restored at most), it keeps the size and split it
// could not show; a split the user drags here, a size the user gives the
// window here, or a split its code lays out itself is saved as shown.
TEST(WindowPlacement, ASplitLeftOnALargerScreenStaysTheUsersUntilTheUserChangesIt)
{
    const QString name = QStringLiteral("Test");
    const QString split = name + QStringLiteral(".Split");
    const QString geometry = name + QStringLiteral(".Geometry");
    const QRect larger(40, 30, 2400, 400);
    const struct
    {
        const char *legend;
        std::function<void(ListAndCharts &w)> act;
        bool kept;
    } cases[] = {
        {"closed untouched", [](ListAndCharts &) {}, true},
        {"maximised and restored",
         [](ListAndCharts &w) {
             const QSize shown = w.widget->size();
             w.widget->showMaximized();
             ASSERT_TRUE(TestEnv::waitFor([&] { return w.widget->isMaximized(); }));
             QCoreApplication::processEvents();
             w.widget->showNormal();
             ASSERT_TRUE(TestEnv::waitFor([&] { return w.widget->size() == shown; }));
             QCoreApplication::processEvents();
         },
         true},
        {"its splitter dragged", [](ListAndCharts &w) { DragHandle(w.splitter, 60); }, false},
        {"sized by the user",
         [](ListAndCharts &w) {
             w.widget->resize(600, 300);
             ASSERT_TRUE(TestEnv::waitFor([&] { return w.widget->size() == QSize(600, 300); }));
             QCoreApplication::processEvents();
         },
         false},
        {"laid out by its code",
         [](ListAndCharts &w) {
             WindowPlacement::Release({w.splitter});
             w.splitter->setSizes({300, 400});
             QCoreApplication::processEvents();
         },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        TestEnv::RegistrySandbox sandbox;
        ASSERT_TRUE(WinRegistry::WriteString(WindowPlacement::RegistryKey(), geometry, SavedGeometry(3, larger)));
        const QString left = TestEnv::SplitterState({1500, 900});
        ASSERT_TRUE(WinRegistry::WriteString(WindowPlacement::RegistryKey(), split, left));
        QList<int> shown;
        {
            ListAndCharts w;
            ASSERT_TRUE(WindowPlacement::Track(w.widget.get(), name, {w.splitter}));
            w.widget->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(w.widget.get()));
            QCoreApplication::processEvents();
            ASSERT_LT(w.widget->width(), 1000);
            ASSERT_NO_FATAL_FAILURE(c.act(w));
            shown = w.splitter->sizes();
            w.widget->close();
        }
        const QString saved = WinRegistry::ReadString(WindowPlacement::RegistryKey(), split, QString());
        if (c.kept) {
            EXPECT_EQ(TestEnv::SplitterSizes(saved), QList<int>({1500, 900}));
            EXPECT_EQ(TestEnv::SavedNormalGeometry(WinRegistry::ReadString(WindowPlacement::RegistryKey(), geometry,
                                                                            QString()))
                          .size(),
                      larger.size());
        } else {
            EXPECT_EQ(TestEnv::SplitterSizes(saved), shown);
        }
        // The splitter's own settings saved with it, whichever split.
        QSplitter settings(Qt::Horizontal);
        settings.addWidget(new QLabel);
        settings.addWidget(new QLabel);
        EXPECT_TRUE(settings.restoreState(QByteArray::fromBase64(saved.toLatin1())));
        EXPECT_FALSE(settings.childrenCollapsible());
    }
}

} // namespace
