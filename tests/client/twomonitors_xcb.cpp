// The windows that open from the main window, on a desktop of two monitors
// side by side (a 1024x768 one on the left, the primary, and a 1280x1024 one
// on the right, so that the desktop has a corner no monitor shows), framed
// by a real window manager. With the main window maximised on one monitor
// and the mouse pointer left on the other, each of "Otwórz dane", "Wybór
// pojazdów", "Szukaj", "Nawigacja", the history window, the driver's trips,
// a message box of a text longer than either monitor is high and the
// alarm-rules editor opens with its frame whole in the work area of
// the main window's monitor: from the right monitor, then from the left, then from the right
// again (the program makes its dialogs once and keeps them, and a history
// window keeps its placement, so each opening follows one on the other
// monitor). The dialogs are the program's own, made as it makes them at its
// start (without an owner).
//
// The desktop is a virtual X server of its own (OnScreen::RunOnMonitors);
// the cases of TwoMonitors run there and skip anywhere else.
#include "client/CSGroupDlg.h"
#include "client/HistoryRequests.h"
#include "mapui/VclMapFramePanel.h"
#include "mapui/VclMapNavigationForm.h"
#include "mapui/VclMapPanelDialogs.h"
#include "mapui/VclMapSearchDestForm.h"
#include "offline/CSOfflineDlg.h"
#include "offline/DriverTrackDlg.h"
#include "offline/FileOpenDlg.h"
#include "platform/Prompt.h"
#include "records/CSObjectData.h"
#include "reports/DestinationsPointDlg.h"
#include "reports/RepChooseObjectsDlg.h"
#include "tests/client/SignedInOnScreen.h"
#include "tests/support/LongTexts.h"
#include "tests/support/OnScreen.h"
#include "tests/support/ProgramMessageBoxes.h"
#include "tests/support/SettledWindow.h"
#include "tests/support/Stacking.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WithinScreen.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>
#include <vector>

namespace {

// Driver 2 of the fake server's fleet, "Anna Nowak".
constexpr int kAnnaNowak = 2;

using Up = std::function<void(QWidget &window)>;

template <class Value>
QString Text(const Value &v)
{
    return QString::fromStdString(::testing::PrintToString(v));
}

// The monitors of the run, left to right.
const QList<QSize> kMonitors = {QSize(1024, 768), QSize(1280, 1024)};

class TwoMonitors : public SignedInOnScreen
{
protected:
    void SetUp() override
    {
        SignedInOnScreen::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (OnScreen::Monitors().size() != 2)
            GTEST_SKIP() << "runs on a desktop of two monitors";
        // The program's dialogs, made at its start without an owner.
        FileOpenForm = m_fileOpen.get();
        RepChooseObjectsForm = m_chooseObjects.get();
        DestinationForm = m_rules.get();
    }

    void TearDown() override
    {
        m_history = nullptr;
        SignedInOnScreen::TearDown();
    }

    // The screen of the monitor, as the program sees it.
    static QScreen *Monitor(int index)
    {
        const QRect m = OnScreen::Monitors().value(index);
        for (QScreen *s : QGuiApplication::screens())
            if (s->geometry() == m)
                return s;
        return nullptr;
    }

    // The main window maximised on the monitor, as the user puts it there
    // (restored, dragged over, maximised), the mouse pointer then left on
    // the other monitor.
    TCSGroupForm &MainWindowOn(int monitor)
    {
        if (!m_form)
            SignedInMainWindow();
        TCSGroupForm &form = *m_form;
        SettledWindow::Restore(form);
        form.move(Monitor(monitor)->availableGeometry().topLeft() + QPoint(30, 40));
        SettledWindow::Still(form);
        SettledWindow::Maximise(form);
        QCursor::setPos(Monitor(1 - monitor)->geometry().center());
        return form;
    }

    // The main window active, as the user's click on its command makes it.
    static bool Activated(TCSGroupForm &form)
    {
        form.activateWindow();
        return TestEnv::waitFor([&] { return form.isActiveWindow() && Stacking::Active(form); }, 5000);
    }

    // The windows, each opened from the main window as the program opens
    // it: up is called with it once it is shown, and it is closed after.
    struct Opened
    {
        QString name;
        std::function<void(TCSGroupForm &form, const Up &up)> open;
    };
    std::vector<Opened> Windows();

