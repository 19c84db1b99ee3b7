// The windows the programs make once and show again and again, on a desktop
// of two monitors side by side (1920x1080 on the left, the primary, and
// 1280x720 on the right), framed by a real window manager: every window the
// client makes at its start (whatever ClientForms makes besides the main
// window, and the windows those keep and show again themselves: the map's
// dialogs, Qt's file dialogs; found as they are made) and OrvelConfig's
// settings form. Each is sized by the user on the large monitor (a column's
// border and a splitter dragged too, where it has them, on every page of
// its tabs), shown untouched on the small one, which cuts it, and shown on
// the large one again: it is shown at the user's size, with the user's
// columns and split, and the size it keeps in the settings is the user's
// throughout. The same across a restart of the program on
// the small monitor and one on the large; and a size the user gives it on
// the small monitor becomes the user's.
//
// The desktop is a virtual X server of its own (OnScreen::RunOnMonitors);
// the cases of MadeOnceOnTwoMonitors run there and skip anywhere else.
#include "client/BrowseDetailsDlg.h"
#include "client/CSGroupDlg.h"
#include "client/ClientForms.h"
#include "common/WinRegistry.h"
#include "connection/CSConnection.h"
#include "common/ui/CustomData.h"
#include "common/ui/ScreenFit.h"
#include "common/ui/WindowPlacement.h"
#include "config/OrvelConfigDlg.h"
#include "records/CSObjectData.h"
#include "tests/client/SignInWindows.h"
#include "tests/client/SignedInOnScreen.h"
#include "tests/support/HeaderDrag.h"
#include "tests/support/OnScreen.h"
#include "tests/support/SavedGeometry.h"
#include "tests/support/SettledWindow.h"
#include "tests/support/Stacking.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WithinScreen.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDialog>
#include <QElapsedTimer>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTabWidget>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

template <class Value>
std::string Text(const Value &v)
{
    return ::testing::PrintToString(v);
}

// The monitors of the run, left to right.
const QList<QSize> kMonitors = {QSize(1920, 1080), QSize(1280, 720)};
constexpr int kLarge = 0;
constexpr int kSmall = 1;
const char *const kMonitorName[] = {"the large monitor", "the small monitor"};

// The screen of the monitor, as the program sees it.
QScreen *Monitor(int index)
{
    const QRect m = OnScreen::Monitors().value(index);
    for (QScreen *s : QGuiApplication::screens())
        if (s->geometry() == m)
            return s;
    return nullptr;
}

// The size the window keeps in the settings under its name (its normal
// one); invalid when it keeps none.
QSize Stored(const QString &name)
{
    const QRect normal = TestEnv::SavedNormalGeometry(
        WinRegistry::ReadString(WindowPlacement::RegistryKey(), name + QStringLiteral(".Geometry"), QString()));
    return normal.isValid() ? normal.size() : QSize();
}

// The room the monitor's work area has for the window's own area, with the
// frame the window manager gives it.
QSize Room(const QWidget &window, int monitor)
{
    const QSize frame = WithinScreen::Frame(window).size() - window.size();
    return Monitor(monitor)->availableGeometry().size() - frame;
}

// What the user left in a window besides its size: each column's border
// dragged (by its header's path and section) and each splitter's panes.
struct Inside
{
    std::map<QString, int> columns;
    std::map<QString, QList<int>> splits;
};

// A header's or splitter's name in the findings: its object name, else its
// class's and its place among its parent's children of that class (pages of
// a tab widget alike but for their place), and so its parents'.
QString PathOf(const QWidget &w)
{
    QString path;
    for (const QWidget *p = &w; p && !p->isWindow(); p = p->parentWidget()) {
        QString step = p->objectName();
        if (step.isEmpty()) {
            step = QLatin1String(p->metaObject()->className());
            if (const QWidget *parent = p->parentWidget()) {
                int place = 0;
                for (const QObject *sibling : parent->children()) {
                    if (sibling == p)
                        break;
                    if (sibling->metaObject() == p->metaObject())
                        ++place;
                }
                if (place > 0)
                    step += QLatin1Char('#') + QString::number(place);
            }
        }
        path.prepend(QLatin1Char('/') + step);
    }
    return path;
}

