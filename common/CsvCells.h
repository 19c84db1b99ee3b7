#pragma once
// How the client's CSV files (history exports, report copies) are read. Their
// cells are not quoted: a reader ends a cell at the first separator after its
// start, and a line at a line break. A cell reads whole only when the
// separator stands nowhere in it, also not across its end, where the text's
// last characters and the separator's first would make one.
//
// The separator and the decimal sign are the user's (CsvSeparator and
// CsvDigitalPoint, see CsvDefaults.h); Check tells whether they leave the
// cells the files write themselves (numbers, dates and times) readable. The
// settings form refuses a pair Check finds fault with; the exports tell
// what they had to change in a cell (ExportText::TextLosses).

#include <QString>
#include <QStringView>

namespace CsvCells {

// Where a reader would end the cell holding text: the first place the
// separator stands in text, or where text's end and the separator's start
// make one; -1 when the cell reads whole (always for an empty separator).
qsizetype SplitAt(QStringView text, QStringView separator);

enum class Fault {
    None,
    // No separator: the cells of a line run together.
    EmptySeparator,
    // A character of either that code page 1250, the files' code page,
    // cannot hold: it would be written as '?'.
    OutsideCodePage,
    // A letter, a digit or a line break in the separator, or the separator
    // standing in a date and time as the files write them: dates, times,
    // numbers and headings would split.
    SeparatorInTexts,
    // The decimal sign a letter, a digit, a sign or a line break: the
    // numbers would no longer read as numbers.
    DecimalPointInNumbers,
    // The separator standing in a number: it holds the decimal sign (or,
    // with no decimal sign set, the '.' or ',' the numbers keep).
    SeparatorInNumbers,
};

// The first fault of the pair, in the order above; None when the files'
// own cells read whole with it.
Fault Check(const QString &separator, const QString &decimalPoint);

} // namespace CsvCells
