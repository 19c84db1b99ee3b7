// The server's object information (OBJINFO: OBJ with FORM and ITEMS) as the
// "Dane obiektu" command reads it (its bytes), builds its window (offscreen,
// never shown), takes the values with "Ok" without any edit and writes them
// back. Checked: an answer that is read (well-formed, UTF-8) goes back as it
// came: every value child the window kept carries the text it was read with,
// whatever the control made of it; and the values sent back, read as the
// program reads a server's document (texts of blanks kept), are well-formed
// XML again, an ITEMS element whose children carry the same texts as the
// document's ITEMS after the window wrote them.
#include "client/ObjectConfigWindows.h"
#include "common/Exception.h"
#include "common/ui/SmartWindow.h"
#include "platform/CodePage.h"
#include "records/ServerXml.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QDomDocument>
#include <QList>

#include <utility>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSetUp();
    const QByteArray answer(reinterpret_cast<const char *>(data), qsizetype(size));
    ObjectConfigWindows::ObjectInfo info;
    try {
        info = ObjectConfigWindows::ReadObjectInfo(answer);
    } catch (const Exception &) {
        return 0;
    }
    FUZZ_CHECK(!info.items.isNull() && info.items.tagName() == QStringLiteral("ITEMS"));
    QList<std::pair<QDomElement, QString>> read;
    for (QDomElement e = info.items.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        read.append({e, e.text()});
    try {
        TSmartWindow window;
        window.Load(info.form, info.items);
        window.OkButtonClick();
    } catch (const Exception &) {
        return 0;
    } catch (const std::exception &) {
        return 0;
    }
    // Nothing was edited: what the window kept is as it came.
    for (const auto &[element, text] : std::as_const(read))
        if (element.parentNode() == info.items)
            FUZZ_CHECK(element.text() == text);

    // What the write request carries: the fragment's characters are its
    // UTF-8 bytes.
    const QByteArray sent = CodePage::toCp1250(ObjectConfigWindows::Utf8Fragment(info.items));
    QDomDocument back;
    bool wellFormed = true;
    try {
        back = ServerXml::Load(sent);
    } catch (const Exception &) {
        wellFormed = false;
    }
    FUZZ_CHECK(wellFormed);
    const QDomElement items = back.documentElement();
    FUZZ_CHECK(items.tagName() == QStringLiteral("ITEMS"));
    QDomElement a = info.items.firstChildElement();
    QDomElement b = items.firstChildElement();
    for (; !a.isNull() && !b.isNull(); a = a.nextSiblingElement(), b = b.nextSiblingElement()) {
        FUZZ_CHECK(a.tagName() == b.tagName());
        FUZZ_CHECK(a.text() == b.text());
    }
    FUZZ_CHECK(a.isNull() && b.isNull());
    return 0;
}
