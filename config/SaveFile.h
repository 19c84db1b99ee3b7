#pragma once
// File writers of the configuration program (downloaded translation files).

#include <QByteArray>
#include <QString>

namespace SysUtil {

// Creates the missing folders of path, then creates or replaces the file with
// exactly these bytes. True when every byte reached the file. The old file is
// replaced only once the new one is complete, so a failed write leaves it as
// it was. Nothing is written through a symbolic link: a link at the name is
// refused (false), and the new file is created exclusively (O_EXCL,
// O_NOFOLLOW) before it takes the name.
bool SaveBytes(const QString &path, const QByteArray &bytes);

} // namespace SysUtil
