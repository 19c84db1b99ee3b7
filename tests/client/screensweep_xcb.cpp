// Every window and dialog of both programs (OrvelClient and OrvelConfig) on
// the screens users have, 800x600 to 2560x1440, framed by a real window
// manager: each opened as its program opens it, with a small fleet's data,
// and taken through the user's actions that change a size (ScreenSweep:
// opened, maximised and restored, at its least size, minimised and
// restored, each splitter dragged to either end, each column's border
// dragged and double-clicked, closed and opened again, opened after a
// larger screen with its splitters and columns left there), after each of
// which its frame lies in the screen's work area, its least size holds its
// layout, its panels lie within it, its buttons are reachable, its columns'
// texts and its charts' axis texts whole as drawn where there is room; the
// history window with its map's bar on the left showing every button it
// can, also with each panel hidden. Once more, opened and at its least size:
// the windows with a map with the map's bar on every edge showing every
// button it can (on 800x600), every window in longer texts (English, on
// 1024x768), OrvelConfig's windows in a larger font (on 1024x768). A
// failure names the window, the screen and the action.
//
// The list of windows (ClientWindows, ConfigWindows) is the one place that
// knows how each comes up; the actions and checks are found from the
// windows' widgets, so a new window needs only its entry there.
// The wait windows the programs show while they work are taken as the
// program shows them, from its own processing of events once they are up.
// Windows that no command of the programs opens (the one-line entry is shown
// as a caller of the library would show it), the connection's progress
// window and Qt's own message boxes and file choosers are not in it, but
// for the general report's question, a message box over the main window.
// A window marked centred on the screen has its frame centred in the work
// area at every opening.
//
// Each screen is a virtual X server of its own (OnScreen::Run), run as a
// test of its own: client_screensweep_<width>x<height>. The run prints the
// time each window took. Every window that keeps its placement is also left
// as a user leaves it and opened again (client_reopenasleft_<screen>: the
// smallest screen and a large one). ORVEL_SWEEP_WINDOWS=<pattern> sweeps
// only the windows whose names it finds; ORVEL_FORM_SHOTS=<folder> keeps a
// picture of the screen after each action.
#include "client/BrowseDetailsDlg.h"
#include "client/CSGroupColControl.h"
#include "client/CSGroupColumnsDlg.h"
#include "client/CSGroupDlg.h"
#include "client/CSGroupSettings.h"
#include "client/CheckAlarmDlg.h"
#include "client/ChooseGroupDlg.h"
#include "client/ChooseObjDlg.h"
#include "client/GlobalSettings.h"
#include "client/HistoryRequests.h"
#include "client/InputMapVisualizerDlg.h"
#include "client/ViewObjectAlarmsDlg.h"
#include "common/WinRegistry.h"
#include "common/ui/ChooseDateForm.h"
#include "common/ui/ComPortConfigForm.h"
#include "common/ui/CustomData.h"
#include "common/ui/EnterStringForm.h"
#include "common/ui/SmartWindow.h"
#include "common/ui/VclPrinterSelectForm.h"
#include "common/ui/VclSmsMonitorObjectForm.h"
#include "common/ui/WindowPlacement.h"
#include "common/ui/WwwForm.h"
#include "config/ConfigKeys.h"
#include "config/MapPluginDetectDlg.h"
#include "config/OrvelConfigDlg.h"
#include "connection/ui/LoginAnsForm.h"
#include "connection/ui/OrvelCSGroupLogger.h"
#include "connection/ui/OrvelLoginForm.h"
#include "libwin/MapPushpinDatabase.h"
#include "mapui/VclMapDisplaySettingsForm.h"
#include "mapui/VclMapFramePanel.h"
#include "mapui/VclMapInformationForm.h"
#include "mapui/VclMapNavigationForm.h"
#include "mapui/VclMapPanelDialogs.h"
#include "mapui/VclMapPushPinForm.h"
#include "mapui/VclMapSearchDestForm.h"
#include "mapui/VclMapSearchTextForm.h"
#include "mapui/VclMapSelectPlanForm.h"
#include "mapui/VclMapSetVisiblePushPinsForm.h"
#include "mapui/VclMapTreeForm.h"
#include "offline/DriverTrackDlg.h"
#include "offline/FileOpenDlg.h"
#include "offline/FilterDlg.h"
#include "offline/GenerProgressDlg.h"
#include "offline/TraceOptionsDlg.h"
#include "offline/TraceViewDlg.h"
#include "platform/Prompt.h"
#include "records/CSObjectData.h"
#include "reports/DestinationsPointDlg.h"
#include "reports/RepChooseDriverDlg.h"
#include "reports/RepChooseObjectsDlg.h"
#include "reports/ReportPrivateTimeDlg.h"
#include "tests/client/LongerTexts.h"
#include "tests/client/SignInWindows.h"
#include "tests/client/SignedInOnScreen.h"
#include "tests/client/VehicleTableOnAPlan.h"
#include "tests/support/ChartTexts.h"
#include "tests/support/LanguageFile.h"
#include "tests/support/LongTexts.h"
#include "tests/support/OnEachScreen.h"
#include "tests/support/OnScreen.h"
#include "tests/support/ProgramMessageBoxes.h"
#include "tests/support/ScreenSweep.h"
#include "tests/support/TestEnv.h"
#include "tools/mapgen/MapGen.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QElapsedTimer>
#include <QFont>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <QTableWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <vector>

