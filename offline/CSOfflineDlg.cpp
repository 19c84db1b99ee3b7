#include "offline/CSOfflineDlg.h"

#include "platform/CodePage.h"
#include "common/Exception.h"
#include "common/Translator.h"
#include "common/WinRegistry.h"
#include "common/ui/ScreenFit.h"
#include "common/ui/WindowPlacement.h"
#include "libwin/MapPath.h"
#include "libwin/MapPushpinDatabase.h"
#include "mapui/MapPageControlPanelFactory.h"
#include "mapui/NavigationServerSettings.h"
#include "mapui/SharedPushpinFile.h"
#include "mapui/VclMapFramePanel.h"
#include "offline/FilterDlg.h"
#include "offline/HistorySettings.h"
#include "offline/ItineraryCharts.h"
#include "offline/ItineraryData.h"
#include "offline/RecordGridControl.h"
#include "offline/TraceOptionsDlg.h"
#include "offline/TrackGridControl.h"
#include "platform/Prompt.h"
#include "records/DriverDatabase.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <initializer_list>

namespace {

const QString ClientKey = QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelClient");
const QString KeyPrefix = QStringLiteral("OrvelClient*CSOfflineForm*");
// Name under which every history window keeps its size and splitters.
const QString PlacementName = QStringLiteral("HistoryWindow");
// The window's least size by design; its layout's, where larger, counts
// too (LeastFromLayout).
constexpr QSize DesignLeast(562, 399);

// The trip grid's row 0 holds the column titles. They are shown again in the
// grid's own header, which stays in view while the rows scroll, and row 0
// itself is hidden: its items stay where the grid's code reads them.
void keepTitleRowInView(QTableWidget *grid)
{
    const auto copyTitles = [grid] {
        if (grid->rowCount() < 1)
            return;
        for (int c = 0; c < grid->columnCount(); ++c) {
            const QTableWidgetItem *title = grid->item(0, c);
            const QString text = title ? title->text() : QString();
            QTableWidgetItem *header = grid->horizontalHeaderItem(c);
            if (!header)
                grid->setHorizontalHeaderItem(c, new QTableWidgetItem(text));
            else if (header->text() != text)
                header->setText(text);
        }
        grid->setRowHidden(0, true);
    };
    grid->horizontalHeader()->setVisible(true);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->horizontalHeader()->setHighlightSections(false);
    QAbstractItemModel *model = grid->model();
    QObject::connect(model, &QAbstractItemModel::dataChanged, grid,
                     [copyTitles](const QModelIndex &topLeft) {
                         if (topLeft.row() == 0)
                             copyTitles();
                     });
    QObject::connect(model, &QAbstractItemModel::rowsInserted, grid, copyTitles);
    QObject::connect(model, &QAbstractItemModel::columnsInserted, grid, copyTitles);
    copyTitles();
}

QFrame *newPanel(const char *name, QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    return panel;
}

// The row of a grid that a popup opened over (modelRow, -1 outside the
// rows): that row, made current; outside the rows, the current one.
int popupRowOf(QTableWidget *grid, int modelRow)
{
    if (modelRow < 0)
        return grid->currentRow();
    grid->setCurrentCell(modelRow, std::max(0, grid->currentColumn()));
    return modelRow;
}

} // namespace

TCSOfflineForm::TCSOfflineForm(QWidget *owner, VclGpsEmulateThread *gpsEmulation)
    : QWidget(owner, Qt::Window)
{
    // 1. The form and its texts.
    setObjectName(QStringLiteral("CSOfflineForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Stacja bazowa CS"));
    resize(901, 557);
    setMinimumSize(DesignLeast);
    buildPanels();
    buildTools();
    buildMenus();
    translateTexts();
    // The read-out's name is the active page's caption: as wide as the
    // widest, the tool bar (and the window's least size) keeps its width
    // from page to page.
    int widest = LChartName->sizeHint().width();
    for (int i = 0; i < GraphPageControl->count(); ++i) {
        const int chart = GraphPageControl->widget(i)->property("Tag").toInt();
        // The pages whose read-out is hidden (ItineraryCharts::UpdateChartValue).
        if (chart == TItineraryModule::WorkingTimeChart || chart == TItineraryModule::DigitalChart
            || chart == TItineraryModule::DriverChart)
            continue;
        widest = std::max(widest,
                          LChartName->fontMetrics().horizontalAdvance(GraphPageControl->tabText(i) + QLatin1Char(' ')));
    }
    LChartName->setMinimumWidth(widest);
    // Measured as shown (the style's sizes of the buttons), before a saved
    // size is weighed against it.
    ensurePolished();
    LeastFromLayout();

    // 2. The data module.
    m_module = new TItineraryModule(this);
    m_module->SetGpsEmulateThread(gpsEmulation);

    // 3. The map page; a back-end that becomes active is given the whole
    // window again.
    MapPage = new MapPageControlPanelFactory(nullptr);
    MapPage->setObjectName(QStringLiteral("MapPage"));
    PanelRightBottom->layout()->addWidget(MapPage);
    MapPage->OnInitializeFramePanel = [this](QObject *, TMapFramePanelBase *) {
        m_module->CreateAlarmListActionExecute(this);
    };

    // 4. The grid controls and the hub; the record grid registers first.
    // The trip grid's control registers through SetTrackGridControl.
    m_recordGridControl = new RecordGridControl(RecordGrid);
    m_hub = new RecordTrackDatabase(m_module);
    m_hub->RegisterControl(m_recordGridControl);

    // 5. The chart pages and the trip grid.
    m_module->Charts = std::make_unique<ItineraryCharts>(m_module);
    TrackGridControl::DesignGrid(TrackGrid);
    auto *trips = new TrackGridControl(TrackGrid);
    trips->SetSourceProvider([this] {
        TrackGridControl::Source source;
        source.tracks = &m_module->Tracks;
        source.periodFrom = m_module->PeriodFrom;
        source.periodTo = m_module->PeriodTo;
        source.correctionDays = AlarmDatabase::GetSettings().gpsTimeCorrection / 24.0;
        source.driverName = [](int id) { return DriverDictionary.GetNameById(id); };
        source.showTripView = [this] { m_module->ShowTripView(); };
        return source;
    });
    SetTrackGridControl(trips);
    keepTitleRowInView(TrackGrid);

    // 6. The size and splitters the last history window was left with; a
    // saved size that cannot be read counts as none.
    m_placementRestored = WindowPlacement::Track(this, PlacementName, {MainSplitter, BottomSplitter, RightSplitter});
    m_keepSplitters = m_placementRestored;
    m_restoredSize = size();
    // Kept splitters: the charts and the map keep their shares of the
    // height, as in the last window (WindowPlacement gives each its share
    // of this window's room).
    if (m_keepSplitters)
        setUserSplitRight(true);

    RunTimer = new QTimer(this);
    RunTimer->setObjectName(QStringLiteral("RunTimer"));
    connect(RunTimer, &QTimer::timeout, this, [this] { RunTimerTimer(); });
}

