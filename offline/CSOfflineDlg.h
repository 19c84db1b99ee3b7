#pragma once
// The history window of one object and period. The main window creates it
// (with the GPS emulator the window feeds while it follows records), fills
// its data module, shows it, loads it (TItineraryModule::LoadData) and lays
// it out (SetPanelsVisible), and lists it in its Window menu.
//
// Layout: tool bar on top; under it the trip panel (PanelTrack, trip grid);
// below, the record panel (PanelLeft, record grid) beside the right side
// (PanelRight: chart pages on top, the map page below). The three
// splitters are QSplitters whose handles show and hide with their panels.
// Every history window opens at the size and with the splitters the last
// one was left with (WindowPlacement, under "HistoryWindow"); the first one
// opens maximised.
//
// The window holds no record data: its data module does, and it reaches
// back to the window's controls (the grids through their controls, the
// chart pages, the map page). The record grid and the trip grid are linked
// by the window's selection hub, the record grid registered first.
//
// Extension points: the trip grid control (SetTrackGridControl, before the
// first load), the chart pages (ChartPage(i) hosts chart i; the working-time
// page also holds DayStringGrid), the Plik / Eksportuj items and the
// Raporty items (their handlers below); HistoryMapHooks for what the window
// asks of the own-engine map beyond the back-end interface.
//
// Replay never blocks the event loop: a tick is skipped while the map is
// still drawing the previous step, so each step is drawn before the next.
// GUI thread only.

#include "offline/ItineraryData.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class IRecordTrackControl;
class MapPageControlPanelFactory;
class QAbstractItemView;
class QAction;
class QCloseEvent;
class QComboBox;
class QFrame;
class QLabel;
class QFileDialog;
class QLineEdit;
class QMenu;
class QMenuBar;
class QShowEvent;
class QSplitter;
class QTabWidget;
class QTableView;
class QTableWidget;
class QTimer;
class QToolButton;
class RecordGridControl;
class RecordTrackDatabase;
class TMapFramePanel;
class VclGpsEmulateThread;

class TCSOfflineForm : public QWidget
{
    Q_OBJECT

public:
    TCSOfflineForm(QWidget *owner, VclGpsEmulateThread *gpsEmulation);
    ~TCSOfflineForm() override;

    TItineraryModule *Module() const { return m_module; }

    // The object shown: the name the data module was last loaded with.
    QString GetObjectName() const;
    // A property text for the map page: map plug-ins whose property contains
    // it are not created for this window (before its first show).
    void AddMapProperty(const QString &text);
    QStringList MapProperties() const { return m_mapProperties; }
    // Shows or hides the records, charts, map, tool bar and trips panels.
    void SetPanelsVisible(bool records, bool charts, bool map, bool toolBar, bool trips);
    // The map page's back-ends and set-up (first show).
    void SetupMapPanel();
    // Registers the trip grid's view with the hub (after the record grid).
    void SetTrackGridControl(IRecordTrackControl *control);
    IRecordTrackControl *GetTrackGridControl() const { return m_trackGridControl; }

    // The window closes (and is freed afterwards).
    void FormClose(QObject *Sender);
    void FormShow();
    void FormResize();

    // Tool bar and menu handlers.
    void DetailsSButtonClick();
    void FilterSButtonClick();
    void FirstButtonClick();
    void LastButtonClick();
    void PrevButtonClick();
    void NextButtonClick();
    void RunButtonClick();
    void PauseButtonClick();
    void RunTimerTimer();
    void GraphZoomInButtonClick();
    void GraphZoomOutButtonClick();
    void GraphScrollLeftButtonClick();
    void GraphScrollRightButtonClick();
    void GraphUndoZoomButtonClick();
    void GraphPrintButtonClick();
    void TimeSamplesButtonClick();
    void RecordsVisibleMenuClick();
    void GraphVisibleMenuClick();
    void MapVisibleMenuClick();
    void ToolBarVisibleMenuClick();
    void TrackVisibleMenuClick();
    void TrackPanelSpeedButtonClick();
    void TraceStyleChange(int index);
    void TraceOptionsMenuClick();
    void GraphPageControlChange();
    // The day grid of the working-time page moved to another day.
    void DayStringGridClick();
    // The day grid's columns as wide as their headings and widest cells, and
    // the grid as wide as its columns (never below its design width); after
    // every fill.
    void FitDayStringGrid();
    // Exports and reports (CSOfflineExports.cpp). Each export asks for a
    // file name with its save dialog (through the save-dialog runner) and
    // lets the data module write it.
    using SaveDialogRunner = std::function<QString(QFileDialog &dialog)>;
    static void SetSaveDialogRunner(SaveDialogRunner runner);
    // Opens a written file with the system's viewer (the KML export) and
    // says whether one took it; tests replace it.
    using FileOpener = std::function<bool(const QString &fileName)>;
    static void SetFileOpener(FileOpener opener);
    // Shows a report file in the browser window; tests replace it.
    using ReportViewer = std::function<void(const QString &caption, const QString &fileName)>;
    static void SetReportViewer(ReportViewer viewer);
    void ExportMenuClick();
    void ExelExportMenuClick();
    void TraceExportMenuClick();
    void SaveVelkorMenuClick();
    void GoogleEarth1Click();
    void GeneralInfoMenuClick();
    void TraceReportMenuClick();
    // Record popup: its items, on the row the popup was opened on.
    void PopupDeleteClick();
    void PopupUnDeleteClick();
    void PopupSetFilterFromClick();
    void PopupSetFilterToClick();
    void ClearFilterMenuClick();
    void ClearFromFilterMenuClick();
    void ClearToFilterMenuClick();
    // Day list popup: its item, on the day the popup was opened on.
    void SetFilterToThisDayMenuClick();

