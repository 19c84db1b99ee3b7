#pragma once
// One writer of a file against what a user's disk does to it, in six
// places: a full disk, a read-only folder, an existing private file (mode
// 0600), a symbolic link at the file's name, a set-group-id folder of
// another group, and temporary files left beside the name by a save that
// was killed.
//
// save(path) runs the writer as the user would and returns whether the
// writer said the file was saved (nothing failed told). Checked:
//   full disk, read-only folder: a failure is told; the file at the name is
//       whole as it was (bytes and mode); nothing else is left in the folder;
//   private file: saved; new content; mode 0600 kept; nothing else left;
//   link: refused and told; the link is still a link to its target, the
//       target as it was; nothing else is left in the folder;
//   set-group-id folder: saved; the file keeps its group (the process's,
//       not the folder's) and its mode 0640; nothing else left;
//   killed save: saved; the temporary file a killed save left is gone, a
//       link of such a name stays as it was.
// The full disk and the read-only folder are small file systems of their
// own (TightFolders.h); without them those places are skipped with the
// reason, after the other ones ran. The set-group-id folder needs the
// super-user; without it that place is skipped with the reason at the end.
#include "platform/ReplacedFile.h"
#include "tests/support/TightFolders.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace FileWriteSweep {

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline mode_t modeOf(const QString &path)
{
    struct stat st{};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The names in the folder, sorted; a temporary file left behind shows here.
inline QStringList entries(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

inline QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

inline bool writeFile(const QString &path, const QByteArray &bytes, mode_t mode)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Takes the rest of the folder's file system with a file "filler".
inline bool fillUp(const QString &folder)
{
    QFile filler(QDir(folder).filePath(QStringLiteral("filler")));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
    return true;
}

// A few kilobytes, a page of the small file systems: the new content of
// every writer under test is larger, so that a writer that truncates the
// old file in place cannot fit its content into the freed space.
inline const QByteArray &oldContent()
{
    static const QByteArray bytes = QByteArray("old content\r\n").repeated(100);
    return bytes;
}

// The name the door for replaced files gives the temporary file of a
// process of this id beside name (ReplacedFile.h), with the first six of
// digits as its random characters.
inline QString TemporaryName(const QString &name, pid_t pid, const QByteArray &digits = "abcdef")
{
    return QFile::decodeName(ReplacedFile::temporaryName(QFile::encodeName(name), pid, digits.left(6)));
}

// The id of a process that ran and has ended.
inline pid_t EndedProcess()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

// A group of no user here, which a set-group-id folder gives its files.
constexpr gid_t kFolderGroup = 40200;

// Makes path a folder of kFolderGroup, set-group-id, so that every file
// made in it takes that group; false when that cannot be arranged.
inline bool MakeSetGroupIdFolder(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::chown(name.constData(), 0, kFolderGroup) != 0 || ::chmod(name.constData(), 02777) != 0)
        return false;
    const QString probe = path + QStringLiteral("/probe");
    struct stat st{};
    const bool given = QFile(probe).open(QIODevice::WriteOnly)
                       && ::stat(QFile::encodeName(probe).constData(), &st) == 0 && st.st_gid == kFolderGroup;
    QFile::remove(probe);
    return given;
}

inline void Sweep(const QString &name, const std::function<bool(const QString &path)> &save)
{
    QString skipped;
    {
        SCOPED_TRACE("an existing private file");
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        ASSERT_TRUE(writeFile(path, oldContent(), 0600));
        EXPECT_TRUE(save(path)) << "a failure told";
        EXPECT_NE(readAll(path), oldContent()) << "the old content stayed";
        EXPECT_EQ(modeOf(path), mode_t(0600)) << "the mode went";
        EXPECT_EQ(entries(dir.path()), QStringList{name});
    }
    {
        SCOPED_TRACE("a symbolic link at the name");
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        const QString target = dir.filePath(QStringLiteral("target"));
        ASSERT_TRUE(writeFile(target, oldContent(), 0644));
        ASSERT_TRUE(QFile::link(target, path));
        EXPECT_FALSE(save(path)) << "written through a link, or the refusal not told";
        EXPECT_EQ(QFileInfo(path).symLinkTarget(), target) << "the link went";
        EXPECT_EQ(readAll(target), oldContent()) << "the link's target changed";
        EXPECT_EQ(entries(dir.path()), sorted({name, QStringLiteral("target")}));
    }
    {
        SCOPED_TRACE("a set-group-id folder of another group");
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        if (::geteuid() != 0 || !MakeSetGroupIdFolder(dir.path())) {
            skipped = QStringLiteral("no set-group-id folder of another group here (needs the super-user)");
        } else {
            ASSERT_TRUE(writeFile(path, oldContent(), 0640));
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), uid_t(-1), ::getegid()), 0);
            EXPECT_TRUE(save(path)) << "a failure told";
            EXPECT_NE(readAll(path), oldContent()) << "the old content stayed";
            struct stat st{};
            ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
            EXPECT_EQ(st.st_gid, ::getegid()) << "the file took the folder's group";
            EXPECT_EQ(modeOf(path), mode_t(0640)) << "the mode went";
            EXPECT_EQ(entries(dir.path()), QStringList{name});
        }
    }
    {
        SCOPED_TRACE("temporary files a killed save left");
        QTemporaryDir dir;
        QTemporaryDir outside;
        const QString path = dir.filePath(name);
        ASSERT_TRUE(writeFile(path, oldContent(), 0600));
        const pid_t ended = EndedProcess();
        const QString stale = TemporaryName(name, ended);
        ASSERT_TRUE(writeFile(dir.filePath(stale), oldContent(), 0600));
        const QString link = TemporaryName(name, ended, "linklinklinkl");
        const QString target = outside.filePath(QStringLiteral("target"));
        ASSERT_TRUE(writeFile(target, oldContent(), 0644));
        ASSERT_TRUE(QFile::link(target, dir.filePath(link)));
        EXPECT_TRUE(save(path)) << "a failure told";
        EXPECT_NE(readAll(path), oldContent()) << "the old content stayed";
        EXPECT_EQ(entries(dir.path()), sorted({name, link})) << "the killed save's file stayed, or a link went";
        EXPECT_EQ(readAll(target), oldContent());
    }
    {
        SCOPED_TRACE("a full disk");
        TightFolder small = TightFolder::Small(64 * 1024);
        TIGHT_FOLDER_OR_SKIP(small);
        const QString path = small.filePath(name);
        ASSERT_TRUE(writeFile(path, oldContent(), 0640));
        ASSERT_TRUE(fillUp(small.path()));
        EXPECT_FALSE(save(path)) << "a full disk reported as success";
        EXPECT_EQ(readAll(path), oldContent()) << "the old file did not stay whole";
        EXPECT_EQ(modeOf(path), mode_t(0640));
        EXPECT_EQ(entries(small.path()), sorted({QStringLiteral("filler"), name}));
    }
    {
        SCOPED_TRACE("a read-only folder");
        TightFolder locked = TightFolder::ReadOnly({{name, oldContent()}});
        TIGHT_FOLDER_OR_SKIP(locked);
        const QString path = locked.filePath(name);
        EXPECT_FALSE(save(path)) << "nothing told";
        EXPECT_EQ(readAll(path), oldContent());
        EXPECT_EQ(entries(locked.path()), QStringList{name});
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << skipped.toStdString();
}

} // namespace FileWriteSweep
