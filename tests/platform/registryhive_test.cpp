// The hive files as the door for replaced files writes them: a write killed
// before its rename, and one system call of a write failing at a time.
#include "platform/RegistryHive.h"
#include "tests/support/FileCallFaults.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace registryhive_test {

using RegistryHive::Root;
using RegistryHive::Value;

const QString kKey = QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelClient");

QStringList entries(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

QString text(const char *name)
{
    const auto v = RegistryHive::value(Root::CurrentUser, kKey, QLatin1String(name));
    return v && v->type == Value::Type::String ? v->text : QStringLiteral("<missing>");
}

bool write(const char *name, const QString &value, RegistryHive::WriteError *error = nullptr)
{
    return RegistryHive::setValue(Root::CurrentUser, kKey, QLatin1String(name), Value::fromString(value), error);
}

// A write of the hive in a forked child, killed at the rename that would
// put the new hive in place; true when it was.
bool killedWriting(const char *name, const QString &value)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        FileCallFaults::KillAtRenameTo("user.reg");
        write(name, value);
        ::_exit(0);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Writes killed before their rename leave the hive as it was, a temporary
// hive and the lock beside it; the next write takes the lock over and
// leaves the hive, whole, alone in its folder.
TEST(HiveFile, TheNextWriteRemovesWhatKilledWritesLeft)
{
    TestEnv::RegistrySandbox sandbox;
    ASSERT_TRUE(write("Before", QStringLiteral("kept")));
    for (int kill = 1; kill <= 3; ++kill) {
        ASSERT_TRUE(killedWriting("Killed", QStringLiteral("%1").arg(kill))) << "kill " << kill;
        EXPECT_EQ(entries(sandbox.path()).filter(QStringLiteral(".user.reg.")).size(), kill);
    }
    EXPECT_EQ(text("Killed"), QStringLiteral("<missing>"));
    RegistryHive::WriteError error;
    ASSERT_TRUE(write("After", QStringLiteral("written"), &error)) << error.reason.toStdString();
    EXPECT_EQ(text("Before"), QStringLiteral("kept"));
    EXPECT_EQ(text("After"), QStringLiteral("written"));
    EXPECT_EQ(entries(sandbox.path()).join(' ').toStdString(), "user.reg") << "left for good";
}

// One system call of a hive write fails, each in its turn: the write is
// told as failed, with the hive's file and a reason, and the hive reads as
// before; or it is written whole. The next write leaves nothing beside the
// hive but the copy of a damaged one.
TEST(HiveFile, AFailedCallAtAnyStepLeavesTheHiveAndNothingElse)
{
    const struct
    {
        const char *what;
        QByteArray extra; // a line the reader passes over: the damaged hive is copied first
    } cases[] = {
        {"a whole hive", QByteArray()},
        {"a damaged hive", "this line is garbage\n"},
    };
    int faults = 0;
    QStringList leftovers;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (int n = 1;; ++n) {
            SCOPED_TRACE(n);
            TestEnv::RegistrySandbox sandbox;
            ASSERT_TRUE(write("Before", QStringLiteral("kept")));
            if (!c.extra.isEmpty()) {
                QFile hive(RegistryHive::filePath(Root::CurrentUser));
                ASSERT_TRUE(hive.open(QIODevice::Append));
                hive.write(c.extra);
            }
            bool written = false;
            RegistryHive::WriteError error;
            const char *failed = nullptr;
            {
                FileCallFaults::FailOne fault(n);
                written = write("Faulted", QStringLiteral("v"), &error);
                failed = fault.failed();
            }
            if (!failed)
                break;
            ++faults;
            SCOPED_TRACE(failed);
            EXPECT_EQ(text("Before"), QStringLiteral("kept"));
            if (written) {
                EXPECT_EQ(text("Faulted"), QStringLiteral("v"));
            } else {
                EXPECT_EQ(text("Faulted"), QStringLiteral("<missing>"));
                EXPECT_FALSE(error.path.isEmpty());
                EXPECT_FALSE(error.reason.isEmpty()) << "a failure told without a reason";
            }
            ASSERT_TRUE(write("Next", QStringLiteral("n"), &error)) << error.reason.toStdString();
            QStringList expected{QStringLiteral("user.reg")};
            if (!c.extra.isEmpty())
                expected << QStringLiteral("user.reg.corrupt");
            const QStringList left = entries(sandbox.path());
            if (left != expected)
                leftovers << QStringLiteral("%1, call %2 (%3): %4")
                                 .arg(QLatin1String(c.what)).arg(n).arg(QLatin1String(failed)).arg(left.join(' '));
        }
    }
    EXPECT_GT(faults, 10);
    EXPECT_EQ(leftovers.join('\n').toStdString(), "") << leftovers.size() << " of " << faults << " failed calls left files";
}

} // namespace registryhive_test
