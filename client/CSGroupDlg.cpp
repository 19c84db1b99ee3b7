#include "client/CSGroupDlg.h"

#include "client/ChooseGroupDlg.h"
#include "client/GlobalSettings.h"
#include "client/HistoryRequests.h"
#include "client/MapSetup.h"
#include "common/SettingsWriteNotice.h"
#include "common/SshTunnelThread.h"
#include "common/SysUtil.h"
#include "common/Translator.h"
#include "common/WinRegistry.h"
#include "common/ui/ColumnFit.h"
#include "common/ui/CustomData.h"
#include "common/ui/FileDialogs.h"
#include "common/ui/ScreenFit.h"
#include "libwin/MapPushpinDatabase.h"
#include "mapui/MapPageControlPanelFactory.h"
#include "mapui/VclAppPluginFactory.h"
#include "offline/AlarmDatabase.h"
#include "offline/DriverTrackDlg.h"
#include "offline/HistorySettings.h"
#include "offline/ItineraryData.h"
#include "client/BrowseDetailsDlg.h"
#include "connection/CSConnection.h"
#include "offline/VclIbRecord.h"
#include "libwin/MapInterface.h"
#include "libwin/MapManager.h"
#include "mapui/VclMapControlBar.h"
#include "mapui/VclMapFramePanel.h"
#include "records/RecordType.h"
#include "records/VclGpsEmulateThread.h"

#include <QAction>
#include <QApplication>
#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

TCSGroupForm *CSGroupForm = nullptr;

namespace {

constexpr int kControlPanelHeight = 29;
constexpr int kButtonWidth = 27;
constexpr int kButtonHeight = 25;
constexpr int kStatusPanelWidth = 231;
constexpr int kShapeSize = 14;
constexpr int kTimeEditWidth = 121;
constexpr int kSplitterWidth = 5;
constexpr int kMinTablePanelWidth = 62;
constexpr int kMinMapSideWidth = 179;
constexpr int kMinMapSideHeight = 185;
constexpr int kTableMargin = 2;
constexpr int kHeaderRowHeight = 20;
constexpr int kDefaultRowHeight = 17;

const QString kKeyPrefix = QStringLiteral("OrvelClient*CSGroupForm*");

// The bar between the table panel and the map side: dragging it changes the
// table panel's width, the map side takes the rest.
class SplitterBar : public QFrame
{
public:
    SplitterBar(QWidget *parent, std::function<int()> width, std::function<void(int)> setWidth)
        : QFrame(parent), m_width(std::move(width)), m_setWidth(std::move(setWidth))
    {
        setFixedWidth(kSplitterWidth);
        setCursor(Qt::SplitHCursor);
    }

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        m_pressX = e->globalPosition().x();
        m_startWidth = m_width();
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (e->buttons() & Qt::LeftButton)
            m_setWidth(m_startWidth + int(e->globalPosition().x() - m_pressX));
    }

private:
    std::function<int()> m_width;
    std::function<void(int)> m_setWidth;
    double m_pressX = 0;
    int m_startWidth = 0;
};

// The table panel beside the map side. Its width hint is the table panel's
// width; its least width is the form's 62 pixels. The work area's layout
// gives the map side (which stretches) no more than its least width before
// it takes from the table panel, so the panel shows its width wherever the
// window has room for it beside the map side's least, and as much of it as
// the room goes where the window has not (maximised, restored, on a
// smaller screen): the width itself stays as it was set, for a larger
// window. Nor does the panel's width make the window's least width: that
// is the panel's least beside the map side's, which every screen has room
// for.
class TablePanel : public QFrame
{
public:
    using QFrame::QFrame;

    void SetWidthHint(int width)
    {
        if (width == m_width)
            return;
        m_width = width;
        updateGeometry();
    }

    QSize sizeHint() const override { return QSize(m_width, QFrame::sizeHint().height()); }

private:
    int m_width = kMinTablePanelWidth;
};

// The map side: at least as wide as least() tells (its own least, its map
// panel's and what its map's info strip needs), and as high as its own least
// and its map panel's.
class MapSide : public QWidget
{
public:
    MapSide(QWidget *parent, std::function<int()> least) : QWidget(parent), m_least(std::move(least)) {}

    QSize minimumSizeHint() const override
    {
        return QSize(m_least(), std::max(kMinMapSideHeight, QWidget::minimumSizeHint().height()));
    }

private:
    std::function<int()> m_least;
};

// The vehicle table's view. Moving the current row with the keyboard
// (arrows, Page Up/Down, Home/End, typing a name) acts like a click on the
// new row, so the selected object follows the row the menus act on.
class VehicleGridView : public QTableView
{
public:
    VehicleGridView(QWidget *parent, std::function<void()> rowMoved)
        : QTableView(parent), m_rowMoved(std::move(rowMoved))
    {
    }

protected:
    // Whole rows are selected: Home and End go to the first and last row.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        if (action == MoveHome || action == MoveEnd)
            modifiers |= Qt::ControlModifier;
        return QTableView::moveCursor(action, modifiers);
    }

    void keyPressEvent(QKeyEvent *e) override
    {
        const QModelIndex before = currentIndex();
        QTableView::keyPressEvent(e);
        const QModelIndex after = currentIndex();
        if (after.isValid() && after.row() != before.row())
            m_rowMoved();
    }

private:
    std::function<void()> m_rowMoved;
};

// The width of a read-only figure field that shows sample whole in its own
// font and style: the text, the 2 pixels the line edit keeps on either side
// of it, one for the cursor, the margins and the frame.
int FigureFieldWidth(const QLineEdit *edit, const QString &sample)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QMargins text = edit->textMargins();
    const QMargins contents = edit->contentsMargins();
    const QFontMetrics metrics = edit->fontMetrics();
    const int width = metrics.horizontalAdvance(sample) + 2 * 2 + 1 + text.left() + text.right() + contents.left()
        + contents.right();
    return edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(width, metrics.height()), edit).width();
}

} // namespace

