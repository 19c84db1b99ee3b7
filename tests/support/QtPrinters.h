#pragma once
// Readable failure messages for Qt values: GoogleTest prints a QString or a
// QByteArray as its text in quotes instead of as a list of characters, a
// QSize as "800x600" instead of its bytes.
#include <QByteArray>
#include <QSize>
#include <QString>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QByteArray &b, std::ostream *os)
{
    *os << '"' << b.toStdString() << '"';
}

inline void PrintTo(const QSize &s, std::ostream *os)
{
    *os << s.width() << 'x' << s.height();
}
