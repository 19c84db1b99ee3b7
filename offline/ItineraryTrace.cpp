// The history window's map trace: one point per traced record, handed to
// every map back-end of the window as one list inside one batch of display
// updates; and the history items of the own-engine map panel's popup menu.
#include "offline/ItineraryData.h"

#include "common/TextUtil.h"
#include "common/Translator.h"
#include "mapui/MapPageControlPanelFactory.h"
#include "mapui/VclMapFramePanel.h"
#include "offline/CSOfflineDlg.h"
#include "offline/FilterDlg.h"
#include "offline/RecordGridControl.h"
#include "offline/TraceOptionsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QRadioButton>

#include <algorithm>

namespace {

// A stand-still longer than this (days) with the ignition off is a parking.
constexpr double ParkingGap = 0.0034722222222222225;

QString caption(AlarmInterbaseDatabase &db)
{
    const TTraceOptionsForm *o = TraceOptionsForm;
    if (!o || (o->NoCaption && o->NoCaption->isChecked()))
        return QString();
    if ((o->DateCaption && o->DateCaption->isChecked()) || (o->TimeCaption && o->TimeCaption->isChecked()))
        return TextUtil::DateTimeToStr(db.GetTimeCurrent());
    if (o->Number && o->Number->isChecked())
        return QString::number(db.GetCursor());
    return QString();
}

} // namespace

QString TItineraryModule::ArrowPicture(int d, int speed)
{
    if (speed <= 5)
        return QString();
    if (d <= 23 || d > 337)
        return QStringLiteral("AR_U");
    if (d <= 67)
        return QStringLiteral("AR_UR");
    if (d <= 113)
        return QStringLiteral("AR_R");
    if (d <= 157)
        return QStringLiteral("AR_DR");
    if (d <= 203)
        return QStringLiteral("AR_D");
    if (d <= 247)
        return QStringLiteral("AR_DL");
    if (d <= 293)
        return QStringLiteral("AR_L");
    return QStringLiteral("AR_UL");
}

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
    panel->SetVisiblePointEnabled(true);
    panel->Refresh();
}

void TItineraryModule::CreateTrace(bool centre)
{
    // 1. The whole filter.
    ApplyFilter();
    MapPageControlPanelFactory *map = m_window ? m_window->MapPage : nullptr;
    if (!map || map->PanelCount() == 0)
        return;
    // 3. A new trace replaces the old one completely.
    map->ClearTrace();
    map->LogTrace(true);
    map->DisplayTrace(true);
    const auto traced = [this] {
        return !AlarmDb.IsDeletedCurrent() && AlarmDb.HasGpsStatusCurrent() && AlarmDb.IsPositionValidCurrent();
    };
    // 4. The first traced record.
    AlarmDb.First();
    while (!AlarmDb.Eof() && !traced())
        AlarmDb.Move(1);
    if (AlarmDb.Eof())
        return;
    // 5.
    MapPoint low = AlarmDb.GetPositionCurrent();
    MapPoint high = low;
    map->DisableDisplay();
    if (centre) {
        map->SetCenterGps(low, true);
        if (m_window->MapPanel)
            m_window->MapPanel->GoToChildMap();
    }
    const int style = m_window->TraceStyleBox ? m_window->TraceStyleBox->currentIndex() : 0;
    const bool parkingMarks = style <= 0;
    // 6. One element per traced record; parking marks after all others.
    ViolateObjectList main;
    ViolateObjectList parking;
    main.reserve(size_t(AlarmDb.CountFiltered()));
    AlarmDb.First();
    for (; !AlarmDb.Eof(); AlarmDb.Move(1)) {
        if (!traced())
            continue;
        const MapPoint p = AlarmDb.GetPositionCurrent();
        low = {std::min(low.x, p.x), std::min(low.y, p.y)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y)};
        ViolateObjectStruct e;
        e.Id = AlarmDb.GetCursor();
        e.Point = p;
        const QString text = caption(AlarmDb);
        if (!text.isEmpty())
            e.Text = MapText(text.toLocal8Bit().constData());
        QString picture = ArrowPicture(AlarmDb.GetDirectionCurrent(), AlarmDb.GetSpeedCurrent());
        if (picture.isEmpty() && parkingMarks && !AlarmDb.IsIgnitionOnCurrent()) {
            const double t = AlarmDb.GetTimeCurrent();
            AlarmDb.Move(1);
            const bool longStop = !AlarmDb.Eof() && AlarmDb.GetTimeCurrent() - t > ParkingGap;
            AlarmDb.SetCursor(e.Id);
            if (longStop)
                picture = QStringLiteral("PARKING");
        }
        if (!picture.isEmpty())
            e.Picture = MapText(picture.toLatin1().constData());
        (picture == QLatin1String("PARKING") ? parking : main).push_back(std::move(e));
    }
    // 7.
    main.insert(main.end(), std::make_move_iterator(parking.begin()), std::make_move_iterator(parking.end()));
    map->AddPointToTraceList(main);
    // 9.
    if (centre && m_window->MapPanel)
        m_window->MapPanel->ViewArea(low, high);
    // 10.
    map->EnableDisplay();
}

void TItineraryModule::MapPopupMenuClick(int tag)
{
    MapPageControlPanelFactory *map = m_window ? m_window->MapPage : nullptr;
    if (!map || !m_window->MapPanel)
        return;
    // The popup opens at the cursor: the trace point nearest to it.
    const QPoint at = m_window->MapPanel->mapFromGlobal(QCursor::pos());
    const int r = map->GetNearestTracePoint(MapPoint{at.x(), at.y()});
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
