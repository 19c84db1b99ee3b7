/*
 * Checks whether a user's CSV separator and decimal sign keep the unquoted cells the client writes
 * readable. SplitAt finds where a reader would cut a cell. Check rejects empty and unencodable
 * input, then tries the separator on two date-time forms and the decimal sign on signed numbers,
 * and reports the first fault.
 */
#include "common/CsvCells.h"

#include "platform/CodePage.h"

#include <QStringList>

namespace CsvCells {

qsizetype SplitAt(QStringView text, QStringView separator)
{
    if (separator.isEmpty())
        return -1;
    // The appended copy catches a separator that begins inside text and runs past its end. A match
    // at or after text.size() is only that copy. Example: "a;" with ";;" gives "a;;;", first match
    // at 1, so 1.
    QString cell = text.toString();
    cell += separator;
    const qsizetype at = cell.indexOf(separator);
    return at < text.size() ? at : -1;
}

Fault Check(const QString &separator, const QString &decimalPoint)
{
    if (separator.isEmpty())
        return Fault::EmptySeparator;
    if (!CodePage::Cp1250Unheld(separator + decimalPoint.left(1)).isEmpty())
        return Fault::OutsideCodePage;
    const auto lineBreak = [](QChar c) { return c == u'\n' || c == u'\r'; };
    for (const QChar c : separator)
        if (c.isLetterOrNumber() || lineBreak(c))
            return Fault::SeparatorInTexts;
    for (const QString &dateTime : {QStringLiteral("2026-03-02 09:00:00"), QStringLiteral("2026/03/02 09:00:00")})
        if (SplitAt(dateTime, separator) >= 0)
            return Fault::SeparatorInTexts;
    const QChar point = decimalPoint.isEmpty() ? QChar() : decimalPoint.at(0);
    if (!point.isNull() && (point.isLetterOrNumber() || point == u'-' || point == u'+' || lineBreak(point)))
        return Fault::DecimalPointInNumbers;
    // With no decimal sign the numbers keep their own: '.' in the history
    // exports, '.' or ',' as the server sent them in the report copies.
    const QString points = point.isNull() ? QStringLiteral(".,") : QString(point);
    // Each probe is a negative number such as -1,5, so a separator holding the sign or the point
    // is caught.
    for (const QChar p : points)
        if (SplitAt(QStringLiteral("-1") + p + QStringLiteral("5"), separator) >= 0)
            return Fault::SeparatorInNumbers;
    return Fault::None;
}

} // namespace CsvCells
