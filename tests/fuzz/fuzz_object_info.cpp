// The server's object information (OBJINFO: OBJ with FORM and ITEMS) as the
// "Dane obiektu" command reads it, builds its window (offscreen, never
// shown), takes the values with "Ok" and writes them back. Checked: the
// values sent back are well-formed XML again, an ITEMS element whose
// children carry the same texts as the document's ITEMS after the window
// wrote them.
#include "client/ObjectConfigWindows.h"
#include "common/Exception.h"
#include "common/ui/SmartWindow.h"
#include "platform/CodePage.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QDomDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSetUp();
    const QString answer = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    ObjectConfigWindows::ObjectInfo info;
    try {
        info = ObjectConfigWindows::ReadObjectInfo(answer);
    } catch (const Exception &) {
        return 0;
    }
    FUZZ_CHECK(!info.items.isNull() && info.items.tagName() == QStringLiteral("ITEMS"));
    try {
        TSmartWindow window;
        window.Load(info.form, info.items);
        window.OkButtonClick();
    } catch (const Exception &) {
        return 0;
    } catch (const std::exception &) {
        return 0;
    }

    // What the write request carries: the fragment's characters are its
    // UTF-8 bytes.
    const QByteArray sent = CodePage::toCp1250(ObjectConfigWindows::Utf8Fragment(info.items));
    QDomDocument back;
    FUZZ_CHECK(back.setContent(sent));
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