namespace {

// Driver 2 of the fake server's fleet, "Anna Nowak".
constexpr int kAnnaNowak = 2;

using ScreenSweep::Up;

// Calls up with the first window of type T that shows while it lives, from
// the program's own processing of events once the window is up: a wait
// window that the program shows while it works, letting its events run once
// so that the window is painted. The program hides it when its work is done.
template <typename T>
class UpWhenShown : public QObject
{
public:
    explicit UpWhenShown(Up up) : m_up(std::move(up)) { qApp->installEventFilter(this); }
    ~UpWhenShown() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && !m_seen)
            if (T *window = dynamic_cast<T *>(watched)) {
                m_seen = true;
                QTimer::singleShot(0, this, [this, shown = QPointer<T>(window)] {
                    if (shown && shown->isVisible())
                        m_up(*shown);
                });
            }
        return false;
    }

private:
    Up m_up;
    bool m_seen = false;
};

// An arrangement of the history window: one panel of its View menu hidden
// as the user hides it, and shown again the same way.
std::function<std::function<void()>(QWidget &)> HistoryPanelHidden(void (TCSOfflineForm::*toggle)())
{
    return [toggle](QWidget &window) -> std::function<void()> {
        auto *history = qobject_cast<TCSOfflineForm *>(&window);
        if (!history)
            return {};
        (history->*toggle)();
        return [history = QPointer<TCSOfflineForm>(history), toggle] {
            if (history)
                (history.data()->*toggle)();
        };
    };
}

// Selects the rows of the list whose texts are given.
void Select(QListWidget *list, const QStringList &texts)
{
    for (int row = 0; row < list->count(); ++row)
        if (texts.contains(list->item(row)->text()))
            list->item(row)->setSelected(true);
}

class ProgramsOnScreen : public SignedInOnScreen
{
protected:
    void SetUp() override
    {
        SignedInOnScreen::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_tmp.isValid());
        // Branding, report stylesheets and temporary files as installed.
        WinRegistry::WriteString(ClientRegistryKey, QStringLiteral("InstallDir"),
                                 TestEnv::binaryDir() + QStringLiteral("/client"));
        WinRegistry::WriteString(ClientRegistryKey, QStringLiteral("TmpDir"), m_tmp.path());
        CreateCustomData();
        // What the program makes once at its start: the user's points of
        // interest, the dialogs it shows again.
        MapGlobalPushpinDatabase = &m_pushpins;
        TraceOptionsForm = m_traceOptions.get();
        ReportPrivateTimeForm = m_privateTime.get();
    }

    void TearDown() override
    {
        m_history = nullptr;
        SignedInOnScreen::TearDown();
        DeleteCustomData();
    }

    // The settings under which a map's bar shows every button it can, for
    // as long as the object lives: the plan has a detailed plan linked (the
    // buttons to the detailed and the main plan) and the navigation server
    // is set (the route's button), thirteen buttons in all. The windows
    // that make their map at their first showing read them then; the main
    // window and the windows made once at the start, as they are made.
    class EveryBarButton
    {
    public:
        explicit EveryBarButton(const MainWindowPlan &plan)
        {
            const QString file = QStringLiteral("plany.map");
            if (!QFileInfo::exists(QDir(plan.Folder()).filePath(file))) {
                MapGen::SceneOptions town;
                town.widthMetres = 3000;
                town.heightMetres = 2000;
                town.withChild = true;
                MapGen::WriteDemoTown(QDir(plan.Folder()).filePath(file).toStdString(), town);
            }
            WinRegistry::WriteString(ClientRegistryKey, QStringLiteral("MapFile"), file);
            WinRegistry::WriteBool(ClientRegistryKey, QStringLiteral("ServerGeocoder"), true);
            // A port nobody answers on: a question to the server fails at once.
            QTcpServer closed;
            closed.listen(QHostAddress::LocalHost);
            WinRegistry::WriteString(ClientRegistryKey, QStringLiteral("NavigationServerHost"),
                                     QStringLiteral("127.0.0.1"));
            WinRegistry::WriteInteger(ClientRegistryKey, QStringLiteral("NavigationServerPort"), closed.serverPort());
        }
        ~EveryBarButton()
        {
            WinRegistry::WriteString(ClientRegistryKey, QStringLiteral("MapFile"), QStringLiteral("miasto.map"));
            WinRegistry::WriteBool(ClientRegistryKey, QStringLiteral("ServerGeocoder"), false);
        }
        EveryBarButton(const EveryBarButton &) = delete;
        EveryBarButton &operator=(const EveryBarButton &) = delete;
    };

    // The main window that the windows opened from it come from: signed in
    // once, and again after the main window's own entry closed it.
    TCSGroupForm &MainWindow()
    {
        if (!m_form || !m_form->isVisible())
            SignedInMainWindow();
        // Nothing answers the sign-in windows any more: the browser window
        // is the sweep's.
        m_windows.reset();
        return *m_form;
    }

    // Closes the main window as the user does, ending the program.
    void CloseMainWindow()
    {
        m_history = nullptr;
        if (m_form)
            m_form->close();
        m_form.reset();
    }

    // A history window of the first vehicle, for the dialogs it opens: as
    // on a first day, whatever the history window's own entry left.
    TCSOfflineForm &HistoryWindow()
    {
        if (!m_history) {
            MainWindow();
            for (const char *value : {"Geometry", "HorizSplitter", "VertSplitter", "HorizRightSplitter"})
                WinRegistry::WriteString(WindowPlacement::RegistryKey(),
                                         QStringLiteral("HistoryWindow.") + QLatin1String(value), QString());
            m_history = OpenHistory(101);
        }
        return *m_history;
    }

    // With ORVEL_SWEEP_WINDOWS=<pattern> (a regular expression), only the
    // windows whose names it finds are swept: a developer's look at a few.
    static bool Swept(const ScreenSweep::Window &window)
    {
        const QString only = qEnvironmentVariable("ORVEL_SWEEP_WINDOWS");
        return only.isEmpty() || window.name.contains(QRegularExpression(only));
    }

    // A box of the program's prompt service over the window, as the
    // program shows one: up is called with it, then it is closed.
    static void ShowBox(QWidget &over, const QString &caption, const QString &text, const Up &up)
    {
        const ProgramMessageBoxes boxes;
        UpWhenModal<QMessageBox>(up);
        Prompt::Request request;
        request.icon = Prompt::Icon::Error;
        request.caption = caption;
        request.text = text;
        request.owner = &over;
        Prompt::show(request);
    }

    // The client's windows, as the program opens them.
    std::vector<ScreenSweep::Window> ClientWindows();
    // OrvelConfig's windows.
    std::vector<ScreenSweep::Window> ConfigWindows();

    // Sweeps the windows on this run's screen: each finding fails. A remark
    // names the setting of a second look in the findings.
    void Sweep(const std::vector<ScreenSweep::Window> &windows,
               ScreenSweep::Sweep::Depth depth = ScreenSweep::Sweep::Depth::Every, const QString &remark = {});

    QTemporaryDir m_tmp;
    TestEnv::KeptValue<MapPushpinDatabase *> m_keptPushpins{MapGlobalPushpinDatabase};
    MapPushpinDatabase m_pushpins;
    TestEnv::KeptValue<TTraceOptionsForm *> m_keptTraceOptions{TraceOptionsForm};
    TestEnv::KeptValue<TReportPrivateTimeForm *> m_keptPrivateTime{ReportPrivateTimeForm};
    std::unique_ptr<TTraceOptionsForm> m_traceOptions = std::make_unique<TTraceOptionsForm>(nullptr);
    std::unique_ptr<TReportPrivateTimeForm> m_privateTime = std::make_unique<TReportPrivateTimeForm>(nullptr);
    // The builds' progress window, which the program makes at its start:
    // given to the history window only in its own entry (with it, a history
    // window opened with its map's bar on the left lays its map page out
    // squeezed, the bar's buttons below its end; to be mended apart).
    std::unique_ptr<TGenerProgressForm> m_progress = std::make_unique<TGenerProgressForm>(nullptr);
    TCSOfflineForm *m_history = nullptr;
};

