#include "common/XmlDocument.h"

#include "common/Exception.h"

#include <QChar>
#include <QList>
#include <QXmlStreamReader>

namespace XmlDocument {

QDomDocument Parse(const QByteArray &text, const QString &errorPrefix)
{
    QDomDocument doc;
    QString error;
    int line = 0;
    int column = 0;
    if (!doc.setContent(text, &error, &line, &column))
        throw Exception(errorPrefix + QStringLiteral("%1 (line %2, column %3)").arg(error).arg(line).arg(column));
    return doc;
}

namespace {

// The length of the blank that begins at text[i] (UTF-8), 0 when no blank
// begins there. A blank is any character the class library counts as one
// (QChar::isSpace): the DOM parser drops a text of nothing but those, the
// no-break space, the ideographic space and the line separator among them.
qsizetype blankAt(const QByteArray &text, qsizetype i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80)
        return QChar::isSpace(char32_t(lead)) ? 1 : 0;
    const qsizetype length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || i + length > text.size())
        return 0;
    char32_t c = lead & (0x7F >> length);
    for (qsizetype k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (next & 0x3F);
    }
    return QChar::isSpace(c) ? length : 0;
}

// Whether the text may hold an element of blanks only: a '>' followed by
// blanks and "</", or by a character reference.
bool mayHoldBlankTexts(const QByteArray &text)
{
    const qsizetype n = text.size();
    for (qsizetype i = text.indexOf('>'); i >= 0; i = text.indexOf('>', i + 1)) {
        qsizetype j = i + 1;
        for (qsizetype blank; j < n && (blank = blankAt(text, j)) > 0;)
            j += blank;
        if (j + 1 < n && text[j] == '&' && text[j + 1] == '#')
            return true;
        if (j > i + 1 && j + 1 < n && text[j] == '<' && text[j + 1] == '/')
            return true;
    }
    return false;
}

// The element after e in document order (the order of their start tags).
QDomElement nextInDocumentOrder(QDomElement e)
{
    const QDomElement child = e.firstChildElement();
    if (!child.isNull())
        return child;
    while (!e.isNull()) {
        const QDomElement sibling = e.nextSiblingElement();
        if (!sibling.isNull())
            return sibling;
        e = e.parentNode().toElement();
    }
    return QDomElement();
}

} // namespace

QDomDocument ParseKeepingBlankTexts(const QByteArray &text, const QString &errorPrefix)
{
    QDomDocument doc = Parse(text, errorPrefix);
    if (!mayHoldBlankTexts(text))
        return doc;
    // The text is well-formed: a second reading meets the same elements in
    // the same order and gives each one's characters.
    struct Open
    {
        QDomElement element;
        bool holdsElements = false;
        QString characters;
    };
    QList<Open> open;
    QDomElement next = doc.documentElement();
    QXmlStreamReader reader(text);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (!open.isEmpty())
                open.last().holdsElements = true;
            open.append({next, false, QString()});
            next = nextInDocumentOrder(next);
            break;
        case QXmlStreamReader::Characters:
            if (!open.isEmpty())
                open.last().characters += reader.text();
            break;
        case QXmlStreamReader::EndElement: {
            if (open.isEmpty())
                break;
            Open done = open.takeLast();
            if (!done.holdsElements && !done.characters.isEmpty() && !done.element.isNull()
                && done.element.firstChild().isNull())
                done.element.appendChild(doc.createTextNode(done.characters));
            break;
        }
        default:
            break;
        }
    }
    return doc;
}

} // namespace XmlDocument