TCSOfflineForm::~TCSOfflineForm()
{
    RunTimer->stop();
    // The charts live in the window's pages: they go while the pages exist.
    m_module->Charts.reset();
    if (MapPanel && HistoryMapHooks::Get().StopDrawing)
        HistoryMapHooks::Get().StopDrawing(MapPanel);
    delete MapPage;
    MapPage = nullptr;
    MapPanel = nullptr;
    // The hub deletes the trip-report file; the controls go after it.
    delete m_hub;
    m_hub = nullptr;
    delete m_recordGridControl;
    m_recordGridControl = nullptr;
    delete m_trackGridControl;
    m_trackGridControl = nullptr;
}

void TCSOfflineForm::SetTrackGridControl(IRecordTrackControl *control)
{
    m_trackGridControl = control;
    m_hub->RegisterControl(control);
}

// ---------------------------------------------------------------- building

void TCSOfflineForm::buildPanels()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    layout->setMenuBar(MainMenu);

    ToolBarPanel = newPanel("ToolBarPanel", this);
    ToolBarPanel->setFixedHeight(29);
    layout->addWidget(ToolBarPanel);

    MainSplitter = new QSplitter(Qt::Vertical, this);
    MainSplitter->setObjectName(QStringLiteral("HorizSplitter"));
    MainSplitter->setHandleWidth(4);
    MainSplitter->setChildrenCollapsible(false);
    layout->addWidget(MainSplitter, 1);

    PanelTrack = newPanel("PanelTrack", MainSplitter);
    PanelTrack->setMinimumHeight(62);
    TrackGrid = new QTableWidget(PanelTrack);
    TrackGrid->setObjectName(QStringLiteral("TrackGrid"));
    TrackGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    TrackGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    TrackGrid->verticalHeader()->hide();
    auto *trackLayout = new QVBoxLayout(PanelTrack);
    trackLayout->setContentsMargins(0, 0, 0, 0);
    trackLayout->addWidget(TrackGrid);
    MainSplitter->addWidget(PanelTrack);

    BottomSplitter = new QSplitter(Qt::Horizontal, MainSplitter);
    BottomSplitter->setObjectName(QStringLiteral("VertSplitter"));
    BottomSplitter->setChildrenCollapsible(false);
    MainSplitter->addWidget(BottomSplitter);
    MainSplitter->setStretchFactor(1, 1);
    connect(MainSplitter, &QSplitter::splitterMoved, this, [this] { m_trackHeight = PanelTrack->height(); });

    PanelLeft = newPanel("PanelLeft", BottomSplitter);
    RecordGrid = new QTableView(PanelLeft);
    RecordGrid->setObjectName(QStringLiteral("RecordGrid"));
    auto *leftLayout = new QVBoxLayout(PanelLeft);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(RecordGrid);
    BottomSplitter->addWidget(PanelLeft);

    PanelRight = newPanel("PanelRight", BottomSplitter);
    BottomSplitter->addWidget(PanelRight);
    BottomSplitter->setStretchFactor(1, 1);
    auto *rightLayout = new QVBoxLayout(PanelRight);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    RightSplitter = new QSplitter(Qt::Vertical, PanelRight);
    RightSplitter->setObjectName(QStringLiteral("HorizRightSplitter"));
    RightSplitter->setChildrenCollapsible(false);
    rightLayout->addWidget(RightSplitter);

    PanelRightTop = newPanel("PanelRightTop", RightSplitter);
    RightSplitter->addWidget(PanelRightTop);
    GraphPageControl = new QTabWidget(PanelRightTop);
    GraphPageControl->setObjectName(QStringLiteral("GraphPageControl"));
    auto *topLayout = new QVBoxLayout(PanelRightTop);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(GraphPageControl);
    static const char *const pages[][2] = {
        {"SpeedTabSheet", "Prędkość"},       {"DistanceTabSheet", "Odległość"}, {"FuelTabSheet", "Paliwo"},
        {"TemperatureTabSheet", "Temperatura"}, {"IgnitionTabSheet", "Silnik"},  {"WorkingTimeTabSheet", "Czas pracy"},
        {"DigitalTabSheet", "Wejścia cyfrowe"}, {"DriverTabSheet", "Kierowcy"},  {"RotaTabSheet", "Obroty"},
        {"OdometerTabSheet", "Przebieg"}};
    for (int i = 0; i < TItineraryModule::ChartCount; ++i) {
        auto *page = new QWidget(GraphPageControl);
        page->setObjectName(QString::fromLatin1(pages[i][0]));
        page->setProperty("Tag", i);
        auto *pageLayout = new QHBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        GraphPageControl->addTab(page, QString::fromUtf8(pages[i][1]));
        m_chartPages.append(page);
        m_takenOut.append(false);
    }
    // The working-time page: one row per day at its right side.
    DayStringGrid = new QTableWidget(0, 2, m_chartPages[TItineraryModule::WorkingTimeChart]);
    DayStringGrid->setObjectName(QStringLiteral("DayStringGrid"));
    DayStringGrid->setFixedWidth(133);
    DayStringGrid->verticalHeader()->hide();
    // Headings: the day and its working time (the page's own caption).
    DayStringGrid->setHorizontalHeaderLabels({QStringLiteral("Data"), QStringLiteral("Czas pracy")});
    DayStringGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    DayStringGrid->horizontalHeader()->setHighlightSections(false);
    DayStringGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_chartPages[TItineraryModule::WorkingTimeChart]->layout()->addWidget(DayStringGrid);
    connect(DayStringGrid, &QTableWidget::currentCellChanged, this, [this](int row, int, int previousRow, int) {
        if (row != previousRow)
            DayStringGridClick();
    });
    connect(GraphPageControl, &QTabWidget::currentChanged, this, [this] { GraphPageControlChange(); });

    PanelRightBottom = newPanel("PanelRightBottom", RightSplitter);
    RightSplitter->addWidget(PanelRightBottom);
    RightSplitter->setStretchFactor(1, 1);
    RightSplitter->installEventFilter(this);
    connect(RightSplitter, &QSplitter::splitterMoved, this, [this] { setUserSplitRight(true); });
    auto *mapLayout = new QVBoxLayout(PanelRightBottom);
    mapLayout->setContentsMargins(0, 0, 0, 0);
}

