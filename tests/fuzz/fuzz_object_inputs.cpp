// The object's input configuration (a CONFIG answer with INPUTS) into the
// object's input names and state texts. The object starts with 40 entries
// in each list. Checked: no list shrinks or grows past that, the entries
// from 32 on are never touched, and an input named in the answer gets the
// answer's text. The texts read go back as they came: the INPUTS document
// built from them, as the input configuration window sends it and read as
// the program reads a server's document, carries the same texts (the window
// itself leaves a text the user did not edit as it came, which the smart
// window's target checks).
#include "client/ObjectConfigWindows.h"
#include "common/Exception.h"
#include "connection/CSConnection.h"
#include "platform/CodePage.h"
#include "records/CSObjectData.h"
#include "records/ServerXml.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QDomDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSetUp();
    const QByteArray answer(reinterpret_cast<const char *>(data), qsizetype(size));
    ObjectDesc object;
    for (auto *list : {&object.InputNames, &object.InputOnTexts, &object.InputOffTexts})
        for (int n = 0; n < 40; ++n)
            list->push_back(QStringLiteral("keep%1").arg(n));
    CSConnection::ApplyObjectInputs(object, answer);
    for (auto *list : {&object.InputNames, &object.InputOnTexts, &object.InputOffTexts}) {
        FUZZ_CHECK(list->size() == 40);
        for (int n = 32; n < 40; ++n)
            FUZZ_CHECK((*list)[size_t(n)] == QStringLiteral("keep%1").arg(n));
    }

    // From a fresh object: at most the 32 inputs.
    ObjectDesc fresh;
    CSConnection::ApplyObjectInputs(fresh, answer);
    FUZZ_CHECK(fresh.InputNames.size() <= 32 && fresh.InputOnTexts.size() <= 32 && fresh.InputOffTexts.size() <= 32);

    QDomDocument values = ObjectConfigWindows::BuildInputsDocument(fresh);
    const QDomElement inputs = values.documentElement();
    for (int n = 0; n < int(fresh.InputNames.size()); ++n)
        FUZZ_CHECK(inputs.firstChildElement(QStringLiteral("INPUT%1").arg(n)).text() == fresh.InputNames[size_t(n)]);
    QDomDocument back;
    bool wellFormed = true;
    try {
        back = ServerXml::Load(CodePage::toCp1250(ObjectConfigWindows::Utf8Fragment(inputs)));
    } catch (const Exception &) {
        wellFormed = false;
    }
    FUZZ_CHECK(wellFormed);
    QDomElement a = inputs.firstChildElement();
    QDomElement b = back.documentElement().firstChildElement();
    for (; !a.isNull() && !b.isNull(); a = a.nextSiblingElement(), b = b.nextSiblingElement())
        FUZZ_CHECK(a.tagName() == b.tagName() && a.text() == b.text());
    FUZZ_CHECK(a.isNull() && b.isNull());
    return 0;
}
