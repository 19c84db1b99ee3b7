#pragma once
// The client's main window. There is exactly one, reached through the global
// CSGroupForm; it is the first form the start-up creates and lives until the
// process ends. It owns everything that lives as long as the program: the
// vehicle table, the map page, the status lights, the clock, the main and row
// menus and the seven timers that form the program's main loop.
//
// The components are public members named as the form's components, so the
// features built around the window (table commands, history, reports, device
// commands, ...) reach them by name. Every caption and hint is translated once,
// in the constructor, with the key "OrvelClient*CSGroupForm*" + component name
// + "*Caption" or "*Hint" and the design text as default.
//
// Event handlers keep the component-and-event names (QuitMenuClick,
// AsyncTimerTimer) and take the sender; they are plain methods bound to the
// actions and timers in the constructor.
//
// Layout (top to bottom): the tool bar ControlPanel (29 pixels) with the
// speed buttons, the object count, the records-per-minute figure and, on the
// right, Panel5 with the status lights, the clock and the help button; then
// the work area Panel3, hidden until the first signed-in tick, holding the
// table panel Panel1 on the left, the splitter and the map side Panel2.
//
// The vehicle table, the live state it shows and the server's notifications
// are the window's FleetTable part (client/FleetTable.h); the window adds
// the map, the sounds and the dialogs to it.

#include "client/CSGroupColControl.h"
#include "client/CSGroupImages.h"
#include "client/CSGroupMenuRules.h"
#include "client/CSGroupPluginManager.h"
#include "client/CSGroupSettings.h"
#include "client/FleetTable.h"
#include "client/SelectedObject.h"
#include "client/TableContents.h"
#include "client/VehicleMarkers.h"
#include "common/ShownSettings.h"
#include "connection/ClientDataConnection.h"
#include "connection/ui/OrvelCSGroupLogger.h"

#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPixmap>
#include <QString>

#include <array>
#include <functional>
#include <memory>

class CommandDesc;
class HistoryRequests;
namespace ColumnFit {
class UserResizes;
}
class MapPageControlPanelFactory;
class VclAppPluginFactory;
class QAction;
class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QTableView;
class QTimer;
class QToolButton;
class SettingsWriteNotice;
class SshTunnelThread;
class TCSOfflineForm;
class TLoginAnsForm;
class TMapFramePanel;
class VclGpsEmulateThread;

class TCSGroupForm : public QMainWindow, public FleetTable
{
    Q_OBJECT

public:
    explicit TCSGroupForm(QWidget *owner = nullptr);
    ~TCSGroupForm() override;

    // ---- tool bar ----
    QWidget *ControlPanel = nullptr;
    QToolButton *AddSpeedButton = nullptr;
    QToolButton *DeleteSpeedButton = nullptr;
    QToolButton *AddAllSpeedButton = nullptr;
    QToolButton *AddAllAlarmsSpeedButton = nullptr;
    QToolButton *DeleteAllSpeedButton = nullptr;
    QToolButton *DetatilsSpeedButton = nullptr;
    QToolButton *AlarmsSpeedButton = nullptr;
    QToolButton *HistorySpeedButton = nullptr;
    QToolButton *ShowAllObjectsSpeedButton = nullptr;
    QToolButton *SelectColumnsSB = nullptr;
    QToolButton *ShowCarNamesSB = nullptr;
    QToolButton *ShowNamesSpeedButton = nullptr;
    QLabel *LabelCbNum = nullptr;
    QLineEdit *ObjNum = nullptr;
    QLabel *Label7 = nullptr;
    QLineEdit *SamplesMinEdit = nullptr;
    QWidget *Panel5 = nullptr;
    QFrame *IsGprsShape = nullptr;
    QFrame *IsPhoneShape = nullptr;
    QFrame *IsSignedInShape = nullptr;
    QLineEdit *TimeEdit = nullptr;
    QToolButton *HelpSpeedButton1 = nullptr;

    // ---- work area ----
    QWidget *Panel3 = nullptr;
    QWidget *Splitter1 = nullptr;   // 5-pixel bar that resizes Panel1
    QWidget *Panel1 = nullptr;
    QTableView *ObjStringGrid = nullptr;
    QWidget *Panel2 = nullptr;

