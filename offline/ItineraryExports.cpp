// The data module's exports and summary report: the filter dialog's settings
// go to the record database, then the plain writers (RecordExport,
// ItineraryStat) do the work and the failures become message boxes here.
// Also the day grid's click of the working-time page.
#include "offline/ItineraryData.h"

#include "common/Translator.h"
#include "mapui/VclMapFramePanel.h"
#include "offline/CSOfflineDlg.h"
#include "offline/ExportText.h"
#include "offline/FilterDlg.h"
#include "offline/ItineraryStat.h"
#include "offline/RecordExport.h"
#include "offline/RecordGridControl.h"
#include "platform/Prompt.h"

#include <QTableWidget>

namespace {

// Tells the user how an export ended: a failure with the file's name and
// the system's reason (the file at the name is as it was), or the texts
// the saved file could not take as they are; nothing when all went well.
bool report(RecordExport::Status status, const RecordExport::Details &details)
{
    using RecordExport::Status;
    if (status == Status::CannotCreate)
        Prompt::message(Prompt::Icon::Warning, QString(),
                        ExportText::WithReason(Translate(QStringLiteral("OrvelClient*ItineraryData*Cannotcreatefile"),
                                                         QStringLiteral("Nie można utworzyć pliku !")),
                                               details.failure));
    else if (status == Status::WriteError)
        Prompt::message(Prompt::Icon::Warning, QString(),
                        ExportText::WithReason(Translate(QStringLiteral("OrvelClient*ItineraryData*SaveFileError"),
                                                         QStringLiteral("Błąd w trakcie zapisywania danych do pliku!")),
                                               details.failure));
    else if (!details.losses.IsEmpty())
        Prompt::message(Prompt::Icon::Warning, QString(), details.losses.Message());
    return status == Status::Ok;
}

double correctionDays()
{
    return AlarmDatabase::GetSettings().gpsTimeCorrection / 24.0;
}

} // namespace

void TItineraryModule::SaveCsvFile(const QString &fileName)
{
    ApplyFilter();
    RecordExport::Details details;
    report(RecordExport::SaveRecordsCsv(fileName, AlarmDb, m_objectName, CsvSettings::Read(), &details), details);
}

void TItineraryModule::SaveAutorouteFile(const QString &fileName)
{
    ApplyFilter();
    RecordExport::Details details;
    report(RecordExport::SaveAutoroute(fileName, AlarmDb, m_objectName, &details), details);
}

bool TItineraryModule::SaveKmlFile(const QString &fileName)
{
    ApplyFilter();
    // The viewer opens where the window's own map looks.
    const MapPoint centre = m_window && m_window->MapPanel ? m_window->MapPanel->GetCenterGps() : MapPoint(0, 0);
    RecordExport::Details details;
    return report(RecordExport::SaveKml(fileName, AlarmDb, centre, &details), details);
}

void TItineraryModule::SaveTripsCsvFile(const QString &fileName)
{
    ApplyFilter();
    RecordExport::Details details;
    const RecordExport::Status status =
        RecordExport::SaveTripsCsv(fileName, Tracks, correctionDays(), CsvSettings::Read(), &details);
    AlarmDb.First();
    report(status, details);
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
