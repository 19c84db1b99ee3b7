// The windows of the programs that stay on top of the others, and every
// dialog and message box that can open from each, on the screens users
// have, 800x600 to 2560x1440, framed by a real window manager. The window on
// top is opened as the program opens it, and from it each dialog; once the
// dialog is up, the window manager stacks it above the window it came from
// (no part of its frame lies under that window's), has made it the active
// window, keeps it whole in the screen's work area, and a click on it, given
// through the X server where the window on top would cover it were it the
// higher, reaches the dialog; a message box shows its title whole.
//
// The windows on top: route planning ("Nawigacja") of the main window's map
// and of a history window's map; OrvelConfig has none. Their navigation
// server is the stand-in (tools/nav_server), which holds its answers to a
// description and to the street "Czekaj" (the program's wait window stands
// meanwhile) and refuses every route.
//
// Each screen is a virtual X server of its own (OnScreen::Run), run as a
// test of its own: client_ontopwindows_<width>x<height>.
#include "client/CSGroupDlg.h"
#include "common/WinRegistry.h"
#include "connection/ui/ConnProgressForm.h"
#include "mapui/MapPageControlPanelFactory.h"
#include "mapui/VclMapFramePanel.h"
#include "mapui/VclMapNavigationForm.h"
#include "mapui/VclMapPanelDialogs.h"
#include "mapui/VclMapSearchDestForm.h"
#include "mapui/VclMapSearchTextForm.h"
#include "offline/CSOfflineDlg.h"
#include "tests/client/SignedInOnScreen.h"
#include "tests/support/CutTexts.h"
#include "tests/support/OnEachScreen.h"
#include "tests/support/OnScreen.h"
#include "tests/support/ProgramMessageBoxes.h"
#include "tests/support/PythonPeer.h"
#include "tests/support/SettledWindow.h"
#include "tests/support/Stacking.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WithinScreen.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>
#include <vector>

namespace {

using Up = std::function<void(QWidget &window)>;

template <class Value>
QString Text(const Value &v)
{
    return QString::fromStdString(::testing::PrintToString(v));
}

// A dialog that opens from a window on top, as the program opens it from
// there: open calls up with the dialog once it is up and closes it when up
// returns.
struct FromOnTop
{
    QString name;
    std::function<void(TVclMapNavigationForm &route, const Up &up)> open;
};

// What keeps a dialog from standing above the window on top it came from,
// each a text; empty when nothing does.
QStringList Findings(QWidget &dialog, const QWidget &onTop)
{
    QStringList found;
    (void)QTest::qWaitForWindowExposed(&dialog, 5000);
    TestEnv::waitFor([&] { return WithinScreen::Framed(dialog); }, 2000);
    SettledWindow::Still(dialog);
    const QRect frame = Stacking::Frame(dialog);
    const QRect covered = Stacking::Covered(dialog, onTop);
    if (!covered.isEmpty())
        found << QStringLiteral("frame %1 under the frame %2 of the window on top: %3 of it covered")
                     .arg(Text(frame), Text(Stacking::Frame(onTop)), Text(covered.size()));
    if (!TestEnv::waitFor([&] { return Stacking::Active(dialog); }, 2000))
        found << QStringLiteral("not the active window");
    const QString outside = WithinScreen::FrameOutside(dialog);
    if (!outside.isEmpty())
        found << outside;
    // A message box sizes itself for its texts: its title whole all the same.
    if (qobject_cast<QMessageBox *>(&dialog))
        if (const QString cut = CutTexts::CutTitle(dialog); !cut.isEmpty())
            found << cut;
    // Where the window on top would cover the dialog, were it the higher;
    // anywhere on the dialog where the two do not meet.
    QPoint at = Stacking::QuietPoint(dialog, frame.intersected(Stacking::Frame(onTop)));
    if (at.isNull())
        at = Stacking::QuietPoint(dialog);
    if (at.isNull()) {
        found << QStringLiteral("no point of the dialog takes a plain click");
    } else {
        const Stacking::Click click = Stacking::ClickAt(at);
        if (click.reached != &dialog)
            found << QStringLiteral("a click at %1,%2 reached %3").arg(at.x()).arg(at.y()).arg(click.what);
    }
    return found;
}

class OnTopOnScreen : public SignedInOnScreen
{
protected:
    void SetUp() override
    {
        SignedInOnScreen::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_gateDir.isValid());
        // Refuses every route: at once, or, while the gate file is there,
        // once it is gone (the window computes the route meanwhile, for the
        // checks of what it refuses then).
        ASSERT_TRUE(m_navigation.start({QStringLiteral("--status-zero"), QStringLiteral("--tsp-gate"), Gate(),
                                        QStringLiteral("--hold"), QStringLiteral("60"),
                                        QStringLiteral("--hold-on"), QStringLiteral("/desc"),
                                        QStringLiteral("--hold-on"), QStringLiteral("sn=Czekaj")}));
        ServerAndSettings();
        WinRegistry::WriteBool(ClientRegistryKey, QStringLiteral("ServerGeocoder"), true);
        WinRegistry::WriteString(ClientRegistryKey, QStringLiteral("NavigationServerHost"), QStringLiteral("127.0.0.1"));
        WinRegistry::WriteInteger(ClientRegistryKey, QStringLiteral("NavigationServerPort"), m_navigation.port());
        // The waits' window, as the program makes it at its start.
        ConnProgressForm = m_progress.get();
    }

