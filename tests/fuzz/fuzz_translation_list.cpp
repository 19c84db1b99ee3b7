// The translation download's list answer: every listed name either maps to a
// path inside the installation folder or is refused.
#include "config/TranslationDownload.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray answer(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString root = QStringLiteral("/opt/orvel");
    for (const QString &name : TranslationDownload::ParseList(answer)) {
        const QString target = TranslationDownload::TargetPath(root, name);
        if (!target.isEmpty() && target != root && !target.startsWith(root + QLatin1Char('/')))
            std::abort();
    }
    return 0;
}
