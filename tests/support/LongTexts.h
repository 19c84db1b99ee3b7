#pragma once
// Texts larger than a screen has room for, as the programs' message boxes
// get them: a server's refusal told line by line as the server words it, a
// file's path of one long word, a long title. Header only.
#include <QString>
#include <QStringList>

namespace LongTexts {

// The server's refusal of that many points, a line each.
inline QString RefusedPoints(int lines)
{
    QStringList text;
    for (int i = 1; i <= lines; ++i)
        text << QStringLiteral("ERROR: punkt %1 „Strefa załadunku Łódź-Widzew” odrzucony").arg(i);
    return text.join(QLatin1Char('\n'));
}

// A save that failed, naming a file whose path is one word wider than any
// screen.
inline QString SaveFailedAtALongPath()
{
    return QStringLiteral("Nie można zapisać pliku /home/dyspozytor/") + QStringLiteral("obiekty_uzytkownika_").repeated(20)
           + QStringLiteral("pushpins.xml");
}

inline QString LongTitle()
{
    return QStringLiteral("Zapisywanie obiektów użytkownika ").repeated(6);
}

} // namespace LongTexts
