// The loader of server answers into an XML document. Checked: a loaded
// document's root is found by its own name, refused under another one, and
// ChildText finds the first child element of each name; the loader has the
// same elements in the same order as the plain DOM parser, with the same
// texts, but for elements of blanks only, which keep them: any character
// QChar::isSpace takes, exactly as a stream reader reads the element's
// characters.
#include "common/Exception.h"
#include "common/XmlDocument.h"
#include "records/ServerXml.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QChar>
#include <QList>
#include <QXmlStreamReader>
#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSetUp();
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    QDomDocument doc;
    try {
        doc = ServerXml::Load(input);
    } catch (const Exception &) {
        return 0;
    }
    const QDomElement root = doc.documentElement();
    if (root.isNull())
        return 0;
    FUZZ_CHECK(ServerXml::RequireRoot(doc, root.tagName()) == root);
    bool refused = false;
    try {
        ServerXml::RequireRoot(doc, root.tagName() + QStringLiteral("_"));
    } catch (const Exception &) {
        refused = true;
    }
    FUZZ_CHECK(refused);
    int n = 0;
    for (QDomElement e = root.firstChildElement(); !e.isNull() && n < 64; e = e.nextSiblingElement(), ++n)
        FUZZ_CHECK(ServerXml::ChildText(root, e.tagName()) == root.firstChildElement(e.tagName()).text());
    FUZZ_CHECK(ServerXml::ChildText(root, QStringLiteral("no such element here")).isEmpty());

    // Against the plain parser, on the answer made a document here by the
    // rule the server's answers follow: a byte order mark and the blanks
    // after it dropped, a declaration ("<?xml" and a blank) put in front
    // where the answer has none.
    QByteArray text = input;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n'))
        text.remove(0, 1);
    if (!(text.startsWith("<?xml") && text.size() > 5 && QByteArrayView(" \t\r\n").contains(text.at(5))))
        text.prepend("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    const QDomDocument plain = XmlDocument::Parse(text);
    // Each element's own characters as a stream reader reads them, in the
    // order of the start tags.
    QList<QString> characters;
    {
        QList<qsizetype> open;
        QXmlStreamReader reader(text);
        while (!reader.atEnd() && characters.size() < 4096) {
            switch (reader.readNext()) {
            case QXmlStreamReader::StartElement:
                open.append(characters.size());
                characters.append(QString());
                break;
            case QXmlStreamReader::Characters:
                if (!open.isEmpty())
                    characters[open.last()] += reader.text();
                break;
            case QXmlStreamReader::EndElement:
                if (!open.isEmpty())
                    open.removeLast();
                break;
            default:
                break;
            }
        }
    }
    QDomElement a = root;
    QDomElement b = plain.documentElement();
    for (int k = 0; k < 4096 && !a.isNull(); ++k) {
        FUZZ_CHECK(!b.isNull() && a.tagName() == b.tagName());
        const bool leaf = a.firstChildElement().isNull();
        if (leaf && !b.text().isEmpty())
            FUZZ_CHECK(a.text() == b.text());
        if (leaf && b.text().isEmpty())
            FUZZ_CHECK(a.text().trimmed().isEmpty());
        // An element the plain parser leaves empty although it holds blanks
        // keeps them.
        const QString own = characters.value(k);
        if (leaf && b.firstChild().isNull() && !own.isEmpty()
            && std::all_of(own.cbegin(), own.cend(), [](QChar c) { return c.isSpace(); }))
            FUZZ_CHECK(a.text() == own);
        // The next element in document order, in both.
        const auto next = [](QDomElement e) {
            if (!e.firstChildElement().isNull())
                return e.firstChildElement();
            while (!e.isNull() && e.nextSiblingElement().isNull())
                e = e.parentNode().toElement();
            return e.isNull() ? QDomElement() : e.nextSiblingElement();
        };
        a = next(a);
        b = next(b);
    }
    return 0;
}
