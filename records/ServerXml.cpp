#include "records/ServerXml.h"

#include "common/Exception.h"

namespace ServerXml {

QDomDocument Load(const QByteArray &utf8)
{
    QByteArray text = utf8;
    if (!text.trimmed().startsWith("<?xml"))
        text.prepend("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    QDomDocument doc;
    QString error;
    int line = 0;
    int column = 0;
    if (!doc.setContent(text, &error, &line, &column))
        throw Exception(QStringLiteral("XML: %1 (line %2, column %3)").arg(error).arg(line).arg(column));
    return doc;
}

QDomElement RequireRoot(const QDomDocument &doc, const QString &name)
{
    const QDomElement root = doc.documentElement();
    if (root.isNull() || root.tagName() != name)
        throw Exception(QStringLiteral("Node \"%1\" not found").arg(name));
    return root;
}

} // namespace ServerXml
