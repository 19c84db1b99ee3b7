// System utilities: colour blend, clocks and the time-zone offset (seen in
// child processes with a set TZ), starting and watching real processes, the
// beep hook and the sound player with real files.
#include "common/SysUtil.h"

#include "common/TextUtil.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QMediaDevices>
#include <QAudioDevice>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <unistd.h>

namespace {

TEST(SysUtil, BlendToGray)
{
    struct Case { uint32_t colour; double factor; uint32_t expected; };
    const Case cases[] = {
        {0x0000FF, 1.0, 0x0000FF},   // pure red kept
        {0xFFFFFF, 0.0, 0xFFFFFF},   // white stays white
        {0x000000, 0.0, 0x000000},   // black stays black
        {0x000000, 0.5, 0x000000},
        {0x000000, 1.0, 0x000000},
        {0x0000FF, 0.0, 0x555555},   // grey of the channel mean (85)
        {0x0000FF, 0.5, 0x2A2AAA},   // halfway: red 170, others 42
        {0xFF0000FF, 1.0, 0x0000FF}, // top byte ignored and cleared
        {0x80FFFFFF, 0.9, 0xFFFFFF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.colour << " f=" << c.factor);
        const uint32_t got = SysUtil::BlendToGray(c.colour, c.factor);
        EXPECT_EQ(got >> 24, 0u);
        // Double arithmetic with truncation may leave a channel one below.
        for (int shift : {0, 8, 16}) {
            const int e = (c.expected >> shift) & 0xFF, g = (got >> shift) & 0xFF;
            EXPECT_TRUE(g == e || g == e - 1) << "channel " << shift << ": " << g << " vs " << e;
        }
    }
}

TEST(SysUtil, NowUtcFollowsTheSystemClock)
{
    const double expected = TextUtil::FromQDateTime(QDateTime::currentDateTimeUtc());
    EXPECT_LT(std::fabs(SysUtil::NowUtc() - expected), 2.0 / 86400);
}

// The offset is checked in this program re-run with TZ set, running only the
// helper test below, which compares against ORVEL_EXPECT_OFFSET_MINUTES.
int childOffsetCheck(const QString &tz, int expectedMinutes)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TZ", tz);
    env.insert("ORVEL_EXPECT_OFFSET_MINUTES", QString::number(expectedMinutes));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SysUtilChild.OffsetMatches"});
    if (!child.waitForFinished(30000))
        return -1;
    if (child.exitCode() != 0)
        ADD_FAILURE() << child.readAllStandardOutput().toStdString();
    return child.exitCode();
}

// Whether the EU summer time rule (last Sunday of March 01:00 UTC to last
// Sunday of October 01:00 UTC) is in force now.
bool euSummerTimeNow()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto lastSunday = [&](int month) {
        QDate d(now.date().year(), month, 31);
        while (d.dayOfWeek() != 7)
            d = d.addDays(-1);
        return QDateTime(d, QTime(1, 0), Qt::UTC);
    };
    return now >= lastSunday(3) && now < lastSunday(10);
}

TEST(SysUtil, LocalTimeZoneOffset)
{
    EXPECT_EQ(childOffsetCheck("UTC0", 0), 0);
    EXPECT_EQ(childOffsetCheck("<+0530>-5:30", 330), 0);
    EXPECT_EQ(childOffsetCheck("<-03>3", -180), 0);
    EXPECT_EQ(childOffsetCheck("CET-1CEST,M3.5.0,M10.5.0/3", euSummerTimeNow() ? 120 : 60), 0);
}

TEST(SysUtilChild, OffsetMatches)
{
    const QByteArray expected = qgetenv("ORVEL_EXPECT_OFFSET_MINUTES");
    if (expected.isEmpty())
        GTEST_SKIP() << "helper of SysUtil.LocalTimeZoneOffset";
    EXPECT_NEAR(SysUtil::LocalTimeZoneOffset(), expected.toInt() / 1440.0, 1e-9);
}

