// Where the keyboard is after a wait that shows the program's wait window
// ("Komunikacja", application-modal and the active window while it stands),
// on a screen framed by a real window manager: once the wait is over, the
// window the user waited from is the active window again, for the window
// manager and for the program, with the keyboard focus where it was (the
// vehicle table, the field Enter was pressed in, the list of points). The
// waits:
// - "Szukaj" opened from the main window's map bar, an address found (the
//   search closes and the map goes there): the main window;
// - the same search finding nothing, its message "Nie znaleziono" closed:
//   "Szukaj", then, cancelled, the main window;
// - "Szukaj" opened by "+" of the route planning ("Nawigacja"), an address
//   found (the point is added): the route planning;
// - the route planning's point at the map's centre (a wait for the point's
//   description): the route planning;
// - a history window's charts built again (in the window's own wait window,
//   "Informacja..."): the history window;
// - the main window's "Dodaj wszystkie" (a wait for the monitoring server):
//   the main window.
// The navigation server is the stand-in (tools/nav_server), holding its
// answers a while, as a real one over a network takes its time.
//
// One screen (1024x768), a virtual X server of its own (OnScreen::Run); the
// cases of KeyboardAfterWaits run there and skip anywhere else.
#include "client/CSGroupDlg.h"
#include "common/WinRegistry.h"
#include "connection/ui/ConnProgressForm.h"
#include "mapui/VclMapControlBar.h"
#include "mapui/VclMapFramePanel.h"
#include "mapui/VclMapNavigationForm.h"
#include "mapui/VclMapPanelDialogs.h"
#include "mapui/VclMapSearchDestForm.h"
#include "offline/CSOfflineDlg.h"
#include "offline/GenerProgressDlg.h"
#include "tests/client/SignedInOnScreen.h"
#include "tests/support/OnScreen.h"
#include "tests/support/ProgramMessageBoxes.h"
#include "tests/support/PythonPeer.h"
#include "tests/support/SettledWindow.h"
#include "tests/support/Stacking.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WithinScreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <vector>

namespace {

// The name of a widget as a finding names it.
QString Named(const QWidget *w)
{
    if (!w)
        return QStringLiteral("none");
    const QWidget *top = w->window();
    const QString window = top->windowTitle().isEmpty() ? QString::fromLatin1(top->metaObject()->className())
                                                        : QStringLiteral("\"%1\"").arg(top->windowTitle());
    if (w == top)
        return window;
    const QString own = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    return QStringLiteral("%1 in %2").arg(own, window);
}

// What keeps the window of focus from having the keyboard with the focus
// on focus: the window manager's active window, the program's, the widget
// with the focus; empty once it has it (within 3 s: the window manager
// takes its time).
QString NoKeyboard(QWidget &focus)
{
    QWidget &window = *focus.window();
    const auto has = [&] {
        return Stacking::Active(window) && QApplication::activeWindow() == &window
               && QApplication::focusWidget() == &focus;
    };
    if (TestEnv::waitFor(has, 3000))
        return QString();
    return QStringLiteral("%1 has not the keyboard: the window manager's active window is %2it, the program's "
                          "%3, the focus on %4")
        .arg(Named(&focus), Stacking::Active(window) ? QString() : QStringLiteral("not "),
             Named(QApplication::activeWindow()), Named(QApplication::focusWidget()));
}

class KeyboardAfterWaits : public SignedInOnScreen
{
protected:
    void SetUp() override
    {
        SignedInOnScreen::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Each address search and description answered after a second.
        ASSERT_TRUE(m_navigation.start({QStringLiteral("--hold"), QStringLiteral("1"), QStringLiteral("--hold-on"),
                                        QStringLiteral("/locFull"), QStringLiteral("--hold-on"),
                                        QStringLiteral("/desc")}));
        ServerAndSettings();
        WinRegistry::WriteBool(ClientRegistryKey, QStringLiteral("ServerGeocoder"), true);
        WinRegistry::WriteString(ClientRegistryKey, QStringLiteral("NavigationServerHost"), QStringLiteral("127.0.0.1"));
        WinRegistry::WriteInteger(ClientRegistryKey, QStringLiteral("NavigationServerPort"), m_navigation.port());
        // The waits' windows, as the program makes them at its start.
        ConnProgressForm = m_progress.get();
        GenerProgressForm = m_build.get();
    }

