/*
 * Turns a server report answer, XML under a REPORT root, into CSV text in code page 1250 and
 * writes it to a file. Build writes the header its kind needs, then formats the report through a
 * per-kind function into a second Writer, and appends that body only when the whole answer was
 * read; an Exception keeps just the header and returns its message. Save writes Build's bytes
 * through a ReplacedFile and sorts the result into an Outcome. SaveAndReport reads the separator
 * and decimal point from the registry, calls Save and tells the user of failures and of replaced
 * characters.
 */
#include "reports/ReportCsv.h"

#include "common/ClientStartup.h"
#include "common/CsvDefaults.h"
#include "common/Exception.h"
#include "common/TextUtil.h"
#include "common/Translator.h"
#include "common/WinRegistry.h"
#include "platform/CodePage.h"
#include "platform/Prompt.h"
#include "platform/ReplacedFile.h"
#include "records/DeviceInputs.h"
#include "records/DeviceVersion.h"
#include "records/ServerXml.h"

#include <QDomElement>
#include <QStringList>

namespace ReportCsv {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Collects the lines of one copy. Every cell goes through the copy's text
// losses: what code page 1250 cannot hold, and a separator or a line break
// inside a cell, is replaced there and told once the copy is written.
class Writer
{
public:
    // Keeps references: the Format and the TextLosses must outlive the Writer.
    Writer(const Format &format, ExportText::TextLosses &losses) : m_format(format), m_losses(losses) {}

