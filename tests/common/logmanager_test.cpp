// Log lines and named timings: the line format, the file sink, the
// standard-error switch seen from a real child process, and the timing
// figures including double starts and tick-counter wrap-around.
#include "common/LogManager.h"
#include "common/Statistics.h"

#include "common/TextUtil.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// The expected line is TextUtil's date and time of the moment followed by the tail. With file,
// line and function all empty, only " - message" follows. If any of them is given, the whole
// "file:line - function -> " prefix is written. The file loses its folder, whether the folder is
// parted by '/' or '\\', so "C:\\src\\nav\\Client.cpp" becomes "Client.cpp". Every line ends in
// "\r\n".
TEST(LogManager, LineFormat)
{
    const QDateTime when(QDate(2008, 11, 25), QTime(13, 5, 9));
    const double t = TextUtil::FromQDateTime(when);
    const QString stamp = TextUtil::DateToStr(t) + " " + TextUtil::TimeToStr(t);
    struct Case { const char *file, *line, *function, *expectedTail; };
    const Case cases[] = {
        {"", "", "", " - hello\r\n"},
        {"Statistics", "12", "StatTask::StartTiming", " - Statistics:12 - StatTask::StartTiming -> hello\r\n"},
        {"/src/map/MapView.cpp", "7", "f", " - MapView.cpp:7 - f -> hello\r\n"},
        {"C:\\src\\nav\\Client.cpp", "309", "g", " - Client.cpp:309 - g -> hello\r\n"},
        {"", "5", "", " - :5 -  -> hello\r\n"}, // one part present: the whole prefix is written
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(LogManager::FormatLine(when, c.file, c.line, c.function, "hello"),
                  stamp + QString::fromLatin1(c.expectedTail));
    }
    // TimeToStr pads each field to two digits: 13, 5 and 9 show as "13:05:09".
    EXPECT_TRUE(TextUtil::TimeToStr(t).contains("13:05:09"));
}

TEST(LogManager, WritesNothingWithoutASinkAndAppendsToAnOpenFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("orvel.log");
    LogManager log;
    // Closed first, so a file opened at start-up from the environment cannot count. With no sink,
    // Log writes nothing and makes no file.
    log.CloseFile(); // whatever the environment says
    EXPECT_FALSE(log.IsOpen());
    log.Log("a.cpp", "1", "f", "lost");
    EXPECT_FALSE(QFile::exists(path));

    ASSERT_TRUE(log.OpenFile(path));
    log.Log("a.cpp", "1", "f", "first");
    log.Log("", "", "", QString::fromUtf8("druga linia łódź"));
    log.CloseFile();
    // A line after CloseFile goes nowhere, so the file holds two lines. Splitting on '\n' gives
    // three parts, and the last one is empty after the final line end.
    log.Log("a.cpp", "1", "f", "after close");

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(" - a.cpp:1 - f -> first\r"));
    // Text outside Latin-1 reaches the file as UTF-8.
    EXPECT_TRUE(lines[1].endsWith(QString::fromUtf8(" - druga linia łódź\r").toUtf8()));
    EXPECT_TRUE(lines[2].isEmpty());

    // OpenFile returns false when the file's folder does not exist.
    EXPECT_FALSE(log.OpenFile(dir.filePath("no/such/dir/x.log")));
}

// Four threads each write 200 lines of 500 'x'. That makes 800 lines, plus the empty part after
// the last line end, for 801. Every line must match the whole shape, so a line broken into by
// another thread's write fails the pattern.
TEST(LogManager, LinesFromManyThreadsNeverInterleave)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("threads.log");
    LogManager log;
    ASSERT_TRUE(log.OpenFile(path));
    const QString payload(500, u'x');
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back(QThread::create([&log, &payload, i] {
            for (int n = 0; n < 200; ++n)
                log.Log("t.cpp", QString::number(i), "worker", payload);
        }));
    for (auto &t : threads)
        t->start();
    for (auto &t : threads)
        t->wait();
    log.CloseFile();

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_EQ(lines.size(), 801);
    const QRegularExpression shape(QStringLiteral("^.+ - t\\.cpp:[0-3] - worker -> x{500}\\r$"));
    for (int i = 0; i < 800; ++i)
        ASSERT_TRUE(shape.match(QString::fromUtf8(lines[i])).hasMatch()) << lines[i].left(80).toStdString();
}

// The environment switch is read when the global writer is built, so it is
// checked in a child process: this test program re-run with ORVEL_LOG set,
// running only the helper below, which logs through the global instance.
TEST(LogManager, EnvironmentSwitchSendsLinesToStandardError)
{
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
    GTEST_SKIP() << "ThreadSanitizer's runtime fails in the clone() that QProcess uses";
#endif
#endif
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The inherited environment may already hold the switch. Removing it first makes the "off"
        // run really off.
        env.remove("ORVEL_LOG");
        if (on)
            env.insert("ORVEL_LOG", "1");
        // The helper test skips itself unless this marker is set, so in an ordinary run of the
        // suite it does nothing.
        env.insert("ORVEL_LOG_CHILD", "1");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=LogManagerChild.LogsOneLine"});
        ASSERT_TRUE(child.waitForFinished(30000));
        EXPECT_EQ(child.exitCode(), 0);
        // The helper logs "src/Child.cpp", and it appears as "Child.cpp", with the folder cut as
        // in the line format.
        const bool found = child.readAllStandardError().contains(" - Child.cpp:42 - main -> from the child\r\n");
        EXPECT_EQ(found, on);
    }
}

