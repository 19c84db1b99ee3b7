/*
 * Reads the number at the start of a setting text: it skips blanks, takes a sign, then accumulates
 * digits in 64 bits and clamps the result to the int range.
 */
#include "common/SettingText.h"

#include <limits>

namespace SettingText {

int LeadingInt(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    // INT_MAX + 1 lets "-2147483648" give INT_MIN exactly, and capping the value at it keeps long
    // digit runs from overflowing.
    const qint64 limit = qint64(std::numeric_limits<int>::max()) + 1;
    for (; i < n && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text.at(i).unicode() - '0');
        if (value > limit)
            value = limit;
    }
    if (negative)
        return int(-value);
    // A positive value held at the cap, as "99999999999", gives INT_MAX.
    return value > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(value);
}

} // namespace SettingText