    // Cells each followed by the separator.
    void line(const QStringList &cells)
    {
        // With separator ';', cells a, b, c give "a;b;c;": a trailing separator before the CR LF.
        for (const QString &c : cells)
            m_text += cell(c) + m_format.separator;
        m_text += kCrLf;
    }
    // Cells with the separator between them only.
    void joined(const QStringList &cells)
    {
        QStringList held;
        for (const QString &c : cells)
            held << cell(c);
        // With separator ';', cells a, b, c give "a;b;c", with no trailing separator.
        m_text += held.join(m_format.separator) + kCrLf;
    }
    // Raw text goes in as it is, past the losses check.
    void raw(const QString &text) { m_text += text; }
    void empty() { m_text += kCrLf; }
    QString cell(const QString &text) { return m_losses.Held(text); }
    // The decimal point is set by TextUtil::ReplaceDecimalPoint only; the result still passes
    // through cell() once a line takes it.
    QString number(const QString &text) const { return TextUtil::ReplaceDecimalPoint(text, m_format.decimalPoint); }
    const QString &text() const { return m_text; }

private:
    const Format &m_format;
    ExportText::TextLosses &m_losses;
    QString m_text;
};

QString text(const QDomElement &parent, const char *name)
{
    return ServerXml::ChildText(parent, QLatin1String(name));
}

void title(Writer &w, const char *name)
{
    // A one-cell line, so a title too ends with the separator.
    w.line({QLatin1String(name)});
}

void period(Writer &w, const QDomElement &report)
{
    w.line({QStringLiteral("Period"), text(report, "FROM"), text(report, "TO")});
}

// The children of a ROW that carry an item: a text longer than two
// characters in their element `key` (the ROW's own CAR_NAME has none).
QList<QDomElement> items(const QDomElement &row, const char *key)
{
    QList<QDomElement> out;
    for (const QDomElement &e : ServerXml::Children(row))
        if (text(e, key).size() > 2)
            out.append(e);
    return out;
}

void generalHeader(Writer &w)
{
    QStringList cells = {QStringLiteral("Name"),       QStringLiteral("Distance"),  QStringLiteral("Working Time"),
                         QStringLiteral("Fillings"),   QStringLiteral("Emptings"),  QStringLiteral("Start fuel"),
                         QStringLiteral("Stop fuel"),  QStringLiteral("Fuel Usage"), QStringLiteral("Avg. Fuel Usage")};
    // Nine fixed columns and a distance and working-time pair for each of inputs 0 to 15: 41
    // columns in all.
    for (int i = 0; i < 16; ++i) {
        const QString name = DeviceInputs::GetInputName(i);
        cells << QStringLiteral("Distance ") + name << QStringLiteral("Working time ") + name;
    }
    w.joined(cells);
}

void general(Writer &w, const QDomElement &report)
{
    // Every child of REPORT is taken as a vehicle, whatever its tag.
    for (const QDomElement &car : ServerXml::Children(report)) {
        QStringList cells = {text(car, "CAR_NAME"),
                             w.number(text(car, "DISTANCE")),
                             text(car, "WORKING_TIME"),
                             w.number(text(car, "FILLINGS")),
                             w.number(text(car, "EMPTINGS")),
                             w.number(text(car, "START_FUEL")),
                             w.number(text(car, "STOP_FUEL")),
                             w.number(text(car, "FUEL_USAGE")),
                             w.number(text(car, "FUEL_AVG_USAGE"))};
        // Columns DISTANCE_INPUT0 to WORKINGTIME_INPUT15 line up with the header's input pairs 0
        // to 15.
        for (int n = 0; n < 16; ++n) {
            cells << w.number(ServerXml::ChildText(car, QStringLiteral("DISTANCE_INPUT%1").arg(n)))
                  << w.number(ServerXml::ChildText(car, QStringLiteral("WORKINGTIME_INPUT%1").arg(n)));
        }
        w.line(cells);
    }
}

void drivers(Writer &w, const QDomElement &report)
{
    for (const QDomElement &row : ServerXml::Children(report, "ROW")) {
        const QString driver = text(row, "DRIVER_NAME");
        // One line per CAR of the driver, each led by the driver's name.
        for (const QDomElement &car : ServerXml::Children(row, "CAR"))
            w.joined({driver, text(car, "CAR_NAME"), w.number(text(car, "DISTANCE")), text(car, "WORKING_TIME"),
                      w.number(text(car, "FUEL_AVG_USAGE")), w.number(text(car, "FUEL_USAGE"))});
        // The driver's total line leaves the two fuel columns empty.
        w.joined({driver, QStringLiteral("Total"), w.number(text(row, "DISTANCE")), text(row, "WORKING_TIME"),
                  QString(), QString()});
        // Four literal ';' whatever separator the format holds, outside the losses check.
        w.raw(QStringLiteral(";;;;") + kCrLf);
    }
}

void days(Writer &w, const QDomElement &report)
{
    title(w, "Daily report");
    period(w, report);
    w.empty();
    w.line({QStringLiteral("Object"), QStringLiteral("Date"), QStringLiteral("Start time"),
            QStringLiteral("Stop time"), QStringLiteral("Total distance"), QStringLiteral("Working time"),
            QStringLiteral("Private distance"), QStringLiteral("Out of trace distance"), QStringLiteral("Fillings"),
            QStringLiteral("Emptings"), QStringLiteral("Start position"), QStringLiteral("Stop position")});
    for (const QDomElement &row : ServerXml::Children(report, "ROW")) {
        const QString car = text(row, "CAR_NAME");
        // items() leaves out the ROW's own CAR_NAME, which has no D child.
        for (const QDomElement &day : items(row, "D"))
            w.line({car, text(day, "D"), text(day, "START"), text(day, "STOP"), w.number(text(day, "DISTANCE")),
                    text(day, "WORKINGTIME"), w.number(text(day, "PR_DISTANCE")), w.number(text(day, "OUT_DISTANCE")),
                    w.number(text(day, "FILLINGS")), w.number(text(day, "EMPTINGS")), text(day, "STARTPOS"),
                    text(day, "STOPPOS")});
    }
}

void fillings(Writer &w, const QDomElement &report)
{
    title(w, "Filling report");
    period(w, report);
    w.empty();
    w.line({QStringLiteral("Object"), QStringLiteral("Time"), QStringLiteral("Place"), QStringLiteral("Filling [l]"),
            QStringLiteral("Empting [l]")});
    for (const QDomElement &row : ServerXml::Children(report, "ROW")) {
        const QString car = text(row, "CAR_NAME");
        for (const QDomElement &f : ServerXml::Children(row, "FILLING"))
            w.line({car, text(f, "START"), text(f, "PLACE"), w.number(text(f, "FILLING")), w.number(text(f, "EMPTING"))});
    }
}

void pointWarnings(Writer &w, const QDomElement &report)
{
    title(w, "Destination points report");
    period(w, report);
    w.empty();
    w.line({QStringLiteral("Object"), QStringLiteral("Time"), QStringLiteral("Place"), QStringLiteral("In/out")});
    for (const QDomElement &row : ServerXml::Children(report, "ROW")) {
        const QString car = text(row, "CAR_NAME");
        for (const QDomElement &e : items(row, "EVENTTIME")) {
            const QString dist = w.number(text(e, "EVENTDIST"));
            // The sign of the distance decides: "-0.4" gives IN, "3.1" gives OUT, and a lone "-"
            // gives OUT since it is shorter than two characters.
            const bool in = dist.size() >= 2 && dist.at(0) == QLatin1Char('-');
            w.line({car, text(e, "EVENTTIME"), text(e, "EVENTNAME"), in ? QStringLiteral("IN") : QStringLiteral("OUT")});
        }
    }
}

void speedWarnings(Writer &w, const QDomElement &report)
{
    title(w, "Speed warnings report");
    period(w, report);
    w.empty();
    w.line({QStringLiteral("Object"), QStringLiteral("Time"), QStringLiteral("Speed")});
    for (const QDomElement &row : ServerXml::Children(report, "ROW")) {
        const QString car = text(row, "CAR_NAME");
        for (const QDomElement &e : items(row, "EVENTTIME"))
            w.line({car, text(e, "EVENTTIME"), w.number(text(e, "EVENTSPEED"))});
    }
}

void privateDriving(Writer &w, const QDomElement &report)
{
    title(w, "Report - private driving");
    period(w, report);
    w.joined({QStringLiteral("Morning hour"), text(report, "STOP_TIME")});
    w.joined({QStringLiteral("Evening hour"), text(report, "START_TIME")});
    w.joined({QStringLiteral("Time correction"), text(report, "TIME_CORRECTION")});
    w.joined({QStringLiteral("Only holidays"),
              text(report, "PDH") == QLatin1String("0") ? QStringLiteral("no") : QStringLiteral("yes")});
    // Each day on a line of its own, in the second column.
    w.joined({QStringLiteral("List of holidays")});
    for (const QDomElement &day : ServerXml::Children(report.firstChildElement(QStringLiteral("PRIVATE_DAYS")), "DAY"))
        w.joined({QString(), day.text()});
    w.empty();
    w.line({QStringLiteral("Object"), QStringLiteral("Total distance [km]"), QStringLiteral("Total working time"),
            QStringLiteral("Private distance [km]"), QStringLiteral("Private working time")});
    for (const QDomElement &row : ServerXml::Children(report, "ROW"))
        w.line({text(row, "CAR_NAME"), w.number(text(row, "DISTANCE")), text(row, "WORKING_TIME"),
                w.number(text(row, "P_DISTANCE")), text(row, "P_WORKING_TIME")});
}

void vehicles(Writer &w, const QDomElement &report)
{
    title(w, "Vehicles report");
    w.empty();
    w.line({QStringLiteral("Object"), QStringLiteral("Hardware"), QStringLiteral("Serial"), QStringLiteral("Version")});
    for (const QDomElement &row : ServerXml::Children(report, "ROW"))
        w.line({text(row, "OBJNAME"), text(row, "OBJHARDWARE"), text(row, "OBJSERIAL"),
                DeviceVersion::FormatVersionText(text(row, "OBJVERSION"))});
}

} // namespace