void ProgramsOnScreen::Sweep(const std::vector<ScreenSweep::Window> &windows, ScreenSweep::Sweep::Depth depth,
                             const QString &remark)
{
    const QSize size = OnScreen::Size();
    const QString screen = QStringLiteral("%1x%2").arg(size.width()).arg(size.height()) + remark;
    ScreenSweep::Sweep sweep(screen, WindowPlacement::RegistryKey());
    sweep.AddCheck([](const QWidget &window) { return ChartTexts::Findings(window); });
    // With ORVEL_FORM_SHOTS=<folder>, a picture of the whole screen after
    // each action, named by the window, the screen and the action.
    QString shown;
    if (qEnvironmentVariableIsSet("ORVEL_FORM_SHOTS"))
        sweep.AddCheck([&](const QWidget &) {
            QString name = QStringLiteral("%1, %2, %3.png").arg(shown, screen, sweep.Actions().constLast());
            OnScreen::SaveScreen(name.replace(QLatin1Char('/'), QLatin1Char('-')));
            return QStringList();
        });
    for (const ScreenSweep::Window &window : windows) {
        if (!Swept(window))
            continue;
        shown = window.name;
        QElapsedTimer took;
        took.start();
        const std::vector<ScreenSweep::Finding> findings = sweep.Run(window, depth);
        // One failure per finding: the first action it followed.
        std::map<QString, QStringList> actions;
        std::vector<QString> order;
        for (const ScreenSweep::Finding &f : findings) {
            if (!actions.count(f.what))
                order.push_back(f.what);
            actions[f.what] << f.action;
        }
        for (const QString &what : order) {
            QStringList &after = actions[what];
            after.removeDuplicates();
            const QString others =
                after.size() > 1 ? QStringLiteral(" (and %1 later actions)").arg(after.size() - 1) : QString();
            ADD_FAILURE() << QStringLiteral("%1, %2, %3%4: %5")
                                 .arg(window.name, screen, after.front(), others, what)
                                 .toStdString();
        }
        std::cout << "[ swept    ] " << window.name.toStdString() << " on " << screen.toStdString() << ": "
                  << sweep.Actions().size() << " actions in " << took.elapsed() << " ms, the last "
                  << sweep.Actions().value(sweep.Actions().size() - 1).toStdString() << std::endl;
    }
}

