// The object list and the subscribe answer as they fill the live store and
// the vehicle table: which elements go where, what an unreadable answer
// leaves behind (and the box it shows), and where a position comes from.
#include "client/FleetTable.h"
#include "client/GlobalSettings.h"
#include "records/PrvOrvelProperties.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedPrompt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

namespace {

using C = CSGroupColControl;

// The text is put between the ROW tags as given, with no escaping, so a caller can pass raw
// elements, entities or CDATA.
QString Row(const QString &elements)
{
    return QStringLiteral("<ROW>") + elements + QStringLiteral("</ROW>");
}

// Each test gets a fresh store and a table bound to it; boxes shown during the test are read back
// through the prompt member.
class Answers : public ::testing::Test
{
protected:
    // Resets the global GpsTimeCorrection, makes every column visible except City and Street, and
    // marks the first two rows as holding no object (id -1).
    void SetUp() override
    {
        ::GpsTimeCorrection = 0;
        for (int c = 0; c < C::ColumnCount; ++c)
            CSGroupColControl::SetVisible(fleet.Columns, c, c != C::City && c != C::Street);
        // Visibility changes are set on the column list first and take effect only through
        // ApplyColumns.
        fleet.ApplyColumns();
        fleet.RowObjectIds[0] = -1;
        fleet.RowObjectIds[1] = -1;
    }

    // Returns the ids in the order the parse appends them; an object listed twice appears twice.
    QList<int> ParseList(const QString &rows)
    {
        QList<int> ids;
        // The rows go inside an OBJ root, which ParseObjectList requires; a SUBSCRIBE root is
        // refused, as the error cases show.
        fleet.ParseObjectList(store.GetObjects(), ids, QStringLiteral("<OBJ>") + rows + QStringLiteral("</OBJ>"));
        return ids;
    }

    // The rows go inside a SUBSCRIBE root; the table writes what it reads straight into the store.
    void Subscribe(const QString &rows)
    {
        fleet.OnSubscribeAnswer(QStringLiteral("<SUBSCRIBE>") + rows + QStringLiteral("</SUBSCRIBE>"));
    }

    // Declared before fleet, so the store is built first and destroyed last, and the table's
    // reference to it stays valid for the whole test.
    CSObjectData store;
    FleetTable fleet{store};
    ScriptedPrompt prompt;
};

// A subscribe ROW with the record ids, GPRS flag and names; extra elements
// (records, hardware) are appended.
QString SubscribeRow(int id, const QString &extra, const char *lastAlarm = "3000000001")
{
    // Fixed record ids 5, 6 and 7, GPRS 1 and hardware code 1030200 with type S; the default alarm
    // id 3000000001 is above the range of a 32-bit signed int, so a field cut to int would fail
    // the check at 202.
    return Row(QStringLiteral("<OBJID>%1</OBJID><LASTCHECKEDREC>5</LASTCHECKEDREC><LASTALARMREC>%2</LASTALARMREC>"
                              "<LASTSMSREC>6</LASTSMSREC><LASTWARNINGREC>7</LASTWARNINGREC><GPRS>1</GPRS>"
                              "<OBJHARDWARE>1030200</OBJHARDWARE><OBJTYPE>S</OBJTYPE><OBJNAME>Nowa nazwa</OBJNAME>"
                              "<OBJVERSION>1.03</OBJVERSION>")
                   .arg(id)
                   .arg(QLatin1String(lastAlarm)) +
               extra);
}

// %1 is the object id. GPSSTATUS 3 counts as a valid position; SENSORFUEL 30 plus SENSORSUPPFUEL
// 12 gives the 42 that replaces CALCFUEL 99.5, because CALCDELETED is 0.
const QString kRecordWithFix = QStringLiteral(
    "<REC_DATA><RECID>900</RECID><OBJID>%1</OBJID><RECTYPE>0</RECTYPE><GPSTIME>2024/03/05 10:00:00</GPSTIME>"
    "<GPSSTATUS>3</GPSSTATUS><GPSSPEED>44</GPSSPEED><GPSLONGITUDE>21000001</GPSLONGITUDE>"
    "<GPSLATITUDE>52000001</GPSLATITUDE><SENSORFUEL>30</SENSORFUEL><SENSORSUPPFUEL>12</SENSORSUPPFUEL>"
    "<CALCFUEL>99.5</CALCFUEL><CALCDELETED>0</CALCDELETED></REC_DATA>");
// No OBJID, GPSSTATUS 1 gives no valid position, and CALCDELETED 5 keeps the server's CALCFUEL
// 8.25 instead of the sensor figure.
const QString kRecordWithoutFix = QStringLiteral(
    "<REC_DATA><RECID>901</RECID><RECTYPE>0</RECTYPE><GPSTIME>2024/03/05 10:00:00</GPSTIME><GPSSTATUS>1</GPSSTATUS>"
    "<CALCFUEL>8.25</CALCFUEL><CALCDELETED>5</CALCDELETED><SENSORFUEL>30</SENSORFUEL></REC_DATA>");

} // namespace

