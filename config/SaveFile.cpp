#include "config/SaveFile.h"

#include "platform/ReplacedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cerrno>

#include <fcntl.h>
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
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

static_assert(ReplacedFile::TemporaryNameExtraBytes == TemporaryNameExtraBytes);

bool isLinkIn(int folder, const QByteArray &name)
{
    struct stat st{};
    return ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// The file name in the open folder, replaced whole (ReplacedFile): a failed
// write leaves the old file as it was, and nothing is written through a
// link at the name.
SaveResult failed(QString *reason, int error)
{
    if (reason)
        *reason = qt_error_string(error);
    return SaveResult::Failed;
}

SaveResult writeInFolder(int folder, const QByteArray &name, const QByteArray &bytes, QString *reason)
{
    ReplacedFile file(folder, name);
    // A replaced file keeps its read and write permissions, never execute
    // ones: what is downloaded is data, and a program must not stay one.
    struct stat old{};
    if (::fstatat(folder, name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode))
        file.setPermissions(old.st_mode & 0666);
    if (file.open() && file.write(bytes) == bytes.size() && file.commit())
        return SaveResult::Saved;
    if (file.outcome() == ReplacedFile::Outcome::Link)
        return SaveResult::Link;
    return failed(reason, file.systemError() != 0 ? file.systemError() : EIO);
}

} // namespace

bool SaveBytes(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    QDir().mkpath(info.absolutePath());
    const Fd folder(::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return false;
    return writeInFolder(folder.get(), QFile::encodeName(info.fileName()), bytes, nullptr) == SaveResult::Saved;
}

SaveResult SaveBytesBelow(const QByteArray &root, const QList<QByteArray> &steps, const QByteArray &bytes,
                          QString *reason)
{
    if (steps.isEmpty())
        return failed(reason, EINVAL);
    // The installation folder is made as any other path would be.
    QDir().mkpath(QFile::decodeName(root));
    Fd folder(::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return failed(reason, errno);
    for (qsizetype i = 0; i + 1 < steps.size(); ++i) {
        const QByteArray &step = steps.at(i);
        // Made when missing; whatever is there now is then opened, or refused.
        if (::mkdirat(folder.get(), step.constData(), 0777) != 0 && errno != EEXIST)
            return failed(reason, errno);
        const int next = ::openat(folder.get(), step.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            const int error = errno;
            return isLinkIn(folder.get(), step) ? SaveResult::Link : failed(reason, error);
        }
        folder.reset(next);
    }
    return writeInFolder(folder.get(), steps.last(), bytes, reason);
}

} // namespace SysUtil
