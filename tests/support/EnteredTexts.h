#pragma once
// What a user can put into a box: one table for every round trip of a
// writer with its reader (a file, the registry, a document for the server).
// Each row names what it tries, so that a failing check says which kind of
// text came back changed. The texts are UTF-8 as the boxes hold them.
//
// Texts(limit) gives the kinds that do not depend on a length, followed by
// a text at the limit and one just past it, in one-byte and in two-byte
// letters (the readers of the program count bytes or characters; both are
// tried). Numbers() gives what a number box lets through as text: the int
// range's ends and one past them, signs and blanks.

#include <QString>
#include <QVector>

#include <climits>

namespace EnteredTexts {

struct Text {
    const char *what;
    QString text;
};

inline QVector<Text> Texts(int limit = 0)
{
    QVector<Text> rows{
        {"empty", QString()},
        {"plain", QStringLiteral("Magazyn 7")},
        {"Polish", QStringLiteral("Zażółć gęślą jaźń ŁÓDŹ")},
        {"XML specials", QStringLiteral("a < b > c & d \" e ' f")},
        {"a CDATA end", QStringLiteral("Strefa ]]> A")},
        {"an entity-like text", QStringLiteral("&lt; &#65; &amp")},
        {"a tag-like text", QStringLiteral("linia 1<BR>linia 2</x>")},
        {"a tab", QStringLiteral("kol\t1")},
        {"line ends", QStringLiteral("wiersz 1\nwiersz 2\r\nwiersz 3")},
        {"a vertical tab", QStringLiteral("Strefa") + QChar(0x0b) + QStringLiteral("A")},
        {"control characters", QStringLiteral("a") + QChar(0x01) + QChar(0x08) + QChar(0x1b) + QChar(0x7f) + QStringLiteral("b")},
        {"Chinese", QStringLiteral("北京 仓库")},
        {"Cyrillic", QStringLiteral("Москва склад")},
        {"emoji", QStringLiteral("Baza 🚚 1")},
        {"n with tilde", QStringLiteral("muñoz")},
        {"leading and trailing blanks", QStringLiteral("  w środku  ")},
        {"blanks only", QStringLiteral("   ")},
        {"a backslash and quotes", QStringLiteral("C:\\dir\\\"x\"")},
    };
    if (limit > 0) {
        rows.append({"ASCII at the limit", QString(limit, QLatin1Char('x'))});
        rows.append({"ASCII one past the limit", QString(limit + 1, QLatin1Char('x'))});
        rows.append({"Polish at the limit", QString(limit, QChar(0x0105))});
        rows.append({"Polish one past the limit", QString(limit + 1, QChar(0x0105))});
    }
    return rows;
}

inline QVector<Text> Numbers()
{
    return {
        {"zero", QStringLiteral("0")},
        {"the int range's top", QString::number(INT_MAX)},
        {"one past the top", QString::number(qint64(INT_MAX) + 1)},
        {"the int range's foot", QString::number(INT_MIN)},
        {"one past the foot", QString::number(qint64(INT_MIN) - 1)},
        {"eleven digits", QStringLiteral("12345678901")},
        {"a plus sign", QStringLiteral("+50")},
        {"a minus sign", QStringLiteral("-50")},
        {"a leading blank", QStringLiteral(" 50")},
        {"a trailing blank", QStringLiteral("50 ")},
        {"leading zeros", QStringLiteral("0050")},
        {"empty", QString()},
        {"not a number", QStringLiteral("5x")},
    };
}

} // namespace EnteredTexts
