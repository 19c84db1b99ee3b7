/*
 * Runs the object, private-time and drivers reports. A chooser dialog gives the ids and the
 * period, the server connection returns the answer, and the answer is written as an XML file
 * pointing at a stylesheet and shown in a modal browser. When the dialog named a CSV file, a CSV
 * copy is saved after the browser closes. CreateReportFile first makes an empty report file,
 * showAnswer replaces it whole, and the run removes it once the report has been shown or has
 * failed to show. The private-time dialog comes from the context or the program-wide instance, so
 * its settings outlive a single run.
 */
#include "reports/ReportRunner.h"

#include "common/ClientStartup.h"
#include "common/FileFailure.h"
#include "common/ReportStylesheets.h"
#include "common/TextUtil.h"
#include "common/Translator.h"
#include "common/WinRegistry.h"
#include "common/ui/WwwForm.h"
#include "connection/CSConnection.h"
#include "platform/Prompt.h"
#include "platform/PrivateTempFolder.h"
#include "platform/ReplacedFile.h"
#include "reports/RepChooseDriverDlg.h"
#include "reports/RepChooseObjectsDlg.h"
#include "reports/ReportCsv.h"
#include "reports/ReportPrivateTimeDlg.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryFile>

#include <cerrno>
#include <cmath>
#include <memory>

namespace {

// The translation key is read as Latin-1 and the default as UTF-8, so the Polish letters in the
// source strings survive.
QString tr(const char *key, const char *polish)
{
    return Translate(QLatin1String(key), QString::fromUtf8(polish));
}

void warn(const QString &text)
{
    Prompt::message(Prompt::Icon::Warning, QString(), text);
}

// Every run reads TmpDir and InstallDir from the client key anew through this.
QString setting(const char *name, const QString &defaultValue)
{
    return WinRegistry::ReadString(ClientStartup::ClientKey, QLatin1String(name), defaultValue);
}

// A date picker's day as a day-based date-time at midnight.
double dayOf(const QDateEdit *edit)
{
    const QDate d = edit->date();
    return TextUtil::ToDateTime(uint16_t(d.year()), uint16_t(d.month()), uint16_t(d.day()), 0, 0, 0, 0);
}

// Everything from the first NUL byte on is dropped, and an answer without one passes whole. Both
// the report file and the CSV copy use the cut answer.
QByteArray upToNul(const QByteArray &data)
{
    const qsizetype nul = data.indexOf('\0');
    return nul < 0 ? data : data.left(nul);
}

QString cannotCreateFile()
{
    return tr("OrvelClient*CSGroupForm*CannotCreateFile", "Nie można utworzyć pliku !");
}

} // namespace

ReportRunner::ReportRunner(const Context &context) : m_context(context) {}

CSConnection *ReportRunner::connection() const
{
    // A context without its own connection uses the shared instance. Both runs check the result
    // for null and treat null as a communication error.
    return m_context.connection ? m_context.connection : CSConnection::Instance();
}

int ReportRunner::CorrectionHours(double gpsTimeCorrection)
{
    // Whole hours are taken toward zero: 2.9 gives 2 and -1.5 gives -1.
    return int(std::trunc(gpsTimeCorrection));
}

QString ReportRunner::StylesheetReference(const QString &installDir, const QString &language, const QString &stylesheet)
{
    return ReportStylesheets::Reference(installDir, language, stylesheet);
}

QByteArray ReportRunner::ReportFileText(const QString &reference, const QByteArray &answer)
{
    // The file holds the declaration, then the stylesheet instruction only when a reference
    // exists, then the answer up to its first NUL, then CR LF.
    QByteArray out = "<?xml version=\"1.0\" encoding =\"UTF-8\"?>\r\n";
    if (!reference.isEmpty())
        out += "<?xml-stylesheet type=\"text/xsl\" href=\"" + reference.toUtf8() + "\"?>";
    out += upToNul(answer);
    out += "\r\n";
    return out;
}

QString ReportRunner::CreateReportFile(const QString &folder, const QString &prefix, QString *failure)
{
    // An empty folder setting falls back to the private temp folder. When that is empty too, the
    // failure text names the system temp path with ENOENT.
    const QString dir = folder.isEmpty() ? PrivateTempFolder::Path() : folder;
    const auto failed = [failure](const QString &path, const QString &reason) {
        if (failure)
            *failure = FileFailure::FailureText(path, false, reason);
        return QString();
    };
    if (dir.isEmpty())
        return failed(QDir::tempPath(), qt_error_string(ENOENT));
    // A path that exists but is not a folder reports ENOTDIR, and a missing one reports ENOENT.
    if (!QFileInfo(dir).isDir())
        return failed(dir, qt_error_string(QFileInfo::exists(dir) ? ENOTDIR : ENOENT));
    QTemporaryFile file(QDir(dir).filePath(prefix + QStringLiteral("XXXXXX.xml")));
    // The empty file must outlive this object so showAnswer can replace it. The empty return is
    // the only sign of failure, and a null failure pointer simply drops the reason.
    file.setAutoRemove(false);
    if (!file.open())
        return failed(dir, file.errorString());
    return file.fileName();
}

