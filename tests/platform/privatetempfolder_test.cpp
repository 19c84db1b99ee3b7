// The program's private temporary folder: made for the user alone under the
// runtime or temporary folder, files in it created without following links,
// removed at the program's end (normal or through _Exit) by a real child
// process, and swept away at the next start when the program was killed.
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

#include <cstdio>

#include <signal.h>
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
    writeFile(base.filePath(QStringLiteral("file")), "x");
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
    writeFile(victim, "victim");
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
            writeFile(path, "older");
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

// Only folders of processes that are gone, of this user, named as ours and
// no links, are swept; nothing a link leads to is touched.
TEST(PrivateTempFolder, TheSweepTakesOnlyFoldersOfEndedProcesses)
{
    QProcess ended;
    ended.start(QStringLiteral("sleep"), {QStringLiteral("0.1")});
    ASSERT_TRUE(ended.waitForStarted(5000));
    const qint64 pid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished(5000));
    ASSERT_NE(::kill(pid_t(pid), 0), 0);
    const QString deadPid = QString::number(pid);

    QTemporaryDir base;
    QTemporaryDir outside;
    writeFile(outside.filePath(QStringLiteral("keep")), "keep");
    QDir dir(base.path());
    const QString stale = QStringLiteral("orvel-%1-abc123").arg(deadPid);
    ASSERT_TRUE(dir.mkpath(stale + QStringLiteral("/inner")));
    writeFile(dir.filePath(stale + QStringLiteral("/inner/report.xml")), "old");
    // A link inside the stale folder is removed, not followed.
    ASSERT_TRUE(QFile::link(outside.path(), dir.filePath(stale + QStringLiteral("/out"))));
    const QStringList kept = {
        QStringLiteral("orvel-%1-live0000").arg(::getppid()),  // a process that runs
        QStringLiteral("orvel-%1-own00000").arg(::getpid()),   // this one
        QStringLiteral("orvel-pages-%1").arg(deadPid),         // not our name
        QStringLiteral("other-%1-abc").arg(deadPid),
    };
    for (const QString &name : kept)
        ASSERT_TRUE(dir.mkdir(name));
    // A link named like a stale folder.
    const QString link = QStringLiteral("orvel-%1-link0000").arg(deadPid);
    ASSERT_TRUE(QFile::link(outside.path(), dir.filePath(link)));

    EXPECT_EQ(PrivateTempFolder::SweepStaleIn(base.path()), 1);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(stale)));
    for (const QString &name : kept)
        EXPECT_TRUE(QFileInfo(dir.filePath(name)).isDir()) << name.toStdString();
    EXPECT_TRUE(QFileInfo(dir.filePath(link)).isSymLink());
    EXPECT_EQ(readFile(outside.filePath(QStringLiteral("keep"))), QByteArray("keep"));
}

// The child of the next test: makes its folder and a file in it, tells the
// parent, then ends the way it is told.
TEST(PrivateTempFolderChild, Run)
{
    const QByteArray way = qgetenv("ORVEL_TEST_TEMP_EXIT");
    if (way.isEmpty())
        GTEST_SKIP() << "started by PrivateTempFolder.GoesAtEveryWayOutButAKill only";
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
        ASSERT_TRUE(child.waitForStarted(5000));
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
        if (QByteArray(c.way) == "exit")
            EXPECT_EQ(child.exitCode(), 3);
        EXPECT_EQ(QFileInfo::exists(folder), !c.removed);
        if (!c.removed) {
            // The next start of a program takes it away.
            EXPECT_EQ(PrivateTempFolder::SweepStaleIn(base.path()), 1);
            EXPECT_FALSE(QFileInfo::exists(folder));
        }
    }
}
