// The push-pin file shared by several programs (two dispatchers naming one
// file, the program started twice): other processes saving while this one
// saves, in the middle of its save and in a loop on a slow disk; a lock
// another program keeps; the file read again after another program saved
// it; copies of the other program's versions of records both changed.
#include "libwin/MapPushpinDatabase.h"

#include "platform/FileLock.h"
#include "tests/support/FileCallFaults.h"
#include "tests/support/LockHolder.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pushpinshared_test {

MapText Text(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return MapText(bytes.constData(), int(bytes.size()));
}

QString FromText(const char *text)
{
    return QString::fromUtf8(text);
}

MapPushpinRecord Pin(int at, const QString &text, const QString &comment = QString())
{
    MapPushpinRecord r;
    r.lon = 21000000 + 1000 * at;
    r.lat = 52000000 + 500 * at;
    r.text = Text(text);
    r.comment = Text(comment);
    return r;
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The texts of a database, sorted.
QStringList Texts(const MapPushpinDatabase &db)
{
    QStringList out;
    for (const MapPushpinRecord &r : db.records)
        out << FromText(r.text);
    out.sort();
    return out;
}

// What the file holds, as a fresh database reads it.
QStringList TextsIn(const QString &path)
{
    MapPushpinDatabase db;
    db.Load(Text(path), false);
    return Texts(db);
}

QString CommentOf(const MapPushpinDatabase &db, const QString &text)
{
    for (const MapPushpinRecord &r : db.records)
        if (FromText(r.text) == text)
            return FromText(r.comment);
    return QStringLiteral("<none>");
}

QString CommentIn(const QString &path, const QString &text)
{
    MapPushpinDatabase db;
    db.Load(Text(path), false);
    return CommentOf(db, text);
}

// A file holding the pins of these texts, in a fresh database's save.
void Seed(const QString &path, const QStringList &texts)
{
    MapPushpinDatabase db;
    int at = 0;
    for (const QString &t : texts)
        db.Add(Pin(++at, t));
    ASSERT_TRUE(db.Save(Text(path)));
}

// How many records the save told it took in ("Obiekty dodane: N, ...").
int ToldAdded(const QString &notice)
{
    static const QRegularExpression added(QStringLiteral("dodane: (\\d+)"));
    const QRegularExpressionMatch m = added.match(notice);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

int ToldRemoved(const QString &notice)
{
    static const QRegularExpression removed(QStringLiteral("usunięte: (\\d+)"));
    const QRegularExpressionMatch m = removed.match(notice);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// Another program on the same file: a forked process with a database of
// its own, which reads the file at once and then, for each command byte
// the test sends, runs one step and answers with a line of its own.
class Peer
{
public:
    using Step = std::function<QByteArray(MapPushpinDatabase &db, char command)>;

    Peer(const QString &path, const Step &step)
    {
        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(toChild[1]);
            ::close(fromChild[0]);
            MapPushpinDatabase db;
            try {
                db.Load(Text(path), true);
            } catch (...) {
            }
            char command = 0;
            while (::read(toChild[0], &command, 1) == 1 && command != 'q') {
                const QByteArray answer = step(db, command).replace('\n', '\x1f') + '\n';
                if (::write(fromChild[1], answer.constData(), size_t(answer.size())) != answer.size())
                    break;
            }
            ::_exit(0);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        m_to = toChild[1];
        m_from = fromChild[0];
    }
    ~Peer()
    {
        if (m_pid <= 0)
            return;
        Go('q');
        ::close(m_to);
        ::close(m_from);
        int status = 0;
        for (int i = 0; i < 200 && ::waitpid(m_pid, &status, WNOHANG) == 0; ++i)
            ::usleep(50000);
        if (::waitpid(m_pid, &status, WNOHANG) == 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
        }
    }
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;

    bool Started() const { return m_pid > 0; }
    void Go(char command) { (void)!::write(m_to, &command, 1); }
    // The answer to the last command, waiting at most ms; none when it did
    // not come in time (the step is still running).
    std::optional<QByteArray> Answer(int ms)
    {
        while (!m_pending.contains('\n')) {
            pollfd p{m_from, POLLIN, 0};
            if (::poll(&p, 1, ms) <= 0)
                return std::nullopt;
            char buffer[4096];
            const ssize_t n = ::read(m_from, buffer, sizeof buffer);
            if (n <= 0)
                return std::nullopt;
            m_pending.append(buffer, qsizetype(n));
        }
        const qsizetype end = m_pending.indexOf('\n');
        QByteArray line = m_pending.left(end).replace('\x1f', '\n');
        m_pending.remove(0, end + 1);
        return line;
    }

private:
    pid_t m_pid = -1;
    int m_to = -1, m_from = -1;
    QByteArray m_pending;
};

// A save's answer: "saved" or "failed", the notice or the error, the texts.
QByteArray SaveAnswer(MapPushpinDatabase &db)
{
    const bool saved = db.Save(db.GetFileName());
    return (saved ? "saved" : "failed") + QByteArray("\x1e")
         + (saved ? db.LastSave().notice : db.LastSave().error).toUtf8() + "\x1e" + Texts(db).join('|').toUtf8();
}

struct Saved
{
    bool saved = false;
    QString told;
    QStringList texts;
};

Saved ParseSaved(const QByteArray &answer)
{
    const QList<QByteArray> parts = answer.split('\x1e');
    Saved s;
    s.saved = parts.value(0) == "saved";
    s.told = QString::fromUtf8(parts.value(1));
    s.texts = QString::fromUtf8(parts.value(2)).split('|', Qt::SkipEmptyParts);
    return s;
}

class PushpinShared : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString Path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

// Another program's whole save lands in the middle of this one's: at the
// flush of the new file, at the link that keeps the file as ".old", at the
// rename that puts the new file in place. Neither save loses the other's
// pin: the one that comes second waits for the first and takes in what it
// saved, and says so; the other program's next save still holds both.
TEST_F(PushpinShared, AnotherProgramsSaveInTheMiddleOfThisOneLosesNothing)
{
    const struct Case
    {
        const char *legend;
        const char *call;
        bool oldIsTheFile; // ".old" a second name of the file: the rename is the save's only one
    } cases[] = {
        {"at the flush of the new file", "fsync", false},
        {"at the link that keeps the file as .old", "linkat", false},
        {"at the rename that puts the new file in place", "renameat", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        const QString path = Path(QStringLiteral("%1.xml").arg(c.call));
        ASSERT_NO_FATAL_FAILURE(Seed(path, {QStringLiteral("P1"), QStringLiteral("P2")}));
        MapPushpinDatabase mine;
        mine.Load(Text(path), true);
        ASSERT_TRUE(mine.Add(Pin(10, QStringLiteral("mine"))));
        Peer other(path, [](MapPushpinDatabase &db, char) {
            db.Add(Pin(20, QStringLiteral("other's")));
            return SaveAnswer(db);
        });
        ASSERT_TRUE(other.Started());
        if (c.oldIsTheFile) {
            QFile::remove(path + ".old");
            ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(path + ".old").constData()), 0);
        }
        std::optional<QByteArray> landed;
        {
            // The other program's save starts there and gets as far as it
            // can in a second and a half.
            FileCallFaults::BeforeCall at(c.call, [&] {
                other.Go('s');
                landed = other.Answer(1500);
            });
            EXPECT_TRUE(mine.Save(Text(path))) << mine.LastSave().error.toStdString();
            EXPECT_TRUE(at.ran());
        }
        const std::optional<QByteArray> first = landed ? landed : other.Answer(15000);
        ASSERT_TRUE(first.has_value());
        const Saved theirs = ParseSaved(*first);
        EXPECT_TRUE(theirs.saved) << theirs.told.toStdString();
        const QStringList both{QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("mine"), QStringLiteral("other's")};
        EXPECT_EQ(TextsIn(path), both);
        // The second of the two saves took in the first one's pin, and
        // told so.
        const bool mineSecond = Texts(mine) == both;
        EXPECT_EQ(ToldAdded(mineSecond ? mine.LastSave().notice : theirs.told), 1)
            << (mineSecond ? mine.LastSave().notice : theirs.told).toStdString();

        // The other program saves again: both pins stay, on its list and
        // in the file.
        other.Go('s');
        const std::optional<QByteArray> second = other.Answer(15000);
        ASSERT_TRUE(second.has_value());
        const Saved again = ParseSaved(*second);
        EXPECT_TRUE(again.saved);
        EXPECT_EQ(again.texts, both);
        EXPECT_EQ(ToldRemoved(again.told), 0) << again.told.toStdString();
        EXPECT_EQ(TextsIn(path), both);
    }
}

// Two processes each add a pin and save, again and again, at once, on a
// slow disk: every pin either saved is in the file at the end, no save is
// refused, and every save that took in the other's pins said how many.
TEST_F(PushpinShared, TwoProcessesSavingInALoopAtOnceLoseNothing)
{
    const struct Case
    {
        const char *legend;
        int rounds;
        int flushMs;
    } cases[] = {
        {"30 rounds, 20 ms a flush", 30, 20},
        {"200 rounds, 2 ms a flush", 200, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        const QString path = Path(QStringLiteral("loop-%1.xml").arg(c.rounds));
        ASSERT_NO_FATAL_FAILURE(Seed(path, {QStringLiteral("seed")}));
        const QString results = Path(QStringLiteral("loop-%1-results").arg(c.rounds));
        QDir().mkpath(results);
        std::vector<pid_t> children;
        for (int who = 0; who < 2; ++who) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                FileCallFaults::SlowFlush(c.flushMs);
                MapPushpinDatabase db;
                db.Load(Text(path), true);
                int refused = 0, untold = 0;
                QByteArray why;
                for (int i = 0; i < c.rounds; ++i) {
                    db.Add(Pin(1000 * (who + 1) + i, QStringLiteral("p%1-%2").arg(who).arg(i)));
                    const int before = db.GetRecordCount();
                    if (!db.Save(db.GetFileName())) {
                        ++refused;
                        why = db.LastSave().error.toUtf8();
                        continue;
                    }
                    const int taken = db.GetRecordCount() - before;
                    if (ToldAdded(db.LastSave().notice) != taken || (taken == 0) != db.LastSave().notice.isEmpty()) {
                        ++untold;
                        why = db.LastSave().notice.toUtf8();
                    }
                }
                QFile out(QDir(results).filePath(QString::number(who)));
                if (out.open(QIODevice::WriteOnly))
                    out.write(QByteArray::number(refused) + ' ' + QByteArray::number(untold) + '\n' + why);
                out.close();
                ::_exit(0);
            }
            children.push_back(pid);
        }
        for (const pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        for (int who = 0; who < 2; ++who) {
            const QByteArray result = ReadAll(QDir(results).filePath(QString::number(who)));
            EXPECT_TRUE(result.startsWith("0 0\n")) << "process " << who << ": refused, untold: " << result.toStdString();
        }
        const QStringList inFile = TextsIn(path);
        int missing = 0;
        for (int who = 0; who < 2; ++who)
            for (int i = 0; i < c.rounds; ++i)
                missing += inFile.contains(QStringLiteral("p%1-%2").arg(who).arg(i)) ? 0 : 1;
        EXPECT_EQ(missing, 0) << "of " << 2 * c.rounds;
        EXPECT_EQ(inFile.size(), 2 * c.rounds + 1);
        EXPECT_FALSE(QFile::exists(path + ".lock"));
    }
}

// Another program holding the file's lock: a save waits for it; one that
// cannot have it within its time writes nothing and says who holds it.
TEST_F(PushpinShared, ASaveWaitsForTheLockAndIsRefusedWhenItIsKeptTooLong)
{
    const struct Case
    {
        const char *legend;
        int heldMs;
        bool saved;
    } cases[] = {
        {"held shorter than the save waits", 300, true},
        {"held longer than the save waits", 5000, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        const QString path = Path(QStringLiteral("held-%1.xml").arg(c.heldMs));
        ASSERT_NO_FATAL_FAILURE(Seed(path, {QStringLiteral("P1")}));
        MapPushpinDatabase mine;
        mine.Load(Text(path), true);
        mine.lock_wait_ms = 1500;
        ASSERT_TRUE(mine.Add(Pin(5, QStringLiteral("mine"))));
        const QByteArray before = ReadAll(path);

        // The child's lock lives as long as the child.
        LockHolder holder([&] { return (new FileLock(path))->lock(0); }, c.heldMs);
        ASSERT_TRUE(holder.held());

        EXPECT_EQ(mine.Save(Text(path)), c.saved) << mine.LastSave().error.toStdString();
        if (c.saved) {
            EXPECT_EQ(TextsIn(path), QStringList({QStringLiteral("P1"), QStringLiteral("mine")}));
        } else {
            EXPECT_EQ(ReadAll(path), before);
            const QString error = mine.LastSave().error;
            EXPECT_TRUE(error.contains(path + ".lock")) << error.toStdString();
            EXPECT_TRUE(error.contains(QString::number(holder.pid()))) << error.toStdString();
        }
        holder.letGo();
        // Once the holder is gone the save goes through.
        EXPECT_TRUE(mine.Save(Text(path))) << mine.LastSave().error.toStdString();
        EXPECT_EQ(TextsIn(path), QStringList({QStringLiteral("P1"), QStringLiteral("mine")}));
    }
}

// This program reads the file again (the map's "read push-pins from file"
// on the file it holds) after another program saved it: what the other
// program deleted is gone, what it added or changed is taken, what this
// program had not saved stays as its own change; nothing comes back at the
// next save, and the user is told what was taken in.
TEST_F(PushpinShared, ReadingTheFileAgainStartsFromWhatItHoldsNow)
{
    const QStringList seed{QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3")};
    using Change = std::function<void(MapPushpinDatabase &)>;
    const auto deleteText = [](const QString &text) {
        return [text](MapPushpinDatabase &db) {
            for (int i = 0; i < db.GetRecordCount(); ++i)
                if (FromText(db.GetRecord(i).text) == text) {
                    db.Delete(i);
                    return;
                }
        };
    };
    const auto comment = [](const QString &text, const QString &comment) {
        return [text, comment](MapPushpinDatabase &db) {
            for (MapPushpinRecord &r : db.records)
                if (FromText(r.text) == text)
                    r.comment = Text(comment);
        };
    };
    const auto add = [](int at, const QString &text) {
        return [at, text](MapPushpinDatabase &db) { db.Add(Pin(at, text)); };
    };
    const auto both = [](Change a, Change b) {
        return [a, b](MapPushpinDatabase &db) {
            a(db);
            b(db);
        };
    };
    const Change nothing = [](MapPushpinDatabase &) {};
    const struct Case
    {
        const char *legend;
        Change others; // saved by the other program
        Change mine;   // made here and not saved before the file is read again
        QStringList after;
        QString p1Comment; // P1's comment after the read
        bool toldTaken;
    } cases[] = {
        {"P2 deleted and P8 added there", both(deleteText("P2"), add(8, "P8")), nothing,
         {"P1", "P3", "P8"}, "", true},
        {"the same, and P9 added here", both(deleteText("P2"), add(8, "P8")), add(9, "P9"),
         {"P1", "P3", "P8", "P9"}, "", true},
        {"P3 deleted here, P8 added there", add(8, "P8"), deleteText("P3"), {"P1", "P2", "P8"}, "", true},
        {"P1 changed there, P2 deleted here", comment("P1", "tam"), deleteText("P2"), {"P1", "P3"}, "tam", true},
        {"P1 changed here, deleted there", deleteText("P1"), comment("P1", "tu"), {"P1", "P2", "P3"}, "tu", true},
        {"nothing changed there", nothing, add(9, "P9"), {"P1", "P2", "P3", "P9"}, "", false},
    };
    int n = 0;
    for (const Case &c : cases) {
        for (const bool remember : {false, true}) {
            SCOPED_TRACE(std::string(c.legend) + (remember ? ", remembered" : ", not remembered"));
            const QString path = Path(QStringLiteral("again-%1.xml").arg(++n));
            ASSERT_NO_FATAL_FAILURE(Seed(path, seed));
            MapPushpinDatabase mine, other;
            mine.Load(Text(path), true);
            other.Load(Text(path), true);
            c.others(other);
            ASSERT_TRUE(other.Save(other.GetFileName()));
            c.mine(mine);

            mine.Load(Text(path), remember);
            QStringList expected = c.after;
            expected.sort();
            EXPECT_EQ(Texts(mine), expected);
            EXPECT_EQ(CommentOf(mine, QStringLiteral("P1")), c.p1Comment);
            EXPECT_EQ(!mine.LastLoad().notice.isEmpty(), c.toldTaken) << mine.LastLoad().notice.toStdString();
            // Saved, the file holds the same; nothing of the first reading
            // comes back.
            ASSERT_TRUE(mine.Save(Text(path))) << mine.LastSave().error.toStdString();
            EXPECT_EQ(TextsIn(path), expected);
            EXPECT_EQ(CommentIn(path, QStringLiteral("P1")), c.p1Comment);
            // Read once more with nothing new: nothing changes, nothing told.
            mine.Load(Text(path), remember);
            EXPECT_EQ(Texts(mine), expected);
            EXPECT_TRUE(mine.LastLoad().notice.isEmpty()) << mine.LastLoad().notice.toStdString();
        }
    }
}

// Both programs read the file of P1 and P2 and change P1's comment: the
// other program to "tam", saved; this one to "tu", not saved.
void BothChangeP1(const QString &path, MapPushpinDatabase &mine, MapPushpinDatabase &other)
{
    ASSERT_NO_FATAL_FAILURE(Seed(path, {QStringLiteral("P1"), QStringLiteral("P2")}));
    mine.Load(Text(path), true);
    other.Load(Text(path), true);
    other.GetRecord(0).comment = Text(QStringLiteral("tam"));
    ASSERT_TRUE(other.Save(other.GetFileName()));
    mine.GetRecord(0).comment = Text(QStringLiteral("tu"));
}

// A record both programs changed since they read the file, read again:
// this program's version stays, the other's is kept in the copy beside the
// file, and the user is told where.
TEST_F(PushpinShared, ARecordBothChangedReadAgainKeepsTheOthersVersionBeside)
{
    const QString path = Path(QStringLiteral("both.xml"));
    MapPushpinDatabase mine, other;
    ASSERT_NO_FATAL_FAILURE(BothChangeP1(path, mine, other));
    const QByteArray others = ReadAll(path);
    mine.Load(Text(path), false);
    EXPECT_EQ(CommentOf(mine, QStringLiteral("P1")), QStringLiteral("tu"));
    EXPECT_EQ(ReadAll(path + ".conflict"), others);
    EXPECT_TRUE(mine.LastLoad().notice.contains(path + ".conflict")) << mine.LastLoad().notice.toStdString();
    ASSERT_TRUE(mine.Save(Text(path)));
    EXPECT_EQ(CommentIn(path, QStringLiteral("P1")), QStringLiteral("tu"));
    EXPECT_EQ(CommentIn(path + ".conflict", QStringLiteral("P1")), QStringLiteral("tam"));
}

// The copy a reading keeps is made under the file's lock, as a save's is:
// while another program holds the lock (its save meeting a conflict of its
// own, say) the reading makes no copy and says why, and the next save,
// the lock let go, meets the other program's version again and keeps it.
TEST_F(PushpinShared, AConflictCopyAtAReadingWaitsForTheFilesLock)
{
    const QString path = Path(QStringLiteral("both-held.xml"));
    MapPushpinDatabase mine, other;
    ASSERT_NO_FATAL_FAILURE(BothChangeP1(path, mine, other));
    mine.lock_wait_ms = 300;

    LockHolder holder([&] { return (new FileLock(path))->lock(0); });
    ASSERT_TRUE(holder.held());

    mine.Load(Text(path), false);
    EXPECT_EQ(CommentOf(mine, QStringLiteral("P1")), QStringLiteral("tu"));
    EXPECT_FALSE(QFile::exists(path + ".conflict"));
    EXPECT_TRUE(mine.LastLoad().notice.contains(QStringLiteral("plik zapisuje właśnie inny program")))
        << mine.LastLoad().notice.toStdString();
    holder.letGo();

    ASSERT_TRUE(mine.Save(Text(path))) << mine.LastSave().error.toStdString();
    EXPECT_EQ(CommentIn(path, QStringLiteral("P1")), QStringLiteral("tu"));
    EXPECT_EQ(CommentIn(path + ".conflict", QStringLiteral("P1")), QStringLiteral("tam"));
    EXPECT_FALSE(QFile::exists(path + ".lock"));
}

// Two dispatchers both change one pin every second round and save after
// each change, 240 rounds each: every conflict keeps the other's version
// beside the file, in one copy the next conflict replaces; no save is
// refused, and each conflict's notice names the copy.
TEST_F(PushpinShared, ConflictCopiesDoNotPileUpAndNoSaveIsRefused)
{
    const QString path = Path(QStringLiteral("busy.xml"));
    QStringList seed;
    for (int i = 0; i < 200; ++i)
        seed << QStringLiteral("Klient %1, ul. Długa %1").arg(i);
    ASSERT_NO_FATAL_FAILURE(Seed(path, seed));
    MapPushpinDatabase a, b;
    a.Load(Text(path), true);
    b.Load(Text(path), true);
    int refused = 0, conflicts = 0, unnamed = 0;
    for (int round = 0; round < 240; ++round) {
        for (MapPushpinDatabase *db : {&a, &b}) {
            if (round % 2 == 0 || db == &a)
                db->GetRecord(7).comment = Text(QStringLiteral("%1 %2").arg(db == &a ? "A" : "B").arg(round));
            if (!db->Save(db->GetFileName())) {
                ++refused;
                continue;
            }
            if (db->LastSave().notice.contains(QStringLiteral("w obu programach"))) {
                ++conflicts;
                if (!db->LastSave().notice.contains(path + ".conflict"))
                    ++unnamed;
            }
        }
    }
    EXPECT_EQ(refused, 0);
    EXPECT_GT(conflicts, 100);
    EXPECT_EQ(unnamed, 0);
    QStringList copies = QDir(m_dir.path()).entryList({QStringLiteral("busy.xml.conflict*")}, QDir::Files);
    EXPECT_EQ(copies, QStringList({QStringLiteral("busy.xml.conflict")}));
    // The copy is a push-pin file of its own, with the other's version.
    MapPushpinDatabase copy;
    copy.Load(Text(path + ".conflict"), false);
    EXPECT_EQ(copy.GetRecordCount(), 200);
}

// Whether the file is the one this program read is known from its bytes,
// not from how it looks: a file another program rewrote with one letter
// changed, at the same size and the same modification time, is another
// file (its change is taken in); one written again with the very same
// bytes, under a new inode and time, is the same (nothing to take in).
TEST_F(PushpinShared, AFileIsUnchangedSinceItWasReadOnlyWhenItsBytesAre)
{
    const struct
    {
        const char *legend;
        bool sameBytes;
    } cases[] = {
        {"one letter changed, size and time as they were", false},
        {"the same bytes written anew", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        const QString path = Path(QStringLiteral("%1.xml").arg(c.sameBytes ? "same" : "alike"));
        ASSERT_NO_FATAL_FAILURE(Seed(path, {QStringLiteral("P1"), QStringLiteral("P2")}));
        MapPushpinDatabase mine;
        mine.Load(Text(path), true);
        QByteArray bytes = ReadAll(path);
        const QFileInfo before(path);
        const QDateTime modified = before.lastModified();
        if (!c.sameBytes) {
            const qsizetype at = bytes.indexOf("<text>P2</text>");
            ASSERT_GE(at, 0);
            bytes[at + 7] = '3'; // P2 becomes P3, at the same place in the file
        }
        {
            // Written anew under a new inode, as another program saves.
            ASSERT_TRUE(QFile::remove(path));
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(bytes), bytes.size());
            f.close();
            if (!c.sameBytes)
                ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.setFileTime(modified, QFileDevice::FileModificationTime));
        }
        if (!c.sameBytes) {
            ASSERT_EQ(QFileInfo(path).size(), before.size());
            ASSERT_EQ(QFileInfo(path).lastModified(), modified);
        }
        ASSERT_TRUE(mine.Add(Pin(9, QStringLiteral("mine"))));
        ASSERT_TRUE(mine.Save(Text(path)));
        if (c.sameBytes) {
            EXPECT_TRUE(mine.LastSave().notice.isEmpty()) << mine.LastSave().notice.toStdString();
            EXPECT_EQ(TextsIn(path), QStringList({QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("mine")}));
        } else {
            EXPECT_FALSE(mine.LastSave().notice.isEmpty());
            EXPECT_EQ(TextsIn(path), QStringList({QStringLiteral("P1"), QStringLiteral("P3"), QStringLiteral("mine")}));
        }
    }
}

// What was read from a file is known by the file, not by the name it was
// reached by. One file under two names: read through a folder's link,
// saved under its real name after another program saved there: the other
// program's pin is taken in, not replaced. Two files under one name: read
// through a link that then leads to another folder: the other folder's
// file is not merged against what was read from the first (which would
// take this program's records for deleted there).
TEST_F(PushpinShared, WhatWasReadIsKnownByTheFileNotByTheNameItWasReachedBy)
{
    const QString real = Path(QStringLiteral("Dokumenty")), other = Path(QStringLiteral("Inne"));
    ASSERT_TRUE(QDir().mkpath(real) && QDir().mkpath(other));
    const QString link = Path(QStringLiteral("docs"));
    const auto pointLink = [&link](const QString &to) {
        QFile::remove(link);
        return QFile::link(to, link);
    };
    const QString realFile = QDir(real).filePath(QStringLiteral("pins.xml"));
    const QString otherFile = QDir(other).filePath(QStringLiteral("pins.xml"));
    const QString linkFile = QDir(link).filePath(QStringLiteral("pins.xml"));
    const QString dotted = Path(QStringLiteral("Inne/../Dokumenty/./pins.xml"));
    const struct
    {
        const char *legend;
        QString readAs, savedAs;
    } oneFile[] = {
        {"read through the folder's link, saved under the real name", linkFile, realFile},
        {"read under the real name, saved through the folder's link", realFile, linkFile},
        {"read with \"..\" and \".\" in its name, saved under the plain one", dotted, realFile},
    };
    for (const auto &c : oneFile) {
        SCOPED_TRACE(c.legend);
        ASSERT_TRUE(pointLink(real));
        QFile::remove(realFile + ".old");
        ASSERT_NO_FATAL_FAILURE(Seed(realFile, {QStringLiteral("P1")}));
        MapPushpinDatabase mine;
        mine.Load(Text(c.readAs), true);
        {
            MapPushpinDatabase theirs;
            theirs.Load(Text(realFile), true);
            ASSERT_TRUE(theirs.Add(Pin(2, QStringLiteral("other's"))));
            ASSERT_TRUE(theirs.Save(Text(realFile)));
        }
        ASSERT_TRUE(mine.Add(Pin(3, QStringLiteral("mine"))));
        ASSERT_TRUE(mine.Save(Text(c.savedAs))) << mine.LastSave().error.toStdString();
        const QStringList all{QStringLiteral("P1"), QStringLiteral("mine"), QStringLiteral("other's")};
        EXPECT_EQ(TextsIn(realFile), all);
        EXPECT_EQ(Texts(mine), all);
        EXPECT_EQ(ToldAdded(mine.LastSave().notice), 1) << mine.LastSave().notice.toStdString();
    }
    {
        SCOPED_TRACE("read through the link, which then leads to another folder's file");
        ASSERT_TRUE(pointLink(real));
        ASSERT_NO_FATAL_FAILURE(Seed(realFile, {QStringLiteral("P1"), QStringLiteral("P2")}));
        ASSERT_NO_FATAL_FAILURE(Seed(otherFile, {QStringLiteral("Q1")}));
        MapPushpinDatabase mine;
        mine.Load(Text(linkFile), true);
        ASSERT_TRUE(mine.Add(Pin(3, QStringLiteral("mine"))));
        ASSERT_TRUE(pointLink(other));
        ASSERT_TRUE(mine.Save(Text(linkFile))) << mine.LastSave().error.toStdString();
        // A file this database never read: written with its records, none
        // of them taken for deleted; what the file held stays in ".old".
        const QStringList own{QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("mine")};
        EXPECT_EQ(Texts(mine), own);
        EXPECT_EQ(TextsIn(otherFile), own);
        EXPECT_EQ(TextsIn(otherFile + ".old"), QStringList{QStringLiteral("Q1")});
        EXPECT_EQ(TextsIn(realFile), QStringList({QStringLiteral("P1"), QStringLiteral("P2")}));
    }
}

} // namespace pushpinshared_test