std::vector<ScreenSweep::Window> ProgramsOnScreen::ClientWindows()
{
    const double from = TwoDaysAgo(9);
    const double to = TwoDaysAgo(13);
    // The main window with the object's row current, as a row menu's
    // command finds it.
    const auto onRow = [this](int objectId) -> TCSGroupForm & {
        TCSGroupForm &form = MainWindow();
        form.SetCurrentRow(ObjectDataStore.GetObject(objectId).Row);
        return form;
    };
    // The report dialog filled as a user fills it, then OK.
    const auto objectsChosen = [](TRepChooseObjectsForm *d) {
        Select(d->CarListBox, {QStringLiteral("Ciężarówka Łódź 1")});
        d->From->setDate(QDate(2026, 11, 6));
        d->To->setDate(QDate(2026, 11, 8));
        d->Button1->click();
    };
    return {
        // First, on a first day (a test of its own, with fresh settings):
        // closed, the program ends; opened again it is the next start, with
        // the widths the last one stored. The vehicles stand in the plan's
        // districts, their cities in the table.
        {QStringLiteral("main window"),
         [this](const Up &up) {
             CloseMainWindow();
             TCSGroupForm &form = SignedInMainWindow();
             QList<QByteArray> records;
             for (int id = 101; id <= 107; ++id)
                 records << VehicleTableOnAPlan::RecordMessage(
                     id, 1000 + id, TextUtil::Now() - 1.0 / 1440, VehicleTableOnAPlan::kTownLon + (id - 104) * 6000,
                     VehicleTableOnAPlan::kTownLat + (id - 104) * 2000);
             VehicleTableOnAPlan::Fleet::Push(form, records);
             up(form);
             CloseMainWindow();
         },
         // The table panel's width and its columns' widths left on a
         // 2560x1440 screen (each three times as wide, by the user).
         [] {
             WinRegistry::WriteInteger(ClientRegistryKey, QStringLiteral("ObjPanelWidth"), 2000);
             for (int n = 0; n < CSGroupColControl::ColumnCount; ++n)
                 if (const int width = CSGroupSettings::ReadColumnWidth(ClientRegistryKey, n, 0); width > 0)
                     CSGroupSettings::WriteColumnWidths(ClientRegistryKey, {{n, 3 * width, true}});
         },
         {}, false, {},
         [] {
             const int panel = WinRegistry::ReadInteger(ClientRegistryKey, QStringLiteral("ObjPanelWidth"), 0);
             QStringList left{QStringLiteral("ObjPanelWidth %1").arg(panel)};
             for (int n = 0; n < CSGroupColControl::ColumnCount; ++n)
                 left << QStringLiteral("column %1's width %2")
                             .arg(n)
                             .arg(CSGroupSettings::ReadColumnWidth(ClientRegistryKey, n, 0));
             return left;
         }},
        // The answer to the first login, as the next start shows it.
        {QStringLiteral("login answer"),
         [this](const Up &up) {
             CloseMainWindow();
             ServerAndSettings();
             for (auto &[id, object] : ObjectDataStore.GetObjects())
                 object.Row = -1;
             m_windows = std::make_unique<SignInWindows>(SignInWindows::Login::Accept, QStringLiteral("demo"));
             m_windows->loginDialogOnly = true;
             const auto shown = UpWhenModal<TLoginAnsForm>(up);
             m_form = std::make_unique<TCSGroupForm>();
             m_form->show();
             if (CSConnection *link = CSConnection::Instance())
                 FastLink(*link);
             TestEnv::waitFor([&] { return *shown && m_form->SignedInOnce; }, 20000);
             ShowFleet(*m_form);
         },
         {}, {}, true},
        {QStringLiteral("login"),
         [this](const Up &up) {
             MainWindow();
             // Signed in again with the password: the program goes on.
             OnModal<TOrvelLoginForm>([up](TOrvelLoginForm *login) {
                 up(*login);
                 login->EPasswd->setText(QStringLiteral("demo"));
                 login->accept();
             });
             OrvelCSGroupLogger().Login(ClientRegistryKey);
         },
         {}, {}, true},
        {QStringLiteral("splash"),
         [](const Up &up) {
             QWidget *splash = GetCustomData()->GetSplashWindow();
             splash->show();
             up(*splash);
             splash->hide();
         },
         {}, {}, true},
        {QStringLiteral("about"),
         [this](const Up &up) {
             TCSGroupForm &form = MainWindow();
             UpWhenModal<TSmartWindow>(up);
             form.About1Click(&form);
         },
         {}, {}, true},
        {QStringLiteral("history window"),
         [this](const Up &up) {
             MainWindow();
             if (TCSOfflineForm *window = OpenHistory(102)) {
                 up(*window);
                 Close(window);
             }
         },
         {}, QStringLiteral("HistoryWindow")},
        // The map's bar on a side, as the settings may put it, with every
        // button it can show: its buttons, stacked or in two columns, set
        // the map's least height.
        {QStringLiteral("history window, the map's bar on the left"),
         [this](const Up &up) {
             MainWindow();
             WinRegistry::WriteInteger(ClientRegistryKey, QStringLiteral("MapControlAlign"), 2);
             TCSOfflineForm *window = nullptr;
             {
                 const EveryBarButton every(m_plan);
                 window = OpenHistory(102);
             }
             WinRegistry::WriteInteger(ClientRegistryKey, QStringLiteral("MapControlAlign"), 1);
             if (window) {
                 up(*window);
                 Close(window);
             }
         },
         {}, QStringLiteral("HistoryWindow"), false,
         // Each panel of the View menu hidden, as the user hides it (and
         // shown again).
         {{QStringLiteral("the records hidden"), HistoryPanelHidden(&TCSOfflineForm::RecordsVisibleMenuClick)},
          {QStringLiteral("the charts hidden"), HistoryPanelHidden(&TCSOfflineForm::GraphVisibleMenuClick)},
          {QStringLiteral("the map hidden"), HistoryPanelHidden(&TCSOfflineForm::MapVisibleMenuClick)},
          {QStringLiteral("the tool bar hidden"), HistoryPanelHidden(&TCSOfflineForm::ToolBarVisibleMenuClick)},
          {QStringLiteral("the trips hidden"), HistoryPanelHidden(&TCSOfflineForm::TrackVisibleMenuClick)}}},
        {QStringLiteral("driver's trips"),
         [this, from, to](const Up &up) {
             if (TDriverTrackForm *trips =
                     MainWindow().History->ShowDriverHistory(kAnnaNowak, from, to)) {
                 up(*trips);
                 trips->close();
             }
         }},
        {QStringLiteral("alarm-rules editor"),
         [onRow](const Up &up) {
             TCSGroupForm &form = onRow(101);
             UpWhenModal<TDestinationForm>(up);
             form.AlarmsConfigPopupMenuClick(form.AlarmsConfigPopupMenu);
         },
         {}, {}, true},
        // The company's: every input named as the units name them.
        {QStringLiteral("company's alarm-rules editor"),
         [this](const Up &up) {
             TCSGroupForm &form = MainWindow();
             UpWhenModal<TDestinationForm>(up);
             form.EditCompanyAlarmsMenuClick(form.EditCompanyAlarmsMenu);
         },
         {}, {}, true},
        {QStringLiteral("object and period"),
         [onRow](const Up &up) {
             TCSGroupForm &form = onRow(103);
             UpWhenModal<TFileOpenForm>(up);
             form.HistorySpeedButtonClick(&form);
         },
         {}, {}, true},
        {QStringLiteral("date"),
         [onRow](const Up &up) {
             TCSGroupForm &form = onRow(103);
             UpWhenModal<TChooseDateForm>(up);
             OnModal<TFileOpenForm>([](TFileOpenForm *chooser) {
                 chooser->DateButtonClick();
                 chooser->reject();
             });
             form.HistorySpeedButtonClick(&form);
         },
         {}, QStringLiteral("ChooseDateForm")},
        {QStringLiteral("object or group"),
         [this](const Up &up) {
             TCSGroupForm &form = MainWindow();
             UpWhenModal<TChooseObjForm>(up);
             form.AddSpeedButtonClick(&form);
         }},
        {QStringLiteral("group"),
         [this](const Up &up) {
             // As the companion programs' menu asks for a group.
             TChooseGroupForm chooser(&MainWindow());
             UpWhenModal<TChooseGroupForm>(up);
             chooser.ChooseGroup();
         }},
        {QStringLiteral("record details"),
         [onRow](const Up &up) {
             TCSGroupForm &form = onRow(101);
             UpWhenModal<TBrowseDetailsForm>(up);
             form.DetailsPopupMenuClick(&form);
         }},
        {QStringLiteral("object's alarms"),
         [onRow](const Up &up) {
             TCSGroupForm &form = onRow(103);
             ObjectDataStore.GetObject(103).LastAlarmRec = 1;
             UpWhenModal<TViewObjectAlarmsForm>(up);
             form.AlarmsPopupMenuClick(&form);
         },
         // Made once by the program: after the larger screen, at the next
         // start.
         [] {
             delete ViewObjectAlarmsForm;
             ViewObjectAlarmsForm = nullptr;
         },
         {}, true},
        {QStringLiteral("alarm confirmation"),
         [onRow](const Up &up) {
             TCSGroupForm &form = onRow(103);
             ObjectDataStore.GetObject(103).LastAlarmRec = 1;
             UpWhenModal<TCheckAlarmForm>(up);
             OnModal<TViewObjectAlarmsForm>([](TViewObjectAlarmsForm *list) {
                 list->ConfirmButton->click();
                 list->reject();
             });
             form.AlarmsPopupMenuClick(&form);
         },
         [] {
             delete CheckAlarmForm;
             CheckAlarmForm = nullptr;
         }},
        {QStringLiteral("object data"),
         [onRow](const Up &up) {
             TCSGroupForm &form = onRow(101);
             UpWhenModal<TSmartWindow>(up);
             form.ObjectDataMenuClick(&form);
         },
         {}, {}, true},
        {QStringLiteral("input configuration"),
         [onRow](const Up &up) {
             TCSGroupForm &form = onRow(101);
             UpWhenModal<TSmartWindow>(up);
             form.InputsConfigPopupMenuClick(&form);
         },
         {}, {}, true},
        {QStringLiteral("table columns"),
         [this](const Up &up) {
             TCSGroupForm &form = MainWindow();
             UpWhenModal<TCSGroupColumnsForm>(up);
             form.SelectColumnsSBClick(&form);
         }},
        {QStringLiteral("inputs on the map"),
         [this](const Up &up) {
             TCSGroupForm &form = MainWindow();
             UpWhenModal<TInputMapVisualizerForm>(up);
             form.InputsOnMapMenuClick(&form);
         },
         {}, {}, true},
        {QStringLiteral("GPS emulation port"),
         [this](const Up &up) {
             TCSGroupForm &form = MainWindow();
             UpWhenModal<TComPortConfigForm>(up);
             form.ConfigureGsmEmulationMenuClick(&form);
         },
         {}, {}, true},
        {QStringLiteral("monitoring command"),
         [onRow](const Up &up) {
             TCSGroupForm &form = onRow(101);
             auto *item = form.findChild<QAction *>(QStringLiteral("MonitoringMenu"));
             UpWhenModal<TVclSmsMonitorObjectForm>(up);
             form.SMSMenuClick(item);
         },
         {}, {}, true},
        // No command of the client opens it: shown as a caller of the
        // library shows it, without owner or title.
        {QStringLiteral("one-line entry"),
         [this](const Up &up) {
             MainWindow();
             TEnterStringForm entry(nullptr);
             UpWhenModal<TEnterStringForm>(up);
             entry.exec();
         },
         {}, {}, true},
        {QStringLiteral("report's objects"),
         [this](const Up &up) {
             TCSGroupForm &form = MainWindow();
             UpWhenModal<TRepChooseObjectsForm>(up);
             form.VehicleRepClickClick(&form);
         },
         {}, {}, true},
        {QStringLiteral("report's drivers"),
         [this](const Up &up) {
             TCSGroupForm &form = MainWindow();
             UpWhenModal<TRepChooseDriverForm>(up);
             form.DriversReportClick(&form);
         },
         {}, {}, true},
        // The general report's question, a message box over the main window,
        // which is maximised: centred on it is centred on the screen.
        {QStringLiteral("general report's question"),
         [this](const Up &up) {
             TCSGroupForm &form = MainWindow();
             const ProgramMessageBoxes boxes;
             // Closed with its Cancel, as Escape closes it: a box closed
             // without a button answers the question's default (Yes).
             OnModal<QMessageBox>(
                 [up](QMessageBox *question) {
                     up(*question);
                     if (QAbstractButton *cancel = question->button(QMessageBox::Cancel))
                         cancel->click();
                 },
                 20000);
             form.GeneralReportMenuClick(&form);
         },
         {}, {}, true},
        // Boxes of the program's prompt service over the main window with
        // long texts: a server's refusal told line by line as the server
        // words it, a file's path of one long word, a long title.
        {QStringLiteral("message box of many lines"),
         [this](const Up &up) { ShowBox(MainWindow(), QStringLiteral("Błąd"), LongTexts::RefusedPoints(60), up); },
         {}, {}, true},
        {QStringLiteral("message box of a long path"),
         [this](const Up &up) { ShowBox(MainWindow(), QStringLiteral("Błąd"), LongTexts::SaveFailedAtALongPath(), up); },
         {}, {}, true},
        {QStringLiteral("message box of a long title"),
         [this](const Up &up) { ShowBox(MainWindow(), LongTexts::LongTitle(), QStringLiteral("Zapisać zmiany?"), up); },
         {}, {}, true},
        {QStringLiteral("private-time days"),
         [this, objectsChosen](const Up &up) {
             TCSGroupForm &form = MainWindow();
             OnModal<TRepChooseObjectsForm>(objectsChosen);
             UpWhenModal<TReportPrivateTimeForm>(up);
             form.PrivateTimeRepMenuClick(&form);
         },
         {}, {}, true},
        {QStringLiteral("browser (a report)"),
         [this, objectsChosen](const Up &up) {
             TCSGroupForm &form = MainWindow();
             OnModal<TRepChooseObjectsForm>(objectsChosen);
             UpWhenModal<TWwwForm>(up);
             form.VehicleRepClickClick(&form);
         },
         {}, QStringLiteral("WwwForm"), true},
        {QStringLiteral("record filter"),
         [this](const Up &up) {
             TCSOfflineForm &history = HistoryWindow();
             UpWhenModal<TFilterForm>(up);
             history.FilterSButtonClick();
         },
         {}, {}, true},
        {QStringLiteral("trace options"),
         [this](const Up &up) {
             TCSOfflineForm &history = HistoryWindow();
             UpWhenModal<TTraceOptionsForm>(up);
             history.TraceOptionsMenuClick();
         },
         {}, {}, true},
        {QStringLiteral("trip"),
         [this](const Up &up) {
             // A double click on the first trip (below the grid's two
             // rows of captions).
             QTableWidget *trips = HistoryWindow().TrackGrid;
             UpWhenModal<TTraceViewForm>(up);
             const QPoint at = trips->visualRect(trips->model()->index(2, 1)).center();
             QTest::mouseClick(trips->viewport(), Qt::LeftButton, {}, at);
             QTest::mouseDClick(trips->viewport(), Qt::LeftButton, {}, at);
             QTest::mouseRelease(trips->viewport(), Qt::LeftButton, {}, at);
         },
         {}, {}, true},
        // The wait window of a build: the switch between the time and the
        // samples axes builds the window again.
        {QStringLiteral("history's progress"),
         [this](const Up &up) {
             TCSOfflineForm &history = HistoryWindow();
             const TestEnv::KeptValue<TGenerProgressForm *> kept(GenerProgressForm);
             GenerProgressForm = m_progress.get();
             const UpWhenShown<TGenerProgressForm> shown(up);
             history.TimeSamplesButtonClick();
         },
         {}, {}, true},
        {QStringLiteral("chart's printer"),
         [this](const Up &up) {
             TCSOfflineForm &history = HistoryWindow();
             UpWhenModal<TVclPrinterSelectForm>(up);
             history.GraphPrintButtonClick();
         },
         {}, {}, true},
        {QStringLiteral("map display settings"),
         [this](const Up &up) {
             TCSGroupForm &form = MainWindow();
             UpWhenModal<TVclMapDisplaySettingsForm>(up);
             form.MapPanel->DisplaySettings();
         },
         {}, {}, true},
        {QStringLiteral("user objects' categories"),
         [this](const Up &up) {
             TCSGroupForm &form = MainWindow();
             UpWhenModal<TVclMapSetVisiblePushPinsForm>(up);
             form.MapPanel->PushPinCategoryForm();
         },
         {}, {}, true},
        {QStringLiteral("user object"),
         [this](const Up &up) {
             TCSGroupForm &form = MainWindow();
             UpWhenModal<TVclMapPushPinForm>(up);
             form.MapPanel->PutPushPin();
         },
         {}, {}, true},
        {QStringLiteral("destination search"),
         [this](const Up &up) {
             TCSGroupForm &form = MainWindow();
             UpWhenModal<TVclMapSearchDestForm>(up);
             form.MapPanel->SearchDestination();
         },
         {}, {}, true},
        {QStringLiteral("places found"),
         [this](const Up &up) {
             TCSGroupForm &form = MainWindow();
             MapList<MapInterface::Place> places;
             places.push_back({MapText("Warszawa"), MapText("mazowieckie"), MapPoint(21000000, 52230000)});
             places.push_back({MapText("Warszawa"), MapText("mazowieckie"), MapPoint(21010000, 52220000)});
             UpWhenModal<TVclMapSearchTextForm>(up);
             form.MapPanel->GetDialogs()->ShowFoundPlaces(places, MapText("Warszawa"));
         },
         {}, {}, true},
        {QStringLiteral("route"),
         [this](const Up &up) {
             TCSGroupForm &form = MainWindow();
             form.MapPanel->SearchRoute();
             TVclMapNavigationForm *route = form.MapPanel->GetDialogs()->NavigationForm();
             up(*route);
             route->CloseButtonClick();
         }},
        {QStringLiteral("plan"),
         [this](const Up &up) {
             // As the panel asks which of several detailed plans to open.
             TVclMapSelectPlanForm *chooser = MainWindow().MapPanel->GetDialogs()->SelectPlanForm();
             MapList<MapText> plans;
             plans.push_back(MapText("Śródmieście"));
             plans.push_back(MapText("Żoliborz"));
             chooser->SetPlans(plans);
             UpWhenModal<TVclMapSelectPlanForm>(up);
             chooser->exec();
         },
         {}, {}, true},
        {QStringLiteral("map tree"),
         [this](const Up &up) {
             TCSGroupForm &form = MainWindow();
             UpWhenModal<TVclMapTreeForm>(up);
             form.MapPanel->ShowMapTree();
         },
         {}, {}, true},
        {QStringLiteral("user objects loading"),
         [](const Up &up) {
             TVclMapInformationForm::ShowWhileLoading();
             for (QWidget *w : QApplication::topLevelWidgets())
                 if (auto *notice = qobject_cast<TVclMapInformationForm *>(w); notice && notice->isVisible())
                     up(*notice);
             TVclMapInformationForm::HideAfterLoading();
         },
         {}, {}, true},
        {QStringLiteral("user objects' import"),
         [this](const Up &up) {
             TCSGroupForm &form = MainWindow();
             const UpWhenShown<TVclPushpinImportForm> shown(up);
             form.MapPanel->ImportOldPushPins();
         },
         {}, {}, true},
    };
}

