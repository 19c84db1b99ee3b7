// The alarm-rules document: reading CONFIG answers into the rule state,
// writing the CHECK element, the round trip through the server's shape
// (MESSAGING beside CHECK), the typing filters and the destination points.
#include "reports/AlarmRules.h"

#include "common/SXMLParcer.h"
#include "common/TextUtil.h"
#include "records/PrvOrvelProperties.h"
#include "tests/support/EnteredTexts.h"

#include <QSet>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace {

// A unit that has every input (the company editor has no variant at all).
DeviceVariant allInputs()
{
    DeviceVariant v;
    PrvOrvelProperties::FindByCode(v, 1200200); // a GPRS unit
    return v;
}

// Builds the smallest CONFIG answer for one object. For example, objectAnswer(7,
// "<CHECK></CHECK>") gives <CONFIG><ITEMS><OBJID>7</OBJID><CHECK></CHECK></ITEMS></CONFIG>.
QByteArray objectAnswer(int id, const QByteArray &inner)
{
    return "<CONFIG><ITEMS><OBJID>" + QByteArray::number(id) + "</OBJID>" + inner + "</ITEMS></CONFIG>";
}

// The server keeps MESSAGING beside CHECK: the shape a written document
// comes back in.
QByteArray asStored(int id, const QString &written)
{
    // Only the first MESSAGING start tag and the first end tag are searched for. In the texts
    // Write produces here, MESSAGING stands last inside CHECK, so cutting it out and appending it
    // after CHECK makes the two siblings. For example,
    // <CHECK><ALARM></ALARM><MESSAGING>m</MESSAGING></CHECK> becomes
    // <CHECK><ALARM></ALARM></CHECK><MESSAGING>m</MESSAGING>.
    QByteArray check = written.toUtf8();
    const qsizetype from = check.indexOf("<MESSAGING>");
    const qsizetype to = check.indexOf("</MESSAGING>") + qsizetype(strlen("</MESSAGING>"));
    QByteArray messaging;
    // With no MESSAGING, from is -1 and the written text is passed on unchanged; the value of to
    // is then not used.
    if (from >= 0) {
        messaging = check.mid(from, to - from);
        check.remove(from, to - from);
    }
    return objectAnswer(id, check + messaging);
}

uint32_t availableAlarmDefaults(const AlarmRules &r)
{
    // This is the alarm mask the reader is expected to fall back to: bit i is set only where the
    // unit has input i and PrvOrvelProperties counts bit i as an alarm input. Because 1u << i is
    // used, InputCount can be at most 32.
    uint32_t m = 0;
    for (int i = 0; i < AlarmRules::InputCount; ++i)
        if (r.available[size_t(i)] && PrvOrvelProperties::IsAlarmInputMask(1u << i))
            m |= 1u << i;
    return m;
}

} // namespace

