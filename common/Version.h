#pragma once
// The program version, fixed in the program. Its text is the major number,
// ".", the minor number in two digits, ".0" and the build number: 5.09.061.
// "/INSTALL" writes it, the about box shows it, LOGIN sends it.

#include <QString>

namespace Version {

constexpr int Major = 5;
constexpr int Minor = 9;
constexpr int Build = 61;

inline QString Text(int major, int minor, int build)
{
    return QStringLiteral("%1.%2.0%3").arg(major).arg(minor, 2, 10, QLatin1Char('0')).arg(build);
}

inline QString Text()
{
    return Text(Major, Minor, Build);
}

} // namespace Version