    // Components.
    QMenuBar *MainMenu = nullptr;
    // Save dialogs of the exports, made at their first use.
    QFileDialog *AscSaveDialog = nullptr;
    QFileDialog *CsvSaveDialog = nullptr;
    QFileDialog *RecorderSaveDialog = nullptr;
    QFrame *ToolBarPanel = nullptr;
    QSplitter *MainSplitter = nullptr;   // PanelTrack over the rest (HorizSplitter)
    QSplitter *BottomSplitter = nullptr; // PanelLeft beside PanelRight (VertSplitter)
    QSplitter *RightSplitter = nullptr;  // PanelRightTop over PanelRightBottom (HorizRightSplitter)
    QFrame *PanelTrack = nullptr;
    QTableWidget *TrackGrid = nullptr;
    QFrame *PanelLeft = nullptr;
    QTableView *RecordGrid = nullptr;
    QFrame *PanelRight = nullptr;
    QFrame *PanelRightTop = nullptr;
    QFrame *PanelRightBottom = nullptr;
    QTabWidget *GraphPageControl = nullptr;
    QTableWidget *DayStringGrid = nullptr;
    QTimer *RunTimer = nullptr;
    QComboBox *TraceStyleBox = nullptr;
    QLabel *LChartName = nullptr;
    QLineEdit *EChartValue = nullptr;

    QToolButton *DetailsSButton = nullptr;
    QToolButton *FilterSButton = nullptr;
    QToolButton *FirstButton = nullptr;
    QToolButton *RunButton = nullptr;
    QToolButton *LastButton = nullptr;
    QToolButton *PrevButton = nullptr;
    QToolButton *NextButton = nullptr;
    QToolButton *PauseButton = nullptr;
    QToolButton *GraphZoomInButton = nullptr;
    QToolButton *GraphZoomOutButton = nullptr;
    QToolButton *GraphScrollLeftButton = nullptr;
    QToolButton *GraphScrollRightButton = nullptr;
    QToolButton *GraphUndoZoomButton = nullptr;
    QToolButton *GraphPrintButton = nullptr;
    QToolButton *TimeSamplesButton = nullptr;
    QToolButton *GraphFullScreenButton = nullptr;
    QToolButton *MapPanelSpeedButton = nullptr;
    QToolButton *AlarmPanelSpeedButton = nullptr;
    QToolButton *TrackPanelSpeedButton = nullptr;