// Written rules read back give the same rules, and writing them again gives
// the same text: a table of rule documents.
TEST(AlarmRulesDocument, RoundTripTable)
{
    const DeviceVariant variant = allInputs();
    // The masks are hex byte pairs, lowest byte first. In "01000800", the first pair 01 is input 0
    // and the third pair 08 is bit 3 of byte 2, which is input 19 (see the write test below). D is
    // the zone size in metres: positive for an exit zone and negative for an entry zone.
    const struct
    {
        const char *legend;
        const char *check; // a CHECK element as the editor writes it
    } cases[] = {
        {"empty sections",
         "<CHECK><ALARM><EVENT><NAME>ALARM: EVENT</NAME><VALUE>00000000</VALUE></EVENT></ALARM><WARNING><EVENT><NAME>"
         "WARNING: EVENT</NAME><VALUE>00000000</VALUE></EVENT></WARNING><NONE></NONE><MESSAGING></MESSAGING></CHECK>"},
        {"inputs, speed alarm, points of each kind, recipients",
         "<CHECK><ALARM><EVENT><NAME>ALARM: EVENT</NAME><VALUE>01000800</VALUE></EVENT><SPEED><NAME>ALARM: SPEED</NAME>"
         "<VALUE>90</VALUE></SPEED><POINT><NAME>Baza Żerań &#38; magazyn</NAME><X>21000000</X><Y>52290000</Y><D>-500"
         "</D></POINT></ALARM><WARNING><EVENT><NAME>WARNING: EVENT</NAME><VALUE>02000000</VALUE></EVENT><POINT><NAME>"
         "WARNING: ZONE_OUT</NAME><X>-1</X><Y>0</Y><D>10000</D></POINT></WARNING><NONE><POINT><NAME>WARNING: ZONE_IN"
         "</NAME><X>20950000</X><Y>52170000</Y><D>0</D></POINT></NONE><MESSAGING><MSG><MSGDEST>jan_k-1@firma.pl"
         "</MSGDEST><MSGTYPE>E</MSGTYPE><ONACTION>AW</ONACTION></MSG><MSG><MSGDEST>+48600100101</MSGDEST><MSGTYPE>S"
         "</MSGTYPE><ONACTION>A</ONACTION></MSG><MSG><MSGDEST>600200300</MSGDEST><MSGTYPE>S</MSGTYPE><ONACTION>W"
         "</ONACTION></MSG></MESSAGING></CHECK>"},
        {"speed warning after the points",
         "<CHECK><ALARM><EVENT><NAME>ALARM: EVENT</NAME><VALUE>00000000</VALUE></EVENT></ALARM><WARNING><EVENT><NAME>"
         "WARNING: EVENT</NAME><VALUE>FFFFFF00</VALUE></EVENT><POINT><NAME>&#60;Brama&#62;</NAME><X>1</X><Y>2</Y><D>3"
         "</D></POINT><SPEED><NAME>WARNING: SPEED</NAME><VALUE>120</VALUE></SPEED></WARNING><NONE></NONE><MESSAGING>"
         "</MESSAGING></CHECK>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        AlarmRules rules;
        // The object id passed in must equal OBJID, or the ITEMS is skipped; asStored rebuilds the
        // shape the server keeps before reading.
        const auto result = AlarmRulesDocument::Read(rules, asStored(7, QString::fromUtf8(c.check)), 7, &variant);
        EXPECT_EQ(result.outcome, AlarmRulesDocument::ReadOutcome::Read);
        EXPECT_TRUE(result.checkSeen);
        const QString written = AlarmRulesDocument::Write(rules);
        // The writer writes '<' and '&' as numeric references but writes '>' as it is, so the
        // expected text turns &#62; into '>' before comparing.
        EXPECT_EQ(written.toStdString(), QString::fromUtf8(c.check).replace(QStringLiteral("&#62;"), QStringLiteral(">")).toStdString());
        AlarmRules again;
        // A second read of the written text must give equal rules and the same text again, so one
        // read and write pass reaches a fixed point.
        AlarmRulesDocument::Read(again, asStored(7, written), 7, &variant);
        EXPECT_EQ(again, rules);
        EXPECT_EQ(AlarmRulesDocument::Write(again), written);
    }
}

TEST(AlarmRulesDocument, ReadingDefaultsAndSkips)
{
    const DeviceVariant variant = allInputs();
    const struct
    {
        const char *legend;
        QByteArray answer;
        bool alarmDefaults; // available alarm inputs on alarm, all else none
        AlarmRulesDocument::ReadOutcome outcome;
    } cases[] = {
        {"empty answer", "", true, AlarmRulesDocument::ReadOutcome::Empty},
        {"another object's ITEMS", objectAnswer(8, "<CHECK></CHECK><MESSAGING><MSG><MSGDEST>1</MSGDEST><MSGTYPE>S"
                                                  "</MSGTYPE><ONACTION>A</ONACTION></MSG></MESSAGING>"),
         true, AlarmRulesDocument::ReadOutcome::Read},
        {"matching OBJID without CHECK", objectAnswer(7, ""), true, AlarmRulesDocument::ReadOutcome::Read},
        {"empty CHECK: every input none", objectAnswer(7, "<CHECK></CHECK>"), false,
         AlarmRulesDocument::ReadOutcome::Read},
        {"not XML", "<CONFIG><ITEMS>", true, AlarmRulesDocument::ReadOutcome::Unreadable},
        {"other top element", "<OK/>", true, AlarmRulesDocument::ReadOutcome::Unreadable},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        // The rules are first filled with leftovers (a speed, a point, a recipient), so each case
        // shows that Read resets every field, even when the answer is empty, unreadable or belongs
        // to another object.
        AlarmRules rules;
        rules.speedLimit = QStringLiteral("50");
        rules.speedMode = RuleMode::Alarm;
        rules.points.append(PointDesc{});
        rules.sms[0].destination = QStringLiteral("leftover");
        const auto result = AlarmRulesDocument::Read(rules, c.answer, 7, &variant);
        EXPECT_EQ(result.outcome, c.outcome);
        // The alarm mask falls back to the unit's available alarm inputs unless a CHECK of the
        // object is seen. An empty CHECK means every input is none. OBJID 8's recipients are
        // ignored as well, so sms[0] stays empty.
        EXPECT_EQ(rules.Mask(RuleMode::Alarm), c.alarmDefaults ? availableAlarmDefaults(rules) : 0u);
        EXPECT_EQ(rules.Mask(RuleMode::Warning), 0u);
        EXPECT_EQ(rules.speedMode, RuleMode::None);
        EXPECT_TRUE(rules.speedLimit.isEmpty());
        EXPECT_TRUE(rules.points.isEmpty());
        EXPECT_EQ(rules.sms[0], Recipient{});
    }
}

TEST(AlarmRulesDocument, ReadingSections)
{
    const DeviceVariant variant = allInputs();
    // Worked rows: "03000000" for alarm together with "01000000" for warning leaves alarm 2 and
    // warning 1, because input 0 goes to the warning. "01zz0000" keeps the 01 read before the bad
    // pair. Seven hex digits set nothing, and the fourth byte (bits 24-31) never reaches the mask.
    const struct
    {
        const char *legend;
        const char *check;
        // Masks are the inputs' bits after the read; points is how many points were taken before
        // anything ended the reading.
        uint32_t alarm;
        uint32_t warning;
        int points;
        RuleMode speed;
        const char *limit;
    } cases[] = {
        {"input 0", "<ALARM><EVENT><VALUE>01000000</VALUE></EVENT></ALARM>", 1, 0, 0, RuleMode::None, ""},
        {"odd length sets nothing", "<ALARM><EVENT><VALUE>0100000</VALUE></EVENT></ALARM>", 0, 0, 0, RuleMode::None,
         ""},
        {"stops at a bad pair, keeps the bytes before it", "<ALARM><EVENT><VALUE>01zz0000</VALUE></EVENT></ALARM>", 1, 0, 0, RuleMode::None, ""},
        {"lower case digits", "<ALARM><EVENT><VALUE>ff000000</VALUE></EVENT></ALARM>", 0xFF, 0, 0, RuleMode::None, ""},
        {"bits 24-31 ignored", "<ALARM><EVENT><VALUE>000000FF</VALUE></EVENT></ALARM>", 0, 0, 0, RuleMode::None, ""},
        {"warning wins over alarm",
         "<ALARM><EVENT><VALUE>03000000</VALUE></EVENT></ALARM><WARNING><EVENT><VALUE>01000000</VALUE></EVENT>"
         "</WARNING>",
         2, 1, 0, RuleMode::None, ""},
        {"speed in NONE is a warning", "<NONE><SPEED><VALUE>0120</VALUE></SPEED></NONE>", 0, 0, 0, RuleMode::Warning,
         "120"},
        {"empty speed VALUE ends the CHECK",
         "<ALARM><POINT><X>1</X><Y>2</Y><D>3</D></POINT><SPEED><VALUE></VALUE></SPEED><POINT><X>1</X><Y>2</Y><D>3</D>"
         "</POINT></ALARM><WARNING><EVENT><VALUE>01000000</VALUE></EVENT></WARNING>",
         0, 0, 1, RuleMode::None, ""},
        {"point without D ends the CHECK",
         "<WARNING><POINT><X>1</X><Y>2</Y><D>3</D></POINT><POINT><X>1</X><Y>2</Y></POINT></WARNING>", 0, 0, 1,
         RuleMode::None, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        AlarmRules rules;
        // For the empty speed VALUE row, reading stops at the speed: the second point and the
        // whole WARNING section are never seen. That leaves one point and no warning mask, even
        // though WARNING names input 0. A speed in NONE counts as a warning, and "0120" is kept as
        // "120".
        AlarmRulesDocument::Read(rules, objectAnswer(7, QByteArray("<CHECK>") + c.check + "</CHECK>"), 7, &variant);
        EXPECT_EQ(rules.Mask(RuleMode::Alarm), c.alarm);
        EXPECT_EQ(rules.Mask(RuleMode::Warning), c.warning);
        EXPECT_EQ(rules.points.size(), c.points);
        EXPECT_EQ(rules.speedMode, c.speed);
        EXPECT_EQ(rules.speedLimit, QString::fromLatin1(c.limit));
    }
}

TEST(AlarmRulesDocument, RecipientsAreTakenAsTheServerKeepsThem)
{
    // No variant is passed; the assertions here check only the recipients.
    AlarmRules rules;
    // E messages fill the email slots and S messages fill the sms slots in order. A MSG without
    // MSGTYPE is skipped. ONACTION letters set the flags in any order ("WA" sets both), and a
    // missing ONACTION sets neither. Destinations are kept as stored, with blanks and dashes.
    const QByteArray answer = objectAnswer(
        7, "<MESSAGING>"
           "<MSG><MSGDEST>jan_kowalski-biuro@firma.pl</MSGDEST><MSGTYPE>E</MSGTYPE><ONACTION>WA</ONACTION></MSG>"
           "<MSG><MSGDEST>+48 600-100-101</MSGDEST><MSGTYPE>S</MSGTYPE></MSG>"
           "<MSG><MSGDEST>2</MSGDEST><MSGTYPE>S</MSGTYPE><ONACTION>W</ONACTION></MSG>"
           "<MSG><MSGDEST>3</MSGDEST><MSGTYPE>S</MSGTYPE><ONACTION>A</ONACTION></MSG>"
           "<MSG><MSGDEST>ignored</MSGDEST></MSG>"
           "</MESSAGING>");
    AlarmRulesDocument::Read(rules, answer, 7, nullptr);
    // Recipient's fields are destination, then the alarm flag, then the warning flag; "W" alone
    // gives {dest, false, true}.
    EXPECT_EQ(rules.email[0], (Recipient{QStringLiteral("jan_kowalski-biuro@firma.pl"), true, true}));
    EXPECT_EQ(rules.sms[0], (Recipient{QStringLiteral("+48 600-100-101"), false, false}));
    // Recipient 2 is the second S message as it stands: the third one is
    // kept in the document only, it neither replaces the second nor gives
    // it its alarm flag.
    EXPECT_EQ(rules.sms[1], (Recipient{QStringLiteral("2"), false, true}));
}

TEST(AlarmRulesDocument, CompanyDocumentAndDefaultsButton)
{
    AlarmRules rules;
    rules.inputs[3] = RuleMode::Warning;
    // With object id -1 and COMPANYID, the company's CHECK is read instead of an object's. Its
    // mask of 02000000 replaces the warning set on input 3 beforehand, so only input 1 is alarm.
    AlarmRulesDocument::Read(rules, "<CONFIG><ITEMS><COMPANYID>0</COMPANYID><CHECK><ALARM><EVENT><VALUE>02000000</VALUE>"
                                    "</EVENT></ALARM></CHECK></ITEMS></CONFIG>",
                             -1, nullptr);
    EXPECT_EQ(rules.Mask(RuleMode::Alarm), 2u);
    EXPECT_EQ(rules.Mask(RuleMode::Warning), 0u);
    rules.inputsWritten = false;
    // With inputsWritten false, Write leaves out the EVENT masks; defaults then reduces the whole
    // output to an empty CHECK.
    EXPECT_FALSE(AlarmRulesDocument::Write(rules).contains(QStringLiteral("<EVENT>")));
    rules.defaults = true;
    EXPECT_EQ(AlarmRulesDocument::Write(rules), QStringLiteral("<CHECK></CHECK>"));
}

TEST(AlarmRulesDocument, WrittenPiecesAndRecipients)
{
    AlarmRules rules;
    rules.inputsWritten = false;
    rules.speedMode = RuleMode::Alarm;
    rules.speedLimit = QStringLiteral("0120");
    rules.sms[0] = {QStringLiteral("600"), false, false};   // no flag: not written
    rules.sms[1] = {QString(), true, true};                 // no destination: not written
    rules.email[1] = {QStringLiteral("a@b.pl"), false, true};
    // The ALARM section holds only the speed, written as typed ("0120"). WARNING and NONE are
    // written even when empty. A recipient is written only when it has a destination and at least
    // one flag, so only email[1] appears, with ONACTION W.
    EXPECT_EQ(AlarmRulesDocument::Write(rules),
              QStringLiteral("<CHECK><ALARM><SPEED><NAME>ALARM: SPEED</NAME><VALUE>0120</VALUE></SPEED></ALARM>"
                             "<WARNING></WARNING><NONE></NONE><MESSAGING><MSG><MSGDEST>a@b.pl</MSGDEST><MSGTYPE>E"
                             "</MSGTYPE><ONACTION>W</ONACTION></MSG></MESSAGING></CHECK>"));
    rules.inputsWritten = true;
    rules.inputs[0] = RuleMode::Alarm;
    rules.inputs[19] = RuleMode::Alarm;
    // Input 0 sets bit 0 of the first byte (01), and input 19 sets bit 3 of the third byte (08),
    // which gives 01000800.
    EXPECT_TRUE(AlarmRulesDocument::Write(rules).contains(QStringLiteral("<VALUE>01000800</VALUE>")));
}

TEST(AlarmRulesDocument, SpeedLimitMissingBlocksWriting)
{
    AlarmRules rules;
    // SpeedLimitMissing is true only while a speed mode other than None is chosen and the limit
    // text is empty; the editor checks it before writing.
    EXPECT_FALSE(AlarmRulesDocument::SpeedLimitMissing(rules));
    rules.speedMode = RuleMode::Warning;
    EXPECT_TRUE(AlarmRulesDocument::SpeedLimitMissing(rules));
    rules.speedLimit = QStringLiteral("80");
    EXPECT_FALSE(AlarmRulesDocument::SpeedLimitMissing(rules));
}

TEST(AlarmRulesDocument, EmailCheckedAsAWhole)
{
    const struct
    {
        const char *address;
        bool valid;
    } cases[] = {
        {"jan.kowalski@firma.pl", true}, {"jan_k-1+x@sub.firma.com.pl", true}, {"a@b", false},
        {"jan kowalski@firma.pl", false}, {"@firma.pl", false},           {"jan@@firma.pl", false},
        {"jan..k@firma.pl", false},      {".jan@firma.pl", false},        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AlarmRulesDocument::IsValidEmail(QString::fromLatin1(c.address)), c.valid) << c.address;
}

TEST(AlarmRulesDocument, TypingFilters)
{
    using AlarmRulesDocument::FilterDigits;
    using AlarmRulesDocument::FilterPhone;
    // FilterPhone keeps digits and a '+' only as the first character, and moves the caret with the
    // text kept. In "4+8" with the caret at 2, after the '+', the dropped '+' stands before the
    // caret, so the caret moves back to 1.
    auto f = FilterPhone(QStringLiteral("+48 600-1+0"), 11);
    EXPECT_EQ(f.text, QStringLiteral("+4860010"));
    EXPECT_EQ(f.caret, 8);
    f = FilterPhone(QStringLiteral("4+8"), 2);
    EXPECT_EQ(f.text, QStringLiteral("48"));
    EXPECT_EQ(f.caret, 1);
    // FilterDigits drops the minus sign; the caret at 0 has nothing removed before it, so it stays
    // at 0.
    f = FilterDigits(QStringLiteral("-120"), 0);
    EXPECT_EQ(f.text, QStringLiteral("120"));
    EXPECT_EQ(f.caret, 0);
}

TEST(DestinationPoints, AddChangeDelete)
{
    QList<PointDesc> list;
    // DestinationPoints edits the list it is given, so every change shows in list. Add returns no
    // value on success and an error text when it refuses.
    DestinationPoints points(list);
    const struct
    {
        const char *legend;
        const char *distance;
        int zone;
        int kind;
        int32_t D;
        char letter;
    } adds[] = {
        {"exit alarm", "10", 0, 0, 10000, 'A'},
        {"entry warning", "10", 1, 1, -10000, 'W'},
        {"no choice: entry, none", "2.5", -1, -1, -2500, 'N'},
    };
    for (const auto &a : adds) {
        SCOPED_TRACE(a.legend);
        // The fields are the distance in km as typed, the zone index (0 exit, 1 entry, -1 none,
        // which counts as entry), the kind index (0 'A', 1 'W', other values 'N') and the name.
        // For example, "2.5" with no zone gives -2500.
        EXPECT_FALSE(points.Add(MapPoint(21000000, 52200000), {QString::fromLatin1(a.distance), a.zone, a.kind,
                                                               QStringLiteral("P")}));
        EXPECT_EQ(list.last().D, a.D);
        EXPECT_EQ(list.last().kind, a.letter);
    }
    // DistanceText shows |D| / 1000 in km, with the sign (the zone kind) dropped: -2500 gives "2.5
    // km.".
    EXPECT_EQ(DestinationPoints::DistanceText(10000), QStringLiteral("10 km."));
    EXPECT_EQ(DestinationPoints::DistanceText(-2500), QStringLiteral("2.5 km."));

    // A distance that is no number adds nothing and says why.
    const qsizetype before = list.size();
    // "2,5" is refused because a comma is not taken as the decimal sign.
    const auto error = points.Add(MapPoint(1, 2), {QStringLiteral("2,5"), 0, 0, QString()});
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->isEmpty());
    EXPECT_EQ(list.size(), before);

    // Change rewrites the point of the row in place; a bad distance changes nothing.
    EXPECT_FALSE(points.Change(2, MapPoint(5, 6), {QStringLiteral("1"), 0, 2, QStringLiteral("Nowy")}));
    EXPECT_EQ(list[1], (PointDesc{5, 6, 1000, 'N', QStringLiteral("Nowy")}));
    EXPECT_TRUE(points.Change(2, MapPoint(7, 8), {QStringLiteral("x"), 0, 2, QStringLiteral("Inny")}).has_value());
    EXPECT_EQ(list[1].name, QStringLiteral("Nowy"));
    EXPECT_FALSE(points.Change(99, MapPoint(7, 8), {QStringLiteral("1"), 0, 2, QString()}));

    // The row's fields show the point again.
    const auto fields = DestinationPoints::FieldsOf(list[1]);
    EXPECT_EQ(fields.distanceKm, QStringLiteral("1"));
    EXPECT_EQ(fields.zoneIndex, 0);
    EXPECT_EQ(fields.kindIndex, 2);

    // Deleting row 1 removes list[0], so the changed point "Nowy" moves to the front. Rows 0 and
    // size+1 are refused.
    EXPECT_TRUE(points.Delete(1));
    EXPECT_EQ(list.first().name, QStringLiteral("Nowy"));
    EXPECT_FALSE(points.Delete(0));
    EXPECT_FALSE(points.Delete(int(list.size()) + 1));
    // Deleting row 1 until the list is empty shows that Delete on an empty list returns false.
    while (!list.isEmpty())
        points.Delete(1);
    EXPECT_FALSE(points.Delete(1));
}

// The zone size takes only what a point keeps: whole metres (a text in
// metres is not cut by the product's rounding), and an exit zone of at
// least a metre, since D = 0 reads back as an entry zone.
TEST(DestinationPoints, ZoneSizesComeBackAsEnteredOrAreRefused)
{
    // From the table: "0.001" is 1 m. "1.005" gives 1005 even though the floating product is just
    // below it. Sizes under a metre or with a fraction of a metre are refused ("0.0004",
    // "0.0015"). "0" is taken for an entry zone or no zone, but refused for an exit zone. The
    // largest accepted size, 2147483.647, is the int32 maximum in metres. Negative sizes, a comma
    // and "1e300" are refused.
    const struct
    {
        const char *distance;
        int zone; // DestPointTypeBox: 0 "Wyjazd", 1 "Wjazd", -1 none chosen
        std::optional<int32_t> D;
    } cases[] = {
        {"10", 0, 10000},
        {"10", 1, -10000},
        {"0.001", 0, 1},
        {"1.005", 0, 1005}, // 1.005 * 1000 is 1004.9999999999999
        {"0", 1, 0},
        {"0", -1, 0},
        {"2147483.647", 0, 2147483647},
        {"2147483.647", 1, -2147483647},
        {"0", 0, std::nullopt},
        {"0.0004", 0, std::nullopt},
        {"0.0004", 1, std::nullopt},
        {"0.0015", 0, std::nullopt},
        {"-5", 0, std::nullopt},
        {"2147483.648", 0, std::nullopt},
        {"1e300", 1, std::nullopt},
        {"2,5", 0, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.distance) + " zone " + std::to_string(c.zone));
        QList<PointDesc> list;
        const auto error = DestinationPoints(list).Add(MapPoint(1, 2), {QString::fromLatin1(c.distance), c.zone, 0, QString()});
        // A refused size must leave the list empty and give a non-empty message.
        if (!c.D) {
            ASSERT_TRUE(error.has_value());
            EXPECT_FALSE(error->isEmpty());
            EXPECT_TRUE(list.isEmpty());
            continue;
        }
        ASSERT_FALSE(error.has_value()) << error->toStdString();
        ASSERT_EQ(list.size(), 1);
        EXPECT_EQ(list[0].D, *c.D);
    }
}