// fn with every page of the window's tab widgets shown in its turn (the
// pages of a tab widget on a page with the page), and with the window as
// it is for one without any; each tab widget shows its own page again after.
void OnEveryTab(QWidget &window, const std::function<void()> &fn)
{
    fn();
    for (QTabWidget *tabs : window.findChildren<QTabWidget *>()) {
        if (!tabs->isVisibleTo(&window))
            continue;
        const int own = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (i == own || !tabs->isTabEnabled(i))
                continue;
            tabs->setCurrentIndex(i);
            QCoreApplication::processEvents();
            fn();
        }
        tabs->setCurrentIndex(own);
        QCoreApplication::processEvents();
    }
}

// The column headers a user drags: horizontal, shown, sized by the user.
std::vector<QHeaderView *> DraggedHeaders(QWidget &window)
{
    std::vector<QHeaderView *> headers;
    for (QHeaderView *h : window.findChildren<QHeaderView *>())
        if (h->orientation() == Qt::Horizontal && h->isVisibleTo(&window) && h->count() > 0
            && h->sectionResizeMode(0) == QHeaderView::Interactive && h->width() > 0)
            headers.push_back(h);
    return headers;
}

// The splitters a user drags: shown, two panes shown.
std::vector<QSplitter *> DraggedSplitters(QWidget &window)
{
    std::vector<QSplitter *> found;
    for (QSplitter *s : window.findChildren<QSplitter *>()) {
        if (!s->isVisibleTo(&window) || s->count() < 2)
            continue;
        if (!s->widget(0)->isHidden() && !s->widget(1)->isHidden())
            found.push_back(s);
    }
    return found;
}

// Drags the first bar of the splitter by pixels, as the user drags it.
void DragSplitter(QSplitter &splitter, int by)
{
    QSplitterHandle *bar = splitter.handle(1);
    const bool across = splitter.orientation() == Qt::Horizontal;
    const QPoint from = bar->rect().center();
    const QPoint to = from + (across ? QPoint(by, 0) : QPoint(0, by));
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    QTest::mouseMove(bar, from + (to - from) / 2);
    QTest::mouseMove(bar, to);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
}

// The first column of each header dragged 40 px wider and each splitter's
// first bar 40 px on, as the user drags them, on every page of the window's
// tab widgets; answers what they are then.
Inside DragInside(QWidget &window)
{
    Inside inside;
    OnEveryTab(window, [&] {
        for (QHeaderView *h : DraggedHeaders(window)) {
            if (inside.columns.count(PathOf(*h)))
                continue;
            const int section = h->logicalIndex(0);
            HeaderDrag::DragSectionTo(h, 0, h->sectionSize(section) + 40);
            inside.columns[PathOf(*h)] = h->sectionSize(section);
        }
        for (QSplitter *s : DraggedSplitters(window)) {
            if (inside.splits.count(PathOf(*s)))
                continue;
            DragSplitter(*s, 40);
            inside.splits[PathOf(*s)] = s->sizes();
        }
        QCoreApplication::processEvents();
    });
    // What the user left on a page is what it is once the window shows its
    // own pages again.
    OnEveryTab(window, [&] {
        for (QHeaderView *h : DraggedHeaders(window))
            if (inside.columns.count(PathOf(*h)))
                inside.columns[PathOf(*h)] = h->sectionSize(h->logicalIndex(0));
        for (QSplitter *s : DraggedSplitters(window))
            if (inside.splits.count(PathOf(*s)))
                inside.splits[PathOf(*s)] = s->sizes();
    });
    return inside;
}

QStringList NotAsLeftOnThePage(QWidget &window, const Inside &left);

// What the window shows of what the user left inside it, on every page of
// its tab widgets: each finding a text.
QStringList NotAsLeftInside(QWidget &window, const Inside &left)
{
    QStringList found;
    OnEveryTab(window, [&] {
        for (const QString &finding : NotAsLeftOnThePage(window, left))
            if (!found.contains(finding))
                found << finding;
    });
    return found;
}

