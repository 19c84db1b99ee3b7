#include "platform/ReplacedFile.h"

#include "platform/ProcessIds.h"

#include <QByteArrayView>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <optional>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype kBufferBytes = 64 * 1024;

bool writeAll(int fd, const char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

// The temporary names beside name: "." before it, "." and the door's tag
// after it: "orvel-", the maker's process id in seven decimal digits, "-",
// six random characters and six that check the rest. The check is drawn
// from the whole name (not the shortened one a long name gets), the id and
// the random characters, so a later save takes a file for one the door
// left only when the door made it for that very name: a user's file named
// like one (".pins.xml.v1-2026121601", ".report.csv.backup-171234") never
// passes, nor one of another name that shares a long name's beginning. A
// long name is shortened so that the whole stays within the system's limit
// on a name.
constexpr qsizetype kExtra = ReplacedFile::TemporaryNameExtraBytes;
constexpr char kTag[] = "orvel-";
constexpr qsizetype kTagMarkBytes = sizeof kTag - 1;
constexpr qsizetype kPidDigits = 7;
constexpr qsizetype kRandomBytes = 6;
constexpr qsizetype kCheckBytes = 6;
constexpr qsizetype kTagBytes = kTagMarkBytes + kPidDigits + 1 + kRandomBytes + kCheckBytes;
static_assert(kTagBytes == kExtra - 2, "the tag is what a temporary name adds, less its two dots");
constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";

QByteArray stemOf(const QByteArray &name)
{
    return '.' + name.left(NAME_MAX - kExtra) + '.';
}

bool isRandomPart(QByteArrayView part)
{
    for (const char c : part)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
            return false;
    return true;
}

QByteArray checkOf(const QByteArray &name, QByteArrayView pid, QByteArrayView random)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView("orvel replaced file\n"));
    hash.addData(name);
    hash.addData(QByteArrayView("\n", 1));
    hash.addData(pid);
    hash.addData(QByteArrayView("\n", 1));
    hash.addData(random);
    const QByteArray digest = hash.result();
    quint64 value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | quint8(digest.at(i));
    QByteArray check(kCheckBytes, '0');
    for (qsizetype i = kCheckBytes - 1; i >= 0; --i) {
        check[i] = kDigits[value % 36];
        value /= 36;
    }
    return check;
}

QByteArray pidDigits(qint64 pid)
{
    return QByteArray::number(pid).rightJustified(kPidDigits, '0');
}

QByteArray nameWith(const QByteArray &name, qint64 pid, const QByteArray &random)
{
    const QByteArray digits = pidDigits(pid);
    return stemOf(name) + kTag + digits + '-' + random + checkOf(name, digits, random);
}

QByteArray besideName(const QByteArray &name)
{
    QByteArray random;
    while (random.size() < kRandomBytes)
        random += kDigits[QRandomGenerator::system()->bounded(36)];
    return nameWith(name, qint64(::getpid()), random);
}

// The process that made entry as a temporary name beside name; 0 when entry
// is no name the door made for name.
pid_t makerOf(const QByteArray &entry, const QByteArray &name)
{
    const QByteArray stem = stemOf(name);
    if (entry.size() != stem.size() + kTagBytes || !entry.startsWith(stem))
        return 0;
    const QByteArrayView tag = QByteArrayView(entry).sliced(stem.size());
    if (!tag.startsWith(QByteArrayView(kTag, kTagMarkBytes)) || tag.at(kTagMarkBytes + kPidDigits) != '-')
        return 0;
    const QByteArrayView digits = tag.sliced(kTagMarkBytes, kPidDigits);
    for (const char c : digits)
        if (c < '0' || c > '9')
            return 0;
    const QByteArrayView random = tag.sliced(kTagMarkBytes + kPidDigits + 1, kRandomBytes);
    const QByteArrayView check = tag.sliced(kTagMarkBytes + kPidDigits + 1 + kRandomBytes);
    if (!isRandomPart(random) || check != checkOf(name, digits, random))
        return 0;
    const qint64 pid = digits.toLongLong();
    return pid >= 1 && pid <= ProcessIds::Highest() ? pid_t(pid) : 0;
}

