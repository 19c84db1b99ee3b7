/*
 * Turns day-based date-times (whole days since 1899-12-30, fraction as time of day) into date and
 * time text, writes numbers into a TextBuffer in the class library's float style or in fixed and
 * stream styles, and tracks how texts change on their way into a Windows-1250 file. Decode splits
 * a date-time into a CivilTime that the Append helpers print; each QString wrapper fills a fresh
 * buffer and reads it back as Latin-1. A TextLosses object is built with the field separator,
 * passes every text through held, keeps each changed text once, and Message sums the changes up;
 * Add merges another object's record into it.
 */
#include "offline/ExportText.h"

#include "common/CsvCells.h"
#include "common/TextUtil.h"
#include "common/Translator.h"
#include "platform/CodePage.h"

#include <QStringList>

#include <charconv>
#include <cmath>
#include <cstdint>

namespace ExportText {

namespace {

constexpr int64_t kMsecsPerDay = 86400000;
// 9999-12-31, the last day of the day-based date-time.
constexpr double kMaxDays = 2958465.0;
// Day 0 of the day-based date-time, 1899-12-30, counted from 1970-01-01.
constexpr int64_t kEpochShift = -25569;

// Calendar date of a count of days since 1970-01-01 (proleptic Gregorian).
void civilFromDays(int64_t z, int &year, int &month, int &day)
{
    // Moves day 0 to 0000-03-01 so the leap day falls at the end of each computed year; an era is
    // 400 years of 146097 days, and the subtraction makes the division round down for negative
    // counts.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Year within the era, 0 to 399, with the 4-, 100- and 400-year leap corrections taken off the
    // day count.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months are counted from March (0 = March, 11 = February). Trace for z = 0: z = 719468, era
    // 4, doe 135080, yoe 369, doy 306, mp 10, giving day 1, month 1 and year 369 + 1600 + 1 =
    // 1970.
    const int64_t mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the year after the March-based year they were counted in.
    year = int(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

void put2(TextBuffer &out, int v)
{
    // Only the last two digits are written, so 123 gives "23"; a negative value is not handled
    // here.
    const char d[2] = {char('0' + v / 10 % 10), char('0' + v % 10)};
    out.append(d, 2);
}

void put4(TextBuffer &out, int v)
{
    // A negative year gets a sign, then its four lowest digits.
    if (v < 0) {
        out.append('-');
        v = -v;
    }
    const char d[4] = {char('0' + v / 1000 % 10), char('0' + v / 100 % 10), char('0' + v / 10 % 10), char('0' + v % 10)};
    out.append(d, 4);
}

// Makes "1e-05" / "1.5e+20" the class library's "1E-5" / "1.5E20".
void appendDelphiExponent(TextBuffer &out, const char *first, const char *last)
{
    // Everything before the 'e' (the mantissa) is copied unchanged.
    const char *e = first;
    while (e < last && *e != 'e')
        ++e;
    out.append(first, e - first);
    if (e == last)
        return;
    out.append('E');
    ++e;
    // A minus sign is kept, a plus sign dropped.
    if (e < last && *e == '-')
        out.append(*e++);
    else if (e < last && *e == '+')
        ++e;
    // Leading zeros of the exponent go, but its last digit stays: "05" becomes "5" and "00"
    // becomes "0".
    while (e + 1 < last && *e == '0')
        ++e;
    out.append(e, last - e);
}

bool finite(TextBuffer &out, double value)
{
    // On NaN or infinity the text is written here and the caller writes nothing more.
    if (std::isfinite(value))
        return true;
    out.append(std::isnan(value) ? "NAN" : value > 0 ? "INF" : "-INF");
    return false;
}

} // namespace

CivilTime Decode(double dateTime)
{
    CivilTime t;
    // Days beyond the year 9999 (only broken data has them) read as day 0
    // rather than overflowing the calendar arithmetic.
    if (!std::isfinite(dateTime) || std::fabs(dateTime) > kMaxDays)
        return t;
    // Truncation is toward zero and the fraction is taken as positive, so -1.25 reads as
    // 1899-12-29 at 06:00.
    double whole = std::trunc(dateTime);
    int64_t ms = std::llround(std::fabs(dateTime - whole) * double(kMsecsPerDay));
    // Rounding to milliseconds can reach a whole day, as with 0.9999999999; that day is carried
    // into the date and the time becomes 00:00:00.000.
    if (ms >= kMsecsPerDay) {
        ms -= kMsecsPerDay;
        whole += 1;
    }
    // kEpochShift turns the count from 1899-12-30 into one from 1970-01-01, as civilFromDays
    // needs.
    civilFromDays(int64_t(whole) + kEpochShift, t.year, t.month, t.day);
    t.hour = int(ms / 3600000);
    t.minute = int(ms / 60000 % 60);
    t.second = int(ms / 1000 % 60);
    t.msec = int(ms % 1000);
    return t;
}

namespace {

void appendDate(TextBuffer &out, const CivilTime &t)
{
    put4(out, t.year);
    out.append('-');
    put2(out, t.month);
    out.append('-');
    put2(out, t.day);
}

void appendTime(TextBuffer &out, const CivilTime &t)
{
    put2(out, t.hour);
    out.append(':');
    put2(out, t.minute);
    out.append(':');
    put2(out, t.second);
}

QString latin1(const TextBuffer &text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

bool midnight(const CivilTime &t)
{
    return t.hour == 0 && t.minute == 0 && t.second == 0 && t.msec == 0;
}

} // namespace

void AppendDate(TextBuffer &out, double dateTime)
{
    appendDate(out, Decode(dateTime));
}

void AppendTime(TextBuffer &out, double dateTime)
{
    appendTime(out, Decode(dateTime));
}

void AppendDateTime(TextBuffer &out, double dateTime)
{
    const CivilTime t = Decode(dateTime);
    appendDate(out, t);
    // A date-time at exact midnight, such as 45000.0, is written as its date alone.
    if (midnight(t))
        return;
    out.append(' ');
    appendTime(out, t);
}

QString DateTimeText(double dateTime)
{
    TextBuffer out;
    AppendDateTime(out, dateTime);
    return latin1(out);
}

QString TimeText(double dateTime)
{
    TextBuffer out;
    AppendTime(out, dateTime);
    return latin1(out);
}

QString ReportDateTimeText(double dateTime)
{
    // Values below one day, negatives included, are shown as a time of day only.
    if (dateTime < 1.0)
        return TimeText(dateTime);
    TextBuffer out;
    if (dateTime == std::trunc(dateTime))
        AppendDate(out, dateTime);
    else
        AppendDateTime(out, dateTime);
    return latin1(out);
}

void AppendFloat(TextBuffer &out, double value)
{
    if (!finite(out, value))
        return;
    char buf[40];
    // General format with 15 significant digits: 0.1 gives "0.1", and 0.00001 gives "1e-05", which
    // appendDelphiExponent writes as "1E-5".
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    appendDelphiExponent(out, buf, r.ptr);
}

QString FloatText(double value)
{
    TextBuffer out;
    AppendFloat(out, value);
    return latin1(out);
}

void AppendFixed(TextBuffer &out, double value, int decimals)
{
    if (!finite(out, value))
        return;
    char buf[400];
    // Fixed notation with decimals digits after the point; the buffer has room for the integer
    // digits of the largest finite double.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    out.append(buf, r.ptr - buf);
}

void AppendInt(TextBuffer &out, long long value)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr - buf);
}

void AppendStreamNumber(TextBuffer &out, double value)
{
    if (!std::isfinite(value)) {
        out.append(std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf");
        return;
    }
    char buf[40];
    // Six significant digits in general format, like a default C++ stream, with lower-case nan and
    // inf.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
    out.append(buf, r.ptr - buf);
}

void ReplaceDecimalPoint(TextBuffer &out, std::size_t start, char decimalPoint, bool hasDecimalPoint)
{
    if (!hasDecimalPoint)
        return;
    char *p = out.data();
    // Both '.' and ',' from start to the end of the buffer become decimalPoint.
    for (std::size_t i = start, n = out.size(); i < n; ++i)
        if (p[i] == '.' || p[i] == ',')
            p[i] = decimalPoint;
}

QString Format01(double value)
{
    TextBuffer out;
    AppendFixed(out, value, 1);
    QString text = latin1(out);
    // Small negatives such as -0.04 round to "-0.0", which is shown as "0.0".
    return text == QLatin1String("-0.0") ? QStringLiteral("0.0") : text;
}

// ------------------------------------------------------------ text losses

TextLosses::TextLosses(const QString &separator, bool cells)
    : m_cells(cells), m_noSeparator(cells && separator.isEmpty())
{
    // The separator is round-tripped through the code page, so m_separator is what the file really
    // holds.
    m_separatorBytes = CodePage::toCp1250(separator);
    m_separator = CodePage::fromCp1250(m_separatorBytes);
    const QStringList unheld = CodePage::Cp1250Unheld(separator);
    if (!unheld.isEmpty()) {
        // A changed separator is recorded once as a change of its own, without the split flag.
        m_changes.append({separator, m_separator, unheld.join(QString()), false});
        m_seen.insert(separator);
        m_unheld = unheld;
    }
    // A blank unless the separator holds one: what replaces a character
    // must never make a separator itself.
    for (const char c : {' ', '_', '-', '.', '#', '+', '~'}) {
        if (!m_separator.contains(QLatin1Char(c))) {
            m_replacement = QLatin1Char(c);
            break;
        }
    }
    // Fallback used only when the separator contains all seven preferred characters: the first
    // printable ASCII character from '!' that it lacks.
    for (char c = '!'; m_replacement.isNull() && c < '~'; ++c)
        if (!m_separator.contains(QLatin1Char(c)))
            m_replacement = QLatin1Char(c);
}

QString TextLosses::held(const QString &text, bool cell, int keep)
{
    // The characters the field keeps (a pair of halves is one).
    qsizetype end = text.size();
    // keep counts characters, and a surrogate pair counts as one: keep 2 on "a", an emoji, "b"
    // gives end 3.
    if (keep >= 0) {
        end = 0;
        for (int n = 0; n < keep && end < text.size(); ++n)
            end += text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate() ? 2 : 1;
    }
    const bool cut = end < text.size();
    const QString kept = cut ? text.left(end) : text;
    const QStringList unheld = CodePage::Cp1250Unheld(kept);
    // The text is converted back only when the code page loses characters; those come back as '?'.
    QString written = unheld.isEmpty() ? kept : CodePage::fromCp1250(CodePage::toCp1250(kept));
    bool split = false;
    // Cell rules apply only to separated files: line breaks inside a cell would start a new row.
    if (cell) {
        for (QChar &c : written) {
            if (c == u'\r' || c == u'\n') {
                c = m_replacement;
                split = true;
            }
        }
        // A reader takes the first separator after the cell's start as its
        // end: the separator must first stand right after the text.
        for (qsizetype at; (at = CsvCells::SplitAt(written, m_separator)) >= 0;) {
            // Each pass replaces one separator occurrence and searches again until none is left.
            written[at] = m_replacement;
            split = true;
        }
    }
    // Each original text is recorded at most once, however many times it is written.
    if ((!unheld.isEmpty() || split || cut) && !m_seen.contains(text)) {
        m_seen.insert(text);
        m_changes.append({text, written, unheld.join(QString()), split, cut});
        noteUnheld(unheld);
    }
    return written;
}

QString TextLosses::Held(const QString &text)
{
    return held(text, m_cells);
}

QByteArray TextLosses::Bytes(const QString &text)
{
    return CodePage::toCp1250(held(text, m_cells));
}

void TextLosses::Add(const TextLosses &other)
{
    // The no-separator flag is kept if either object has it; changes are merged by original text,
    // so a text already seen here is not added again.
    m_noSeparator = m_noSeparator || other.m_noSeparator;
    for (const Change &c : other.m_changes) {
        if (!m_seen.contains(c.text)) {
            m_seen.insert(c.text);
            m_changes.append(c);
        }
    }
    noteUnheld(other.m_unheld);
}

void TextLosses::noteUnheld(const QStringList &unheld)
{
    for (const QString &c : unheld)
        if (!m_unheld.contains(c))
            m_unheld << c;
}

QByteArray TextLosses::CodePageBytes(const QString &text)
{
    // No cell rules here: only code-page losses are recorded.
    return CodePage::toCp1250(held(text, false));
}

QByteArray TextLosses::FieldBytes(const QString &text, int characters)
{
    // characters limits the field's length; a cut text is recorded as cut.
    return CodePage::toCp1250(held(text, false, characters));
}

namespace {

// A text as a message line shows it: control characters as escapes, a
// long one cut.
QString shown(const QString &text)
{
    // Texts longer than this are cut and end in an ellipsis.
    constexpr qsizetype kLongest = 60;
    QString out;
    for (const QChar c : text) {
        if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c.category() == QChar::Other_Control)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    if (out.size() > kLongest)
        out = out.left(kLongest) + QChar(0x2026);
    // The text is framed in low-9 and right double quotation marks.
    return QChar(0x201E) + out + QChar(0x201D);
}

} // namespace

QString TextLosses::Message() const
{
    if (IsEmpty())
        return QString();
    const QString prefix = QStringLiteral("OrvelClient*ExportText*");
    bool split = false, cut = false;
    // One flag over all changes decides whether the split line and the cut line are written.
    for (const Change &c : m_changes) {
        split = split || c.split;
        cut = cut || c.cut;
    }
    QStringList lines;
    lines << Translate(prefix + QStringLiteral("TextsChanged"),
                       QStringLiteral("Plik został zapisany, ale nie wszystkie teksty dało się w nim zapisać bez zmian."));
    if (m_noSeparator)
        lines << Translate(prefix + QStringLiteral("NoSeparator"),
                           QStringLiteral("Separator pól jest pusty: pola w wierszach pliku nie są rozdzielone."));
    // Every character the code page took, once, in the order met.
    if (!m_unheld.isEmpty())
        lines << Translate(prefix + QStringLiteral("UnheldCharacters"),
                           QStringLiteral("Znaki spoza strony kodowej Windows-1250 zapisano jako \"?\": %1"))
                     .arg(TextUtil::NamedCharacters(m_unheld));
    if (split) {
        const QString by = m_replacement == u' '
                               ? Translate(prefix + QStringLiteral("ByBlank"), QStringLiteral("spacją"))
                               : Translate(prefix + QStringLiteral("ByCharacter"), QStringLiteral("znakiem \"%1\""))
                                     .arg(m_replacement);
        lines << Translate(prefix + QStringLiteral("SeparatorsReplaced"),
                           QStringLiteral("Separator pól i końce wierszy wewnątrz tekstów zastąpiono %1."))
                     .arg(by);
    }
    if (cut)
        lines << Translate(prefix + QStringLiteral("TextsCut"),
                           QStringLiteral("Teksty dłuższe niż ich pole w pliku skrócono."));
    // At most ten changes are listed; with 13, ten lines follow and then "... i 3 innych
    // tekstów.".
    constexpr qsizetype kListed = 10;
    for (qsizetype i = 0; i < m_changes.size() && i < kListed; ++i)
        lines << shown(m_changes[i].text) + QStringLiteral(" \u2192 ") + shown(m_changes[i].written);
    if (m_changes.size() > kListed)
        lines << Translate(prefix + QStringLiteral("MoreTexts"), QStringLiteral("... i %1 innych tekstów."))
                     .arg(m_changes.size() - kListed);
    return lines.join(QLatin1Char('\n'));
}

} // namespace ExportText