TCSGroupForm::TCSGroupForm(QWidget *owner)
    : QMainWindow(owner)
{
    setObjectName(QStringLiteral("CSGroupForm"));
    // Before anything of the window writes a setting. Told over the window
    // once it is on the screen, never while a modal window waits for the
    // user, nor while the first sign-in is under way (its link made and
    // not lost, its answer not yet handled): the answer's window and the
    // waits for the company's lists come then, modal, and a box shown
    // before them would be left behind them without the keyboard. A
    // sign-in whose answer does not come (a server that takes the link and
    // stays silent) holds the box back for SignInHoldsNoticesMs of the
    // window on the screen at most.
    SettingsWrites = new SettingsWriteNotice(this);
    SettingsWrites->SetWhenToTell([this] {
        const bool exposed = isVisible() && windowHandle() && windowHandle()->isExposed();
        if (exposed && !m_exposedClock.isValid())
            m_exposedClock.start();
        const CSConnection *link = CSConnection::Instance();
        const bool awaitingAnswer = !FirstLoginDone && !m_linkLostOnce && link && link->GetState() != stInitial
                                    && !(m_exposedClock.isValid() && m_exposedClock.hasExpired(SignInHoldsNoticesMs));
        return exposed && !QApplication::activeModalWidget() && !m_firstLoginUnderWay && !awaitingAnswer;
    });

    // 1. The form and its components.
    BuildComponents();
    RowObjectIds.clear();

    // 2.-3. Inputs shown in icons; captions and hints.
    LoadMapInputSettings();
    TranslateComponents();

    const QFontMetrics tableFont = ObjStringGrid->fontMetrics();
    const CSGroupSettings settings =
        CSGroupSettings::Read(ClientRegistryKey, SysUtil::LocalTimeZoneOffset() * 24.0, &tableFont);

    // 4.-5. Fleet-management items; the Window menu waits for history windows.
    CSGroupMenuRules::ApplyFleetManagement(MenuState, settings.AllowFleetManagement);
    CSGroupMenuRules::ApplyHistoryWindowCount(MenuState, 0);
    ApplyMenuState();

    // 6. The branding's program name replaces the translated caption.
    if (const CustomData *branding = GetCustomData())
        setWindowTitle(branding->GetClientName());

    // 7.-9. Process-wide values and alarm sounds.
    SignedInOnce = false;
    RecordsPerMinute = 0;
    RecordsSinceRate = 0;
    LastRateTime = 0;
    ::SampleDiffTime = settings.SampleDiffTime;
    ::MinFuelFillings = settings.MinFuelFillings;
    ::AnimationDelay = settings.AnimationDelay;
    ::GpsTimeCorrection = settings.GpsTimeCorrection;
    HistorySettings::Get().animationDelay = settings.AnimationDelay;
    HistorySettings::Get().sampleDiffTime = settings.SampleDiffTime;
    // The history windows' map panels: a panel without a map keeps its trace
    // as it is and opens the configured map, the replay waits while a panel
    // draws, a closing window stops the drawing, the "Linie" trace style
    // colours the trace points.
    HistoryMapHooks &mapHooks = HistoryMapHooks::Get();
    mapHooks.IsMapLoaded = [](TMapFramePanel *panel) { return panel->GetMapManager()->IsMapLoaded(); };
    mapHooks.IsDrawing = [](TMapFramePanel *panel) {
        const MapInterface *view = panel->GetMapManager()->GetMapInterface();
        return view && view->IsDrawThreadRunning();
    };
    mapHooks.StopDrawing = [](TMapFramePanel *panel) {
        if (MapInterface *view = panel->GetMapManager()->GetMapInterface())
            view->StopDrawThread();
    };
    mapHooks.SetTracePointBgkColors = [](TMapFramePanel *panel, int id, int value, int first, int second) {
        panel->SetTracePointBgkColors(id, value, unsigned(first), unsigned(second));
    };
    // The record databases of the history windows work with the same values.
    // A record is marked deleted or valid again there once the server,
    // asked through this window, has answered.
    AlarmDatabaseSettings records = AlarmDatabase::GetSettings();
    records.gpsTimeCorrection = settings.GpsTimeCorrection;
    records.minFuelFillings = settings.MinFuelFillings;
    records.setRecordDelStatus = [this](int64_t recordId, int status) { return SetRecordDelStatus(recordId, status); };
    AlarmDatabase::SetSettings(records);
    // A history window's record details show in the shared details window,
    // with the alarm operator's description the connection adds.
    TItineraryModule::SetDetailsWindowRunner([](QWidget *panel, const DbRecData &record) {
        std::unique_ptr<TBrowseDetailsForm> local;
        TBrowseDetailsForm *form = BrowseDetailsForm;
        if (!form) {
            local = std::make_unique<TBrowseDetailsForm>();
            form = local.get();
        }
        form->SetDetailsPanel(panel);
        CSConnection *connection = CSConnection::Instance();
        if (connection)
            form->ApplyAlarmDescription(connection->ShowAlarmDescription(record));
        form->exec();
        if (connection)
            connection->AlarmDetailsClosed(record.RECID);
        form->ClearDetailsPanel();
    });
    RaiseAlarmSound = settings.RaiseAlarmSound;
    RemindAlarmSound = settings.RemindAlarmSound;
    AlarmSoundEnabled = settings.AlarmSoundEnabled;

    // 10. The record-kind table was built before the language file was loaded.
    RecordType::Retranslate();

    // 11. Only the connection light shows; the work area waits for sign-in.
    IsGprsShape->hide();
    IsPhoneShape->hide();
    IconList = CheckImageListStd;
    Model().SetImages(IconList);
    Panel3->hide();

    // 12.-13. Table panel width and time formats.
    SetTablePanelWidth(settings.ObjPanelWidth);
    m_builtInPanelWidth = !settings.ObjPanelWidthStored;
    TimeFormatString = settings.TimeFormatString;
    DateFormatString = settings.DateFormatString;
    ShortFormatString = settings.ShortFormatString;

    // 14.-15. Columns, their widths and the header row. A stored width the
    // user set stays his through the fits to come.
    Columns = settings.StartColumns();
    for (int logical = 0; logical < CSGroupColControl::ColumnCount; ++logical)
        m_userColumnWidth[logical] = settings.ColumnWidthByUser[logical] ? settings.ColumnWidth[logical] : 0;
    ApplyColumns();
    for (int i = 0; i < CSGroupColControl::VisibleCount(Columns); ++i)
        ObjStringGrid->horizontalHeader()->resizeSection(
            i, settings.ColumnWidth[Columns.VisibleToLogicalIndex[i]]);
    // The column chooser's values as this window took them: what another
    // program stores later stays unless the user changes it here.
    CSGroupSettings::ShowColumnChoice(m_columnChoice, ClientRegistryKey, Columns, TimeFormatString, DateFormatString,
                                      ShortFormatString);
    for (int logical = 0; logical < CSGroupColControl::ColumnCount; ++logical)
        SetCell(logical, 0, CSGroupSettings::ColumnHeaderText(logical));
    ObjStringGrid->horizontalHeader()->setFixedHeight(kHeaderRowHeight);

    // 16. The header row and the first, still empty data row.
    RowObjectIds[0] = -1;
    RowObjectIds[1] = -1;
    ShownObjectCount = 0;
    ModemActive = false;
    GprsActive = false;
    LastReminderTime = 0;

    // The table-contents commands work on the table, the markers and the
    // connection (which exists from the first show on).
    BuildTableContents();

    // 17.-18. The map page on the map side, then the map set-up.
    MapPage = new MapPageControlPanelFactory(nullptr);
    Panel2->layout()->addWidget(MapPage);
    MapPage->OnInitializeFramePanel = [this](QObject *, TMapFramePanelBase *) { MapPanelReady(); };
    MapPage->OnChange = [this](QObject *) { MapChanged(); };
    SetupMap();

    // 19.
    FirstLoginDone = false;
    MapRefreshTimer->start();
    setWindowState(windowState() | Qt::WindowMaximized);

    // 20. The GPS emulator runs from now on (sending off, port closed); the
    // history windows feed it too. Their Window menu follows the rules.
    GpsEmulation = std::make_unique<VclGpsEmulateThread>();
    GpsEmulation->Resume();
    SetStopHook(StopStep::GpsEmulation, [this] {
        GpsEmulation->ClosePort();
        GpsEmulation.reset();
    });
    SelectedObjectId = -1;
    History = new HistoryRequests({this, WindowMenu, GpsEmulation.get(), &Privileges, nullptr}, this);
    connect(History, &HistoryRequests::WindowCountChanged, this, &TCSGroupForm::HistoryWindowCountChanged);
    // Not before: the push-pins' loading notice of step 18 lets pending
    // events through, and on a slow start the timer is due by then.
    GpsEmulatorTimer->start();

    // 22. The companion programs: found in the registry, hooked into the
    // menus; what they change there goes into the menu state too, so later
    // rules (a login's privileges) build on it.
    CSGroupPluginManager::MainWindow launcher;
    launcher.window = this;
    launcher.AlarmsConfigPopupMenu = AlarmsConfigPopupMenu;
    launcher.EditObjAlarmsMenu = EditObjAlarmsMenu;
    launcher.GroupAlarmsMenu = GroupAlarmsMenu;
    launcher.EditCompanyAlarmsMenu = EditCompanyAlarmsMenu;
    launcher.ToolsMenu = ToolsMenu;
    launcher.ReportsMenu = ReportsMenu;
    launcher.rowObjectId = [this] { return CommandObjectId(); };
    launcher.chooseGroup = [this] {
        if (ChooseGroupForm)
            return ChooseGroupForm->ChooseGroup();
        TChooseGroupForm chooser(this);
        return chooser.ChooseGroup();
    };
    Launcher.Init(launcher);
    CSGroupMenuRules::ApplyCompanionPrograms(MenuState, Launcher.HasRulesProgram(), Launcher.HasReportProgram(),
                                             Launcher.HasAdminProgram());
    ApplyMenuState();

    // The application plug-ins: their menu shows (before Help) only when the
    // user has enabled any.
    AppPlugins = std::make_unique<VclAppPluginFactory>(ClientRegistryKey);
    if (AppPlugins->HasPlugins())
        menuBar()->insertMenu(HelpMenu->menuAction(), AppPlugins->PluginItem());

    FormCreate(this);
}