// The same on the pages shown now.
QStringList NotAsLeftOnThePage(QWidget &window, const Inside &left)
{
    QStringList found;
    for (QHeaderView *h : DraggedHeaders(window)) {
        const auto at = left.columns.find(PathOf(*h));
        if (at != left.columns.end() && h->sectionSize(h->logicalIndex(0)) != at->second)
            found << QStringLiteral("%1's first column left %2 px wide, shown %3 px wide")
                         .arg(PathOf(*h))
                         .arg(at->second)
                         .arg(h->sectionSize(h->logicalIndex(0)));
    }
    for (QSplitter *s : DraggedSplitters(window)) {
        const auto at = left.splits.find(PathOf(*s));
        if (at == left.splits.end())
            continue;
        const QList<int> now = s->sizes();
        bool off = now.size() != at->second.size();
        for (qsizetype i = 0; !off && i < now.size(); ++i)
            off = std::abs(now[i] - at->second[i]) > 1;
        if (off)
            found << QStringLiteral("%1 left at %2, shown at %3")
                         .arg(PathOf(*s), QString::fromStdString(Text(at->second)), QString::fromStdString(Text(now)));
    }
    return found;
}

class MadeOnceOnTwoMonitors : public SignedInOnScreen
{
protected:
    void SetUp() override
    {
        SignedInOnScreen::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (OnScreen::Monitors().size() != 2)
            GTEST_SKIP() << "runs on a desktop of two monitors";
        ASSERT_TRUE(Monitor(kLarge) && Monitor(kSmall));
        ASSERT_TRUE(m_tmp.isValid());
        // Branding and temporary files as installed.
        WinRegistry::WriteString(ClientRegistryKey, QStringLiteral("InstallDir"),
                                 TestEnv::binaryDir() + QStringLiteral("/client"));
        WinRegistry::WriteString(ClientRegistryKey, QStringLiteral("TmpDir"), m_tmp.path());
        CreateCustomData();
    }

    void TearDown() override
    {
        EndClient();
        SignedInOnScreen::TearDown();
        DeleteCustomData();
    }

    // The client started as its start-up does: its forms made (the main
    // window first, which signs in and shows itself); answers the windows
    // made besides the main window, by their names.
    std::map<QString, QPointer<QWidget>> StartClient()
    {
        ServerAndSettings();
        for (auto &[id, object] : ObjectDataStore.GetObjects())
            object.Row = -1;
        const QWidgetList before = QApplication::topLevelWidgets();
        m_windows = std::make_unique<SignInWindows>(SignInWindows::Login::Accept, QStringLiteral("demo"));
        ClientForms::CreateForms();
        std::map<QString, QPointer<QWidget>> made;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!before.contains(w) && w != CSGroupForm && w->isWindow() && !w->objectName().isEmpty()
                && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
                made[w->objectName()] = w;
        EXPECT_TRUE(TestEnv::waitFor([] { return CSGroupForm->isVisible(); }, 5000));
        if (CSConnection *link = CSConnection::Instance())
            FastLink(*link);
        EXPECT_TRUE(
            TestEnv::waitFor([] { return CSGroupForm->FirstLoginDone && CSGroupForm->SignedInOnce; }, 20000));
        SettledWindow::Settled(*CSGroupForm, CSGroupForm->isMaximized());
        // Nothing answers the program's windows any more but the case.
        m_windows.reset();
        return made;
    }

    void EndClient()
    {
        if (!CSGroupForm)
            return;
        ClientForms::DestroyForms();
        QTest::qWait(50);
    }

    // The main window maximised on the monitor, as the user puts it there
    // (restored, dragged over, maximised), active, the mouse pointer on it.
    static void MainWindowOn(int monitor)
    {
        TCSGroupForm &form = *CSGroupForm;
        const QRect area = Monitor(monitor)->availableGeometry();
        if (!(form.isMaximized() && area.contains(form.geometry()))) {
            SettledWindow::Restore(form);
            form.move(area.topLeft() + QPoint(30, 40));
            SettledWindow::Still(form);
            SettledWindow::Maximise(form);
        }
        QCursor::setPos(area.center());
        form.activateWindow();
        TestEnv::waitFor([&] { return form.isActiveWindow() && Stacking::Active(form); }, 5000);
    }