    void TearDown() override
    {
        m_history = nullptr;
        SignedInOnScreen::TearDown();
    }

    TCSGroupForm &MainWindow()
    {
        if (!m_form) {
            SignedInMainWindow();
            m_progress->SetMainWindow(m_form.get());
        }
        return *m_form;
    }

    // The route planning of a map panel, opened from its bar's button as
    // the user opens it, framed and settled.
    static TVclMapNavigationForm *Route(TMapFramePanel *map)
    {
        if (!map)
            return nullptr;
        map->SearchRoute();
        TVclMapNavigationForm *route = map->GetDialogs()->NavigationForm();
        (void)QTest::qWaitForWindowExposed(route, 5000);
        TestEnv::waitFor([&] { return WithinScreen::Framed(*route); }, 2000);
        SettledWindow::Still(*route);
        return route;
    }

    // The windows on top: each opens as the program opens it.
    struct OnTop
    {
        QString name;
        std::function<TVclMapNavigationForm *()> open;
    };
    std::vector<OnTop> OnTopWindows()
    {
        return {
            {QStringLiteral("route planning of the main window's map"),
             [this] { return Route(MainWindow().MapPanel); }},
            {QStringLiteral("route planning of a history window's map"),
             [this]() -> TVclMapNavigationForm * {
                 MainWindow();
                 if (!m_history)
                     m_history = OpenHistory(101);
                 return m_history ? Route(m_history->MapPage->GetDefaultPanel()) : nullptr;
             }},
        };
    }

    std::vector<FromOnTop> Dialogs();

    // While this file is there, the navigation server holds its answer to a
    // route.
    QString Gate() const { return m_gateDir.filePath(QStringLiteral("tsp-gate")); }

    QTemporaryDir m_gateDir;
    PythonPeer m_navigation{QStringLiteral("tools/nav_server/nav_server.py")};
    TestEnv::KeptValue<TConnProgressForm *> m_keptProgress{ConnProgressForm};
    std::unique_ptr<TConnProgressForm> m_progress = std::make_unique<TConnProgressForm>(nullptr);
    TCSOfflineForm *m_history = nullptr;
};

