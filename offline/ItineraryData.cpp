#include "offline/ItineraryData.h"

#include "common/Exception.h"
#include "common/Translator.h"
#include "mapui/MapPageControlPanelFactory.h"
#include "mapui/VclMapFramePanel.h"
#include "offline/CSOfflineDlg.h"
#include "offline/FilterDlg.h"
#include "offline/GenerProgressDlg.h"
#include "offline/HistorySettings.h"
#include "offline/RecordGridControl.h"
#include "offline/TraceOptionsDlg.h"
#include "offline/VclIbRecord.h"
#include "platform/Prompt.h"
#include "records/RecordType.h"
#include "records/VclGpsEmulateThread.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QMenu>
#include <QProgressBar>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

namespace {

TItineraryModule::DetailsRunner &detailsRunner()
{
    static TItineraryModule::DetailsRunner runner;
    return runner;
}

// The plain details window used until the main window lends its own; the
// dialog's scroll area takes the panel and frees it.
void showDetailsPlainly(QWidget *panel, const DbRecData &)
{
    QDialog dialog;
    auto *scroll = new QScrollArea(&dialog);
    scroll->setWidget(panel);
    scroll->setWidgetResizable(true);
    (new QVBoxLayout(&dialog))->addWidget(scroll);
    dialog.exec();
}

} // namespace

TItineraryModule::TItineraryModule(QObject *owner)
    : QObject(owner)
{
    setObjectName(QStringLiteral("ItineraryModule"));
    PrvOrvelProperties::GetUnknownIndex(Variant);
    FilterDialog = new TFilterForm(qobject_cast<QWidget *>(owner));
    m_window = qobject_cast<TCSOfflineForm *>(owner);
}

TItineraryModule::~TItineraryModule()
{
    // The charts refer to the databases; they go first.
    Charts.reset();
    // A module without a window owns its filter dialog itself.
    if (FilterDialog && !FilterDialog->parent())
        delete FilterDialog;
}

void TItineraryModule::SetDetailsWindowRunner(DetailsRunner runner)
{
    detailsRunner() = std::move(runner);
}

TItineraryModule *TItineraryModule::Of(QWidget *window)
{
    if (!window)
        return nullptr;
    if (auto *form = qobject_cast<TCSOfflineForm *>(window); form && form->Module())
        return form->Module();
    if (auto *module = window->findChild<TItineraryModule *>(QString(), Qt::FindDirectChildrenOnly))
        return module;
    return new TItineraryModule(window);
}

QWidget *TItineraryModule::window() const
{
    return qobject_cast<QWidget *>(parent());
}

void TItineraryModule::SetObjectId(int objectId)
{
    m_objectId = objectId;
    FilterDialog->SetObject(objectId);
}

void TItineraryModule::progress(int position)
{
    if (GenerProgressForm && GenerProgressForm->ProgressBar)
        GenerProgressForm->ProgressBar->setValue(position);
}

// ---------------------------------------------------------------- load

void TItineraryModule::takeOutPages()
{
    TCSOfflineForm *w = m_window;
    if (!w)
        return;
    const bool fuelPrivilege = (Privileges[0] & 0x80) != 0;
    if (AlarmDb.GetTankSize() == 0 || !fuelPrivilege)
        w->TakeOutChartPage(FuelChart);
    if (!fuelPrivilege && w->RaportsMenu)
        w->RaportsMenu->menuAction()->setVisible(false);
    if (!PrvOrvelProperties::HasTemperature(Variant))
        w->TakeOutChartPage(TemperatureChart);
    if (!PrvOrvelProperties::HasDriverId(Variant))
        w->TakeOutChartPage(DriverChart);
    if (!PrvOrvelProperties::HasRecorder(Variant))
        for (int page : {WorkingTimeChart, EngineChart, DistanceChart, OdometerChart})
            w->TakeOutChartPage(page);
    // The third little-endian word of the hardware configuration.
    const uint32_t word = uint32_t(Object.HardwareConfig[8]) | uint32_t(Object.HardwareConfig[9]) << 8
                          | uint32_t(Object.HardwareConfig[10]) << 16 | uint32_t(Object.HardwareConfig[11]) << 24;
    if (!(word & 0x2))
        w->TakeOutChartPage(RotaChart);
    if (!(word & 0x1))
        w->TakeOutChartPage(OdometerChart);
}