TEST_F(Answers, ObjectListRows)
{
    // Object 20 is known already with a hardware code and full config bytes.
    ObjectDesc &known = store.GetOrCreateObject(20);
    // Preset values show which elements overwrite and which leave the old value; the all-0xFF
    // config shows which bytes a short HARDWARECONFIG leaves untouched.
    known.Hardware = 1230200;
    known.Tank = 250;
    std::memset(known.HardwareConfig, 0xFF, sizeof known.HardwareConfig);

    // A COMMENT element between rows is skipped without a box. Object 20 gets a hardware code that
    // is not a number, an empty tank and a four-digit config; object 21 gets an empty code with a
    // lowercase type.
    const QList<int> ids = ParseList(
        Row("<OBJID>101</OBJID><OBJNAME>Ciężarówka Łódź 1</OBJNAME><OBJTANK>300</OBJTANK><OBJSUPPTANK>50</OBJSUPPTANK>"
            "<OBJPERIOD>60</OBJPERIOD><OBJHARDWARE>1030200</OBJHARDWARE><OBJTYPE>S</OBJTYPE><GROUPID>2</GROUPID>"
            "<OBJVERSION>1.03</OBJVERSION><OBJEXTNAME>WX 1</OBJEXTNAME>"
            "<HARDWARECONFIG>0065000000000000000001F4abcdef</HARDWARECONFIG>") +
        QStringLiteral("<COMMENT>skipped</COMMENT>") + Row("<OBJID>17</OBJID><OBJNAME>Ciągnik</OBJNAME>") +
        Row("<OBJID>20</OBJID><OBJNAME></OBJNAME><OBJHARDWARE>abc</OBJHARDWARE><OBJTANK></OBJTANK>"
            "<HARDWARECONFIG>0A0B</HARDWARECONFIG>") +
        Row("<OBJID>21</OBJID><OBJNAME>Osobowa</OBJNAME><OBJHARDWARE></OBJHARDWARE><OBJTYPE>gprs</OBJTYPE>") +
        Row("<OBJID>17</OBJID><OBJNAME>Ciągnik 2</OBJNAME>"));

    // Row order is kept, and both rows of object 17 are reported.
    EXPECT_EQ(ids, QList<int>({101, 17, 20, 21, 17}));
    EXPECT_EQ(prompt.count(), 0);

    const ObjectDesc &full = store.GetObject(101);
    EXPECT_EQ(full.Id, 101);
    EXPECT_EQ(full.Name, "Ciężarówka Łódź 1");
    EXPECT_EQ(full.Tank, 300);
    EXPECT_EQ(full.SuppTank, 50);
    EXPECT_EQ(full.Period, 60);
    EXPECT_EQ(full.Hardware, 1030200);
    // Code 1030200 selects a GPRS variant even though OBJTYPE says S.
    EXPECT_TRUE(PrvOrvelProperties::IsGprs(full.Variant)); // the code wins over OBJTYPE
    // A variant found from the code carries no type letter.
    EXPECT_EQ(full.Variant.letter, 0);
    EXPECT_EQ(full.GroupId, 2);
    EXPECT_EQ(full.Version, "1.03");
    EXPECT_EQ(full.ExtName, "WX 1");
    // 30 digits: the first 24 are decoded, the text is kept whole.
    EXPECT_EQ(full.HardwareConfigText, "0065000000000000000001F4abcdef");
    EXPECT_EQ(full.HardwareConfig[0], 0x00);
    EXPECT_EQ(full.HardwareConfig[1], 0x65);
    // Digit pairs map to bytes in order: pair 11 ("01") is byte 10 and pair 12 ("F4") is byte 11.
    EXPECT_EQ(full.HardwareConfig[10], 0x01);
    EXPECT_EQ(full.HardwareConfig[11], 0xF4);

    const ObjectDesc &bare = store.GetObject(17);
    EXPECT_EQ(bare.Name, "Ciągnik 2"); // listed twice: the later row wins
    // With no OBJTANK a new object keeps the default tank of 100, and with no OBJHARDWARE its code
    // stays -1.
    EXPECT_EQ(bare.Tank, 100);
    EXPECT_EQ(bare.Hardware, -1);
    EXPECT_FALSE(PrvOrvelProperties::IsGprs(bare.Variant));
    EXPECT_FALSE(PrvOrvelProperties::IsSms(bare.Variant));

    const ObjectDesc &kept = store.GetObject(20);
    EXPECT_EQ(kept.Hardware, 1230200); // not a number: the old code stays, silently
    EXPECT_TRUE(PrvOrvelProperties::IsGprs(kept.Variant));
    // An empty OBJTANK is not read as zero; the preset 250 stays.
    EXPECT_EQ(kept.Tank, 250);
    // "0A0B" decodes only two bytes.
    EXPECT_EQ(kept.HardwareConfig[0], 0x0A);
    EXPECT_EQ(kept.HardwareConfig[1], 0x0B);
    EXPECT_EQ(kept.HardwareConfig[2], 0xFF); // bytes not decoded keep their values

    EXPECT_EQ(store.GetObject(21).Variant.letter, 'g'); // no case conversion
    EXPECT_FALSE(PrvOrvelProperties::IsGprs(store.GetObject(21).Variant));
}

