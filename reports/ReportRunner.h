#pragma once
// The server reports of the main window's "Raporty" menu. One run is one
// modal sequence on the GUI thread:
//
//   parameter dialog (objects and groups, or drivers; period; CSV file)
//     -> [private-driving report: the private-time dialog]
//     -> GET_REPORT through the connection, blocking wait
//     -> temporary XML file: declaration, stylesheet reference, answer
//     -> browser window (TWwwForm) shows it through the stylesheet
//     -> after it closes: CSV copy when a file name was given
//     -> temporary file deleted.
//
// Nothing is kept between runs. The stylesheets are installed files: the
// folder Reports/<language>/ of the installation directory (InstallDir,
// made absolute against the working directory, since the report file lies
// in a temporary folder), found by the browser window without regard to
// letter case.
//
// Registry values (client key, read at every run): TmpDir (folder of the
// report file; empty: the program's private temporary folder), InstallDir,
// LanguageName (default "pl", also when empty).

#include <QByteArray>
#include <QList>
#include <QString>

class CSConnection;
class TReportPrivateTimeForm;

class ReportRunner
{
public:
    struct Context
    {
        // Null: CSConnection::Instance() at each run.
        CSConnection *connection = nullptr;
        // The process-wide GpsTimeCorrection, hours.
        double gpsTimeCorrection = 0;
        // The one private-time dialog (null: the global one).
        TReportPrivateTimeForm *privateTime = nullptr;
    };

    explicit ReportRunner(const Context &context);

    // "Raport zbiorczy": asks whether fuel drains count in the usage (Yes:
    // "report01.xsl", No: "report14.xsl", Cancel: nothing), then runs it.
    void GeneralReportCommand();
    // The generic run of a report type through its stylesheet.
    void RunReport(const QString &reportType, const QString &stylesheet);
    void RunGeneralReport(const QString &stylesheet);
    void RunDriversReport();
    void RunPrivateTimeReport();

    // ---- pieces of a run ----
    // Whole hours of the time correction, the fraction dropped toward zero.
    static int CorrectionHours(double gpsTimeCorrection);
    // The stylesheet reference written into the report file: InstallDir
    // (absolute), "\Reports\", the language, "\", "\" and the file name.
    static QString StylesheetReference(const QString &installDir, const QString &language, const QString &stylesheet);
    // The report file's content: the declaration line, the stylesheet
    // instruction (when reference is not empty), the answer up to its first
    // NUL byte and a line break; CR LF line breaks.
    static QByteArray ReportFileText(const QString &reference, const QByteArray &answer);
    // Creates a new empty file with a unique name starting with prefix in
    // folder (empty folder: the program's private temporary folder); empty when it
    // cannot be created, and failure then receives the folder and the reason.
    static QString CreateReportFile(const QString &folder, const QString &prefix, QString *failure = nullptr);

    // The file the last run showed (already deleted); for tests.
    QString LastReportFile() const { return m_lastFile; }

private:
    enum class Request { Generic, General, Private };
    void runObjects(Request request, const QString &reportType, const QString &stylesheet);
    CSConnection *connection() const;
    // Writes and shows the report file. False (the box shown, with the
    // file's name and the reason: failure when no file was made) when the
    // file could not be created or written.
    bool showAnswer(const QByteArray &answer, const QString &file, const QString &reference, const QString &caption,
                    const QString &cannotCreate, const QString &failure);

    Context m_context;
    QString m_lastFile;
};
