#include "config/SaveFile.h"

#include "platform/ReplacedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

// The digits of the largest random part of ReplacedFile's temporary name.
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

// The file name in the open folder, replaced whole (ReplacedFile): a failed
// write leaves the old file as it was, and nothing is written through a
// link at the name.
SaveResult writeInFolder(int folder, const QByteArray &name, const QByteArray &bytes)
{
    ReplacedFile file(folder, name);
    // A replaced file keeps its read and write permissions, never execute
    // ones: what is downloaded is data, and a program must not stay one.
    struct stat old{};
    if (::fstatat(folder, name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode))
        file.setPermissions(old.st_mode & 0666);
    if (file.open() && file.write(bytes) == bytes.size() && file.commit())
        return SaveResult::Saved;
    return file.outcome() == ReplacedFile::Outcome::Link ? SaveResult::Link : SaveResult::Failed;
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