TCSGroupForm::~TCSGroupForm()
{
    const auto run = [this](StopStep step) { RunStopHook(step); };
    run(StopStep::SshTunnel);
    run(StopStep::GpsEmulation);
    run(StopStep::MapPage);
    delete MapPage;
    MapPage = nullptr;
    MapPanel = nullptr;
    run(StopStep::AppPluginFactory);
    run(StopStep::Launcher);
    DetachFromConnection();
    // The record databases outlive the window: they no longer report to it.
    AlarmDatabaseSettings records = AlarmDatabase::GetSettings();
    records.setRecordDelStatus = nullptr;
    AlarmDatabase::SetSettings(records);
    // The view goes with the window's widgets, after the table it shows;
    // the table no longer asks the window for a fit.
    ObjStringGrid->setModel(nullptr);
    disconnect(&Model(), nullptr, this, nullptr);
    if (CSGroupForm == this)
        CSGroupForm = nullptr;
}

void TCSGroupForm::SetStopHook(StopStep step, std::function<void()> hook)
{
    m_stopHooks[size_t(step)] = std::move(hook);
}

void TCSGroupForm::RunStopHook(StopStep step)
{
    if (auto hook = std::move(m_stopHooks[size_t(step)])) {
        m_stopHooks[size_t(step)] = nullptr;
        hook();
    }
}

// ---------------------------------------------------------------- building

void TCSGroupForm::BuildComponents()
{
    // Design size, as far as the screen has room for it with the window's
    // frame: the constructor maximizes the window, and restored it comes
    // back to this.
    setGeometry(0, 20, 1110, 604);
    ScreenFit::Fit(this, size());
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
    setWindowTitle(QStringLiteral("OrvelGprs"));

    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setCentralWidget(central);

    CheckImageListStd = CSGroupImages::CheckImageListStd();
    BuildToolBar(central);
    BuildWorkArea(central);
    column->addWidget(ControlPanel);
    column->addWidget(Panel3, 1);
    column->addStretch(0);
    BuildMainMenu();
    BuildRowMenu();
    BuildTimers();

    CsvSaveDialog = new QFileDialog(this);
    CsvSaveDialog->setObjectName(QStringLiteral("CsvSaveDialog"));
    CsvSaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    CsvSaveDialog->setDefaultSuffix(QStringLiteral("csv"));
    CsvSaveDialog->setNameFilter(QStringLiteral("*.csv"));
    FileDialogs::KeepOnScreen(CsvSaveDialog);
}

QToolButton *TCSGroupForm::AddToolButton(QWidget *parent, const char *name, const char *hint,
                                         CSGroupImages::Glyph glyph, Handler handler)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedSize(kButtonWidth, kButtonHeight);
    b->setIcon(CSGroupImages::ToolGlyph(glyph));
    b->setAutoRaise(true);
    if (hint)
        m_translated.append({b, true, QString::fromUtf8(hint)});
    if (handler)
        connect(b, &QToolButton::clicked, this, [this, b, handler] { (this->*handler)(b); });
    parent->layout()->addWidget(b);
    return b;
}