    QMenu *FileMenu = nullptr;
    QMenu *ExportMenu = nullptr;
    QMenu *MapMenu = nullptr; // the "Mapa" block, once the first show made it
    QMenu *RecordsMenu = nullptr;
    QMenu *ViewMenu = nullptr;
    QMenu *RaportsMenu = nullptr;
    QAction *ExportAutorouteMenu = nullptr;
    QAction *ExelExportMenu = nullptr;
    QAction *TraceExportMenu = nullptr;
    QAction *SaveVelkorMenu = nullptr;
    QAction *GoogleEarth1 = nullptr;
    QAction *ExitMenu = nullptr;
    QAction *DetailsMenu = nullptr;
    QAction *FilterMenu = nullptr;
    QAction *FirstMenu = nullptr;
    QAction *RunMenu = nullptr;
    QAction *LastMenu = nullptr;
    QAction *PrevMenu = nullptr;
    QAction *NextMenu = nullptr;
    QAction *PauseMenu = nullptr;
    QAction *TimeSamplesMenu = nullptr;
    QAction *RecordsVisibleMenu = nullptr;
    QAction *GraphVisibleMenu = nullptr;
    QAction *MapVisibleMenu = nullptr;
    QAction *ToolBarVisibleMenu = nullptr;
    QAction *TrackVisibleMenu = nullptr;
    QAction *GeneralInfoMenu = nullptr;
    QAction *TraceReportMenu = nullptr;
    QMenu *GridRecordPopupMenu = nullptr;
    QMenu *DayGridPopupmenu = nullptr;
    QMenu *TrackGridPopupMenu = nullptr;
    QAction *PopupDelete = nullptr;
    QAction *PopupUnDelete = nullptr;
    QAction *PopupSetFilterFrom = nullptr;
    QAction *PopupSetFilterTo = nullptr;
    QAction *SetFilterToThisDayMenu = nullptr;
    QAction *SetTripFilterMenu = nullptr;

    // The host of chart i (a page of GraphPageControl whose Tag is i).
    QWidget *ChartPage(int index) const;
    // Takes a chart page out for good (LoadData); a page taken out never
    // comes back with ShowChartPage.
    void TakeOutChartPage(int index);
    void ShowChartPage(int index, bool visible);
    bool IsChartPageShown(int index) const;
    // The chart index of the active page; -1 when none.
    int ActiveChartIndex() const;

    // The map page and its own-engine back-end (null before the first show).
    MapPageControlPanelFactory *MapPage = nullptr;
    TMapFramePanel *MapPanel = nullptr;

    RecordGridControl *RecordGridCtl() const { return m_recordGridControl; }
    RecordTrackDatabase *Hub() const { return m_hub; }

signals:
    void Closing(TCSOfflineForm *window);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTools();
    void buildMenus();
    void buildPanels();
    void translateTexts();
    // The trace style list's three items, the first chosen.
    void fillTraceStyles();
    // Maximised, at a normal size as large as the screen has room for.
    void openAsTheFirst();
    // The size restored from the last window against the least size the
    // window has with its data laid out: below it, the window opens as the
    // first one does (false).
    bool weighRestoredSize();
    // Opens the popup of a grid for a row of its model (-1: none under the
    // mouse, the current row then), taking what the row stands for.
    void openPopup(QAbstractItemView *grid, int modelRow, const QPoint &globalPos);
    void stopReplay();
    bool mapBusy() const;
    void rebuild();
    // Records, charts, map, tool bar, trips: what is shown now.
    std::array<bool, 5> shownPanels() const;
    void togglePanel(int which);
    // The window's least size: the design's, or its layout's where larger,
    // within the room its screen's work area has for it.
    void LeastFromLayout();
    // Charts over the map: the charts' share of the right side's height.
    void splitRight(int rightHeight);
    void setUserSplitRight(bool user);

    TItineraryModule *m_module = nullptr;
    // What the popups were last opened on: a record of the record grid, the
    // start of a day of the day grid, a trip of the trip grid.
    TItineraryModule::ChosenRecord m_recordChoice;
    std::optional<double> m_dayChoice;
    TItineraryModule::ChosenTrip m_tripChoice;
    // The least size follows the screen the window is on.
    bool m_watchedScreen = false;
    RecordGridControl *m_recordGridControl = nullptr;
    IRecordTrackControl *m_trackGridControl = nullptr;
    RecordTrackDatabase *m_hub = nullptr;
    QStringList m_mapProperties;
    QList<QWidget *> m_chartPages;
    QList<bool> m_takenOut;
    bool m_layoutAfterResize = false;
    // Height of the trip panel (design height until laid out or moved).
    int m_trackHeight = 150;
    // The size and splitters of an earlier history window came back: the
    // window is not maximised, and the first layouts keep the splitters as
    // they were left.
    bool m_placementRestored = false;
    QSize m_restoredSize; // the size it came back at
    bool m_restoredWeighed = false;
    bool m_keepSplitters = false;
    // The right side is split again on its next resize (see SetPanelsVisible).
    bool m_splitPending = false;
    // The split between charts and map is the user's (moved in this window,
    // when a resize keeps each side's share of the height, or kept from the
    // last window). Otherwise every resize splits the right side afresh, so
    // that a window laid out maximised and then restored leaves the map its
    // share, not what the charts' maximised height leaves over.
    bool m_userSplitRight = false;
};