    // ---- main menu MainMenu1 ----
    QMenu *FileMenu = nullptr;
    QAction *AddObjectMenu = nullptr;
    QAction *DeleteObjectMenu = nullptr;
    QAction *N2 = nullptr;
    QAction *GetAllGPRSCars = nullptr;
    QAction *AddAllMenu = nullptr;
    QAction *AddAlarmObjectsMenu = nullptr;
    QAction *DeleteAllObjectsMenu = nullptr;
    QAction *ObjectListRefreshMenu = nullptr;
    QAction *EditObjAlarmsMenu = nullptr;
    QAction *GroupAlarmsMenu = nullptr;
    QAction *EditCompanyAlarmsMenu = nullptr;
    QAction *InputsOnMapMenu = nullptr;
    QAction *N3 = nullptr;
    QAction *FleetManagmentMenu = nullptr;
    QAction *N7 = nullptr;
    QMenu *GpsEmulationMenu = nullptr;
    QAction *GpsEmulationStartMenu = nullptr;
    QAction *GpsEmulationStopMenu = nullptr;
    QAction *ConfigureGsmEmulationMenu = nullptr;
    QAction *N1 = nullptr;
    QAction *QuitMenu = nullptr;
    QMenu *ReportsMenu = nullptr;
    QAction *GeneralReportMenu = nullptr;
    QAction *DriversReport = nullptr;
    QMenu *DaysDistanceReport = nullptr;
    QAction *BasicDaysDistanceReport = nullptr;
    QAction *FullDaysDistanceReport = nullptr;
    QAction *VehicleRepClick = nullptr;
    QMenu *WarningsManu = nullptr;
    QAction *SpeedWarningsMenu = nullptr;
    QAction *DestPointsMenu = nullptr;
    QAction *FillingsMenu = nullptr;
    QAction *PrivateTimeRepMenu = nullptr;
    QMenu *WindowMenu = nullptr;
    QMenu *ToolsMenu = nullptr;
    QMenu *HelpMenu = nullptr;
    QAction *About1 = nullptr;

    // ---- row menu PopupMenu1 of the table ----
    QMenu *PopupMenu1 = nullptr;
    QAction *DetailsPopupMenu = nullptr;
    QAction *AlarmsPopupMenu = nullptr;
    QAction *HistoryPopupMenu = nullptr;
    QAction *DriverHistroyMenu = nullptr;
    QAction *N_config = nullptr;
    QAction *ObjectDataMenu = nullptr;
    QAction *AlarmsConfigPopupMenu = nullptr;
    QAction *InputsConfigPopupMenu = nullptr;
    QMenu *CommandsPopupMenu = nullptr;
    QAction *MonitoringMenu = nullptr;
    QAction *QueryPositionMenu = nullptr;
    QAction *N_alarm = nullptr;
    QAction *SetOnAlarmMenu = nullptr;
    QAction *SetOffAlarmMenu = nullptr;
    QAction *N_chanel1 = nullptr;
    QAction *SetOnChOneMenu = nullptr;
    QAction *SetOffChOneMenu = nullptr;
    QAction *N_chanel2 = nullptr;
    QAction *SetOnChTwoMenu = nullptr;
    QAction *SetOffChTwoMenu = nullptr;
    QAction *N_connection = nullptr;
    QAction *MakeConnectionMenu = nullptr;
    QAction *KillConnectionMenu = nullptr;
    QAction *ReadSmsRecorderMenu = nullptr;
    QAction *ReadGprsRecorderMenu = nullptr;
    QAction *N_sleep = nullptr;
    QAction *SleepMenu = nullptr;
    QAction *ResumeMenu = nullptr;
    QAction *N4 = nullptr;
    QAction *VehicleFleetManagmentMenu = nullptr;

    // ---- non-visual components ----
    QList<QPixmap> CheckImageListStd;
    QTimer *StatusTimer = nullptr;
    QTimer *AsyncTimer = nullptr;
    QTimer *FirstLoginTimer = nullptr;
    QTimer *Timer2 = nullptr;
    QTimer *AlarmBeep = nullptr;
    QTimer *MapRefreshTimer = nullptr;
    QTimer *GpsEmulatorTimer = nullptr;
    QFileDialog *CsvSaveDialog = nullptr;

