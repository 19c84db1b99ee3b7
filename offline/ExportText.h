#pragma once
// Number and date-time texts of the history window's files (record exports,
// summary report, recorder image). Dates and times use the client's own
// default formats "yyyy-mm-dd" and "hh:nn:ss" instead of the machine's
// locale, so a file reads the same wherever it was written.
//
// The appenders write 8-bit text into a byte buffer without building
// QStrings: the records CSV goes through them once per field and must stay
// well under a microsecond per record. Pure functions; any thread.

#include "common/FileFailure.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <cstring>
#include <vector>

namespace ExportText {

// Why a file was not saved, and a message with that reason (FileFailure).
using FileFailure::FailureText;
using FileFailure::WithReason;

// A growing byte buffer whose appends are inline: the records CSV appends a
// few dozen pieces per record.
class TextBuffer
{
public:
    void append(const char *text, std::size_t n)
    {
        if (m_size + n > m_data.size())
            m_data.resize(std::max(m_data.size() * 2, m_size + n + 256));
        std::memcpy(m_data.data() + m_size, text, n);
        m_size += n;
    }
    void append(const char *text) { append(text, std::strlen(text)); }
    void append(char c) { append(&c, 1); }
    void append(const QByteArray &bytes) { append(bytes.constData(), std::size_t(bytes.size())); }

    char *data() { return m_data.data(); }
    const char *data() const { return m_data.data(); }
    std::size_t size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    void clear() { m_size = 0; }
    QByteArray toByteArray() const { return QByteArray(m_data.data(), qsizetype(m_size)); }

private:
    std::vector<char> m_data;
    std::size_t m_size = 0;
};

// A day-based date-time split into calendar date and time of day, to the
// millisecond (rounded; 23:59:59.9996 is the next day's midnight).
struct CivilTime
{
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
};
CivilTime Decode(double dateTime);

// "yyyy-mm-dd"; "hh:nn:ss"; both joined by a blank, the date alone when the
// time is exactly midnight.
void AppendDate(TextBuffer &out, double dateTime);
void AppendTime(TextBuffer &out, double dateTime);
void AppendDateTime(TextBuffer &out, double dateTime);
QString DateTimeText(double dateTime);
QString TimeText(double dateTime);
// The report form of a value: the time alone below one day, the date alone
// for a whole number of days, else date and time.
QString ReportDateTimeText(double dateTime);

// General format with up to 15 significant digits, '.' as the decimal
// point, an exponent ("1E-5", "1.5E20") only where the plain form would
// need more than 15 digits.
void AppendFloat(TextBuffer &out, double value);
QString FloatText(double value);
// Fixed notation with the given decimals ("%.2f").
void AppendFixed(TextBuffer &out, double value, int decimals);
// Decimal integer ("%i").
void AppendInt(TextBuffer &out, long long value);
// Six significant digits in the general notation, as a C++ stream writes a
// double by default ("52.2346", "21.5", "1e-05").
void AppendStreamNumber(TextBuffer &out, double value);

// Each '.' and ',' of out from position start on becomes the first character
// of decimalPoint (nothing changes for an empty decimalPoint).
void ReplaceDecimalPoint(TextBuffer &out, std::size_t start, char decimalPoint, bool hasDecimalPoint);

// At least one digit before the point, exactly one after, rounded ("#0.0").
QString Format01(double value);

// The texts one file could not take as they are, collected while the file
// is written and told once when it is whole. The losses: a character that
// code page 1250 cannot hold, written as '?'; in a file of separated cells,
// the separator or a line break inside a cell (a text, or a number, date or
// heading the separator would split), which would split its cell or its
// line, written as a blank (or, when the separator holds a blank, another
// character it does not hold), and no separator at all; and the end of a
// text longer than its field. Texts are compared whole; a text seen again
// (a driver on every trip) is told once.
class TextLosses
{
public:
    struct Change
    {
        QString text;         // as given
        QString written;      // as the file holds it
        QString unheld;       // the characters written as '?', each once
        bool split = false;   // a separator or a line break replaced
        bool cut = false;     // its end left out: longer than its field
    };

    // separator: what follows (or stands between) the cells; empty for a
    // file without cells, where only the code page counts.
    explicit TextLosses(const QString &separator = QString(), bool cells = false);
    static TextLosses Cells(const QString &separator) { return TextLosses(separator, true); }

    // What the file holds of text (a cell in a file of cells), decoded, and
    // the same in the code page.
    QString Held(const QString &text);
    QByteArray Bytes(const QString &text);
    // A text that stands in no cell (a setting's character): the code page
    // alone counts.
    QByteArray CodePageBytes(const QString &text);
    // A text in a field of at most `characters` characters (one beyond 16
    // bits counting as one; no cell): what does not fit is left out.
    QByteArray FieldBytes(const QString &text, int characters);
    // The separator as written (its own characters outside the code page
    // are told like a text's).
    QByteArray SeparatorBytes() const { return m_separatorBytes; }

    // Takes over other's changes (of a part written into the same file).
    void Add(const TextLosses &other);

    bool IsEmpty() const { return m_changes.isEmpty() && !m_noSeparator; }
    const QVector<Change> &Changes() const { return m_changes; }
    // The user's message naming what was replaced; empty when nothing was.
    QString Message() const;

private:
    // keep: the most characters the text may keep; -1 for any.
    QString held(const QString &text, bool cell, int keep = -1);
    // Adds the characters written as '?' that were not noted yet.
    void noteUnheld(const QStringList &unheld);

    QString m_separator;   // decoded as written
    QByteArray m_separatorBytes;
    QChar m_replacement;
    bool m_cells;
    // A file of cells without a separator: its cells run together.
    bool m_noSeparator = false;
    QVector<Change> m_changes;
    QSet<QString> m_seen;
    // Every character written as '?', once, in the order met.
    QStringList m_unheld;
};

} // namespace ExportText