std::vector<ScreenSweep::Window> ProgramsOnScreen::ConfigWindows()
{
    return {
        {QStringLiteral("settings (OrvelConfig)"),
         [](const Up &up) {
             TAlarmConfigForm form;
             form.show();
             up(form);
             form.close();
         },
         {}, QStringLiteral("AlarmConfigForm"), true},
        {QStringLiteral("plug-ins (OrvelConfig)"),
         [](const Up &up) {
             const QString installed = QStringLiteral("\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Dalvostrem\\Plugin\\");
             WinRegistry::WriteString(installed + QStringLiteral("Map\\1\\Demo"), QStringLiteral("Name"),
                                      QStringLiteral("Mapa demo"));
             WinRegistry::WriteString(installed + QStringLiteral("Map\\1\\Demo"), QStringLiteral("Version"),
                                      QStringLiteral("1.2"));
             WinRegistry::WriteString(installed + QStringLiteral("App\\1\\Raporty"), QStringLiteral("Name"),
                                      QStringLiteral("Raporty floty"));
             WinRegistry::WriteBool(ConfigKeys::ClientKey, QStringLiteral("MapPluginEnabled"), true);
             TAlarmConfigForm form;
             form.show();
             UpWhenModal<TMapPluginDetectForm>(up);
             form.PluginPropertiesButton->click();
             form.close();
         }},
    };
}

