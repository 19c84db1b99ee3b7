#include "platform/PrivateTempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivateTempFolder {

namespace {

const QLatin1String kPrefix("orvel-");

// The base folders in the order they are tried: absolute paths only, so a
// relative TMPDIR never puts the folder below the current one.
QStringList bases()
{
    QStringList out;
    for (const char *name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const QString value = QFile::decodeName(qgetenv(name));
        if (!value.isEmpty() && QDir::isAbsolutePath(value) && !out.contains(value))
            out << value;
    }
    if (!out.contains(QStringLiteral("/tmp")))
        out << QStringLiteral("/tmp");
    return out;
}

// A folder of ours: a real folder (not a link) owned by this user.
bool isOwnFolder(const QString &path)
{
    struct stat st{};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

QString randomPart()
{
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString out;
    for (int i = 0; i < 16; ++i)
        out += QLatin1Char(digits[QRandomGenerator::system()->bounded(int(sizeof digits - 1))]);
    return out;
}

struct State
{
    std::mutex lock;
    QString path;
    // The process that made the folder: a forked child that ends through
    // exit() leaves it to its parent.
    qint64 owner = 0;
    bool exitHandler = false;
};

State &state()
{
    static State s;
    return s;
}

void removeAtExit()
{
    Remove();
}

} // namespace

QString MakeFolderIn(const QString &base)
{
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        return QString();
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString path = QDir::cleanPath(base) + QLatin1Char('/') + kPrefix
                             + QString::number(qint64(::getpid())) + QLatin1Char('-') + randomPart();
        const QByteArray native = QFile::encodeName(path);
        // mkdir fails on any name that exists, a link included.
        if (::mkdir(native.constData(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return QString();
        }
        // The umask can only have taken bits away; say exactly what it is.
        if (::chmod(native.constData(), 0700) != 0 || !isOwnFolder(path)) {
            ::rmdir(native.constData());
            return QString();
        }
        return path;
    }
    return QString();
}

int SweepStaleIn(const QString &base)
{
    static const QRegularExpression name(QStringLiteral("^orvel-([0-9]+)-[a-z0-9]+$"));
    const QDir dir(base);
    int removed = 0;
    const QStringList entries = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        const QRegularExpressionMatch m = name.match(entry);
        if (!m.hasMatch())
            continue;
        bool ok = false;
        const qint64 pid = m.captured(1).toLongLong(&ok);
        if (!ok || pid <= 0 || pid > std::numeric_limits<pid_t>::max() || pid == qint64(::getpid()))
            continue;
        // A process that still runs (or that we may not signal) keeps its folder.
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        const QString path = dir.filePath(entry);
        if (!isOwnFolder(path))
            continue;
        // removeRecursively removes a link it meets, never what it leads to.
        if (QDir(path).removeRecursively())
            ++removed;
    }
    return removed;
}

int Start()
{
    int removed = 0;
    for (const QString &base : bases())
        removed += SweepStaleIn(base);
    return removed;
}

QString Path()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.path.isEmpty() && isOwnFolder(s.path))
        return s.path;
    s.path.clear();
    for (const QString &base : bases()) {
        s.path = MakeFolderIn(base);
        if (!s.path.isEmpty())
            break;
    }
    s.owner = qint64(::getpid());
    if (!s.path.isEmpty() && !s.exitHandler) {
        std::atexit(removeAtExit);
        s.exitHandler = true;
    }
    return s.path;
}

QString FilePath(const QString &name)
{
    const QString folder = Path();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name;
}

bool CreateFile(QFile &file, const QString &path)
{
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    // Only a plain file or a link goes; unlink takes away a link itself,
    // never what it leads to. A name put back in between makes the
    // exclusive creation fail.
    struct stat st{};
    if (::lstat(native.constData(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
        ::unlink(native.constData());
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

void Remove()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.path.isEmpty() && s.owner == qint64(::getpid()) && isOwnFolder(s.path))
        QDir(s.path).removeRecursively();
    s.path.clear();
}

void ExitNow(int code)
{
    Remove();
    std::fflush(nullptr);
    std::_Exit(code);
}

} // namespace PrivateTempFolder