void TCSGroupForm::BuildToolBar(QWidget *parent)
{
    using CSGroupImages::Glyph;
    ControlPanel = new QFrame(parent);
    ControlPanel->setObjectName(QStringLiteral("ControlPanel"));
    static_cast<QFrame *>(ControlPanel)->setFrameShape(QFrame::StyledPanel);
    ControlPanel->setFixedHeight(kControlPanelHeight);
    auto *row = new QHBoxLayout(ControlPanel);
    row->setContentsMargins(2, 1, 0, 1);
    row->setSpacing(1);

    AddSpeedButton = AddToolButton(ControlPanel, "AddSpeedButton", "Dodaj obiekt", Glyph::Add,
                                   &TCSGroupForm::AddSpeedButtonClick);
    DeleteSpeedButton = AddToolButton(ControlPanel, "DeleteSpeedButton", "Usuń obiekt", Glyph::Delete,
                                      &TCSGroupForm::DeleteSpeedButtonClick);
    AddAllSpeedButton = AddToolButton(ControlPanel, "AddAllSpeedButton", "Dodaj wszystkie obiekty", Glyph::AddAll,
                                      &TCSGroupForm::AddAllMenuClick);
    AddAllAlarmsSpeedButton = AddToolButton(ControlPanel, "AddAllAlarmsSpeedButton", "Dodaj pojazdy w stanie alarmowym",
                                            Glyph::AddAllAlarms, &TCSGroupForm::AddAllAlarmsSpeedButtonClick);
    DeleteAllSpeedButton = AddToolButton(ControlPanel, "DeleteAllSpeedButton", "Usuń wszystkie pojazdy",
                                         Glyph::DeleteAll, &TCSGroupForm::DeleteAllSpeedButtonClick);
    DetatilsSpeedButton = AddToolButton(ControlPanel, "DetatilsSpeedButton", "Szczegoły", Glyph::Details,
                                        &TCSGroupForm::DetailsPopupMenuClick);
    AlarmsSpeedButton = AddToolButton(ControlPanel, "AlarmsSpeedButton", "Alarmy", Glyph::Alarms,
                                      &TCSGroupForm::AlarmsPopupMenuClick);
    HistorySpeedButton = AddToolButton(ControlPanel, "HistorySpeedButton", "Historia", Glyph::History,
                                       &TCSGroupForm::HistorySpeedButtonClick);
    ShowAllObjectsSpeedButton = AddToolButton(ControlPanel, "ShowAllObjectsSpeedButton", "Pokaż wszystkie obiekty",
                                              Glyph::ShowAllObjects, &TCSGroupForm::ShowAllObjectsSpeedButtonClick);
    SelectColumnsSB = AddToolButton(ControlPanel, "SelectColumnsSB", "Wybór kolumn", Glyph::SelectColumns,
                                    &TCSGroupForm::SelectColumnsSBClick);
    ShowCarNamesSB = AddToolButton(ControlPanel, "ShowCarNamesSB", "Nazwy obiektów na mapie", Glyph::ShowCarNames,
                                   &TCSGroupForm::ShowCarNamesSBClick);
    ShowNamesSpeedButton = AddToolButton(ControlPanel, "ShowNamesSpeedButton", "Pokaż nazwy", Glyph::ShowNames,
                                         &TCSGroupForm::ShowNamesSpeedButtonClick);

    row->addSpacing(8);
    LabelCbNum = new QLabel(QStringLiteral("Obiekty:"), ControlPanel);
    LabelCbNum->setObjectName(QStringLiteral("LabelCbNum"));
    m_translated.append({LabelCbNum, false, LabelCbNum->text()});
    row->addWidget(LabelCbNum);
    ObjNum = new QLineEdit(QStringLiteral("0"), ControlPanel);
    ObjNum->setObjectName(QStringLiteral("ObjNum"));
    ObjNum->setReadOnly(true);
    ObjNum->setFixedWidth(40);
    row->addWidget(ObjNum);
    row->addSpacing(8);
    Label7 = new QLabel(QStringLiteral("P/min"), ControlPanel);
    Label7->setObjectName(QStringLiteral("Label7"));
    m_translated.append({Label7, false, Label7->text()});
    row->addWidget(Label7);
    SamplesMinEdit = new QLineEdit(ControlPanel);
    SamplesMinEdit->setObjectName(QStringLiteral("SamplesMinEdit"));
    SamplesMinEdit->setReadOnly(true);
    // A large fleet sends over a hundred thousand records a minute: room for
    // seven digits and the tenth.
    SamplesMinEdit->setFixedWidth(FigureFieldWidth(SamplesMinEdit, QStringLiteral("9999999.9")));
    row->addWidget(SamplesMinEdit);
    row->addStretch(1);

    // The status lights, the clock and the help button, on the right.
    Panel5 = new QWidget(ControlPanel);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    Panel5->setFixedWidth(kStatusPanelWidth);
    auto *status = new QHBoxLayout(Panel5);
    status->setContentsMargins(0, 0, 2, 0);
    status->setSpacing(4);
    status->addStretch(1);
    const auto shape = [&](QFrame *&s, const char *name, const char *hint) {
        s = new QFrame(Panel5);
        s->setObjectName(QString::fromLatin1(name));
        s->setFixedSize(kShapeSize, kShapeSize);
        s->setFrameShape(QFrame::Box);
        s->setAutoFillBackground(true);
        SetShapeColour(s, Qt::red);
        m_translated.append({s, true, QString::fromUtf8(hint)});
        status->addWidget(s);
    };
    shape(IsGprsShape, "IsGprsShape", "Dane GPRS");
    shape(IsPhoneShape, "IsPhoneShape", "Modem");
    shape(IsSignedInShape, "IsSignedInShape", "Polaczenie");
    TimeEdit = new QLineEdit(Panel5);
    TimeEdit->setObjectName(QStringLiteral("TimeEdit"));
    TimeEdit->setReadOnly(true);
    TimeEdit->setEnabled(false);
    TimeEdit->setFixedWidth(kTimeEditWidth);
    status->addWidget(TimeEdit);
    HelpSpeedButton1 = AddToolButton(Panel5, "HelpSpeedButton1", nullptr, CSGroupImages::Glyph::Help,
                                     &TCSGroupForm::HelpSpeedButton1Click);
    row->addWidget(Panel5);
}

void TCSGroupForm::BuildWorkArea(QWidget *parent)
{
    Panel3 = new QWidget(parent);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto *row = new QHBoxLayout(Panel3);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    Panel1 = new TablePanel(Panel3);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setMinimumWidth(kMinTablePanelWidth);
    m_translated.append({Panel1, false, QString()});
    Panel1->installEventFilter(this);
    ObjStringGrid = new VehicleGridView(Panel1, [this] { GridKeyMoved(); });
    ObjStringGrid->setObjectName(QStringLiteral("ObjStringGrid"));
    ObjStringGrid->setModel(&Model());
    ObjStringGrid->setItemDelegate(new VehicleTableDelegate(ObjStringGrid));
    // The selected row: white text on blue.
    QPalette gridColours = ObjStringGrid->palette();
    gridColours.setColor(QPalette::Highlight, QColor(0, 0, 255));
    gridColours.setColor(QPalette::HighlightedText, Qt::white);
    ObjStringGrid->setPalette(gridColours);
    ObjStringGrid->verticalHeader()->hide();
    ObjStringGrid->verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);
    ObjStringGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    ObjStringGrid->horizontalHeader()->setStretchLastSection(false);
    ObjStringGrid->horizontalHeader()->setMinimumSectionSize(4);
    ObjStringGrid->setShowGrid(true);
    ObjStringGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ObjStringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    ObjStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ObjStringGrid->setIconSize(QSize(CSGroupImages::ImageSize, CSGroupImages::ImageSize));
    ObjStringGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    ObjStringGrid->move(kTableMargin, kTableMargin);
    connect(ObjStringGrid, &QTableView::clicked, this, [this] { ObjStringGridClick(ObjStringGrid); });
    // A double click anywhere in the rows' area, also below the last row,
    // opens the current row's details; the view's own signal would miss the
    // empty part.
    ObjStringGrid->viewport()->installEventFilter(this);
    // A column the user resizes keeps its new width through later fits; a
    // double click on its border gives it back to them.
    m_userResizes = new ColumnFit::UserResizes(
        ObjStringGrid->horizontalHeader(), [this](int column, int width) { UserSizedColumn(column, width); },
        [this](int column) { ColumnHandedBack(column); });
    connect(&Model(), &VehicleTableModel::TextsOutgrewColumns, this,
            [this] { FitTableColumns(FitCause::TextsOrRoom); });
    connect(ObjStringGrid->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            [this](int column) { HeaderDoubleClicked(column); });
    connect(ObjStringGrid, &QWidget::customContextMenuRequested, this, [this](QPoint pos) {
        bool handled = false;
        ObjStringGridContextPopup(ObjStringGrid, pos, handled);
        if (!handled)
            PopupMenu1->popup(ObjStringGrid->viewport()->mapToGlobal(pos));
    });
    row->addWidget(Panel1);

    // The drag starts from the width shown and stops where the map side has
    // no more room to give.
    Splitter1 = new SplitterBar(
        Panel3, [this] { return Panel1->width(); }, [this](int w) { SplitterMoved(w); });
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    row->addWidget(Splitter1);

    // The map side takes what the table panel leaves (its stretch), never
    // less than its least.
    Panel2 = new MapSide(Panel3, [this] { return MapSideLeast(); });
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto *mapSide = new QVBoxLayout(Panel2);
    mapSide->setContentsMargins(0, 0, 0, 0);
    row->addWidget(Panel2, 1);
}

