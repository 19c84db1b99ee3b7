// Recorder image fields and writer: the byte encodings, the descriptions'
// limits, which record times count as valid, and that every per-record
// value stays within its byte.
#include "offline/Recorder.h"

#include "common/TextUtil.h"
#include "offline/AlarmInterbaseDatabase.h"
#include "records/DbRecData.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace {

QByteArray hex(const char *text) { return QByteArray::fromHex(text); }

double dateTime(int y, int mo, int d, int h, int mi, int s)
{
    return TextUtil::ToDateTime(uint16_t(y), uint16_t(mo), uint16_t(d), uint16_t(h), uint16_t(mi), uint16_t(s), 0);
}

} // namespace

// Text fields are 20 bytes: "Speed" is padded with 15 NULs and a 25-letter text is cut to its
// first 20. rMemo pads the same way, to 128 bytes.
TEST(RecorderFields, Encodings)
{
    EXPECT_EQ(rText("Speed").Bytes(), QByteArray("Speed") + QByteArray(15, '\0'));
    EXPECT_EQ(rText("abcdefghijklmnopqrstuvwxy").Bytes(), QByteArray("abcdefghijklmnopqrst"));
    EXPECT_EQ(rMemo("none").Bytes(), QByteArray("none") + QByteArray(124, '\0'));
    // A date becomes five two-digit bytes: year within the century, month, day, hour and minute.
    // The 59 seconds leave no trace, and an unset rDate is five zero bytes.
    EXPECT_EQ(rDate(dateTime(2008, 11, 25, 14, 7, 59)).Bytes(), hex("0811251407"));
    EXPECT_EQ(rDate().Bytes(), hex("0000000000"));
    EXPECT_EQ(rLatLon(1, 1, 19562345, 52123456, 90).Bytes(), hex("d6195623521234"));

    // The heading lands in bits 3 to 5 of the first byte as its 45-degree octant: 44 stays in 0,
    // 45 starts 1, 359 is 7 and 360 wraps to 0.
    struct Dir { int degrees; int octant; } dirs[] = {{0, 0}, {44, 0}, {45, 1}, {359, 7}, {360, 0}};
    for (const Dir &d : dirs)
        EXPECT_EQ((uchar(rLatLon(0, 0, 0, 0, d.degrees).Bytes()[0]) >> 3) & 7, d.octant) << d.degrees;
    // Status only: bit 7; none: neither bit 7 nor 6.
    EXPECT_EQ(uchar(rLatLon(1, 0, 0, 0, 0).Bytes()[0]) & 0xC0, 0x80);
    EXPECT_EQ(uchar(rLatLon(0, 0, 0, 0, 0).Bytes()[0]) & 0xC0, 0x00);
    // West of 100 degrees: the hundreds digit in bit 0, no east flag.
    EXPECT_EQ(uchar(rLatLon(0, 0, -123450000, 10000000, 0).Bytes()[0]), 0x04 | 0x01);
}

// Field width comes from the char array: two bytes read 0xFFFF back as 65535, four bytes keep -1
// as -1, and one byte keeps 300 - 256 = 44. Seven bytes store 0x01020304 low byte first,
// zero-filled.
TEST(RecorderFields, IntegerFieldsAndComparisons)
{
    rType<char[2]> w(0xFFFF);
    EXPECT_EQ(w.AsInt(), 65535);
    rType<char[4]> d(-1);
    EXPECT_EQ(d.AsInt(), -1);
    rType<char[1]> b;
    b.AssignInt(300);
    EXPECT_EQ(b.AsInt(), 44);
    EXPECT_EQ(rType<char[7]>(0x01020304).Bytes(), hex("04030201000000"));

    const char x[2] = {2, 1}, y[2] = {1, 2};
    rType<char[2]> a(static_cast<const void *>(x)), c(static_cast<const void *>(y));
    EXPECT_TRUE(a.Less(c));
    EXPECT_TRUE(a.Greater(c));
    EXPECT_FALSE(a.Equal(c));
    char out[4];
    // CopyOut refuses a destination shorter than the field; into a longer one it copies the two
    // bytes and zero-fills the rest.
    EXPECT_FALSE(a.CopyOut(out, 1));
    ASSERT_TRUE(a.CopyOut(out, 4));
    EXPECT_EQ(QByteArray(out, 4), hex("02010000"));
}

TEST(Recorder, DescriptionsAreRefusedAfterRecordsAndPast255)
{
    TRecorder r;
    // AddDesc refuses a null description with -1 and otherwise returns each description's index in
    // the order added.
    EXPECT_EQ(r.AddDesc(nullptr), -1);
    EXPECT_EQ(r.AddDesc(new TTimeAlarmDesc("Time", 60)), 0);
    EXPECT_EQ(r.AddDesc(new TSpeedAlarmDesc("Speed", 0, 0)), 1);
    // The expected size is a bit count rounded up to whole bytes: (64 + 7) / 8 = 8.
    EXPECT_EQ(r.GetRecordSize(), (56 + 8 + 7) / 8);
    const unsigned char data[1] = {7};
    r.AddRecord(0, 0, rDate(), data);
    // Once a record has been added, a further description gets -1.
    EXPECT_EQ(r.AddDesc(new TFuelAlarmDesc("Fuel", 100)), -1);

    TRecorder many;
    // Indices 0 to 254 are handed out; the 256th description gets -1.
    for (int i = 0; i < 255; ++i)
        ASSERT_EQ(many.AddDesc(new TIgnitionAlarmDesc("I")), i);
    EXPECT_EQ(many.AddDesc(new TIgnitionAlarmDesc("I")), -1);

    // A header that does not fit its buffer is refused without writing
    // past the end.
    TRecorder small;
    small.AddDesc(new TTimeAlarmDesc("Time", 60));
    // The buffer holds 60 bytes of 0x55 but Serialize is given only 50, so the last ten bytes show
    // whether anything was written past that size.
    QByteArray buffer(60, '\x55');
    EXPECT_EQ(small.Serialize(buffer.data(), 50), -1);
    EXPECT_EQ(buffer.mid(50), QByteArray(10, '\x55'));
}

