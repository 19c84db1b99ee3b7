// The push-pin file saved by a program killed between the write and the
// rename (of the file, or of the earlier file kept as ".old"): the next
// save leaves the file and its ".old" alone in the folder, the killed
// save's lock taken and gone with it.
#include "libwin/MapPushpinDatabase.h"

#include "tests/support/FileCallFaults.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pushpinkills_test {

MapText Text(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return MapText(bytes.constData(), int(bytes.size()));
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList Others(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    names.removeAll(QStringLiteral("p.pin"));
    names.removeAll(QStringLiteral("p.pin.old"));
    return names;
}

MapPushpinRecord Pin(int at, const QString &text)
{
    MapPushpinRecord r;
    r.lon = 21000000 + at;
    r.lat = 52000000 + at;
    r.text = Text(text);
    return r;
}

TEST(PushpinKills, TheNextSaveLeavesTheFileAndItsOldAlone)
{
    const struct
    {
        const char *killedAt;
        int leftByAKill; // the new file, and the kept file's second name
    } cases[] = {{"p.pin", 1}, {"p.pin.old", 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.killedAt);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.pin"));
        MapPushpinDatabase db;
        db.Add(Pin(1, QStringLiteral("first")));
        ASSERT_TRUE(db.Save(Text(path)));
        db.Add(Pin(2, QStringLiteral("second")));
        ASSERT_TRUE(db.Save(Text(path)));
        const QByteArray saved = ReadAll(path);
        for (int kill = 1; kill <= 3; ++kill) {
            db.Add(Pin(10 + kill, QStringLiteral("killed")));
            const pid_t pid = ::fork();
            if (pid == 0) {
                FileCallFaults::KillAtRenameTo(c.killedAt);
                db.Save(Text(path));
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "kill " << kill;
            // The killed save's lock stays beside the file until the next
            // save finds its holder gone.
            QStringList left = Others(dir.path());
            EXPECT_EQ(left.removeAll(QStringLiteral("p.pin.lock")), 1) << "kill " << kill;
            EXPECT_EQ(left.size(), kill * c.leftByAKill) << "the kill left no file";
        }
        EXPECT_EQ(ReadAll(path), saved);
        ASSERT_TRUE(db.Save(Text(path)));
        EXPECT_EQ(ReadAll(path + QStringLiteral(".old")), saved);
        EXPECT_EQ(Others(dir.path()).join(' ').toStdString(), "") << "left for good";
    }
}

} // namespace pushpinkills_test
