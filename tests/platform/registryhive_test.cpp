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

#include <cstdio>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace registryhive_test {
// While path is set: stat of that path tells the device, inode, size and
// times given, whatever the file's are (a file changed within one tick of
// the file system's clock, or a new file with the number of one gone).
struct FakedStamp
{
    QByteArray path;
    struct stat told{};
};
FakedStamp faked;
} // namespace registryhive_test

extern "C" int stat(const char *__restrict path, struct stat *__restrict st) noexcept
{
    const int result = ::fstatat(AT_FDCWD, path, st, 0);
    const registryhive_test::FakedStamp &f = registryhive_test::faked;
    if (result == 0 && !f.path.isEmpty() && f.path == path) {
        st->st_dev = f.told.st_dev;
        st->st_ino = f.told.st_ino;
        st->st_size = f.told.st_size;
        st->st_mtim = f.told.st_mtim;
        st->st_ctim = f.told.st_ctim;
    }
    return result;
}

namespace registryhive_test {

QByteArray hiveBytes();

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

// A read sees the hive as it stands: a file whose stamp (device, inode,
// size, times) is the one read before but whose bytes are another's, as a
// hive replaced twice within one tick of the clock leaves it, reads anew;
// a file whose stamp moved but whose bytes did not reads the same.
TEST(HiveFile, ReadsTellTheHiveByItsBytesWhileItsStampCannot)
{
    const struct
    {
        const char *what;
        QByteArray written; // in place of the hive, with the same length
        bool sameStamp;
        QString expected;
    } cases[] = {
        {"other bytes, the stamp read before", "2", true, QStringLiteral("2")},
        {"the same bytes, the stamp read before", "1", true, QStringLiteral("1")},
        {"the same bytes, another stamp", "1", false, QStringLiteral("1")},
        {"other bytes, another stamp", "3", false, QStringLiteral("3")},
    };
    int stale = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TestEnv::RegistrySandbox sandbox;
        ASSERT_TRUE(write("Value", QStringLiteral("1")));
        const QString path = RegistryHive::filePath(Root::CurrentUser);
        const QByteArray native = QFile::encodeName(path);
        ASSERT_EQ(text("Value"), QStringLiteral("1"));
        struct stat before{};
        ASSERT_EQ(::fstatat(AT_FDCWD, native.constData(), &before, 0), 0);
        QByteArray bytes = hiveBytes();
        const qsizetype at = bytes.indexOf("\"Value\"=\"1\"");
        ASSERT_GE(at, 0);
        bytes[at + 9] = c.written.at(0);
        {
            QFile hive(path);
            ASSERT_TRUE(hive.open(QIODevice::ReadWrite));
            ASSERT_EQ(hive.write(bytes), bytes.size());
        }
        if (c.sameStamp) {
            faked.path = native;
            faked.told = before;
        } else {
            const struct timespec later[2] = {{0, UTIME_OMIT}, {before.st_mtim.tv_sec + 5, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, native.constData(), later, 0), 0);
        }
        const QString read = text("Value");
        faked.path.clear();
        if (read != c.expected)
            ++stale;
        EXPECT_EQ(read, c.expected);
    }
    EXPECT_EQ(stale, 0) << stale << " of " << std::size(cases) << " reads told another hive";
}

QByteArray hiveBytes()
{
    QFile hive(RegistryHive::filePath(Root::CurrentUser));
    return hive.open(QIODevice::ReadOnly) ? hive.readAll() : QByteArray("<missing>");
}

