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

// The same, and an element that holds nothing but blanks (spaces, tabs,
// line ends, the no-break space, the ideographic space and every other
// character QChar::isSpace takes, also written as character references)
// keeps them as its text: the DOM parser drops such a text, so that a name
// of blanks would read back as an empty one. Blanks between elements are
// dropped as before.
QDomDocument ParseKeepingBlankTexts(const QByteArray &text, const QString &errorPrefix = QString());

} // namespace XmlDocument