TEST(LogManagerChild, LogsOneLine)
{
    if (qEnvironmentVariableIsEmpty("ORVEL_LOG_CHILD"))
        GTEST_SKIP() << "helper of EnvironmentSwitchSendsLinesToStandardError";
    LogManager::Instance().Log("src/Child.cpp", "42", "main", "from the child");
}

// ---- named timings ----

TEST(StatTask, FiguresOfTwoTimings)
{
    // The figures come from tick differences: 1100 − 1000 = 100 and 2200 − 2000 = 200. That gives
    // a maximum of 200, a minimum of 100 and a sum of 300. inOut is back to 0 because each start
    // met its end.
    StatTask t;
    t.StartTiming(1000);
    t.EndTiming(1100);
    t.StartTiming(2000);
    t.EndTiming(2200);
    EXPECT_EQ(t.maxDuration, 200u);
    EXPECT_EQ(t.minDuration, 100u);
    EXPECT_EQ(t.sum, 300u);
    EXPECT_DOUBLE_EQ(t.average, 29.0);
    EXPECT_EQ(t.inOut, 0);
    EXPECT_EQ(t.state, StatTask::Timing);
}

TEST(StatTask, UnbalancedAndWrappedTimings)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("stat.log");
    // The in-out error of a double start is written through the global instance, so its file is
    // opened here and closed before it is read.
    ASSERT_TRUE(LogManager::Instance().OpenFile(path));

    StatTask t;
    t.StartTiming(10);
    // The second start raises inOut to 2, logs one error line, and restarts from tick 20.
    t.StartTiming(20); // a start without an end: logged, and restarted
    EXPECT_EQ(t.inOut, 2);
    EXPECT_EQ(t.startTick, 20u);

    // A wrapped tick counter leaves the entry as it was.
    const StatTask before = t;
    // An end tick (5) below the start tick (20) is taken as a wrapped counter. The entry is left
    // as it was, inOut included.
    t.EndTiming(5);
    EXPECT_EQ(t.inOut, before.inOut);
    EXPECT_EQ(t.sum, before.sum);
    EXPECT_EQ(t.maxDuration, before.maxDuration);

    // An end without a start on a new entry measures from tick 0.
    StatTask fresh;
    // A new entry's start tick is 0, so an end at 5000 adds 5000. inOut drops to −1 with no start
    // to match.
    fresh.EndTiming(5000);
    EXPECT_EQ(fresh.sum, 5000u);
    EXPECT_EQ(fresh.inOut, -1);
    LogManager::Instance().CloseFile();

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray log = f.readAll();
    EXPECT_TRUE(log.contains(" - Statistics:"));
    EXPECT_TRUE(log.contains(" - StatTask::StartTiming -> ERROR: Timing: in-out error: 2\r\n"));
    // Only the double start logged a line. The wrapped end and the end without a start logged
    // nothing.
    EXPECT_EQ(log.count('\n'), 1);
}

TEST(Statistics, EntriesByNameUnderTheLock)
{
    Statistics s;
    // A name never used reads as state New.
    EXPECT_EQ(s.Task("never").state, StatTask::New);
    s.SetTextValue("map", "europe.map");
    EXPECT_EQ(s.Task("map").state, StatTask::TextValue);
    EXPECT_EQ(s.Task("map").textValue, "europe.map");

    s.StartTiming("draw");
    // Sleeping 20 ms gives a lower bound of 15 to allow for clock granularity, and 5000 as a loose
    // upper bound for a slow machine. One timing leaves the minimum equal to the maximum.
    QThread::msleep(20);
    s.StopTiming("draw");
    const StatTask draw = s.Task("draw");
    EXPECT_EQ(draw.inOut, 0);
    EXPECT_GE(draw.maxDuration, 15u);
    EXPECT_LT(draw.maxDuration, 5000u);
    EXPECT_EQ(draw.minDuration, draw.maxDuration);

    // Four threads timing the same name: every start has its end.
    std::vector<std::unique_ptr<QThread>> threads;
    // Each of four threads makes 500 start/stop pairs on one name. inOut ending at 0 shows that no
    // start or stop was lost between the threads.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back(QThread::create([&s] {
            for (int n = 0; n < 500; ++n) {
                s.StartTiming("shared");
                s.StopTiming("shared");
            }
        }));
    for (auto &t : threads)
        t->start();
    for (auto &t : threads)
        t->wait();
    EXPECT_EQ(s.Task("shared").inOut, 0);
}

} // namespace
