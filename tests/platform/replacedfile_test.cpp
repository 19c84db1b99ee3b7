#include "platform/ReplacedFile.h"
#include "tests/support/FileCallFaults.h"
#include "tests/support/FileWriteSweep.h"
#include "tests/support/LockHolder.h"
#include "tests/support/TightFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTemporaryDir>

#include <cerrno>
#include <ctime>
#include <functional>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace replacedfile_test {
// The modes a file had each time its permissions were changed through its
// descriptor, in this thread while a list is given: how open a new file is
// from its creation to the change that gives it its mode, the moment
// anyone may open it for reading and read it later through that
// descriptor.
thread_local std::vector<mode_t> *modesBeforeChange = nullptr;
} // namespace replacedfile_test

extern "C" int fchmod(int fd, mode_t mode) noexcept
{
    if (replacedfile_test::modesBeforeChange) {
        struct stat st{};
        if (::fstat(fd, &st) == 0)
            replacedfile_test::modesBeforeChange->push_back(st.st_mode & 07777);
    }
    return int(::syscall(SYS_fchmod, fd, mode));
}

namespace replacedfile_test {

using FileWriteSweep::modeOf;
using FileWriteSweep::readAll;

void writeFile(const QString &path, const QByteArray &bytes, mode_t mode = 0644)
{
    ASSERT_TRUE(FileWriteSweep::writeFile(path, bytes, mode));
}

// What stands in the folder besides the given names: a temporary file left
// behind shows here.
QStringList others(const QString &folder, const QStringList &expected)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString &n : expected)
        names.removeAll(n);
    return names;
}

class Umask
{
public:
    explicit Umask(mode_t mask) : m_old(::umask(mask)) {}
    ~Umask() { ::umask(m_old); }

private:
    mode_t m_old;
};


// The content lands whole; the mode of a replaced file goes on, a new one
// gets the umask's or the owner's alone.
TEST(ReplacedFile, ReplacesWholeAndKeepsTheMode)
{
    const Umask mask(022);
    QTemporaryDir dir;
    struct Case {
        const char *what;
        bool exists;
        mode_t oldMode;
        ReplacedFile::NewFile newFile;
        mode_t expected;
    };
    const Case cases[] = {
        {"new, umask", false, 0, ReplacedFile::NewFile::AsUmask, 0644},
        {"new, private", false, 0, ReplacedFile::NewFile::Private, 0600},
        {"0600 kept", true, 0600, ReplacedFile::NewFile::AsUmask, 0600},
        {"0640 kept", true, 0640, ReplacedFile::NewFile::AsUmask, 0640},
        {"0644 kept over private", true, 0644, ReplacedFile::NewFile::Private, 0644},
        {"0755 kept", true, 0755, ReplacedFile::NewFile::AsUmask, 0755},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("f%1.csv").arg(n++));
        if (c.exists)
            writeFile(path, "old content\n", c.oldMode);
        // Larger than the buffer, in pieces of every size.
        QByteArray content;
        for (int i = 0; content.size() < 300000; ++i)
            content += QByteArray(i % 97 + 1, char('a' + i % 26)) + '\n';
        ReplacedFile file(path, c.newFile);
        ASSERT_TRUE(file.open());
        for (qsizetype at = 0, step = 1; at < content.size(); at += step, step = step * 3 % 100003 + 1)
            ASSERT_EQ(file.write(content.mid(at, step)), content.mid(at, step).size());
        EXPECT_TRUE(file.commit()) << file.errorString().toStdString();
        EXPECT_EQ(file.outcome(), ReplacedFile::Outcome::Saved);
        EXPECT_EQ(readAll(path), content);
        EXPECT_EQ(modeOf(path), c.expected);
    }
    EXPECT_EQ(others(dir.path(), {"f0.csv", "f1.csv", "f2.csv", "f3.csv", "f4.csv", "f5.csv"}), QStringList());
}

// Until commit() the old file stands as it was; cancel() and a destroyed
// file leave it so and take the temporary file away.
TEST(ReplacedFile, TheOldFileStandsUntilTheNewOneIsWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pins.xml"));
    writeFile(path, "before");
    {
        ReplacedFile file(path);
        ASSERT_TRUE(file.open());
        file.write("after, not yet committed");
        EXPECT_EQ(readAll(path), "before");
        file.cancel();
        EXPECT_FALSE(file.commit());
    }
    {
        ReplacedFile file(path);
        ASSERT_TRUE(file.open());
        file.write("dropped with the object");
    }
    EXPECT_EQ(readAll(path), "before");
    EXPECT_EQ(others(dir.path(), {"pins.xml"}), QStringList());
}

// A link at the name, a folder or a device there, a missing folder, a file
// the user may not write: refused and told, nothing written anywhere.
TEST(ReplacedFile, RefusesANameThatIsNoPlainFileOfItsFolder)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral("target"));
    writeFile(target, "outside");
    const QString link = dir.filePath(QStringLiteral("link.csv"));
    ASSERT_TRUE(QFile::link(target, link));
    const QString dangling = dir.filePath(QStringLiteral("dangling.csv"));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("nothing")), dangling));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));

    struct Case {
        const char *what;
        QString path;
        ReplacedFile::Outcome expected;
    };
    const Case cases[] = {
        {"link to a file", link, ReplacedFile::Outcome::Link},
        {"link to nothing", dangling, ReplacedFile::Outcome::Link},
        {"a folder", dir.filePath(QStringLiteral("folder")), ReplacedFile::Outcome::Failed},
        {"a device", QStringLiteral("/dev/null"), ReplacedFile::Outcome::Failed},
        {"a missing folder", dir.filePath(QStringLiteral("no/such.csv")), ReplacedFile::Outcome::Failed},
        {"empty", QString(), ReplacedFile::Outcome::Failed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        EXPECT_EQ(ReplacedFile::save(c.path, "new"), c.expected);
        EXPECT_EQ(ReplacedFile::save(c.path, "new", ReplacedFile::NewFile::AsUmask, &error), c.expected);
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_EQ(readAll(target), "outside");
    EXPECT_FALSE(QFileInfo::exists(outside.filePath(QStringLiteral("nothing"))));
    EXPECT_EQ(others(dir.path(), {"link.csv", "dangling.csv", "folder"}), QStringList());
    EXPECT_EQ(others(QStringLiteral("/dev"), {}).filter(QStringLiteral(".null.")), QStringList());
}

// A name that becomes a link between open() and commit() is not replaced.
TEST(ReplacedFile, ANameTurnedIntoALinkMeanwhileIsNotReplaced)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral("target"));
    writeFile(target, "outside");
    const QString path = dir.filePath(QStringLiteral("export.kml"));
    ReplacedFile file(path);
    ASSERT_TRUE(file.open());
    file.write("new");
    ASSERT_TRUE(QFile::link(target, path));
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(file.outcome(), ReplacedFile::Outcome::Link);
    EXPECT_EQ(readAll(target), "outside");
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_EQ(others(dir.path(), {"export.kml"}), QStringList());
}

