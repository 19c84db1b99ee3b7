// The data module's exports and summary report: the filter dialog's settings
// go to the record database, then the plain writers (RecordExport,
// ItineraryStat) do the work and the failures become message boxes here.
// Also the day grid's click of the working-time page.
#include "offline/ItineraryData.h"

#include "common/Translator.h"
#include "mapui/VclMapFramePanel.h"
#include "offline/CSOfflineDlg.h"
#include "offline/FilterDlg.h"
#include "offline/ItineraryStat.h"
#include "offline/RecordExport.h"
#include "offline/RecordGridControl.h"
#include "platform/Prompt.h"

#include <QTableWidget>

namespace {

// Tells the user how an export ended (nothing when it went well).
void report(RecordExport::Status status)
{
    using RecordExport::Status;
    if (status == Status::CannotCreate)
        Prompt::message(Prompt::Icon::Warning, QString(),
                        Translate(QStringLiteral("OrvelClient*ItineraryData*Cannotcreatefile"),
                                  QStringLiteral("Nie można utworzyć pliku !")));
    else if (status == Status::WriteError)
        Prompt::message(Prompt::Icon::Warning, QString(),
                        Translate(QStringLiteral("OrvelClient*ItineraryData*SaveFileError"),
                                  QStringLiteral("Błąd w trakcie zapisywania danych do pliku!")));
}

double correctionDays()
{
    return AlarmDatabase::GetSettings().gpsTimeCorrection / 24.0;
}

} // namespace

void TItineraryModule::SaveCsvFile(const QString &fileName)
{
    ApplyFilter();
    report(RecordExport::SaveRecordsCsv(fileName, AlarmDb, m_objectName, CsvSettings::Read()));
}

void TItineraryModule::SaveAutorouteFile(const QString &fileName)
{
    ApplyFilter();
    report(RecordExport::SaveAutoroute(fileName, AlarmDb, m_objectName));
}

void TItineraryModule::SaveKmlFile(const QString &fileName)
{
    ApplyFilter();
    // The viewer opens where the window's own map looks.
    const MapPoint centre = m_window && m_window->MapPanel ? m_window->MapPanel->GetCenterGps() : MapPoint(0, 0);
    report(RecordExport::SaveKml(fileName, AlarmDb, centre));
}

void TItineraryModule::SaveTripsCsvFile(const QString &fileName)
{
    ApplyFilter();
    const RecordExport::Status status = RecordExport::SaveTripsCsv(fileName, Tracks, correctionDays(), CsvSettings::Read());
    AlarmDb.First();
    report(status);
}

void TItineraryModule::BuildSummaryReport(QString &document)
{
    const RecordFilterSettings filter = FilterDialog ? FilterDialog->GetSettings() : RecordFilterSettings();
    ItineraryStat stat(&AlarmDb, &Tracks, &filter, &Variant, correctionDays(), PeriodFrom, PeriodTo);
    stat.WriteXml(m_objectName, document, std::vector<int>(DriverIds.begin(), DriverIds.end()));
}

void TItineraryModule::SelectDay()
{
    if (!Charts || Charts->DayPointCount() == 0 || !m_window) {
        RecordGridGuard = false;
        return;
    }
    const int r = m_window->DayStringGrid ? m_window->DayStringGrid->currentRow() : -1;
    if (r < 0 || r >= Charts->DayPointCount()) {
        RecordGridGuard = false;
        return;
    }
    Charts->HighlightDayPoint(r);
    const double d = Charts->DayPointX(r);
    // The day comes to the middle of the view at the same zoom.
    double minimum = 0;
    double maximum = 0;
    if (Charts->WorkingTimeAxisRange(minimum, maximum) && (d > maximum || d < minimum)) {
        const double w = maximum - minimum;
        Charts->SetWorkingTimeAxisRange(d - w / 2, d + w / 2);
    }
    RecordGridControl *grid = m_window->RecordGridCtl();
    if (grid && AlarmDb.SetCursor(grid->Model()->RecordIndexOfRow(grid->CurrentRow()))) {
        const double t = AlarmDb.GetTimeCurrent();
        if ((t < d || t > d + 1) && grid->RowCount() > 1 && !RecordGridGuard) {
            // The record grid's handler leaves the day grid alone this once.
            DayGridGuard = true;
            grid->SetCurrentRow(1);
        }
    }
    RecordGridGuard = false;
}