TEST_F(Answers, ObjectListThatCannotBeRead)
{
    struct Case
    {
        const char *legend;
        QString text;
        QList<int> ids;
    };
    // The first case stores object 1 before the row without an OBJID stops the parse, so object 3
    // is never created. The empty-text case shows a box here, unlike an empty subscribe answer.
    const Case cases[] = {
        {"a row without OBJID ends the reading",
         QStringLiteral("<OBJ><ROW><OBJID>1</OBJID><OBJNAME>A</OBJNAME></ROW><ROW><OBJNAME>B</OBJNAME></ROW>"
                        "<ROW><OBJID>3</OBJID></ROW></OBJ>"),
         {1}},
        {"a tank that is not a number",
         QStringLiteral("<OBJ><ROW><OBJID>4</OBJID><OBJTANK>duży</OBJTANK></ROW></OBJ>"), {}},
        {"not XML", QStringLiteral("<OBJ><ROW>"), {}},
        {"empty text", QString(), {}},
        {"another root", QStringLiteral("<SUBSCRIBE><ROW><OBJID>5</OBJID></ROW></SUBSCRIBE>"), {}},
    };
    for (const Case &c : cases) {
        // Cleared for each case, so each case must raise exactly one box of its own.
        prompt.clear();
        QList<int> ids;
        fleet.ParseObjectList(store.GetObjects(), ids, c.text);
        EXPECT_EQ(ids, c.ids) << c.legend;
        ASSERT_EQ(prompt.count(), 1) << c.legend;
        EXPECT_EQ(prompt.last().caption, "Błąd") << c.legend;
        EXPECT_EQ(prompt.last().icon, Prompt::Icon::None) << c.legend;
        EXPECT_FALSE(prompt.last().text.isEmpty()) << c.legend;
    }
    // Rows read before the failing row stay in the store.
    EXPECT_EQ(store.GetObject(1).Name, "A");
    EXPECT_FALSE(store.HasObject(3));
    EXPECT_FALSE(store.HasObject(5));
}