void TCSOfflineForm::buildTools()
{
    auto *bar = new QHBoxLayout(ToolBarPanel);
    bar->setContentsMargins(2, 1, 2, 1);
    bar->setSpacing(1);
    // Buttons show a standard icon where the style has one, else a short
    // text.
    const auto button = [&](QToolButton *&b, const char *name, const char *hint, const char *glyph,
                            void (TCSOfflineForm::*handler)(), bool checkable = false,
                            QStyle::StandardPixmap icon = QStyle::SP_CustomBase) {
        b = new QToolButton(ToolBarPanel);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(QString::fromUtf8(hint));
        b->setText(QString::fromUtf8(glyph));
        if (icon != QStyle::SP_CustomBase)
            b->setIcon(style()->standardIcon(icon));
        b->setAutoRaise(true);
        b->setCheckable(checkable);
        connect(b, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
        bar->addWidget(b);
    };
    button(DetailsSButton, "DetailsSButton", "Opis rekordu", "i", &TCSOfflineForm::DetailsSButtonClick, false,
           QStyle::SP_FileDialogInfoView);
    button(FilterSButton, "FilterSButton", "Filtr", "F", &TCSOfflineForm::FilterSButtonClick, false,
           QStyle::SP_FileDialogContentsView);
    bar->addSpacing(6);
    button(FirstButton, "FirstButton", "Pierwszy rekord", "|<", &TCSOfflineForm::FirstButtonClick, false,
           QStyle::SP_MediaSkipBackward);
    button(RunButton, "RunButton", "Animacja", ">", &TCSOfflineForm::RunButtonClick, false, QStyle::SP_MediaPlay);
    button(LastButton, "LastButton", "Ostatni rekord", ">|", &TCSOfflineForm::LastButtonClick, false,
           QStyle::SP_MediaSkipForward);
    button(PrevButton, "PrevButton", "Poprzedni rekord", "^", &TCSOfflineForm::PrevButtonClick, false, QStyle::SP_ArrowUp);
    button(NextButton, "NextButton", "Następny rekord", "v", &TCSOfflineForm::NextButtonClick, false, QStyle::SP_ArrowDown);
    button(PauseButton, "PauseButton", "Przerwa", "||", &TCSOfflineForm::PauseButtonClick, false, QStyle::SP_MediaPause);
    PauseButton->setEnabled(false);
    bar->addSpacing(6);
    button(GraphZoomInButton, "GraphZoomInButton", "Powiększ wykres", "+", &TCSOfflineForm::GraphZoomInButtonClick);
    button(GraphZoomOutButton, "GraphZoomOutButton", "Pomniejsz wykres", "−", &TCSOfflineForm::GraphZoomOutButtonClick);
    button(GraphScrollLeftButton, "GraphScrollLeftButton", "Przesuń wykres w lewo", "◀",
           &TCSOfflineForm::GraphScrollLeftButtonClick);
    button(GraphScrollRightButton, "GraphScrollRightButton", "Przesuń wykres w prawo", "▶",
           &TCSOfflineForm::GraphScrollRightButtonClick);
    button(GraphUndoZoomButton, "GraphUndoZoomButton", "Cały zakres", "[ ]", &TCSOfflineForm::GraphUndoZoomButtonClick);
    button(GraphPrintButton, "GraphPrintButton", "Drukuj wykres", "P", &TCSOfflineForm::GraphPrintButtonClick);
    button(TimeSamplesButton, "TimeSamplesButton", "Czas/próbki", "t/n", &TCSOfflineForm::TimeSamplesButtonClick, true);
    bar->addSpacing(6);
    button(GraphFullScreenButton, "GraphFullScreenButton", "Pełny wykres", "▤", &TCSOfflineForm::GraphVisibleMenuClick);
    button(MapPanelSpeedButton, "MapPanelSpeedButton", "Pokaż/schowaj mapę", "▦", &TCSOfflineForm::MapVisibleMenuClick);
    button(AlarmPanelSpeedButton, "AlarmPanelSpeedButton", "Pokaż/schowaj listę rekordów", "☰",
           &TCSOfflineForm::RecordsVisibleMenuClick);
    button(TrackPanelSpeedButton, "TrackPanelSpeedButton", "Pokaż/schowaj listę tras", "≡",
           &TCSOfflineForm::TrackPanelSpeedButtonClick);
    bar->addSpacing(6);
    TraceStyleBox = new QComboBox(ToolBarPanel);
    TraceStyleBox->setObjectName(QStringLiteral("TraceStyleBox"));
    bar->addWidget(TraceStyleBox);
    // Filled again by the map's set-up; its texts count in the tool bar's
    // width from the start.
    fillTraceStyles();
    connect(TraceStyleBox, &QComboBox::activated, this, [this](int index) { TraceStyleChange(index); });
    bar->addSpacing(6);
    LChartName = new QLabel(QStringLiteral("Wykres"), ToolBarPanel);
    LChartName->setObjectName(QStringLiteral("LChartName"));
    bar->addWidget(LChartName);
    EChartValue = new QLineEdit(ToolBarPanel);
    EChartValue->setObjectName(QStringLiteral("EChartValue"));
    EChartValue->setReadOnly(true);
    EChartValue->setMaximumWidth(200);
    bar->addWidget(EChartValue);
    bar->addStretch();
}

void TCSOfflineForm::buildMenus()
{
    const auto item = [this](QMenu *menu, QAction *&action, const char *name, const char *caption,
                             void (TCSOfflineForm::*handler)(), QKeySequence shortcut = {}) {
        action = menu->addAction(QString::fromUtf8(caption));
        action->setObjectName(QString::fromLatin1(name));
        if (!shortcut.isEmpty())
            action->setShortcut(shortcut);
        if (handler)
            connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    const auto menu = [](QMenu *&m, const char *name, const char *caption, QWidget *parent) {
        m = new QMenu(QString::fromUtf8(caption), parent);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };

    MainMenu->addMenu(menu(FileMenu, "FileMenu", "Plik", MainMenu));
    FileMenu->addMenu(menu(ExportMenu, "ExportMenu", "Eksportuj", FileMenu));
    item(ExportMenu, ExportAutorouteMenu, "ExportAutorouteMenu", "Autoroute", &TCSOfflineForm::ExportMenuClick);
    item(ExportMenu, ExelExportMenu, "ExelExportMenu", "Excel (Pliki tekstowe)", &TCSOfflineForm::ExelExportMenuClick);
    item(ExportMenu, TraceExportMenu, "TraceExportMenu", "Excel -Trasy", &TCSOfflineForm::TraceExportMenuClick);
    item(ExportMenu, SaveVelkorMenu, "SaveVelkorMenu", "Velkor", &TCSOfflineForm::SaveVelkorMenuClick);
    item(ExportMenu, GoogleEarth1, "GoogleEarth1", "Google Earth", &TCSOfflineForm::GoogleEarth1Click);
    item(FileMenu, ExitMenu, "ExitMenu", "Koniec", nullptr);
    connect(ExitMenu, &QAction::triggered, this, &QWidget::close);

    MainMenu->addMenu(menu(RecordsMenu, "RecordsMenu", "Rekordy", MainMenu));
    item(RecordsMenu, DetailsMenu, "DetailsMenu", "Opis rekordu", &TCSOfflineForm::DetailsSButtonClick);
    item(RecordsMenu, FilterMenu, "FilterMenu", "Filtr", &TCSOfflineForm::FilterSButtonClick);
    RecordsMenu->addSeparator()->setObjectName(QStringLiteral("N1"));
    item(RecordsMenu, FirstMenu, "FirstMenu", "Pierwszy", &TCSOfflineForm::FirstButtonClick, Qt::Key_Home);
    item(RecordsMenu, RunMenu, "RunMenu", "Odtwarzanie", &TCSOfflineForm::RunButtonClick, QKeySequence(Qt::CTRL | Qt::Key_R));
    item(RecordsMenu, LastMenu, "LastMenu", "Ostatni", &TCSOfflineForm::LastButtonClick, Qt::Key_End);
    item(RecordsMenu, PrevMenu, "PrevMenu", "Poprzedni", &TCSOfflineForm::PrevButtonClick, Qt::Key_Up);
    item(RecordsMenu, NextMenu, "NextMenu", "Następny", &TCSOfflineForm::NextButtonClick, Qt::Key_Down);
    item(RecordsMenu, PauseMenu, "PauseMenu", "Przerwa", &TCSOfflineForm::PauseButtonClick, QKeySequence(Qt::CTRL | Qt::Key_P));
    RecordsMenu->addSeparator()->setObjectName(QStringLiteral("N2"));
    item(RecordsMenu, TimeSamplesMenu, "TimeSamplesMenu", "Czas/próbki", &TCSOfflineForm::TimeSamplesButtonClick);
    // The grid keeps its own Up, Down, Home and End keys; the menu's
    // shortcuts act when the focus is elsewhere in the window.
    for (QAction *a : {FirstMenu, LastMenu, PrevMenu, NextMenu})
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addActions(RecordsMenu->actions());

    MainMenu->addMenu(menu(ViewMenu, "ViewMenu", "Widok", MainMenu));
    item(ViewMenu, RecordsVisibleMenu, "RecordsVisibleMenu", "Rekordy", &TCSOfflineForm::RecordsVisibleMenuClick);
    item(ViewMenu, GraphVisibleMenu, "GraphVisibleMenu", "Wykresy", &TCSOfflineForm::GraphVisibleMenuClick);
    item(ViewMenu, MapVisibleMenu, "MapVisibleMenu", "Mapa", &TCSOfflineForm::MapVisibleMenuClick);
    item(ViewMenu, ToolBarVisibleMenu, "ToolBarVisibleMenu", "Panel sterowania", &TCSOfflineForm::ToolBarVisibleMenuClick);
    item(ViewMenu, TrackVisibleMenu, "TrackVisibleMenu", "Trasy", &TCSOfflineForm::TrackVisibleMenuClick);
    for (QAction *a : ViewMenu->actions())
        a->setCheckable(true);

    MainMenu->addMenu(menu(RaportsMenu, "RaportsMenu", "Raporty", MainMenu));
    item(RaportsMenu, GeneralInfoMenu, "GeneralInfoMenu", "Informacja zbiorcza", &TCSOfflineForm::GeneralInfoMenuClick);
    item(RaportsMenu, TraceReportMenu, "TraceReportMenu", "Raport tras", &TCSOfflineForm::TraceReportMenuClick);

    // Popups: a right click first makes the row under the mouse current. The
    // items act on the row, day or trip the popup was opened on, whatever the
    // replay, a rebuild or a reload moves while it is open; an item that
    // does not apply to that row is disabled.
    menu(GridRecordPopupMenu, "GridRecordPopupMenu", "", this);
    item(GridRecordPopupMenu, PopupDelete, "PopupDelete", "Usuń", &TCSOfflineForm::PopupDeleteClick);
    item(GridRecordPopupMenu, PopupUnDelete, "PopupUnDelete", "Przywróć", &TCSOfflineForm::PopupUnDeleteClick);
    GridRecordPopupMenu->addSeparator();
    item(GridRecordPopupMenu, PopupSetFilterFrom, "PopupSetFilterFrom", "Ustaw filtr daty od",
         &TCSOfflineForm::PopupSetFilterFromClick);
    item(GridRecordPopupMenu, PopupSetFilterTo, "PopupSetFilterTo", "Ustaw filtr daty do",
         &TCSOfflineForm::PopupSetFilterToClick);
    GridRecordPopupMenu->addSeparator();
    QAction *a = nullptr;
    item(GridRecordPopupMenu, a, "ClearFilterMenu", "Wyłącz filtr czasu", &TCSOfflineForm::ClearFilterMenuClick);
    item(GridRecordPopupMenu, a, "ClearFromFilterMenu", "Wyłącz filtr od", &TCSOfflineForm::ClearFromFilterMenuClick);
    item(GridRecordPopupMenu, a, "ClearToFilterMenu", "Wyłącz filtr do", &TCSOfflineForm::ClearToFilterMenuClick);

    menu(DayGridPopupmenu, "DayGridPopupmenu", "", this);
    item(DayGridPopupmenu, SetFilterToThisDayMenu, "SetFilterToThisDayMenu", "Ustaw filtr na ten dzień",
         &TCSOfflineForm::SetFilterToThisDayMenuClick);
    item(DayGridPopupmenu, a, "ClearDayFilterMenu", "Wyłącz filtr daty", &TCSOfflineForm::ClearFilterMenuClick);

    menu(TrackGridPopupMenu, "TrackGridPopupMenu", "", this);
    item(TrackGridPopupMenu, SetTripFilterMenu, "SetTripFilterMenu", "Ustaw filtr na trasę", nullptr);
    // As the trip view's own button: the trip of the row becomes the date
    // filter.
    connect(SetTripFilterMenu, &QAction::triggered, this, [this] { m_module->SetTripFilter(m_tripChoice); });
    item(TrackGridPopupMenu, a, "ClearTripFilterMenu", "Czyść filtr daty", &TCSOfflineForm::ClearFilterMenuClick);

    for (QAbstractItemView *grid : std::initializer_list<QAbstractItemView *>{RecordGrid, DayStringGrid, TrackGrid}) {
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint &pos) {
            const QModelIndex index = grid->indexAt(pos);
            openPopup(grid, index.isValid() ? index.row() : -1, grid->viewport()->mapToGlobal(pos));
        });
    }
}