    // Shows the window as the program shows it again (a dialog modally),
    // calls up with it once it has settled in its frame, and closes it as
    // the user does (its close box); false when it did not show.
    static bool ShownAndClosed(QWidget &window, const std::function<void()> &up)
    {
        bool shown = false;
        const auto settled = [&] {
            if (!QTest::qWaitForWindowExposed(&window, 5000)) {
                window.hide();
                return;
            }
            shown = true;
            TestEnv::waitFor([&] { return WithinScreen::Framed(window); }, 2000);
            SettledWindow::Still(window);
            up();
            window.close();
            // A wait window lets nothing close it: the program hides it.
            if (!TestEnv::waitFor([&] { return !window.isVisible(); }, 1000))
                window.hide();
        };
        if (auto *dialog = qobject_cast<QDialog *>(&window)) {
            QTimer::singleShot(0, dialog, settled);
            dialog->exec();
        } else {
            window.show();
            settled();
        }
        QTest::qWait(50);
        return shown;
    }

    // Sized as the user drags its frame: to size, settled.
    static void SizedByUser(QWidget &window, QSize size)
    {
        if (window.isMaximized())
            SettledWindow::Restore(window);
        window.resize(size);
        TestEnv::waitFor([&] { return window.size() == size; }, 2000);
        SettledWindow::Still(window);
        QCoreApplication::processEvents();
    }

    QTemporaryDir m_tmp;
};

// A window the user sizes, as the sweep follows it.
struct Followed
{
    QString name;
    QSize user;    // the size the user gave it
    Inside inside; // what the user left inside it
    bool stores = false;
};