bool readAllAt(int folder, const QByteArray &name, QByteArray &bytes)
{
    const int fd = ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    bytes.clear();
    char chunk[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        bytes.append(chunk, n);
    }
    ::close(fd);
    return ok;
}

QString systemText(int error)
{
    return qt_error_string(error);
}

// Gives the file open on fd the permissions and owner (either may be
// missing). The group first, so that the group bits the mode then gives
// are that group's; the user last, as the file is then no longer the
// program's to change. Only the super-user may give a file to another
// user, but the group goes too where the user belongs to it. The group the
// file was made with is not always the process's: a set-group-id folder
// gives its own. Where the group cannot be given, the group's bits go: they
// would open the file to another group. False (errno set) when the
// permissions could not be given.
bool giveModeAndOwner(int fd, std::optional<mode_t> permissions, std::optional<std::pair<uid_t, gid_t>> owner)
{
    struct stat made{};
    if (owner && (::fstat(fd, &made) != 0 || made.st_gid != owner->second)
        && ::fchown(fd, uid_t(-1), owner->second) != 0 && permissions)
        *permissions &= ~mode_t(0070);
    if (permissions && ::fchmod(fd, *permissions) != 0)
        return false;
    if (owner && owner->first != ::geteuid())
        (void)!::fchown(fd, owner->first, gid_t(-1));
    return true;
}

} // namespace

ReplacedFile::ReplacedFile(const QString &path, NewFile newFile) : m_path(path), m_newFile(newFile) {}

ReplacedFile::ReplacedFile(int folder, const QByteArray &name, NewFile newFile)
    : m_path(QFile::decodeName(name)), m_name(name), m_folder(::fcntl(folder, F_DUPFD_CLOEXEC, 0)),
      m_givenFolder(true), m_newFile(newFile)
{
}

ReplacedFile::~ReplacedFile()
{
    cancel();
    if (m_folder >= 0)
        ::close(m_folder);
}

void ReplacedFile::keepReplacedAs(const QString &suffix)
{
    m_keepSuffix = suffix;
    m_readBefore.reset();
}

void ReplacedFile::keepReplacedUnlessItHolds(const QString &suffix, const QByteArray &readBefore)
{
    keepReplacedUnlessItHoldsAny(suffix, {readBefore});
}

void ReplacedFile::keepReplacedUnlessItHoldsAny(const QString &suffix, const QList<QByteArray> &contents)
{
    m_keepSuffix = suffix;
    m_readBefore = contents;
}

void ReplacedFile::setPermissions(mode_t permissions)
{
    m_permissions = permissions & 0777;
}

void ReplacedFile::onlyNew()
{
    m_onlyNew = true;
}

bool ReplacedFile::fail(Outcome outcome, int error, const QString &what)
{
    m_outcome = outcome;
    m_errno = error;
    setErrorString(error != 0 ? what + QStringLiteral(": ") + systemText(error) : what);
    return false;
}