// Every number a user can type into the zone box, for an exit and an entry
// zone: refused with a message, or written, read back and shown again as
// the same size of the same kind of zone.
TEST(DestinationPoints, EveryTypedZoneSizeReadsBackAsTheSameZone)
{
    for (const EnteredTexts::Text &row : EnteredTexts::Numbers()) {
        for (int zone : {0, 1}) {
            SCOPED_TRACE(std::string(row.what) + (zone == 0 ? ", exit" : ", entry"));
            AlarmRules rules;
            // A refused text (a truthy error) is skipped. Each accepted one goes through Write,
            // the server's shape and Read, and must show the same zone kind and size.
            if (DestinationPoints(rules.points).Add(MapPoint(21000000, 52200000), {row.text, zone, 1, QStringLiteral("P")}))
                continue;
            AlarmRules back;
            AlarmRulesDocument::Read(back, asStored(7, AlarmRulesDocument::Write(rules)), 7, nullptr);
            ASSERT_EQ(back.points.size(), 1);
            const DestinationPoints::Fields shown = DestinationPoints::FieldsOf(back.points[0]);
            EXPECT_EQ(shown.zoneIndex, zone);
            // Compared as numbers, so a typed "10.0" and a shown "10" agree.
            EXPECT_EQ(TextUtil::ToFloat(shown.distanceKm), TextUtil::ToFloat(row.text));
        }
    }
}

