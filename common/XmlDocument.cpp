#include "common/XmlDocument.h"

#include "common/Exception.h"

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

// Whether the text may hold an element of blanks only: a '>' followed by
// blanks and "</", or by a character reference.
bool mayHoldBlankTexts(const QByteArray &text)
{
    const qsizetype n = text.size();
    for (qsizetype i = text.indexOf('>'); i >= 0; i = text.indexOf('>', i + 1)) {
        qsizetype j = i + 1;
        while (j < n && (text[j] == ' ' || text[j] == '\t' || text[j] == '\r' || text[j] == '\n'))
            ++j;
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
