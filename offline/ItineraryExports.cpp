// The data module's exports and summary report: the filter dialog's settings
// go to the record database, then the plain writers (RecordExport,
// ItineraryStat) do the work and the failures become message boxes here.
#include "offline/ItineraryData.h"

#include "common/Translator.h"
#include "mapui/VclMapFramePanel.h"
#include "offline/CSOfflineDlg.h"
#include "offline/FilterDlg.h"
#include "offline/ItineraryStat.h"
#include "offline/RecordExport.h"
#include "platform/Prompt.h"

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