void TCSOfflineForm::openPopup(QAbstractItemView *grid, int modelRow, const QPoint &globalPos)
{
    // The row under the mouse becomes current; outside the rows the popup is
    // for the current row.
    if (grid == RecordGrid) {
        const int row = modelRow >= 0 ? modelRow + 1 : m_recordGridControl->CurrentRow();
        if (modelRow >= 0)
            m_recordGridControl->SetCurrentRow(row);
        m_recordChoice = m_module->ChooseRecord(m_recordGridControl->Model()->RecordIndexOfRow(row));
        // A break row stands for no record of the server's: it is not
        // deleted or restored. The placeholder row stands for no record.
        const bool record = m_recordChoice.IsValid();
        PopupDelete->setEnabled(record && !m_recordChoice.isBreak);
        PopupUnDelete->setEnabled(record && !m_recordChoice.isBreak);
        PopupSetFilterFrom->setEnabled(record);
        PopupSetFilterTo->setEnabled(record);
        GridRecordPopupMenu->popup(globalPos);
    } else if (grid == DayStringGrid) {
        m_dayChoice = m_module->DayOfRow(popupRowOf(DayStringGrid, modelRow));
        SetFilterToThisDayMenu->setEnabled(m_dayChoice.has_value());
        DayGridPopupmenu->popup(globalPos);
    } else if (grid == TrackGrid) {
        // The header, the first stop row and the totals rows stand for no
        // trip.
        m_tripChoice = m_module->ChooseTrip(popupRowOf(TrackGrid, modelRow));
        SetTripFilterMenu->setEnabled(m_tripChoice.IsValid());
        TrackGridPopupMenu->popup(globalPos);
    }
}