TEST(Recorder, ValidTimesAreDatesOfThisCentury)
{
    // Valid means a real calendar date in two-digit BCD with years 00 to 98, hours under 24 and
    // minutes under 60; 2009 is no leap year.
    struct Case { const char *bytes; bool valid; } cases[] = {
        {"0001010000", true},    // 2000-01-01 00:00
        {"0112312359", true},    // 2001: valid (was refused as "up to 2001")
        {"0911251407", true},
        {"1003010800", true},    // 2010 on: valid (was refused)
        {"2603020800", true},
        {"9812312359", true},    // 2098
        {"9912312359", false},   // 99 is a recorder left at 1999
        {"0000000000", false},   // no date
        {"0902290800", false},   // 29 February 2009
        {"0913010800", false},   // month 13
        {"0901012400", false},   // hour 24
        {"0901010860", false},   // minute 60
        {"0A01010800", false},   // not BCD
    };
    for (const Case &c : cases) {
        rDate d;
        d.Read(hex(c.bytes).constData());
        EXPECT_EQ(TRecorder::IsValidTime(d), c.valid) << c.bytes;
    }

    TRecorder r;
    r.AddDesc(new TIgnitionAlarmDesc("Ignition"));
    for (const Case &c : cases) {
        rDate d;
        d.Read(hex(c.bytes).constData());
        // Thirteen records are added with these dates and no data; the seven marked invalid are
        // removed and six remain.
        r.AddRecord(0, 0, d, nullptr);
    }
    EXPECT_EQ(r.RemoveInvalidRecords(), 7);
    EXPECT_EQ(r.GetRecordCount(), 6);
}

TEST(Recorder, RecordValuesStayInTheirBytes)
{
    struct Case {
        const char *legend;
        int speed;
        double fuel;
        int tank;
        int temp;
        int inputs;
        uchar speedByte, fuelByte, tempByte, inputByte;
    } cases[] = {
        {"plain", 100, 50, 100, 18, 0x1FF, 26, 127, 18, 0xFF},
        {"speed past the byte", 949, 50, 100, 0, 0, 255, 127, 0, 0},
        {"negative speed", -5, 50, 100, 0, 0, 0, 127, 0, 0},
        {"fuel above the tank", 0, 110, 100, 0, 0, 0, 0, 0, 0},
        {"negative fuel", 0, -20, 100, 0, 0, 0, 255, 0, 0},
        {"no tank", 0, 50, 0, 0, 0, 0, 0, 0, 0},
        {"no temperature", 0, 0, 100, -128, 0, 0, 255, 0x80, 0},
        {"hot", 0, 0, 100, 300, 0, 0, 255, 127, 0},
        {"cold", 0, 0, 100, -300, 0, 0, 255, 0x80, 0},
    };
    // RecordData fills bytes 7 to 10. Speed 100 gives 26 and 949 gives 255, and temperature is
    // held to -128..127 (300 gives 127, -300 gives 0x80). Of the inputs only the low byte stays
    // (0x1FF gives 0xFF).
    for (const Case &c : cases) {
        DbRecData rec;
        rec.GPSSPEED = c.speed;
        rec.CALCFUEL = c.fuel;
        rec.SENSORTEMP = c.temp;
        rec.SENSORBIN = c.inputs;
        unsigned char out[11];
        RecorderExport::RecordData(rec, c.tank, out);
        EXPECT_EQ(out[7], c.speedByte) << c.legend;
        EXPECT_EQ(out[8], c.fuelByte) << c.legend;
        EXPECT_EQ(out[9], c.tempByte) << c.legend;
        EXPECT_EQ(out[10], c.inputByte) << c.legend;
    }
}

TEST(Recorder, EmptySelectionIsTheHeaderAlone)
{
    AlarmInterbaseDatabase db;
    TRecorder r;
    // With no records to select, the image is only the 372-byte header.
    RecorderExport::Build(r, db, QStringLiteral("A"), 46083.5);
    EXPECT_EQ(r.ImageBytes().size(), 372);
}

TEST(Recorder, TrailingErasedBytesAreLeftOut)
{
    // A last record whose inputs byte is 0xFF ends one byte short; with a
    // temperature byte of 0xFF too, two bytes short.
    struct Case { int temp; int inputs; int missing; } cases[] = {{0, 0xFF, 1}, {-1, 0xFF, 2}, {0, 0, 0}};
    for (const Case &c : cases) {
        TRecorder r;
        r.AddDesc(new TTimeAlarmDesc("Time", 60));
        r.AddDesc(new TTemperatureAlarmDesc("Temperature", 0, 0, 0, 0, 0));
        r.AddDesc(new TDigitalAlarmDesc("Status", 0));
        // A temperature of -1 is stored as 0xFF, so that case ends in two 0xFF bytes.
        const unsigned char data[2] = {uchar(c.temp), uchar(c.inputs)};
        r.AddRecord(0, 0, rDate(46083.5), data);
        const QByteArray image = r.ImageBytes();
        // Bytes 4 and 5 hold the header length low byte first; the image is that header plus one
        // record, less its trailing 0xFF bytes.
        const int h = uchar(image[4]) | uchar(image[5]) << 8;
        EXPECT_EQ(image.size(), h + r.GetRecordSize() - c.missing) << c.inputs;
    }
}