bool ReportRunner::showAnswer(const QByteArray &answer, const QString &fileName, const QString &reference,
                              const QString &caption, const QString &cannotCreate, const QString &failure)
{
    // The report replaces the empty file made by CreateReportFile whole,
    // never through a link put in its place (TmpDir may be a folder others
    // can write to); a write that fails (a full folder) is told as a file
    // that cannot be made, with the file's name and the reason, and
    // nothing is shown.
    if (fileName.isEmpty()) {
        warn(FileFailure::WithReason(cannotCreate, failure));
        return false;
    }
    ReplacedFile file(fileName, ReplacedFile::NewFile::Private);
    const QByteArray text = ReportFileText(reference, answer);
    if (!file.open() || file.write(text) != text.size() || !file.commit()) {
        warn(FileFailure::WithReason(cannotCreate, FileFailure::FailureText(file)));
        return false;
    }
    m_lastFile = fileName;

    // The browser is modal, so the caller's CSV save and file removal wait until the user closes
    // it.
    auto browser = std::make_unique<TWwwForm>(nullptr);
    browser->setWindowTitle(caption);
    browser->CppWebBrowser->Navigate(fileName);
    browser->exec();
    return true;
}

void ReportRunner::GeneralReportCommand()
{
    Prompt::Request question;
    question.icon = Prompt::Icon::Question;
    question.buttons = Prompt::Buttons::YesNoCancel;
    question.text = tr("OrvelClient*CSGroupForm*UsageWithEmptings",
                       "Czy spusty paliwa powinny być uwzględnine w zużyciu paliwa?");
    question.defaultAnswer = Prompt::Answer::Yes;
    // Yes, the default, selects report01.xsl and No selects report14.xsl. Cancel or closing the
    // box runs nothing.
    switch (Prompt::show(question)) {
    case Prompt::Answer::Yes: RunGeneralReport(QStringLiteral("report01.xsl")); break;
    case Prompt::Answer::No: RunGeneralReport(QStringLiteral("report14.xsl")); break;
    default: break;
    }
}

void ReportRunner::RunReport(const QString &reportType, const QString &stylesheet)
{
    runObjects(Request::Generic, reportType, stylesheet);
}

void ReportRunner::RunGeneralReport(const QString &stylesheet)
{
    runObjects(Request::General, QStringLiteral("GENERAL"), stylesheet);
}

void ReportRunner::RunPrivateTimeReport()
{
    runObjects(Request::Private, QStringLiteral("PRIVATE"), QStringLiteral("report10.xsl"));
}