    // ---- members ----
    // (The table's members, RowObjectIds, ShownObjectCount, Columns,
    // GprsActive, ModemActive, RecordsSinceRate, RaiseAlarmSound,
    // AlarmSoundEnabled and the time formats, come from FleetTable.)
    QString RemindAlarmSound;
    bool SignedInOnce = false;
    bool ShownOnce = false;
    bool FirstLoginDone = false;
    // How long a first sign-in that has no answer yet holds back the notice
    // that settings cannot be saved, counted from the window on the screen.
    static constexpr int SignInHoldsNoticesMs = 10000;
    PrivilegeBytes Privileges{};
    MapPageControlPanelFactory *MapPage = nullptr;
    TMapFramePanel *MapPanel = nullptr;
    // The history requests and the list of open history windows, each with
    // its item in the Window menu (a child of the window).
    HistoryRequests *History = nullptr;
    double LastReminderTime = 0;
    QList<QPixmap> IconList;
    int SavedTableWidth = 0;
    bool MapDirty = false;
    double RecordsPerMinute = 0;
    double LastRateTime = 0;
    int SelectedObjectId = -1;
    // What the menus show; ApplyMenuState copies it onto the actions.
    CSGroupMenuState MenuState;
    // Company, user, password, server address and port of the login step.
    OrvelCSGroupLogger Login;
    // The companion programs; gets the credentials at the first show.
    CSGroupPluginManager Launcher;
    // Tells the first settings write of the run that failed (the window's
    // child, from construction on).
    SettingsWriteNotice *SettingsWrites = nullptr;
    // The vehicle markers of the main map (page and panel from the map set-up).
    ViolateObjectManager Markers;
    // The GPS emulator, from construction to destruction; fed by
    // GpsEmulatorTimer, its port opened and closed by the emulation menu.
    std::unique_ptr<VclGpsEmulateThread> GpsEmulation;
    // The SSH tunnel, from the first show when the settings ask for one.
    std::unique_ptr<SshTunnelThread> SshTunnel;
    std::unique_ptr<VclAppPluginFactory> AppPlugins;

    // ---- stop order ----
    // The destructor stops the window's long-lived parts in this order, each
    // step running the hook its part installs (none: nothing to stop). The
    // window deletes the map page itself, right after that step's hook.
    enum class StopStep { SshTunnel, GpsEmulation, MapPage, AppPluginFactory, Launcher };
    void SetStopHook(StopStep step, std::function<void()> hook);
    // Runs one step's hook now (once); the destructor skips it then.
    void RunStopHook(StopStep step);

    // ---- table helpers ----
    // (SetCell, GetCell, RowCount, AddObjectRow, FillObjectRow, RefreshObject
    // and GetRowObjectId come from FleetTable.)
    // The grid's current row (0 when none is current).
    int CurrentRow() const;
    void SetCurrentRow(int row);
    // A table without objects (its one empty row) has no current or
    // selected row: the view's selection is dropped when that is the case.
    void DropSelectionOfEmptyTable();
    // Widens the table's columns to their headings and widest texts while
    // the table has room (never narrower than they are, never past the
    // room): after the rows change by a command and when the table resizes.
    // A column whose width the user set keeps that width. Rows: after a
    // command changed the table's rows (the first such fit may widen a
    // table panel of built-in width); TextsOrRoom: the table's own fits,
    // for texts that outgrew their columns or a new width of the table.
    enum class FitCause { Rows, TextsOrRoom };
    void FitTableColumns(FitCause cause = FitCause::Rows);
    // The table panel's width as the user set it (also while it is hidden).
    int TablePanelWidth() const;
    void SetTablePanelWidth(int width);
    // The widest the table panel is shown beside the map at the window's
    // width: the window less the splitter and the map side's least (no
    // limit while the map side is hidden). A wider table panel width is
    // shown as far as this goes and kept for a wider window.
    int TablePanelRoom() const;
    // The least width of the map side: its own, and what its map's info
    // strip needs for its read-outs (when shown).
    int MapSideLeast() const;
    void LoadMapInputSettings();
    // Hands MapVisualizeInput1, MapVisualizeInput2 and MapIconType as they
    // are now to the history windows (HistorySettings).
    void ShareMapInputSettings();
    // Adds the objects in alarm state to the table.
    void AddAlarmObjects();
    void ApplyMenuState();
    // The clock field grows to show its whole text.
    void FitClock();

    // ---- form events ----
    void FormCreate(QObject *Sender);
    void FormShow(QObject *Sender);
    // Writes the widths back and offers to save the push-pins; false when
    // their save failed and the user chose to stay (the window stays open).
    bool FormClose(QObject *Sender);