TEST_F(MadeOnceOnTwoMonitors, EveryClientWindowKeepsTheUsersSize)
{
    QElapsedTimer took;
    took.start();
    std::map<QString, QPointer<QWidget>> made = StartClient();
    ASSERT_FALSE(made.empty());
    std::vector<Followed> followed;
    QStringList fixed;
    int cut = 0;

    // Each showing of every window followed: fn with it, shown on the
    // monitor of the main window, closed after.
    const auto eachShown = [&](int monitor, const QString &when, const std::function<void(Followed &, QWidget &)> &fn) {
        MainWindowOn(monitor);
        for (Followed &f : followed) {
            QWidget *w = made[f.name];
            if (!w) {
                ADD_FAILURE() << f.name.toStdString() << ": gone " << when.toStdString();
                continue;
            }
            CSGroupForm->activateWindow();
            TestEnv::waitFor([] { return CSGroupForm->isActiveWindow(); }, 2000);
            const bool shown = ShownAndClosed(*w, [&] {
                // Whole on a monitor: one the program centres as it shows
                // it on the main window's (any other where it was left).
                const QString outside = WithinScreen::FrameOutside(*w);
                EXPECT_TRUE(outside.isEmpty())
                    << f.name.toStdString() << " " << when.toStdString() << ": " << outside.toStdString();
                if (w->property("ScreenFit.centredAsItOpens").toBool())
                    EXPECT_TRUE(Monitor(monitor)->availableGeometry().contains(WithinScreen::Frame(*w)))
                        << f.name.toStdString() << " " << when.toStdString() << ": frame "
                        << Text(WithinScreen::Frame(*w)) << " not on " << kMonitorName[monitor];
                fn(f, *w);
            });
            EXPECT_TRUE(shown) << f.name.toStdString() << " did not show " << when.toStdString();
        }
    };
    const auto shownAtTheUsers = [&](const QString &when) {
        return [&, when](Followed &f, QWidget &w) {
            EXPECT_EQ(w.size(), f.user) << f.name.toStdString() << " " << when.toStdString() << ": sized "
                                        << Text(f.user) << " by the user";
            for (const QString &finding : NotAsLeftInside(w, f.inside))
                ADD_FAILURE() << f.name.toStdString() << " " << when.toStdString() << ": " << finding.toStdString();
        };
    };
    const auto storedTheUsers = [&](const QString &when) {
        for (const Followed &f : followed)
            if (f.stores) {
                EXPECT_EQ(Stored(f.name), f.user)
                    << f.name.toStdString() << " " << when.toStdString() << ": sized " << Text(f.user)
                    << " by the user";
            }
    };

    // Sized by the user on the large monitor: larger than the small one has
    // room for, and its columns and splitter dragged.
    MainWindowOn(kLarge);
    for (const auto &[name, window] : made) {
        QWidget &w = *window;
        CSGroupForm->activateWindow();
        TestEnv::waitFor([] { return CSGroupForm->isActiveWindow(); }, 2000);
        Followed f{name, {}, {}, false};
        bool sized = false;
        ASSERT_TRUE(ShownAndClosed(w, [&] {
            if (w.isMaximized())
                SettledWindow::Restore(w);
            if (w.minimumSize() == w.maximumSize())
                return;
            const QSize large = Room(w, kLarge).boundedTo(w.maximumSize());
            const QSize small = Room(w, kSmall);
            SizedByUser(w, QSize(small.width() + 100, small.height() + 150).boundedTo(large).expandedTo(w.minimumSize()));
            f.user = w.size();
            f.inside = DragInside(w);
            sized = true;
        })) << name.toStdString();
        if (!sized) {
            fixed << name;
            continue;
        }
        f.stores = Stored(name).isValid();
        followed.push_back(f);
    }
    std::cout << "[ windows  ] sized by the user:";
    for (const Followed &f : followed) {
        std::cout << " " << f.name.toStdString();
        QStringList with;
        if (f.stores)
            with << QStringLiteral("stored");
        for (const auto &[path, width] : f.inside.columns)
            with << path + QStringLiteral(" column");
        for (const auto &[path, sizes] : f.inside.splits)
            with << path + QStringLiteral(" split");
        if (!with.isEmpty())
            std::cout << " (" << with.join(QStringLiteral(", ")).toStdString() << ")";
    }
    std::cout << "; of a fixed size: " << fixed.join(QStringLiteral(", ")).toStdString() << std::endl;
    storedTheUsers(QStringLiteral("closed on the large monitor"));

    // Shown untouched on the small monitor, which cuts it.
    eachShown(kSmall, QStringLiteral("on the small monitor"), [&](Followed &f, QWidget &w) {
        if (w.height() < f.user.height() || w.width() < f.user.width())
            ++cut;
    });
    EXPECT_GT(cut, 0) << "the small monitor cut none of the windows";
    std::cout << "[ cut      ] " << cut << " of " << followed.size() << " windows on the small monitor" << std::endl;
    storedTheUsers(QStringLiteral("after an untouched showing on the small monitor"));

    // On the large monitor again: as the user left it.
    eachShown(kLarge, QStringLiteral("on the large monitor again"),
              shownAtTheUsers(QStringLiteral("on the large monitor again")));
    storedTheUsers(QStringLiteral("on the large monitor again"));

    // Maximised by the user on the small monitor, where it was cut, and
    // shown on the large one: one the program centres as it shows it opens
    // there, and restored it is as the user left it. Every window is left
    // restored for the restarts below.
    const QString maximised = QStringLiteral("maximised on the small monitor");
    eachShown(kSmall, maximised, [&](Followed &f, QWidget &w) {
        EXPECT_TRUE(SettledWindow::Maximise(w)) << f.name.toStdString() << " not maximised";
    });
    storedTheUsers(QStringLiteral("after a showing ") + maximised);
    const QString restored = maximised + QStringLiteral(", restored on the large one");
    int centredRestored = 0;
    eachShown(kLarge, restored, [&](Followed &f, QWidget &w) {
        if (w.isMaximized())
            EXPECT_TRUE(SettledWindow::Restore(w)) << f.name.toStdString() << " not restored";
        if (w.property("ScreenFit.centredAsItOpens").toBool()) {
            shownAtTheUsers(restored)(f, w);
            ++centredRestored;
        } else if (f.name != QLatin1String("DriverTrackForm")) {
            // Placed where it was left: restored, it has the user's size as
            // far as the screen it is on has room for it, not its
            // maximised size there. (The driver's trips made at the start
            // are never shown again by the program: each driver's trips
            // open a window of their own, which starts maximised.)
            EXPECT_EQ(w.size(), f.user.boundedTo(ScreenFit::Room(w)))
                << f.name.toStdString() << " " << restored.toStdString() << ": sized " << Text(f.user)
                << " by the user";
            if (w.size() != f.user)
                SizedByUser(w, f.user);
        } else if (w.size() != f.user) {
            SizedByUser(w, f.user);
        }
    });
    storedTheUsers(restored);
    std::cout << "[ restored ] " << centredRestored << " of " << followed.size()
              << " windows centred as they show, maximised on the small monitor" << std::endl;

    // A restart on the small monitor, the windows shown untouched there; a
    // restart on the large one. Only what the program keeps in its
    // settings outlives a restart.
    std::erase_if(followed, [](const Followed &f) { return !f.stores; });
    for (const int monitor : {kSmall, kLarge}) {
        const QString when = QStringLiteral("after a restart on ") + QLatin1String(kMonitorName[monitor]);
        EndClient();
        made = StartClient();
        for (Followed &f : followed)
            f.inside = {};
        std::function<void(Followed &, QWidget &)> check = [](Followed &, QWidget &) {};
        if (monitor == kLarge)
            check = shownAtTheUsers(when);
        eachShown(monitor, when, check);
        storedTheUsers(when);
    }

    // Sized by the user on the small monitor: that size is the user's.
    eachShown(kSmall, QStringLiteral("sized on the small monitor"), [&](Followed &f, QWidget &w) {
        const QSize least = w.minimumSize();
        const QSize room = Room(w, kSmall).boundedTo(w.maximumSize());
        SizedByUser(w, least + (room - least) / 2);
        f.user = w.size();
    });
    storedTheUsers(QStringLiteral("sized on the small monitor"));
    eachShown(kLarge, QStringLiteral("sized on the small monitor, on the large one"),
              shownAtTheUsers(QStringLiteral("sized on the small monitor, on the large one")));
    storedTheUsers(QStringLiteral("sized on the small monitor, on the large one"));
    std::cout << "[ swept    ] " << followed.size() << " stored windows of " << made.size() << " in "
              << took.elapsed() << " ms" << std::endl;
}

