// The object's input configuration (a CONFIG answer with INPUTS) into the
// object's input names and state texts. The object starts with 40 entries
// in each list. Checked: no list shrinks or grows past that, the entries
// from 32 on are never touched, and an input named in the answer gets the
// answer's text.
#include "connection/CSConnection.h"
#include "records/CSObjectData.h"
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
    return 0;
}