// A full disk, a read-only folder: the old file stays whole, the failure is
// told, no piece of the new content is left.
TEST(ReplacedFile, AFullDiskOrAReadOnlyFolderLeaveTheOldFileWhole)
{
    const QByteArray old(3000, 'o');
    {
        TightFolder small = TightFolder::Small(16 * 1024);
        TIGHT_FOLDER_OR_SKIP(small);
        const QString path = small.filePath(QStringLiteral("records.csv"));
        writeFile(path, old, 0600);
        for (const qsizetype size : {qsizetype(20 * 1024), qsizetype(64 * 1024), qsizetype(1 << 20)}) {
            SCOPED_TRACE(size);
            ReplacedFile file(path);
            ASSERT_TRUE(file.open());
            const QByteArray big(size, 'n');
            for (qsizetype at = 0; at < big.size(); at += 1000)
                file.write(big.mid(at, 1000));
            EXPECT_FALSE(file.commit());
            EXPECT_EQ(file.outcome(), ReplacedFile::Outcome::Failed);
            EXPECT_EQ(file.systemError(), ENOSPC) << file.errorString().toStdString();
            EXPECT_EQ(readAll(path), old);
            EXPECT_EQ(modeOf(path), mode_t(0600));
            EXPECT_EQ(others(small.path(), {"records.csv"}), QStringList());
        }
        // What fits is written.
        EXPECT_EQ(ReplacedFile::save(path, QByteArray(4096, 'f')), ReplacedFile::Outcome::Saved);
        EXPECT_EQ(readAll(path), QByteArray(4096, 'f'));
    }
    {
        TightFolder locked = TightFolder::ReadOnly({{QStringLiteral("pins.xml"), old}});
        TIGHT_FOLDER_OR_SKIP(locked);
        QString error;
        EXPECT_EQ(ReplacedFile::save(locked.filePath(QStringLiteral("pins.xml")), "new", ReplacedFile::NewFile::AsUmask,
                                      &error),
                  ReplacedFile::Outcome::Failed);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(ReplacedFile::save(locked.filePath(QStringLiteral("new.xml")), "new"), ReplacedFile::Outcome::Failed);
        EXPECT_EQ(readAll(locked.filePath(QStringLiteral("pins.xml"))), old);
    }
}

// The file that stood at the name is kept beside it: always, or only when
// it is not what was read before (changed on disk since).
TEST(ReplacedFile, KeepsTheReplacedFileWhenAsked)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pins.xml"));
    const QString old = path + QStringLiteral(".old");
    struct Case {
        const char *what;
        std::optional<QList<QByteArray>> readBefore; // none: kept always
        QByteArray onDisk;
        QByteArray oldBefore;
        QByteArray oldAfter;
    };
    const Case cases[] = {
        {"always", std::nullopt, "disk", "earlier", "disk"},
        {"always, no .old yet", std::nullopt, "disk", "<missing>", "disk"},
        {"unchanged since read", QList<QByteArray>{"disk"}, "disk", "earlier", "earlier"},
        {"changed since read", QList<QByteArray>{"read"}, "disk", "earlier", "disk"},
        {"empty read, full on disk", QList<QByteArray>{QByteArray()}, "disk", "earlier", "disk"},
        {"either of two, the first", QList<QByteArray>{"read", QByteArray()}, "read", "earlier", "earlier"},
        {"either of two, the second", QList<QByteArray>{"read", QByteArray()}, "", "earlier", "earlier"},
        {"neither of two", QList<QByteArray>{"read", QByteArray()}, "disk", "earlier", "disk"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(old);
        writeFile(path, c.onDisk, 0640);
        if (c.oldBefore != "<missing>")
            writeFile(old, c.oldBefore);
        ReplacedFile file(path);
        if (c.readBefore && c.readBefore->size() == 1)
            file.keepReplacedUnlessItHolds(QStringLiteral(".old"), c.readBefore->front());
        else if (c.readBefore)
            file.keepReplacedUnlessItHoldsAny(QStringLiteral(".old"), *c.readBefore);
        else
            file.keepReplacedAs(QStringLiteral(".old"));
        ASSERT_TRUE(file.open());
        file.write("new");
        ASSERT_TRUE(file.commit()) << file.errorString().toStdString();
        EXPECT_EQ(readAll(path), "new");
        EXPECT_EQ(readAll(old), c.oldAfter);
        EXPECT_EQ(modeOf(path), mode_t(0640));
    }
    // No file at the name: nothing to keep, the earlier copy stays.
    QFile::remove(path);
    writeFile(old, "earlier");
    ReplacedFile file(path);
    file.keepReplacedAs(QStringLiteral(".old"));
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(readAll(old), "earlier");
    EXPECT_EQ(readAll(path), "");

    // A link at the kept name is replaced as a name, never written through.
    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral("target"));
    writeFile(target, "outside");
    QFile::remove(old);
    ASSERT_TRUE(QFile::link(target, old));
    writeFile(path, "disk");
    ReplacedFile again(path);
    again.keepReplacedAs(QStringLiteral(".old"));
    ASSERT_TRUE(again.open());
    again.write("new");
    ASSERT_TRUE(again.commit());
    EXPECT_EQ(readAll(target), "outside");
    EXPECT_FALSE(QFileInfo(old).isSymLink());
    EXPECT_EQ(readAll(old), "disk");
    EXPECT_EQ(others(dir.path(), {"pins.xml", "pins.xml.old"}), QStringList());
}

// Another program holding a lock on the file at the name (one that locks
// the file it reads) while it is saved with its earlier content kept: the
// save goes through, the earlier content is the kept file, nothing is left
// beside them.
TEST(ReplacedFile, AFileLockedByItsReaderIsStillReplacedAndKept)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pins.xml"));
    writeFile(path, "disk");
    LockHolder reader([&] {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    });
    ASSERT_TRUE(reader.held());
    ReplacedFile file(path);
    file.keepReplacedAs(QStringLiteral(".old"));
    ASSERT_TRUE(file.open());
    file.write("new");
    const bool saved = file.commit();
    const QString error = file.errorString();
    reader.letGo();
    EXPECT_TRUE(saved) << error.toStdString();
    EXPECT_EQ(readAll(path), "new");
    EXPECT_EQ(readAll(path + QStringLiteral(".old")), "disk");
    EXPECT_EQ(others(dir.path(), {"pins.xml", "pins.xml.old"}), QStringList());
}

