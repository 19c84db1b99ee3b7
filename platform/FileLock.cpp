#include "platform/FileLock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QThread>

#include <cerrno>

#include <sys/statvfs.h>
#include <unistd.h>

FileLock::FileLock(const QString &path) : m_lockPath(path + QStringLiteral(".lock")) {}

FileLock::~FileLock() = default;

bool FileLock::lock(int waitMs)
{
    m_errno = 0;
    m_error.clear();
    m_holder = Holder();
    if (isLocked())
        return true;
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // No age makes a lock stale: only one whose holder no longer runs.
    m_lock->setStaleLockTime(0);
    // Asked again every few milliseconds: a holder that saves again and
    // again lets the lock go for a moment between its saves, and a waiter
    // that slept longer and longer between its tries (as QLockFile's own
    // wait does) would miss each of those moments until its time is up.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (m_lock->tryLock(0))
            return true;
        if (m_lock->error() != QLockFile::LockFailedError || waited.elapsed() >= waitMs)
            break;
        QThread::msleep(qMin<qint64>(QRandomGenerator::global()->bounded(5, 15), qMax<qint64>(1, waitMs - waited.elapsed())));
    }
    switch (m_lock->error()) {
    case QLockFile::LockFailedError:
        m_errno = EWOULDBLOCK;
        m_lock->getLockInfo(&m_holder.pid, &m_holder.host, &m_holder.program);
        break;
    default: {
        // QLockFile keeps no errno: the folder's own reason where it has one
        // (no such folder, a read-only disk, no right to write there, no
        // room left), else the device's.
        const QDir folder = QFileInfo(m_lockPath).absoluteDir();
        const QByteArray name = QFile::encodeName(folder.absolutePath());
        struct statvfs room{};
        if (!folder.exists())
            m_errno = ENOENT;
        else if (::access(name.constData(), W_OK) != 0)
            m_errno = errno;
        else if (::statvfs(name.constData(), &room) == 0 && room.f_bavail == 0)
            m_errno = ENOSPC;
        else
            m_errno = m_lock->error() == QLockFile::PermissionError ? EACCES : EIO;
        m_error = qt_error_string(m_errno);
        break;
    }
    }
    m_lock.reset();
    return false;
}

void FileLock::unlock()
{
    if (m_lock)
        m_lock->unlock();
    m_lock.reset();
}

bool FileLock::isLocked() const
{
    return m_lock && m_lock->isLocked();
}