    // ---- tool bar and menu handlers ----
    void AddSpeedButtonClick(QObject *Sender);
    void DeleteSpeedButtonClick(QObject *Sender);
    void AddAllMenuClick(QObject *Sender);
    void AddAllAlarmsSpeedButtonClick(QObject *Sender);
    void AddAlarmObjectsMenuClick(QObject *Sender);
    void DeleteAllSpeedButtonClick(QObject *Sender);
    void DetailsPopupMenuClick(QObject *Sender);
    void AlarmsPopupMenuClick(QObject *Sender);
    void HistorySpeedButtonClick(QObject *Sender);
    void ShowAllObjectsSpeedButtonClick(QObject *Sender);
    void SelectColumnsSBClick(QObject *Sender);
    void ShowCarNamesSBClick(QObject *Sender);
    void ShowNamesSpeedButtonClick(QObject *Sender);
    void HelpSpeedButton1Click(QObject *Sender);
    void GetAllGPRSCarsClick(QObject *Sender);
    void ObjectListRefreshMenuClick(QObject *Sender);
    void AlarmsConfigPopupMenuClick(QObject *Sender);
    void EditCompanyAlarmsMenuClick(QObject *Sender);
    void InputsOnMapMenuClick(QObject *Sender);
    void FleetManagmentMenuClick(QObject *Sender);
    void GpsEmulationStartMenuClick(QObject *Sender);
    void GpsEmulationStopMenuClick(QObject *Sender);
    void ConfigureGsmEmulationMenuClick(QObject *Sender);
    void QuitMenuClick(QObject *Sender);
    void GeneralReportMenuClick(QObject *Sender);
    void DriversReportClick(QObject *Sender);
    void BasicDaysDistanceReportClick(QObject *Sender);
    void FullDaysDistanceReportClick(QObject *Sender);
    void VehicleRepClickClick(QObject *Sender);
    void SpeedWarningsMenuClick(QObject *Sender);
    void DestPointsMenuClick(QObject *Sender);
    void FillingsMenuClick(QObject *Sender);
    void PrivateTimeRepMenuClick(QObject *Sender);
    // The report runs of the Reports menu (reports/ReportRunner.h).
    void RunReport(const QString &reportType, const QString &stylesheet);
    void RunGeneralReport(const QString &stylesheet);
    void About1Click(QObject *Sender);
    void DriverHistroyMenuClick(QObject *Sender);
    void ObjectDataMenuClick(QObject *Sender);
    void InputsConfigPopupMenuClick(QObject *Sender);
    void SMSMenuClick(QObject *Sender);
    void VehcileFleetManagmentClick(QObject *Sender);

    // ---- table events ----
    void ObjStringGridClick(QObject *Sender);
    void ObjStringGridDblClick(QObject *Sender);
    // Prepares the row menu for a right click at pos (grid viewport
    // coordinates); Handled set means no menu opens.
    void ObjStringGridContextPopup(QObject *Sender, QPoint pos, bool &Handled);
    void Panel1Resize(QObject *Sender);

    // ---- timers and map page events ----
    void StatusTimerTimer(QObject *Sender);
    void AsyncTimerTimer(QObject *Sender);
    void FirstLoginTimerTimer(QObject *Sender);
    // The map popup's "Przejdź do obiektu": the row of the marker nearest to
    // where the popup opened becomes current.
    void GoToObject();
    // The vehicle nearest to where the map's popup last opened.
    int PopupObjectId = -1;
    void Timer2Timer(QObject *Sender);
    void AlarmBeepTimer(QObject *Sender);
    void MapRefreshTimerTimer(QObject *Sender);
    void GpsEmulatorTimerTimer(QObject *Sender);
    void MapPanelReady();
    void MapChanged();

    // ---- the server connection's callbacks ----
    void LoginAnswer(int status, const QString &message, const QString &downloadAddress,
                     const QString &serverVersion, const QString &privilegeText);
    void ConnectionLost();

    // ---- history windows (see client/HistoryRequests.h) ----
    void ShowHistory(int objectId, double from, double to);
    TCSOfflineForm *GetOrCreateHistoryWindow(int objectId);
    TCSOfflineForm *FindHistoryWindow(int objectId) const;
    void RemoveHistoryWindow(TCSOfflineForm *window);
    void WindowMenuItemClick(QObject *Sender);
    // Tells the server a record's new deletion status; true when it
    // answered. Throws Exception when the link is down (after the notice), as
    // the record databases expect.
    bool SetRecordDelStatus(qint64 recordId, int status);

