// The loader of server answers into an XML document. Checked: a loaded
// document's root is found by its own name, refused under another one, and
// ChildText finds the first child element of each name.
#include "common/Exception.h"
#include "records/ServerXml.h"
#include "tests/fuzz/FuzzSupport.h"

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
    return 0;
}