bool ReplacedFile::open(OpenMode mode)
{
    if (isOpen() || m_outcome != Outcome::Pending)
        return false;
    if ((mode & QIODevice::ReadOnly) || !(mode & QIODevice::WriteOnly) || (mode & QIODevice::Append))
        return fail(Outcome::Failed, EINVAL, m_path);

    // The system calls end a name at a NUL: it would name another file.
    if (m_path.contains(QChar(0)))
        return fail(Outcome::Failed, EINVAL, m_path);
    if (m_givenFolder) {
        // A name in its folder: a slash would lead through other folders
        // (links among them), and the descriptor may not have been taken.
        if (m_name.isEmpty() || m_name.contains('/'))
            return fail(Outcome::Failed, EINVAL, m_path);
        if (m_folder < 0)
            return fail(Outcome::Failed, EBADF, m_path);
    } else {
        if (m_path.isEmpty())
            return fail(Outcome::Failed, ENOENT, m_path);
        const QFileInfo info(m_path);
        m_name = QFile::encodeName(info.fileName());
        if (m_name.isEmpty())
            return fail(Outcome::Failed, EISDIR, m_path);
        m_folder = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_folder < 0)
            return fail(Outcome::Failed, errno, m_path);
    }

    struct stat old{};
    const bool exists = ::fstatat(m_folder, m_name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && m_onlyNew)
        return fail(Outcome::Failed, EEXIST, m_path);
    if (exists && S_ISLNK(old.st_mode))
        return fail(Outcome::Link, ELOOP, m_path);
    if (exists && !S_ISREG(old.st_mode))
        return fail(Outcome::Failed, S_ISDIR(old.st_mode) ? EISDIR : EINVAL, m_path);
    // A file the user may not write is not replaced behind its back.
    if (exists && ::faccessat(m_folder, m_name.constData(), W_OK, AT_EACCESS) != 0)
        return fail(Outcome::Failed, errno, m_path);

    // The replaced file's permissions and owner go on, unless others were
    // given; a new file keeps what it is created with.
    std::optional<mode_t> permissions = m_permissions;
    if (!permissions && exists)
        permissions = old.st_mode & 0777;
    std::optional<std::pair<uid_t, gid_t>> owner = m_owner;
    if (!owner && exists)
        owner = std::make_pair(old.st_uid, old.st_gid);
    // Made no more open than its own mode: what is written into it can be
    // read only by those the mode lets.
    const mode_t created = permissions ? *permissions & 0600 : m_newFile == NewFile::Private ? 0600 : 0666;
    for (int attempt = 0; attempt < 8 && m_fd < 0; ++attempt) {
        m_temporary = besideName(m_name);
        m_fd = ::openat(m_folder, m_temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        created);
        if (m_fd < 0 && errno != EEXIST)
            return fail(Outcome::Failed, errno, m_path);
        if (m_fd >= 0 && !holdTemporary()) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    if (m_fd < 0)
        return fail(Outcome::Failed, EEXIST, m_path);

    if (!giveModeAndOwner(m_fd, permissions, owner)) {
        const int error = errno;
        dropTemporary();
        return fail(Outcome::Failed, error, m_path);
    }
    m_replaces = exists;
    m_buffer.reserve(kBufferBytes);
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 ReplacedFile::readData(char *, qint64)
{
    return -1;
}

qint64 ReplacedFile::writeData(const char *data, qint64 size)
{
    if (m_fd < 0 || m_writeFailed)
        return -1;
    if (m_buffer.size() + size > kBufferBytes && !flushBuffer())
        return -1;
    if (size >= kBufferBytes) {
        if (!writeAll(m_fd, data, size)) {
            m_writeFailed = true;
            fail(Outcome::Pending, errno, m_path);
            return -1;
        }
        m_written += size;
        return size;
    }
    m_buffer.append(data, size);
    return size;
}

bool ReplacedFile::flushBuffer()
{
    if (m_buffer.isEmpty())
        return true;
    if (!writeAll(m_fd, m_buffer.constData(), m_buffer.size())) {
        m_writeFailed = true;
        fail(Outcome::Pending, errno, m_path);
        return false;
    }
    m_written += m_buffer.size();
    m_buffer.clear();
    return true;
}

bool ReplacedFile::keepReplaced()
{
    if (m_keepSuffix.isEmpty())
        return true;
    struct stat current{};
    if (::fstatat(m_folder, m_name.constData(), &current, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT || fail(Outcome::Failed, errno, m_path);
    if (!S_ISREG(current.st_mode))
        return fail(Outcome::Link, ELOOP, m_path);
    if (m_readBefore) {
        QByteArray bytes;
        if (!readAllAt(m_folder, m_name, bytes))
            return fail(Outcome::Failed, errno, m_path);
        if (m_readBefore->contains(bytes))
            return true;
    }
    const QByteArray kept = m_name + QFile::encodeName(m_keepSuffix);
    // The kept name may be a name of this very file already (a save that
    // kept it and then failed at its last rename): it is kept.
    struct stat keptNow{};
    if (::fstatat(m_folder, kept.constData(), &keptNow, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(keptNow.st_mode)
        && keptNow.st_dev == current.st_dev && keptNow.st_ino == current.st_ino)
        return true;
    // A second name for the file as it stands, then that name moved over
    // the kept one: the file never leaves its name meanwhile. A file system
    // without hard links gets a copy of the file under the second name.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QByteArray second = besideName(kept);
        if (::linkat(m_folder, m_name.constData(), m_folder, second.constData(), 0) != 0) {
            if (errno == EEXIST)
                continue;
            if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EXDEV)
                return fail(Outcome::Failed, errno, m_path + m_keepSuffix);
            if (!copyTo(second, current.st_mode & 0777, {current.st_uid, current.st_gid}))
                return fail(Outcome::Failed, m_errno, m_path + m_keepSuffix);
        }
        // Held up to its rename, as the temporary file is: a save that
        // cannot see this process takes it for one left behind only when
        // nobody holds it.
        const int held = holdSecondName(second);
        if (held == -2)
            continue;
        if (::renameat(m_folder, second.constData(), m_folder, kept.constData()) == 0) {
            // A rename between two names of one file does nothing, and the
            // second name would stay: the kept name became this file since
            // it was looked at.
            struct stat left{};
            if (::fstatat(m_folder, second.constData(), &left, AT_SYMLINK_NOFOLLOW) == 0)
                ::unlinkat(m_folder, second.constData(), 0);
            if (held >= 0)
                ::close(held);
            return true;
        }
        const int error = errno;
        ::unlinkat(m_folder, second.constData(), 0);
        if (held >= 0)
            ::close(held);
        return fail(Outcome::Failed, error, m_path + m_keepSuffix);
    }
    return fail(Outcome::Failed, EEXIST, m_path + m_keepSuffix);
}

// Locks the second name just made (as holdTemporary() locks a temporary
// file): the descriptor that holds it; -1 when it cannot be opened, the
// file system takes no lock, or another program holds a lock on the file
// itself (the second name is another name of the file at the name, which
// a program that reads it may lock): the maker's running id in the name
// keeps it then, as no sweep takes the name of a maker that runs; -2 when
// the name no longer names what was opened (another name is tried).
int ReplacedFile::holdSecondName(const QByteArray &second)
{
    int fd = ::openat(m_folder, second.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = ::openat(m_folder, second.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return fd;
    struct stat own{};
    struct stat named{};
    const bool stillNamed = ::fstat(fd, &own) == 0
                            && ::fstatat(m_folder, second.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
                            && named.st_dev == own.st_dev && named.st_ino == own.st_ino;
    ::close(fd);
    return stillNamed ? -1 : -2;
}

// The file at the name copied, whole, under name (free), with these
// permissions and owner; false with m_errno set when it is not there.
bool ReplacedFile::copyTo(const QByteArray &name, mode_t permissions, std::pair<uid_t, gid_t> owner)
{
    QByteArray bytes;
    if (!readAllAt(m_folder, m_name, bytes)) {
        m_errno = errno;
        return false;
    }
    ReplacedFile copy(m_folder, name);
    copy.setPermissions(permissions);
    copy.m_owner = owner;
    copy.onlyNew();
    if (copy.open() && copy.write(bytes) == bytes.size() && copy.commit())
        return true;
    m_errno = copy.systemError() != 0 ? copy.systemError() : EIO;
    return false;
}

bool ReplacedFile::commit()
{
    if (m_fd < 0 || m_outcome != Outcome::Pending) {
        if (m_outcome == Outcome::Pending)
            fail(Outcome::Failed, EBADF, m_path);
        return false;
    }
    const auto abandon = [this](Outcome outcome, int error, const QString &what) {
        dropTemporary();
        QIODevice::close();
        return fail(outcome, error, what);
    };
    if (m_writeFailed)
        return abandon(Outcome::Failed, m_errno, m_path);
    if (!flushBuffer() || ::fsync(m_fd) != 0)
        return abandon(Outcome::Failed, m_errno != 0 ? m_errno : errno, m_path);
    struct stat written{};
    if (::fstat(m_fd, &written) != 0 || written.st_size != m_written)
        return abandon(Outcome::Failed, EIO, m_path);
    // The lock stays with a second descriptor up to the rename.
    m_lockFd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return abandon(Outcome::Failed, errno, m_path);

    if (m_onlyNew) {
        if (!takeFreeName()) {
            const int error = errno;
            return abandon(Outcome::Failed, error, m_path);
        }
    } else {
        // The name may have become a link or something else since open().
        struct stat now{};
        const bool stands = ::fstatat(m_folder, m_name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0;
        if (stands && !S_ISREG(now.st_mode))
            return abandon(S_ISLNK(now.st_mode) ? Outcome::Link : Outcome::Failed,
                           S_ISLNK(now.st_mode) ? ELOOP : EINVAL, m_path);
        // The replaced file's permissions and owner as they stand now: a
        // chmod or chgrp another program made while this save was written
        // is not undone. Given again only where they differ from the new
        // file's; where they cannot be, the new file keeps what open() gave.
        struct stat made{};
        if (stands && m_replaces && ::fstat(m_lockFd, &made) == 0
            && ((!m_permissions && (made.st_mode & 0777) != (now.st_mode & 0777))
                || (!m_owner && (made.st_uid != now.st_uid || made.st_gid != now.st_gid))))
            giveModeAndOwner(m_lockFd, m_permissions ? std::nullopt : std::optional<mode_t>(now.st_mode & 0777),
                             m_owner ? std::nullopt
                                     : std::optional<std::pair<uid_t, gid_t>>(std::make_pair(now.st_uid, now.st_gid)));
        if (!keepReplaced()) {
            const Outcome outcome = m_outcome;
            const int error = m_errno;
            const QString text = errorString();
            dropTemporary();
            QIODevice::close();
            m_outcome = outcome;
            m_errno = error;
            setErrorString(text);
            return false;
        }
        if (::renameat(m_folder, m_temporary.constData(), m_folder, m_name.constData()) != 0)
            return abandon(Outcome::Failed, errno, m_path);
    }
    m_temporary.clear();
    releaseLock();
    // The new name itself reaches the disk.
    ::fsync(m_folder);
    dropStaleTemporaries();
    QIODevice::close();
    m_outcome = Outcome::Saved;
    m_errno = 0;
    return true;
}

bool ReplacedFile::takeFreeName()
{
    if (::renameat2(m_folder, m_temporary.constData(), m_folder, m_name.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP)
        return false;
    // A file system that cannot rename without replacing: a second name,
    // which is never made over anything, then the first one gone.
    if (::linkat(m_folder, m_temporary.constData(), m_folder, m_name.constData(), 0) != 0)
        return false;
    ::unlinkat(m_folder, m_temporary.constData(), 0);
    return true;
}

// Temporary files beside the name (or the kept name) whose maker is gone:
// a program killed between its write and its rename. Only names that carry
// the door's tag made for this name count (a file of the user's named
// otherwise stays, whatever it looks like), made by a process id the
// system can give that is not running here (nor
// this one: another file of this process may be on its way), only a plain
// file of the program's own user, and only one that nobody holds locked (a
// maker this process cannot see, in another process id space or on another
// host, holds it). A link or another user's file is left alone; the name is
// removed, nothing is followed.
void ReplacedFile::dropStaleTemporaries()
{
    QList<QByteArray> names{m_name};
    if (!m_keepSuffix.isEmpty())
        names << m_name + QFile::encodeName(m_keepSuffix);
    const int listed = ::openat(m_folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return;
    DIR *dir = ::fdopendir(listed);
    if (!dir) {
        ::close(listed);
        return;
    }
    QList<QByteArray> stale;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray found(entry->d_name);
        if (!found.startsWith('.'))
            continue;
        for (const QByteArray &name : std::as_const(names)) {
            const pid_t maker = makerOf(found, name);
            if (maker > 0 && maker != ::getpid() && ::kill(maker, 0) != 0 && errno == ESRCH) {
                stale << found;
                break;
            }
        }
    }
    ::closedir(dir);
    for (const QByteArray &found : std::as_const(stale)) {
        int fd = ::openat(m_folder, found.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == EACCES)
            fd = ::openat(m_folder, found.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held{};
        struct stat named{};
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid()
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::fstatat(m_folder, found.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
            && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            ::unlinkat(m_folder, found.constData(), 0);
        ::close(fd);
    }
}

// The temporary file just made, locked and held until it has taken its
// name or gone: a later save takes a temporary file for one left behind
// only when nobody holds it (the kernel lets the lock go however its
// holder ends, also a holder whose process id that save cannot see). Until
// the lock is taken such a save may take the file for one left behind:
// where it holds the file, or has taken it away, the name is no longer
// surely this file's, and false has the file dropped (another name is
// tried). A file system without locks takes none, and no save there takes
// a file away.
bool ReplacedFile::holdTemporary()
{
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return true;
        // Held by the other save: removed unless that save took it.
        struct stat own{};
        struct stat named{};
        if (::fstat(m_fd, &own) == 0
            && ::fstatat(m_folder, m_temporary.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
            && named.st_dev == own.st_dev && named.st_ino == own.st_ino)
            ::unlinkat(m_folder, m_temporary.constData(), 0);
        return false;
    }
    struct stat own{};
    struct stat named{};
    return ::fstat(m_fd, &own) == 0
           && ::fstatat(m_folder, m_temporary.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
           && named.st_dev == own.st_dev && named.st_ino == own.st_ino;
}

void ReplacedFile::releaseLock()
{
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
}

void ReplacedFile::dropTemporary()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty() && m_folder >= 0)
        ::unlinkat(m_folder, m_temporary.constData(), 0);
    releaseLock();
    m_temporary.clear();
    m_buffer.clear();
}

void ReplacedFile::cancel()
{
    dropTemporary();
    if (isOpen())
        QIODevice::close();
}

void ReplacedFile::close()
{
    cancel();
}

QByteArray ReplacedFile::temporaryName(const QByteArray &name, qint64 maker, const QByteArray &random)
{
    if (maker < 0 || pidDigits(maker).size() != kPidDigits || random.size() != kRandomBytes || !isRandomPart(random))
        return QByteArray();
    return nameWith(name, maker, random);
}

ReplacedFile::Outcome ReplacedFile::save(const QString &path, const QByteArray &bytes, NewFile newFile,
                                         QString *errorString)
{
    ReplacedFile file(path, newFile);
    if (file.open())
        file.write(bytes);
    file.commit();
    if (errorString && file.outcome() != Outcome::Saved)
        *errorString = file.errorString();
    return file.outcome();
}

QString ReplacedFile::keepCopy(const QString &path, const QByteArray &bytes, const QStringList &names,
                               QString *errorString)
{
    struct stat original{};
    const bool file = ::lstat(QFile::encodeName(path).constData(), &original) == 0 && S_ISREG(original.st_mode);
    const mode_t permissions = file ? original.st_mode & 0777 : 0600;
    std::optional<std::pair<uid_t, gid_t>> owner;
    if (file)
        owner = std::make_pair(original.st_uid, original.st_gid);
    for (const QString &name : names) {
        const QByteArray encoded = QFile::encodeName(name);
        struct stat there{};
        if (::lstat(encoded.constData(), &there) == 0) {
            QByteArray earlier;
            if (S_ISREG(there.st_mode) && qint64(there.st_size) == bytes.size()
                && readAllAt(AT_FDCWD, encoded, earlier) && earlier == bytes)
                return name;
            continue;
        }
        ReplacedFile copy(name);
        copy.setPermissions(permissions);
        copy.m_owner = owner;
        copy.onlyNew();
        if (copy.open() && copy.write(bytes) == bytes.size() && copy.commit())
            return name;
        // Taken since it was looked at: the next name.
        if (copy.systemError() != EEXIST) {
            if (errorString)
                *errorString = copy.errorString();
            return QString();
        }
    }
    if (errorString)
        *errorString = names.isEmpty() ? path : names.last() + QStringLiteral(": ") + systemText(EEXIST);
    return QString();
}