QMenu *TCSGroupForm::AddMenu(QWidget *parent, const char *name, const char *caption)
{
    auto *menu = new QMenu(QString::fromUtf8(caption), parent);
    menu->setObjectName(QString::fromLatin1(name));
    menu->menuAction()->setObjectName(QString::fromLatin1(name));
    if (auto *bar = qobject_cast<QMenuBar *>(parent))
        bar->addMenu(menu);
    else if (auto *up = qobject_cast<QMenu *>(parent))
        up->addMenu(menu);
    m_translated.append({menu, false, menu->title()});
    return menu;
}

QAction *TCSGroupForm::AddItem(QMenu *menu, const char *name, const char *caption, const char *shortcut,
                               Handler handler)
{
    auto *a = new QAction(QString::fromUtf8(caption), menu);
    a->setObjectName(QString::fromLatin1(name));
    if (a->text() == QLatin1String("-")) {
        // A separator with a text would be drawn as a section title.
        a->setSeparator(true);
        a->setText(QString());
    }
    if (shortcut)
        a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    if (handler)
        connect(a, &QAction::triggered, this, [this, a, handler] { (this->*handler)(a); });
    menu->addAction(a);
    m_translated.append({a, false, QString::fromUtf8(caption)});
    return a;
}

void TCSGroupForm::BuildMainMenu()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    FileMenu = AddMenu(bar, "FileMenu", "Plik");
    AddObjectMenu = AddItem(FileMenu, "AddObjectMenu", "Dodaj obiekt", "Ctrl+I", &TCSGroupForm::AddSpeedButtonClick);
    DeleteObjectMenu = AddItem(FileMenu, "DeleteObjectMenu", "Usuń obiekt", nullptr, &TCSGroupForm::DeleteSpeedButtonClick);
    N2 = AddItem(FileMenu, "N2", "-");
    GetAllGPRSCars = AddItem(FileMenu, "GetAllGPRSCars", "Wszystkie aktywne pojazdy GPRS", "Ctrl+G",
                             &TCSGroupForm::GetAllGPRSCarsClick);
    AddAllMenu = AddItem(FileMenu, "AddAllMenu", "Dodaj wszystkie obiekty", "Ctrl+O", &TCSGroupForm::AddAllMenuClick);
    AddAlarmObjectsMenu = AddItem(FileMenu, "AddAlarmObjectsMenu", "Dodaj obiekty w stanie alarmowym", nullptr,
                                  &TCSGroupForm::AddAlarmObjectsMenuClick);
    DeleteAllObjectsMenu = AddItem(FileMenu, "DeleteAllObjectsMenu", "Usuń wszystkie obiekty", nullptr,
                                   &TCSGroupForm::DeleteAllSpeedButtonClick);
    ObjectListRefreshMenu = AddItem(FileMenu, "ObjectListRefreshMenu", "Odswież listę obiektów", "Ctrl+R",
                                    &TCSGroupForm::ObjectListRefreshMenuClick);
    EditObjAlarmsMenu = AddItem(FileMenu, "EditObjAlarmsMenu", "Alarmy i ostrzeżenia pojazdu", nullptr,
                                &TCSGroupForm::AlarmsConfigPopupMenuClick);
    // Bound by the companion-program launcher when the rules program exists.
    GroupAlarmsMenu = AddItem(FileMenu, "GroupAlarmsMenu", "Alarmy i ostrzeżenia dla grupy");
    EditCompanyAlarmsMenu = AddItem(FileMenu, "EditCompanyAlarmsMenu", "Alarmy i ostrzeżenia firmy", nullptr,
                                    &TCSGroupForm::EditCompanyAlarmsMenuClick);
    InputsOnMapMenu = AddItem(FileMenu, "InputsOnMapMenu", "Wejścia na mapie", nullptr, &TCSGroupForm::InputsOnMapMenuClick);
    m_translated.append({InputsOnMapMenu, true, QStringLiteral("Wizualizcja wybranych wejść na mapie")});
    N3 = AddItem(FileMenu, "N3", "-");
    FleetManagmentMenu = AddItem(FileMenu, "FleetManagmentMenu", "Zarządzenie flota", nullptr,
                                 &TCSGroupForm::FleetManagmentMenuClick);
    N7 = AddItem(FileMenu, "N7", "-");
    GpsEmulationMenu = AddMenu(FileMenu, "GpsEmulationMenu", "Emulacja GPS");
    GpsEmulationStartMenu = AddItem(GpsEmulationMenu, "GpsEmulationStartMenu", "Start", nullptr,
                                    &TCSGroupForm::GpsEmulationStartMenuClick);
    GpsEmulationStopMenu = AddItem(GpsEmulationMenu, "GpsEmulationStopMenu", "Stop", nullptr,
                                   &TCSGroupForm::GpsEmulationStopMenuClick);
    GpsEmulationStopMenu->setEnabled(false);
    ConfigureGsmEmulationMenu = AddItem(GpsEmulationMenu, "ConfigureGsmEmulationMenu", "Konfiguracja", nullptr,
                                        &TCSGroupForm::ConfigureGsmEmulationMenuClick);
    N1 = AddItem(FileMenu, "N1", "-");
    QuitMenu = AddItem(FileMenu, "QuitMenu", "Koniec", "Ctrl+X", &TCSGroupForm::QuitMenuClick);

    ReportsMenu = AddMenu(bar, "ReportsMenu", "Raporty");
    GeneralReportMenu = AddItem(ReportsMenu, "GeneralReportMenu", "Raport zbiorczy", nullptr,
                                &TCSGroupForm::GeneralReportMenuClick);
    DriversReport = AddItem(ReportsMenu, "DriversReport", "Raport kierowów", nullptr, &TCSGroupForm::DriversReportClick);
    DaysDistanceReport = AddMenu(ReportsMenu, "DaysDistanceReport", "Dzienne przebiegi");
    BasicDaysDistanceReport = AddItem(DaysDistanceReport, "BasicDaysDistanceReport", "Prosty", nullptr,
                                      &TCSGroupForm::BasicDaysDistanceReportClick);
    FullDaysDistanceReport = AddItem(DaysDistanceReport, "FullDaysDistanceReport", "Pelny", nullptr,
                                     &TCSGroupForm::FullDaysDistanceReportClick);
    VehicleRepClick = AddItem(ReportsMenu, "VehicleRepClick", "Dane pojazdów", nullptr, &TCSGroupForm::VehicleRepClickClick);
    WarningsManu = AddMenu(ReportsMenu, "WarningsManu", "Przekroczenia");
    SpeedWarningsMenu = AddItem(WarningsManu, "SpeedWarningsMenu", "Predkość", nullptr, &TCSGroupForm::SpeedWarningsMenuClick);
    DestPointsMenu = AddItem(WarningsManu, "DestPointsMenu", "Punkty docelowe - obiekty", nullptr,
                             &TCSGroupForm::DestPointsMenuClick);
    FillingsMenu = AddItem(ReportsMenu, "FillingsMenu", "Tankowania", nullptr, &TCSGroupForm::FillingsMenuClick);
    PrivateTimeRepMenu = AddItem(ReportsMenu, "PrivateTimeRepMenu", "Raport jazdy po godzinach", nullptr,
                                 &TCSGroupForm::PrivateTimeRepMenuClick);

    WindowMenu = AddMenu(bar, "WindowMenu", "Okna");
    ToolsMenu = AddMenu(bar, "ToolsMenu", "Narzędzia");
    HelpMenu = AddMenu(bar, "HelpMenu", "Pomoc");
    About1 = AddItem(HelpMenu, "About1", "O programie", nullptr, &TCSGroupForm::About1Click);
}

