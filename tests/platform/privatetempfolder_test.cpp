// The program's private temporary folder: made for the user alone under the
// runtime or temporary folder, files in it created without following links,
// removed at the program's end (normal or through _Exit) by a real child
// process, held by a lock through other programs' sweeps (one in another PID
// namespace included), made again when it has gone, and swept away at the
// next start when the program was killed. A folder without the door's mark
// is never swept, whatever its name; a folder made at the name of the
// program's own after it went is not taken for it.
#include "platform/PrivateTempFolder.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t modeOf(const QString &path)
{
    struct stat st{};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : mode_t(~0u);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(PrivateTempFolder, IsTheUsersAloneWithANameNobodyCanGuess)
{
    QTemporaryDir base;
    // However wide the umask lets new folders be.
    const mode_t umask = ::umask(0);
    const QString first = PrivateTempFolder::MakeFolderIn(base.path());
    const QString second = PrivateTempFolder::MakeFolderIn(base.path());
    ::umask(umask);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
    const QRegularExpression name(QStringLiteral("^orvel-%1-[a-z0-9]{16}$").arg(::getpid()));
    for (const QString &folder : {first, second}) {
        EXPECT_TRUE(name.match(QFileInfo(folder).fileName()).hasMatch()) << folder.toStdString();
        EXPECT_EQ(QFileInfo(folder).absolutePath(), QFileInfo(base.path()).absoluteFilePath());
        EXPECT_EQ(modeOf(folder), mode_t(0700));
    }
    // No base to make it in.
    ASSERT_NO_FATAL_FAILURE(writeFile(base.filePath(QStringLiteral("file")), "x"));
    for (const QString &bad : {QString(), QStringLiteral("relative/tmp"), base.filePath(QStringLiteral("file")),
                               base.filePath(QStringLiteral("missing"))})
        EXPECT_TRUE(PrivateTempFolder::MakeFolderIn(bad).isEmpty()) << bad.toStdString();

    // The process's own folder is one of these, made once.
    const QString own = PrivateTempFolder::Path();
    ASSERT_FALSE(own.isEmpty());
    EXPECT_EQ(PrivateTempFolder::Path(), own);
    EXPECT_TRUE(name.match(QFileInfo(own).fileName()).hasMatch());
    EXPECT_EQ(modeOf(own), mode_t(0700));
    EXPECT_EQ(PrivateTempFolder::FilePath(QStringLiteral("trace1")), own + QStringLiteral("/trace1"));
}

// A link planted at a file's name is not followed: the link goes, the new
// file is the owner's alone, and what the link led to is untouched.
TEST(PrivateTempFolder, FilesAreCreatedWithoutFollowingLinks)
{
    QTemporaryDir outside;
    const QString victim = outside.filePath(QStringLiteral("victim"));
    ASSERT_NO_FATAL_FAILURE(writeFile(victim, "victim"));
    const QString folder = PrivateTempFolder::Path();
    ASSERT_FALSE(folder.isEmpty());
    const struct
    {
        const char *legend;
        QString leadsTo; // empty: a plain file of an earlier write
    } cases[] = {
        {"link to a file", victim},
        {"dangling link", outside.filePath(QStringLiteral("made-through-link"))},
        {"older file", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        const QString path = folder + QStringLiteral("/trace-link-test");
        if (c.leadsTo.isEmpty())
            ASSERT_NO_FATAL_FAILURE(writeFile(path, "older"));
        else
            ASSERT_TRUE(QFile::link(c.leadsTo, path));
        QFile file;
        ASSERT_TRUE(PrivateTempFolder::CreateFile(file, path));
        file.write("new");
        file.close();
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        EXPECT_EQ(readFile(path), QByteArray("new"));
        EXPECT_EQ(modeOf(path), mode_t(0600));
        EXPECT_EQ(readFile(victim), QByteArray("victim"));
        EXPECT_FALSE(QFileInfo::exists(outside.filePath(QStringLiteral("made-through-link"))));
        QFile::remove(path);
    }
    // A folder at the name, and no name at all.
    QDir(folder).mkdir(QStringLiteral("taken"));
    QFile file;
    EXPECT_FALSE(PrivateTempFolder::CreateFile(file, folder + QStringLiteral("/taken")));
    EXPECT_FALSE(PrivateTempFolder::CreateFile(file, QString()));
    QDir(folder).rmdir(QStringLiteral("taken"));
}

// A name of the door's form for a folder: "orvel-", the id, "-" and tag
// filled up with "0" to the 16 characters of a random part.
QString folderNamed(qint64 pid, const QString &tag)
{
    return QStringLiteral("orvel-%1-%2").arg(pid).arg(tag.leftJustified(16, QLatin1Char('0')));
}

// Makes the file ".lock" in folder as the door makes it: the mark of the
// folder's final name (without ".new") in it.
void markFolder(const QString &folder)
{
    QString name = QFileInfo(folder).fileName();
    if (name.endsWith(QLatin1String(".new")))
        name.chop(4);
    writeFile(folder + QStringLiteral("/.lock"), PrivateTempFolder::LockMark(name));
}

// One more than the highest process id the system gives.
qint64 pastHighestPid()
{
    QFile file(QStringLiteral("/proc/sys/kernel/pid_max"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll().trimmed().toLongLong() + 1;
}

// Only folders of the door's, marked so, that nobody holds the lock of, of
// this user and no links, are swept, whatever process id their names hold;
// nothing a link leads to is touched.
TEST(PrivateTempFolder, TheSweepTakesOnlyFoldersNobodyHolds)
{
    QProcess ended;
    ended.start(QStringLiteral("sleep"), {QStringLiteral("0.1")});
    ASSERT_TRUE(ended.waitForStarted(TestEnv::StartUpMs));
    const qint64 pid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished(5000));
    ASSERT_NE(::kill(pid_t(pid), 0), 0);

    QTemporaryDir base;
    QTemporaryDir outside;
    ASSERT_NO_FATAL_FAILURE(writeFile(outside.filePath(QStringLiteral("keep")), "keep"));
    QDir dir(base.path());
    // As a killed program leaves it: its lock let go.
    const QString stale = QFileInfo(PrivateTempFolder::MakeFolderIn(base.path())).fileName();
    ASSERT_FALSE(stale.isEmpty());
    ASSERT_TRUE(dir.mkpath(stale + QStringLiteral("/inner")));
    ASSERT_NO_FATAL_FAILURE(writeFile(dir.filePath(stale + QStringLiteral("/inner/report.xml")), "old"));
    // A link inside the stale folder is removed, not followed.
    ASSERT_TRUE(QFile::link(outside.path(), dir.filePath(stale + QStringLiteral("/out"))));
    // One whose making was cut short, left alone for more than a minute.
    const QString quietMaking = folderNamed(pid, QStringLiteral("quiet111")) + QStringLiteral(".new");
    ASSERT_TRUE(dir.mkdir(quietMaking));
    ASSERT_NO_FATAL_FAILURE(markFolder(dir.filePath(quietMaking)));
    // Without the mark (an older version's, or the user's), however quiet.
    const QString quietNoLock = folderNamed(pid, QStringLiteral("quiet000"));
    ASSERT_TRUE(dir.mkdir(quietNoLock));
    for (const QString &name : {quietNoLock, quietMaking}) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 120, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(dir.filePath(name)).constData(), times, 0), 0);
    }

    // Held: a lock taken by a program that runs (this one, on its own
    // descriptor), under a process id this machine does not know.
    const QString held = folderNamed(pid, QStringLiteral("held0000"));
    ASSERT_TRUE(dir.mkdir(held));
    ASSERT_NO_FATAL_FAILURE(markFolder(dir.filePath(held)));
    const int holder = ::open(QFile::encodeName(dir.filePath(held + QStringLiteral("/.lock"))).constData(),
                              O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    int madeLock = -1;
    const QString made = QFileInfo(PrivateTempFolder::MakeFolderIn(base.path(), &madeLock)).fileName();
    ASSERT_GE(madeLock, 0);
    const QStringList kept = {
        held,
        made,
        quietNoLock,
        folderNamed(pid, QStringLiteral("young000")),                           // no lock file, just made
        folderNamed(pid, QStringLiteral("young111")) + QStringLiteral(".new"),  // being made
        QStringLiteral("orvel-pages-%1").arg(pid),                               // not our name
        QStringLiteral("other-%1-abc").arg(pid),
    };
    for (const QString &name : kept)
        ASSERT_TRUE(dir.mkpath(name));
    // A link named like a stale folder.
    const QString link = folderNamed(pid, QStringLiteral("link0000"));
    ASSERT_TRUE(QFile::link(outside.path(), dir.filePath(link)));

    EXPECT_EQ(PrivateTempFolder::SweepStaleIn(base.path()), 2);
    for (const QString &name : {stale, quietMaking})
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(name))) << name.toStdString();
    for (const QString &name : kept)
        EXPECT_TRUE(QFileInfo(dir.filePath(name)).isDir()) << name.toStdString();
    EXPECT_TRUE(QFileInfo(dir.filePath(link)).isSymLink());
    EXPECT_EQ(readFile(outside.filePath(QStringLiteral("keep"))), QByteArray("keep"));

    // Let go, they are stale too.
    ::close(holder);
    ::close(madeLock);
    EXPECT_EQ(PrivateTempFolder::SweepStaleIn(base.path()), 2);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(held)));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(made)));
}

