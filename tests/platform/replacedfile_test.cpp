#include "platform/ReplacedFile.h"
#include "tests/support/TightFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace replacedfile_test {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &bytes, mode_t mode = 0644)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

mode_t modeOf(const QString &path)
{
    struct stat st{};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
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

} // namespace replacedfile_test