// Permissions given replace both the replaced file's and the default, the
// umask included.
TEST(ReplacedFile, GivenPermissionsTakeThePlaceOfTheReplacedOnes)
{
    const Umask mask(077);
    QTemporaryDir dir;
    struct Case {
        const char *what;
        bool exists;
        mode_t given;
    };
    const Case cases[] = {
        {"over a 0644 file", true, 0600},
        {"over a 0600 file", true, 0640},
        {"a new file, past the umask", false, 0644},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("hive%1.reg").arg(n++));
        if (c.exists)
            writeFile(path, "old", c.given == 0600 ? 0644 : 0600);
        ReplacedFile file(path);
        file.setPermissions(c.given);
        ASSERT_TRUE(file.open());
        file.write("new");
        ASSERT_TRUE(file.commit()) << file.errorString().toStdString();
        EXPECT_EQ(readAll(path), "new");
        EXPECT_EQ(modeOf(path), c.given);
    }
}

// onlyNew(): the name is taken only when nothing stands there, at open() as
// at commit(); what stands there stays as it was, nothing is written through
// a link, no temporary file is left.
TEST(ReplacedFile, OnlyNewTakesAFreeNameOnly)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral("target"));
    writeFile(target, "outside");
    const QString taken = dir.filePath(QStringLiteral("taken"));
    writeFile(taken, "earlier");
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(target, link));
    const QString dangling = dir.filePath(QStringLiteral("dangling"));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("nothing")), dangling));
    for (const QString &path : {taken, link, dangling}) {
        SCOPED_TRACE(path.toStdString());
        ReplacedFile file(path);
        file.onlyNew();
        EXPECT_FALSE(file.open());
        EXPECT_FALSE(file.commit());
        EXPECT_EQ(file.systemError(), EEXIST);
    }
    EXPECT_EQ(readAll(taken), "earlier");
    EXPECT_EQ(readAll(target), "outside");
    EXPECT_FALSE(QFileInfo::exists(outside.filePath(QStringLiteral("nothing"))));

    // Free at open(), taken before commit(): not replaced.
    const QString raced = dir.filePath(QStringLiteral("raced"));
    ReplacedFile file(raced);
    file.onlyNew();
    ASSERT_TRUE(file.open());
    file.write("mine");
    writeFile(raced, "theirs");
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(file.systemError(), EEXIST);
    EXPECT_EQ(readAll(raced), "theirs");

    const QString free = dir.filePath(QStringLiteral("free"));
    ReplacedFile fresh(free);
    fresh.onlyNew();
    ASSERT_TRUE(fresh.open());
    fresh.write("new");
    EXPECT_TRUE(fresh.commit()) << fresh.errorString().toStdString();
    EXPECT_EQ(readAll(free), "new");
    EXPECT_EQ(others(dir.path(), {"taken", "link", "dangling", "raced", "free"}), QStringList());
}

// The copy of a damaged file: the first free name, the original's mode, an
// earlier copy of the same bytes taken again, links and other files passed
// over, nothing when every name is taken or the folder cannot take it.
TEST(ReplacedFile, KeepCopyTakesTheFirstFreeNameWithTheOriginalsMode)
{
    const Umask mask(022);
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral("target"));
    const QString path = dir.filePath(QStringLiteral("pins.xml"));
    const QByteArray damaged = "<pushpins><pushp";
    const QStringList names = {path + ".damaged", path + ".damaged-2", path + ".damaged-3"};
    struct Case {
        const char *what;
        mode_t original; // 0: no file at path
        std::function<void()> prepare;
        QString expected;
        mode_t copyMode;
    };
    const Case cases[] = {
        {"a first copy, 0640", 0640, [] {}, names[0], 0640},
        {"a first copy, 0600", 0600, [] {}, names[0], 0600},
        {"no file at the name any more", 0, [] {}, names[0], 0600},
        {"an earlier copy of the same bytes", 0640, [&] { writeFile(names[0], damaged, 0644); }, names[0], 0644},
        {"an earlier copy of other bytes, then a link", 0640,
         [&] {
             writeFile(names[0], "other");
             ASSERT_TRUE(QFile::link(target, names[1]));
         },
         names[2], 0640},
        {"a link to a file of the same bytes is no copy", 0644,
         [&] {
             writeFile(target, damaged);
             ASSERT_TRUE(QFile::link(target, names[0]));
         },
         names[1], 0644},
        {"every name taken", 0644,
         [&] {
             for (const QString &n : names)
                 writeFile(n, "x");
         },
         QString(), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString &n : QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            QFile::remove(dir.filePath(n));
        QFile::remove(target);
        if (c.original)
            writeFile(path, damaged, c.original);
        c.prepare();
        const QByteArray targetBefore = readAll(target);
        EXPECT_EQ(ReplacedFile::keepCopy(path, damaged, names), c.expected);
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(readAll(c.expected), damaged);
            EXPECT_FALSE(QFileInfo(c.expected).isSymLink());
            EXPECT_EQ(modeOf(c.expected), c.copyMode);
        }
        EXPECT_EQ(readAll(target), targetBefore);
        EXPECT_EQ(others(dir.path(), QStringList{"pins.xml"} + QStringList{"pins.xml.damaged", "pins.xml.damaged-2",
                                                                             "pins.xml.damaged-3"}),
                  QStringList());
    }

    // A full disk, a read-only folder: no copy, nothing left.
    {
        TightFolder small = TightFolder::Small(8 * 1024);
        TIGHT_FOLDER_OR_SKIP(small);
        const QString inSmall = small.filePath(QStringLiteral("pins.xml"));
        writeFile(inSmall, damaged);
        EXPECT_EQ(ReplacedFile::keepCopy(inSmall, QByteArray(64 * 1024, 'd'), {inSmall + ".damaged"}), QString());
        EXPECT_EQ(others(small.path(), {"pins.xml"}), QStringList());
    }
    {
        TightFolder locked = TightFolder::ReadOnly({{QStringLiteral("pins.xml"), damaged}});
        TIGHT_FOLDER_OR_SKIP(locked);
        const QString inLocked = locked.filePath(QStringLiteral("pins.xml"));
        EXPECT_EQ(ReplacedFile::keepCopy(inLocked, damaged, {inLocked + ".damaged"}), QString());
    }
}

// A name as long as the system allows still gets a temporary name beside it.
TEST(ReplacedFile, TheLongestNameIsWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QString(NAME_MAX, QLatin1Char('n')));
    EXPECT_EQ(ReplacedFile::save(path, "x"), ReplacedFile::Outcome::Saved);
    EXPECT_EQ(readAll(path), "x");
}