void TItineraryModule::LoadData(const QString &objectName)
{
    // 1. Pages the object cannot have.
    takeOutPages();
    // 2. The filters that belong to one period.
    TFilterForm *f = FilterDialog;
    for (QCheckBox *box : {f->DateFilterFrom, f->DateFilterTo, f->SpeedFilter, f->MaxSpeedFilter, f->BreakCheckBox,
                           f->FillingsCheckBox, f->DayOfWeekCheckBox, f->HoursOfDayCheckBox, f->EventsCheckBox,
                           f->DriversCheckBox})
        box->setChecked(false);
    // 3., 4.
    m_objectName = objectName;
    m_dataLoaded = true;
    if (QWidget *w = window())
        w->setWindowTitle(Translate(QStringLiteral("OrvelClient*ItineraryData*CSOffline*History"), QStringLiteral("Historia"))
                          + QStringLiteral(" - ") + objectName);
    // 5. The first record before and after the build.
    RecordGridControl *grid = m_window ? m_window->RecordGridCtl() : nullptr;
    if (grid)
        grid->SetCurrentRow(1);
    CreateAlarmListActionExecute(this);
    if (grid)
        grid->SetCurrentRow(1);
    if (m_window && m_window->GraphPageControl)
        m_window->GraphPageControl->setCurrentWidget(m_window->ChartPage(SpeedChart));
    // 6. Fuel and temperature pages only with such sensors in the records.
    if (m_window) {
        m_window->ShowChartPage(FuelChart, AlarmDb.GetSensorCount(13) > 0);
        m_window->ShowChartPage(TemperatureChart, AlarmDb.GetSensorCount(12) > 0);
        m_window->update();
    }
    // 7. Fillings points.
    if (Charts)
        Charts->AfterLoad();
    // 8. The date limits start at the charted range; without charts, at the
    // records' own range.
    double first = 0;
    double last = 0;
    bool range = Charts && Charts->SpeedSeriesRange(first, last);
    if (!range && AlarmDb.GetMaxId() > 0) {
        first = AlarmDb.GetTime(0);
        last = AlarmDb.GetTime(AlarmDb.GetMaxId() - 1);
        range = true;
    }
    if (range) {
        FilterDialog->SetFrom(first);
        FilterDialog->SetTo(last);
    }
    // 9.
    UpdateChartValue();
    if (m_window) {
        if (m_window->MapPage)
            m_window->MapPage->MapRefresh();
        m_window->FormResize();
        if (IRecordTrackControl *trips = m_window->GetTrackGridControl())
            trips->Refresh();
        // The trip grid goes to the trip of the record the grid is on.
        if (grid)
            grid->AnnounceCurrent();
    }
}

// ---------------------------------------------------------------- build

void TItineraryModule::ApplyDateFilter()
{
    AlarmDb.ResetFilter();
    if (FilterDialog->DateFilterFrom->isChecked())
        AlarmDb.SetFilterFrom(FilterDialog->GetFrom());
    if (FilterDialog->DateFilterTo->isChecked())
        AlarmDb.SetFilterTo(FilterDialog->GetTo());
}

void TItineraryModule::ApplyFilter()
{
    FilterDialog->ApplyFilter(AlarmDb);
}