    // ---- device commands and alarm confirmation ----
    // Both show their failures themselves; true when the server answered.
    bool SendDeviceCommand(int objectId, const CommandDesc &record);
    bool SendAlarmConfirmation(int objectId, int64_t recordId, const QString &text, const QString &status);

    // Subscribes every object that has a table row and applies the answer;
    // false (the communication error shown) when no answer came.
    bool SubscribeShownObjects();

    // The privilege bytes of a login answer's hexadecimal text: two digits
    // a byte, at most 8 digits; all zero otherwise.
    static PrivilegeBytes DecodePrivileges(const QString &text);
    // Opens a download address in the system's browser. Only web addresses
    // (http, https) are opened; anything else is refused with an error box.
    static bool OpenDownloadAddress(const QString &address);
    // How the program ends when the server refuses the login or the user
    // goes for a newer client: at once, with the exit code, no destructor
    // run (PrivateTempFolder::ExitNow: the private temporary folder goes
    // first). Tests replace it.
    static std::function<void(int)> ExitProcess;

    // The server's page, stored in the file, in a window modal for the user
    // and not for the program, over owner; closed called once the user has
    // closed it.
    static void OpenServerWindow(QWidget &owner, const QString &fileName, std::function<void()> closed);

protected:
    // ---- FleetTable: the map, the sounds and the dialogs ----
    void RebuildMarkers() override;
    void RefreshObjectMarker(int id) override;
    QString PointCity(const MapPoint &point) override;
    QString PointStreet(const MapPoint &point) override;
    void ShowObjectCount() override;
    bool ShowServerPage(const QString &fileName) override;
    bool LinkSignedIn() const override;
    QObject *BoxOwner() override { return this; }

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using Handler = void (TCSGroupForm::*)(QObject *);

    void BuildComponents();
    // Gives the table panel its width, as far as the map side has room.
    void ShowTablePanelWidth();
    // The user dragged the splitter: the table panel's width is his.
    void SplitterMoved(int width);
    void BuildToolBar(QWidget *parent);
    void BuildWorkArea(QWidget *parent);
    void BuildMainMenu();
    void BuildRowMenu();
    void BuildTimers();
    QToolButton *AddToolButton(QWidget *parent, const char *name, const char *hint, CSGroupImages::Glyph glyph, Handler handler);
    QAction *AddItem(QMenu *menu, const char *name, const char *caption, const char *shortcut = nullptr,
                     Handler handler = nullptr);
    QMenu *AddMenu(QWidget *parent, const char *name, const char *caption);
    void TranslateComponents();
    void SetupMap();
    void SetShapeColour(QFrame *shape, const QColor &colour);
    // Takes the window's callbacks off the global connection, which outlives it.
    void DetachFromConnection();
    void ShowLoginAnswerWindow(int status, const QString &message, const QString &serverVersion);
    // The Window menu's rule follows the listed history windows; a listed
    // window's close takes it off the list.
    void HistoryWindowCountChanged(int count);
    // The object a command on one object acts on: while the row menu is
    // open and while the item chosen from it runs, the object of the row
    // the menu was opened on (wherever a sort or a reload has moved the rows
    // meanwhile); otherwise the object of the current row.
    int CommandObjectId();
    // The row menu's object: prepared by the right click, bound while the
    // menu shows, let go once the menu has closed and its chosen item (if
    // any) has run.
    void RowMenuShown();
    void RowMenuHidden();
    int m_rowMenuPrepared = -1;
    int m_rowMenuObjectId = -1;
    bool m_rowMenuBound = false;
    unsigned m_rowMenuShowings = 0;
    void AskForDownload(const QString &downloadAddress, bool exitAfterOpening);

    // What the table-contents commands reach of the window.
    class ContentsTable : public TableContents::Table
    {
    public:
        explicit ContentsTable(TCSGroupForm &form);
        bool SignedInOnce() const override;
        int ShownObjectCount() const override;
        void SetShownObjectCount(int count) override;
        void SetSelectedObjectId(int id) override;
        QMap<int, int> &RowObjectIds() override;
        int RowCount() const override;
        void SetRowCount(int rows) override;
        int CurrentRow() const override;
        void SetCurrentRow(int row) override;
        void SetCell(int logical, int row, const QString &text) override;
        void ShowObjectCount(int count) override;
        void AddObjectRow(int id, bool rebuildMarkers) override;
        void FillObjectRow(int id) override;
        void RefreshObject(int id) override;
        void OnSubscribeAnswer(const QString &answer) override;
        void ParseObjectList(CSObjectData::ObjectMap &objects, QList<int> &ids, const QString &answer) override;
        void ObjStringGridClick() override;

