#pragma once
// A push-pin file as the older client reads it, for tests that check what
// that client makes of the files this program writes.
#include "platform/CodePage.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <ostream>

namespace OlderClientPushpins {

// One record as the older client reads it: its text, comment, category and
// bitmap name.
struct OlderPin
{
    QString text, comment, category, bitmap;
    bool operator==(const OlderPin &) const = default;
};

inline std::ostream &operator<<(std::ostream &out, const OlderPin &p)
{
    return out << '{' << p.text.toStdString() << " | " << p.comment.toStdString() << " | "
               << p.category.toStdString() << " | " << p.bitmap.toStdString() << '}';
}

// The file's records as the older client's tokenizer reads them: every
// byte a code page 1250 character; "<?" and "<!" pass over everything up to
// the first ">"; a tag's text runs to the next "<"; "&#" and decimal digits
// up to ";" stand for the character of the number's low eight bits (none
// for 0), any other reference for nothing.
inline QList<OlderPin> AsOlderClientReadsFile(const QByteArray &bytes)
{
    QList<OlderPin> pins;
    OlderPin pin;
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    while (i < n) {
        if (bytes.at(i) != '<') {
            ++i;
            continue;
        }
        ++i;
        if (i < n && (bytes.at(i) == '?' || bytes.at(i) == '!')) {
            while (i < n && bytes.at(i) != '>')
                ++i;
            continue;
        }
        const bool end = i < n && bytes.at(i) == '/';
        if (end)
            ++i;
        QByteArray name;
        while (i < n && bytes.at(i) != '>')
            name += bytes.at(i++);
        name = name.toUpper();
        ++i;
        QByteArray text;
        while (i < n && bytes.at(i) != '<') {
            if (bytes.at(i) != '&') {
                text += bytes.at(i++);
                continue;
            }
            qsizetype semi = bytes.indexOf(';', i);
            if (semi < 0)
                semi = n;
            if (i + 1 < n && bytes.at(i + 1) == '#') {
                const int code = bytes.mid(i + 2, semi - i - 2).toInt();
                if ((code & 0xFF) != 0)
                    text += char(code & 0xFF);
            }
            i = semi + 1;
        }
        const QString decoded = CodePage::fromCp1250(text);
        if (end && name == "PUSHPIN") {
            pins.append(pin);
            pin = OlderPin();
        } else if (!end && name == "TEXT") {
            pin.text = decoded;
        } else if (!end && name == "COMMENT") {
            pin.comment = decoded;
        } else if (!end && name == "CATEGORY") {
            pin.category = decoded;
        } else if (!end && name == "BITMAP") {
            pin.bitmap = decoded;
        }
    }
    return pins;
}

} // namespace OlderClientPushpins
