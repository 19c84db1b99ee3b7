#pragma once
// Readable failure messages for Qt values: GoogleTest prints a QString or a
// QByteArray as its text in quotes instead of as a list of characters, a
// QSize as "800x600" and a QRect as "800x600 at 0,20" instead of their
// bytes.
#include <QByteArray>
#include <QRect>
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

inline void PrintTo(const QRect &r, std::ostream *os)
{
    *os << r.width() << 'x' << r.height() << " at " << r.x() << ',' << r.y();
}
