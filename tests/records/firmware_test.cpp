// The firmware-variant table, read through its public operations against a
// transcription of the variants' documented capabilities, and the firmware
// version text.
#include "records/DeviceVersion.h"
#include "records/PrvOrvelProperties.h"

#include "common/TextUtil.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

namespace {

// One expected table entry; the device code is version * 10000 + kind, so GPRS-1.03 is 1030200,
// and version -1 marks the unknown entry.
struct VariantRow
{
    int version;
    int kind;
    const char *name;
    const char *inputs; // bits of the input mask, as listed
    const char *flags;  // flags that are set, as listed
};

// Order must match the table's indexes, which is checked through h.index, and the count must equal
// RowCount.
const VariantRow Rows[] = {
    {103, 200, "GPRS-1.03", "0-7, 10, 13-15", "0, 2, 5-11, 13, 14, 18, 20"},
    {105, 200, "GPRS-1.05", "0-7, 10, 13-15", "0, 2, 5-11, 13, 14, 18, 20"},
    {110, 200, "GPRS-1.10", "1-5, 7, 10, 13, 14, 19", "2, 5-10, 14, 18, 20"},
    {111, 200, "GPRS-1.11", "1-5, 7, 10, 13, 14, 19", "2, 5-10, 14, 18, 20"},
    {112, 200, "GPRS-1.12", "1-5, 7, 10, 13, 14, 19", "2, 5-10, 14, 18, 20"},
    {113, 200, "GPRS-1.13", "1-5, 7, 10, 13, 14, 19", "2, 5-10, 14, 18, 20"},
    {120, 200, "GPRS-1.20", "0, 3-15, 17, 19", "0-2, 4-13, 15, 17-20"},
    {121, 200, "GPRS-1.21", "0, 3-15, 17, 19", "0-2, 4-13, 15, 17-20"},
    {122, 200, "GPRS-1.22", "0, 3-17, 19", "0-2, 4-13, 15-20"},
    {123, 200, "GPRS-1.23", "3-6, 10, 12, 18, 19, 22", "2, 4, 5, 8-10, 13, 15, 18, 20"},
    {124, 200, "GPRS-1.24", "0, 3-19, 22", "0-2, 4-13, 15-20"},
    {125, 200, "GPRS-1.25", "3-6, 10, 12, 18, 19, 22", "2, 4, 5, 8-10, 13, 15, 18, 20"},
    {130, 200, "GPRS-1.30", "0, 3-15, 17, 19", "0-2, 4-13, 15, 17, 18, 20"},
    {600, 200, "GPRS-6.00", "1-6, 10, 13", "2, 5-10, 14, 18, 20"},
    {610, 200, "GPRS-6.10", "0-6, 10, 13-15, 17, 21", "2, 5-10, 13, 14, 17, 18, 20"},
    {700, 200, "GPRS-7.00", "0, 5, 6", "5, 9, 20"},
    {710, 200, "GPRS-7.10", "0, 5, 6", "5, 9, 20"},
    {711, 200, "GPRS-7.11", "0, 5, 6", "5, 9, 20"},
    {1300, 200, "GPRS-13.00", "0, 5, 6", "5, 9, 20"},
    {103, 400, "SIM-1.03", "0-7, 10, 13-15", "0, 2, 5-11, 13, 14, 18, 20"},
    {105, 400, "SIM-1.05", "0-7, 10, 13-15", "0, 2, 5-11, 13, 14, 18, 20"},
    {120, 400, "SIM-1.20", "0, 3-15, 17, 19", "0-2, 4-13, 15, 17-20"},
    {121, 400, "SIM-1.21", "0, 3-15, 17, 19", "0-2, 4-13, 15, 17-20"},
    {122, 400, "SIM-1.22", "0, 3-17, 19", "0-2, 4-13, 15-20"},
    {123, 400, "SIM-1.23", "3-6, 10, 12, 18, 19, 22", "2, 4, 5, 8-10, 13, 15, 18, 20"},
    {124, 400, "SIM-1.24", "0, 3-19, 22", "0-2, 4-13, 15-20"},
    {125, 400, "SIM-1.25", "3-6, 10, 12, 18, 19, 22", "2, 4, 5, 8-10, 13, 15, 18, 20"},
    {130, 400, "SIM-1.30", "0, 3-15, 17, 19", "0-2, 4-13, 15, 17, 18, 20"},
    {600, 400, "SIM-6.00", "1-6, 10, 13", "2, 5-10, 14, 18, 20"},
    {610, 400, "SIM-6.10", "0-6, 10, 13-15, 17, 21", "2, 5-10, 14, 18, 20"},
    {100, 100, "SMS-1.00", "0-7", "0, 3, 5-7, 11, 14, 20"},
    {101, 100, "SMS-1.01", "0-7", "0, 3, 5-7, 11, 14, 20"},
    {102, 100, "SMS-1.02", "0-7", "0, 3, 5-7, 11, 14, 20"},
    {103, 100, "SMS-1.03", "0-7", "0, 3, 5-7, 11, 14, 20"},
    {105, 100, "SMS-1.05", "0-7", "0, 3, 5-7, 11, 14, 20"},
    {150, 100, "SMS-1.50", "3-5, 10, 18, 19, 22", "9, 10, 15, 21"},
    {150, 300, "SMS-1.50s", "3-5, 10, 18, 19, 22", "9, 10, 15, 21"},
    {151, 100, "SMS-1.51", "3-5, 10, 18, 19, 22", "9, 10, 15, 21"},
    {151, 300, "SMS-1.51s", "3-5, 10, 18, 19, 22", "9, 10, 15, 21"},
    {0, 0, "DEVADUZ", "none", "15, 20"},
    {-1, -1, "???", "none", "none"},
};

// Reads a comma-separated list of bit numbers and inclusive ranges: for "0-2, 5", the part "0-2"
// sets bits 0 to 2 and "5", whose front and back are both 5, sets bit 5, giving 0x27; "none" gives
// 0.
uint32_t parseBits(const char *list)
{
    uint32_t mask = 0;
    const QString text = QString::fromLatin1(list);
    if (text == QLatin1String("none"))
        return 0;
    for (const QString &part : text.split(QLatin1Char(','))) {
        const QStringList ends = part.trimmed().split(QLatin1Char('-'));
        const int from = ends.front().toInt();
        const int to = ends.back().toInt();
        for (int b = from; b <= to; ++b)
            mask |= 1u << b;
    }
    return mask;
}

using FlagOp = bool (*)(const DeviceVariant &);
// Pairs a bit position in a row's flags list with the accessor that must report it.
struct FlagCheck
{
    int flag;
    const char *name;
    FlagOp op;
};

// Flags 2, 10 and 16 to 19 have no accessor here, so those listed bits go unchecked.
const FlagCheck FlagOps[] = {
    {0, "HasFuelSensor", &PrvOrvelProperties::HasFuelSensor},
    {1, "HasAnalogInput", &PrvOrvelProperties::HasAnalogInput},
    {3, "CanReadRecorderSms", &PrvOrvelProperties::CanReadRecorderSms},
    {4, "CanReadRecorderGprs", &PrvOrvelProperties::CanReadRecorderGprs},
    {5, "CanArmAlarm", &PrvOrvelProperties::CanArmAlarm},
    {6, "HasOutput1", &PrvOrvelProperties::HasOutput1},
    {7, "HasOutput2", &PrvOrvelProperties::HasOutput2},
    {8, "CanCall", &PrvOrvelProperties::CanCall},
    {9, "CanConfigure", &PrvOrvelProperties::CanConfigure},
    {11, "HasTemperature", &PrvOrvelProperties::HasTemperature},
    {12, "HasDriverId", &PrvOrvelProperties::HasDriverId},
    {13, "HasSupplyVoltage", &PrvOrvelProperties::HasSupplyVoltage},
    {14, "CanMonitor", &PrvOrvelProperties::CanMonitor},
    {15, "CanQueryPosition", &PrvOrvelProperties::CanQueryPosition},
    {20, "HasRecorder", &PrvOrvelProperties::HasRecorder},
    {21, "CanSleep", &PrvOrvelProperties::CanSleep},
};

TEST(PrvOrvelProperties, EveryRowHasItsCapabilities)
{
    ASSERT_EQ(std::size(Rows), size_t(PrvOrvelProperties::RowCount));
    for (int i = 0; i < int(std::size(Rows)); ++i) {
        const VariantRow &row = Rows[i];
        SCOPED_TRACE(row.name);

        DeviceVariant h;
        // Rows with a version are reached by their device code, DEVADUZ by code 0, and the last
        // row only through GetUnknownIndex.
        if (row.version >= 0) {
            // The device code finds this very row.
            PrvOrvelProperties::FindByCode(h, uint32_t(row.version * 10000 + row.kind));
        } else {
            PrvOrvelProperties::GetUnknownIndex(h);
        }
        ASSERT_EQ(h.index, i);

        const uint32_t flags = parseBits(row.flags);
        for (const FlagCheck &f : FlagOps)
            EXPECT_EQ(f.op(h), bool(flags >> f.flag & 1u)) << f.name;

        const uint32_t inputs = parseBits(row.inputs);
        // Each of the 32 inputs is checked as a mask of its single bit.
        for (int n = 0; n < 32; ++n)
            EXPECT_EQ(PrvOrvelProperties::SupportsInputs(h, 1u << n), bool(inputs >> n & 1u)) << "input " << n;

        // Kinds 200 and 400 read as GPRS and 100 and 300 as SMS; DEVADUZ and the unknown row, with
        // no letter set, are neither.
        EXPECT_EQ(PrvOrvelProperties::IsGprs(h), row.kind == 200 || row.kind == 400);
        EXPECT_EQ(PrvOrvelProperties::IsSms(h), row.kind == 100 || row.kind == 300);
    }
}

TEST(PrvOrvelProperties, DeviceCodesFindTheirRows)
{
    // 1030100 finds SMS-1.03 at 33, 1500300 finds SMS-1.50s at 36, and 1040200, a GPRS version
    // absent from the table, falls to the unknown row 40.
    struct Case { uint32_t code; int row; } cases[] = {
        {1030200, 0}, {1030400, 19}, {1030100, 33},
        {1500300, 36}, {1500100, 35},
        {0, 39}, {1040200, 40}, {13000200, 18},
        {0xFFFFFFFFu, 40}, // a negative code from the server, taken as unsigned
    };
    for (const Case &c : cases) {
        DeviceVariant h;
        // Set beforehand to show that FindByCode writes only the index.
        h.letter = 'S';
        PrvOrvelProperties::FindByCode(h, c.code);
        EXPECT_EQ(h.index, c.row) << c.code;
        EXPECT_EQ(h.letter, 'S') << "the lookup keeps the letter";
    }
}

// Letter 'G' makes any row read as GPRS, even DEVADUZ, but on an SMS row IsSms stays true as well;
// GetUnknownIndex moves the index to 40 and keeps the letter.
TEST(PrvOrvelProperties, TypeLetterOverridesTheKind)
{
    DeviceVariant h;
    EXPECT_EQ(h.letter, 0);
    EXPECT_FALSE(PrvOrvelProperties::IsGprs(h));
    EXPECT_FALSE(PrvOrvelProperties::IsSms(h));

    PrvOrvelProperties::FindByCode(h, 0); // DEVADUZ
    EXPECT_FALSE(PrvOrvelProperties::IsGprs(h));
    EXPECT_FALSE(PrvOrvelProperties::IsSms(h));
    PrvOrvelProperties::SetTypeLetter(h, 'G');
    EXPECT_TRUE(PrvOrvelProperties::IsGprs(h));
    EXPECT_FALSE(PrvOrvelProperties::IsSms(h));

    DeviceVariant sms;
    PrvOrvelProperties::FindByCode(sms, 1000100); // SMS-1.00
    PrvOrvelProperties::SetTypeLetter(sms, 'G');
    EXPECT_TRUE(PrvOrvelProperties::IsGprs(sms));
    EXPECT_TRUE(PrvOrvelProperties::IsSms(sms));

    PrvOrvelProperties::GetUnknownIndex(sms);
    EXPECT_EQ(sms.index, 40);
    EXPECT_EQ(sms.letter, 'G');
}

// An index above or below the table reads as having no capability at all.
TEST(PrvOrvelProperties, HandleOutsideTheTableReadsAsUnknown)
{
    DeviceVariant h;
    h.index = 1000;
    EXPECT_FALSE(PrvOrvelProperties::HasRecorder(h));
    EXPECT_FALSE(PrvOrvelProperties::SupportsInputs(h, 0xFFFFFFFFu));
    h.index = -3;
    EXPECT_FALSE(PrvOrvelProperties::IsGprs(h));
}

TEST(PrvOrvelProperties, AlarmInputs)
{
    const int alarmInputs[] = {0, 1, 2, 3, 4, 7, 18, 19};
    for (int n = 0; n < 32; ++n) {
        const bool alarm = std::find(std::begin(alarmInputs), std::end(alarmInputs), n) != std::end(alarmInputs);
        // Only these single-bit masks are checked; combined masks are not.
        EXPECT_EQ(PrvOrvelProperties::IsAlarmInputMask(1u << n), alarm) << n;
    }
}

// ---- firmware version text ----

QString dated(const char *versions, const char *y, const char *m, const char *d)
{
    // The date separator is the system's; in the C locale it is '/'.
    const QString sep = TextUtil::FormatDateTimePattern(QStringLiteral("yyyy/mm/dd"), 39777).mid(4, 1);
    // The 39777 is the day serial that DecodesBcd pairs with 2008/11/25, and mid(4, 1) takes the
    // character that follows the four-digit year.
    return QString::fromLatin1(versions) + QLatin1Char(' ') + QLatin1String(y) + sep + QLatin1String(m) + sep + QLatin1String(d);
}

TEST(DeviceVersion, FormatsTheVersionBlock)
{
    // The 22 hex digits are 11 bytes: 0x13 reads "1.3", the pairs 01 20, 02 05 and 00 07 read
    // "1.20", "2.05" and "0.07", and 20 08, 11 and 25 give the date.
    const QString line = dated("1.3-1.20-2.05-0.07", "2008", "11", "25");
    struct Case { const char *text; QString expected; } cases[] = {
        {"1301200205000720081125", line},
        {"1301200205000720081125ab", line},           // bytes past the 11th are ignored
        {"1301200205000720081125AB", line},
        {"1301200205000720081125a", QStringLiteral("?")}, // odd length
        {"13012002050007200811G5", QStringLiteral("?")},  // not hexadecimal
        {"G301200205000720081125", QStringLiteral("?")},
        {"130120020500072008112", QStringLiteral("?")},   // 21 characters
        {"", QStringLiteral("?")},
        {"0000000000000020081125", dated("0.0-0.00-0.00-0.00", "2008", "11", "25")},
        {"1301200205000720081325", QStringLiteral("?")},  // month 13
        {"1301200205000720080025", QStringLiteral("?")},  // month 0
        {"1301200205000720080431", QStringLiteral("?")},  // 31 April
        {"1301200205000700000101", QStringLiteral("?")},  // year 0
        {"0000000000000018991230", QStringLiteral("?")},  // nothing: zero versions, no date
        {"0000000000000018991231", dated("0.0-0.00-0.00-0.00", "1899", "12", "31")},
        {"1A1A000000000020081125", dated("1.10-20.00-0.00-0.00", "2008", "11", "25")},
    };
    // Any malformed input, an impossible date, or all-zero versions with the date 1899/12/30 gives
    // "?"; 0x1A reads as the nibbles 1 and 10, hence "1.10", and 1A 00 as "20.00".
    for (const Case &c : cases)
        EXPECT_EQ(DeviceVersion::FormatVersionText(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST(DeviceVersion, DecodesBcd)
{
    // Each nibble counts without a digit check: 0x1A is 1 * 10 + 10 = 20.
    EXPECT_EQ(DeviceVersion::BcdToInt(0x1A), 20);
    EXPECT_EQ(DeviceVersion::BcdToInt(0x99), 99);

    const std::vector<uint8_t> block = {0x13, 0x01, 0x20, 0x02, 0x05, 0x00, 0x07, 0x20, 0x08, 0x11, 0x25};
    int v2 = 0;
    double date = 0;
    // Null outputs are skipped; the second version comes from bytes 0x01 and 0x20 as 120.
    ASSERT_TRUE(DeviceVersion::DecodeVersionBlock(block, nullptr, &v2, nullptr, nullptr, &date));
    EXPECT_EQ(v2, 120);
    EXPECT_DOUBLE_EQ(date, 39777.0);
    // Ten bytes, one short of the block, make decoding fail.
    EXPECT_FALSE(DeviceVersion::DecodeVersionBlock(std::vector<uint8_t>(block.begin(), block.end() - 1),
                                                   nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(DeviceVersion::FormatVersionBlock({}), QStringLiteral("?"));
}

} // namespace
