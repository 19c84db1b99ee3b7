// The server's object information (OBJINFO: OBJ with FORM and ITEMS) as the
// "Dane obiektu" command reads it (its bytes), builds its window (offscreen,
// never shown) over a copy of the values, takes them with "Ok" without any
// edit and writes them back over the ITEMS as read (WriteBackEdited).
// Checked: an answer that is read (well-formed, UTF-8) goes back as it
// came: every child of ITEMS, those the window has no control for among
// them, in its place with the text it was read with, whatever the control
// made of it (the window may only add values of its controls that had
// none); and the values sent back, read as the program reads a server's
// document (texts of blanks kept), are well-formed XML again, an ITEMS
// element whose children carry the same texts as the document's ITEMS
// after the window wrote them.
#include "client/ObjectConfigWindows.h"
#include "common/Exception.h"
#include "common/ui/SmartWindow.h"
#include "platform/CodePage.h"
#include "records/ServerXml.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QString>

#include <algorithm>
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
    QList<std::pair<QString, QString>> read;
    for (QDomElement e = info.items.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        read.append({e.tagName(), e.text()});
    QDomElement edited = info.items.cloneNode(true).toElement();
    try {
        TSmartWindow window;
        window.Load(info.form, edited);
        window.OkButtonClick();
    } catch (const Exception &) {
        return 0;
    } catch (const std::exception &) {
        return 0;
    }
    ObjectConfigWindows::WriteBackEdited(edited, info.items);
    // Nothing was edited: every value is as it came, in its place; after
    // them only values of names the answer did not hold.
    QDomElement e = info.items.firstChildElement();
    for (const auto &[name, text] : std::as_const(read)) {
        FUZZ_CHECK(!e.isNull() && e.tagName() == name && e.text() == text);
        e = e.nextSiblingElement();
    }
    for (; !e.isNull(); e = e.nextSiblingElement())
        FUZZ_CHECK(std::none_of(read.cbegin(), read.cend(), [&](const auto &r) { return r.first == e.tagName(); }));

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