void TCSGroupForm::BuildRowMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Its items act on the row it was opened on.
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { RowMenuShown(); });
    connect(PopupMenu1, &QMenu::aboutToHide, this, [this] { RowMenuHidden(); });
    QMenu *m = PopupMenu1;
    DetailsPopupMenu = AddItem(m, "DetailsPopupMenu", "Szczegóły", "Ctrl+D", &TCSGroupForm::DetailsPopupMenuClick);
    m->setDefaultAction(DetailsPopupMenu);
    AlarmsPopupMenu = AddItem(m, "AlarmsPopupMenu", "Alarmy", "Ctrl+A", &TCSGroupForm::AlarmsPopupMenuClick);
    HistoryPopupMenu = AddItem(m, "HistoryPopupMenu", "Historia obiektu", "Ctrl+H", &TCSGroupForm::HistorySpeedButtonClick);
    // Ctrl+R refreshes the object list (main menu); an item showing the same
    // key here would promise what the key does not do.
    DriverHistroyMenu = AddItem(m, "DriverHistroyMenu", "Historia kierowcy", nullptr, &TCSGroupForm::DriverHistroyMenuClick);
    N_config = AddItem(m, "N_config", "-");
    N_config->setVisible(false);
    ObjectDataMenu = AddItem(m, "ObjectDataMenu", "Dane obiektu", nullptr, &TCSGroupForm::ObjectDataMenuClick);
    AlarmsConfigPopupMenu = AddItem(m, "AlarmsConfigPopupMenu", "Alarmy i ostrzeżenia", nullptr,
                                    &TCSGroupForm::AlarmsConfigPopupMenuClick);
    InputsConfigPopupMenu = AddItem(m, "InputsConfigPopupMenu", "Konfiguracja wejść", nullptr,
                                    &TCSGroupForm::InputsConfigPopupMenuClick);
    CommandsPopupMenu = AddMenu(m, "CommandsPopupMenu", "Polecenia");
    QMenu *c = CommandsPopupMenu;
    const Handler send = &TCSGroupForm::SMSMenuClick;
    MonitoringMenu = AddItem(c, "MonitoringMenu", "Monitoring", nullptr, send);
    QueryPositionMenu = AddItem(c, "QueryPositionMenu", "Podaj pozycję", nullptr, send);
    N_alarm = AddItem(c, "N_alarm", "-");
    SetOnAlarmMenu = AddItem(c, "SetOnAlarmMenu", "Włącz alarmowanie", nullptr, send);
    SetOffAlarmMenu = AddItem(c, "SetOffAlarmMenu", "Wyłącz alarmowanie", nullptr, send);
    N_chanel1 = AddItem(c, "N_chanel1", "-");
    SetOnChOneMenu = AddItem(c, "SetOnChOneMenu", "Załącz kanał 1", nullptr, send);
    SetOffChOneMenu = AddItem(c, "SetOffChOneMenu", "Wyłącz kanał 1", nullptr, send);
    N_chanel2 = AddItem(c, "N_chanel2", "-");
    SetOnChTwoMenu = AddItem(c, "SetOnChTwoMenu", "Załącz kanał 2", nullptr, send);
    SetOffChTwoMenu = AddItem(c, "SetOffChTwoMenu", "Wyłącz kanał 2", nullptr, send);
    N_connection = AddItem(c, "N_connection", "-");
    MakeConnectionMenu = AddItem(c, "MakeConnectionMenu", "Wykonaj połączenie", nullptr, send);
    KillConnectionMenu = AddItem(c, "KillConnectionMenu", "Rozerwij połączenie", nullptr, send);
    ReadSmsRecorderMenu = AddItem(c, "ReadSmsRecorderMenu", "Odczyt rejestratora (SMS)", nullptr, send);
    ReadGprsRecorderMenu = AddItem(c, "ReadGprsRecorderMenu", "Odczyt rejestratora (GPRS)", nullptr, send);
    N_sleep = AddItem(c, "N_sleep", "-");
    SleepMenu = AddItem(c, "SleepMenu", "Uśpij", nullptr, send);
    ResumeMenu = AddItem(c, "ResumeMenu", "Obudź", nullptr, send);
    N4 = AddItem(m, "N4", "-");
    VehicleFleetManagmentMenu = AddItem(m, "VehicleFleetManagmentMenu", "Zarzadzanie flota - pojazd", nullptr,
                                        &TCSGroupForm::VehcileFleetManagmentClick);

    // The row menu's own shortcuts work while the table has the focus.
    for (QAction *a : {DetailsPopupMenu, AlarmsPopupMenu, HistoryPopupMenu}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        ObjStringGrid->addAction(a);
    }
}

void TCSGroupForm::BuildTimers()
{
    const auto timer = [this](const char *name, int interval, Handler handler) {
        auto *t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setInterval(interval);
        connect(t, &QTimer::timeout, this, [this, t, handler] { (this->*handler)(t); });
        return t;
    };
    StatusTimer = timer("StatusTimer", 100, &TCSGroupForm::StatusTimerTimer);
    AsyncTimer = timer("AsyncTimer", 100, &TCSGroupForm::AsyncTimerTimer);
    FirstLoginTimer = timer("FirstLoginTimer", 1000, &TCSGroupForm::FirstLoginTimerTimer);
    Timer2 = timer("Timer2", 3000, &TCSGroupForm::Timer2Timer);
    AlarmBeep = timer("AlarmBeep", 15000, &TCSGroupForm::AlarmBeepTimer);
    MapRefreshTimer = timer("MapRefreshTimer", 800, &TCSGroupForm::MapRefreshTimerTimer);
    GpsEmulatorTimer = timer("GpsEmulatorTimer", 1000, &TCSGroupForm::GpsEmulatorTimerTimer);
    // GpsEmulatorTimer runs from construction on, once the emulator and the
    // history windows' list it reads are there (step 20 of the constructor).
}

void TCSGroupForm::TranslateComponents()
{
    setWindowTitle(Translate(kKeyPrefix + QStringLiteral("Caption"), windowTitle()));
    for (const Translated &t : std::as_const(m_translated)) {
        const QString key = kKeyPrefix + t.component->objectName() + (t.hint ? QStringLiteral("*Hint") : QStringLiteral("*Caption"));
        const QString text = Translate(key, t.design);
        if (t.hint) {
            if (auto *a = qobject_cast<QAction *>(t.component)) {
                a->setToolTip(text);
                a->setStatusTip(text);
            } else if (auto *w = qobject_cast<QWidget *>(t.component)) {
                w->setToolTip(text);
            }
        } else if (auto *a = qobject_cast<QAction *>(t.component)) {
            // A separator whose caption is translated to a text becomes an item.
            const bool separator = text == QLatin1String("-");
            a->setSeparator(separator);
            a->setText(separator ? QString() : text);
        } else if (auto *menu = qobject_cast<QMenu *>(t.component)) {
            menu->setTitle(text);
        } else if (auto *label = qobject_cast<QLabel *>(t.component)) {
            label->setText(text);
        } else if (auto *w = qobject_cast<QWidget *>(t.component)) {
            w->setWindowTitle(text); // a panel's caption, covered by its contents
        }
    }
}