// A folder is the door's only with its mark: a folder of the user's named
// like one, whatever lies at its ".lock" (nothing, a folder, a link, a
// pipe, a file of its own, a mark of another folder's name, a mark with
// more after it), whatever process id its name holds and however long it
// has been left alone, stays; so does a name of another shape around a
// marked lock (a random part too short or too long, in capitals, an id
// past the system's highest). A marked folder goes when its lock is free,
// whatever the id in its name; one whose lock is held stays.
TEST(PrivateTempFolder, AFolderIsTheDoorsOnlyByItsMark)
{
    QProcess live;
    live.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(live.waitForStarted(TestEnv::StartUpMs));
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForStarted(TestEnv::StartUpMs));
    const qint64 deadPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished(5000));
    ASSERT_NE(::kill(pid_t(deadPid), 0), 0);

    QTemporaryDir base;
    QTemporaryDir outside;
    ASSERT_NO_FATAL_FAILURE(writeFile(outside.filePath(QStringLiteral("keep")), "keep"));
    ASSERT_NO_FATAL_FAILURE(writeFile(outside.filePath(QStringLiteral("mark")), "<written below>"));
    QDir dir(base.path());
    enum class Lock { None, Folder, LinkToMark, LinkToFolder, Pipe, Unmarked, OtherName, MarkAndMore, Free, Held };
    enum class Pid { Live, Dead, PastHighest };
    enum class Shape { Door, Short, Long, Capitals };
    const struct
    {
        const char *legend;
        Lock lock;
        Pid pid;
        bool quiet;
        bool removed;
        Shape shape = Shape::Door;
        bool making = false;
    } cases[] = {
        {"no lock, quiet, process gone", Lock::None, Pid::Dead, true, false},
        {"no lock, being made, quiet, process gone", Lock::None, Pid::Dead, true, false, Shape::Door, true},
        {"lock a folder, quiet, process gone", Lock::Folder, Pid::Dead, true, false},
        {"lock a link to a marked file, quiet, process gone", Lock::LinkToMark, Pid::Dead, true, false},
        {"lock a link to a folder, quiet, process gone", Lock::LinkToFolder, Pid::Dead, true, false},
        {"lock a pipe, quiet, process gone", Lock::Pipe, Pid::Dead, true, false},
        {"a free lock of the user's, quiet, process gone", Lock::Unmarked, Pid::Dead, true, false},
        {"a free lock of the user's, id of a running process", Lock::Unmarked, Pid::Live, false, false},
        {"another folder's mark, free", Lock::OtherName, Pid::Dead, true, false},
        {"the mark and more, free", Lock::MarkAndMore, Pid::Dead, true, false},
        {"marked, free, a random part too short", Lock::Free, Pid::Dead, true, false, Shape::Short},
        {"marked, free, a random part too long", Lock::Free, Pid::Dead, true, false, Shape::Long},
        {"marked, free, in capitals", Lock::Free, Pid::Dead, true, false, Shape::Capitals},
        {"marked, free, an id past the system's highest", Lock::Free, Pid::PastHighest, true, false},
        // The door's own: its lock tells it alone.
        {"marked, free, quiet, process gone", Lock::Free, Pid::Dead, true, true},
        {"marked, free, changed lately, id of a running process", Lock::Free, Pid::Live, false, true},
        {"marked, free, being made, quiet", Lock::Free, Pid::Dead, true, true, Shape::Door, true},
        {"marked, held, quiet, process gone", Lock::Held, Pid::Dead, true, false},
    };
    const auto folderName = [&](size_t i) {
        const auto &c = cases[i];
        const qint64 pid = c.pid == Pid::Live ? live.processId() : c.pid == Pid::Dead ? deadPid : pastHighestPid();
        QString random = QStringLiteral("case%1").arg(i).leftJustified(16, QLatin1Char('0'));
        if (c.shape == Shape::Short)
            random.chop(1);
        else if (c.shape == Shape::Long)
            random += QLatin1Char('0');
        else if (c.shape == Shape::Capitals)
            random = random.toUpper();
        return QStringLiteral("orvel-%1-%2%3").arg(pid).arg(random, QLatin1String(c.making ? ".new" : ""));
    };
    QList<int> held;
    int expectRemoved = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.legend);
        const QString name = folderName(i);
        ASSERT_TRUE(dir.mkdir(name));
        ASSERT_NO_FATAL_FAILURE(writeFile(dir.filePath(name + QStringLiteral("/report.xml")), "report"));
        const QString lock = dir.filePath(name + QStringLiteral("/.lock"));
        const QByteArray nativeLock = QFile::encodeName(lock);
        QString finalName = name;
        if (c.making)
            finalName.chop(4);
        switch (c.lock) {
        case Lock::None:
            break;
        case Lock::Folder:
            ASSERT_TRUE(dir.mkpath(name + QStringLiteral("/.lock/inner")));
            break;
        case Lock::LinkToMark:
            ASSERT_NO_FATAL_FAILURE(writeFile(outside.filePath(QStringLiteral("mark")),
                                              PrivateTempFolder::LockMark(finalName)));
            ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("mark")), lock));
            break;
        case Lock::LinkToFolder:
            ASSERT_TRUE(QFile::link(outside.path(), lock));
            break;
        case Lock::Pipe:
            ASSERT_EQ(::mkfifo(nativeLock.constData(), 0600), 0);
            break;
        case Lock::Unmarked:
            ASSERT_NO_FATAL_FAILURE(writeFile(lock, QByteArray()));
            break;
        case Lock::OtherName:
            ASSERT_NO_FATAL_FAILURE(writeFile(lock, PrivateTempFolder::LockMark(folderNamed(deadPid, "other"))));
            break;
        case Lock::MarkAndMore:
            ASSERT_NO_FATAL_FAILURE(writeFile(lock, PrivateTempFolder::LockMark(finalName) + "more\n"));
            break;
        case Lock::Free:
        case Lock::Held: {
            ASSERT_NO_FATAL_FAILURE(writeFile(lock, PrivateTempFolder::LockMark(finalName)));
            if (c.lock == Lock::Free)
                break;
            const int fd = ::open(nativeLock.constData(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
            held << fd;
            break;
        }
        }
        if (c.quiet) {
            const struct timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 120, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(dir.filePath(name)).constData(), times, 0), 0);
        }
        expectRemoved += c.removed;
    }

    EXPECT_EQ(PrivateTempFolder::SweepStaleIn(base.path()), expectRemoved);
    int wrong = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        const QString name = folderName(i);
        const bool gone = !QFileInfo::exists(dir.filePath(name));
        if (gone != c.removed)
            ++wrong;
        if (c.removed)
            EXPECT_TRUE(gone) << c.legend;
        else
            EXPECT_EQ(readFile(dir.filePath(name + QStringLiteral("/report.xml"))), QByteArray("report")) << c.legend;
    }
    EXPECT_EQ(wrong, 0) << wrong << " of " << std::size(cases) << " folders told wrong";
    // Nothing a link led to was touched.
    EXPECT_EQ(readFile(outside.filePath(QStringLiteral("keep"))), QByteArray("keep"));
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              (QStringList{QStringLiteral("keep"), QStringLiteral("mark")}));
    for (const int fd : held)
        ::close(fd);
    live.kill();
    live.waitForFinished(5000);
}