// A name the system calls would read as another: a NUL inside it (the name
// ends there for them), a slash in a name given within its folder (a folder
// on the way, perhaps a link to elsewhere). Refused; nothing written
// anywhere.
TEST(ReplacedFile, ANameTheSystemWouldReadAsAnotherIsRefused)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    ASSERT_TRUE(QFile::link(outside.path(), dir.filePath(QStringLiteral("way"))));
    const QString nulInName = dir.filePath(QStringLiteral("pins")) + QChar(0) + QStringLiteral(".xml");
    const QString nulInFolder = dir.filePath(QStringLiteral("way")) + QChar(0) + QStringLiteral("/pins.xml");
    for (const QString &path : {nulInName, nulInFolder}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(ReplacedFile::save(path, "new"), ReplacedFile::Outcome::Failed);
    }
    const int folder = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const QByteArray absolute = QFile::encodeName(outside.filePath(QStringLiteral("pins.xml")));
    for (const QByteArray &name : {QByteArray("way/pins.xml"), QByteArray("pins\0.xml", 9), absolute}) {
        SCOPED_TRACE(name.toStdString());
        ReplacedFile file(folder, name);
        EXPECT_FALSE(file.open());
        EXPECT_FALSE(file.commit());
        EXPECT_EQ(file.outcome(), ReplacedFile::Outcome::Failed);
    }
    ::close(folder);
    EXPECT_EQ(others(dir.path(), {"way"}), QStringList());
    EXPECT_EQ(others(outside.path(), {}), QStringList());
}

// From its creation on, the new file is never more open than the mode it
// takes: a private file's replacement is never readable by others, not even
// for the moment before it gets its mode.
TEST(ReplacedFile, TheNewFileIsNeverMoreOpenThanTheModeItTakes)
{
    const Umask mask(022);
    QTemporaryDir dir;
    struct Case {
        const char *what;
        mode_t oldMode; // 0: no file
        std::optional<mode_t> given;
        ReplacedFile::NewFile newFile;
        mode_t expected;
    };
    const Case cases[] = {
        {"a private file", 0600, std::nullopt, ReplacedFile::NewFile::AsUmask, 0600},
        {"a file of the owner and the group", 0640, std::nullopt, ReplacedFile::NewFile::AsUmask, 0640},
        {"a new private file", 0, std::nullopt, ReplacedFile::NewFile::Private, 0600},
        {"private permissions over an open file", 0644, 0600, ReplacedFile::NewFile::AsUmask, 0600},
        {"private permissions for a new file", 0, 0600, ReplacedFile::NewFile::AsUmask, 0600},
    };
    QStringList names;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("hive%1.reg").arg(names.size());
        names << name;
        const QString path = dir.filePath(name);
        if (c.oldMode != 0)
            writeFile(path, "old", c.oldMode);
        ReplacedFile file(path, c.newFile);
        if (c.given)
            file.setPermissions(*c.given);
        std::vector<mode_t> seen;
        modesBeforeChange = &seen;
        const bool opened = file.open();
        modesBeforeChange = nullptr;
        ASSERT_TRUE(opened) << file.errorString().toStdString();
        for (const mode_t mode : seen)
            EXPECT_EQ(mode & ~c.expected, mode_t(0)) << "the new file was " << std::oct << mode << " for a moment";
        const QStringList temporary = others(dir.path(), names);
        ASSERT_EQ(temporary.size(), 1);
        EXPECT_EQ(modeOf(dir.filePath(temporary.front())), c.expected);
        file.write("new");
        ASSERT_TRUE(file.commit()) << file.errorString().toStdString();
        EXPECT_EQ(modeOf(path), c.expected);
    }
}

// Runs work in a forked copy of this process and gives its exit status (-1
// when it did not end by itself): what changes the user or the capabilities
// runs there, and this process stays as it was.
int inChild(const std::function<int()> &work)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(work());
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Two users and a group they share, none of them the super-user.
constexpr uid_t kOwner = 40001;
constexpr uid_t kUser = 40002;
constexpr gid_t kShared = 40100;

struct Owner {
    uid_t uid;
    gid_t gid;
};
Owner ownerOf(const QString &path)
{
    struct stat st{};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return {st.st_uid, st.st_gid};
}

// Another program changes the file's permissions or group while a save of
// it is being written (between open() and commit()): the new file takes
// them as they stand at the commit; permissions given to the save stay
// its own. Left alone, the file keeps what it had.
TEST(ReplacedFile, APermissionOrGroupChangedDuringTheSaveStays)
{
    const Umask mask(022);
    struct Case {
        const char *what;
        mode_t before;
        mode_t changed;          // 0: no chmod
        bool chgrp;              // the group changed to kShared (the super-user only)
        std::optional<mode_t> given;
        mode_t expected;
    };
    const Case cases[] = {
        {"left alone", 0640, 0, false, std::nullopt, 0640},
        {"made private", 0640, 0600, false, std::nullopt, 0600},
        {"opened to others", 0600, 0644, false, std::nullopt, 0644},
        {"changed to the mode it had", 0640, 0640, false, std::nullopt, 0640},
        {"made private, the save's own permissions given", 0640, 0600, false, mode_t(0644), 0644},
        {"its group changed", 0640, 0, true, std::nullopt, 0640},
        {"its group and permissions changed", 0640, 0660, true, std::nullopt, 0660},
    };
    int undone = 0;
    int runs = 0;
    for (const Case &c : cases) {
        if (c.chgrp && ::geteuid() != 0)
            continue;
        SCOPED_TRACE(c.what);
        ++runs;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pins.xml"));
        const QByteArray native = QFile::encodeName(path);
        writeFile(path, "old", c.before);
        const gid_t group = ownerOf(path).gid;
        ReplacedFile file(path);
        if (c.given)
            file.setPermissions(*c.given);
        ASSERT_TRUE(file.open()) << file.errorString().toStdString();
        file.write("new");
        if (c.chgrp)
            ASSERT_EQ(::chown(native.constData(), uid_t(-1), kShared), 0);
        if (c.changed != 0)
            ASSERT_EQ(::chmod(native.constData(), c.changed), 0);
        ASSERT_TRUE(file.commit()) << file.errorString().toStdString();
        EXPECT_EQ(readAll(path), "new");
        const gid_t expectedGroup = c.chgrp ? kShared : group;
        if (modeOf(path) != c.expected || ownerOf(path).gid != expectedGroup)
            ++undone;
        EXPECT_EQ(modeOf(path), c.expected);
        EXPECT_EQ(ownerOf(path).gid, expectedGroup);
    }
    EXPECT_EQ(undone, 0) << undone << " of " << runs << " files lost what was changed during their save";
}

