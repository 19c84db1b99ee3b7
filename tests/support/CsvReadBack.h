#pragma once
// Reading back what a writer of 8-bit text files wrote, without the
// program's own code: the bytes decoded from code page 1250 by the C
// library's iconv, the lines split at CR LF and the cells at the separator
// (the first separator after a cell's start ends it: the files quote
// nothing).
#include "tests/support/EnteredTexts.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <iconv.h>

namespace CsvReadBack {

// The text, or "<not code page 1250>" when a byte is none of it.
inline QString fromCp1250(const QByteArray &bytes)
{
    iconv_t cd = ::iconv_open("UTF-8", "CP1250");
    if (cd == iconv_t(-1))
        return QStringLiteral("<no converter>");
    QByteArray in = bytes;
    QByteArray out(bytes.size() * 4 + 4, '\0');
    char *src = in.data();
    char *dst = out.data();
    size_t left = size_t(in.size());
    size_t room = size_t(out.size());
    const size_t r = ::iconv(cd, &src, &left, &dst, &room);
    ::iconv_close(cd);
    if (r == size_t(-1))
        return QStringLiteral("<not code page 1250>");
    return QString::fromUtf8(out.constData(), qsizetype(out.size() - qsizetype(room)));
}

// Lines of cells; an empty separator gives one cell per line.
inline QVector<QStringList> cells(const QString &text, const QString &separator)
{
    QVector<QStringList> rows;
    for (const QString &line : text.split(QStringLiteral("\r\n"))) {
        QStringList row;
        if (separator.isEmpty()) {
            row << line;
        } else {
            qsizetype from = 0;
            for (qsizetype at; (at = line.indexOf(separator, from)) >= 0; from = at + separator.size())
                row << line.mid(from, at - from);
            row << line.mid(from);
        }
        rows << row;
    }
    return rows;
}

inline QVector<QStringList> cells(const QByteArray &file, const QString &separator)
{
    return cells(fromCp1250(file), separator);
}

// A file written with separator beside the same file written with a TAB,
// which stands in none of its cells: cell by cell, each is as in the TAB
// file, or its change was told (one of changes, whose text is the TAB
// file's cell and whose written is the cell read back). The faults found,
// each with its line and cell; none when the file reads whole.
template <typename Changes>
QStringList untoldChanges(const QByteArray &file, const QString &separator, const QByteArray &tabFile,
                          const Changes &changes)
{
    QStringList faults;
    const QVector<QStringList> got = cells(file, separator);
    const QVector<QStringList> want = cells(tabFile, QStringLiteral("\t"));
    if (got.size() != want.size())
        return {QStringLiteral("%1 lines, not %2").arg(got.size()).arg(want.size())};
    for (qsizetype line = 0; line < got.size(); ++line) {
        if (got[line].size() != want[line].size()) {
            faults << QStringLiteral("line %1: %2 cells, not %3").arg(line).arg(got[line].size()).arg(want[line].size());
            continue;
        }
        for (qsizetype cell = 0; cell < got[line].size(); ++cell) {
            const QString &g = got[line][cell];
            const QString &w = want[line][cell];
            if (g == w)
                continue;
            bool told = false;
            for (const auto &change : changes)
                told = told || (change.text == w && change.written == g);
            if (!told)
                faults << QStringLiteral("line %1, cell %2: \"%3\" read as \"%4\", untold")
                              .arg(line)
                              .arg(cell)
                              .arg(w, g);
        }
    }
    return faults;
}

} // namespace CsvReadBack

// The entered texts and what a file of cells meets besides: the separators
// the sweeps use inside a text, whole and in part at its end, and a comma.
inline QVector<EnteredTexts::Text> textsWithSeparators()
{
    QVector<EnteredTexts::Text> rows = EnteredTexts::Texts(20);
    rows.append({"a semicolon", QStringLiteral("Ząbki; Orla")});
    rows.append({"a comma", QStringLiteral("Warszawa, Złota 44")});
    rows.append({"a separator of three", QStringLiteral("a | b")});
    rows.append({"a separator's start at the end", QStringLiteral("koniec |")});
    rows.append({"semicolons only", QStringLiteral(";;")});
    return rows;
}