// Links met while a stale folder is removed lead nowhere: in a folder of it
// that the user cannot write, a link to a read-only file of the user and one
// to a folder outside. The folder goes whole; the file keeps its mode and
// bytes, the folder outside its files. The super-user may remove anything
// anywhere, so run as root the test runs itself again as the user "nobody".
TEST(PrivateTempFolder, RemovingAFolderChangesNothingALinkInItLeadsTo)
{
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("ORVEL_TEST_TEMP_UNPRIVILEGED")) {
        // A folder of that user's own for all it makes.
        QTemporaryDir own(QStringLiteral("/tmp/orvel-test-nobody-XXXXXX"));
        ASSERT_EQ(::chown(QFile::encodeName(own.path()).constData(), 65534, 65534), 0);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVEL_TEST_TEMP_UNPRIVILEGED"), QStringLiteral("1"));
        for (const char *name : {"TMPDIR", "HOME", "XDG_RUNTIME_DIR"})
            env.insert(QString::fromLatin1(name), own.path());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral("setpriv"),
                    {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                     QCoreApplication::applicationFilePath(),
                     QStringLiteral("--gtest_filter=PrivateTempFolder.RemovingAFolderChangesNothingALinkInItLeadsTo")});
        if (!child.waitForStarted(TestEnv::StartUpMs))
            GTEST_SKIP() << "no setpriv here to run as another user";
        ASSERT_TRUE(child.waitForFinished(30000));
        const QByteArray out = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
        return;
    }
    QTemporaryDir base;
    QTemporaryDir outside;
    const QString victim = outside.filePath(QStringLiteral("victim"));
    ASSERT_NO_FATAL_FAILURE(writeFile(victim, "victim"));
    ASSERT_EQ(::chmod(QFile::encodeName(victim).constData(), 0400), 0);
    ASSERT_TRUE(QDir(outside.path()).mkpath(QStringLiteral("folder")));
    ASSERT_NO_FATAL_FAILURE(writeFile(outside.filePath(QStringLiteral("folder/keep")), "keep"));

    // As a killed program leaves it: its lock let go.
    const QString stale = PrivateTempFolder::MakeFolderIn(base.path());
    ASSERT_FALSE(stale.isEmpty());
    const QString shut = stale + QStringLiteral("/shut");
    ASSERT_TRUE(QDir().mkpath(shut + QStringLiteral("/inner")));
    ASSERT_NO_FATAL_FAILURE(writeFile(shut + QStringLiteral("/inner/report.xml"), "report"));
    ASSERT_TRUE(QFile::link(victim, shut + QStringLiteral("/file")));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("folder")), shut + QStringLiteral("/folder")));
    ASSERT_EQ(::chmod(QFile::encodeName(shut).constData(), 0500), 0);

    EXPECT_EQ(PrivateTempFolder::SweepStaleIn(base.path()), 1);
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_EQ(modeOf(victim), mode_t(0400));
    EXPECT_EQ(readFile(victim), QByteArray("victim"));
    EXPECT_EQ(readFile(outside.filePath(QStringLiteral("folder/keep"))), QByteArray("keep"));
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              (QStringList{QStringLiteral("folder"), QStringLiteral("victim")}));
    // Left as found, whatever the sweep did.
    ::chmod(QFile::encodeName(shut).constData(), 0700);
}