void ReportRunner::runObjects(Request request, const QString &reportType, const QString &stylesheet)
{
    auto dialog = std::make_unique<TRepChooseObjectsForm>(nullptr);
    // Enabling Panel4, the CSV row, lets the user name a CSV file for this run.
    dialog->Panel4->setEnabled(true);
    dialog->FillLists();
    if (dialog->exec() != QDialog::Accepted)
        return;
    QList<int> ids;
    dialog->GetSelectedIds(ids);
    if (ids.isEmpty()) {
        warn(tr("OrvelClient*CSGroupForm*Report*NoObject", "Nie wybrano żadnego obiektu !"));
        return;
    }
    double from = dayOf(dialog->From);
    double to = dayOf(dialog->To);
    // The correction reaches the server three ways: as an argument for the general report, as
    // CORECTION inside the settings XML for the private one, and as a TIME_CORRECTION element for
    // the generic ones.
    const int hours = CorrectionHours(m_context.gpsTimeCorrection);

    QString extra;
    if (request == Request::Private) {
        TReportPrivateTimeForm *privateTime = m_context.privateTime ? m_context.privateTime : ReportPrivateTimeForm;
        if (!privateTime)
            return;
        // Adding 1 makes the To day part of the period, because SetPeriod stops before its end.
        // Cancelling the settings dialog ends the run without a request.
        privateTime->SetPeriod(from, to + 1);
        if (privateTime->exec() != QDialog::Accepted)
            return;
        // This is a copy, so CORECTION is never written back into the dialog's settings.
        ReportPrivateTimeDesc settings = privateTime->PrivateTime;
        settings.CORECTION = hours;
        extra = QString::fromUtf8(settings.ToXml());
        // The private-time rules work on whole days.
        from = std::trunc(from);
        to = std::trunc(to);
    } else if (request == Request::Generic) {
        extra = QStringLiteral("<TIME_CORRECTION>%1</TIME_CORRECTION>").arg(hours);
    }

    // Request runs the lambda. A null link, or any result other than Answered, shows one
    // communication error and stops before any file is made.
    CSConnection *link = connection();
    QByteArray answer;
    const QVector<int> idVector(ids.begin(), ids.end());
    const bool answered =
        link
        && link->Request(
               [&] {
                   if (request == Request::General)
                       return link->RequestGeneralReport(idVector, from, to, hours);
                   return link->RequestReport(reportType, idVector, from, to, extra);
               },
               answer) == CSConnection::RequestResult::Answered;
    if (!answered) {
        CSConnection::ShowCommunicationError();
        return;
    }

    QString failure;
    const QString file = CreateReportFile(setting("TmpDir", QString()), QStringLiteral("Orv"), &failure);
    const QString reference = StylesheetReference(setting("InstallDir", QString()),
                                                  ReportStylesheets::LanguageFromSettings(QStringLiteral("pl")), stylesheet);
    const QString caption = tr("OrvelClient*CSGroupForm*GeneralReport", "Raport zbiorczy");
    const QString cannotCreate = request == Request::Generic
                                     ? tr("OrvelClient*CSGroupForm*CannotCreateFile", "Nie można utworzyć pliku!")
                                     : cannotCreateFile();
    // On failure, the empty file left by CreateReportFile is removed; an empty name means none was
    // made.
    if (!showAnswer(answer, file, reference, caption, cannotCreate, failure)) {
        if (!file.isEmpty())
            QFile::remove(file);
        return;
    }

    const QString csv = dialog->CsvFile->text();
    if (!csv.isEmpty()) {
        // General and Private have fixed CSV kinds. For a generic report, the type must map to a
        // kind other than General or Drivers, and PRIVATE is refused on this path. Every other
        // case tells the user that saving is unavailable.
        ReportCsv::Kind kind;
        if (request == Request::General)
            ReportCsv::SaveAndReport(ReportCsv::Kind::General, upToNul(answer), csv);
        else if (request == Request::Private)
            ReportCsv::SaveAndReport(ReportCsv::Kind::Private, upToNul(answer), csv);
        else if (reportType != QLatin1String("PRIVATE") && ReportCsv::KindOfType(reportType, kind)
                 && kind != ReportCsv::Kind::General && kind != ReportCsv::Kind::Drivers)
            ReportCsv::SaveAndReport(kind, upToNul(answer), csv);
        else
            warn(tr("OrvelClient*CSGroupForm*CanNotSaveReport", "Zapis raportu nie dostępny!"));
    }
    // The report file is removed after the CSV step, whether or not a copy was asked for.
    QFile::remove(file);
}

void ReportRunner::RunDriversReport()
{
    // Unlike the object reports, the drivers report sends no time correction and no extra XML, and
    // it has a single CSV kind.
    auto dialog = std::make_unique<TRepChooseDriverForm>(nullptr);
    dialog->FillList();
    if (dialog->exec() != QDialog::Accepted)
        return;
    QList<int> ids;
    dialog->GetSelectedIds(ids);
    if (ids.isEmpty()) {
        warn(tr("OrvelClient*CSGroupForm*Report*NoDriver", "Nie wybrano żadnego kierowcy !"));
        return;
    }
    const double from = dayOf(dialog->From);
    const double to = dayOf(dialog->To);

    CSConnection *link = connection();
    QByteArray answer;
    const QVector<int> idVector(ids.begin(), ids.end());
    if (!link
        || link->Request([&] { return link->RequestDriversReport(idVector, from, to); }, answer)
               != CSConnection::RequestResult::Answered) {
        CSConnection::ShowCommunicationError();
        return;
    }

    // The drivers report's file lies in the system's temporary folder. Its
    // language folder defaults to "pl" like the other reports' (an empty
    // default would point the reference at a folder no installation has).
    QString failure;
    // An empty folder makes CreateReportFile use the private temp folder, so TmpDir plays no part
    // here.
    const QString file = CreateReportFile(QString(), QStringLiteral("rep"), &failure);
    const QString reference = StylesheetReference(setting("InstallDir", QString()),
                                                  ReportStylesheets::LanguageFromSettings(QStringLiteral("pl")),
                                                  QStringLiteral("report02.xsl"));
    if (!showAnswer(answer, file, reference, tr("OrvelClient*CSGroupForm*DriversReports", "Raport kierowców"),
                    cannotCreateFile(), failure)) {
        if (!file.isEmpty())
            QFile::remove(file);
        return;
    }
    const QString csv = dialog->CsvFile->text();
    if (!csv.isEmpty())
        ReportCsv::SaveAndReport(ReportCsv::Kind::Drivers, upToNul(answer), csv);
    QFile::remove(file);
}
