/*
 * Prepares server texts for the DOM parser and reads elements out of the result. Load hands
 * Document's normalised text to the parser; RequireRoot then checks the document element before
 * callers read children with ChildText and Children.
 */
#include "records/ServerXml.h"

#include "common/Exception.h"
#include "common/XmlDocument.h"

namespace ServerXml {

namespace {

bool isXmlBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

QByteArray Document(const QByteArray &utf8)
{
    // Skips a leading three-byte UTF-8 byte-order mark, then any blanks; every byte after those is
    // kept unchanged.
    qsizetype start = utf8.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (start < utf8.size() && isXmlBlank(utf8.at(start)))
        ++start;
    QByteArray text = utf8.mid(start);
    // Checking the size before at(5) stops a text of exactly "<?xml" from being read past its end;
    // such a text gets a declaration put in front.
    const bool declared = text.startsWith("<?xml") && text.size() > 5 && isXmlBlank(text.at(5));
    if (!declared)
        text.prepend("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    return text;
}

QDomDocument Load(const QByteArray &utf8)
{
    // A text of blanks sent by the server (a name, a state text) is kept.
    return XmlDocument::ParseKeepingBlankTexts(Document(utf8), QStringLiteral("XML: "));
}

QDomElement RequireRoot(const QDomDocument &doc, const QString &name)
{
    const QDomElement root = doc.documentElement();
    if (root.isNull() || root.tagName() != name)
        throw Exception(QStringLiteral("Node \"%1\" not found").arg(name));
    return root;
}

QString ChildText(const QDomElement &parent, const QString &name)
{
    return parent.firstChildElement(name).text();
}

QList<QDomElement> Children(const QDomElement &parent, const char *name)
{
    // A null name gives an empty tag, which firstChildElement and nextSiblingElement match against
    // any element.
    const QString tag = name ? QString::fromLatin1(name) : QString();
    QList<QDomElement> out;
    for (QDomElement e = parent.firstChildElement(tag); !e.isNull(); e = e.nextSiblingElement(tag))
        out.append(e);
    return out;
}

} // namespace ServerXml
