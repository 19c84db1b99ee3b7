/*
 * Reads the system's highest process id once, from /proc/sys/kernel/pid_max, and reuses it on
 * every later call.
 */
#include "platform/ProcessIds.h"

#include <QFile>
#include <QIODevice>
#include <QString>

namespace ProcessIds {

qint64 Highest()
{
    static const qint64 highest = [] {
        QFile file(QStringLiteral("/proc/sys/kernel/pid_max"));
        bool ok = false;
        const qint64 value = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong(&ok) : 0;
        // An unreadable, non-numeric, zero or negative value falls back to 4194304.
        return ok && value > 0 ? value : qint64(4194304);
    }();
    return highest;
}

} // namespace ProcessIds
