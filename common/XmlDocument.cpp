#include "common/XmlDocument.h"

#include "common/Exception.h"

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

} // namespace XmlDocument
