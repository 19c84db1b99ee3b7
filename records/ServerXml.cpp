#include "records/ServerXml.h"

#include "common/Exception.h"
#include "common/XmlDocument.h"

namespace ServerXml {

QDomDocument Load(const QByteArray &utf8)
{
    QByteArray text = utf8;
    if (!text.trimmed().startsWith("<?xml"))
        text.prepend("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    // A text of blanks sent by the server (a name, a state text) is kept.
    return XmlDocument::ParseKeepingBlankTexts(text, QStringLiteral("XML: "));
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
    const QString tag = name ? QString::fromLatin1(name) : QString();
    QList<QDomElement> out;
    for (QDomElement e = parent.firstChildElement(tag); !e.isNull(); e = e.nextSiblingElement(tag))
        out.append(e);
    return out;
}

} // namespace ServerXml
