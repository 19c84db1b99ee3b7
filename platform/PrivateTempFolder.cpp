#include "platform/PrivateTempFolder.h"

#include "platform/ProcessIds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivateTempFolder {

namespace {

const QLatin1String kPrefix("orvel-");
// The file inside a folder whose lock its owner holds while it runs.
const QLatin1String kLockName(".lock");
// The ending of a folder's name while it is being made.
const QLatin1String kMakingSuffix(".new");
// The lock file's first line, before the folder's own name: the mark that
// tells a folder the door made from one of the user's named like it.
const QLatin1String kMark("orvel private folder ");
// The random part of a folder's name: this many of [a-z0-9].
constexpr qsizetype kRandomChars = 16;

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

// Whether the lock file open on fd is a plain file of this user's that
// holds the mark made for the folder's final name: one the door made.
bool carriesMark(int fd, const QString &finalName)
{
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid())
        return false;
    const QByteArray expected = LockMark(finalName);
    // One byte more than the mark: a longer file is no mark.
    QByteArray bytes(expected.size() + 1, '\0');
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + got, size_t(bytes.size() - got), off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    return got == expected.size() && bytes.left(got) == expected;
}

// Removes everything in the open folder, then leaves it empty. Nothing is
// followed out of it: a link is removed as itself, a folder is entered
// through its own handle opened without following a link, and a folder in
// it that the user cannot write is made writable through that handle (never
// what a link leads to).
bool emptyFolder(int folder)
{
    const int listed = ::dup(folder);
    DIR *dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!dir) {
        if (listed >= 0)
            ::close(listed);
        return false;
    }
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(dir);
    bool ok = true;
    for (const QByteArray &name : names) {
        struct stat st{};
        if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = ok && errno == ENOENT;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            const int inner = ::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner < 0) {
                ok = false;
                continue;
            }
            if ((st.st_mode & S_IRWXU) != S_IRWXU)
                ::fchmod(inner, (st.st_mode & 07777) | S_IRWXU);
            ok = emptyFolder(inner) && ok;
            ::close(inner);
            ok = ::unlinkat(folder, name.constData(), AT_REMOVEDIR) == 0 && ok;
        } else {
            ok = ::unlinkat(folder, name.constData(), 0) == 0 && ok;
        }
    }
    return ok;
}

// Removes a folder of ours and everything in it (see emptyFolder); a link
// at path is not followed and nothing is removed then.
bool removeFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int folder = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return false;
    const bool emptied = emptyFolder(folder);
    ::close(folder);
    return emptied && ::rmdir(native.constData()) == 0;
}

// Moves the folder to its final name, never over anything that lies there.
bool renameToFree(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL)
        return false;
    // A file system without RENAME_NOREPLACE; the name is random and only
    // this user writes in the base's folders of ours.
    struct stat st{};
    if (::lstat(to.constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

QString randomPart()
{
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString out;
    for (qsizetype i = 0; i < kRandomChars; ++i)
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
    // Holds the folder's lock for the whole run.
    int lockFd = -1;
    bool exitHandler = false;
};

// The folder at the state's path is the one the state holds the lock of:
// its lock file is the very file the lock is held on. A folder made at
// that name by anyone else, after the one made here went, is not.
bool holdsFolder(const State &s)
{
    if (s.path.isEmpty() || s.lockFd < 0 || !isOwnFolder(s.path))
        return false;
    struct stat held{};
    struct stat named{};
    return ::fstat(s.lockFd, &held) == 0
           && ::lstat(QFile::encodeName(s.path + QLatin1Char('/') + kLockName).constData(), &named) == 0
           && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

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

QString MakeFolderIn(const QString &base, int *lock)
{
    if (lock)
        *lock = -1;
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        return QString();
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString path = QDir::cleanPath(base) + QLatin1Char('/') + kPrefix
                             + QString::number(qint64(::getpid())) + QLatin1Char('-') + randomPart();
        // Made and locked under a name of its own first: a sweep never finds
        // the final name without a held lock.
        const QString making = path + kMakingSuffix;
        const QByteArray native = QFile::encodeName(making);
        // mkdir fails on any name that exists, a link included.
        if (::mkdir(native.constData(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return QString();
        }
        // The umask can only have taken bits away; say exactly what it is.
        if (::chmod(native.constData(), 0700) != 0 || !isOwnFolder(making)) {
            ::rmdir(native.constData());
            return QString();
        }
        const int fd = ::open(QFile::encodeName(making + QLatin1Char('/') + kLockName).constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Locked, then marked: a lock file that carries the mark has been
        // held from before the mark was there.
        const QByteArray mark = LockMark(QFileInfo(path).fileName());
        const bool made = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0
                          && ::write(fd, mark.constData(), size_t(mark.size())) == ssize_t(mark.size())
                          && renameToFree(native, QFile::encodeName(path));
        const int error = errno;
        if (!made) {
            if (fd >= 0)
                ::close(fd);
            removeFolder(making);
            if (error == EEXIST)
                continue;
            return QString();
        }
        if (lock)
            *lock = fd;
        else
            ::close(fd);
        return path;
    }
    return QString();
}

int SweepStaleIn(const QString &base)
{
    static const QRegularExpression name(
        QStringLiteral("^orvel-([1-9][0-9]{0,6})-[a-z0-9]{%1}(\\.new)?$").arg(kRandomChars));
    const QDir dir(base);
    int removed = 0;
    const QStringList entries = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        const QRegularExpressionMatch m = name.match(entry);
        if (!m.hasMatch() || m.captured(1).toLongLong() > ProcessIds::Highest())
            continue;
        const QString path = dir.filePath(entry);
        if (!isOwnFolder(path))
            continue;
        const QString finalName = m.captured(2).isEmpty() ? entry : entry.chopped(kMakingSuffix.size());
        // Opened without following a link and without waiting on a pipe:
        // only a plain file of the user's, holding the mark, is the door's.
        const int fd = ::open(QFile::encodeName(path + QLatin1Char('/') + kLockName).constData(),
                              O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A lock that cannot be taken is held by a program that runs.
        if (!carriesMark(fd, finalName) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        // Removed while the lock is ours: another sweep passes it by.
        if (removeFolder(path))
            ++removed;
        ::close(fd);
    }
    return removed;
}

QByteArray LockMark(const QString &folderName)
{
    return (kMark + folderName + QLatin1Char('\n')).toUtf8();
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
    if (holdsFolder(s))
        return s.path;
    // Gone (or never made, or another folder at its name): a new one, with
    // a new lock.
    if (s.lockFd >= 0)
        ::close(s.lockFd);
    s.lockFd = -1;
    s.path.clear();
    for (const QString &base : bases()) {
        s.path = MakeFolderIn(base, &s.lockFd);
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

bool WriteAll(QFile &file, const QByteArray &bytes, QString *reason)
{
    const auto failed = [reason](int error) {
        if (reason)
            *reason = qt_error_string(error);
        return false;
    };
    if (!file.isOpen() || file.handle() < 0)
        return failed(EBADF);
    if (!file.flush())
        return failed(EIO);
    const int fd = file.handle();
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failed(errno);
        if (n == 0)
            return failed(ENOSPC);
        done += n;
    }
    return true;
}

void Remove()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.owner == qint64(::getpid()) && holdsFolder(s))
        removeFolder(s.path);
    // A forked child closes only its copy: the lock stays its parent's.
    if (s.lockFd >= 0)
        ::close(s.lockFd);
    s.lockFd = -1;
    s.path.clear();
}

void ExitNow(int code)
{
    Remove();
    std::fflush(nullptr);
    std::_Exit(code);
}

} // namespace PrivateTempFolder