void TCSOfflineForm::translateTexts()
{
    setWindowTitle(Translate(KeyPrefix + QStringLiteral("Caption"), windowTitle()));
    for (QAction *a : findChildren<QAction *>()) {
        if (a->objectName().isEmpty())
            continue;
        a->setText(Translate(KeyPrefix + a->objectName() + QStringLiteral("*Caption"), a->text()));
    }
    for (QMenu *m : findChildren<QMenu *>())
        if (!m->title().isEmpty())
            m->setTitle(Translate(KeyPrefix + m->objectName() + QStringLiteral("*Caption"), m->title()));
    for (QToolButton *b : ToolBarPanel->findChildren<QToolButton *>())
        b->setToolTip(Translate(KeyPrefix + b->objectName() + QStringLiteral("*Hint"), b->toolTip()));
    for (int i = 0; i < m_chartPages.size(); ++i)
        GraphPageControl->setTabText(
            i, Translate(KeyPrefix + m_chartPages[i]->objectName() + QStringLiteral("*Caption"), GraphPageControl->tabText(i)));
    LChartName->setText(Translate(KeyPrefix + QStringLiteral("LChartName*Caption"), LChartName->text()));
    // The day grid's headings: the word the record grid heads its dates
    // with, and the working-time page's caption.
    DayStringGrid->horizontalHeaderItem(0)->setText(
        Translate(QStringLiteral("OrvelClient*RecordGridControl*Date"), DayStringGrid->horizontalHeaderItem(0)->text()));
    DayStringGrid->horizontalHeaderItem(1)->setText(
        GraphPageControl->tabText(GraphPageControl->indexOf(m_chartPages[TItineraryModule::WorkingTimeChart])));
    FitDayStringGrid();
}

// ---------------------------------------------------------------- chart pages

namespace {

// A tab hidden is disabled too: the page control's Ctrl+Tab and its tabs'
// arrows pass over a disabled tab, not over one only hidden.
void ShowTab(QTabWidget *tabs, QWidget *page, bool shown)
{
    const int index = tabs->indexOf(page);
    tabs->setTabEnabled(index, shown);
    tabs->setTabVisible(index, shown);
}

} // namespace

QWidget *TCSOfflineForm::ChartPage(int index) const
{
    return m_chartPages.value(index);
}

void TCSOfflineForm::TakeOutChartPage(int index)
{
    if (index < 0 || index >= m_chartPages.size())
        return;
    m_takenOut[index] = true;
    ShowTab(GraphPageControl, m_chartPages[index], false);
}

void TCSOfflineForm::ShowChartPage(int index, bool visible)
{
    if (index < 0 || index >= m_chartPages.size() || m_takenOut[index])
        return;
    ShowTab(GraphPageControl, m_chartPages[index], visible);
}

bool TCSOfflineForm::IsChartPageShown(int index) const
{
    if (index < 0 || index >= m_chartPages.size())
        return false;
    return GraphPageControl->isTabVisible(GraphPageControl->indexOf(m_chartPages[index]));
}

int TCSOfflineForm::ActiveChartIndex() const
{
    QWidget *page = GraphPageControl->currentWidget();
    return page ? page->property("Tag").toInt() : -1;
}

// ---------------------------------------------------------------- show, map set-up, layout

QString TCSOfflineForm::GetObjectName() const
{
    return m_module->GetObjectName();
}

void TCSOfflineForm::AddMapProperty(const QString &text)
{
    m_mapProperties.append(text);
    MapPage->AddSkipPluginProperty(text);
}

void TCSOfflineForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TCSOfflineForm::FormShow()
{
    m_module->SetWindow(this);
    if (MapPanel)
        return;
    // 1.
    SetupMapPanel();
    if (MapPanel) {
        // 2. The panel's "Mapa" block goes in after "Plik"; 3. the trace
        // options at its end. A panel that brings no block of its own gets
        // one holding the trace options alone.
        const int before = MainMenu->actions().size();
        MapPanel->AddMenuItems(MainMenu, 1);
        MapPanel->SetTraceObjectType(3);
        const QList<QAction *> actions = MainMenu->actions();
        if (actions.size() > before && actions.value(1) && actions.value(1)->menu()) {
            MapMenu = actions.value(1)->menu();
        } else {
            MapMenu = new QMenu(Translate(KeyPrefix + QStringLiteral("MapMenu*Caption"), QStringLiteral("Mapa")), MainMenu);
            MapMenu->setObjectName(QStringLiteral("MapMenu"));
            MainMenu->insertMenu(actions.value(1), MapMenu);
        }
        QAction *options = MapMenu->addAction(
            Translate(QStringLiteral("OrvelClient*CsOfflineForm*TraceOptions"), QStringLiteral("Opcje śladu")));
        options->setObjectName(QStringLiteral("TraceOptionsMenu"));
        connect(options, &QAction::triggered, this, [this] { TraceOptionsMenuClick(); });
    }
    // 4. Nothing is loaded yet: every panel stays hidden until the main
    // window lays the window out after loading.
    if (!m_placementRestored)
        openAsTheFirst();
    m_layoutAfterResize = true;
    SetPanelsVisible(true, true, true, true, true);
    FormResize();
}