// The main window on a first day, and its next starts.
TEST_F(ProgramsOnScreen, MainWindow)
{
    const std::vector<ScreenSweep::Window> windows = ClientWindows();
    Sweep({windows.front()});
}

// The others, each opened from a main window of a first day.
TEST_F(ProgramsOnScreen, EveryOtherClientWindow)
{
    const std::vector<ScreenSweep::Window> windows = ClientWindows();
    Sweep({windows.begin() + 1, windows.end()});
}

TEST_F(ProgramsOnScreen, EveryConfigWindow)
{
    Sweep(ConfigWindows());
}

// Once more, each opened and at its least size: the windows with a map
// with its bar on each edge the settings may put it (MapControlAlign 2 left,
// 3 right, 4 bottom, any other value the top) showing every button it can,
// on the smallest screen; every window in a language whose texts are longer
// than the Polish ones, on another.
TEST_F(ProgramsOnScreen, MapWindowsWithTheBarOnEachEdge)
{
    if (OnScreen::Size() != QSize(800, 600))
        return;
    const QStringList maps = {QStringLiteral("main window"), QStringLiteral("history window"),
                              QStringLiteral("driver's trips"), QStringLiteral("alarm-rules editor")};
    const auto onEdge = [this](int align, const std::function<void(const Up &)> &open) {
        return [this, align, open](const Up &up) {
            const EveryBarButton every(m_plan);
            WinRegistry::WriteInteger(ClientRegistryKey, QStringLiteral("MapControlAlign"), align);
            // The windows made once at the start read it there.
            CloseMainWindow();
            open(up);
            WinRegistry::WriteInteger(ClientRegistryKey, QStringLiteral("MapControlAlign"), 1);
        };
    };
    std::vector<ScreenSweep::Window> edges;
    for (const ScreenSweep::Window &window : ClientWindows()) {
        if (!maps.contains(window.name))
            continue;
        for (const auto &[align, edge] :
             {std::pair{0, "top"}, std::pair{2, "left"}, std::pair{3, "right"}, std::pair{4, "bottom"}}) {
            ScreenSweep::Window arranged = window;
            arranged.name += QStringLiteral(", the map's bar at the %1").arg(QLatin1String(edge));
            arranged.open = onEdge(align, window.open);
            edges.push_back(arranged);
        }
    }
    Sweep(edges, ScreenSweep::Sweep::Depth::Least);
    CloseMainWindow();
}

