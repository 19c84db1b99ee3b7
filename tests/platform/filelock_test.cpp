// The lock a shared file is written under: another program's lock is taken
// from it only once that program is gone, however old its lock is; a lock
// that cannot be had in time is told with its holder.
#include "platform/FileLock.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TightFolders.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>

#include <cerrno>

#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace filelock_test {

// A child that runs until it is killed; its pid.
pid_t sleeper()
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (;;)
            ::pause();
    }
    return pid;
}

void reap(pid_t pid)
{
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// A lock file as QLockFile writes it, by hand: holder pid, program, host,
// with its modification time an hour back and no file lock held on it (as
// a holder on a disk without file locks leaves it).
void writeLockOf(const QString &lockPath, qint64 pid, const QString &program)
{
    QFile f(lockPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::number(pid) + '\n' + program.toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n');
    f.close();
    const struct timeval old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(lockPath).constData(), old), 0);
}

// Holders by state: one that runs keeps its lock however old the lock is;
// one that is gone loses it to the next writer.
TEST(FileLock, ALockIsTakenOnlyFromAHolderThatIsGone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = QCoreApplication::applicationName();
    struct Case
    {
        const char *holder;
        bool running;
        bool takenOver;
    } cases[] = {
        {"a program that runs, its lock an hour old", true, false},
        {"a program that is gone", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.holder);
        const QString file = dir.filePath(QStringLiteral("pins.xml"));
        const pid_t holder = sleeper();
        ASSERT_GT(holder, 0);
        if (!c.running)
            reap(holder);
        ASSERT_NO_FATAL_FAILURE(writeLockOf(file + QStringLiteral(".lock"), holder, program));
        FileLock lock(file);
        QElapsedTimer waited;
        waited.start();
        EXPECT_EQ(lock.lock(300), c.takenOver);
        if (!c.takenOver) {
            EXPECT_GE(waited.elapsed(), 300);
            EXPECT_EQ(lock.systemError(), EWOULDBLOCK);
            EXPECT_EQ(lock.holder().pid, holder);
            EXPECT_EQ(lock.holder().program, program);
            EXPECT_TRUE(QFileInfo::exists(lock.lockPath())) << "the running holder's lock stays";
        }
        lock.unlock();
        if (c.running)
            reap(holder);
        QFile::remove(file + QStringLiteral(".lock"));
    }
}

// Two holders in one program are kept apart too, and the second has it
// once the first lets go.
TEST(FileLock, OneHolderAtATimeAndTheNextOnceItIsLetGo)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("user.reg"));
    FileLock first(file), second(file);
    ASSERT_TRUE(first.lock(0));
    EXPECT_FALSE(second.lock(100));
    EXPECT_EQ(second.holder().pid, QCoreApplication::applicationPid());
    first.unlock();
    EXPECT_FALSE(QFileInfo::exists(first.lockPath()));
    EXPECT_TRUE(second.lock(0));
}

// A lock that cannot be made is told with the folder's reason: no such
// folder, a read-only disk, a full one.
TEST(FileLock, ALockThatCannotBeMadeIsToldWithItsReason)
{
    QTemporaryDir dir;
    FileLock lock(dir.filePath(QStringLiteral("gone/pins.xml")));
    EXPECT_FALSE(lock.lock(0));
    EXPECT_EQ(lock.systemError(), ENOENT);
    EXPECT_EQ(lock.errorString(), qt_error_string(ENOENT));
    EXPECT_FALSE(lock.isLocked());

    TightFolder full = TightFolder::Small(16 * 1024);
    TIGHT_FOLDER_OR_SKIP(full);
    TightFolder readOnly = TightFolder::ReadOnly();
    TIGHT_FOLDER_OR_SKIP(readOnly);
    {
        // Filled to its last block.
        QFile filler(full.filePath(QStringLiteral("filler")));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    const struct
    {
        const char *legend;
        QString path;
        int error;
    } cases[] = {
        {"a full disk", full.filePath(QStringLiteral("pins.xml")), ENOSPC},
        {"a read-only disk", readOnly.filePath(QStringLiteral("pins.xml")), EROFS},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        FileLock held(c.path);
        EXPECT_FALSE(held.lock(0));
        EXPECT_EQ(held.systemError(), c.error);
        EXPECT_EQ(held.errorString(), qt_error_string(c.error));
    }
}

// Another program saves again and again, holding the lock for a slow
// save and letting it go for a moment between its saves: a writer that
// waits has the lock within its time, each time.
TEST(FileLock, AWaiterHasTheLockBetweenABusyHoldersSaves)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pins.xml"));
    const pid_t holder = ::fork();
    if (holder == 0) {
        // Saves of 30 ms, 3 ms apart, until killed.
        for (;;) {
            FileLock lock(file);
            if (lock.lock(10000))
                ::usleep(30000);
            lock.unlock();
            ::usleep(3000);
        }
    }
    ASSERT_GT(holder, 0);
    constexpr int kWaits = 10;
    int refused = 0;
    QElapsedTimer longest;
    qint64 longestMs = 0;
    for (int i = 0; i < kWaits; ++i) {
        ::usleep(50000);
        FileLock lock(file);
        longest.start();
        if (!lock.lock(3000))
            ++refused;
        longestMs = qMax(longestMs, longest.elapsed());
        lock.unlock();
    }
    reap(holder);
    EXPECT_EQ(refused, 0) << refused << " of " << kWaits << " waits of 3 s refused; the longest took " << longestMs << " ms";
}

} // namespace filelock_test
