// CONFIG answers into the alarm rules: reading never throws, and rules that
// were read write a well-formed CHECK that reads back whole to the same
// rules.
#include "reports/AlarmRules.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray answer(reinterpret_cast<const char *>(data), qsizetype(size));
    DeviceVariant variant;
    PrvOrvelProperties::FindByCode(variant, 1200200);
    for (int objectId : {104, -1}) {
        AlarmRules rules;
        const DeviceVariant *v = objectId < 0 ? nullptr : &variant;
        AlarmRulesDocument::Read(rules, answer, objectId, v);
        if (AlarmRulesDocument::SpeedLimitMissing(rules))
            continue; // the editor refuses to write these
        const QString check = AlarmRulesDocument::Write(rules);
        // What was written comes back the same through the server's shape.
        QByteArray stored = check.toUtf8();
        const qsizetype from = stored.indexOf("<MESSAGING>");
        const qsizetype to = stored.indexOf("</MESSAGING>") + 12;
        QByteArray messaging = stored.mid(from, to - from);
        stored.remove(from, to - from);
        const QByteArray key = objectId < 0 ? QByteArray("<COMPANYID>0</COMPANYID>")
                                            : "<OBJID>" + QByteArray::number(objectId) + "</OBJID>";
        AlarmRules again;
        again.available = rules.available;
        again.inputs = rules.inputs;
        const auto result = AlarmRulesDocument::Read(
            again, "<CONFIG><ITEMS>" + key + stored + messaging + "</ITEMS></CONFIG>", objectId, v);
        if (AlarmRulesDocument::Write(again) != check)
            abort();
        if (!result.whole)
            abort();
        QXmlStreamReader strict(check);
        while (!strict.atEnd())
            strict.readNext();
        if (strict.hasError())
            abort();
    }
    return 0;
}