// A file another user owns and shares with the user through its group
// (0660): the replacement and a copy of it (a damaged file's) cannot be the
// other user's, but they keep the group, or the group's members lose the
// file its mode gives them.
TEST(ReplacedFile, AFileSharedThroughItsGroupKeepsTheGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as two users needs the super-user";
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QString path = dir.filePath(QStringLiteral("pins.xml"));
    writeFile(path, "old", 0660);
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kOwner, kShared), 0);
    const int status = inChild([&] {
        const gid_t groups[] = {kShared};
        if (::setgroups(1, groups) != 0 || ::setgid(kUser) != 0 || ::setuid(kUser) != 0)
            return 2;
        if (ReplacedFile::keepCopy(path, "old", {path + QStringLiteral(".damaged")}).isEmpty())
            return 1;
        ReplacedFile file(path);
        file.keepReplacedAs(QStringLiteral(".old"));
        return file.open() && file.write("new") == 3 && file.commit() ? 0 : 1;
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(readAll(path + ".damaged"), "old");
    EXPECT_EQ(modeOf(path + ".damaged"), mode_t(0660));
    EXPECT_EQ(ownerOf(path + ".damaged").gid, kShared) << "the copy's group went";
    EXPECT_EQ(readAll(path), "new");
    EXPECT_EQ(modeOf(path), mode_t(0660));
    EXPECT_EQ(ownerOf(path).uid, kUser);
    EXPECT_EQ(ownerOf(path).gid, kShared) << "the group went";
    EXPECT_EQ(readAll(path + ".old"), "old");
    EXPECT_EQ(ownerOf(path + ".old").gid, kShared);
}

// Where the file system gives a file no second name (as FAT does; here the
// kernel's protected hard links refuse one to a set-user-id file of another
// owner when the process lacks CAP_FOWNER), the replaced file is kept as a
// copy: with its mode and owner, and over a link at the kept name as over a
// file, never through it.
TEST(ReplacedFile, WithoutHardLinksTheKeptFileIsACopyWithItsModeAndOwner)
{
    QFile protectedLinks(QStringLiteral("/proc/sys/fs/protected_hardlinks"));
    if (::geteuid() != 0 || !protectedLinks.open(QIODevice::ReadOnly) || protectedLinks.readAll().trimmed() != "1")
        GTEST_SKIP() << "needs the super-user and protected hard links";
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral("target"));
    writeFile(target, "outside");
    const QString path = dir.filePath(QStringLiteral("pins.xml"));
    const QString old = path + QStringLiteral(".old");
    for (const bool linkAtOld : {false, true}) {
        SCOPED_TRACE(linkAtOld ? "a link at the kept name" : "no kept file yet");
        QFile::remove(old);
        if (linkAtOld)
            ASSERT_TRUE(QFile::link(target, old));
        writeFile(path, "old", 0640);
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kOwner, kShared), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 04640), 0);
        const int status = inChild([&] {
            ::umask(022);
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            __user_cap_data_struct data[2]{};
            if (::syscall(SYS_capget, &header, data) != 0)
                return 2;
            data[0].effective &= ~(1u << CAP_FOWNER);
            if (::syscall(SYS_capset, &header, data) != 0)
                return 2;
            // The stand-in holds: no second name for the file.
            if (::link(QFile::encodeName(path).constData(), QFile::encodeName(path + ".probe").constData()) == 0)
                return 3;
            ReplacedFile file(path);
            file.keepReplacedAs(QStringLiteral(".old"));
            return file.open() && file.write("new") == 3 && file.commit() ? 0 : 1;
        });
        ASSERT_NE(status, 2) << "the capability could not be dropped";
        ASSERT_NE(status, 3) << "a second name was made";
        EXPECT_EQ(status, 0);
        EXPECT_EQ(readAll(path), "new");
        EXPECT_FALSE(QFileInfo(old).isSymLink());
        EXPECT_EQ(readAll(old), "old");
        EXPECT_EQ(modeOf(old), mode_t(0640)) << std::oct << modeOf(old);
        EXPECT_EQ(ownerOf(old).uid, kOwner);
        EXPECT_EQ(ownerOf(old).gid, kShared);
        EXPECT_EQ(readAll(target), "outside");
        EXPECT_EQ(others(dir.path(), {"pins.xml", "pins.xml.old"}), QStringList());
    }
}