// Of what the speed box's digit filter lets through, the limits the
// editor takes (SpeedLimitReadable) are the ones the reader takes back, and
// those come back as the same number; any other would end the reading of
// the rules at the limit and lose the points after it.
TEST(AlarmRulesDocument, SpeedLimitsTheReaderTakesBack)
{
    for (const EnteredTexts::Text &row : EnteredTexts::Numbers()) {
        SCOPED_TRACE(row.what);
        // Only what the speed box's digit filter lets through is tried, and an empty result is no
        // limit at all.
        const QString typed = AlarmRulesDocument::FilterDigits(row.text, 0).text;
        if (typed.isEmpty())
            continue;
        AlarmRules rules;
        rules.speedMode = RuleMode::Alarm;
        rules.speedLimit = typed;
        // The point is written after the SPEED in the ALARM section, so a limit the reader refuses
        // ends the reading before it and makes result.whole false.
        rules.points.append(PointDesc{1, 2, 3, 'A', QStringLiteral("za prędkością")});
        AlarmRules back;
        const auto result = AlarmRulesDocument::Read(back, asStored(7, AlarmRulesDocument::Write(rules)), 7, nullptr);
        const bool readable = AlarmRulesDocument::SpeedLimitReadable(typed);
        EXPECT_EQ(result.whole, readable);
        if (readable) {
            // Compared as numbers, since leading zeros are not kept by the reader ("0120" reads
            // back as "120").
            EXPECT_EQ(back.speedLimit.toLongLong(), typed.toLongLong());
            EXPECT_EQ(back.points.size(), 1);
        }
    }
    // A limit is readable up to the int range: 2147483647 is taken, while 2147483648 and eleven
    // digits are refused.
    EXPECT_TRUE(AlarmRulesDocument::SpeedLimitReadable(QStringLiteral("2147483647")));
    EXPECT_FALSE(AlarmRulesDocument::SpeedLimitReadable(QStringLiteral("2147483648")));
    EXPECT_FALSE(AlarmRulesDocument::SpeedLimitReadable(QStringLiteral("12345678901")));
}