bool KindOfType(const QString &reportType, Kind &kind)
{
    static const struct
    {
        const char *type;
        Kind kind;
    } table[] = {
        {"GENERAL", Kind::General},   {"DRIVERS", Kind::Drivers},
        {"DAYS", Kind::Days},         {"FILLINGS", Kind::Fillings},
        {"POINT_WARNINGS", Kind::PointWarnings}, {"SPEED_WARNINGS", Kind::SpeedWarnings},
        {"PRIVATE", Kind::Private},   {"VEHICLES", Kind::Vehicles},
    };
    // Matching is exact and case-sensitive; on no match kind is left untouched and false is
    // returned.
    for (const auto &row : table) {
        if (reportType == QLatin1String(row.type)) {
            kind = row.kind;
            return true;
        }
    }
    return false;
}

Format Format::Read()
{
    Format f;
    const QString &key = ClientStartup::ClientKey;
    // Each value falls back to its CsvDefaults value when the registry lacks it.
    f.separator = WinRegistry::ReadString(key, QStringLiteral("CsvSeparator"), CsvDefaults::Separator);
    f.decimalPoint =
        WinRegistry::ReadString(key, QStringLiteral("CsvDigitalPoint"), CsvDefaults::DecimalPoint);
    return f;
}

QByteArray Build(Kind kind, const QByteArray &answer, const Format &format, QString &error,
                 ExportText::TextLosses *losses)
{
    error.clear();
    // Losses of the header lines, kept even when reading fails.
    ExportText::TextLosses texts = ExportText::TextLosses::Cells(format.separator);
    Writer w(format, texts);
    // Only these two kinds write a header before the answer is read; the others write their title
    // in the body, so a read error leaves their copy empty.
    if (kind == Kind::General)
        generalHeader(w);
    else if (kind == Kind::Drivers)
        w.joined({QStringLiteral("Driver"), QStringLiteral("Car"), QStringLiteral("Distance"),
                  QStringLiteral("Working Time"), QStringLiteral("Avg. Fuel Usage"), QStringLiteral("Fuel Usage")});
    try {
        // The answer is UTF-8 for every report type, the general one included.
        const QDomDocument doc = ServerXml::Load(answer);
        const QDomElement report = ServerXml::RequireRoot(doc, QStringLiteral("REPORT"));
        // Item lines go into a second writer first, so a copy is either whole
        // or stops before its items; what they lose counts only then.
        ExportText::TextLosses bodyTexts = ExportText::TextLosses::Cells(format.separator);
        Writer body(format, bodyTexts);
        // Any Exception thrown while loading or formatting skips the lines below, so the body's
        // text and losses are dropped together.
        switch (kind) {
        case Kind::General: general(body, report); break;
        case Kind::Drivers: drivers(body, report); break;
        case Kind::Days: days(body, report); break;
        case Kind::Fillings: fillings(body, report); break;
        case Kind::PointWarnings: pointWarnings(body, report); break;
        case Kind::SpeedWarnings: speedWarnings(body, report); break;
        case Kind::Private: privateDriving(body, report); break;
        case Kind::Vehicles: vehicles(body, report); break;
        }
        w.raw(body.text());
        // The body's losses count only once its text is in the copy.
        texts.Add(bodyTexts);
    } catch (const Exception &e) {
        error = e.Message();
    }
    // Given on error too: then they hold only the header's losses.
    if (losses)
        *losses = std::move(texts);
    // The whole text is converted at once, after every cell has passed the losses.
    return CodePage::toCp1250(w.text());
}

