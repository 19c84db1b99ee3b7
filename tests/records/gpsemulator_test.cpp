// The GPS emulator: the sentence for a table of values, the port rules, and
// the worker writing the exact sentences to a pseudo-terminal whose other
// end reads them.
#include "records/GpsNmea.h"
#include "records/VclGpsEmulateThread.h"
#include "tests/support/Pty.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTimeZone>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/ioctl.h>

namespace {

using TestEnv::Pty;

// Fixed UTC instant whose time and date appear as 151412 and 021226 in every expected sentence.
const QDateTime kNoonUtc(QDate(2026, 12, 2), QTime(15, 14, 12), Qt::UTC);

VclGpsEmulateThread::Values values(int lon, int lat, int speed, int course)
{
    VclGpsEmulateThread::Values v;
    v.longitude = lon;
    v.latitude = lat;
    v.speed = speed;
    v.course = course;
    return v;
}

} // namespace

TEST(GpsEmulator, SentenceFields)
{
    struct Case
    {
        const char *legend;
        VclGpsEmulateThread::Values v;
        const char *sentence;
    };
    // Speed is given in km/h and printed in knots with one decimal: 100 / 1.852 = 53.996 gives
    // 54.0, and 1 gives 0.5, while zero or negative speed prints 0.1. Course wraps into 0–359 (370
    // gives 010.0, -90 gives 270.0). A zero position prints S and W. Example -123456789: 0.456789°
    // × 60 = 27.4073 min, so 12327.4073 W.
    const Case cases[] = {
        {"standing still in Warsaw, course west", values(19500000, 52250000, 0, 270),
         "$GPRMC,151412,A,5215.0000,N,01930.0000,E,0.1,270.0,021226,000.0,E\r\n"},
        {"10 km/h", values(19500000, 52250000, 10, 0),
         "$GPRMC,151412,A,5215.0000,N,01930.0000,E,5.4,000.0,021226,000.0,E\r\n"},
        {"100 km/h", values(19500000, 52250000, 100, 180),
         "$GPRMC,151412,A,5215.0000,N,01930.0000,E,54.0,180.0,021226,000.0,E\r\n"},
        {"negative speed counts as none", values(19500000, 52250000, -5, 181),
         "$GPRMC,151412,A,5215.0000,N,01930.0000,E,0.1,181.0,021226,000.0,E\r\n"},
        {"zero position: south and west", values(0, 0, 0, 0),
         "$GPRMC,151412,A,0000.0000,S,00000.0000,W,0.1,000.0,021226,000.0,E\r\n"},
        {"fractions of minutes, western and southern", values(-123456789, -33856789, 1, 359),
         "$GPRMC,151412,A,3351.4073,S,12327.4073,W,0.5,359.0,021226,000.0,E\r\n"},
        {"course past a full turn and below zero", values(1000000, 1000000, 0, 370),
         "$GPRMC,151412,A,0100.0000,N,00100.0000,E,0.1,010.0,021226,000.0,E\r\n"},
        {"negative course", values(1000000, 1000000, 0, -90),
         "$GPRMC,151412,A,0100.0000,N,00100.0000,E,0.1,270.0,021226,000.0,E\r\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VclGpsEmulateThread::BuildSentence(c.v, kNoonUtc), QByteArray(c.sentence)) << c.legend;
}

TEST(GpsEmulator, TimeAndDateAreUtcWhateverTheZone)
{
    // 00:30 in Warsaw on 1 January is still 31 December in UTC.
    const QDateTime local(QDate(2027, 1, 1), QTime(0, 30, 5), QTimeZone("Europe/Warsaw"));
    const QByteArray s = VclGpsEmulateThread::BuildSentence(values(0, 0, 0, 0), local);
    // The local time is converted to UTC before formatting: 00:30:05 in Warsaw becomes 23:30:05 on
    // the previous day.
    EXPECT_TRUE(s.startsWith("$GPRMC,233005,")) << s.constData();
    EXPECT_TRUE(s.endsWith(",311226,000.0,E\r\n")) << s.constData();
}

TEST(GpsEmulator, ItsSentenceReadsBackThroughTheNmeaParser)
{
    GpsNmea parser;
    parser.Append(VclGpsEmulateThread::BuildSentence(values(19500000, 52250000, 100, 90), kNoonUtc));
    ASSERT_TRUE(parser.ParseNext());
    EXPECT_EQ(parser.LastParsed(), GpsNmea::RMC);
    const GpsNmea::Template &rmc = parser.GetTemplate(GpsNmea::RMC);
    // The parser keeps the raw ddmm.mmmm value × 1000, unsigned: 5215.0000 gives 5215000.
    EXPECT_EQ(rmc.values[GpsNmea::RmcLatitude], 5215000);
    EXPECT_EQ(rmc.values[GpsNmea::RmcLongitude], 1930000);
}

TEST(GpsEmulator, LineSettings)
{
    VclGpsEmulateThread::Line line;
    ASSERT_TRUE(VclGpsEmulateThread::ParseLineSettings(QString::fromLatin1(VclGpsEmulateThread::LineSettings), line));
    EXPECT_EQ(line.baud, 4800);
    EXPECT_EQ(line.parity, 'n');
    EXPECT_EQ(line.dataBits, 8);
    EXPECT_EQ(line.stopBits, 1);
    // Rejected: fewer than four fields, a non-numeric baud rate, parity x, 9 data bits and 3 stop
    // bits.
    for (const char *bad : {"", "4800,n,8", "fast,n,8,1", "4800,x,8,1", "4800,n,9,1", "4800,n,8,3"})
        EXPECT_FALSE(VclGpsEmulateThread::ParseLineSettings(QString::fromLatin1(bad), line)) << bad;
}

TEST(GpsEmulator, PortRules)
{
    Pty pty;
    ASSERT_TRUE(pty.ok());
    VclGpsEmulateThread gps;
    // COM1 is the name before any port has been opened.
    EXPECT_EQ(gps.PortName(), QStringLiteral("COM1"));
    EXPECT_FALSE(gps.ClosePort()); // nothing open
    EXPECT_FALSE(gps.OpenPort(QStringLiteral("/nonexistent/ttyX")));
    EXPECT_EQ(gps.PortName(), QStringLiteral("COM1")); // a failed opening stores nothing

    QTemporaryDir dir;
    const QString plainFile = dir.filePath(QStringLiteral("not-a-tty"));
    // A regular file opens as a file but is refused because it is not a terminal.
    QFile(plainFile).open(QIODevice::WriteOnly);
    EXPECT_FALSE(gps.OpenPort(plainFile)); // only a terminal device serves

    ASSERT_TRUE(gps.OpenPort(pty.slavePath()));
    EXPECT_TRUE(gps.IsPortOpen());
    EXPECT_EQ(gps.PortName(), pty.slavePath());
    // Open already: refused, the old name kept; a new name is not stored.
    EXPECT_FALSE(gps.OpenPort(QStringLiteral("/dev/ttyS9")));
    // While a port is open, PortName ignores its argument and returns the open path; after
    // closing, the argument is stored and returned (see below).
    EXPECT_EQ(gps.PortName(QStringLiteral("COM7")), pty.slavePath());
    // Held exclusively: another opening fails (a privileged one still
    // succeeds, and then sees the exclusive mode).
    const int fd = ::open(pty.slavePath().toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        int exclusive = 0;
        EXPECT_EQ(::ioctl(fd, TIOCGEXCL, &exclusive), 0);
        EXPECT_EQ(exclusive, 1);
        ::close(fd);
    }
    EXPECT_TRUE(gps.ClosePort());
    EXPECT_FALSE(gps.IsPortOpen());
    EXPECT_EQ(gps.PortName(QStringLiteral("COM7")), QStringLiteral("COM7"));
}

TEST(GpsEmulator, WritesTheSentencesToAPty)
{
    Pty pty;
    ASSERT_TRUE(pty.ok());
    VclGpsEmulateThread gps;
    gps.SetPause(200);
    // The injected clock fixes the time and date fields, so the expected sentences can be matched
    // byte for byte.
    gps.SetClock([] { return kNoonUtc; });
    gps.Resume();
    ASSERT_TRUE(gps.OpenPort(pty.slavePath()));
    gps.BeginRead();
    gps.SetPosition(19500000, 52250000);
    gps.SetSpeed(100);
    gps.SetCourse(270);
    gps.SetValid(true);
    gps.EndRead();
    gps.Enable();

    const QByteArray first = "$GPRMC,151412,A,5215.0000,N,01930.0000,E,54.0,270.0,021226,000.0,E\r\n";
    // The whole buffer must equal the first sentence: no partial or earlier output reached the
    // pty.
    QByteArray got = pty.readUntil(first, 5000);
    // The first write sent nothing: the first bytes are the first sentence.
    EXPECT_EQ(got, first);

    // New values reach the next sentence.
    gps.BeginRead();
    gps.SetPosition(-1000000, -2000000);
    gps.SetSpeed(10);
    // Course -10 wraps to 350.0 in the second sentence.
    gps.SetCourse(-10);
    gps.EndRead();
    const QByteArray second = "$GPRMC,151412,A,0200.0000,S,00100.0000,W,5.4,350.0,021226,000.0,E\r\n";
    got = pty.readUntil(second, 5000);
    EXPECT_TRUE(got.endsWith(second)) << got.constData();

    // Sending off: nothing more arrives.
    gps.Disable();
    // Waits out a sentence possibly written just before Disable, so the next check sees only later
    // output.
    pty.readUntil("never", 600); // drain a sentence that was under way
    EXPECT_TRUE(pty.readUntil("$", 700).isEmpty());

    // Closed port: the worker keeps running, writes nothing, and opens again.
    EXPECT_TRUE(gps.ClosePort());
    gps.Enable();
    EXPECT_TRUE(pty.readUntil("$", 500).isEmpty());
}

TEST(GpsEmulator, DestructionEndsTheWorkerPromptly)
{
    Pty pty;
    ASSERT_TRUE(pty.ok());
    QElapsedTimer t;
    {
        VclGpsEmulateThread gps;
        gps.Resume();
        ASSERT_TRUE(gps.OpenPort(pty.slavePath()));
        gps.Enable();
        pty.readUntil("\n", 3000);
        // The timer starts after the first line arrives, so the limit below measures the
        // destructor alone.
        t.start();
    }
    EXPECT_LT(t.elapsed(), 1100);
}