// The child of the next test: makes its folder and a file in it, tells the
// parent, then ends the way it is told.
TEST(PrivateTempFolderChild, Run)
{
    const QByteArray way = qgetenv("ORVEL_TEST_TEMP_EXIT");
    if (way.isEmpty())
        GTEST_SKIP() << "started by the tests of a child's folder only";
    QFile file;
    ASSERT_TRUE(PrivateTempFolder::CreateFile(file, PrivateTempFolder::FilePath(QStringLiteral("trace0"))));
    file.write("<TRACE/>");
    file.close();
    std::printf("folder %s\n", qPrintable(PrivateTempFolder::Path()));
    std::fflush(stdout);
    if (way == "kill") {
        ::pause(); // until the signal
        return;
    }
    if (way == "hold") {
        // Orders one a line: "file" makes the next temporary file, "gone"
        // takes the folder away by hand first, "replace" does so and makes
        // a folder of the user's at its name, with the file "mine" in it,
        // "replace-end" does so and ends at once, "kill" ends with SIGKILL.
        char line[64];
        for (int n = 1; std::fgets(line, sizeof line, stdin); ++n) {
            const QByteArray order = QByteArray(line).trimmed();
            if (order == "kill")
                ::kill(::getpid(), SIGKILL);
            if (order == "gone")
                QDir(PrivateTempFolder::Path()).removeRecursively();
            if (order.startsWith("replace")) {
                const QString folder = PrivateTempFolder::Path();
                QDir(folder).removeRecursively();
                QDir().mkdir(folder);
                writeFile(folder + QStringLiteral("/mine"), "the user's");
                if (order == "replace-end")
                    return;
            }
            QFile next;
            const bool made =
                PrivateTempFolder::CreateFile(next, PrivateTempFolder::FilePath(QStringLiteral("trace%1").arg(n)));
            std::printf("%s %s\n", made ? "made" : "failed", qPrintable(PrivateTempFolder::Path()));
            std::fflush(stdout);
        }
        return;
    }
    std::getchar();
    if (way == "exit")
        PrivateTempFolder::ExitNow(3);
    // "return": the test program ends normally.
}

