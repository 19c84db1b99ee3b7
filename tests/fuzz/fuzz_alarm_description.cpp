// The server's description of one alarm (its DATA answer) as the text of the
// alarm details panel. Checked: "?" exactly for an empty answer; otherwise
// either nothing (unreadable), "??" (nothing to say) or lines "label: value"
// each followed by an empty line, one of them the operator's text when the
// answer has one.
#include "connection/CSConnection.h"
#include "records/ServerXml.h"
#include "tests/fuzz/FuzzSupport.h"

#include "common/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSetUp();
    const QByteArray answer(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString memo = CSConnection::AlarmDescriptionText(answer);
    if (answer.isEmpty()) {
        FUZZ_CHECK(memo == QStringLiteral("?"));
        return 0;
    }
    if (memo.isEmpty() || memo == QStringLiteral("??"))
        return 0;
    FUZZ_CHECK(memo.endsWith(QStringLiteral("\n\n")));
    // Read once, so it reads again.
    QString text;
    bool read = true;
    try {
        const QDomDocument doc = ServerXml::Load(answer);
        text = ServerXml::ChildText(ServerXml::RequireRoot(doc, QStringLiteral("DATA")), QStringLiteral("TEXT"));
    } catch (const Exception &) {
        read = false;
    }
    FUZZ_CHECK(read);
    if (!text.isEmpty())
        FUZZ_CHECK(memo.contains(QStringLiteral(": ") + text + QStringLiteral("\n\n")));
    return 0;
}