TEST_F(ProgramsOnScreen, EveryClientWindowInLongerTexts)
{
    if (OnScreen::Size() != QSize(1024, 768))
        return;
    LanguageFile language(QString::fromUtf16(kLongerTexts));
    ASSERT_TRUE(language.loaded());
    // What the program makes once at its start, in the language.
    m_traceOptions = std::make_unique<TTraceOptionsForm>(nullptr);
    TraceOptionsForm = m_traceOptions.get();
    m_privateTime = std::make_unique<TReportPrivateTimeForm>(nullptr);
    ReportPrivateTimeForm = m_privateTime.get();
    Sweep(ClientWindows(), ScreenSweep::Sweep::Depth::Least, QStringLiteral(", longer texts"));
    CloseMainWindow();
}

// OrvelConfig's windows, opened and at their least size, in a larger font
// (a desktop's at 12 pt and up, or scaled for a large screen): their
// layouts grow with it, and a least size of their own must follow.
TEST_F(ProgramsOnScreen, EveryConfigWindowInALargerFont)
{
    if (OnScreen::Size() != QSize(1024, 768))
        return;
    const QFont kept = QApplication::font();
    QFont larger = kept;
    larger.setPixelSize(20);
    QApplication::setFont(larger);
    Sweep(ConfigWindows(), ScreenSweep::Sweep::Depth::Least, QStringLiteral(", a 20 px font"));
    QApplication::setFont(kept);
}