TEST(PrivateTempFolder, GoesAtEveryWayOutButAKill)
{
    const struct
    {
        const char *legend;
        const char *way;
        const char *baseVariable; // the variable that names the base folder
        bool removed;
    } cases[] = {
        {"normal end", "return", "XDG_RUNTIME_DIR", true},
        {"_Exit", "exit", "XDG_RUNTIME_DIR", true},
        {"_Exit, no runtime folder", "exit", "TMPDIR", true},
        {"killed", "kill", "XDG_RUNTIME_DIR", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        QTemporaryDir base;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.remove(QStringLiteral("TMPDIR"));
        env.insert(QString::fromLatin1(c.baseVariable), base.path());
        env.insert(QStringLiteral("ORVEL_TEST_TEMP_EXIT"), QString::fromLatin1(c.way));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=PrivateTempFolderChild.Run")});
        ASSERT_TRUE(child.waitForStarted(TestEnv::StartUpMs));
        QByteArray out;
        ASSERT_TRUE(TestEnv::waitFor(
            [&] {
                out += child.readAllStandardOutput();
                return out.contains("folder ");
            },
            10000));
        const QString folder =
            QString::fromLocal8Bit(out.mid(out.indexOf("folder ") + 7)).section(QLatin1Char('\n'), 0, 0);
        EXPECT_EQ(QFileInfo(folder).absolutePath(), QFileInfo(base.path()).absoluteFilePath());
        EXPECT_EQ(modeOf(folder), mode_t(0700));
        EXPECT_EQ(modeOf(folder + QStringLiteral("/trace0")), mode_t(0600));
        if (QByteArray(c.way) == "kill")
            ::kill(pid_t(child.processId()), SIGKILL);
        else
            child.write("\n");
        ASSERT_TRUE(child.waitForFinished(10000));
        if (QByteArray(c.way) == "exit") {
            EXPECT_EQ(child.exitCode(), 3);
        }
        EXPECT_EQ(QFileInfo::exists(folder), !c.removed);
        if (!c.removed) {
            // The next start of a program takes it away.
            EXPECT_EQ(PrivateTempFolder::SweepStaleIn(base.path()), 1);
            EXPECT_FALSE(QFileInfo::exists(folder));
        }
    }
}

namespace {

// A process id that no process of this PID namespace has.
pid_t unusedPid()
{
    for (pid_t pid = 30000; pid > 1000; --pid)
        if (::kill(pid, 0) != 0 && errno == ESRCH)
            return pid;
    return 0;
}

// Whether this machine lets us start a program in a PID namespace of its own.
bool pidNamespacesWork()
{
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("--pid"), QStringLiteral("--fork"), QStringLiteral("--user"),
                                            QStringLiteral("--map-root-user"), QStringLiteral("--mount-proc"),
                                            QStringLiteral("true")});
    return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

} // namespace