// Runs act in the destination search once it is up from "+" of the route
// planning, its fields emptied first (the search keeps what was typed), then
// closes the search.
void InSearch(TVclMapNavigationForm &route, const std::function<void(TVclMapSearchDestForm &)> &act)
{
    OnModal<TVclMapSearchDestForm>(
        [act](TVclMapSearchDestForm *search) {
            // Up and active, as it is when the user acts in it.
            TestEnv::waitFor([&] { return search->isActiveWindow(); }, 2000);
            for (QLineEdit *field :
                 {search->Country, search->City, search->Street, search->Number, search->Name, search->ELat, search->ELon})
                field->clear();
            act(*search);
            if (search->isVisible())
                search->reject();
        },
        20000);
    route.AddSpeedButton->click();
}

// Calls up with the message box that act brings up in the destination
// search opened from "+".
void BoxFromSearch(TVclMapNavigationForm &route, const Up &up, const std::function<void(TVclMapSearchDestForm &)> &act)
{
    const ProgramMessageBoxes boxes;
    UpWhenModal<QMessageBox>(up);
    InSearch(route, act);
}

// Closes every message box with that text as soon as it is up, while it
// lives, also one that opens over another's run.
class Dismisser : public QObject
{
public:
    explicit Dismisser(QString text) : m_text(std::move(text))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible() && box->text() == m_text) {
                    box->reject();
                    ++dismissed;
                }
        });
        m_timer.start(20);
    }

    int dismissed = 0;

private:
    QString m_text;
    QTimer m_timer;
};

// Calls up with the waits' window once it is up, then stops the wait with
// its Stop.
void UpWhileWaiting(const Up &up)
{
    OnModal<TConnProgressForm>(
        [up](TConnProgressForm *wait) {
            up(*wait);
            wait->StopB->click();
        },
        20000);
}

std::vector<FromOnTop> OnTopOnScreen::Dialogs()
{
    return {
        {QStringLiteral("\"Szukaj\" from \"+\""),
         [](TVclMapNavigationForm &route, const Up &up) {
             UpWhenModal<TVclMapSearchDestForm>(up);
             route.AddSpeedButton->click();
         }},
        {QStringLiteral("\"Szukaj\", the cities its \"...\" found"),
         [](TVclMapNavigationForm &route, const Up &up) {
             UpWhenModal<TVclMapSearchTextForm>(up);
             InSearch(route, [](TVclMapSearchDestForm &search) {
                 search.PageControl->setCurrentWidget(search.TabAddress);
                 search.AskCityButton->click();
             });
         }},
        {QStringLiteral("\"Szukaj\", the wait for its search"),
         [](TVclMapNavigationForm &route, const Up &up) {
             UpWhileWaiting(up);
             InSearch(route, [](TVclMapSearchDestForm &search) {
                 search.PageControl->setCurrentWidget(search.TabAddress);
                 search.Street->setText(QStringLiteral("Czekaj"));
                 search.SearchButton->click();
             });
         }},
        {QStringLiteral("\"Szukaj\", nothing found"),
         [](TVclMapNavigationForm &route, const Up &up) {
             BoxFromSearch(route, up, [](TVclMapSearchDestForm &search) {
                 search.PageControl->setCurrentWidget(search.TabAddress);
                 search.City->setText(QStringLiteral("Kraków"));
                 search.SearchButton->click();
             });
         }},
        {QStringLiteral("\"Szukaj\", a position that does not read"),
         [](TVclMapNavigationForm &route, const Up &up) {
             BoxFromSearch(route, up, [](TVclMapSearchDestForm &search) {
                 search.PageControl->setCurrentWidget(search.TabPosition);
                 search.ELat->setText(QStringLiteral("północ"));
                 search.ELon->setText(QStringLiteral("21"));
                 search.OkButton->click();
             });
         }},
        {QStringLiteral("the wait for the map centre's description"),
         [](TVclMapNavigationForm &route, const Up &up) {
             UpWhileWaiting(up);
             route.AddMapSpeedButton->click();
         }},
        {QStringLiteral("the route refused"),
         [](TVclMapNavigationForm &route, const Up &up) {
             const ProgramMessageBoxes boxes;
             const auto shown = UpWhenModal<QMessageBox>(up);
             route.SearchButton->click();
             TestEnv::waitFor([&] { return *shown && !route.IsBusy(); }, 20000);
         }},
        // The map's popup command while the route is computed: the user
        // right-clicks the map, in the window below. The route is held
        // until the command's notice has been seen.
        {QStringLiteral("a point from the map while the route is computed"),
         [this](TVclMapNavigationForm &route, const Up &up) {
             const ProgramMessageBoxes boxes;
             QFile gate(Gate());
             ASSERT_TRUE(gate.open(QIODevice::WriteOnly | QIODevice::NewOnly));
             gate.close();
             const auto opened = std::make_shared<bool>(false);
             auto openGate = [opened, path = Gate()] {
                 if (!*opened)
                     *opened = QFile::remove(path);
             };
             route.SearchButton->click();
             auto *map = qobject_cast<TMapFramePanel *>(route.parentWidget());
             QWidget *below = map ? map->window() : &MainWindow();
             below->activateWindow();
             TestEnv::waitFor([&] { return below->isActiveWindow(); }, 2000);
             // The refusal of the route computed meanwhile, which may come
             // while the point's notice is up.
             const Dismisser refusal(QStringLiteral("Nie można wyznaczyć trasy"));
             UpWhenModal<QMessageBox>([up, openGate, opened, &route](QWidget &w) {
                 // Up before the route's answer was let go: the point's
                 // notice, not the refusal.
                 EXPECT_FALSE(*opened) << "no notice of the point while the route was computed";
                 EXPECT_TRUE(route.IsBusy()) << "the route was no longer computed when the point's notice came";
                 up(w);
                 openGate();
             });
             if (map)
                 map->PopupAddNavigationPoint();
             openGate();
             TestEnv::waitFor([&] { return refusal.dismissed > 0 && !route.IsBusy(); }, 20000);
         }},
    };
}