TEST_F(Answers, SubscribeAnswerFillsTheStoreAndGivesRows)
{
    // Object 1 already has a row, a Speed cell of "old" and an alarm id of 4000000000, which is
    // higher than the 12 it receives. Object 2 is in the store with no row, and object 3 is not in
    // the store.
    ObjectDesc &shown = store.GetOrCreateObject(1);
    shown.Name = QStringLiteral("Stara nazwa");
    shown.LastAlarmRec = 4'000'000'000;
    fleet.AddObjectRow(1, false);
    fleet.SetCell(C::Speed, 1, QStringLiteral("old"));
    store.GetOrCreateObject(2);

    Subscribe(SubscribeRow(1, kRecordWithFix.arg(1), "12") + SubscribeRow(2, kRecordWithFix.arg(2)) +
              SubscribeRow(3, kRecordWithFix.arg(3)));

    const ObjectDesc &o1 = store.GetObject(1);
    EXPECT_EQ(o1.LastCheckedRec, 5);
    EXPECT_EQ(o1.LastAlarmRec, 12); // assigned, also when lower
    EXPECT_EQ(o1.LastSmsRec, 6);
    EXPECT_EQ(o1.LastWarningRec, 7);
    EXPECT_TRUE(o1.Gprs);
    EXPECT_EQ(o1.Hardware, 1030200);
    EXPECT_EQ(o1.Name, "Nowa nazwa");
    EXPECT_EQ(o1.Version, "1.03");
    EXPECT_EQ(o1.Rec.RECID, 900);
    EXPECT_EQ(o1.Rec.CALCFUEL, 42.0); // the sensors' sum replaces the server's figure
    EXPECT_TRUE(o1.HasValidPos);
    EXPECT_EQ(o1.ValidLon, 21000001);
    // A shown object is not redrawn here: its callers refresh it.
    EXPECT_EQ(fleet.GetCell(C::Speed, 1), "old");

    const ObjectDesc &o2 = store.GetObject(2);
    EXPECT_EQ(o2.LastAlarmRec, 3'000'000'001);
    // Object 2 had no row, so the answer appends one and fills its cells from the record, Speed 44
    // and the new name among them.
    EXPECT_EQ(o2.Row, 2);
    EXPECT_TRUE(o2.Gprs); // the new row clears it, the answer sets it again
    EXPECT_EQ(o2.LiveTime, 0);
    EXPECT_EQ(fleet.GetCell(C::Speed, 2), "44");
    EXPECT_EQ(fleet.GetCell(C::Name, 2), "Nowa nazwa");
    // Counts the row that was already shown plus the new one; object 3 adds none.
    EXPECT_EQ(fleet.ShownObjectCount, 2);

    EXPECT_FALSE(store.HasObject(3)); // not in the store: skipped
    EXPECT_EQ(prompt.count(), 0);
}

TEST_F(Answers, LastValidPositionOnlyFromARecordWithAFix)
{
    const QString lastValid = QStringLiteral(
        "<LAST_VALID_POS_REC_DATA><RECID>800</RECID><GPSSTATUS>2</GPSSTATUS><GPSLONGITUDE>19000000</GPSLONGITUDE>"
        "<GPSLATITUDE>50000000</GPSLATITUDE></LAST_VALID_POS_REC_DATA>");
    struct Case
    {
        const char *legend;
        QString extra;
        bool hasValidPos;
        int lon;
    };
    const Case cases[] = {
        {"current record with a fix", kRecordWithFix.arg(1) + lastValid, true, 21000001},
        {"last fixed record", kRecordWithoutFix + lastValid, true, 19000000},
        {"empty last record element", kRecordWithoutFix + QStringLiteral("<LAST_VALID_POS_REC_DATA></LAST_VALID_POS_REC_DATA>"),
         false, 0},
        {"no last record element", kRecordWithoutFix, false, 0},
        {"last record without a fix",
         kRecordWithoutFix + QStringLiteral("<LAST_VALID_POS_REC_DATA><GPSSTATUS>0</GPSSTATUS><GPSLONGITUDE>5"
                                            "</GPSLONGITUDE></LAST_VALID_POS_REC_DATA>"),
         false, 0},
    };
    for (const Case &c : cases) {
        // A store and table local to each case hide the fixture's pair, so a position set in one
        // case cannot carry into the next.
        CSObjectData store;
        FleetTable fleet(store);
        store.GetOrCreateObject(1);
        fleet.OnSubscribeAnswer(QStringLiteral("<SUBSCRIBE>") + SubscribeRow(1, c.extra) + QStringLiteral("</SUBSCRIBE>"));
        const ObjectDesc &o = store.GetObject(1);
        EXPECT_EQ(o.HasValidPos, c.hasValidPos) << c.legend;
        EXPECT_EQ(o.ValidLon, c.lon) << c.legend;
    }

    // A position known before is not replaced by an answer that has none.
    CSObjectData store;
    // The object starts with a known position at longitude 18000000, and the answer brings a
    // record without a valid position and no last-valid element.
    FleetTable fleet(store);
    ObjectDesc &o = store.GetOrCreateObject(1);
    o.HasValidPos = true;
    o.ValidLon = 18000000;
    fleet.OnSubscribeAnswer(QStringLiteral("<SUBSCRIBE>") + SubscribeRow(1, kRecordWithoutFix) +
                            QStringLiteral("</SUBSCRIBE>"));
    EXPECT_TRUE(store.GetObject(1).HasValidPos);
    EXPECT_EQ(store.GetObject(1).ValidLon, 18000000);
    // A record the server judged wrong keeps the server's fuel figure.
    EXPECT_EQ(store.GetObject(1).Rec.CALCFUEL, 8.25);
}

// A record's message as the subscribe answer holds it, its '<', '&' and '>'
// written in any of the document's ways: the record keeps every character,
// and the elements after the message are read too.
TEST_F(Answers, SubscribedRecordKeepsItsWholeMessage)
{
    const QString message = QStringLiteral("Temp <5 C & \"więcej\" > 0");
    // Numeric character references, named entities and CDATA must all decode to the same message.
    const QString written[] = {
        QStringLiteral("Temp &#60;5 C &#38; \"więcej\" &#62; 0"),
        QStringLiteral("Temp &lt;5 C &amp; &quot;więcej&quot; &gt; 0"),
        QStringLiteral("<![CDATA[Temp <5 C & \"więcej\" > 0]]>"),
    };
    for (const QString &text : written) {
        SCOPED_TRACE(text.toStdString());
        CSObjectData store;
        FleetTable fleet(store);
        store.GetOrCreateObject(1);
        // MSGDATA comes before the GPS elements, so the checks on latitude and position prove that
        // reading goes on past the message.
        const QString record = QStringLiteral("<REC_DATA><RECID>900</RECID><RECTYPE>4</RECTYPE><MSGDATA>") + text
            + QStringLiteral("</MSGDATA><GPSSTATUS>3</GPSSTATUS><GPSLONGITUDE>21000001</GPSLONGITUDE>"
                             "<GPSLATITUDE>52000001</GPSLATITUDE></REC_DATA>");
        fleet.OnSubscribeAnswer(QStringLiteral("<SUBSCRIBE>") + SubscribeRow(1, record) + QStringLiteral("</SUBSCRIBE>"));
        const ObjectDesc &o = store.GetObject(1);
        EXPECT_EQ(o.Rec.MSGDATA, message);
        EXPECT_EQ(o.Rec.RECID, 900);
        EXPECT_EQ(o.Rec.GPSLATITUDE, 52000001);
        EXPECT_TRUE(o.HasValidPos);
    }
    EXPECT_EQ(prompt.count(), 0);
}

// A subscribed record in which MSGDATA comes twice with a field between:
// the field is read and the later message kept.
TEST_F(Answers, SubscribedRecordWithTwoMessagesKeepsTheLaterOne)
{
    store.GetOrCreateObject(1);
    // The first message uses a numeric reference and the second uses named entities; GPSSTATUS 3
    // and the latitude between them must still reach both the record and ValidLat.
    const QString record = QStringLiteral(
        "<REC_DATA><RECID>900</RECID><MSGDATA>Temp &#60;5 C</MSGDATA><GPSSTATUS>3</GPSSTATUS>"
        "<GPSLATITUDE>52000001</GPSLATITUDE><MSGDATA>a &lt;b&gt; &amp; c</MSGDATA></REC_DATA>");
    Subscribe(SubscribeRow(1, record));
    const ObjectDesc &o = store.GetObject(1);
    EXPECT_EQ(o.Rec.RECID, 900);
    EXPECT_EQ(o.Rec.GPSLATITUDE, 52000001);
    EXPECT_EQ(o.ValidLat, 52000001);
    EXPECT_EQ(o.Rec.MSGDATA, QStringLiteral("a <b> & c"));
    EXPECT_EQ(prompt.count(), 0);
}

TEST_F(Answers, SubscribeAnswerVariantsAndErrors)
{
    for (int id : {1, 2, 3})
        store.GetOrCreateObject(id);
    store.GetOrCreateObject(2).Hardware = 1030200;
    const QString rest = QStringLiteral("<LASTCHECKEDREC>0</LASTCHECKEDREC><LASTALARMREC>0</LASTALARMREC>"
                                        "<LASTSMSREC>0</LASTSMSREC><LASTWARNINGREC>0</LASTWARNINGREC><GPRS>0</GPRS>");
    // Object 1 has an empty code and an empty type. Object 2 has an empty code with type S and a
    // preset code. Row 3 has a LASTCHECKEDREC that is not a number, and the fourth row for object
    // 1 comes after it.
    Subscribe(Row(QStringLiteral("<OBJID>1</OBJID>") + rest + QStringLiteral("<OBJHARDWARE></OBJHARDWARE><OBJTYPE></OBJTYPE>")) +
              Row(QStringLiteral("<OBJID>2</OBJID>") + rest + QStringLiteral("<OBJHARDWARE></OBJHARDWARE><OBJTYPE>S</OBJTYPE>")) +
              Row(QStringLiteral("<OBJID>3</OBJID><LASTCHECKEDREC>x</LASTCHECKEDREC>")) +
              Row(QStringLiteral("<OBJID>1</OBJID>") + rest + QStringLiteral("<OBJNAME>nie dotarło</OBJNAME>")));
    // With neither a code nor a type, the variant has no letter and is not GPRS.
    EXPECT_EQ(store.GetObject(1).Variant.letter, 0);
    EXPECT_FALSE(PrvOrvelProperties::IsGprs(store.GetObject(1).Variant));
    // An empty OBJHARDWARE leaves the stored code, so the variant here comes from the S type.
    EXPECT_TRUE(PrvOrvelProperties::IsSms(store.GetObject(2).Variant));
    EXPECT_EQ(store.GetObject(2).Hardware, 1030200); // kept, but no longer looked up
    // The unreadable third row stopped the reading with a box.
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(prompt.last().caption, "Błąd");
    // The fourth row, with its name, is never applied because the parse stopped at row 3.
    EXPECT_EQ(store.GetObject(1).Name, QString());

    // An empty answer is nothing at all.
    prompt.clear();
    // Unlike an empty object list, an empty subscribe answer raises no box.
    fleet.OnSubscribeAnswer(QString());
    EXPECT_EQ(prompt.count(), 0);
}