// A folder given by its descriptor that cannot be taken over (no
// descriptor free at the moment) fails the file; the name is never looked
// up anywhere else, the current folder included.
TEST(ReplacedFile, AFolderNotTakenOverFailsTheFile)
{
    QTemporaryDir dir;
    QTemporaryDir current;
    const int status = inChild([&] {
        if (::chdir(QFile::encodeName(current.path()).constData()) != 0)
            return 2;
        const rlimit few{64, 64};
        if (::setrlimit(RLIMIT_NOFILE, &few) != 0)
            return 2;
        const int folder = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        std::vector<int> fillers;
        for (int fd; (fd = ::dup(folder)) >= 0;)
            fillers.push_back(fd);
        if (folder < 0 || fillers.size() < 4)
            return 2;
        ReplacedFile file(folder, "pins.xml");
        for (int i = 0; i < 4; ++i) {
            ::close(fillers.back());
            fillers.pop_back();
        }
        return file.open() && file.write("new") == 3 && file.commit() ? 0 : 1;
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(others(dir.path(), {}), QStringList());
    EXPECT_EQ(others(current.path(), {}), QStringList());
}

using FileWriteSweep::kFolderGroup;

// In a set-group-id folder a new file takes the folder's group, not the
// process's: the file that replaces another, the copy of a damaged file and
// the copy kept where no second name can be made all get the replaced
// file's group back, or, where the user may not give that group, lose the
// group's permissions rather than open themselves to the folder's group.
TEST(ReplacedFile, AReplacedFileKeepsItsGroupInASetGroupIdFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a folder of another group, and acting as another user, need the super-user";
    struct Case {
        const char *what;
        uid_t user;      // who saves (0: this process as it is)
        gid_t fileGroup; // the replaced file's
        enum { Save, Copy, KeptCopy } writer;
        gid_t group;     // the result's
        mode_t mode;
    };
    const Case cases[] = {
        {"the super-user's file of its own group, replaced", 0, 0, Case::Save, 0, 0640},
        {"the same, its copy", 0, 0, Case::Copy, 0, 0640},
        {"the same, kept as a copy", 0, 0, Case::KeptCopy, 0, 0640},
        {"a user's file of the user's own group, replaced", kUser, kUser, Case::Save, kUser, 0640},
        {"the same, its copy", kUser, kUser, Case::Copy, kUser, 0640},
        {"the same, kept as a copy", kUser, kUser, Case::KeptCopy, kUser, 0640},
        {"a user's file of a group the user left, replaced", kUser, kShared, Case::Save, kFolderGroup, 0600},
        {"the same, its copy", kUser, kShared, Case::Copy, kFolderGroup, 0600},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        if (!FileWriteSweep::MakeSetGroupIdFolder(dir.path()))
            GTEST_SKIP() << "cannot make a set-group-id folder of another group here";
        const QString path = dir.filePath(QStringLiteral("pins.xml"));
        writeFile(path, "old", 0640);
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), c.user, c.fileGroup), 0);
        const int status = inChild([&] {
            if (c.user != 0) {
                const gid_t groups[] = {gid_t(c.user)};
                if (::setgroups(1, groups) != 0 || ::setgid(c.user) != 0 || ::setuid(c.user) != 0)
                    return 2;
            }
            if (c.writer == Case::Copy)
                return ReplacedFile::keepCopy(path, "old", {path + QStringLiteral(".damaged")}).isEmpty() ? 1 : 0;
            ReplacedFile file(path);
            // No second name for the kept file (as on FAT): a copy of it.
            std::optional<FileCallFaults::FailOne> noLinks;
            if (c.writer == Case::KeptCopy) {
                file.keepReplacedAs(QStringLiteral(".old"));
                noLinks.emplace("linkat", EPERM);
            }
            return file.open() && file.write("new") == 3 && file.commit() ? 0 : 1;
        });
        ASSERT_EQ(status, 0);
        const QString result = c.writer == Case::Copy       ? path + QStringLiteral(".damaged")
                               : c.writer == Case::KeptCopy ? path + QStringLiteral(".old")
                                                            : path;
        EXPECT_EQ(readAll(result), c.writer == Case::Save ? "new" : "old");
        EXPECT_EQ(ownerOf(result).gid, c.group) << "the group went";
        EXPECT_EQ(modeOf(result), c.mode) << std::oct << modeOf(result);
        if (c.writer == Case::KeptCopy) {
            EXPECT_EQ(ownerOf(path).gid, c.group);
            EXPECT_EQ(modeOf(path), c.mode);
        }
    }
}

using FileWriteSweep::EndedProcess;

QString temporaryName(const QString &name, pid_t pid, const QByteArray &digits = "abcdefghijklm")
{
    return FileWriteSweep::TemporaryName(name, pid, digits);
}

// name with its letters in capitals: all after its last ".", or only the
// part given.
QString withCapitals(const QString &name, const QString &part = QString())
{
    if (!part.isEmpty())
        return QString(name).replace(part, part.toUpper());
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return name.left(dot + 1) + name.mid(dot + 1).toUpper();
}

// One more than the highest process id the system gives.
pid_t pastHighestPid()
{
    QFile file(QStringLiteral("/proc/sys/kernel/pid_max"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return pid_t(file.readAll().trimmed().toLongLong() + 1);
}

// Runs a save in a forked child that is killed at the rename to name (the
// file written, not yet in place); true when it was.
bool killedAtRename(const QByteArray &name, const std::function<void()> &save)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        FileCallFaults::KillAtRenameTo(name);
        save();
        ::_exit(0);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// A save killed between its write and its rename leaves its temporary file;
// the next save of the name removes every one a killed save left, beside
// the name and beside the kept name.
TEST(ReplacedFile, TheNextSaveRemovesWhatAKilledSaveLeft)
{
    struct Case {
        const char *what;
        bool keep;               // the replaced file kept as ".old"
        const char *killedAt;    // the rename's new name
        int leftByAKill;         // the new file, and the kept file's second name
    };
    const Case cases[] = {
        {"killed before the rename to the name", false, "pins.xml", 1},
        {"keeping .old, killed before the rename to the name", true, "pins.xml", 1},
        {"killed before the rename to the kept name", true, "pins.xml.old", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pins.xml"));
        writeFile(path, "old", 0640);
        const QStringList names = c.keep ? QStringList{"pins.xml", "pins.xml.old"} : QStringList{"pins.xml"};
        const auto save = [&](const QByteArray &bytes) {
            ReplacedFile file(path);
            if (c.keep)
                file.keepReplacedAs(QStringLiteral(".old"));
            return file.open() && file.write(bytes) == bytes.size() && file.commit();
        };
        if (c.keep)
            ASSERT_TRUE(save("old"));
        for (int kill = 1; kill <= 3; ++kill) {
            ASSERT_TRUE(killedAtRename(c.killedAt, [&] { save("killed"); })) << "kill " << kill;
            EXPECT_EQ(others(dir.path(), names).size(), kill * c.leftByAKill) << "the kill left no file";
        }
        EXPECT_EQ(readAll(path), "old");
        ASSERT_TRUE(save("new"));
        EXPECT_EQ(readAll(path), "new");
        EXPECT_EQ(others(dir.path(), names), QStringList()) << "left for good";
    }
}

// What a save removes is only a temporary file of the door's own making
// whose maker is gone: not one a running process makes (this one, another
// here, or one this process cannot see, which holds it locked), nor a link,
// a folder or another user's file of such a name, nor a name of another
// form or of another file.
TEST(ReplacedFile, AStaleTemporaryIsTheDoorsOwnOnly)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString path = dir.filePath(QStringLiteral("pins.xml"));
    writeFile(path, "old", 0640);
    const pid_t ended = EndedProcess();
    const QString stale = temporaryName(QStringLiteral("pins.xml"), ended);
    const QString staleKept = temporaryName(QStringLiteral("pins.xml.old"), ended, "nopqrstuvwxyz");
    writeFile(dir.filePath(stale), "left by a killed save", 0600);
    writeFile(dir.filePath(staleKept), "left by a killed save", 0600);
    // The door's own, though it looks otherwise: a file its user may only
    // write, as a save of a write-only file leaves it.
    const QString staleWriteOnly = temporaryName(QStringLiteral("pins.xml"), ended, "wronly");
    writeFile(dir.filePath(staleWriteOnly), "left by a killed save", 0200);

    const QString target = outside.filePath(QStringLiteral("target"));
    writeFile(target, "outside");
    int heldFd = -1;
    struct Lookalike {
        const char *what;
        QString name;
        std::function<void(const QString &)> make;
    };
    const auto file = [](const QString &at) { writeFile(at, "theirs", 0600); };
    const Lookalike lookalikes[] = {
        {"of a running process", temporaryName(QStringLiteral("pins.xml"), 1), file},
        {"of this process", temporaryName(QStringLiteral("pins.xml"), ::getpid()), file},
        {"held locked by its maker", temporaryName(QStringLiteral("pins.xml"), ended, "0123456789abc"),
         [&](const QString &at) {
             file(at);
             heldFd = ::open(QFile::encodeName(at).constData(), O_RDONLY | O_CLOEXEC);
             ASSERT_EQ(::flock(heldFd, LOCK_EX | LOCK_NB), 0);
         }},
        {"a link", temporaryName(QStringLiteral("pins.xml"), ended, "linklinklinkl"),
         [&](const QString &at) { ASSERT_TRUE(QFile::link(target, at)); }},
        {"a folder", temporaryName(QStringLiteral("pins.xml"), ended, "folderfolderf"),
         [](const QString &at) { ASSERT_TRUE(QDir().mkdir(at)); }},
        {"of another form", QStringLiteral(".pins.xml.0123456789abc"), file},
        {"with capitals", withCapitals(temporaryName(QStringLiteral("pins.xml"), ended, "capita")), file},
        {"the tag in capitals", withCapitals(temporaryName(QStringLiteral("pins.xml"), ended, "upper1"), "orvel"),
         file},
        {"too short", temporaryName(QStringLiteral("pins.xml"), ended).chopped(1), file},
        {"one character more", temporaryName(QStringLiteral("pins.xml"), ended, "longer") + QLatin1Char('0'), file},
        {"of another file", temporaryName(QStringLiteral("other.xml"), ended), file},
        // The tag of another file's name moved beside this one: its check
        // is that name's.
        {"another file's tag", QStringLiteral(".pins.xml.") + temporaryName(QStringLiteral("other.xml"), ended, "moved0")
                                                                  .mid(QStringLiteral(".other.xml.").size()),
         file},
        {"a process id past the system's highest", temporaryName(QStringLiteral("pins.xml"), pastHighestPid(), "pastmx"),
         file},
        {"process id 0", temporaryName(QStringLiteral("pins.xml"), 0, "zeroid"), file},
    };
    QStringList kept;
    for (const Lookalike &l : lookalikes) {
        l.make(dir.filePath(l.name));
        kept << l.name;
    }
    if (::geteuid() == 0) {
        const QString theirs = temporaryName(QStringLiteral("pins.xml"), ended, "theirstheirst");
        file(dir.filePath(theirs));
        ASSERT_EQ(::chown(QFile::encodeName(dir.filePath(theirs)).constData(), kOwner, kShared), 0);
        kept << theirs;
    }

    ReplacedFile save(path);
    save.keepReplacedAs(QStringLiteral(".old"));
    ASSERT_TRUE(save.open());
    save.write("new");
    ASSERT_TRUE(save.commit()) << save.errorString().toStdString();
    ::close(heldFd);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(stale))) << "a stale temporary file stayed";
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(staleKept))) << "a stale second name stayed";
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(staleWriteOnly))) << "a stale write-only temporary file stayed";
    QStringList left = others(dir.path(), {"pins.xml", "pins.xml.old"});
    left.sort();
    kept.sort();
    EXPECT_EQ(left, kept) << "another's file went";
    EXPECT_EQ(readAll(target), "outside");
}