void TCSGroupForm::SetShapeColour(QFrame *shape, const QColor &colour)
{
    QPalette p = shape->palette();
    p.setColor(QPalette::Window, colour);
    shape->setPalette(p);
}

// ---------------------------------------------------------------- settings

void TCSGroupForm::LoadMapInputSettings()
{
    ::MapVisualizeInput1 = WinRegistry::ReadInteger(ClientRegistryKey, QStringLiteral("MapVisualizeInput1"), -1);
    ::MapVisualizeInput2 = WinRegistry::ReadInteger(ClientRegistryKey, QStringLiteral("MapVisualizeInput2"), -1);
    ::MapIconType = WinRegistry::ReadInteger(ClientRegistryKey, QStringLiteral("MapIconType"), 1);
    ShareMapInputSettings();
}

void TCSGroupForm::ShareMapInputSettings()
{
    // The history windows read the same values.
    HistorySettings &history = HistorySettings::Get();
    history.mapVisualizeInput1 = ::MapVisualizeInput1;
    history.mapVisualizeInput2 = ::MapVisualizeInput2;
    history.mapIconType = ::MapIconType;
}

void TCSGroupForm::ApplyMenuState()
{
    FleetManagmentMenu->setVisible(MenuState.FleetManagmentMenu);
    VehicleFleetManagmentMenu->setVisible(MenuState.VehicleFleetManagmentMenu);
    N4->setVisible(MenuState.N4);
    ToolsMenu->menuAction()->setVisible(MenuState.ToolsMenu);
    GroupAlarmsMenu->setVisible(MenuState.GroupAlarmsMenu);
    ReportsMenu->menuAction()->setVisible(MenuState.ReportsMenu);
    EditObjAlarmsMenu->setVisible(MenuState.EditObjAlarmsMenu);
    EditCompanyAlarmsMenu->setVisible(MenuState.EditCompanyAlarmsMenu);
    HistorySpeedButton->setVisible(MenuState.HistorySpeedButton);
    WindowMenu->menuAction()->setEnabled(MenuState.WindowMenuEnabled);
    WindowMenu->setEnabled(MenuState.WindowMenuEnabled);
    GpsEmulationStartMenu->setEnabled(MenuState.GpsEmulationStartMenu);
    GpsEmulationStopMenu->setEnabled(MenuState.GpsEmulationStopMenu);
    ConfigureGsmEmulationMenu->setEnabled(MenuState.ConfigureGsmEmulationMenu);
}

int TCSGroupForm::TablePanelWidth() const
{
    return m_tablePanelWidth;
}

void TCSGroupForm::SetTablePanelWidth(int width)
{
    // A width read from the registry may be anything an int holds: the
    // layout sums the widths of the work area, so it is held to what a
    // widget can be.
    m_tablePanelWidth = std::clamp(width, kMinTablePanelWidth, QWIDGETSIZE_MAX);
    ShowTablePanelWidth();
}

int TCSGroupForm::MapSideLeast() const
{
    int least = kMinMapSideWidth;
    // The map page's own least: its panel's bar of buttons whole (the strip
    // gives way to its own least below, which the page leaves out).
    if (const QLayout *page = Panel2 ? Panel2->layout() : nullptr)
        least = std::max(least, page->totalMinimumSize().width());
    if (MapPanel && MapPanel->GetVisibleInfo())
        least = std::max(least, MapPanel->GetInfoPanel()->minimumSizeHint().width());
    return least;
}

int TCSGroupForm::TablePanelRoom() const
{
    if (Panel2->isHidden())
        return QWIDGETSIZE_MAX;
    // The work area spans the window's width (also before it is shown).
    const int window = Panel3->isVisible() ? Panel3->width() : width();
    return std::max(kMinTablePanelWidth, window - kSplitterWidth - MapSideLeast());
}

void TCSGroupForm::ShowTablePanelWidth()
{
    // While the table is shown full width (map side hidden) it takes the
    // window; its width comes back when the map side does.
    if (!Panel1 || !Panel2 || Panel2->isHidden())
        return;
    Panel1->setMinimumWidth(kMinTablePanelWidth);
    Panel1->setMaximumWidth(m_tablePanelWidth);
    static_cast<TablePanel *>(Panel1)->SetWidthHint(m_tablePanelWidth);
}

void TCSGroupForm::SplitterMoved(int width)
{
    // The user's width from now on, also before the table's first rows: the
    // first fill keeps it.
    m_builtInPanelWidth = false;
    SetTablePanelWidth(std::min(width, TablePanelRoom()));
}

// ---------------------------------------------------------------- table

int TCSGroupForm::CurrentRow() const
{
    const QModelIndex current = ObjStringGrid->currentIndex();
    return current.isValid() ? VehicleTableModel::GridRow(current.row()) : 0;
}

void TCSGroupForm::SetCurrentRow(int row)
{
    if (row < 1 || row >= RowCount())
        return;
    const int column = qMax(0, ObjStringGrid->currentIndex().column());
    ObjStringGrid->setCurrentIndex(Model().index(row - 1, column));
}

void TCSGroupForm::DropSelectionOfEmptyTable()
{
    if (RowCount() > 2 || RowObjectIds.value(1, -1) > 0)
        return;
    if (QItemSelectionModel *selection = ObjStringGrid->selectionModel())
        selection->clear();
}

void TCSGroupForm::UserSizedColumn(int visibleColumn, int width)
{
    if (visibleColumn < 0 || visibleColumn >= CSGroupColControl::VisibleCount(Columns))
        return;
    m_userColumnWidth[Columns.VisibleToLogicalIndex[visibleColumn]] = width;
    Model().FitWatch().SetWidth(visibleColumn, width);
}

void TCSGroupForm::ColumnHandedBack(int visibleColumn)
{
    if (visibleColumn < 0 || visibleColumn >= CSGroupColControl::VisibleCount(Columns))
        return;
    // The column has its texts' width now; the fit grows it with the texts
    // to come, and the close stores it as the table's own.
    m_userColumnWidth[Columns.VisibleToLogicalIndex[visibleColumn]] = 0;
    FitTableColumns(FitCause::TextsOrRoom);
}

QList<CSGroupSettings::StoredWidth> TCSGroupForm::ColumnWidthsToStore() const
{
    QList<CSGroupSettings::StoredWidth> widths;
    const QHeaderView *header = ObjStringGrid->horizontalHeader();
    for (int i = 0; i < CSGroupColControl::VisibleCount(Columns); ++i) {
        const int logical = Columns.VisibleToLogicalIndex[i];
        widths.append({logical, header->sectionSize(i), m_userColumnWidth[logical] > 0});
    }
    return widths;
}