void TItineraryModule::CreateAlarmListActionExecute(QObject *)
{
    // 1. The progress window, only for a window on screen.
    const bool visible = m_window && m_window->isVisible() && GenerProgressForm;
    if (visible) {
        progress(0);
        GenerProgressForm->show();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // 2. The charts are made once.
    if (Charts && !m_chartsCreated) {
        Charts->CreateCharts();
        m_chartsCreated = true;
    }
    // 4. The charts see the records inside the date limits.
    ApplyDateFilter();
    AlarmDb.CountFiltered();
    AlarmDb.Prepare();
    AlarmDb.ApplyFuelEvents(Tracks);
    progress(15);
    // 3., 5., 6.
    if (Charts)
        Charts->BuildCharts([this](int p) { progress(p); });
    // 7. The grid and the trace see the whole filter.
    ApplyFilter();
    // 8.
    if (Charts) {
        AlarmDb.First();
        if (!AlarmDb.Eof())
            Charts->PlaceCursorLines(AlarmDb.GetTimeCurrent());
    }
    // 9.
    if (m_window && m_window->RecordGridCtl())
        m_window->RecordGridCtl()->Refresh();
    CreateTrace(true);
    ShowAlarmActionExecute(this);
    UpdateChartValue();
    // 10. Left with the date limits alone.
    ApplyDateFilter();
    // 11.
    if (Charts)
        Charts->ResetChartAxes();
    // 12.
    progress(100);
    if (visible)
        GenerProgressForm->hide();
    if (m_window) {
        if (m_window->MapPage)
            m_window->MapPage->MapRefresh();
        if (IRecordTrackControl *trips = m_window->GetTrackGridControl())
            trips->Refresh();
        // 13. The record grid kept its record through the refill (step 9
        // followed it); the other views now hear of it, as after a click.
        if (RecordGridControl *grid = m_window->RecordGridCtl())
            grid->AnnounceCurrent();
    }
}

void TItineraryModule::UpdateChartValue()
{
    if (Charts)
        Charts->UpdateChartValue();
}

// ---------------------------------------------------------------- following

QString TItineraryModule::MarkerPicture(bool positionValid, int direction, int speed, int iconType)
{
    static const char *const eighths[] = {"GREEN_CAR_NN", "GREEN_CAR_NE", "GREEN_CAR_EE", "GREEN_CAR_SE",
                                          "GREEN_CAR_SS", "GREEN_CAR_SW", "GREEN_CAR_WW", "GREEN_CAR_NW"};
    QString picture;
    if (!positionValid) {
        picture = QStringLiteral("RED_CAR_00");
    } else {
        const int q = direction / 45;
        if (q >= 0 && q < 8)
            picture = QString::fromLatin1(eighths[q]);
        if (speed < 7)
            picture = QStringLiteral("GREEN_CAR_00");
    }
    if (picture.isEmpty())
        picture = QStringLiteral("GREEN_CAR_00");
    if (iconType == 1)
        picture += QStringLiteral("_3D");
    return picture;
}

void TItineraryModule::ShowAlarmActionExecute(QObject *)
{
    RecordGridControl *grid = m_window ? m_window->RecordGridCtl() : nullptr;
    if (!grid || grid->CurrentRow() == 0)
        return;
    const int index = grid->CurrentRecordIndex();
    if (index < 0 || !AlarmDb.SetCursor(index))
        return;
    // Only data records move the map.
    if (RecordType::CategoryOf(AlarmDb.GetRecordTypeCurrent()) != RecordType::CategoryData)
        return;
    MapPageControlPanelFactory *map = m_window->MapPage;
    if (map) {
        map->DisableDisplay();
        if (!AlarmDb.HasGpsStatusCurrent()) {
            map->SetIsVisiblePoint(false);
        } else {
            const QByteArray picture = MarkerPicture(AlarmDb.IsPositionValidCurrent(), AlarmDb.GetDirectionCurrent(),
                                                     AlarmDb.GetSpeedCurrent(), HistorySettings::Get().mapIconType)
                                           .toLatin1();
            map->SetVisiblePointStyle(picture.constData(), false);
            const MapPoint position = AlarmDb.GetPositionCurrent();
            map->SetVisiblePoint(position);
            map->SetIsVisiblePoint(true);
            // While the map's popup is open the view holds still: the map's
            // own items (a zoom, a push-pin, a navigation point) take the
            // place under the pixel the popup was opened at.
            const QMenu *popup = m_window->MapPanel ? m_window->MapPanel->PopupMenu() : nullptr;
            const bool holdView = popup && popup->isVisible();
            const bool autoScale =
                TraceOptionsForm && TraceOptionsForm->AutoScale && TraceOptionsForm->AutoScale->isChecked();
            if (!holdView && autoScale)
                map->SetBestScale(position);
            else if (!holdView && AlarmDb.IsPositionValidCurrent() && m_window->MapPanel)
                m_window->MapPanel->CheckInMapGps(position);
        }
        map->EnableDisplay();
    }
    FollowCurrentRecord();
}

void TItineraryModule::FollowCurrentRecord()
{
    RecordGridControl *grid = m_window ? m_window->RecordGridCtl() : nullptr;
    if (!grid)
        return;
    const int row = grid->CurrentRow();
    if (grid->Model()->CellText(row, 1).isEmpty())
        return;
    const int index = grid->Model()->RecordIndexOfRow(row);
    if (!AlarmDb.SetCursor(index))
        return;
    const double t = AlarmDb.GetTimeCurrent();
    // The GPS emulator takes the followed record; it sends it only while the
    // main window's emulation runs.
    if (m_gpsEmulation) {
        const MapPoint position = AlarmDb.GetPositionCurrent();
        m_gpsEmulation->BeginRead();
        m_gpsEmulation->SetPosition(position.x, position.y);
        m_gpsEmulation->SetSpeed(AlarmDb.GetSpeedCurrent());
        m_gpsEmulation->SetCourse(AlarmDb.GetDirectionCurrent());
        m_gpsEmulation->SetValid(AlarmDb.IsPositionValidCurrent());
        m_gpsEmulation->EndRead();
    }
    if (Charts)
        Charts->FollowRecord(t, index);
    UpdateChartValue();
}

bool TItineraryModule::SelectRecord(int recordIndex)
{
    RecordGridControl *grid = m_window ? m_window->RecordGridCtl() : nullptr;
    if (!grid)
        return false;
    const int row = grid->Model()->RowOfRecordIndex(recordIndex);
    if (row < 1)
        return false;
    grid->SetCurrentRow(row);
    return true;
}

// ---------------------------------------------------------------- details and close

void TItineraryModule::ShowAlarmDetailsActionExecute(QObject *)
{
    RecordGridControl *grid = m_window ? m_window->RecordGridCtl() : nullptr;
    if (AlarmDb.CountFiltered() == 0 || !grid || !AlarmDb.SetCursor(grid->CurrentRecordIndex()))
        return;
    const DbRecData record = AlarmDb.GetRecordCurrent();
    QWidget *panel = VclIbRecord::CreatePanel(Object, record, nullptr);
    if (detailsRunner())
        detailsRunner()(panel, record);
    else
        showDetailsPlainly(panel, record);
}

void TItineraryModule::CloseDataFileActionExecute(QObject *)
{
    m_dataLoaded = false;
    if (QWidget *w = window())
        w->setWindowTitle(Translate(QStringLiteral("OrvelClient*ItineraryData*BaseStation"), QStringLiteral("Stacja bazowa "))
                          + QStringLiteral(" CS"));
}

// ---------------------------------------------------------------- record commands

TItineraryModule::ChosenRecord TItineraryModule::ChooseRecord(int index)
{
    ChosenRecord chosen;
    if (index < 0 || index >= AlarmDb.GetMaxId())
        return chosen;
    const DbRecData &record = AlarmDb.GetRecord(index);
    chosen.index = index;
    chosen.id = record.RECID;
    chosen.isBreak = record.RECTYPE == RecordType::KindBreak;
    chosen.utcTime = AlarmDb.GetUtcTime(index);
    return chosen;
}

int TItineraryModule::FindChosen(const ChosenRecord &chosen)
{
    if (!chosen.IsValid())
        return -1;
    const auto same = [&](int i) {
        const DbRecData &record = AlarmDb.GetRecord(i);
        return record.RECID == chosen.id && (record.RECTYPE == RecordType::KindBreak) == chosen.isBreak
               && AlarmDb.GetUtcTime(i) == chosen.utcTime;
    };
    // Where it was chosen, unless the records were loaded anew since.
    const int n = AlarmDb.GetMaxId();
    if (chosen.index < n && same(chosen.index))
        return chosen.index;
    for (int i = 0; i < n; ++i)
        if (same(i))
            return i;
    return -1;
}

int TItineraryModule::listedChosen(const ChosenRecord &chosen)
{
    if (!chosen.IsValid())
        return -1;
    const int index = FindChosen(chosen);
    const RecordGridControl *grid = m_window ? m_window->RecordGridCtl() : nullptr;
    if (index >= 0 && grid && grid->Model()->RowOfRecordIndex(index) > 0)
        return index;
    // The item was offered for a record the user saw; doing nothing at all
    // would look like a command that failed unseen.
    Prompt::message(Prompt::Icon::Information, QString(),
                    Translate(QStringLiteral("OrvelClient*ItineraryData*RecordGone"),
                              QStringLiteral("Rekordu nie ma już na liście.")));
    return -1;
}

bool TItineraryModule::DeleteCurrentRecord(const ChosenRecord &chosen)
{
    const int index = listedChosen(chosen);
    return index >= 0 && DeleteRecord(index);
}

bool TItineraryModule::RestoreCurrentRecord(const ChosenRecord &chosen)
{
    const int index = listedChosen(chosen);
    return index >= 0 && RestoreRecord(index);
}

// The date filter's limits from a record: one limit is the record's time,
// the other the first or last record that passes the database's present
// filter (the date limits the build left), both are ticked, and the window
// is rebuilt from its first row.
void TItineraryModule::setFilterLimit(int index, bool start)
{
    RecordGridControl *grid = m_window ? m_window->RecordGridCtl() : nullptr;
    if (!grid || !AlarmDb.SetCursor(index))
        return;
    if (start) {
        FilterDialog->SetFrom(AlarmDb.GetTimeCurrent());
        AlarmDb.Last();
        if (!AlarmDb.Eof())
            FilterDialog->SetTo(AlarmDb.GetTimeCurrent());
    } else {
        FilterDialog->SetTo(AlarmDb.GetTimeCurrent());
        AlarmDb.First();
        if (!AlarmDb.Eof())
            FilterDialog->SetFrom(AlarmDb.GetTimeCurrent());
    }
    FilterDialog->DateFilterFrom->setChecked(true);
    FilterDialog->DateFilterTo->setChecked(true);
    grid->SetCurrentRow(1);
    CreateAlarmListActionExecute(this);
    grid->GridClick();
    m_window->update();
}

void TItineraryModule::SetFilterFromCurrent(const ChosenRecord &chosen)
{
    const int index = listedChosen(chosen);
    if (index >= 0)
        setFilterLimit(index, true);
}

void TItineraryModule::SetFilterToCurrent(const ChosenRecord &chosen)
{
    const int index = listedChosen(chosen);
    if (index >= 0)
        setFilterLimit(index, false);
}

std::optional<double> TItineraryModule::DayOfRow(int row) const
{
    if (row < 0 || size_t(row) >= DayEnds.size())
        return std::nullopt;
    // The row's day starts one day before the midnight that ends it.
    return DayEnds[size_t(row)] - 1.0;
}

void TItineraryModule::SetFilterToDay(double dayStart)
{
    FilterDialog->SetFrom(dayStart);
    FilterDialog->SetTo(dayStart + 0.9999999);
    FilterDialog->DateFilterFrom->setChecked(true);
    FilterDialog->DateFilterTo->setChecked(true);
    CreateAlarmListActionExecute(this);
}

bool TItineraryModule::DeleteRecord(int index)
{
    return changeRecord(index, true);
}

bool TItineraryModule::RestoreRecord(int index)
{
    return changeRecord(index, false);
}

bool TItineraryModule::changeRecord(int index, bool deleted)
{
    if (!AlarmDb.SetCursor(index) || AlarmDb.GetRecordTypeCurrent() == RecordType::KindBreak)
        return false;
    try {
        if (deleted)
            AlarmDb.DeleteCurrent();
        else
            AlarmDb.RestoreCurrent();
    } catch (const Exception &e) {
        // The server could not be told (the link is down); the record keeps
        // the mark it had, and the notice has been shown already. The error
        // ends here instead of unwinding through the window's event.
        Prompt::showException(e.Message());
    }
    return true;
}
