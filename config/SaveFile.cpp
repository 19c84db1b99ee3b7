#include "config/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SysUtil {

namespace {

// Closes a descriptor when it goes out of scope.
class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The digits of the largest random part of a temporary name.
constexpr int base36Digits(quint64 value)
{
    int digits = 1;
    for (; value >= 36; value /= 36)
        ++digits;
    return digits;
}
static_assert(2 + base36Digits(~quint64(0)) == TemporaryNameExtraBytes);

bool isLinkIn(int folder, const QByteArray &name)
{
    struct stat st{};
    return ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// The file name in the open folder: the new content goes to a new file
// beside the old one, created exclusively and without following links, and
// takes the name at once when complete, so a failed write leaves the old
// file as it was.
SaveResult writeInFolder(int folder, const QByteArray &name, const QByteArray &bytes)
{
    // Never through a link at the name: it would lead the bytes elsewhere.
    if (isLinkIn(folder, name))
        return SaveResult::Link;
    QByteArray temporary;
    Fd file;
    for (int attempt = 0; attempt < 8 && file.get() < 0; ++attempt) {
        temporary = '.' + name + '.' + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
        file.reset(::openat(folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (file.get() < 0 && errno != EEXIST)
            return SaveResult::Failed;
    }
    if (file.get() < 0)
        return SaveResult::Failed;
    // A replaced file keeps its read and write permissions.
    struct stat old{};
    if (::fstatat(folder, name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode))
        ::fchmod(file.get(), old.st_mode & 0666);
    bool ok = writeAll(file.get(), bytes) && ::fsync(file.get()) == 0;
    ok = ::close(file.release()) == 0 && ok;
    SaveResult result = ok ? SaveResult::Saved : SaveResult::Failed;
    if (ok && isLinkIn(folder, name))
        result = SaveResult::Link;
    if (result == SaveResult::Saved && ::renameat(folder, temporary.constData(), folder, name.constData()) != 0)
        result = SaveResult::Failed;
    if (result != SaveResult::Saved)
        ::unlinkat(folder, temporary.constData(), 0);
    return result;
}

} // namespace

bool SaveBytes(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    QDir().mkpath(info.absolutePath());
    const Fd folder(::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return false;
    return writeInFolder(folder.get(), QFile::encodeName(info.fileName()), bytes) == SaveResult::Saved;
}

SaveResult SaveBytesBelow(const QByteArray &root, const QList<QByteArray> &steps, const QByteArray &bytes)
{
    if (steps.isEmpty())
        return SaveResult::Failed;
    // The installation folder is made as any other path would be.
    QDir().mkpath(QFile::decodeName(root));
    Fd folder(::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return SaveResult::Failed;
    for (qsizetype i = 0; i + 1 < steps.size(); ++i) {
        const QByteArray &step = steps.at(i);
        // Made when missing; whatever is there now is then opened, or refused.
        if (::mkdirat(folder.get(), step.constData(), 0777) != 0 && errno != EEXIST)
            return SaveResult::Failed;
        const int next = ::openat(folder.get(), step.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0)
            return isLinkIn(folder.get(), step) ? SaveResult::Link : SaveResult::Failed;
        folder.reset(next);
    }
    return writeInFolder(folder.get(), steps.last(), bytes);
}

} // namespace SysUtil