void TCSGroupForm::FitTableColumns(FitCause cause)
{
    // The delegate draws a cell's text from its left edge, names bold. A
    // column the user set keeps his width; the others keep at least the
    // width they have and grow with their texts.
    const ColumnFit::UserResizes::ProgramSizing fitting(m_userResizes);
    QHeaderView *header = ObjStringGrid->horizontalHeader();
    ColumnFit::Options options;
    options.bold = true;
    options.padding = 6;
    options.mayScroll = false;
    std::vector<int> bases;
    for (int i = 0; i < header->count(); ++i) {
        const int logical = Columns.VisibleToLogicalIndex[i];
        const int user = i < CSGroupColControl::VisibleCount(Columns) ? m_userColumnWidth[logical] : 0;
        bases.push_back(user > 0 ? user : header->sectionSize(i));
        options.kept.push_back(user > 0);
    }
    // The first fill of a table panel that still has its built-in width
    // (the user never set one) widens the panel beside the map to hold the
    // texts whole, up to half the window; later the user's width stands.
    // Only the fit that ends a command: a fit the table brings itself may
    // come while a command still fills the rows (the texts of the names
    // outgrow their column while it waits for the server's answer).
    if (cause == FitCause::Rows && m_builtInPanelWidth && !Panel2->isHidden()
        && RowObjectIds.value(1, -1) > 0) {
        m_builtInPanelWidth = false;
        std::vector<int> needs;
        for (int i = 0; i < header->count(); ++i)
            needs.push_back(options.Kept(i) ? 0 : ColumnFit::ColumnNeed(ObjStringGrid, i, options));
        // Widths the user set may be anything the registry held: summed
        // in 64 bits.
        long long columns = 0;
        for (int width : ColumnFit::Widths(needs, bases, std::numeric_limits<int>::max()))
            columns += width;
        // Beside its columns the panel holds the view's margins, its frame
        // and room for a vertical scroll bar. Taken from those, not from the
        // view's present width: the first fill may come as the work area is
        // shown, before the view has its width in the panel.
        const int bar = ObjStringGrid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ObjStringGrid);
        const long long wanted = columns + 2 * ObjStringGrid->x() + 2 * ObjStringGrid->frameWidth() + bar;
        // Up to half the window, as far as the map side leaves it room.
        const int limit = std::max(TablePanelWidth(), std::min(width() / 2, TablePanelRoom()));
        if (wanted > TablePanelWidth())
            SetTablePanelWidth(int(std::min<long long>(wanted, limit)));
    }
    const ColumnFit::Fitted fitted = m_userResizes->Fit(ObjStringGrid, bases, options);
    m_tableFitWidth = ObjStringGrid->viewport()->width();
    // Texts that come later (cities, drivers, statuses of pushed records)
    // bring the next fit when one outgrows its column while there is room;
    // a text may take a third of its padding without one.
    Model().FitWatch().Arm(ObjStringGrid, fitted, options, options.padding / 3);
}

void TCSGroupForm::Panel1Resize(QObject *)
{
    // The table fills its panel with an equal margin on every side.
    const QPoint at = ObjStringGrid->pos();
    ObjStringGrid->resize(Panel1->width() - 2 * at.x(), Panel1->height() - 2 * at.y());
}

// ---------------------------------------------------------------- events

void TCSGroupForm::FormCreate(QObject *)
{
    ShownOnce = false;
}

bool TCSGroupForm::FormClose(QObject *)
{
    // The table panel's width as the user left it: while the table is shown
    // full width (map side hidden) that is the width saved before.
    const int panelWidth = Panel2->isHidden() ? SavedTableWidth : TablePanelWidth();
    CSGroupSettings::WritePanelWidth(ClientRegistryKey, panelWidth);

    CSGroupSettings::WriteColumnWidths(ClientRegistryKey, ColumnWidthsToStore());
    // The run ends: a settings write that failed is told now or never.
    SettingsWrites->TellBeforeEnd();

    // A push-pin file that cannot be written keeps the window open when the
    // user says so: the changes stay for another try.
    return !MapGlobalPushpinDatabase || MapGlobalPushpinDatabase->SaveIfModifiedBeforeClose();
}

void TCSGroupForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    FormShow(this);
}

void TCSGroupForm::closeEvent(QCloseEvent *event)
{
    if (!FormClose(this)) {
        event->ignore();
        return;
    }
    event->accept();
}

bool TCSGroupForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Panel1 && event->type() == QEvent::Resize)
        Panel1Resize(Panel1);
    // A new width of the table's viewport is new room for the columns (a
    // new height is not). The viewport's own, not its panel's: a table
    // hidden with its work area has its width only once it shows, after
    // its panel was resized; a fit to the width it had before would hold
    // the columns to a room the table no longer has, and the texts that
    // come later would find no room to grow into.
    if (ObjStringGrid && watched == ObjStringGrid->viewport() && event->type() == QEvent::Resize
        && ObjStringGrid->viewport()->width() != m_tableFitWidth)
        FitTableColumns(FitCause::TextsOrRoom);
    if (ObjStringGrid && watched == ObjStringGrid->viewport() && event->type() == QEvent::MouseButtonDblClick)
        ObjStringGridDblClick(ObjStringGrid);
    return QMainWindow::eventFilter(watched, event);
}

void TCSGroupForm::QuitMenuClick(QObject *)
{
    close();
}

void TCSGroupForm::About1Click(QObject *)
{
    if (const CustomData *branding = GetCustomData())
        if (TSmartWindow *about = branding->GetAboutBox())
            about->exec();
}

void TCSGroupForm::HelpSpeedButton1Click(QObject *)
{
    const QString language = WinRegistry::ReadString(ClientRegistryKey, QStringLiteral("LanguageName"), QStringLiteral("pl"));
    const QString address = CSGroupSettings::ManualAddress(language);
    if (!address.isEmpty())
        QDesktopServices::openUrl(QUrl(address));
}

void TCSGroupForm::AddAlarmObjectsMenuClick(QObject *)
{
    AddAlarmObjects();
}

void TCSGroupForm::AddAllAlarmsSpeedButtonClick(QObject *)
{
    AddAlarmObjects();
}

void TCSGroupForm::MapRefreshTimerTimer(QObject *)
{
    if (!MapDirty)
        return;
    MapDirty = false;
    if (MapPage)
        MapPage->MapRefresh();
}

void TCSGroupForm::SetupMap()
{
    MapSetup::Hooks hooks;
    hooks.MainMenu = menuBar();
    const MapSetup::Settings settings = MapSetup::Settings::Read(ClientRegistryKey);
    hooks.NavigationHost = settings.NavigationHost;
    hooks.NavigationPort = settings.NavigationPort;
    hooks.GoToObject = [this] { GoToObject(); };
    hooks.IsMapLoaded = [](TMapFramePanel *panel) { return panel->GetMapManager()->IsMapLoaded(); };
    // A malformed push-pin file keeps the records read before the fault; the
    // user is told, and the window still opens.
    hooks.LoadPushpins = &MapSetup::LoadPushpinFile;
    MapPanel = MapSetup::SetupMap(*MapPage, Markers, hooks, ClientRegistryKey);
    // "Przejdź do obiektu" goes to the vehicle under the place the popup
    // opened over, taken as it opens: the vehicles and the view move on.
    if (MapPanel && MapPanel->PopupMenu())
        connect(MapPanel->PopupMenu(), &QMenu::aboutToShow, this,
                [this] { PopupObjectId = MapPage->GetNearestViolateObject(MapPanel->ClickPoint()); });
    // Record details name the city and street of a position from this map.
    VclIbRecord::SetPlaceNamePanel(MapPage->GetDefaultPanel());
}