// A reading that an error ends before the document's end says so; what was
// read before the error stays.
TEST(AlarmRulesDocument, AReadingEndedPartWayIsNotWhole)
{
    const QByteArray point = "<POINT><NAME>Baza</NAME><X>1</X><Y>2</Y><D>3</D></POINT>";
    const struct
    {
        const char *legend;
        QByteArray items;
        bool whole;
        int points; // read before the error
    } cases[] = {
        {"whole", "<CHECK><ALARM>" + point + "<SPEED><VALUE>90</VALUE></SPEED></ALARM><NONE>" + point + "</NONE></CHECK>",
         true, 2},
        {"eleven-digit speed", "<CHECK><ALARM>" + point + "<SPEED><VALUE>12345678901</VALUE></SPEED>" + point
                                   + "</ALARM></CHECK>",
         false, 1},
        {"speed one past the int range", "<CHECK><ALARM><SPEED><VALUE>2147483648</VALUE></SPEED>" + point
                                             + "</ALARM></CHECK>",
         false, 0},
        {"a blank in X", "<CHECK><WARNING>" + point + "<POINT><X>1 </X><Y>2</Y><D>3</D></POINT>" + point
                             + "</WARNING></CHECK>",
         false, 1},
        {"no D", "<CHECK><NONE><POINT><X>1</X><Y>2</Y></POINT>" + point + "</NONE></CHECK>", false, 0},
        {"an element where the name's text belongs",
         "<CHECK><ALARM><POINT><NAME><B>x</B></NAME><X>1</X><Y>2</Y><D>3</D></POINT>" + point + "</ALARM></CHECK>",
         false, 0},
        {"recipients that end the document", "<CHECK><ALARM>" + point + "</ALARM></CHECK><MESSAGING><MSG><MSGDEST><A/>"
                                                 "</MSGDEST></MSG></MESSAGING>",
         false, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        AlarmRules rules;
        const auto result = AlarmRulesDocument::Read(rules, objectAnswer(7, c.items), 7, nullptr);
        EXPECT_EQ(result.outcome, AlarmRulesDocument::ReadOutcome::Read);
        EXPECT_EQ(result.whole, c.whole);
        EXPECT_EQ(rules.points.size(), c.points);
    }
    AlarmRules rules;
    // An empty answer counts as whole, while XML cut off part way does not.
    EXPECT_TRUE(AlarmRulesDocument::Read(rules, QByteArray(), 7, nullptr).whole);
    EXPECT_FALSE(AlarmRulesDocument::Read(rules, "<CONFIG><ITEMS>", 7, nullptr).whole);
}

// Every text a user can enter, as a point's name and as a recipient's
// destination: the written rules are well-formed XML whatever the text (a
// strict reader takes them), and the text comes back as entered where the
// boxes take it whole (the carriage return of a line end is dropped by the
// escaper, as the line ends come back as line feeds).
TEST(AlarmRulesDocument, EveryEnteredTextIsWrittenWellFormedAndReadsBack)
{
    for (const EnteredTexts::Text &row : EnteredTexts::Texts(5000)) {
        if (row.text.isEmpty())
            continue; // an unnamed point is written with a name of its own
        SCOPED_TRACE(row.what);
        AlarmRules rules;
        // The point is of kind W, the sms has only its alarm flag and the email only its warning
        // flag, so each is written (a recipient needs a flag).
        rules.points.append(PointDesc{1, 2, 3, 'W', row.text});
        rules.sms[0] = {row.text, true, false};
        rules.email[0] = {row.text, false, true};
        const QString written = AlarmRulesDocument::Write(rules);
        // The written text must pass a strict QXmlStreamReader read to its end with no error.
        QXmlStreamReader strict(written);
        while (!strict.atEnd())
            strict.readNext();
        EXPECT_FALSE(strict.hasError()) << strict.errorString().toStdString();

        AlarmRules back;
        const auto result = AlarmRulesDocument::Read(back, asStored(7, written), 7, nullptr);
        EXPECT_EQ(result.outcome, AlarmRulesDocument::ReadOutcome::Read);
        EXPECT_TRUE(result.whole);
        EXPECT_EQ(back.points.size(), 1);
        if (back.points.size() != 1)
            continue;
        // The expected text has the characters XML cannot carry removed, and its carriage returns
        // dropped.
        const QString expected = XMLParcer::XmlCharsOnly(row.text).remove(QLatin1Char('\r'));
        EXPECT_EQ(back.points[0].name, expected);
        EXPECT_EQ(back.sms[0].destination, expected);
        EXPECT_EQ(back.email[0].destination, expected);
        // When KeepTypedText removes nothing, the name must come back as typed apart from carriage
        // returns.
        if (XMLParcer::KeepTypedText(row.text).removed == 0) {
            EXPECT_EQ(back.points[0].name, QString(row.text).remove(QLatin1Char('\r')));
        }
    }
}

// Written over the document as read: each change the user can make, and what
// the writing does with the parts around it (the CHECK written, exactly, and
// the parts it names as lost).
TEST(AlarmRulesDocument, ChangesAreWrittenOverTheDocumentAsRead)
{
    const DeviceVariant variant = allInputs();
    const QByteArray p1 = "<POINT><NAME>P1</NAME><X>1</X><Y>2</Y><D>3</D><RADIUS>20</RADIUS></POINT>";
    const QByteArray p2 = "<POINT><NAME>P2</NAME><X>4</X><Y>5</Y><D>-6</D></POINT>";
    const QByteArray speeds = "<CHECK><ALARM><SPEED><NAME>A</NAME><VALUE>090</VALUE><UNIT>km/h</UNIT></SPEED>" + p1
                              + "</ALARM><WARNING>" + p2 + "<SPEED><VALUE>70</VALUE></SPEED></WARNING></CHECK>";
    // Each row reads a document, makes one change, then expects Changed, the exact CHECK written
    // over the source and the list of lost parts.
    const struct
    {
        const char *legend;
        QByteArray items; // the ITEMS elements after CONFIG's start tag
        std::function<void(AlarmRules &)> change;
        const char *written;
        QStringList lost;
    } cases[] = {
        {"nothing changed: as read, texts, attributes and unknown elements with it",
         "<ITEMS><OBJID>7</OBJID><CHECK v=\"a&#34;b\"><X/><ALARM><POINT><NAME>&#60;1&#62; &#38; 2&#13;</NAME>"
         "<X>01</X><Y>2</Y><D>3</D></POINT></ALARM></CHECK><MESSAGING><NOTE/></MESSAGING></ITEMS>",
         [](AlarmRules &) {},
         "<CHECK v=\"a&#34;b\"><X></X><ALARM><POINT><NAME>&#60;1> &#38; 2&#13;</NAME><X>01</X><Y>2</Y><D>3</D>"
         "</POINT></ALARM><MESSAGING><NOTE></NOTE></MESSAGING></CHECK>",
         {}},
        {"nothing changed: an entity of the document's own written as the text it stands for",
         "<ITEMS><OBJID>7</OBJID><CHECK><ALARM><POINT><NAME>&e; 2</NAME><X>1</X><Y>2</Y><D>3</D></POINT></ALARM>"
         "</CHECK></ITEMS>",
         [](AlarmRules &) {},
         "<CHECK><ALARM><POINT><NAME>Baza 2</NAME><X>1</X><Y>2</Y><D>3</D></POINT></ALARM></CHECK>", {}},
        {"a row changed: its bit moves, bits 24-31 and an input in both masks stay",
         "<ITEMS><OBJID>7</OBJID><CHECK><ALARM><EVENT><VALUE>9F000CFF</VALUE></EVENT></ALARM><WARNING><EVENT>"
         "<VALUE>01000080</VALUE></EVENT></WARNING></CHECK></ITEMS>",
         [](AlarmRules &r) { r.inputs[1] = RuleMode::Warning; },
         "<CHECK><ALARM><EVENT><VALUE>9D000CFF</VALUE></EVENT></ALARM><WARNING><EVENT><VALUE>03000080</VALUE></EVENT>"
         "</WARNING></CHECK>",
         {}},
        {"a row set to alarm without an alarm mask: the section and its mask are made",
         "<ITEMS><OBJID>7</OBJID><CHECK><WARNING><EVENT><VALUE>01000000</VALUE></EVENT></WARNING></CHECK></ITEMS>",
         [](AlarmRules &r) { r.inputs[0] = RuleMode::Alarm; },
         "<CHECK><ALARM><EVENT><NAME>ALARM: EVENT</NAME><VALUE>01000000</VALUE></EVENT></ALARM><WARNING><EVENT>"
         "<VALUE>00000000</VALUE></EVENT></WARNING></CHECK>",
         {}},
        {"rows that show the unit's defaults (no CHECK of the object seen) are all written with a change",
         "<ITEMS><COMPANYID>0</COMPANYID><CHECK><ALARM><EVENT><VALUE>000000FF</VALUE></EVENT>" + p2
             + "</ALARM></CHECK></ITEMS>",
         [](AlarmRules &r) { r.points[0].name = QStringLiteral("Q"); },
         "<CHECK><ALARM><EVENT><VALUE>990008FF</VALUE></EVENT><POINT><NAME>Q</NAME><X>4</X><Y>5</Y><D>-6</D></POINT>"
         "</ALARM><WARNING><EVENT><NAME>WARNING: EVENT</NAME><VALUE>00000000</VALUE></EVENT></WARNING></CHECK>",
         {}},
        {"a row set to none: cleared in every mask that has it",
         "<ITEMS><OBJID>7</OBJID><CHECK><ALARM><EVENT><VALUE>01000000</VALUE></EVENT><EVENT><VALUE>02000000</VALUE>"
         "</EVENT></ALARM></CHECK></ITEMS>",
         [](AlarmRules &r) { r.inputs[1] = RuleMode::None; },
         "<CHECK><ALARM><EVENT><VALUE>01000000</VALUE></EVENT><EVENT><VALUE>00000000</VALUE></EVENT></ALARM></CHECK>",
         {}},
        {"a new limit of the mode shown goes into its SPEED; the other speed stays",
         "<ITEMS><OBJID>7</OBJID>" + speeds + "</ITEMS>", [](AlarmRules &r) { r.speedLimit = QStringLiteral("75"); },
         "<CHECK><ALARM><SPEED><NAME>A</NAME><VALUE>090</VALUE><UNIT>km/h</UNIT></SPEED><POINT><NAME>P1</NAME><X>1"
         "</X><Y>2</Y><D>3</D><RADIUS>20</RADIUS></POINT></ALARM><WARNING><POINT><NAME>P2</NAME><X>4</X><Y>5</Y>"
         "<D>-6</D></POINT><SPEED><VALUE>75</VALUE></SPEED></WARNING></CHECK>",
         {}},
        {"another speed mode replaces every SPEED, naming the one not shown; the one shown moves as it came",
         "<ITEMS><OBJID>7</OBJID>" + speeds + "</ITEMS>", [](AlarmRules &r) { r.speedMode = RuleMode::Alarm; },
         "<CHECK><ALARM><SPEED><VALUE>70</VALUE></SPEED><POINT><NAME>P1</NAME><X>1</X>"
         "<Y>2</Y><D>3</D><RADIUS>20</RADIUS></POINT></ALARM><WARNING><POINT><NAME>P2</NAME><X>4</X><Y>5</Y><D>-6"
         "</D></POINT></WARNING></CHECK>",
         {QStringLiteral("prędkość alarmowa 090")}},
        {"a point of another kind moves with what it holds, after that section's points",
         "<ITEMS><OBJID>7</OBJID>" + speeds + "</ITEMS>", [](AlarmRules &r) { r.points[0].kind = 'W'; },
         "<CHECK><ALARM><SPEED><NAME>A</NAME><VALUE>090</VALUE><UNIT>km/h</UNIT></SPEED></ALARM><WARNING><POINT>"
         "<NAME>P2</NAME><X>4</X><Y>5</Y><D>-6</D></POINT><POINT><NAME>P1</NAME><X>1</X><Y>2</Y><D>3</D><RADIUS>20"
         "</RADIUS></POINT><SPEED><VALUE>70</VALUE></SPEED></WARNING></CHECK>",
         {}},
        {"a point deleted, one added: the other points stay where they are",
         "<ITEMS><OBJID>7</OBJID>" + speeds + "</ITEMS>",
         [](AlarmRules &r) {
             // The first point P1 is deleted and an unnamed W point is added after P2; it is
             // written with the name "WARNING: ZONE_OUT".
             r.points.removeFirst();
             r.points.append(PointDesc{7, 8, 9, 'W', QString()});
         },
         "<CHECK><ALARM><SPEED><NAME>A</NAME><VALUE>090</VALUE><UNIT>km/h</UNIT></SPEED></ALARM><WARNING><POINT>"
         "<NAME>P2</NAME><X>4</X><Y>5</Y><D>-6</D></POINT><POINT><NAME>WARNING: ZONE_OUT</NAME><X>7</X><Y>8</Y>"
         "<D>9</D></POINT><SPEED><VALUE>70</VALUE></SPEED></WARNING></CHECK>",
         {}},
        {"a recipient emptied is taken off; a new one comes after the messages there are",
         "<ITEMS><OBJID>7</OBJID><CHECK></CHECK><MESSAGING><MSG><MSGDEST>601</MSGDEST><MSGTYPE>S</MSGTYPE><ONACTION>A"
         "</ONACTION></MSG><MSG><MSGDEST>602</MSGDEST><MSGTYPE>S</MSGTYPE></MSG><NOTE/></MESSAGING></ITEMS>",
         [](AlarmRules &r) {
             // The emptied sms[0] takes off its MSG (601). The new email goes after everything
             // already in MESSAGING, NOTE included, with ONACTION W.
             r.sms[0].destination.clear();
             r.email[0] = {QStringLiteral("a@b.pl"), false, true};
         },
         "<CHECK><MESSAGING><MSG><MSGDEST>602</MSGDEST><MSGTYPE>S</MSGTYPE></MSG><NOTE></NOTE><MSG><MSGDEST>a@b.pl"
         "</MSGDEST><MSGTYPE>E</MSGTYPE><ONACTION>W</ONACTION></MSG></MESSAGING></CHECK>",
         {}},
        {"a recipient's flag: only its ONACTION changes (no CHECK read: the rows shown, the available alarm "
         "inputs, are written)",
         "<ITEMS><OBJID>7</OBJID><MESSAGING><MSG><MSGTYPE>S</MSGTYPE><MSGDEST>601</MSGDEST><LANG>pl</LANG></MSG>"
         "</MESSAGING></ITEMS>",
         [](AlarmRules &r) { r.sms[0].warning = true; },
         "<CHECK><ALARM><EVENT><NAME>ALARM: EVENT</NAME><VALUE>99000800</VALUE></EVENT></ALARM><WARNING><EVENT><NAME>"
         "WARNING: EVENT</NAME><VALUE>00000000</VALUE></EVENT></WARNING><NONE></NONE><MESSAGING><MSG><MSGTYPE>S"
         "</MSGTYPE><MSGDEST>601</MSGDEST><LANG>pl</LANG><ONACTION>W</ONACTION></MSG></MESSAGING></CHECK>",
         {}},
        {"recipients kept inside CHECK are dropped, named: the server would take them for the recipients",
         "<ITEMS><OBJID>7</OBJID><CHECK><MESSAGING><MSG/></MESSAGING><ALARM>" + p2 + "</ALARM></CHECK></ITEMS>",
         [](AlarmRules &r) { r.points[0].name = QStringLiteral("Q"); },
         "<CHECK><ALARM><POINT><NAME>Q</NAME><X>4</X><Y>5</Y><D>-6</D></POINT></ALARM></CHECK>",
         {QStringLiteral("odbiorcy zapisani wewnątrz elementu CHECK (wiadomości: 1)")}},
        {"recipients kept inside CHECK beside those read",
         "<ITEMS><OBJID>7</OBJID><CHECK><MESSAGING><MSG/><MSG/></MESSAGING></CHECK><MESSAGING><MSG><MSGDEST>601"
         "</MSGDEST><MSGTYPE>S</MSGTYPE><ONACTION>A</ONACTION></MSG></MESSAGING></ITEMS>",
         [](AlarmRules &r) { r.sms[0].warning = true; },
         "<CHECK><MESSAGING><MSG><MSGDEST>601</MSGDEST><MSGTYPE>S</MSGTYPE><ONACTION>AW</ONACTION></MSG></MESSAGING>"
         "</CHECK>",
         {QStringLiteral("odbiorcy zapisani wewnątrz elementu CHECK (wiadomości: 2)")}},
        {"a CHECK read in part: what was not read goes back as it came",
         "<ITEMS><OBJID>7</OBJID><CHECK><ALARM>" + p1 + "<SPEED><VALUE>12345678901</VALUE></SPEED>" + p2
             + "</ALARM></CHECK></ITEMS>",
         [](AlarmRules &r) { r.points.append(PointDesc{7, 8, 9, 'N', QStringLiteral("N")}); },
         "<CHECK><ALARM><POINT><NAME>P1</NAME><X>1</X><Y>2</Y><D>3</D><RADIUS>20</RADIUS></POINT><SPEED><VALUE>"
         "12345678901</VALUE></SPEED><POINT><NAME>P2</NAME><X>4</X><Y>5</Y><D>-6</D></POINT></ALARM><NONE><POINT>"
         "<NAME>N</NAME><X>7</X><Y>8</Y><D>9</D></POINT></NONE></CHECK>",
         {}},
        {"nothing changed: a speed mode chosen and switched off again (its limit is written with no mode)",
         "<ITEMS><OBJID>7</OBJID><CHECK><ALARM>" + p1 + "</ALARM></CHECK></ITEMS>",
         [](AlarmRules &r) { r.speedLimit = QStringLiteral("120"); },
         "<CHECK><ALARM><POINT><NAME>P1</NAME><X>1</X><Y>2</Y><D>3</D><RADIUS>20</RADIUS></POINT></ALARM></CHECK>",
         {}},
        {"a row changed beside masks the reader takes only in part: what it did not take stays as it came",
         "<ITEMS><OBJID>7</OBJID><CHECK><ALARM><EVENT><VALUE>0100000</VALUE></EVENT><EVENT><VALUE>02000000ff"
         "</VALUE></EVENT></ALARM><WARNING><EVENT><VALUE>08ZZ</VALUE></EVENT><EVENT><VALUE>010000000</VALUE></EVENT>"
         "</WARNING></CHECK></ITEMS>",
         [](AlarmRules &r) {
             // Input 3 is cleared even in "08ZZ", a mask read only in part, which becomes "00ZZ".
             // Input 5 sets 0x20 in the first whole alarm mask ("02000000ff" becomes
             // "22000000ff"). The seven-digit mask is left as it came.
             r.inputs[3] = RuleMode::None;
             r.inputs[5] = RuleMode::Alarm;
         },
         "<CHECK><ALARM><EVENT><VALUE>0100000</VALUE></EVENT><EVENT><VALUE>22000000ff</VALUE></EVENT></ALARM><WARNING>"
         "<EVENT><VALUE>00ZZ</VALUE></EVENT><EVENT><VALUE>010000000</VALUE></EVENT></WARNING></CHECK>",
         {}},
        {"a row set where no mask is whole: a mask of its own, the others as they came",
         "<ITEMS><OBJID>7</OBJID><CHECK><ALARM><EVENT><VALUE>0100000</VALUE></EVENT><EVENT><VALUE>01Z</VALUE>"
         "</EVENT></ALARM></CHECK></ITEMS>",
         [](AlarmRules &r) { r.inputs[5] = RuleMode::Alarm; },
         "<CHECK><ALARM><EVENT><NAME>ALARM: EVENT</NAME><VALUE>20000000</VALUE></EVENT><EVENT><VALUE>0100000</VALUE>"
         "</EVENT><EVENT><VALUE>01Z</VALUE></EVENT></ALARM></CHECK>",
         {}},
        {"a recipient without flags gets another number: the message stays, with its other parts",
         "<ITEMS><OBJID>7</OBJID><CHECK></CHECK><MESSAGING><MSG><MSGDEST>601</MSGDEST><MSGTYPE>S</MSGTYPE><ONACTION>x"
         "</ONACTION><LANG>pl</LANG></MSG></MESSAGING></ITEMS>",
         [](AlarmRules &r) { r.sms[0].destination = QStringLiteral("602"); },
         "<CHECK><MESSAGING><MSG><MSGDEST>602</MSGDEST><MSGTYPE>S</MSGTYPE><ONACTION>x</ONACTION><LANG>pl</LANG></MSG>"
         "</MESSAGING></CHECK>",
         {}},
        {"a flag changed: the letters of the action the editor does not know stay",
         "<ITEMS><OBJID>7</OBJID><CHECK></CHECK><MESSAGING><MSG><MSGDEST>601</MSGDEST><MSGTYPE>S</MSGTYPE><ONACTION>"
         "AXw</ONACTION></MSG><MSG><MSGDEST>602</MSGDEST><MSGTYPE>S</MSGTYPE><ONACTION>WA</ONACTION></MSG>"
         "</MESSAGING></ITEMS>",
         [](AlarmRules &r) {
             // Setting warning puts A and W first and keeps the unknown letters after them ("AXw"
             // becomes "AWXw"); clearing alarm turns "WA" into "W".
             r.sms[0].warning = true;
             r.sms[1].alarm = false;
         },
         "<CHECK><MESSAGING><MSG><MSGDEST>601</MSGDEST><MSGTYPE>S</MSGTYPE><ONACTION>AWXw</ONACTION></MSG><MSG>"
         "<MSGDEST>602</MSGDEST><MSGTYPE>S</MSGTYPE><ONACTION>W</ONACTION></MSG></MESSAGING></CHECK>",
         {}},
        {"a recipient without flags emptied is taken off",
         "<ITEMS><OBJID>7</OBJID><CHECK></CHECK><MESSAGING><MSG><MSGDEST>601</MSGDEST><MSGTYPE>S</MSGTYPE></MSG>"
         "</MESSAGING></ITEMS>",
         [](AlarmRules &r) { r.sms[0].destination.clear(); },
         "<CHECK><MESSAGING></MESSAGING></CHECK>", {}},
        {"the speed moved to the other mode keeps what its element holds",
         "<ITEMS><OBJID>7</OBJID><CHECK><ALARM><SPEED><NAME>ALARM: SPEED</NAME><VALUE>090</VALUE><UNIT>km/h</UNIT>"
         "</SPEED>" + p1 + "</ALARM><WARNING>" + p2 + "</WARNING></CHECK></ITEMS>",
         [](AlarmRules &r) { r.speedMode = RuleMode::Warning; },
         "<CHECK><ALARM><POINT><NAME>P1</NAME><X>1</X><Y>2</Y><D>3</D><RADIUS>20</RADIUS></POINT></ALARM><WARNING>"
         "<POINT><NAME>P2</NAME><X>4</X><Y>5</Y><D>-6</D></POINT><SPEED><NAME>WARNING: SPEED</NAME><VALUE>090</VALUE><UNIT>km/h</UNIT></SPEED></WARNING></CHECK>",
         {}},
        {"rules from two ITEMS: the editor's whole form, named",
         "<ITEMS><OBJID>7</OBJID><CHECK><ALARM>" + p1 + "</ALARM></CHECK></ITEMS><ITEMS><OBJID>7</OBJID><CHECK>"
         "<NONE>" + p2 + "</NONE></CHECK></ITEMS>",
         [](AlarmRules &r) { r.points.removeLast(); },
         "<CHECK><ALARM><EVENT><NAME>ALARM: EVENT</NAME><VALUE>00000000</VALUE></EVENT><POINT><NAME>P1</NAME><X>1"
         "</X><Y>2</Y><D>3</D></POINT></ALARM><WARNING><EVENT><NAME>WARNING: EVENT</NAME><VALUE>00000000</VALUE>"
         "</EVENT></WARNING><NONE></NONE><MESSAGING></MESSAGING></CHECK>",
         {QStringLiteral("reguły i odbiorcy z 2 elementów ITEMS dokumentu na serwerze: zapisane zostanie tylko to, "
                         "co pokazuje okno")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        AlarmRules rules;
        // The DOCTYPE that defines &e; is added only to the row that uses it.
        const QByteArray doctype = c.items.contains("&e;") ? "<!DOCTYPE CONFIG [<!ENTITY e \"Baza\">]>" : "";
        const auto result = AlarmRulesDocument::Read(rules, doctype + "<CONFIG>" + c.items + "</CONFIG>", 7, &variant);
        c.change(rules);
        // Changed is expected false only for rows whose legend begins with "nothing".
        EXPECT_EQ(AlarmRulesDocument::Changed(rules, result.source), !QByteArray(c.legend).startsWith("nothing"));
        EXPECT_EQ(AlarmRulesDocument::Write(rules, result.source).toStdString(), std::string(c.written));
        // Losses names in the editor's language each part of the source the write removes; it is
        // empty when nothing goes.
        EXPECT_EQ(AlarmRulesDocument::Losses(rules, result.source), c.lost);
    }
}

// The question before a write names each part of the server's rules that
// goes; parts that read alike (recipient blocks of the same count, speeds
// of one value, in one section or in two) are told apart by where they
// stand, and no part is named twice: a table of documents with several
// such parts.
TEST(AlarmRulesDocument, EveryPartTheQuestionNamesIsToldApart)
{
    const DeviceVariant variant = allInputs();
    const QByteArray p2 = "<POINT><NAME>P2</NAME><X>4</X><Y>5</Y><D>-6</D></POINT>";
    // Builds one MESSAGING with two S messages, whose destinations are the given texts.
    const auto block = [](const char *first, const char *second) {
        return QByteArray("<MESSAGING><MSG><MSGDEST>") + first + "</MSGDEST><MSGTYPE>S</MSGTYPE></MSG><MSG><MSGDEST>"
               + second + "</MSGDEST><MSGTYPE>S</MSGTYPE></MSG></MESSAGING>";
    };
    // Each lost block is named with its message count and its destinations, plus a place when
    // needed.
    const QString inner = QStringLiteral("odbiorcy zapisani wewnątrz elementu CHECK (wiadomości: 2): %1");
    const auto renamed = [](AlarmRules &r) { r.points[0].name = QStringLiteral("Q"); };
    const auto alarmSpeed = [](AlarmRules &r) { r.speedMode = RuleMode::Alarm; };
    const struct
    {
        const char *legend;
        QByteArray check;
        std::function<void(AlarmRules &)> change;
        QStringList lost;
    } cases[] = {
        {"four blocks of two recipients inside CHECK, each of its own numbers",
         "<CHECK>" + block("601", "602") + block("603", "604") + block("605", "606") + block("607", "608") + "<ALARM>"
             + p2 + "</ALARM></CHECK>",
         renamed,
         {inner.arg(QStringLiteral("601, 602")), inner.arg(QStringLiteral("603, 604")),
          inner.arg(QStringLiteral("605, 606")), inner.arg(QStringLiteral("607, 608"))}},
        {"four blocks alike: told apart by their places",
         "<CHECK>" + block("601", "602") + block("601", "602") + "<ALARM>" + p2 + "</ALARM>" + block("601", "602")
             + block("601", "602") + "</CHECK>",
         renamed,
         {inner.arg(QStringLiteral("601, 602 (element CHECK/MESSAGING[1])")),
          inner.arg(QStringLiteral("601, 602 (element CHECK/MESSAGING[2])")),
          inner.arg(QStringLiteral("601, 602 (element CHECK/MESSAGING[3])")),
          inner.arg(QStringLiteral("601, 602 (element CHECK/MESSAGING[4])"))}},
        {"one block written with blanks and a comment between its messages: one part, its messages counted",
         "<CHECK><MESSAGING>\n  <!-- dyżur -->\n  <MSG><MSGDEST>601</MSGDEST><MSGTYPE>S</MSGTYPE></MSG>\n  <MSG/>\n"
         "</MESSAGING><ALARM>" + p2 + "</ALARM></CHECK>",
         renamed,
         {QStringLiteral("odbiorcy zapisani wewnątrz elementu CHECK (wiadomości: 2): 601")}},
        {"two alarm speeds alike beside the warning speed shown",
         "<CHECK><ALARM><SPEED><VALUE>90</VALUE></SPEED><SPEED><VALUE>90</VALUE></SPEED></ALARM><WARNING><SPEED>"
         "<VALUE>70</VALUE></SPEED></WARNING></CHECK>",
         alarmSpeed,
         {QStringLiteral("prędkość alarmowa 90 (element CHECK/ALARM/SPEED[1])"),
          QStringLiteral("prędkość alarmowa 90 (element CHECK/ALARM/SPEED[2])")}},
        {"warning speeds of one value in two sections",
         "<CHECK><WARNING><SPEED><VALUE>70</VALUE></SPEED></WARNING><NONE><SPEED><VALUE>70</VALUE></SPEED><SPEED>"
         "<VALUE>70</VALUE></SPEED></NONE></CHECK>",
         alarmSpeed,
         {QStringLiteral("prędkość ostrzegawcza 70 (element CHECK/WARNING/SPEED)"),
          QStringLiteral("prędkość ostrzegawcza 70 (element CHECK/NONE/SPEED[1])")}},
        {"speeds of different values need no place",
         "<CHECK><ALARM><SPEED><VALUE>90</VALUE></SPEED><SPEED><VALUE>100</VALUE></SPEED></ALARM><WARNING><SPEED>"
         "<VALUE>70</VALUE></SPEED></WARNING></CHECK>",
         alarmSpeed, {QStringLiteral("prędkość alarmowa 90"), QStringLiteral("prędkość alarmowa 100")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        AlarmRules rules;
        const auto result = AlarmRulesDocument::Read(rules, objectAnswer(7, c.check), 7, &variant);
        c.change(rules);
        const QStringList lost = AlarmRulesDocument::Losses(rules, result.source);
        EXPECT_EQ(lost, c.lost);
        // Converting to a set checks that no two lines read alike.
        EXPECT_EQ(QSet<QString>(lost.begin(), lost.end()).size(), lost.size()) << "two lines alike";
    }
}

// "Domyślne" writes the empty rules over the server's: every part of the
// CHECK read goes, and each is named for the question before the write
// (recipients kept beside CHECK stay on the server and are not named);
// with nothing stored there is nothing to name.
TEST(AlarmRulesDocument, DefaultsNameEveryPartOfTheServersRulesTheyReplace)
{
    const DeviceVariant variant = allInputs();
    const QByteArray p1 = "<POINT><NAME>P1</NAME><X>1</X><Y>2</Y><D>3</D></POINT>";
    const QByteArray beside = "<MESSAGING><MSG><MSGDEST>609</MSGDEST><MSGTYPE>S</MSGTYPE><ONACTION>A</ONACTION></MSG>"
                              "</MESSAGING>";
    const struct
    {
        const char *legend;
        QByteArray answer;
        bool company;
        QStringList lost;
    } cases[] = {
        {"nothing stored", "", false, {}},
        {"an empty CHECK, recipients beside it", objectAnswer(7, "<CHECK></CHECK>" + beside), false, {}},
        {"empty sections and masks of no input", objectAnswer(7, "<CHECK><ALARM><EVENT><VALUE>00000000</VALUE></EVENT>"
                                                                 "</ALARM><WARNING></WARNING><NONE/></CHECK>"),
         false, {}},
        {"a customer's rules: masks, speed, points, an unknown part and recipients inside CHECK",
         objectAnswer(7, "<CHECK><ALARM><EVENT><NAME>ALARM: EVENT</NAME><VALUE>9F000CFF</VALUE></EVENT><SPEED><VALUE>90"
                         "</VALUE></SPEED><POINT><NAME>Baza Kraków</NAME><X>21070000</X><Y>52190000</Y><D>-500</D>"
                         "</POINT></ALARM><WARNING><EVENT><VALUE>02000000</VALUE></EVENT><POINT><X>1</X><Y>2</Y>"
                         "<D>3</D></POINT></WARNING><NONE><EVENT><VALUE>20000000</VALUE></EVENT></NONE><NOTE>x</NOTE>"
                         "<MESSAGING><MSG><MSGDEST>601</MSGDEST><MSGTYPE>S</MSGTYPE></MSG></MESSAGING></CHECK>"
                         + beside),
         false,
         {QStringLiteral("alarm na wejściach 0, 1, 2, 3, 4, 7, 18, 19, 24, 25, 26, 27, 28, 29, 30, 31"),
          QStringLiteral("prędkość alarmowa 90"), QStringLiteral("punkt docelowy „Baza Kraków”"),
          QStringLiteral("ostrzeżenie na wejściach 1"), QStringLiteral("punkt docelowy bez nazwy"),
          QStringLiteral("bez alarmu na wejściach 5"), QStringLiteral("element CHECK/NOTE"),
          QStringLiteral("odbiorcy zapisani wewnątrz elementu CHECK (wiadomości: 1): 601")}},
        {"two points alike", objectAnswer(7, "<CHECK><ALARM>" + p1 + p1 + "</ALARM></CHECK>"), false,
         {QStringLiteral("punkt docelowy „P1” (element CHECK/ALARM/POINT[1])"),
          QStringLiteral("punkt docelowy „P1” (element CHECK/ALARM/POINT[2])")}},
        {"points and speeds alike among others: each numbered among the siblings of its own name",
         objectAnswer(7, "<CHECK><NOTE>x</NOTE><ALARM>" + p1 + "<SPEED><VALUE>90</VALUE></SPEED>"
                         "<POINT><NAME>P2</NAME><X>1</X><Y>2</Y><D>3</D></POINT>" + p1
                         + "<SPEED><VALUE>90</VALUE></SPEED></ALARM><NOTE>x</NOTE></CHECK>"),
         false,
         {QStringLiteral("element CHECK/NOTE[1]"), QStringLiteral("punkt docelowy „P1” (element CHECK/ALARM/POINT[1])"),
          QStringLiteral("prędkość alarmowa 90 (element CHECK/ALARM/SPEED[1])"), QStringLiteral("punkt docelowy „P2”"),
          QStringLiteral("punkt docelowy „P1” (element CHECK/ALARM/POINT[3])"),
          QStringLiteral("prędkość alarmowa 90 (element CHECK/ALARM/SPEED[2])"), QStringLiteral("element CHECK/NOTE[2]")}},
        {"a mask the reader takes nothing of, a second ALARM the reader skips",
         objectAnswer(7, "<CHECK><ALARM><EVENT><VALUE>0100000</VALUE></EVENT></ALARM><ALARM>" + p1 + "</ALARM></CHECK>"),
         false, {QStringLiteral("element CHECK/ALARM[1]/EVENT"), QStringLiteral("punkt docelowy „P1”")}},
        {"rules of two ITEMS of the object",
         "<CONFIG><ITEMS><OBJID>7</OBJID><CHECK><ALARM>" + p1 + "</ALARM></CHECK></ITEMS><ITEMS><OBJID>8</OBJID><CHECK>"
             "<ALARM>" + p1 + "</ALARM></CHECK></ITEMS><ITEMS><OBJID>7</OBJID><CHECK><ALARM>" + p1
             + "</ALARM></CHECK></ITEMS></CONFIG>",
         false,
         {QStringLiteral("punkt docelowy „P1” (element ITEMS[1]/CHECK/ALARM/POINT)"),
          QStringLiteral("punkt docelowy „P1” (element ITEMS[3]/CHECK/ALARM/POINT)")}},
        {"the company's masks, which its editor shows but does not write",
         "<CONFIG><ITEMS><COMPANYID>0</COMPANYID><CHECK><ALARM><EVENT><VALUE>02000000</VALUE></EVENT></ALARM></CHECK>"
         "</ITEMS></CONFIG>",
         true, {QStringLiteral("alarm na wejściach 1")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        AlarmRules rules;
        // The company document is read with id -1 and no variant, as the company editor does.
        const auto result = c.company ? AlarmRulesDocument::Read(rules, c.answer, -1, nullptr)
                                      : AlarmRulesDocument::Read(rules, c.answer, 7, &variant);
        // The company editor does not write inputs, yet its masks are still named, since defaults
        // replaces them.
        rules.inputsWritten = !c.company;
        rules.defaults = true;
        EXPECT_EQ(AlarmRulesDocument::Losses(rules, result.source), c.lost);
        // With defaults set, the write is always the empty CHECK, whatever was read.
        EXPECT_EQ(AlarmRulesDocument::Write(rules, result.source), QStringLiteral("<CHECK></CHECK>"));
    }
}