    TCSGroupForm &MainWindow()
    {
        if (!m_form) {
            SignedInMainWindow();
            m_progress->SetMainWindow(m_form.get());
        }
        TCSGroupForm &form = *m_form;
        form.activateWindow();
        TestEnv::waitFor([&] { return form.isActiveWindow(); }, 2000);
        // The user works in the vehicle table.
        form.ObjStringGrid->setFocus();
        return form;
    }

    // Runs act in "Szukaj" once it is up and active, its fields emptied
    // (it keeps what was typed) and the address page shown; closes it
    // after, unless act did.
    static void InSearch(const std::function<void(TVclMapSearchDestForm &)> &act)
    {
        OnModal<TVclMapSearchDestForm>(
            [act](TVclMapSearchDestForm *search) {
                TestEnv::waitFor([&] { return search->isActiveWindow(); }, 2000);
                for (QLineEdit *field : {search->Country, search->City, search->Street, search->Number, search->Name})
                    field->clear();
                search->PageControl->setCurrentWidget(search->TabAddress);
                search->City->setFocus();
                act(*search);
                if (search->isVisible())
                    search->reject();
            },
            20000);
    }

    // The address search for the street, as the user runs it: typed into
    // its field, then Enter there.
    static void Search(TVclMapSearchDestForm &search, const QString &street)
    {
        search.City->setText(QStringLiteral("Warszawa"));
        search.Street->setText(street);
        search.Street->setFocus();
        TestEnv::waitFor([&] { return search.Street->hasFocus(); }, 2000);
        QTest::keyClick(search.Street, Qt::Key_Return);
    }

    // The route planning of the main window's map, as its bar opens it.
    TVclMapNavigationForm &Route()
    {
        TCSGroupForm &form = MainWindow();
        form.MapPanel->SearchRoute();
        TVclMapNavigationForm &route = *form.MapPanel->GetDialogs()->NavigationForm();
        (void)QTest::qWaitForWindowExposed(&route, 5000);
        TestEnv::waitFor([&] { return WithinScreen::Framed(route); }, 2000);
        SettledWindow::Still(route);
        route.activateWindow();
        TestEnv::waitFor([&] { return route.isActiveWindow(); }, 2000);
        // The user works in the list of points.
        route.NaviPointsList->setFocus();
        return route;
    }

    struct Wait
    {
        QString name;
        // Runs the wait from the window it starts in; answers what keeps
        // the window it should leave the keyboard with from having it.
        std::function<QStringList()> run;
    };
    std::vector<Wait> Waits();

