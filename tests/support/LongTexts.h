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

// A folder named by one word of that many characters ("dyspozytor…"), as a
// user's folder of exports or push-pins may be named: no blank and no slash
// for a line to end at.
inline QString LongName(int characters)
{
    return QStringLiteral("dyspozytor").repeated(characters / 10 + 1).left(characters);
}

// A path whose folder is LongName(characters), under a short home folder.
inline QString PathWithALongName(int characters, const QString &file)
{
    return QStringLiteral("/home/dyspozytor/") + LongName(characters) + QLatin1Char('/') + file;
}

inline QString LongTitle()
{
    return QStringLiteral("Zapisywanie obiektów użytkownika ").repeated(6);
}

} // namespace LongTexts