// The user's own hidden files beside a file saved, whatever their names
// look like (a version, a draft, a backup, the id of a process that is
// gone or could never run), are the user's: a save leaves them as they
// are. Each is saved beside twice, the kept name taking the first.
TEST(ReplacedFile, TheUsersOwnFilesBesideASavedFileStay)
{
    struct Case {
        const char *what;
        const char *saved;  // the file saved
        const char *users;  // the user's file beside it
    };
    const Case cases[] = {
        {"a version of the file", "pins.xml", ".pins.xml.v1-2026121601"},
        {"a version of the kept file", "pins.xml", ".pins.xml.old.v2-2026121602"},
        {"a draft", "pins.xml", ".pins.xml.draft-1a2b3c4"},
        {"a backup", "report.csv", ".report.csv.backup-171234"},
        {"a word, a dash and letters", "pins.xml", ".pins.xml.notes-abcdefg"},
        {"digits only", "pins.xml", ".pins.xml.1234-56789012"},
        {"a number past the highest process id", "pins.xml", ".pins.xml.zzzzz-abcdefg"},
    };
    int gone = 0;
    QStringList lost;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QLatin1String(c.saved));
        const QString users = dir.filePath(QLatin1String(c.users));
        writeFile(path, "old", 0640);
        writeFile(users, "the user's own", 0600);
        const struct timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(users).constData(), times, 0), 0);
        for (const QByteArray &bytes : {QByteArray("first"), QByteArray("second")}) {
            ReplacedFile file(path);
            file.keepReplacedAs(QStringLiteral(".old"));
            ASSERT_TRUE(file.open()) << file.errorString().toStdString();
            file.write(bytes);
            ASSERT_TRUE(file.commit()) << file.errorString().toStdString();
        }
        EXPECT_EQ(readAll(path), "second");
        if (readAll(users) != "the user's own") {
            ++gone;
            lost << QLatin1String(c.users);
        }
    }
    EXPECT_EQ(gone, 0) << gone << " of " << std::size(cases) << " files of the user's removed: "
                       << lost.join(QStringLiteral(", ")).toStdString();
}

// A long name is shortened in its temporary names: two names that share
// the shortened beginning share the beginning of their temporary names. A
// save of one leaves what a killed save of the other left; a save of that
// other removes it.
TEST(ReplacedFile, TwoLongNamesThatShareTheirBeginningKeepTheirOwnTemporaries)
{
    QTemporaryDir dir;
    const QString common(NAME_MAX - 1, QLatin1Char('n'));
    const QString first = common + QLatin1Char('1');
    const QString second = common + QLatin1Char('2');
    const pid_t ended = EndedProcess();
    const QString left = temporaryName(second, ended);
    ASSERT_EQ(QFile::encodeName(left).size(), NAME_MAX);
    ASSERT_TRUE(left.startsWith(QLatin1Char('.') + common.left(NAME_MAX - ReplacedFile::TemporaryNameExtraBytes)));
    writeFile(dir.filePath(left), "left by a killed save of the second", 0600);
    ASSERT_EQ(ReplacedFile::save(dir.filePath(first), "first"), ReplacedFile::Outcome::Saved);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(left))) << "a save of the first took the second's";
    ASSERT_EQ(ReplacedFile::save(dir.filePath(second), "second"), ReplacedFile::Outcome::Saved);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(left))) << "a save of the second left its own";
    EXPECT_EQ(others(dir.path(), {first, second}), QStringList());
}

