/*
 * Formats log lines and writes them to one file descriptor guarded by a mutex. The descriptor is
 * standard error when ORVEL_LOG is set, or a file OpenFile opens for appending. Log, OpenFile,
 * CloseFile and IsOpen take the lock; CloseLocked expects it held and closes only a descriptor it
 * owns, so standard error is never closed.
 */
#include "common/LogManager.h"

#include "common/TextUtil.h"

#include <QFile>
#include <QMutexLocker>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Loops because write may take fewer bytes than asked. An interrupted call (EINTR) is retried; any
// other error gives false.
bool writeAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

} // namespace

LogManager::LogManager()
{
    // Diagnostic switch of this platform: lines go to standard error.
    if (!qEnvironmentVariableIsEmpty("ORVEL_LOG"))
        m_handle = STDERR_FILENO;
}

LogManager::~LogManager()
{
    QMutexLocker locker(&m_lock);
    CloseLocked();
}

LogManager &LogManager::Instance()
{
    static LogManager instance;
    return instance;
}

QString LogManager::FormatLine(const QDateTime &when, const QString &sourceFile, const QString &line,
                               const QString &function, const QString &message)
{
    const double t = TextUtil::FromQDateTime(when);
    QString out = TextUtil::DateToStr(t) + QLatin1Char(' ') + TextUtil::TimeToStr(t) + QLatin1String(" - ");
    if (!sourceFile.isEmpty() || !line.isEmpty() || !function.isEmpty()) {
        // With no slash both indexes are -1, so sliced(0) keeps the whole name; "src/a/b.cpp"
        // gives "b.cpp".
        const qsizetype slash = std::max(sourceFile.lastIndexOf(u'/'), sourceFile.lastIndexOf(u'\\'));
        out += sourceFile.sliced(slash + 1) + QLatin1Char(':') + line + QLatin1String(" - ")
               + function + QLatin1String(" -> ");
    }
    out += message;
    out += QLatin1String("\r\n");
    return out;
}

void LogManager::Log(const QString &sourceFile, const QString &line, const QString &function,
                     const QString &message)
{
    QMutexLocker locker(&m_lock);
    if (m_handle == -1)
        return;
    try {
        const QByteArray bytes =
            FormatLine(QDateTime::currentDateTime(), sourceFile, line, function, message).toUtf8();
        writeAll(m_handle, bytes);
        // Only an owned file is forced to disk after each line; standard error is not.
        if (m_ownsHandle)
            ::fdatasync(m_handle);
    } catch (...) {
        // Logging never fails towards the caller.
    }
}

bool LogManager::OpenFile(const QString &path)
{
    // The file is opened before the lock is taken, and the old sink is closed only once this open
    // succeeds, so a failed open leaves the current sink writing.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    QMutexLocker locker(&m_lock);
    CloseLocked();
    m_handle = fd;
    m_ownsHandle = true;
    return true;
}

void LogManager::CloseFile()
{
    QMutexLocker locker(&m_lock);
    CloseLocked();
}

bool LogManager::IsOpen() const
{
    QMutexLocker locker(&m_lock);
    return m_handle != -1;
}

void LogManager::CloseLocked()
{
    if (m_ownsHandle && m_handle != -1)
        ::close(m_handle);
    m_handle = -1;
    m_ownsHandle = false;
}