Outcome Save(Kind kind, const QByteArray &answer, const QString &fileName, const Format &format, QString &error,
             ExportText::TextLosses *losses)
{
    error.clear();
    // Cleared first, so a failed create or write leaves no losses behind.
    if (losses)
        *losses = ExportText::TextLosses();
    // Written beside the target and renamed over it once whole, so a failed
    // write never leaves a partial copy (nor spoils an earlier one).
    ReplacedFile file(fileName);
    // An empty name fails without open() being called, since the check short-circuits.
    if (fileName.isEmpty() || !file.open()) {
        error = ExportText::FailureText(file);
        return Outcome::CannotCreate;
    }
    ExportText::TextLosses texts;
    const QByteArray bytes = Build(kind, answer, format, error, &texts);
    // Kept because a failed write overwrites error with the file's failure text.
    const QString readError = error;
    // A short write and a failed commit both count as a write error; cancel drops the temporary
    // copy.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        error = ExportText::FailureText(file);
        file.cancel();
        return Outcome::WriteError;
    }
    // A read error comes back only once the file is written.
    error = readError;
    if (losses)
        *losses = std::move(texts);
    // ReadError means the file was written, holding only what was read before the error.
    return error.isEmpty() ? Outcome::Written : Outcome::ReadError;
}

void SaveAndReport(Kind kind, const QByteArray &answer, const QString &fileName)
{
    QString error;
    ExportText::TextLosses losses;
    // The separator and decimal point are read again on every call.
    switch (Save(kind, answer, fileName, Format::Read(), error, &losses)) {
    case Outcome::Written: break;
    case Outcome::CannotCreate:
        Prompt::message(Prompt::Icon::Warning, QString(),
                        ExportText::WithReason(Translate(QStringLiteral("OrvelClient*CSGroupForm*CannotCreateFile"),
                                                         QStringLiteral("Nie można utworzyć pliku !")),
                                               error));
        // Returns before the losses message: nothing was written to lose.
        return;
    case Outcome::WriteError:
        Prompt::message(Prompt::Icon::Warning, QString(),
                        ExportText::WithReason(Translate(QStringLiteral("OrvelClient*CSGroupForm*CannotWriteFile"),
                                                         QStringLiteral("Nie można zapisać pliku !")),
                                               error));
        return;
    case Outcome::ReadError:
        Prompt::message(Prompt::Icon::None,
                        Translate(QStringLiteral("OrvelClient*CSGroupForm*Error"), QStringLiteral("Błąd")), error);
        // Breaks rather than returns: the copy was written, so its losses are told too.
        break;
    }
    // What the written copy could not take as it was, told once.
    if (!losses.IsEmpty())
        Prompt::message(Prompt::Icon::Warning, QString(), losses.Message());
}

} // namespace ReportCsv
