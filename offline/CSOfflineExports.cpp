// The history window's export and summary-report commands: a save dialog
// for the file name, then the data module (records and trips files, the
// report body) or the recorder image writer. A cancelled dialog ends the
// command.
#include "offline/CSOfflineDlg.h"

#include "common/FileFailure.h"
#include "common/TextUtil.h"
#include "common/Translator.h"
#include "common/ui/FileDialogs.h"
#include "common/ui/WwwForm.h"
#include "offline/ExportText.h"
#include "offline/ItineraryData.h"
#include "offline/RecordTrackDatabase.h"
#include "offline/ItineraryStat.h"
#include "offline/Recorder.h"
#include "platform/Prompt.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QUrl>

namespace {

const QString KeyPrefix = QStringLiteral("OrvelClient*CSOfflineForm*");

TCSOfflineForm::SaveDialogRunner &saveDialogRunner()
{
    static TCSOfflineForm::SaveDialogRunner runner = [](QFileDialog &dialog) {
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    return runner;
}

TCSOfflineForm::FileOpener &fileOpener()
{
    static TCSOfflineForm::FileOpener opener = [](const QString &fileName) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
    };
    return opener;
}

TCSOfflineForm::ReportViewer &reportViewer()
{
    static TCSOfflineForm::ReportViewer viewer = [](const QString &caption, const QString &fileName) {
        TWwwForm browser;
        browser.setWindowTitle(caption);
        browser.CppWebBrowser->Navigate(fileName.left(1024));
        browser.exec();
    };
    return viewer;
}

// The window's save dialog of that name, made once; asks before it
// overwrites a file.
QFileDialog *saveDialog(QWidget *window, QFileDialog *&dialog, const char *name)
{
    if (!dialog) {
        dialog = new QFileDialog(window);
        dialog->setObjectName(QLatin1String(name));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
        FileDialogs::KeepOnScreen(dialog);
    }
    return dialog;
}

QString askFileName(QFileDialog *dialog, const QString &filter, const char *suffix)
{
    dialog->setNameFilter(filter);
    dialog->setDefaultSuffix(QLatin1String(suffix));
    return saveDialogRunner()(*dialog);
}

} // namespace

void TCSOfflineForm::SetSaveDialogRunner(SaveDialogRunner runner)
{
    saveDialogRunner() = std::move(runner);
}

void TCSOfflineForm::SetFileOpener(FileOpener opener)
{
    fileOpener() = std::move(opener);
}

void TCSOfflineForm::SetReportViewer(ReportViewer viewer)
{
    reportViewer() = std::move(viewer);
}

void TCSOfflineForm::ExportMenuClick()
{
    const QString file = askFileName(saveDialog(this, AscSaveDialog, "AscSaveDialog"),
                                     QStringLiteral("Ascii files (*.asc)"), "asc");
    if (!file.isEmpty())
        Module()->SaveAutorouteFile(file);
}

void TCSOfflineForm::ExelExportMenuClick()
{
    const QString file = askFileName(saveDialog(this, CsvSaveDialog, "CsvSaveDialog"),
                                     QStringLiteral("Csv files (*.csv)"), "csv");
    if (!file.isEmpty())
        Module()->SaveCsvFile(file);
}

void TCSOfflineForm::TraceExportMenuClick()
{
    const QString file = askFileName(saveDialog(this, CsvSaveDialog, "CsvSaveDialog"),
                                     QStringLiteral("Csv files (*.csv)"), "txt");
    if (!file.isEmpty())
        Module()->SaveTripsCsvFile(file);
}

void TCSOfflineForm::GoogleEarth1Click()
{
    const QString file = askFileName(saveDialog(this, CsvSaveDialog, "CsvSaveDialog"),
                                     QStringLiteral("Google Earth (*.kml *.KML)"), "kml");
    if (file.isEmpty())
        return;
    // The globe viewer gets the file when it was written (not an older one
    // a failed save left at the name); the user learns when no viewer took
    // it (the file stays written).
    if (Module()->SaveKmlFile(file) && !fileOpener()(file))
        Prompt::message(Prompt::Icon::Warning, QString(),
                        Translate(KeyPrefix + QStringLiteral("CannotOpenKml"),
                                  QStringLiteral("Plik został zapisany, ale nie można go otworzyć - brak programu "
                                                 "do przeglądania plików KML:"))
                            + QStringLiteral("\n") + QDir::toNativeSeparators(file));
}

void TCSOfflineForm::SaveVelkorMenuClick()
{
    const QString file = askFileName(saveDialog(this, RecorderSaveDialog, "RecorderSaveDialog"),
                                     QStringLiteral("Recorder files (*.rec)"), "rec");
    if (file.isEmpty())
        return;
    const RecorderExport::Result result = RecorderExport::Save(Module()->AlarmDb, GetObjectName(), file, TextUtil::Now());
    if (result.saved) {
        // What the name lost in the image is told with the count.
        Prompt::message(result.losses.IsEmpty() ? Prompt::Icon::None : Prompt::Icon::Warning, QString(),
                        RecorderExport::SavedMessage(result));
    } else {
        // A failed save is told, not passed over in silence; the file at
        // the name is as it was.
        Prompt::message(Prompt::Icon::Warning, QString(),
                        ExportText::WithReason(Translate(KeyPrefix + QStringLiteral("SaveRecorderError"),
                                                         QStringLiteral("Błąd w trakcie zapisywania danych do pliku!")),
                                               result.failure));
    }
}

void TCSOfflineForm::GeneralInfoMenuClick()
{
    const QString folder = SummaryReport::ReportFolder();
    QString failure;
    const QString file = SummaryReport::TemporaryFileName(&failure);
    QString body;
    Module()->BuildSummaryReport(body);
    if (file.isEmpty() || !SummaryReport::WriteFile(file, folder, body, &failure)) {
        // The file (or the folder) and the system's reason under the message.
        Prompt::message(Prompt::Icon::Warning, QString(),
                        FileFailure::WithReason(Translate(KeyPrefix + QStringLiteral("CannotCreateFile"),
                                                          QStringLiteral("Nie można utworzyć pliku !")),
                                                failure));
        return;
    }
    reportViewer()(Translate(KeyPrefix + QStringLiteral("Reports"), QStringLiteral("Raport zbiorczy")), file);
}

void TCSOfflineForm::TraceReportMenuClick()
{
    // The trip grid writes the report at every refill; the window shows it.
    reportViewer()(Translate(KeyPrefix + QStringLiteral("Reports"), QStringLiteral("Raport zbiorczy")),
                   Hub()->GetTraceFileName());
}
