#include "config/SaveFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace SysUtil {

bool SaveBytes(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    QDir().mkpath(info.absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace SysUtil