TEST_F(OnTopOnScreen, EveryDialogStandsAboveTheWindowItCameFrom)
{
    const QSize size = OnScreen::Size();
    const QString screen = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    for (const OnTop &onTop : OnTopWindows()) {
        TVclMapNavigationForm *route = onTop.open();
        ASSERT_NE(route, nullptr) << onTop.name.toStdString() << ": did not open";
        EXPECT_TRUE(Stacking::Above(*route)) << onTop.name.toStdString() << ": not kept above the others";
        for (const FromOnTop &dialog : Dialogs()) {
            QElapsedTimer took;
            took.start();
            // Active, as it is when the user acts in it.
            TestEnv::waitFor([&] { return route->isActiveWindow(); }, 2000);
            bool up = false;
            dialog.open(*route, [&](QWidget &w) {
                up = true;
                for (const QString &what : Findings(w, *route))
                    ADD_FAILURE() << QStringLiteral("%1, %2, %3: %4")
                                         .arg(onTop.name, dialog.name, screen, what)
                                         .toStdString();
            });
            if (!up)
                ADD_FAILURE() << QStringLiteral("%1, %2, %3: did not open").arg(onTop.name, dialog.name, screen)
                                     .toStdString();
            std::cout << "[ over     ] " << onTop.name.toStdString() << ", " << dialog.name.toStdString() << " on "
                      << screen.toStdString() << ": " << took.elapsed() << " ms" << std::endl;
            // Back where the next one starts: the window on top shown, idle.
            TestEnv::waitFor([&] { return !route->IsBusy() && !QApplication::activeModalWidget(); }, 20000);
            route->show();
            route->raise();
            route->activateWindow();
        }
        route->CloseButtonClick();
    }
}

// ---------------------------------------------------------------- the screens

class OnTopRun : public OnEachScreen
{
};

TEST_P(OnTopRun, EveryWindowOnTop)
{
    EXPECT_TRUE(RunOnThisScreen(QStringLiteral("OnTopOnScreen.*"), 540000).Passed()) << "see the run's output above";
}

INSTANTIATE_TEST_SUITE_P(Screens, OnTopRun, EveryScreen(), ScreenName);

} // namespace