QByteArray cmdlineOf(int64_t pid)
{
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(SysUtil, StartProcessRunsTheCommandLine)
{
    const int64_t pid = SysUtil::StartProcess(QStringLiteral("sh -c \"sleep 30\""));
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(SysUtil::IsProcessAlive(pid));
    // The program is found on the path; the quoted argument stays one.
    EXPECT_TRUE(cmdlineOf(pid).endsWith(QByteArray("sh\0-c\0sleep 30\0", 15))) << cmdlineOf(pid).toStdString();
    ::kill(static_cast<pid_t>(pid), SIGKILL);

    for (const char *bad : {"", "   ", "/no/such/program --flag", "\"\""}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(SysUtil::StartProcess(QString::fromLatin1(bad)), 0);
    }
}

TEST(SysUtil, IsProcessAlive)
{
    EXPECT_TRUE(SysUtil::IsProcessAlive(::getpid()));
    EXPECT_FALSE(SysUtil::IsProcessAlive(0));
    EXPECT_FALSE(SysUtil::IsProcessAlive(-1));
    EXPECT_FALSE(SysUtil::IsProcessAlive(int64_t(1) << 40));

    // A child that has ended and been reaped no longer exists.
    QProcess child;
    child.start("sleep", {"0.1"});
    ASSERT_TRUE(child.waitForStarted(TestEnv::StartUpMs));
    const qint64 pid = child.processId();
    EXPECT_TRUE(SysUtil::IsProcessAlive(pid));
    ASSERT_TRUE(child.waitForFinished());
    EXPECT_FALSE(SysUtil::IsProcessAlive(pid));
}

int g_beeps = 0;

TEST(SysUtil, BeepGoesThroughTheInstalledHandler)
{
    SysUtil::Beep(); // no handler: nothing happens
    const SysUtil::BeepHandler previous = SysUtil::SetBeepHandler([] { ++g_beeps; });
    SysUtil::Beep();
    SysUtil::Beep();
    EXPECT_EQ(g_beeps, 2);
    SysUtil::SetBeepHandler(previous);
    SysUtil::Beep();
    EXPECT_EQ(g_beeps, 2);
}

// A short mono 16-bit PCM WAV file of silence.
void writeWave(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QDataStream s(&f);
    s.setByteOrder(QDataStream::LittleEndian);
    const quint32 samples = 800, dataBytes = samples * 2;
    s.writeRawData("RIFF", 4);
    s << quint32(36 + dataBytes);
    s.writeRawData("WAVEfmt ", 8);
    s << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2) << quint16(16);
    s.writeRawData("data", 4);
    s << dataBytes;
    for (quint32 i = 0; i < samples; ++i)
        s << qint16(0);
}

TEST(FilePlayer, PlaysOnlyReadableWaveFiles)
{
    QTemporaryDir dir;
    const QString wave = dir.filePath("alarm.wav");
    ASSERT_NO_FATAL_FAILURE(writeWave(wave));
    const QString text = dir.filePath("notes.wav");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a sound at all");
    }

    EXPECT_FALSE(FilePlayer::Play(dir.filePath("missing.wav")));
    EXPECT_FALSE(FilePlayer::Play(QString()));
    EXPECT_FALSE(FilePlayer::Play(text));
    EXPECT_FALSE(FilePlayer::Play(dir.path())); // a folder

    // Where the machine has no audio output nothing plays and the call says so.
    const bool hasOutput = !QMediaDevices::audioOutputs().isEmpty();
    EXPECT_EQ(FilePlayer::Play(wave), hasOutput);
    EXPECT_EQ(FilePlayer::Play(wave), hasOutput); // cuts off the first one

    // From a worker thread the request is queued to the application thread.
    bool fromThread = !hasOutput;
    std::unique_ptr<QThread> t(QThread::create([&] { fromThread = FilePlayer::Play(wave); }));
    t->start();
    t->wait();
    EXPECT_EQ(fromThread, hasOutput);
    QCoreApplication::processEvents();
}

} // namespace