// A save in another process id space, or on another host, takes a
// temporary file beside the name for one a killed save left when its
// maker's id runs nothing it can see and nobody holds the file locked: a
// file just made, not locked yet, looks so for a moment. Such a save that
// comes between the making and the lock (holding the file as the maker
// locks it, or having taken it away) costs the maker nothing: the file it
// writes is one it holds locked under its name, and the save goes through
// with nothing left beside the name.
TEST(ReplacedFile, ASweepBetweenTheMakingAndTheLockTakesNoLiveFile)
{
    struct Case {
        const char *what;
        bool removes;   // the other save takes the file away
        bool holds;     // and still holds it as the maker locks it
    };
    const Case cases[] = {
        {"taken away, still held", true, true},
        {"taken away and let go", true, false},
        {"looked at and left, still held", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pins.xml"));
        writeFile(path, "old", 0640);
        const auto temporaries = [&] { return others(dir.path(), {"pins.xml"}); };
        int sweepFd = -1;
        FileCallFaults::BeforeCall sweep("flock", [&] {
            const QStringList made = temporaries();
            ASSERT_EQ(made.size(), 1);
            const QByteArray name = QFile::encodeName(dir.filePath(made.first()));
            sweepFd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(sweepFd, 0);
            ASSERT_EQ(::flock(sweepFd, LOCK_EX | LOCK_NB), 0);
            if (c.removes)
                ASSERT_EQ(::unlink(name.constData()), 0);
            if (!c.holds) {
                ::close(sweepFd);
                sweepFd = -1;
            }
        });
        ReplacedFile file(path);
        ASSERT_TRUE(file.open()) << file.errorString().toStdString();
        EXPECT_TRUE(sweep.ran());
        if (sweepFd >= 0)
            ::close(sweepFd);
        // Whatever the other save does now finds the maker's file held.
        const QStringList writing = temporaries();
        ASSERT_EQ(writing.size(), 1) << "the file being written is not under its name";
        const int probe = ::open(QFile::encodeName(dir.filePath(writing.first())).constData(),
                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(probe, 0);
        EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0) << "the file being written is held by nobody";
        ::close(probe);
        ASSERT_EQ(file.write("new"), 3);
        EXPECT_TRUE(file.commit()) << file.errorString().toStdString();
        EXPECT_EQ(readAll(path), "new");
        EXPECT_EQ(temporaries(), QStringList());
    }
}

// One system call of a save fails, each in its turn: the save is told as
// failed with the file at the name as it was, or is saved whole; and
// whatever failed, nothing but the file and the kept file is left once the
// next save is through, the kept file holding what stood before it.
TEST(ReplacedFile, AFailedCallAtAnyStepLeavesTheFileAndNothingElse)
{
    struct Case {
        const char *what;
        std::function<void(ReplacedFile &)> configure;
        bool keep;
    };
    const Case cases[] = {
        {"replaced", [](ReplacedFile &) {}, false},
        {"keeping the replaced file", [](ReplacedFile &f) { f.keepReplacedAs(QStringLiteral(".old")); }, true},
        {"keeping it unless unchanged",
         [](ReplacedFile &f) { f.keepReplacedUnlessItHolds(QStringLiteral(".old"), "as read"); }, true},
        {"keeping it, on a file system without second names",
         [](ReplacedFile &f) { f.keepReplacedAs(QStringLiteral(".old")); }, true},
    };
    int faults = 0;
    QStringList leftovers;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const bool noLinks = std::string(c.what).find("without") != std::string::npos;
        for (int n = 1;; ++n) {
            SCOPED_TRACE(n);
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("pins.xml"));
            writeFile(path, "before", 0640);
            if (c.keep)
                writeFile(path + QStringLiteral(".old"), "earlier", 0640);
            const auto save = [&](const QByteArray &bytes) {
                ReplacedFile file(path);
                c.configure(file);
                const bool saved = file.open() && file.write(bytes) == bytes.size() && file.commit();
                return std::make_pair(saved, file.errorString());
            };
            std::pair<bool, QString> faulted;
            const char *failed = nullptr;
            {
                std::optional<FileCallFaults::FailOne> links;
                if (noLinks)
                    links.emplace("linkat", EPERM);
                FileCallFaults::FailOne fault(n);
                faulted = save("faulted");
                failed = fault.failed();
            }
            if (!failed)
                break;
            ++faults;
            SCOPED_TRACE(failed);
            if (faulted.first) {
                EXPECT_EQ(readAll(path), "faulted");
            } else {
                EXPECT_EQ(readAll(path), "before") << "a failed save changed the file";
                EXPECT_FALSE(faulted.second.isEmpty()) << "a failure told without a reason";
            }
            const QByteArray standing = readAll(path);
            const std::pair<bool, QString> next = save("next");
            ASSERT_TRUE(next.first) << next.second.toStdString();
            EXPECT_EQ(readAll(path), "next");
            if (c.keep)
                EXPECT_EQ(readAll(path + QStringLiteral(".old")), standing);
            const QStringList left = others(dir.path(), c.keep ? QStringList{"pins.xml", "pins.xml.old"}
                                                               : QStringList{"pins.xml"});
            if (!left.isEmpty())
                leftovers << QStringLiteral("%1, call %2 (%3): %4")
                                 .arg(QLatin1String(c.what)).arg(n).arg(QLatin1String(failed)).arg(left.join(' '));
        }
    }
    EXPECT_GT(faults, 20);
    EXPECT_EQ(leftovers.join('\n').toStdString(), "") << leftovers.size() << " of " << faults << " failed calls left files";
}

// A save that kept the file and then failed at its last rename left the
// kept name as a second name of the file itself; the next save finds the
// file kept already and leaves nothing beside it.
TEST(ReplacedFile, AKeptNameThatIsTheFileItselfIsLeftAsItIs)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pins.xml"));
    writeFile(path, "before", 0640);
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(path + ".old").constData()), 0);
    ReplacedFile file(path);
    file.keepReplacedAs(QStringLiteral(".old"));
    ASSERT_TRUE(file.open());
    file.write("new");
    ASSERT_TRUE(file.commit()) << file.errorString().toStdString();
    EXPECT_EQ(readAll(path), "new");
    EXPECT_EQ(readAll(path + ".old"), "before");
    EXPECT_EQ(others(dir.path(), {"pins.xml", "pins.xml.old"}), QStringList());
}

// The door itself against what a user's disk does to a file.
TEST(ReplacedFile, WhatADiskDoesToTheFile)
{
    FileWriteSweep::Sweep(QStringLiteral("pins.xml"), [](const QString &path) {
        return ReplacedFile::save(path, QByteArray("new content\n").repeated(400)) == ReplacedFile::Outcome::Saved;
    });
}

} // namespace replacedfile_test
