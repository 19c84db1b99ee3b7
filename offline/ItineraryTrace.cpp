// The history window's map trace: one point per traced record, handed to
// every map back-end of the window inside one batch of display updates; and
// the history items of the own-engine map panel's popup menu, which act on
// the trace point the popup was opened on.
#include "offline/ItineraryData.h"

#include "common/TextUtil.h"
#include "common/Translator.h"
#include "libwin/MapManager.h"
#include "mapui/MapPageControlPanelFactory.h"
#include "mapui/VclMapControlBar.h"
#include "mapui/VclMapFramePanel.h"
#include "offline/CSOfflineDlg.h"
#include "offline/FilterDlg.h"
#include "offline/HistorySettings.h"
#include "offline/HistoryTrace.h"
#include "offline/RecordGridControl.h"
#include "offline/TraceOptionsDlg.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QRadioButton>

#include <algorithm>

namespace {

// Ends the maps' display hold of a trace on every way out.
class DisplayHold
{
public:
    explicit DisplayHold(MapPageControlPanelFactory *map) : m_map(map) {}
    ~DisplayHold() { m_map->EnableDisplay(); }
    DisplayHold(const DisplayHold &) = delete;
    DisplayHold &operator=(const DisplayHold &) = delete;

private:
    MapPageControlPanelFactory *m_map;
};

} // namespace

void TItineraryModule::LoadMap()
{
    TMapFramePanel *panel = m_window ? m_window->MapPanel : nullptr;
    if (!panel)
        return;
    const auto item = [&](const QString &text, int tag) {
        panel->AddPopupMenuItem(text, tag == 0 ? TMapFramePanel::TPopupHandler() : [this, tag] { MapPopupMenuClick(tag); }, tag);
    };
    item(QStringLiteral("-"), 0);
    item(Translate(QStringLiteral("OrvelClient*ItineraryData*GotoTracePoint"), QStringLiteral("Przejdź do punktu śladu")), 1);
    item(Translate(QStringLiteral("OrvelClient*ItineraryData*SetFilterFrom"), QStringLiteral("Ustaw filtr - OD")), 2);
    item(Translate(QStringLiteral("OrvelClient*ItineraryData*SetFilterTo"), QStringLiteral("Ustaw filtr - DO")), 3);
    // The point is taken as the popup opens, where the user opened it.
    if (QMenu *popup = panel->PopupMenu())
        QObject::connect(popup, &QMenu::aboutToShow, this, [this] { ChooseTracePoint(); });
    // The control bar's map-only switch.
    panel->OnButtonClick = [this](QObject *, TMapControlBar *bar, TMapControlBarBtn button) {
        MapButtonClick(bar, int(button));
    };
    panel->SetVisiblePointEnabled(true);
    // The history map shows the map's texts (street names) from the start.
    if (MapManager *manager = panel->GetMapManager())
        manager->SetShowText(true);
    panel->Refresh();
    panel->SetTraceObjectType(3);
}

