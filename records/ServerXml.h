#pragma once
// Loading a server answer (or a stored rule text) into an XML document. The
// texts are UTF-8; those that lack an XML declaration get
// <?xml version="1.0" encoding="UTF-8"?> put in front. A text that already
// carries one is loaded with it: a second declaration would make every
// such answer unreadable. A declaration is "<?xml" and a blank, standing
// first but for a UTF-8 byte-order mark and blanks, which are dropped
// (nothing may stand before a declaration, and a mark before a declaration
// put in front would be text outside the document element); another
// processing instruction ("<?xml-stylesheet …?>") is no declaration.

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QList>

namespace ServerXml {

// The text as the parser is given it: see above.
QByteArray Document(const QByteArray &utf8);

// The parsed document; throws Exception with the parser's message when the
// text is not well-formed. An element of blanks keeps them as its text.
QDomDocument Load(const QByteArray &utf8);

// The document element when it is named exactly name (case-sensitive);
// throws Exception naming the element when it is not.
QDomElement RequireRoot(const QDomDocument &doc, const QString &name);

// The text of parent's first child element called name; empty when there is
// none.
QString ChildText(const QDomElement &parent, const QString &name);

// parent's child elements in document order: all of them, or only those
// called name (case-sensitive) when name is given.
QList<QDomElement> Children(const QDomElement &parent, const char *name = nullptr);

} // namespace ServerXml
