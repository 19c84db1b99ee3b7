#pragma once
// File writers of the configuration program (downloaded translation files).

#include <QByteArray>
#include <QString>

namespace SysUtil {

// Creates the missing folders of path, then creates or replaces the file with
// exactly these bytes. True when every byte reached the file. The old file is
// replaced only once the new one is complete, so a failed write leaves it as
// it was.
bool SaveBytes(const QString &path, const QByteArray &bytes);

} // namespace SysUtil
