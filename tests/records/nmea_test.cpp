// NMEA sentences: the sentence table with empty, unreadable and over-long
// fields, chunked input, resynchronisation and the buffer limit; then the GPS
// reader on a real pseudo-terminal.
#include "records/GpsNmea.h"
#include "records/GpsReader.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/Pty.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QThread>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <vector>

namespace {

const QByteArray Rmc = "$GPRMC,123519,A,4807.5,N,01131.25,E,022.5,084.5,230394,003.5,W*6A\r\n";
const std::vector<int> RmcValues = {123519000, 'A', 4807500, 'N', 1131250, 'E', 22500, 84500, 230394, 3500, 'W'};

struct SentenceCase
{
    const char *legend;
    QByteArray input;
    bool parsed;
    GpsNmea::Sentence sentence;
    std::vector<int> values; // leading values of the template; the rest -1
    QByteArray text = {};
};

const SentenceCase Sentences[] = {
    {"RMC from talker GP", Rmc, true, GpsNmea::RMC, RmcValues},
    {"RMC from talker GN",
     "$GNRMC,123519,A,4807.5,N,01131.25,E,022.5,084.5,230394,003.5,W*6A\n", true, GpsNmea::RMC, RmcValues},
    {"wrong checksum does not matter",
     "$GPRMC,123519,A,4807.5,N,01131.25,E,022.5,084.5,230394,003.5,W*00\n", true, GpsNmea::RMC, RmcValues},
    {"no checksum at all",
     "$GPRMC,123519,A,4807.5,N,01131.25,E,022.5,084.5,230394,003.5,W\n", true, GpsNmea::RMC, RmcValues},
    {"empty field gives -1 for that field only",
     "$GPRMC,123519,A,,N,01131.25,E,022.5,084.5,230394,003.5,W*6A\n", true, GpsNmea::RMC,
     {123519000, 'A', -1, 'N', 1131250, 'E', 22500, 84500, 230394, 3500, 'W'}},
    {"empty character fields",
     "$GPRMC,123519,,4807.5,,01131.25,E,022.5,084.5,230394,,*6A\n", true, GpsNmea::RMC,
     {123519000, -1, 4807500, -1, 1131250, 'E', 22500, 84500, 230394, -1, -1}},
    {"negative altitude ends the readable fields",
     "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,-545.4,M,46.9,M,,*47\n", true, GpsNmea::GGA,
     {123519000, 4807038, 'N', 1131000, 'E', 1, 8, 900, -1, -1, -1, -1, -1, -1}},
    {"a letter inside a number ends the readable fields",
     "$GPRMC,12a519,A,4807.5,N*00\n", true, GpsNmea::RMC, {12000}},
    {"sentence cut short leaves the missing fields at -1",
     "$GPRMC,123519,A\n", true, GpsNmea::RMC, {123519000, 'A'}},
    {"fields after the template's last are ignored",
     "$GPGLL,4916.45,N,12311.12,W,225444,A,X,Y,Z*1D\n", true, GpsNmea::GLL,
     {4916450, 'N', 12311120, 'W', 225444000, 'A'}},
    {"decimal over 100 characters is unreadable",
     "$GPGLL," + QByteArray(101, '1') + ",N\n", true, GpsNmea::GLL, {-1, 'N'}},
    {"decimal of exactly 100 characters that does not fit",
     "$GPGLL," + QByteArray(100, '1') + ",N\n", true, GpsNmea::GLL, {-1, 'N'}},
    {"integer that does not fit is unreadable",
     "$GPGSV,99999999999,1,12\n", true, GpsNmea::GSV, {-1, 1, 12}},
    {"integer with a decimal part keeps the integer",
     "$GPGSV,3.7,1\n", true, GpsNmea::GSV, {3, 1}},
    // The template has sixteen fields: the fix type takes the first of the
    // twelve integer fields, so the last satellite lands in a decimal field
    // and VDOP is not read.
    {"GSA fields in template order",
     "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39\n", true, GpsNmea::GSA,
     {'A', 3, 4, 5, -1, 9, 12, -1, -1, 24, -1, -1, -1, -1, 2500, 1300}},
    {"RMT text field",
     "$GPRMT,V1.2 build 7,A,B\n", true, GpsNmea::RMT, {0, 'A', 'B'}, "V1.2 build 7"},
    {"RMT text over 70 characters is unreadable",
     "$GPRMT," + QByteArray(71, 'x') + ",A\n", true, GpsNmea::RMT, {-1}},
    {"RMT text never runs into the next sentence",
     "$GPRMT,abc\n$GPRMC,1,A\n", true, GpsNmea::RMT, {-1}},
    {"unknown sentence is skipped", "$GPXYZ,1,2,3\n", false, GpsNmea::GGA, {}},
    {"too short to be a sentence", "$GP\n", false, GpsNmea::GGA, {}},
    {"no line feed yet", "$GPRMC,123519,A", false, GpsNmea::GGA, {}},
};

TEST(GpsNmea, SentenceTable)
{
    for (const SentenceCase &c : Sentences) {
        SCOPED_TRACE(c.legend);
        GpsNmea p;
        p.Append(c.input);
        ASSERT_EQ(p.ParseNext(), c.parsed);
        if (!c.parsed) {
            for (int s = 0; s < GpsNmea::SentenceCount; ++s)
                EXPECT_FALSE(p.GetTemplate(GpsNmea::Sentence(s)).matched);
            continue;
        }
        EXPECT_EQ(p.LastParsed(), c.sentence);
        const GpsNmea::Template &t = p.GetTemplate(c.sentence);
        EXPECT_TRUE(t.matched);
        for (int i = 0; i < GpsNmea::MaxValues; ++i)
            EXPECT_EQ(t.values[size_t(i)], size_t(i) < c.values.size() ? c.values[size_t(i)] : -1) << "field " << i;
        EXPECT_EQ(t.text, c.text);
    }
}

TEST(GpsNmea, SentenceSplitAcrossChunksParsesWhenItsLineFeedArrives)
{
    GpsNmea p;
    // Twenty bytes at a time, as the trace-file reader feeds it, after
    // some bytes of garbage.
    const QByteArray input = "garbage" + Rmc;
    int parsed = 0;
    for (qsizetype i = 0; i < input.size(); i += 20) {
        p.Append(input.mid(i, 20));
        const bool complete = i + 20 >= input.size();
        EXPECT_EQ(p.ParseNext(), complete) << "after " << i + 20 << " bytes";
        parsed += complete;
    }
    EXPECT_EQ(parsed, 1);
    EXPECT_EQ(p.GetTemplate(GpsNmea::RMC).values[GpsNmea::RmcLongitude], 1131250);
}

TEST(GpsNmea, ConsecutiveSentencesAreParsedInTurn)
{
    GpsNmea p;
    p.Append("$GPXYZ,1\n$GPGSV,1,1,08\r\n" + Rmc);
    EXPECT_FALSE(p.ParseNext()); // unknown
    EXPECT_TRUE(p.ParseNext());
    EXPECT_EQ(p.LastParsed(), GpsNmea::GSV);
    EXPECT_TRUE(p.ParseNext());
    EXPECT_EQ(p.LastParsed(), GpsNmea::RMC);
    EXPECT_FALSE(p.ParseNext());
    EXPECT_TRUE(p.GetTemplate(GpsNmea::GSV).matched);
    EXPECT_TRUE(p.GetTemplate(GpsNmea::RMC).matched);
}

TEST(GpsNmea, OverlongInputKeepsAtMostTheLimitAndResynchronises)
{
    GpsNmea p;
    // A line that never ends: the buffer stays within its limit.
    const QByteArray endless = "$GPRMC," + QByteArray(1990, '7');
    p.Append(endless);
    p.Append(QByteArray(1500, '8'));
    EXPECT_LE(p.Buffer().size(), GpsNmea::BufferLimit);
    EXPECT_FALSE(p.ParseNext());

    // Fill up to the limit, then one sentence more: the oldest bytes go,
    // and with them everything up to the next '$'.
    GpsNmea q;
    q.Append(QByteArray(1000, 'x') + "$GPGSV,1" + QByteArray(992, 'y'));
    ASSERT_EQ(q.Buffer().size(), GpsNmea::BufferLimit);
    q.Append(Rmc);
    EXPECT_TRUE(q.Buffer().startsWith("$GPGSV,1"));
    EXPECT_LE(q.Buffer().size(), GpsNmea::BufferLimit);

    // More than the limit in one call keeps only the newest bytes.
    GpsNmea r;
    r.Append(QByteArray(5000, 'z') + Rmc);
    EXPECT_LE(r.Buffer().size(), GpsNmea::BufferLimit);
    EXPECT_TRUE(r.ParseNext());
    EXPECT_EQ(r.LastParsed(), GpsNmea::RMC);
}

TEST(GpsNmea, GarbageWithoutDollarIsDropped)
{
    GpsNmea p;
    p.Append(QByteArray("no sentence here\r\n"));
    EXPECT_FALSE(p.ParseNext());
    EXPECT_TRUE(p.Buffer().isEmpty());
    p.Append(Rmc);
    EXPECT_TRUE(p.ParseNext());
}

// ---- the reader on a pseudo-terminal ----

using TestEnv::Pty;

TEST(GpsReader, ReadsASentenceFromTheOtherEndOfAPty)
{
    Pty pty;
    ASSERT_TRUE(pty.ok());
    GpsReader reader;
    ASSERT_TRUE(reader.Open(pty.slavePath())) << reader.Serial().ErrorText().toStdString();
    EXPECT_TRUE(reader.Serial().IsOpen());

    // Written in two pieces, with a sentence the reader skips before it.
    ASSERT_TRUE(pty.write("$GPXYZ,1,2\r\n$GPRMC,123519,A,4807.5,N,011"));
    ASSERT_TRUE(pty.write("31.25,E,022.5,084.5,230394,003.5,W*6A\r\n"));
    ASSERT_TRUE(TestEnv::waitFor([&] { return reader.RmcCount() == 1; }, 5000));
    EXPECT_EQ(reader.GetRmcPosition(), MapPoint(11520833, 48125000));

    // Western and southern hemispheres give negative values.
    ASSERT_TRUE(pty.write("$GPRMC,123520,A,3351.5,S,15112.75,W,0,0,230394,,*00\r\n"));
    ASSERT_TRUE(TestEnv::waitFor([&] { return reader.RmcCount() == 2; }, 5000));
    EXPECT_EQ(reader.GetRmcPosition(), MapPoint(-151212500, -33858333));

    reader.Stop();
    EXPECT_FALSE(reader.Serial().IsOpen());
    // Nothing is read once stopped; the last position stays readable.
    pty.write(Rmc);
    QThread::msleep(50);
    EXPECT_EQ(reader.ReadAvailable(), 0);
    EXPECT_EQ(reader.RmcCount(), 2);
    EXPECT_EQ(reader.GetRmcPosition(), MapPoint(-151212500, -33858333));
}

TEST(GpsReader, PortThatDoesNotExistDoesNotOpen)
{
    GpsReader reader;
    EXPECT_FALSE(reader.Open(QStringLiteral("/dev/does-not-exist-gps")));
    EXPECT_FALSE(reader.Serial().IsOpen());
    EXPECT_FALSE(reader.Serial().ErrorText().isEmpty());
    reader.Stop();
}

} // namespace
