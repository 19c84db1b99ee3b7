// The translation download's list answer: every listed name either maps to a
// file inside the installation folder or is refused, and an accepted name is
// a translation or data file, never the folder itself.
#include "config/TranslationDownload.h"

#include <QByteArray>
#include <QFileInfo>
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
        QString accepted;
        if (TranslationDownload::CheckName(root, name, &accepted) == TranslationDownload::NameCheck::Accepted) {
            if (accepted != target || !accepted.startsWith(root + QLatin1Char('/')))
                std::abort();
            const QString suffix = QFileInfo(accepted).suffix().toLower();
            if (suffix == QLatin1String("xsl") || suffix == QLatin1String("bin") || suffix == QLatin1String("so") ||
                suffix.isEmpty())
                std::abort();
        }
    }
    return 0;
}