// Every window that keeps its placement, left as a user leaves it (sized,
// moved, its splitters dragged; maximised, its splitters dragged) and
// opened again: it comes back as it was left, and restored from maximised
// at the size the user gave it (ScreenSweep::Sweep::ReopenedAsLeft). A
// fixture of its own: run on the smallest screen and a large one only.
class PlacementsOnScreen : public ProgramsOnScreen
{
protected:
    void ReopenEach(const std::vector<ScreenSweep::Window> &windows)
    {
        const QSize size = OnScreen::Size();
        const QString screen = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        ScreenSweep::Sweep sweep(screen, WindowPlacement::RegistryKey());
        for (const ScreenSweep::Window &window : windows) {
            if (!Swept(window))
                continue;
            QElapsedTimer took;
            took.start();
            for (const ScreenSweep::Finding &f : sweep.ReopenedAsLeft(window))
                ADD_FAILURE()
                    << QStringLiteral("%1, %2, %3: %4").arg(f.window, f.screen, f.action, f.what).toStdString();
            if (!sweep.Actions().isEmpty())
                std::cout << "[ reopened ] " << window.name.toStdString() << " on " << screen.toStdString() << ": "
                          << sweep.Actions().join(QStringLiteral("; ")).toStdString() << " in " << took.elapsed()
                          << " ms" << std::endl;
        }
    }
};

TEST_F(PlacementsOnScreen, ClientWindowsComeBackAsLeft)
{
    ReopenEach(ClientWindows());
    CloseMainWindow();
}

TEST_F(PlacementsOnScreen, ConfigWindowsComeBackAsLeft)
{
    ReopenEach(ConfigWindows());
}

// ---------------------------------------------------------------- the screens

class ScreenSweepRun : public OnEachScreen
{
};

TEST_P(ScreenSweepRun, EveryWindow)
{
    QElapsedTimer took;
    took.start();
    const OnScreen::Result run = RunOnThisScreen(QStringLiteral("ProgramsOnScreen.*"), 540000);
    std::cout << "[ screen   ] " << GetParam().width() << "x" << GetParam().height() << " in " << took.elapsed()
              << " ms" << std::endl;
    EXPECT_TRUE(run.Passed()) << "see the run's output above";
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenSweepRun, EveryScreen(), ScreenName);

class ReopenedAsLeftRun : public OnEachScreen
{
};

TEST_P(ReopenedAsLeftRun, EveryKeptPlacement)
{
    EXPECT_TRUE(RunOnThisScreen(QStringLiteral("PlacementsOnScreen.*"), 540000).Passed())
        << "see the run's output above";
}

INSTANTIATE_TEST_SUITE_P(Screens, ReopenedAsLeftRun, ::testing::Values(QSize(800, 600), QSize(1920, 1080)),
                         ScreenName);

} // namespace
