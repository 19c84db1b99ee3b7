#pragma once
// Reading a whole XML text into a DOM document, the one way every reader of
// server answers and window descriptions does it: a text that is not
// well-formed throws Exception with the parser's message and where it
// stopped, "<message> (line L, column C)", after an optional prefix.

#include <QByteArray>
#include <QDomDocument>
#include <QString>

namespace XmlDocument {

QDomDocument Parse(const QByteArray &text, const QString &errorPrefix = QString());

} // namespace XmlDocument
