// Language files (code page 1250, "key := text" lines). Checked: every
// entry read translates its key to its text, and loading the same file
// again changes nothing (the first occurrence of a key wins).
#include "common/Translator.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSetUp();
    const QString path = FuzzWriteFile(QStringLiteral("language.lng"),
                                       QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    TTranslator t;
    const bool whole = t.LoadFile(path);
    const TTranslator::Dictionary first = t.GetDictionary();
    for (auto it = first.cbegin(); it != first.cend(); ++it) {
        if (it.key() == it.key().trimmed())
            FUZZ_CHECK(t.Translate(it.key(), QStringLiteral("\x01" "default")) == it.value());
    }
    FUZZ_CHECK(t.LoadFile(path) == whole);
    FUZZ_CHECK(t.GetDictionary() == first);
    FUZZ_CHECK(t.Translate(QStringLiteral("no such key \x02"), QStringLiteral("d")) == QStringLiteral("d"));
    return 0;
}