    TestEnv::KeptValue<TFileOpenForm *> m_keptFileOpen{FileOpenForm};
    TestEnv::KeptValue<TRepChooseObjectsForm *> m_keptChooseObjects{RepChooseObjectsForm};
    TestEnv::KeptValue<TDestinationForm *> m_keptRules{DestinationForm};
    std::unique_ptr<TFileOpenForm> m_fileOpen = std::make_unique<TFileOpenForm>(nullptr);
    std::unique_ptr<TRepChooseObjectsForm> m_chooseObjects = std::make_unique<TRepChooseObjectsForm>(nullptr);
    std::unique_ptr<TDestinationForm> m_rules = std::make_unique<TDestinationForm>(nullptr);
    TCSOfflineForm *m_history = nullptr;
};

std::vector<TwoMonitors::Opened> TwoMonitors::Windows()
{
    return {
        {QStringLiteral("\"Otwórz dane\""),
         [](TCSGroupForm &form, const Up &up) {
             form.SetCurrentRow(ObjectDataStore.GetObject(103).Row);
             UpWhenModal<TFileOpenForm>(up);
             form.HistorySpeedButtonClick(&form);
         }},
        {QStringLiteral("\"Wybór pojazdów\""),
         [](TCSGroupForm &form, const Up &up) {
             UpWhenModal<TRepChooseObjectsForm>(up);
             form.VehicleRepClickClick(&form);
         }},
        {QStringLiteral("\"Szukaj\""),
         [](TCSGroupForm &form, const Up &up) {
             UpWhenModal<TVclMapSearchDestForm>(up);
             form.MapPanel->SearchDestination();
         }},
        {QStringLiteral("\"Nawigacja\""),
         [](TCSGroupForm &form, const Up &up) {
             form.MapPanel->SearchRoute();
             TVclMapNavigationForm *route = form.MapPanel->GetDialogs()->NavigationForm();
             up(*route);
             route->CloseButtonClick();
         }},
        {QStringLiteral("the history window"),
         [this](TCSGroupForm &form, const Up &up) {
             if (TCSOfflineForm *window = OpenHistory(102)) {
                 up(*window);
                 // Left at its normal size: its placement is kept for the
                 // next opening.
                 SettledWindow::Restore(*window);
                 Close(window);
             }
             (void)form;
         }},
        {QStringLiteral("the driver's trips"),
         [](TCSGroupForm &form, const Up &up) {
             if (TDriverTrackForm *trips =
                     form.History->ShowDriverHistory(kAnnaNowak, TwoDaysAgo(9), TwoDaysAgo(13))) {
                 SettledWindow::Settled(*trips, trips->isMaximized());
                 up(*trips);
                 trips->close();
             }
         }},
        // A box of the program's prompt service over the main window, of
        // a text longer than either monitor is high.
        {QStringLiteral("a message box of many lines"),
         [](TCSGroupForm &form, const Up &up) {
             const ProgramMessageBoxes boxes;
             UpWhenModal<QMessageBox>(up);
             Prompt::Request request;
             request.icon = Prompt::Icon::Error;
             request.caption = QStringLiteral("Błąd");
             request.text = LongTexts::RefusedPoints(80);
             request.owner = &form;
             Prompt::show(request);
         }},
        {QStringLiteral("the alarm-rules editor"),
         [](TCSGroupForm &form, const Up &up) {
             form.SetCurrentRow(ObjectDataStore.GetObject(101).Row);
             UpWhenModal<TDestinationForm>(up);
             form.AlarmsConfigPopupMenuClick(form.AlarmsConfigPopupMenu);
         }},
    };
}

TEST_F(TwoMonitors, EachWindowOpensWithinTheMonitorOfTheMainWindow)
{
    const char *const side[] = {"left", "right"};
    for (const int monitor : {1, 0, 1}) {
        TCSGroupForm &form = MainWindowOn(monitor);
        const QRect area = Monitor(monitor)->availableGeometry();
        ASSERT_TRUE(area.contains(form.geometry()))
            << "the main window " << Text(form.geometry()).toStdString() << " is not on the " << side[monitor]
            << " monitor " << Text(area).toStdString();
        for (const Opened &window : Windows()) {
            QElapsedTimer took;
            took.start();
            EXPECT_TRUE(Activated(form)) << window.name.toStdString() << ": the main window is not the active one";
            bool up = false;
            window.open(form, [&](QWidget &w) {
                up = true;
                (void)QTest::qWaitForWindowExposed(&w, 5000);
                TestEnv::waitFor([&] { return WithinScreen::Framed(w); }, 2000);
                SettledWindow::Still(w);
                // Maximised, the frame is the window manager's alone: the
                // window's own area counts.
                const QRect frame = w.isMaximized() ? w.geometry() : WithinScreen::Frame(w);
                EXPECT_TRUE(area.contains(frame))
                    << window.name.toStdString() << ", from the main window on the " << side[monitor]
                    << " monitor: frame " << Text(frame).toStdString() << " not within its work area "
                    << Text(area).toStdString();
            });
            EXPECT_TRUE(up) << window.name.toStdString() << ": did not open";
            std::cout << "[ opened   ] " << window.name.toStdString() << " from the " << side[monitor]
                      << " monitor: " << took.elapsed() << " ms" << std::endl;
        }
    }
}

// ---------------------------------------------------------------- the desktop

TEST(TwoMonitorsRun, TwoMonitorsSideBySide)
{
    if (OnScreen::Size().isValid())
        GTEST_SKIP() << "runs the desktop";
    QTemporaryDir dir;
    const OnScreen::Result run =
        OnScreen::RunOnMonitors(kMonitors, QStringLiteral("TwoMonitors.*"), dir.filePath(QStringLiteral("handover.ini")),
                                300000);
    std::cout << run.output.toStdString() << std::endl;
    EXPECT_TRUE(run.Passed()) << "see the run's output above";
}

} // namespace