// A read, a decision and a write as one: the decision sees the value as the
// file holds it (and what it set itself before), writes what it sets and
// nothing else; one that sets nothing writes nothing, also where the hive
// could not be written.
TEST(HiveFile, AnUpdateWritesWhatItDecidesOnTheHiveAsItStands)
{
    using Decide = std::function<void(RegistryHive::Edit &)>;
    const auto raise = [](RegistryHive::Edit &hive) {
        const std::optional<Value> n = hive.value(kKey, QStringLiteral("Count"));
        hive.set(kKey, QStringLiteral("Count"), Value::fromDWord(n && n->type == Value::Type::DWord ? n->dword + 1 : 1));
    };
    const struct
    {
        const char *what;
        std::function<void()> arrange, undo;
        Decide decide;
        bool ok;
        QString count;    // Count afterwards, as text
        bool unchanged;   // the hive's bytes as they were
    } cases[] = {
        {"no value yet", [] {}, [] {}, raise, true, QStringLiteral("1"), false},
        {"a value stored", [] { RegistryHive::setValue(Root::CurrentUser, kKey, QStringLiteral("Count"), Value::fromDWord(41)); },
         [] {}, raise, true, QStringLiteral("42"), false},
        {"a key in other letters",
         [] { RegistryHive::setValue(Root::CurrentUser, kKey.toUpper(), QStringLiteral("COUNT"), Value::fromDWord(7)); },
         [] {}, raise, true, QStringLiteral("8"), false},
        {"what it set itself, seen",
         [] {},
         [] {},
         [&](RegistryHive::Edit &hive) {
             raise(hive);
             raise(hive);
         },
         true, QStringLiteral("2"), false},
        {"nothing set", [] { RegistryHive::setValue(Root::CurrentUser, kKey, QStringLiteral("Count"), Value::fromDWord(5)); },
         [] {}, [](RegistryHive::Edit &) {}, true, QStringLiteral("5"), true},
        {"nothing set, a read-only hive",
         [] {
             RegistryHive::setValue(Root::CurrentUser, kKey, QStringLiteral("Count"), Value::fromDWord(5));
             ::chmod(QFile::encodeName(RegistryHive::filePath(Root::CurrentUser)).constData(), 0400);
         },
         [] { ::chmod(QFile::encodeName(RegistryHive::filePath(Root::CurrentUser)).constData(), 0600); },
         [](RegistryHive::Edit &) {}, true, QStringLiteral("5"), true},
        {"a value set, a read-only hive",
         [] {
             RegistryHive::setValue(Root::CurrentUser, kKey, QStringLiteral("Count"), Value::fromDWord(5));
             ::chmod(QFile::encodeName(RegistryHive::filePath(Root::CurrentUser)).constData(), 0400);
         },
         [] { ::chmod(QFile::encodeName(RegistryHive::filePath(Root::CurrentUser)).constData(), 0600); }, raise, false,
         QStringLiteral("5"), true},
        {"a line break in a key's name",
         [] {},
         [] {},
         [](RegistryHive::Edit &hive) { hive.set(kKey + QStringLiteral("\nX"), QStringLiteral("Count"), Value::fromDWord(1)); },
         false, QStringLiteral("<missing>"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TestEnv::RegistrySandbox sandbox;
        c.arrange();
        const QByteArray before = hiveBytes();
        RegistryHive::WriteError error;
        const bool ok = RegistryHive::update(Root::CurrentUser, c.decide, &error);
        c.undo();
        EXPECT_EQ(ok, c.ok) << error.reason.toStdString();
        if (!ok)
            EXPECT_FALSE(error.path.isEmpty());
        const std::optional<Value> count = RegistryHive::value(Root::CurrentUser, kKey, QStringLiteral("Count"));
        EXPECT_EQ(count ? QString::number(count->dword) : QStringLiteral("<missing>"), c.count);
        EXPECT_EQ(hiveBytes() == before, c.unchanged);
        EXPECT_EQ(entries(sandbox.path()).filter(QStringLiteral("user.reg")).join(' '),
                  QFile::exists(RegistryHive::filePath(Root::CurrentUser)) ? QStringLiteral("user.reg") : QString())
            << "a lock or a temporary file left";
    }
}

// Two programs raise one value at once, each many times, on a slow disk:
// every raise is read, decided and written under the hive's lock, so none
// is lost; each program's own values are all there too, and no update is
// refused.
TEST(HiveFile, TwoProgramsUpdatingAtOnceLoseNothing)
{
    TestEnv::RegistrySandbox sandbox;
    constexpr int kRounds = 150;
    const auto program = [](const char *own) {
        FileCallFaults::SlowFlush(2);
        int refused = 0;
        for (int i = 0; i < kRounds; ++i) {
            RegistryHive::WriteError error;
            const bool ok = RegistryHive::updateValue(
                Root::CurrentUser, kKey, QStringLiteral("Count"),
                [](const std::optional<Value> &n) { return Value::fromDWord(n ? n->dword + 1 : 1); }, &error);
            if (!ok)
                std::fprintf(stderr, "refused: %s: %s\n", qPrintable(error.path), qPrintable(error.reason));
            refused += !ok;
            refused += !RegistryHive::updateValue(Root::CurrentUser, kKey, QLatin1String(own) + QString::number(i),
                                                  [i](const std::optional<Value> &) { return Value::fromDWord(quint32(i)); });
        }
        ::_exit(refused == 0 ? 0 : 1);
    };
    pid_t children[2] = {0, 0};
    const char *owns[2] = {"a", "b"};
    for (int k = 0; k < 2; ++k) {
        children[k] = ::fork();
        if (children[k] == 0)
            program(owns[k]);
        ASSERT_GT(children[k], 0);
    }
    int refusing = 0;
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        refusing += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(refusing, 0) << "updates refused";
    const std::optional<Value> count = RegistryHive::value(Root::CurrentUser, kKey, QStringLiteral("Count"));
    ASSERT_TRUE(count);
    EXPECT_EQ(count->dword, quint32(2 * kRounds)) << 2 * kRounds - int(count->dword) << " raises lost";
    int missing = 0;
    for (const char *own : owns)
        for (int i = 0; i < kRounds; ++i)
            missing += !RegistryHive::value(Root::CurrentUser, kKey, QLatin1String(own) + QString::number(i));
    EXPECT_EQ(missing, 0) << missing << " values lost";
    EXPECT_EQ(entries(sandbox.path()).join(' ').toStdString(), "user.reg");
}

} // namespace registryhive_test
