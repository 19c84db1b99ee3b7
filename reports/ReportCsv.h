#pragma once
// CSV copies of the server's report answers, for a spreadsheet. One writer
// per report type that can be saved; each reads the answer (UTF-8 XML
// without a declaration, root REPORT) and writes, as a rule, a title line,
// the period, an empty line, a header line and one line per item; the
// general and drivers copies have only the header and the item lines.
//
// Cells are followed by (or, for the header of the general copy and the
// drivers copy, separated by) the user's separator, unquoted; number cells
// get the user's decimal point; lines end with CR LF; the file is written in
// code page 1250 like the program's other 8-bit files. A missing element
// gives an empty cell. What a cell cannot keep (a character outside the code
// page, the separator or a line break inside it) is replaced and collected
// in ExportText::TextLosses, to be told once the copy is written.
//
// The answer is parsed before anything but the header of the general and
// drivers copies is written, so an unreadable answer leaves a file with that
// header only (or an empty file) and the parser's error text.

#include "offline/ExportText.h"

#include <QByteArray>
#include <QString>

namespace ReportCsv {

enum class Kind { General, Drivers, Days, Fillings, PointWarnings, SpeedWarnings, Private, Vehicles };

// The exporter of a report type ("GENERAL", "DAYS", ...); false for a type
// without one.
bool KindOfType(const QString &reportType, Kind &kind);

struct Format
{
    QString separator = QStringLiteral("\t");
    QString decimalPoint = QStringLiteral(",");

    // CsvSeparator and CsvDigitalPoint of the client key, read at each export.
    static Format Read();
};

// The CSV text of an answer. On a read error, error gets the parser's text
// and the result holds what comes before the items (see above). losses,
// when given, receives what the cells lost.
QByteArray Build(Kind kind, const QByteArray &answer, const Format &format, QString &error,
                 ExportText::TextLosses *losses = nullptr);

enum class Outcome { Written, CannotCreate, WriteError, ReadError };

// Builds the copy and writes it to the file (created or replaced) through
// ReplacedFile: the copy replaces the file only once it is whole, a failure
// (CannotCreate, WriteError; error gets the file's name and the system's
// text) leaves the file as it was. losses, when given, receives what the
// written copy's cells lost.
Outcome Save(Kind kind, const QByteArray &answer, const QString &fileName, const Format &format, QString &error,
             ExportText::TextLosses *losses = nullptr);

// Save with the user's format and the boxes of the report runner: "Nie można
// utworzyć pliku !" when the file cannot be created, "Nie można zapisać
// pliku !" when it cannot be written, each with the file's name and the
// system's text; the parser's text when the answer cannot be read; and,
// for a written copy, what its cells lost.
void SaveAndReport(Kind kind, const QByteArray &answer, const QString &fileName);

} // namespace ReportCsv
