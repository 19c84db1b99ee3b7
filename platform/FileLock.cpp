#include "platform/FileLock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QThread>

#include <cerrno>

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
    case QLockFile::PermissionError:
        m_errno = EACCES;
        m_error = qt_error_string(m_errno);
        break;
    default:
        // QLockFile keeps no errno: a folder that is not there is told as
        // such, anything else as the device's.
        m_errno = QFileInfo(m_lockPath).absoluteDir().exists() ? EIO : ENOENT;
        m_error = qt_error_string(m_errno);
        break;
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