// A program holds its folder for its whole run, even where this program
// cannot see its process (another PID namespace: a container, a sandbox),
// makes it again when it has gone, and leaves it to the next sweep only
// when it has been killed.
TEST(PrivateTempFolder, ARunningProgramKeepsItsFolderThroughASweep)
{
    const struct
    {
        const char *legend;
        bool ownPidNamespace;
    } cases[] = {
        {"a program in this PID namespace", false},
        {"a program in a PID namespace of its own, with an id unknown here", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        // The last case: the test is reported skipped where it cannot run.
        if (c.ownPidNamespace && !pidNamespacesWork())
            GTEST_SKIP() << "no PID namespaces here (unshare refused)";
        QTemporaryDir base;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("TMPDIR"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), base.path());
        env.insert(QStringLiteral("ORVEL_TEST_TEMP_EXIT"), QStringLiteral("hold"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QStringList run = {QCoreApplication::applicationFilePath(),
                                 QStringLiteral("--gtest_filter=PrivateTempFolderChild.Run")};
        const pid_t unused = unusedPid();
        if (c.ownPidNamespace) {
            // The namespace's next id is set so that the program gets one
            // that no process here has: a sweep that asked whether that
            // process runs would be told it does not.
            ASSERT_NE(unused, 0);
            child.start(QStringLiteral("unshare"),
                        QStringList{QStringLiteral("--pid"), QStringLiteral("--fork"), QStringLiteral("--user"),
                                    QStringLiteral("--map-root-user"), QStringLiteral("--mount-proc"),
                                    QStringLiteral("sh"), QStringLiteral("-c"),
                                    QStringLiteral("echo %1 > /proc/sys/kernel/ns_last_pid && \"$0\" \"$@\"; exit $?")
                                        .arg(unused - 1)}
                            + run);
        } else {
            child.start(run.first(), run.mid(1));
        }
        ASSERT_TRUE(child.waitForStarted(TestEnv::StartUpMs));
        QByteArray out;
        // The next line the child prints that starts with one of the words.
        const auto answer = [&](const QList<QByteArray> &words) {
            QByteArray line;
            TestEnv::waitFor(
                [&] {
                    out += child.readAllStandardOutput();
                    for (int end; (end = out.indexOf('\n')) >= 0;) {
                        line = out.left(end);
                        out.remove(0, end + 1);
                        for (const QByteArray &word : words)
                            if (line.startsWith(word + ' '))
                                return true;
                    }
                    line.clear();
                    return false;
                },
                10000);
            return line;
        };
        const QByteArray first = answer({"folder"});
        ASSERT_FALSE(first.isEmpty());
        const QString folder = QString::fromLocal8Bit(first.mid(7));
        EXPECT_EQ(QFileInfo(folder).absolutePath(), QFileInfo(base.path()).absoluteFilePath());
        if (c.ownPidNamespace) {
            EXPECT_TRUE(QFileInfo(folder).fileName().startsWith(QStringLiteral("orvel-%1-").arg(unused)))
                << folder.toStdString();
        }

        // Another program's start-up sweep passes it by; the program goes
        // on making files there.
        EXPECT_EQ(PrivateTempFolder::SweepStaleIn(base.path()), 0);
        EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/trace0")).isFile());
        child.write("file\n");
        EXPECT_EQ(answer({"made", "failed"}).toStdString(), "made " + folder.toStdString());

        // Taken away by hand: made again (and held) at the next file.
        child.write("gone\n");
        const QByteArray again = answer({"made", "failed"});
        ASSERT_TRUE(again.startsWith("made ")) << again.toStdString();
        const QString remade = QString::fromLocal8Bit(again.mid(5));
        EXPECT_NE(remade, folder);
        EXPECT_FALSE(QFileInfo::exists(folder));
        EXPECT_EQ(modeOf(remade), mode_t(0700));
        EXPECT_EQ(PrivateTempFolder::SweepStaleIn(base.path()), 0);
        EXPECT_TRUE(QFileInfo(remade).isDir());

        // Killed (-9): nothing of its own cleaning runs, the next sweep
        // takes the folder.
        child.write("kill\n");
        ASSERT_TRUE(child.waitForFinished(10000));
        EXPECT_TRUE(QFileInfo(remade).isDir());
        EXPECT_EQ(PrivateTempFolder::SweepStaleIn(base.path()), 1);
        EXPECT_FALSE(QFileInfo::exists(remade));
    }
}

// The program's folder taken away and a folder of the user's made at its
// name: the program makes a new folder for its next file and leaves the
// user's alone, also when it ends (its own cleaning removes only the
// folder it holds the lock of).
TEST(PrivateTempFolder, AFolderMadeAtTheProgramsNameIsNotItsOwn)
{
    const struct
    {
        const char *legend;
        const char *order;
        bool nextFile;
    } cases[] = {
        {"a file made next, then the program's end", "replace\n", true},
        {"the program's end at once", "replace-end\n", false},
    };
    int lost = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        QTemporaryDir base;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("TMPDIR"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), base.path());
        env.insert(QStringLiteral("ORVEL_TEST_TEMP_EXIT"), QStringLiteral("hold"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=PrivateTempFolderChild.Run")});
        ASSERT_TRUE(child.waitForStarted(TestEnv::StartUpMs));
        QByteArray out;
        const auto line = [&](const QByteArray &word) {
            QByteArray found;
            TestEnv::waitFor(
                [&] {
                    out += child.readAllStandardOutput();
                    for (int end; (end = out.indexOf('\n')) >= 0;) {
                        const QByteArray next = out.left(end);
                        out.remove(0, end + 1);
                        if (next.startsWith(word + ' ')) {
                            found = next.mid(word.size() + 1);
                            return true;
                        }
                    }
                    return false;
                },
                10000);
            return QString::fromLocal8Bit(found);
        };
        const QString folder = line("folder");
        ASSERT_FALSE(folder.isEmpty());
        child.write(c.order);
        if (c.nextFile) {
            const QString next = line("made");
            EXPECT_NE(next, folder) << "the user's folder taken for the program's";
            EXPECT_TRUE(QFileInfo(next).isDir());
            EXPECT_EQ(modeOf(next), mode_t(0700));
            child.closeWriteChannel();
        }
        ASSERT_TRUE(child.waitForFinished(10000));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        if (readFile(folder + QStringLiteral("/mine")) != QByteArray("the user's"))
            ++lost;
        EXPECT_EQ(readFile(folder + QStringLiteral("/mine")), QByteArray("the user's"));
        // The program's own went at its end.
        EXPECT_EQ(QDir(base.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{QFileInfo(folder).fileName()});
    }
    EXPECT_EQ(lost, 0) << lost << " of " << std::size(cases) << " folders of the user's removed";
}