void TItineraryModule::CreateTrace(bool centre)
{
    // 1. The whole filter.
    ApplyFilter();
    MapPageControlPanelFactory *map = m_window ? m_window->MapPage : nullptr;
    if (!map || map->PanelCount() == 0)
        return;
    // 2. Without a map in the own-engine panel every trace stays as it is.
    const HistoryMapHooks &hooks = HistoryMapHooks::Get();
    TMapFramePanel *panel = m_window->MapPanel;
    if (panel && hooks.IsMapLoaded && !hooks.IsMapLoaded(panel))
        return;
    // 3. A new trace replaces the old one completely. The maps hold their
    // drawing (the own-engine view's build stops) until the whole trace is
    // in place, and the end of the hold draws them again whichever way the
    // trace ends, also when no record is traced.
    map->DisableDisplay();
    const DisplayHold hold(map);
    map->ClearTrace();
    map->LogTrace(true);
    map->DisplayTrace(true);
    // 4.-8. The points, built without the map and handed over a slice at a
    // time, so that a long history never holds a second list of them all.
    HistoryTrace::Options options;
    if (TraceOptionsForm)
        options.caption = TraceOptionsForm->CaptionKind();
    options.style = m_window->TraceStyleBox ? m_window->TraceStyleBox->currentIndex() : 0;
    options.visualizeInput1 = HistorySettings::Get().mapVisualizeInput1;
    options.visualizeInput2 = HistorySettings::Get().mapVisualizeInput2;
    HistoryTrace::TraceWalk walk(AlarmDb, options);
    if (!walk.Start())
        return;
    // Each record gives at most one point: the trace gets its room once,
    // instead of growing slice by slice through ever larger fresh blocks.
    map->ReserveTrace(size_t(AlarmDb.GetMaxId()));
    if (centre) {
        map->SetCenterGps(walk.First(), true);
        if (panel)
            panel->GoToChildMap();
    }
    constexpr size_t kSlice = 8192;
    for (;;) {
        const ViolateObjectList &slice = walk.Next(kSlice);
        if (slice.empty())
            break;
        map->AddPointToTraceList(slice);
    }
    if (panel && hooks.SetTracePointBgkColors)
        for (const HistoryTrace::PointColours &c : walk.Colours())
            hooks.SetTracePointBgkColors(panel, c.id, c.value, c.first, c.second);
    // 9.
    if (centre && panel)
        panel->ViewArea(walk.Min(), walk.Max());
    // 10. The hold's end.
}

void TItineraryModule::MapInputSettingsChanged()
{
    if (!m_dataLoaded || !m_window)
        return;
    CreateTrace(false);
    // The trace leaves the whole filter applied; the database goes back to
    // the date limits, as a build leaves it.
    ApplyDateFilter();
    ShowAlarmActionExecute(this);
}

void TItineraryModule::MapButtonClick(QObject *Sender, int button)
{
    if (button != mcbShowScale || !m_window)
        return;
    const auto *bar = qobject_cast<const TMapControlBar *>(Sender);
    const bool mapOnly = bar && bar->Down(mcbShowScale);
    m_window->SetPanelsVisible(!mapOnly, !mapOnly, true, !mapOnly, !mapOnly);
}

void TItineraryModule::ChooseTracePoint()
{
    MapPageControlPanelFactory *map = m_window ? m_window->MapPage : nullptr;
    TMapFramePanel *panel = m_window ? m_window->MapPanel : nullptr;
    if (!map || !panel)
        return;
    // The trace point nearest to where the popup opens, on the map surface.
    // The replay, a rebuild or the automatic scale may move the map under
    // that place before an item is chosen: the record is kept, not the place.
    m_tracePointChoice = ChooseRecord(map->GetNearestTracePoint(panel->ClickPoint()));
    if (QMenu *popup = panel->PopupMenu())
        for (QAction *a : popup->actions()) {
            const int tag = a->data().toInt();
            if (!a->isSeparator() && tag >= 1 && tag <= 3)
                a->setEnabled(m_tracePointChoice.IsValid());
        }
}

void TItineraryModule::MapPopupMenuClick(int tag)
{
    if (!m_window)
        return;
    const int r = listedChosen(m_tracePointChoice);
    if (r < 0)
        return;
    SelectRecord(r);
    if (!AlarmDb.SetCursor(r))
        return;
    RecordGridControl *grid = m_window->RecordGridCtl();
    if (tag == 2) {
        FilterDialog->SetFrom(AlarmDb.GetTimeCurrent());
        AlarmDb.Last();
        if (!AlarmDb.Eof())
            FilterDialog->SetTo(AlarmDb.GetTimeCurrent());
        FilterDialog->DateFilterTo->setChecked(true);
        FilterDialog->DateFilterFrom->setChecked(true);
        CreateAlarmListActionExecute(this);
        if (grid)
            grid->SetCurrentRow(1);
        m_window->update();
    } else if (tag == 3) {
        FilterDialog->SetTo(AlarmDb.GetTimeCurrent());
        AlarmDb.First();
        if (!AlarmDb.Eof())
            FilterDialog->SetFrom(AlarmDb.GetTimeCurrent());
        FilterDialog->DateFilterTo->setChecked(true);
        FilterDialog->DateFilterFrom->setChecked(true);
        CreateAlarmListActionExecute(this);
        m_window->update();
    }
}