// OrvelConfig's settings form, made once in each run of the program: sized
// by the user on the large monitor, a run on the small one closed
// untouched, and a run on the large one; then left maximised in a run on
// the small one, and restored in a run on the large one.
TEST_F(MadeOnceOnTwoMonitors, TheSettingsFormKeepsTheUsersSize)
{
    QSize user;
    // The program opens on the monitor of the mouse pointer.
    const auto run = [](int monitor, const std::function<void(TAlarmConfigForm &)> &fn) {
        QCursor::setPos(Monitor(monitor)->availableGeometry().center());
        TAlarmConfigForm form;
        EXPECT_TRUE(ShownAndClosed(form, [&] {
            EXPECT_TRUE(Monitor(monitor)->availableGeometry().contains(WithinScreen::Frame(form)))
                << "frame " << Text(WithinScreen::Frame(form)) << " not on " << kMonitorName[monitor];
            fn(form);
        }));
    };
    run(kLarge, [&](TAlarmConfigForm &form) {
        const QSize small = Room(form, kSmall);
        SizedByUser(form, QSize(small.width() + 100, small.height() + 150)
                              .boundedTo(Room(form, kLarge))
                              .expandedTo(form.minimumSize()));
        user = form.size();
    });
    ASSERT_EQ(Stored(QStringLiteral("AlarmConfigForm")), user);
    run(kSmall, [&](TAlarmConfigForm &form) { EXPECT_LT(form.height(), user.height()); });
    EXPECT_EQ(Stored(QStringLiteral("AlarmConfigForm")), user) << "after an untouched run on the small monitor";
    run(kLarge, [&](TAlarmConfigForm &form) { EXPECT_EQ(form.size(), user); });
    EXPECT_EQ(Stored(QStringLiteral("AlarmConfigForm")), user);

    // Left maximised by the user in a run on the small monitor: the next
    // run on the large one opens maximised there, and restored it is at
    // the user's size.
    run(kSmall, [&](TAlarmConfigForm &form) { EXPECT_TRUE(SettledWindow::Maximise(form)); });
    EXPECT_EQ(Stored(QStringLiteral("AlarmConfigForm")), user) << "after a run left maximised on the small monitor";
    run(kLarge, [&](TAlarmConfigForm &form) {
        EXPECT_TRUE(form.isMaximized()) << "not maximised as the user left it";
        if (form.isMaximized())
            EXPECT_TRUE(SettledWindow::Restore(form));
        EXPECT_EQ(form.size(), user) << "restored on the large monitor";
    });
    EXPECT_EQ(Stored(QStringLiteral("AlarmConfigForm")), user);
}