    private:
        TCSGroupForm &m_form;
    };
    void BuildTableContents();
    // The header's double click sorts the rows by that column.
    void HeaderDoubleClicked(int visibleColumn);
    friend class ContentsTable;
    // The selected object on the map (through Markers).
    SelectedObjectView m_selectedView{Markers};
    std::unique_ptr<ContentsTable> m_contentsTable;
    std::unique_ptr<TableContents> m_tableContents;

    // The SSH tunnel to the server's address and port; the link goes to
    // 127.0.0.1, to the port of the tunnel's forward, and only while that
    // forward is up and the tunnel's own (TunnelRoute). An address the SSH
    // client would read as an option starts no tunnel, and the link then
    // never connects. What the SSH client says when a start fails is shown.
    void StartSshTunnel(const QString &serverAddress, int serverPort, const QString &user, const QString &password);
    ClientDataConnection::LocalForward TunnelRoute();
    void ShowSshTunnelReport(const QString &text);
    // Ends the SSH tunnel, then the process (ExitProcess).
    void EndProcess(int code);
    // Whether the first show sent the link through the tunnel.
    bool m_viaTunnel = false;
    // The login answer window while it is up, and the server's pages that
    // came meanwhile: they open once that window has been closed, not over it.
    TLoginAnsForm *m_openAnswerWindow = nullptr;
    QStringList m_heldServerPages;
    // The first successful login's answer window has been shown (it is
    // shown once, also when the company's lists wait for a later login).
    bool m_firstAnswerShown = false;
    // The first successful login's answer is being shown or its lists
    // loaded, further up the stack: a login answer that comes in one of
    // their nested loops leaves that work to it.
    bool m_firstLoginUnderWay = false;
    // The link has been lost (or could not be made) at least once: the
    // first sign-in is no longer under way without an answer.
    bool m_linkLostOnce = false;
    // Since the window first stood on the screen: a first sign-in without
    // an answer holds the settings notice back this long at most.
    QElapsedTimer m_exposedClock;
    // The privilege text of the latest successful login answer.
    QString m_loginPrivilegeText;
    // Privileges and the menus that follow them, from m_loginPrivilegeText.
    void ApplyLoginPrivileges();
    // The company's object list into the store, the driver and group
    // dictionaries; then FirstLoginDone.
    void LoadCompanyLists();
    void OpenServerWindow(const QString &fileName);
    // The GPS emulator's position from the current row's record.
    void FeedGpsEmulator(const DbRecData &record);
    // The grid's current row changed through the keyboard: as a click on it.
    void GridKeyMoved();

    int m_tablePanelWidth = CSGroupSettings::DesignPanelWidth;
    // The table panel has its built-in width (none stored): the first fill
    // with objects may widen it to show the columns' texts whole.
    bool m_builtInPanelWidth = false;
    int m_tableFitWidth = -1;   // the table's width its columns were last fitted to
    // Per logical column, the width the user set (by dragging its border in
    // this window, or stored as the user's by an earlier one); 0 where the
    // column has the table's own width, which grows with its texts.
    std::array<int, CSGroupColControl::ColumnCount> m_userColumnWidth{};
    // Tells the user's drags of the table's column borders (the header's child).
    ColumnFit::UserResizes *m_userResizes = nullptr;
    // The column chooser's values as this window read them and last wrote
    // them (CSGroupSettings::WriteColumnChoice).
    ShownSettings m_columnChoice;
    // The user dragged the border of the grid column: its width is the user's.
    void UserSizedColumn(int visibleColumn, int width);
    // A double click on the grid column's border fitted it to its texts: its
    // width is the table's own again.
    void ColumnHandedBack(int visibleColumn);
    // The visible columns' widths as they are to be stored, with whose they are.
    QList<CSGroupSettings::StoredWidth> ColumnWidthsToStore() const;
    std::array<std::function<void()>, 5> m_stopHooks;
    // Components translated by the constructor, in menu order: the hint or
    // caption owner and its design text.
    struct Translated
    {
        QObject *component;
        bool hint;
        QString design;
    };
    QList<Translated> m_translated;
};

// The one main window (null before the start-up creates it).
extern TCSGroupForm *CSGroupForm;