    PythonPeer m_navigation{QStringLiteral("tools/nav_server/nav_server.py")};
    TestEnv::KeptValue<TConnProgressForm *> m_keptProgress{ConnProgressForm};
    std::unique_ptr<TConnProgressForm> m_progress = std::make_unique<TConnProgressForm>(nullptr);
    TestEnv::KeptValue<TGenerProgressForm *> m_keptBuild{GenerProgressForm};
    std::unique_ptr<TGenerProgressForm> m_build = std::make_unique<TGenerProgressForm>(nullptr);
};

std::vector<KeyboardAfterWaits::Wait> KeyboardAfterWaits::Waits()
{
    return {
        {QStringLiteral("\"Szukaj\" from the map's bar, an address found"),
         [this] {
             TCSGroupForm &form = MainWindow();
             bool found = false;
             InSearch([&](TVclMapSearchDestForm &search) {
                 Search(search, QStringLiteral("Puławska"));
                 found = !search.isVisible();
             });
             form.MapPanel->GetControlBar()->operator[](mcbFind)->click();
             QStringList what;
             if (!found)
                 what << QStringLiteral("the search did not close with its address");
             if (const QString no = NoKeyboard(*form.ObjStringGrid); !no.isEmpty())
                 what << no;
             return what;
         }},
        {QStringLiteral("\"Szukaj\" from the map's bar, nothing found"),
         [this] {
             TCSGroupForm &form = MainWindow();
             const ProgramMessageBoxes boxes;
             QStringList what;
             InSearch([&](TVclMapSearchDestForm &search) {
                 bool told = false;
                 OnModal<QMessageBox>(
                     [&](QMessageBox *box) {
                         told = box->text() == QStringLiteral("Nie znaleziono");
                         box->button(QMessageBox::Ok)->click();
                     },
                     20000);
                 Search(search, QStringLiteral("Nowy Świat"));
                 if (!told)
                     what << QStringLiteral("no \"Nie znaleziono\"");
                 if (const QString no = NoKeyboard(*search.Street); !no.isEmpty())
                     what << QStringLiteral("after the message: ") + no;
             });
             form.MapPanel->GetControlBar()->operator[](mcbFind)->click();
             if (const QString no = NoKeyboard(*form.ObjStringGrid); !no.isEmpty())
                 what << QStringLiteral("after the search was cancelled: ") + no;
             return what;
         }},
        {QStringLiteral("\"Szukaj\" from \"+\" of \"Nawigacja\", an address found"),
         [this] {
             TVclMapNavigationForm &route = Route();
             const int points = int(route.RoutePoints().size());
             InSearch([](TVclMapSearchDestForm &search) { Search(search, QStringLiteral("Puławska")); });
             route.AddSpeedButton->click();
             QStringList what;
             if (int(route.RoutePoints().size()) != points + 1)
                 what << QStringLiteral("no point added");
             if (const QString no = NoKeyboard(*route.NaviPointsList); !no.isEmpty())
                 what << no;
             route.CloseButtonClick();
             return what;
         }},
        {QStringLiteral("\"Nawigacja\", the point at the map's centre"),
         [this] {
             TVclMapNavigationForm &route = Route();
             const int points = int(route.RoutePoints().size());
             route.AddMapSpeedButton->click();
             QStringList what;
             if (int(route.RoutePoints().size()) != points + 1)
                 what << QStringLiteral("no point added");
             if (const QString no = NoKeyboard(*route.NaviPointsList); !no.isEmpty())
                 what << no;
             route.CloseButtonClick();
             return what;
         }},
        {QStringLiteral("a history window's charts built again (its own wait window, \"Informacja...\")"),
         [this] {
             MainWindow();
             QStringList what;
             TCSOfflineForm *history = OpenHistory(101);
             if (!history)
                 return QStringList{QStringLiteral("no history window")};
             history->activateWindow();
             TestEnv::waitFor([&] { return history->isActiveWindow(); }, 2000);
             history->RecordGrid->setFocus();
             history->TimeSamplesButtonClick();
             if (const QString no = NoKeyboard(*history->RecordGrid); !no.isEmpty())
                 what << no;
             Close(history);
             return what;
         }},
        {QStringLiteral("the main window's \"Dodaj wszystkie\""),
         [this] {
             TCSGroupForm &form = MainWindow();
             ShowFleet(form);
             QStringList what;
             if (const QString no = NoKeyboard(*form.ObjStringGrid); !no.isEmpty())
                 what << no;
             return what;
         }},
    };
}

TEST_F(KeyboardAfterWaits, TheWindowWaitedFromHasTheKeyboardAgain)
{
    for (const Wait &wait : Waits()) {
        QElapsedTimer took;
        took.start();
        for (const QString &what : wait.run())
            ADD_FAILURE() << QStringLiteral("%1: %2").arg(wait.name, what).toStdString();
        std::cout << "[ waited   ] " << wait.name.toStdString() << ": " << took.elapsed() << " ms" << std::endl;
        // Back where the next one starts: no dialog up, nothing waiting.
        TestEnv::waitFor([] { return !QApplication::activeModalWidget(); }, 5000);
    }
}

// ---------------------------------------------------------------- the screen

TEST(KeyboardAfterWaitsRun, OnAScreen)
{
    if (OnScreen::Size().isValid())
        GTEST_SKIP() << "runs the screen";
    QTemporaryDir dir;
    const OnScreen::Result run = OnScreen::Run(QSize(1024, 768), QStringLiteral("KeyboardAfterWaits.*"),
                                               dir.filePath(QStringLiteral("handover.ini")), 240000);
    std::cout << run.output.toStdString() << std::endl;
    EXPECT_TRUE(run.Passed()) << "see the run's output above";
}

} // namespace