// The record details window widens itself for a record whose details panel
// is wider than the window: widened on the small monitor, which cuts its
// height, it comes back on the large one at the height the user gave it,
// and the size it keeps is the user's.
TEST_F(MadeOnceOnTwoMonitors, TheRecordDetailsWidenedOnTheSmallMonitorKeepTheUsersHeight)
{
    TBrowseDetailsForm details;
    // Shown as "Szczegóły" shows it: a record's panel, then modally.
    const auto shownWith = [&](int monitor, int panelWidth, const std::function<void()> &up) {
        QCursor::setPos(Monitor(monitor)->availableGeometry().center());
        auto *panel = new QFrame;
        panel->setMinimumWidth(panelWidth);
        details.SetDetailsPanel(panel);
        EXPECT_TRUE(ShownAndClosed(details, up));
        details.ClearDetailsPanel();
    };
    QSize user;
    shownWith(kLarge, 200, [&] {
        const QSize small = Room(details, kSmall);
        SizedByUser(details, QSize(500, small.height() + 150));
        user = details.size();
    });
    ASSERT_EQ(Stored(details.objectName()), user);
    shownWith(kSmall, 700, [&] {
        EXPECT_GT(details.width(), user.width()) << "not widened for the wider panel";
        EXPECT_LT(details.height(), user.height()) << "not cut by the small monitor";
    });
    EXPECT_EQ(Stored(details.objectName()), user) << "after the widened showing on the small monitor";
    shownWith(kLarge, 200, [&] {
        EXPECT_EQ(details.height(), user.height()) << "sized " << Text(user) << " by the user";
    });
    EXPECT_EQ(Stored(details.objectName()), user);
}

// The record details maximised by the user on the small monitor, which
// cut them: shown again on the large monitor and restored there, they come
// back at the size the user gave them, whole in the large monitor's work
// area, and the size they keep is the user's.
TEST_F(MadeOnceOnTwoMonitors, TheRecordDetailsMaximisedOnTheSmallMonitorRestoreToTheUsersSize)
{
    TBrowseDetailsForm details;
    const auto shown = [&](int monitor, const std::function<void()> &up) {
        QCursor::setPos(Monitor(monitor)->availableGeometry().center());
        auto *panel = new QFrame;
        panel->setMinimumWidth(200);
        details.SetDetailsPanel(panel);
        EXPECT_TRUE(ShownAndClosed(details, up));
        details.ClearDetailsPanel();
    };
    QSize user;
    shown(kLarge, [&] {
        const QSize small = Room(details, kSmall);
        SizedByUser(details, QSize(small.width() + 100, small.height() + 150).boundedTo(Room(details, kLarge)));
        user = details.size();
    });
    ASSERT_EQ(Stored(details.objectName()), user);
    shown(kSmall, [&] {
        EXPECT_LT(details.height(), user.height()) << "not cut by the small monitor";
        EXPECT_TRUE(SettledWindow::Maximise(details));
    });
    EXPECT_EQ(Stored(details.objectName()), user) << "after the showing maximised on the small monitor";
    shown(kLarge, [&] {
        if (details.isMaximized())
            EXPECT_TRUE(SettledWindow::Restore(details));
        EXPECT_EQ(details.size(), user) << "restored on the large monitor";
        EXPECT_TRUE(Monitor(kLarge)->availableGeometry().contains(WithinScreen::Frame(details)))
            << "frame " << Text(WithinScreen::Frame(details)) << " not on the large monitor";
    });
    EXPECT_EQ(Stored(details.objectName()), user);
}

// ---------------------------------------------------------------- the desktop

TEST(MadeOnceRun, OnALargeAndASmallMonitor)
{
    if (OnScreen::Size().isValid())
        GTEST_SKIP() << "runs the desktop";
    QTemporaryDir dir;
    const OnScreen::Result run = OnScreen::RunOnMonitors(
        kMonitors, QStringLiteral("MadeOnceOnTwoMonitors.*"), dir.filePath(QStringLiteral("handover.ini")), 300000);
    std::cout << run.output.toStdString() << std::endl;
    EXPECT_TRUE(run.Passed()) << "see the run's output above";
}

} // namespace