void TCSOfflineForm::SetupMapPanel()
{
    if (MapPanel)
        return;
    const HistoryMapHooks &hooks = HistoryMapHooks::Get();
    // The same map as the main window's, with the same defaults.
    const QString mapFile = WinRegistry::ReadString(ClientKey, QStringLiteral("MapFile"), QStringLiteral("warszawa.map"));
    const QString mapDir = WinRegistry::ReadString(ClientKey, QStringLiteral("MapDir"), QStringLiteral("maps"));
    MapPage->CreateDefaultPanel();
    MapPanel = MapPage->GetDefaultPanel();
    MapPage->CreatePyxoPanel(ClientKey);
    MapPage->CreatePluginPanels(ClientKey);
    if (!MapPanel || (hooks.IsMapLoaded && hooks.IsMapLoaded(MapPanel)))
        return;

    switch (WinRegistry::ReadInteger(ClientKey, QStringLiteral("MapControlAlign"), 1)) {
    case 2: MapPanel->SetButtonsAlign(Qt::LeftEdge); break;
    case 3: MapPanel->SetButtonsAlign(Qt::RightEdge); break;
    case 4: MapPanel->SetButtonsAlign(Qt::BottomEdge); break;
    default: break;
    }
    if (WinRegistry::ReadInteger(ClientKey, QStringLiteral("MapVisibleBars"), 1) == 0)
        MapPanel->SetVisibleBars(0);
    MapPanel->SetTracePointType(WinRegistry::ReadInteger(ClientKey, QStringLiteral("MapTracePointType"), 0));
    if (WinRegistry::ReadBool(ClientKey, QStringLiteral("ServerGeocoder"), false)) {
        // The main window's server (NavigationServerHost, NavigationServerPort).
        const NavigationServerSettings navigation = NavigationServerSettings::Read(ClientKey);
        MapPanel->SetGeodecodeServer(navigation.Host, navigation.Port);
        MapPanel->SetNavigationServer(navigation.Host, navigation.Port);
    }
    // The push-pins are the shared database, read only when no window has
    // read them yet; a malformed file is reported and the window still opens.
    LoadSharedPushpinFile(WinRegistry::ReadString(ClientKey, QStringLiteral("PushpinFile"), QString()));
    MapPanel->RegistryKey = MapText(ClientKey.toLatin1().constData());
    MapPanel->DisableDisplay();
    MapPanel->SetMapPath(MapPathText(mapDir));
    MapPanel->SetMainMap(MapPathText(mapFile));
    MapPage->DisplayTrace(true);
    MapPage->LogTrace(true);
    MapPage->SetViolateObjectType(3);
    MapPage->SetCenterGps(MapPoint{WinRegistry::ReadInteger(ClientKey, QStringLiteral("DefaultCenterX"), 19946110),
                                   WinRegistry::ReadInteger(ClientKey, QStringLiteral("DefaultCenterY"), 52131942)},
                          true);
    MapPage->SetScale(WinRegistry::ReadInteger(ClientKey, QStringLiteral("DefaultScale"), 2));
    MapPage->EnableDisplay();

    fillTraceStyles();
    m_module->LoadMap();
}

void TCSOfflineForm::openAsTheFirst()
{
    // Where nothing maximises the window it keeps its normal size, and
    // restored from maximised it comes back to it: the design size leaves
    // the charts no room beside the map's minimum, so the first window
    // opens larger as far as the screen has room for it with its frame.
    ScreenFit::Fit(this, size().expandedTo(QSize(1100, 760)));
    setWindowState(windowState() | Qt::WindowMaximized);
}

bool TCSOfflineForm::weighRestoredSize()
{
    // The window's least size is whole once its data are laid out (the
    // charts' axes, the map's bar stacked on a side: the map's parts take
    // their least sizes first, then the map from them).
    m_restoredWeighed = true;
    if (!m_placementRestored)
        return true;
    QList<QWidget *> parts;
    if (MapPanel) {
        parts = MapPanel->findChildren<QWidget *>();
        parts.prepend(MapPanel);
    }
    // The panels just shown count: their splitters take them in.
    parts << RightSplitter << BottomSplitter << MainSplitter;
    for (auto w = parts.crbegin(); w != parts.crend(); ++w) {
        QEvent laidOut(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(*w, &laidOut);
    }
    ScreenFit::Remeasure(this);
    LeastFromLayout();
    // A size the last window left below that is none: the window opens as
    // the first one does, its splitters laid out afresh.
    if (WindowPlacement::TakesSize(*this, m_restoredSize))
        return true;
    m_placementRestored = false;
    m_keepSplitters = false;
    setUserSplitRight(false);
    WindowPlacement::Release({MainSplitter, BottomSplitter, RightSplitter});
    openAsTheFirst();
    m_layoutAfterResize = true;
    return false;
}

void TCSOfflineForm::fillTraceStyles()
{
    TraceStyleBox->clear();
    TraceStyleBox->addItem(Translate(KeyPrefix + QStringLiteral("Arrows"), QStringLiteral("Strzałki")));
    TraceStyleBox->addItem(Translate(KeyPrefix + QStringLiteral("OnlyArrows"), QStringLiteral("Same strzałki")));
    TraceStyleBox->addItem(Translate(KeyPrefix + QStringLiteral("Lines"), QStringLiteral("Linie")));
    TraceStyleBox->setCurrentIndex(0);
}

void TCSOfflineForm::SetPanelsVisible(bool records, bool charts, bool map, bool toolBar, bool trips)
{
    // 1.
    const bool loaded = m_module->IsDataLoaded();
    records = records && loaded;
    charts = charts && loaded;
    map = map && loaded;
    toolBar = toolBar && loaded;
    trips = trips && loaded;
    const bool right = charts || map;
    const bool beside = records && right;
    const bool tripsShared = (records || right) && trips;
    // 2.
    RecordsVisibleMenu->setChecked(records);
    GraphVisibleMenu->setChecked(charts);
    MapVisibleMenu->setChecked(map);
    ToolBarVisibleMenu->setChecked(toolBar);
    TrackVisibleMenu->setChecked(trips);
    // 3.-8. The splitters hide a handle with its panel.
    const int h = height();
    const int w = width();
    ToolBarPanel->setVisible(toolBar);
    PanelTrack->setVisible(trips);
    BottomSplitter->setVisible(records || right);
    PanelLeft->setVisible(records);
    PanelRight->setVisible(right);
    PanelRightTop->setVisible(charts);
    PanelRightBottom->setVisible(map);
    // Splitters restored from the last window stay as they were left while
    // every panel is shown, until the user shows or hides a panel.
    const bool keep = m_keepSplitters && records && charts && map && trips;
    m_splitPending = false;
    if (tripsShared && !keep) {
        // The panel's own height is kept here: a hidden panel has none. A
        // small window gives it a smaller share, so the charts keep room.
        const int track = std::max(62, std::min(m_trackHeight, h / 5));
        m_trackHeight = track;
        MainSplitter->setSizes({track, std::max(h - track, 1)});
    }
    if (beside && !keep) {
        const int left = std::min(300, w / 2);
        BottomSplitter->setSizes({left, std::max(w - left, 1)});
    }
    if (charts && map && !keep) {
        splitRight(tripsShared ? h - MainSplitter->sizes().value(0) : h);
        // Panels shown by this call get their real heights only when the
        // window lays them out, and the splitter would hand the map all the
        // height the guess above missed: the split is made again on the
        // splitter's next resize.
        m_splitPending = true;
        setUserSplitRight(false);
    }
    // 9. The map's "scale" button is the map-only switch: pressed exactly
    // when the map is shown alone.
    if (MapPanel)
        MapPanel->Down(mcbShowScale, !records && !charts);
    // 10.
    for (QAction *a : {RecordsVisibleMenu, GraphVisibleMenu, MapVisibleMenu, ToolBarVisibleMenu, GeneralInfoMenu,
                       DetailsMenu, FilterMenu, FirstMenu, LastMenu, RunMenu, PrevMenu, NextMenu, PauseMenu,
                       TimeSamplesMenu, ExportMenu->menuAction()})
        a->setEnabled(loaded);
    if (MapMenu)
        MapMenu->menuAction()->setEnabled(loaded);
    // 11.
    if (records)
        RecordGrid->setFocus();
    // The first layout with data: a size restored below the least size
    // the window now has is none, and the window is laid out again as the
    // first one.
    if (loaded && !m_restoredWeighed && !weighRestoredSize())
        SetPanelsVisible(records, charts, map, toolBar, trips);
}

std::array<bool, 5> TCSOfflineForm::shownPanels() const
{
    const bool right = PanelRight->isVisibleTo(this);
    return {PanelLeft->isVisibleTo(this), PanelRightTop->isVisibleTo(this) && right,
            PanelRightBottom->isVisibleTo(this) && right, ToolBarPanel->isVisibleTo(this), PanelTrack->isVisibleTo(this)};
}

void TCSOfflineForm::splitRight(int rightHeight)
{
    // The charts need about 220 pixels for their date labels under the axis
    // and the input names beside it; above that they take two fifths of the
    // right side, the map the rest.
    const int top = std::min(std::max(220, rightHeight * 2 / 5), std::max(rightHeight - 120, 100));
    RightSplitter->setSizes({top, std::max(rightHeight - top, 1)});
}

void TCSOfflineForm::setUserSplitRight(bool user)
{
    m_userSplitRight = user;
    // A split the user made here: both sides stretch with their heights, so
    // each keeps its share. Otherwise the charts keep their height between
    // the splits a resize makes.
    RightSplitter->setStretchFactor(0, user ? 1 : 0);
}

void TCSOfflineForm::LeastFromLayout()
{
    // Never smaller than the panels shown need (the map's bar on any edge,
    // the charts with their axes' texts, the tool bar's buttons): a window
    // made as small as it lets itself be shows each of them whole. Nor
    // larger than its screen's work area has room for, frame and all: a
    // least size the screen cannot hold would put the frame past its edge
    // in every state, the window's foot out of reach.
    const QSize least = DesignLeast.expandedTo(layout()->totalMinimumSize()).boundedTo(ScreenFit::Room(*this));
    if (least != minimumSize())
        setMinimumSize(least);
}

bool TCSOfflineForm::event(QEvent *event)
{
    const bool done = QWidget::event(event);
    // The layout took its new needs (a panel shown or hidden, the map's bar
    // moved to a side) on the request; the least size follows them, and
    // the room of the screen the window shows on (then framed), or moves
    // to.
    if (event->type() == QEvent::LayoutRequest)
        LeastFromLayout();
    if (event->type() == QEvent::Show) {
        if (QWindow *handle = windowHandle(); handle && !m_watchedScreen) {
            m_watchedScreen = true;
            connect(handle, &QWindow::screenChanged, this, [this] { LeastFromLayout(); });
        }
        LeastFromLayout();
    }
    return done;
}

bool TCSOfflineForm::eventFilter(QObject *watched, QEvent *event)
{
    // Seen before the splitter lays its panels out for the new height; a
    // split the user made is left to the splitter.
    if (watched == RightSplitter && event->type() == QEvent::Resize && (m_splitPending || !m_userSplitRight)) {
        const int height = static_cast<QResizeEvent *>(event)->size().height();
        if (height > 0 && PanelRightTop->isVisibleTo(RightSplitter) && PanelRightBottom->isVisibleTo(RightSplitter)) {
            m_splitPending = false;
            splitRight(height);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TCSOfflineForm::togglePanel(int which)
{
    // From now on the window lays its splitters out itself: the shares
    // restored from the last window that are not given whole yet are not.
    m_keepSplitters = false;
    WindowPlacement::Release({MainSplitter, BottomSplitter, RightSplitter});
    std::array<bool, 5> shown = shownPanels();
    shown[size_t(which)] = !shown[size_t(which)];
    SetPanelsVisible(shown[0], shown[1], shown[2], shown[3], shown[4]);
}

void TCSOfflineForm::RecordsVisibleMenuClick()
{
    togglePanel(0);
}

void TCSOfflineForm::GraphVisibleMenuClick()
{
    togglePanel(1);
}

void TCSOfflineForm::MapVisibleMenuClick()
{
    togglePanel(2);
}

void TCSOfflineForm::ToolBarVisibleMenuClick()
{
    togglePanel(3);
}

void TCSOfflineForm::TrackVisibleMenuClick()
{
    togglePanel(4);
}

void TCSOfflineForm::TrackPanelSpeedButtonClick()
{
    PanelTrack->setVisible(!PanelTrack->isVisibleTo(this));
}

void TCSOfflineForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A window manager maximises the window after it is shown, often after
    // the main window has laid it out at its design size: the first resize
    // of a loaded window lays it out again at its real size. Later resizes
    // keep the trip panel's height and the records' width; the charts and
    // the map are split again unless the user split them (eventFilter).
    if (m_layoutAfterResize && m_module->IsDataLoaded()) {
        m_layoutAfterResize = false;
        const std::array<bool, 5> shown = shownPanels();
        SetPanelsVisible(shown[0], shown[1], shown[2], shown[3], shown[4]);
    }
    FormResize();
}

void TCSOfflineForm::FormResize()
{
    // The trip grid's place column takes what the other columns leave; the
    // trip grid's own control also keeps every other column as wide as its
    // title and texts while there is room.
    if (auto *trips = dynamic_cast<TrackGridControl *>(m_trackGridControl)) {
        trips->FitColumns();
        return;
    }
    QAbstractItemModel *model = TrackGrid->model();
    if (!model || model->columnCount() <= 4)
        return;
    int others = 0;
    for (int c = 0; c < model->columnCount(); ++c)
        if (c != 4)
            others += TrackGrid->columnWidth(c);
    TrackGrid->setColumnWidth(4, std::max(70, TrackGrid->width() - others - 30));
}

// ---------------------------------------------------------------- records

void TCSOfflineForm::rebuild()
{
    m_module->CreateAlarmListActionExecute(this);
}

void TCSOfflineForm::DetailsSButtonClick()
{
    m_module->ShowAlarmDetailsActionExecute(this);
}

void TCSOfflineForm::FilterSButtonClick()
{
    // No cancel: whatever the dialog ends with, the window is rebuilt.
    m_module->FilterDialog->exec();
    rebuild();
    m_recordGridControl->SetCurrentRow(1);
    show();
}

void TCSOfflineForm::FirstButtonClick()
{
    m_recordGridControl->SetCurrentRow(1);
}

void TCSOfflineForm::LastButtonClick()
{
    m_recordGridControl->SetCurrentRow(m_recordGridControl->RowCount() - 1);
}

void TCSOfflineForm::PrevButtonClick()
{
    const int row = m_recordGridControl->CurrentRow();
    if (row > 1)
        m_recordGridControl->SetCurrentRow(row - 1);
}

void TCSOfflineForm::NextButtonClick()
{
    const int row = m_recordGridControl->CurrentRow();
    if (row < m_recordGridControl->RowCount() - 1)
        m_recordGridControl->SetCurrentRow(row + 1);
}

// ---------------------------------------------------------------- replay

void TCSOfflineForm::RunButtonClick()
{
    RunTimer->start(std::max(1, HistorySettings::Get().animationDelay));
    PauseButton->setEnabled(true);
    RunButton->setEnabled(false);
}

void TCSOfflineForm::PauseButtonClick()
{
    stopReplay();
}

void TCSOfflineForm::stopReplay()
{
    RunButton->setEnabled(true);
    PauseButton->setEnabled(false);
    RunTimer->stop();
}

bool TCSOfflineForm::mapBusy() const
{
    const HistoryMapHooks &hooks = HistoryMapHooks::Get();
    return MapPanel && hooks.IsDrawing && hooks.IsDrawing(MapPanel);
}

void TCSOfflineForm::RunTimerTimer()
{
    RecordGridControl *grid = m_recordGridControl;
    const int last = grid->RowCount() - 1;
    const int current = grid->CurrentRow();
    // 1.
    if (current >= last) {
        stopReplay();
        return;
    }
    // 2. The map has not finished drawing the previous step: this tick is
    // skipped, the next retries. The event loop keeps running meanwhile.
    if (mapBusy())
        return;
    // 3.
    if (MapPanel)
        MapPanel->DisableDisplay();
    // 4. The next row whose record shows a position; the last row is
    // always taken.
    AlarmInterbaseDatabase &db = m_module->AlarmDb;
    int step = 1;
    while (current + step < last) {
        const int index = grid->Model()->RecordIndexOfRow(current + step);
        if (index >= 0 && index < db.GetMaxId() && !db.IsDeleted(index) && db.HasGpsStatus(index)
            && db.IsPositionValid(index))
            break;
        ++step;
    }
    // 5.
    grid->SetCurrentRow(current + step);
    // 6.
    if (MapPanel)
        MapPanel->EnableDisplay();
}

// ---------------------------------------------------------------- charts

void TCSOfflineForm::GraphPageControlChange()
{
    m_module->UpdateChartValue();
}

namespace {

void chartCommand(TItineraryModule *module, int chart, ItineraryChartHooks::ChartCommand command)
{
    if (module->Charts && chart >= 0)
        module->Charts->RunChartCommand(chart, command);
}

} // namespace

void TCSOfflineForm::GraphZoomInButtonClick()
{
    chartCommand(m_module, ActiveChartIndex(), ItineraryChartHooks::ChartCommand::ZoomIn);
}

void TCSOfflineForm::GraphZoomOutButtonClick()
{
    chartCommand(m_module, ActiveChartIndex(), ItineraryChartHooks::ChartCommand::ZoomOut);
}

void TCSOfflineForm::GraphScrollLeftButtonClick()
{
    chartCommand(m_module, ActiveChartIndex(), ItineraryChartHooks::ChartCommand::ScrollLeft);
}

void TCSOfflineForm::GraphScrollRightButtonClick()
{
    chartCommand(m_module, ActiveChartIndex(), ItineraryChartHooks::ChartCommand::ScrollRight);
}

void TCSOfflineForm::GraphUndoZoomButtonClick()
{
    chartCommand(m_module, ActiveChartIndex(), ItineraryChartHooks::ChartCommand::UndoZoom);
}

void TCSOfflineForm::GraphPrintButtonClick()
{
    chartCommand(m_module, ActiveChartIndex(), ItineraryChartHooks::ChartCommand::Print);
}

void TCSOfflineForm::TimeSamplesButtonClick()
{
    TimeSamplesButton->setChecked(!m_module->SamplesMode);
    m_module->SamplesMode = !m_module->SamplesMode;
    rebuild();
}

// ---------------------------------------------------------------- map

void TCSOfflineForm::TraceStyleChange(int index)
{
    if (MapPanel && index >= 0 && index <= 2)
        MapPanel->SetTraceObjectType(index == 2 ? 16 : 3);
    m_module->CreateTrace(false);
}

void TCSOfflineForm::TraceOptionsMenuClick()
{
    if (TraceOptionsForm)
        TraceOptionsForm->exec();
    m_module->ApplyFilter();
    m_module->CreateTrace(false);
}

// ---------------------------------------------------------------- filter commands

void TCSOfflineForm::ClearFilterMenuClick()
{
    TFilterForm *f = m_module->FilterDialog;
    if (!f->DateFilterFrom->isChecked() && !f->DateFilterTo->isChecked())
        return;
    f->DateFilterFrom->setChecked(false);
    f->DateFilterTo->setChecked(false);
    rebuild();
}

void TCSOfflineForm::ClearFromFilterMenuClick()
{
    TFilterForm *f = m_module->FilterDialog;
    if (!f->DateFilterFrom->isChecked())
        return;
    f->DateFilterFrom->setChecked(false);
    rebuild();
}

void TCSOfflineForm::ClearToFilterMenuClick()
{
    TFilterForm *f = m_module->FilterDialog;
    if (!f->DateFilterTo->isChecked())
        return;
    f->DateFilterTo->setChecked(false);
    rebuild();
}

void TCSOfflineForm::SetFilterToThisDayMenuClick()
{
    // The day the popup was opened on, whatever row of the day list a replay
    // or a rebuild has made current since; none for a list without days.
    if (m_dayChoice)
        m_module->SetFilterToDay(*m_dayChoice);
}

void TCSOfflineForm::PopupDeleteClick()
{
    if (m_module->DeleteCurrentRecord(m_recordChoice))
        rebuild();
}

void TCSOfflineForm::PopupUnDeleteClick()
{
    if (m_module->RestoreCurrentRecord(m_recordChoice))
        rebuild();
}

void TCSOfflineForm::PopupSetFilterFromClick()
{
    m_module->SetFilterFromCurrent(m_recordChoice);
}

void TCSOfflineForm::PopupSetFilterToClick()
{
    m_module->SetFilterToCurrent(m_recordChoice);
}

// ---------------------------------------------------------------- exports and reports

// The exports: each asks for a file name and hands it to the data module's
// writer of that format (CSOfflineExports.cpp, with the summary report).

void TCSOfflineForm::FitDayStringGrid()
{
    // A column is as wide as its heading and widest cell need in the grid's
    // style; room is kept for the vertical scroll bar so that a long period
    // does not cover the last column.
    DayStringGrid->resizeColumnsToContents();
    int width = 2 * DayStringGrid->frameWidth() + DayStringGrid->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < DayStringGrid->columnCount(); ++c)
        width += DayStringGrid->columnWidth(c);
    DayStringGrid->setFixedWidth(std::max(133, width));
}

void TCSOfflineForm::DayStringGridClick()
{
    m_module->SelectDay();
}

// ---------------------------------------------------------------- close

void TCSOfflineForm::FormClose(QObject *)
{
    stopReplay();
    m_module->CloseDataFileActionExecute(this);
    emit Closing(this);
}

void TCSOfflineForm::closeEvent(QCloseEvent *event)
{
    FormClose(this);
    event->accept();
}
