// The telemetry record: server XML in any element case and depth (with
// malformed and partial records), and the 160-byte little-endian block form
// decoded from a block built here byte by byte.
#include "records/DbRecData.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/XmlReaderRecord.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <cstring>
#include <functional>
#include <optional>
#include <span>

namespace {

// Compares every field, so a reader that touches a field it should not is
// caught as well as one that misses the field it should set.
void expectSameRecord(const DbRecData &a, const DbRecData &e)
{
// Streams the field's own name with a failure, so a mismatch names the field.
#define SAME(f) EXPECT_EQ(a.f, e.f) << #f
    SAME(RECID); SAME(OBJID); SAME(RECTIME); SAME(RECNUMBER); SAME(USERDELETED);
    SAME(RECDELETED); SAME(RECTYPE); SAME(RECSTATE); SAME(SENSORFUEL); SAME(SENSORSUPPFUEL);
    SAME(SENSORTEMP); SAME(SENSORROTA); SAME(SENSORBIN); SAME(SENSORANALOG); SAME(SENSORACC);
    SAME(GPSTIME); SAME(GPSSATNUM); SAME(GPSDIR); SAME(GPSSPEED); SAME(GPSSTATUS);
    SAME(GPSLONGITUDE); SAME(GPSLATITUDE); SAME(GPSALTITUDE); SAME(DRIVERKEY); SAME(DRIVERID);
    SAME(CANODOMETER); SAME(CANSPEED); SAME(CANFUEL); SAME(CALCFUEL); SAME(CALCDIST);
    SAME(CALCFILLING); SAME(CALCODOMETER); SAME(CALCDELETED); SAME(POINTID); SAME(MSGDATA);
#undef SAME
}

// One row of a reading table. legend labels the row in failures; result is what ReadXml must
// return. expect applies the row's changes to a default record, giving the whole record that must
// come out.
struct XmlCase
{
    const char *legend;
    QByteArray xml;
    bool result;
    std::function<void(DbRecData &)> expect; // changes from the default record
};

// 2008/11/25 13:05:09 as a day count.
constexpr double Stamp = 39777.0 + (13 * 3600 + 5 * 60 + 9) / 86400.0;

// Each row runs on a fresh default record. false means the read stopped partway, either at the
// first value that did not convert or because the text ended before the record did; fields read
// before that point stay set, and fields after it are not read. Time values are day counts: Stamp
// is 39777 days plus 13*3600+5*60+9 = 47109 seconds, divided by 86400, about 39777.5452.
const XmlCase XmlCases[] = {
    {"record element with two fields",
     "<REC_DATA><RECID>12</RECID><GPSSPEED>50</GPSSPEED></REC_DATA>", true,
     [](DbRecData &r) { r.RECID = 12; r.GPSSPEED = 50; }},
    {"lower-case element names",
     "<rec_data><recid>7</recid><GpsSpeed>3</GpsSpeed></rec_data>", true,
     [](DbRecData &r) { r.RECID = 7; r.GPSSPEED = 3; }},
    {"elements at any depth, with a declaration",
     "<?xml version=\"1.0\"?><A><B><C><GPSLATITUDE>52250000</GPSLATITUDE></C></B>"
     "<GPSLONGITUDE>-19500000</GPSLONGITUDE></A>", true,
     [](DbRecData &r) { r.GPSLATITUDE = 52250000; r.GPSLONGITUDE = -19500000; }},
    {"empty number stops the read, earlier field stays",
     "<R><OBJID>5</OBJID><GPSSPEED></GPSSPEED><GPSDIR>9</GPSDIR></R>", false,
     [](DbRecData &r) { r.OBJID = 5; }},
    {"number with a trailing letter stops the read",
     "<R><RECTYPE>4</RECTYPE><SENSORBIN>12x</SENSORBIN><GPSDIR>9</GPSDIR></R>", false,
     [](DbRecData &r) { r.RECTYPE = 4; }},
    {"number with blanks stops the read",
     "<R><GPSDIR> 9</GPSDIR></R>", false, [](DbRecData &) {}},
    {"empty time is no error",
     "<R><RECTIME></RECTIME><OBJID>3</OBJID></R>", true,
     [](DbRecData &r) { r.OBJID = 3; }},
    {"badly formed time reads as 0 and the read goes on",
     "<R><GPSTIME>2008-11-25T13:05:09</GPSTIME><OBJID>3</OBJID></R>", true,
     [](DbRecData &r) { r.OBJID = 3; }},
    {"protocol time stamps, slashes or dashes",
     "<R><RECTIME>2008/11/25 13:05:09</RECTIME><GPSTIME>2008-11-25 13:05:09</GPSTIME></R>", true,
     [](DbRecData &r) { r.RECTIME = Stamp; r.GPSTIME = Stamp; }},
    {"unknown element and its text are passed over",
     "<R><FOO>12</FOO><NOTE>x</NOTE><OBJID>4</OBJID></R>", true,
     [](DbRecData &r) { r.OBJID = 4; }},
    {"deletion status and point id",
     "<R><CALCDELETED>5</CALCDELETED><POINTID>7</POINTID></R>", true,
     [](DbRecData &r) { r.CALCDELETED = 5; r.POINTID = 7; }},
    {"later element wins",
     "<R><OBJID>1</OBJID><OBJID>2</OBJID></R>", true, [](DbRecData &r) { r.OBJID = 2; }},
    {"64-bit record id",
     "<R><RECID>-9000000000</RECID></R>", true, [](DbRecData &r) { r.RECID = -9000000000LL; }},
    {"record id beyond 64 bits stops the read",
     "<R><OBJID>8</OBJID><RECID>99999999999999999999</RECID></R>", false,
     [](DbRecData &r) { r.OBJID = 8; }},
    {"floating-point values with a decimal point",
     "<R><CALCFUEL>12.5</CALCFUEL><CALCDIST>0.25</CALCDIST><CALCFILLING>40</CALCFILLING>"
     "<CALCODOMETER>1000.7</CALCODOMETER></R>", true,
     [](DbRecData &r) { r.CALCFUEL = 12.5; r.CALCDIST = 0.25; r.CALCFILLING = 40; r.CALCODOMETER = 1000.7; }},
    {"decimal comma stops the read",
     "<R><CALCFUEL>3</CALCFUEL><CALCDIST>1,5</CALCDIST></R>", false,
     [](DbRecData &r) { r.CALCFUEL = 3; }},
    {"message text decoded from UTF-8",
     "<R><MSGDATA>Za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87</MSGDATA></R>", true,
     [](DbRecData &r) { r.MSGDATA = QString::fromUtf8("Zażółć"); }},
    {"numeric references in the message",
     "<R><MSGDATA>a&#60;b&#38;c</MSGDATA></R>", true,
     [](DbRecData &r) { r.MSGDATA = QStringLiteral("a<b&c"); }},
    {"record cut inside a tag is not whole, keeps what came before",
     "<REC_DATA><RECID>12</RECID><GPSSP", false, [](DbRecData &r) { r.RECID = 12; }},
    {"record cut inside a text is not whole, the cut value is not stored",
     "<REC_DATA><RECID>12</RECID><GPSSPEED>5", false, [](DbRecData &r) { r.RECID = 12; }},
    {"record cut inside an end tag is not whole",
     "<REC_DATA><RECID>12</RECID><GPSSPEED>5</GPSSPEED></REC_DA", false,
     [](DbRecData &r) { r.RECID = 12; r.GPSSPEED = 5; }},
    {"record cut between two elements is not whole",
     "<REC_DATA><RECID>12</RECID>", false, [](DbRecData &r) { r.RECID = 12; }},
    {"record cut after a '<' is not whole", "<REC_DATA><RECID>12</RECID><", false,
     [](DbRecData &r) { r.RECID = 12; }},
    {"empty elements closed at once, text after the record",
     "<?xml version=\"1.0\"?><REC_DATA><MSGDATA/><RECID>12</RECID></REC_DATA>\r\n", true,
     [](DbRecData &r) { r.RECID = 12; }},
    // A text is all that stands up to its own end tag: whatever looks like
    // a tag in it is text, never an element of the record or the end of it;
    // references and CDATA sections give their characters, comments none.
    {"a '<' in the message, a blank after it",
     "<REC_DATA><RECID>12</RECID><MSGDATA>a < b</MSGDATA><GPSSPEED>50</GPSSPEED></REC_DATA>", true,
     [](DbRecData &r) { r.RECID = 12; r.MSGDATA = QStringLiteral("a < b"); r.GPSSPEED = 50; }},
    {"a '<' in the message, a digit after it",
     "<REC_DATA><MSGDATA>Temp <5 C</MSGDATA><RECID>12</RECID></REC_DATA>", true,
     [](DbRecData &r) { r.MSGDATA = QStringLiteral("Temp <5 C"); r.RECID = 12; }},
    {"a tag in the message",
     "<REC_DATA><RECID>12</RECID><MSGDATA>linia 1<BR>linia 2</MSGDATA></REC_DATA>", true,
     [](DbRecData &r) { r.RECID = 12; r.MSGDATA = QStringLiteral("linia 1<BR>linia 2"); }},
    {"a '<' and a '>' later in the message",
     "<REC_DATA><MSGDATA>1 < 2 > 0</MSGDATA><RECID>12</RECID></REC_DATA>", true,
     [](DbRecData &r) { r.MSGDATA = QStringLiteral("1 < 2 > 0"); r.RECID = 12; }},
    {"a '<' right before the end tag, in a record without a wrapper",
     "<RECID>12</RECID><MSGDATA>x<</MSGDATA>", true,
     [](DbRecData &r) { r.RECID = 12; r.MSGDATA = QStringLiteral("x<"); }},
    {"an end tag of no open element in the message",
     "<REC_DATA><MSGDATA>a </b> c</MSGDATA><RECID>12</RECID></REC_DATA>", true,
     [](DbRecData &r) { r.MSGDATA = QStringLiteral("a </b> c"); r.RECID = 12; }},
    {"a '</' in the message of a record without a wrapper",
     "<RECID>12</RECID><MSGDATA>1</2</MSGDATA><GPSSPEED>50</GPSSPEED>", true,
     [](DbRecData &r) { r.RECID = 12; r.MSGDATA = QStringLiteral("1</2"); r.GPSSPEED = 50; }},
    {"a bare '&' in the message",
     "<REC_DATA><MSGDATA>Kowalski & syn</MSGDATA><RECID>12</RECID></REC_DATA>", true,
     [](DbRecData &r) { r.MSGDATA = QStringLiteral("Kowalski & syn"); r.RECID = 12; }},
    {"a field's tag in the message is no field",
     "<REC_DATA><OBJID>7</OBJID><MSGDATA>Status <OBJID>12</MSGDATA><GPSSPEED>5</GPSSPEED></REC_DATA>", true,
     [](DbRecData &r) { r.OBJID = 7; r.MSGDATA = QStringLiteral("Status <OBJID>12"); r.GPSSPEED = 5; }},
    {"a field's tag in a message before the field",
     "<REC_DATA><MSGDATA>jestem tu <GPSLATITUDE>1000000</MSGDATA><GPSLATITUDE>52000000</GPSLATITUDE>"
     "</REC_DATA>", true,
     [](DbRecData &r) { r.MSGDATA = QStringLiteral("jestem tu <GPSLATITUDE>1000000"); r.GPSLATITUDE = 52000000; }},
    {"a field's tag with a text that is no number",
     "<REC_DATA><OBJID>7</OBJID><MSGDATA>a<OBJID>b</MSGDATA></REC_DATA>", true,
     [](DbRecData &r) { r.OBJID = 7; r.MSGDATA = QStringLiteral("a<OBJID>b"); }},
    {"a field whole in the message",
     "<REC_DATA><OBJID>7</OBJID><MSGDATA>x <OBJID>12</OBJID> y</MSGDATA></REC_DATA>", true,
     [](DbRecData &r) { r.OBJID = 7; r.MSGDATA = QStringLiteral("x <OBJID>12</OBJID> y"); }},
    {"the record's end tag in the message",
     "<REC_DATA><MSGDATA>a</REC_DATA>b</MSGDATA><RECID>12</RECID></REC_DATA>", true,
     [](DbRecData &r) { r.MSGDATA = QStringLiteral("a</REC_DATA>b"); r.RECID = 12; }},
    // Each text ends at its own first end tag, the message's too: what
    // follows it is the record again, so an element that comes twice is
    // read twice and its later value wins, and the fields between are read.
    {"the message's end tag ends it, what follows is the record's",
     "<REC_DATA><OBJID>7</OBJID><MSGDATA>a</MSGDATA><OBJID>12</OBJID>b</MSGDATA></REC_DATA>", true,
     [](DbRecData &r) { r.OBJID = 12; r.MSGDATA = QStringLiteral("a"); }},
    {"two messages, a field between them",
     "<REC_DATA><MSGDATA>a</MSGDATA><GPSSPEED>5</GPSSPEED><MSGDATA>b</MSGDATA></REC_DATA>", true,
     [](DbRecData &r) { r.GPSSPEED = 5; r.MSGDATA = QStringLiteral("b"); }},
    {"two messages in a row, in two letter cases",
     "<R><MSGDATA>eins</MSGDATA><msgdata>zwei</MsgData ><RECID>12</RECID></R>", true,
     [](DbRecData &r) { r.MSGDATA = QStringLiteral("zwei"); r.RECID = 12; }},
    {"two messages holding a '<', tags, the record's end tag and a '&'",
     "<REC_DATA><MSGDATA>Temp <5 C</MSGDATA><OBJID>7</OBJID><MSGDATA>a<OBJID>12 & x</REC_DATA> y</MSGDATA>"
     "<GPSSPEED>5</GPSSPEED></REC_DATA>", true,
     [](DbRecData &r) { r.OBJID = 7; r.MSGDATA = QStringLiteral("a<OBJID>12 & x</REC_DATA> y"); r.GPSSPEED = 5; }},
    {"a later empty message empties it",
     "<R><MSGDATA>a</MSGDATA><GPSDIR>9</GPSDIR><MSGDATA></MSGDATA></R>", true,
     [](DbRecData &r) { r.GPSDIR = 9; r.MSGDATA = QString(); }},
    {"later values of a float, a time and a nested id win",
     "<R><CALCFUEL>1.5</CALCFUEL><RECTIME>2008/11/25 13:05:09</RECTIME><RECID>1</RECID><CALCFUEL>2.5</CALCFUEL>"
     "<RECTIME></RECTIME><ROW><RECID>2</RECID></ROW></R>", true,
     [](DbRecData &r) { r.CALCFUEL = 2.5; r.RECID = 2; }},
    {"a later value that does not convert stops the read, the earlier one stays",
     "<R><GPSSPEED>5</GPSSPEED><MSGDATA>a</MSGDATA><GPSSPEED>x</GPSSPEED><MSGDATA>b</MSGDATA></R>", false,
     [](DbRecData &r) { r.GPSSPEED = 5; r.MSGDATA = QStringLiteral("a"); }},
    {"the message's tags in any letter case",
     "<REC_DATA><msgdata>a<b</MsgData ><RECID>12</RECID></REC_DATA>", true,
     [](DbRecData &r) { r.MSGDATA = QStringLiteral("a<b"); r.RECID = 12; }},
    {"a CDATA section in the message",
     "<REC_DATA><MSGDATA>t: <![CDATA[Temp <5 C & </REC_DATA> <OBJID>12]]>!</MSGDATA><RECID>12</RECID></REC_DATA>",
     true, [](DbRecData &r) { r.MSGDATA = QStringLiteral("t: Temp <5 C & </REC_DATA> <OBJID>12!"); r.RECID = 12; }},
    {"a CDATA section that never ends in the message",
     "<REC_DATA><MSGDATA>a <![CDATA[ b</MSGDATA><RECID>12</RECID></REC_DATA>", true,
     [](DbRecData &r) { r.MSGDATA = QStringLiteral("a <![CDATA[ b"); r.RECID = 12; }},
    {"a comment in the message, a '>' and a field in it",
     "<REC_DATA><OBJID>7</OBJID><MSGDATA>a<!-- 1 > 0 <OBJID>12</OBJID> -->b</MSGDATA></REC_DATA>", true,
     [](DbRecData &r) { r.OBJID = 7; r.MSGDATA = QStringLiteral("ab"); }},
    {"a comment that never ends in the message",
     "<REC_DATA><MSGDATA>a <!-- b</MSGDATA><RECID>12</RECID></REC_DATA>", true,
     [](DbRecData &r) { r.MSGDATA = QStringLiteral("a <!-- b"); r.RECID = 12; }},
    {"references: the five named ones, decimal and hexadecimal",
     "<R><MSGDATA>&lt;&gt;&amp;&quot;&apos; &#261;&#x20AC;&#X1F600;&#x0000000000003C;</MSGDATA></R>", true,
     [](DbRecData &r) { r.MSGDATA = QString::fromUtf8("<>&\"' \xc4\x85\xe2\x82\xac\xf0\x9f\x98\x80<"); }},
    {"what only begins like a reference is text",
     "<R><MSGDATA>R&D; a&b &#xZZ; &#0; &#1114112; &nbsp; &#60</MSGDATA><RECID>12</RECID></R>", true,
     [](DbRecData &r) { r.MSGDATA = QStringLiteral("R&D; a&b &#xZZ; &#0; &#1114112; &nbsp; &#60"); r.RECID = 12; }},
    {"a reference in a number", "<R><OBJID>&#49;2</OBJID></R>", true, [](DbRecData &r) { r.OBJID = 12; }},
    {"a tag in a number makes it no number",
     "<R><RECID>12</RECID><OBJID>1<B>2</B></OBJID><GPSDIR>9</GPSDIR></R>", false,
     [](DbRecData &r) { r.RECID = 12; }},
    {"a field of the vocabulary with attributes: passed over with what its text holds",
     "<R><MSGDATA lang=\"pl\">a <OBJID>12</MSGDATA><OBJID>7</OBJID></R>", true,
     [](DbRecData &r) { r.OBJID = 7; }},
    {"a '<' in the text of a wrapper",
     "<REC_DATA>x<y<RECID>12</RECID> a < b</REC_DATA>", true, [](DbRecData &r) { r.RECID = 12; }},
    {"comments and sections between the fields",
     "<REC_DATA><!-- <OBJID>1</OBJID> > --><![CDATA[<OBJID>2</OBJID>]]><?pi <OBJID>3?><OBJID>7</OBJID>"
     "</REC_DATA>", true,
     [](DbRecData &r) { r.OBJID = 7; }},
    // Cut short: not whole, and the text the cut reached is not stored.
    {"a message with a '<' in a record cut after it is not whole",
     "<REC_DATA><RECID>12</RECID><MSGDATA>Temp <5 C</MSGDATA>", false,
     [](DbRecData &r) { r.RECID = 12; r.MSGDATA = QStringLiteral("Temp <5 C"); }},
    {"a message with a tag in a record cut inside it is not whole",
     "<REC_DATA><RECID>12</RECID><MSGDATA>linia 1<BR>lin", false, [](DbRecData &r) { r.RECID = 12; }},
    {"a copy cut after a message holding the record's end tag is not whole",
     "<REC_DATA><RECID>12</RECID><MSGDATA>x<y</REC_DATA>", false, [](DbRecData &r) { r.RECID = 12; }},
    {"a record cut after the second of two messages is not whole",
     "<REC_DATA><MSGDATA>a</MSGDATA><GPSSPEED>5</GPSSPEED><MSGDATA>b</MSGDATA>", false,
     [](DbRecData &r) { r.GPSSPEED = 5; r.MSGDATA = QStringLiteral("b"); }},
    {"a record cut inside the message's end tag is not whole",
     "<REC_DATA><RECID>12</RECID><MSGDATA>a</MSGDA", false, [](DbRecData &r) { r.RECID = 12; }},
    {"a record cut inside a comment between its fields is not whole",
     "<REC_DATA><RECID>12</RECID><!-- a </REC_DATA>", false, [](DbRecData &r) { r.RECID = 12; }},
    {"an end tag in another letter case closes its element and those opened inside it",
     "<Rec_Data><Wrap><Row><OBJID>3</OBJID></b></WRAP><GPSDIR>9</GPSDIR></rec_data>", true,
     [](DbRecData &r) { r.OBJID = 3; r.GPSDIR = 9; }},
    {"elements with attributes close by their names",
     "<REC_DATA id=\"1\"><GPSSPEED unit=\"kmh\">50</GPSSPEED><RECID>12</RECID></REC_DATA >", true,
     [](DbRecData &r) { r.RECID = 12; }},
    {"text without any tag", "just text", true, [](DbRecData &) {}},
    {"empty text", "", true, [](DbRecData &) {}},
    {"tag name over the tokenizer's limit stops the read",
     "<OBJID>6</OBJID><" + QByteArray(300, 'A') + "></R>", false,
     [](DbRecData &r) { r.OBJID = 6; }},
    {"text over the tokenizer's limit stops the read",
     "<OBJID>6</OBJID><MSGDATA>" + QByteArray(10001, 'x') + "</MSGDATA>", false,
     [](DbRecData &r) { r.OBJID = 6; }},
};

// Every row must read without throwing, including the malformed ones. Comparing every field
// against the default record plus the row's changes also catches writes to fields the row never
// named.
TEST(DbRecDataXml, ReadsTheTableOfRecords)
{
    for (const XmlCase &c : XmlCases) {
        SCOPED_TRACE(c.legend);
        DbRecData rec;
        bool result = false;
        // result starts as false, so if ReadXml throws, the result check still runs and fails on
        // its own.
        EXPECT_NO_THROW(result = rec.ReadXml(c.xml));
        EXPECT_EQ(result, c.result);
        DbRecData expected;
        c.expect(expected);
        expectSameRecord(rec, expected);
    }
}

// A field ends where its markup ends, as an XML reader finds the end: an
// end tag inside a CDATA section, a comment or a processing instruction is
// theirs, not the field's end, in every field. What only looks like the end
// tag is none. What only begins like a section, a comment or an instruction
// (it never ends) is text as it stands, and the field ends at its first end
// tag after it; one that ends only further on runs there, as it does for an
// XML reader.
const XmlCase MarkupCases[] = {
    {"the message's end tag in a CDATA section",
     "<REC_DATA><OBJID>7</OBJID><MSGDATA>Status: <![CDATA[kierowca wpisa\xc5\x82 </MSGDATA> w tekst ]]>koniec</MSGDATA>"
     "<GPSSPEED>5</GPSSPEED></REC_DATA>", true,
     [](DbRecData &r) {
         // The section's text, the message's end tag included, joins the message. The text after
         // the section follows it, and reading goes on to GPSSPEED.
         r.OBJID = 7;
         r.MSGDATA = QString::fromUtf8("Status: kierowca wpisa\xc5\x82 </MSGDATA> w tekst koniec");
         r.GPSSPEED = 5;
     }},
    {"the message's end tag in a comment",
     "<REC_DATA><MSGDATA>Status<!-- </MSGDATA> -->: koniec</MSGDATA><RECID>12</RECID></REC_DATA>", true,
     [](DbRecData &r) { r.MSGDATA = QStringLiteral("Status: koniec"); r.RECID = 12; }},
    {"the message's end tag in a processing instruction",
     "<REC_DATA><MSGDATA>a<?x </MSGDATA> ?>b</MSGDATA><RECID>12</RECID></REC_DATA>", true,
     [](DbRecData &r) { r.MSGDATA = QStringLiteral("ab"); r.RECID = 12; }},
    {"a message that begins with a zero-width no-break space keeps it",
     "<REC_DATA><MSGDATA>\xEF\xBB\xBFStatus</MSGDATA><RECID>12</RECID></REC_DATA>", true,
     [](DbRecData &r) { r.MSGDATA = QStringLiteral("\uFEFFStatus"); r.RECID = 12; }},
    {"a message of a zero-width no-break space alone keeps it",
     "<REC_DATA><MSGDATA>\xEF\xBB\xBF</MSGDATA><RECID>12</RECID></REC_DATA>", true,
     [](DbRecData &r) { r.MSGDATA = QStringLiteral("\uFEFF"); r.RECID = 12; }},
    {"a CDATA section holding a comment's end and the end tag",
     "<REC_DATA><MSGDATA>a<![CDATA[ --> </MSGDATA> ]]>b</MSGDATA><RECID>12</RECID></REC_DATA>", true,
     [](DbRecData &r) { r.MSGDATA = QStringLiteral("a --> </MSGDATA> b"); r.RECID = 12; }},
    {"a comment holding a section's end and the end tag",
     "<REC_DATA><MSGDATA>a<!-- ]]> </MSGDATA> -->b</MSGDATA><RECID>12</RECID></REC_DATA>", true,
     [](DbRecData &r) { r.MSGDATA = QStringLiteral("ab"); r.RECID = 12; }},
    {"a comment's beginning in a CDATA section begins none",
     "<REC_DATA><MSGDATA>a<![CDATA[<!--]]>b</MSGDATA><RECID>12</RECID><!-- --></REC_DATA>", true,
     [](DbRecData &r) { r.MSGDATA = QStringLiteral("a<!--b"); r.RECID = 12; }},
    {"a section's beginning in a comment begins none",
     "<REC_DATA><MSGDATA>a<!-- <![CDATA[ -->b</MSGDATA><RECID>12</RECID><![CDATA[ ]]></REC_DATA>", true,
     [](DbRecData &r) { r.MSGDATA = QStringLiteral("ab"); r.RECID = 12; }},
    {"the end tag in another letter case and with blanks, in a section",
     "<REC_DATA><MSGDATA><![CDATA[</msgdata></MSGDATA >]]>x</MSGDATA><RECID>12</RECID></REC_DATA>", true,
     [](DbRecData &r) { r.MSGDATA = QStringLiteral("</msgdata></MSGDATA >x"); r.RECID = 12; }},
    {"a longer name is no end tag of the message",
     "<REC_DATA><MSGDATA>a</MSGDATAX>b</MSGDATA><RECID>12</RECID></REC_DATA>", true,
     [](DbRecData &r) { r.MSGDATA = QStringLiteral("a</MSGDATAX>b"); r.RECID = 12; }},
    {"the end tag in lower case ends the message",
     "<REC_DATA><MSGDATA>a</msgdata><RECID>12</RECID></REC_DATA>", true,
     [](DbRecData &r) { r.MSGDATA = QStringLiteral("a"); r.RECID = 12; }},
    {"two messages, the first holding both tags in a section: the later wins",
     "<REC_DATA><MSGDATA>a<![CDATA[</MSGDATA><MSGDATA>b]]></MSGDATA><GPSSPEED>5</GPSSPEED>"
     "<MSGDATA>c<!-- </MSGDATA> --></MSGDATA></REC_DATA>", true,
     [](DbRecData &r) { r.GPSSPEED = 5; r.MSGDATA = QStringLiteral("c"); }},
    {"a comment between the fields begun as \"<!-->\" runs to its end",
     "<REC_DATA><!--><OBJID>5</OBJID>--><GPSDIR>9</GPSDIR></REC_DATA>", true, [](DbRecData &r) { r.GPSDIR = 9; }},
    // Every field.
    {"a number's end tag in a comment",
     "<REC_DATA><OBJID>1<!-- </OBJID><OBJID>5 -->2</OBJID><GPSDIR>9</GPSDIR></REC_DATA>", true,
     [](DbRecData &r) { r.OBJID = 12; r.GPSDIR = 9; }},
    {"numbers, a time and a float in sections, comments and instructions",
     "<REC_DATA><RECID><![CDATA[5000000001]]></RECID><GPSSPEED>5<?pi </GPSSPEED> ?>0</GPSSPEED>"
     "<GPSTIME><![CDATA[2008/11/25]]> 13:05:09<!-- </GPSTIME> --></GPSTIME>"
     "<CALCFUEL>12<!-- </CALCFUEL> -->.5</CALCFUEL></REC_DATA>", true,
     [](DbRecData &r) { r.RECID = 5000000001LL; r.GPSSPEED = 50; r.GPSTIME = Stamp; r.CALCFUEL = 12.5; }},
    {"a number's end tag in a section makes it no number",
     "<REC_DATA><OBJID>7</OBJID><GPSSPEED><![CDATA[</GPSSPEED>]]>50</GPSSPEED><GPSDIR>9</GPSDIR></REC_DATA>", false,
     [](DbRecData &r) { r.OBJID = 7; }},
    {"a processing instruction that never ends in the message",
     "<REC_DATA><MSGDATA>Co? <?</MSGDATA><RECID>12</RECID></REC_DATA>", true,
     [](DbRecData &r) { r.MSGDATA = QStringLiteral("Co? <?"); r.RECID = 12; }},
    {"a section ending only in a later field takes the fields between in",
     "<REC_DATA><MSGDATA>a <![CDATA[ b</MSGDATA><RECID>12</RECID><MSGDATA>c<![CDATA[d]]></MSGDATA></REC_DATA>",
     true, [](DbRecData &r) { r.MSGDATA = QStringLiteral("a  b</MSGDATA><RECID>12</RECID><MSGDATA>c<![CDATA[d"); }},
    {"a comment ending only after the next field takes it in",
     "<REC_DATA><MSGDATA>a <!-- b</MSGDATA><RECID>12</RECID> -->c</MSGDATA><GPSDIR>9</GPSDIR></REC_DATA>", true,
     [](DbRecData &r) { r.MSGDATA = QStringLiteral("a c"); r.GPSDIR = 9; }},
    {"a record cut inside a section of its message is not whole",
     "<REC_DATA><RECID>12</RECID><MSGDATA>a<![CDATA[ </MSGDATA> b", false,
     [](DbRecData &r) { r.RECID = 12; r.MSGDATA = QStringLiteral("a<![CDATA[ "); }},
    {"a record cut inside a comment of a number is not whole",
     "<REC_DATA><RECID>12</RECID><OBJID>1<!-- </OBJID>", false, [](DbRecData &r) { r.RECID = 12; }},
};

// Runs the markup rows the same way as the main table: each on a fresh record, with no exceptions,
// and every field compared.
TEST(DbRecDataXml, AFieldEndsWhereItsMarkupEnds)
{
    for (const XmlCase &c : MarkupCases) {
        SCOPED_TRACE(c.legend);
        DbRecData rec;
        bool result = false;
        EXPECT_NO_THROW(result = rec.ReadXml(c.xml));
        EXPECT_EQ(result, c.result);
        DbRecData expected;
        c.expect(expected);
        expectSameRecord(rec, expected);
    }
}

// Wherever a record is a document an XML reader reads, and its fields hold
// texts, the fields read as that reader gives their texts: every row of the
// tables above that is one.
TEST(DbRecDataXml, ReadsAWellFormedRecordAsAnXmlReaderDoes)
{
    // Counts the rows that an XML reader takes as documents, for the lower bound checked after the
    // loops.
    int documents = 0;
    for (const std::span<const XmlCase> table : {std::span<const XmlCase>(XmlCases), std::span<const XmlCase>(MarkupCases)}) {
        for (const XmlCase &c : table) {
            // Of gives nothing for a text that the reader rejects, and such rows are skipped. For
            // the rest it gives whether the record was whole and the record that reader's texts
            // produce. Those become the expectations here, in place of the row's own result and
            // changes.
            const std::optional<XmlReaderRecord::Read> xml = XmlReaderRecord::Of(c.xml);
            if (!xml)
                continue;
            SCOPED_TRACE(c.legend);
            ++documents;
            DbRecData rec;
            // ReadXml's return value must match the reader's "whole" flag, not only the fields.
            EXPECT_EQ(rec.ReadXml(c.xml), xml->whole);
            expectSameRecord(rec, xml->record);
        }
    }
    // The tables' documents: the comparison is not left empty by a reader
    // that takes none of them.
    EXPECT_GE(documents, 40);
}

// A new-record notification is read on the GUI thread, whatever its size:
// elements nested deep and end tags of none of them (or of the outermost)
// are read in time of the text's size, not of its square. Before, the
// first text below took 14 s.
TEST(DbRecDataXml, DeepNestingIsReadInTimeOfTheTextsSize)
{
    // With n = 100000, the first row is 3n + 4n + 4n = 1.1 million bytes and the second 7n =
    // 700000. Matching each of the n end tags against a nest n deep would take n x n = 10^10
    // steps, far more than the one-second bound below allows.
    constexpr int n = 100000;
    const struct
    {
        const char *legend;
        QByteArray xml;
    } rows[] = {
        {"end tags of no open element under a deep nest",
         "<R>" + QByteArray("<a>").repeated(n) + QByteArray("</b>").repeated(n) + QByteArray("</a>").repeated(n)
             + "<OBJID>7</OBJID></R>"},
        {"the nest growing between end tags of no open element",
         "<R>" + QByteArray("<a></b>").repeated(n) + "<OBJID>7</OBJID></R>"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.legend);
        QElapsedTimer clock;
        clock.start();
        DbRecData rec;
        // The unmatched end tags are no error: the read is whole, and OBJID after the nest is
        // still found.
        EXPECT_TRUE(rec.ReadXml(row.xml));
        EXPECT_LT(clock.elapsed(), 1000);
        EXPECT_EQ(rec.OBJID, 7);
    }
}

// ReadXml writes only the fields the text names. A caller that wants a clean record must start
// from a default one.
TEST(DbRecDataXml, DoesNotResetTheRecordFirst)
{
    DbRecData rec;
    rec.OBJID = 99;
    rec.MSGDATA = QStringLiteral("old");
    ASSERT_TRUE(rec.ReadXml(QByteArray("<R><GPSSPEED>4</GPSSPEED></R>")));
    EXPECT_EQ(rec.OBJID, 99);
    EXPECT_EQ(rec.MSGDATA, QStringLiteral("old"));
    EXPECT_EQ(rec.GPSSPEED, 4);
}

// ---- block form ----

// The block layout, transcribed independently of the reader: offset, size
// and where the value lands.
struct BlockField
{
    // type says which one of the three member pointers is set; the other two are null.
    int offset;
    char type; // 'q' signed 64, 'i' signed 32, 'd' double
    // Member pointers into DbRecDataBase let makeBlock write the expected value straight into the
    // field it describes.
    int64_t DbRecDataBase::*i64;
    int32_t DbRecDataBase::*i32;
    double DbRecDataBase::*f64;
};

// Each macro fills the one pointer its type needs and leaves the others null.
#define Q(o, f) {o, 'q', &DbRecDataBase::f, nullptr, nullptr}
#define I(o, f) {o, 'i', nullptr, &DbRecDataBase::f, nullptr}
#define D(o, f) {o, 'd', nullptr, nullptr, &DbRecDataBase::f}
// The offsets run without gaps from 0 to 156. RECID takes 8 bytes, each int 4 and each double 8,
// and the double RECTIME sits at 12, not on an 8-byte boundary. Bytes 156..159 belong to no field.
// RECDELETED, POINTID and MSGDATA have no place in the block.
const BlockField Layout[] = {
    Q(0, RECID), I(8, OBJID), D(12, RECTIME), I(20, RECNUMBER), I(24, USERDELETED),
    I(28, RECTYPE), I(32, RECSTATE), I(36, SENSORFUEL), I(40, SENSORSUPPFUEL),
    I(44, SENSORTEMP), I(48, SENSORROTA), I(52, SENSORBIN), I(56, SENSORANALOG),
    I(60, SENSORACC), D(64, GPSTIME), I(72, GPSSATNUM), I(76, GPSDIR), I(80, GPSSPEED),
    I(84, GPSSTATUS), I(88, GPSLONGITUDE), I(92, GPSLATITUDE), I(96, GPSALTITUDE),
    I(100, DRIVERKEY), I(104, DRIVERID), I(108, CANODOMETER), I(112, CANSPEED),
    I(116, CANFUEL), D(120, CALCFUEL), D(128, CALCDIST), D(136, CALCFILLING),
    D(144, CALCODOMETER), I(152, CALCDELETED),
};
#undef Q
#undef I
#undef D

// Writes the lowest `bytes` bytes of v, least significant first: 0x0102 written in 2 bytes comes
// out as 02 01.
void putLE(unsigned char *p, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// A block in which every field holds a value of its own (negative ones
// among them, to catch sign handling) and the expected record.
QByteArray makeBlock(int seed, DbRecData &expected)
{
    // The block starts zero-filled at BlockSize (160) bytes; every Layout field is then
    // overwritten.
    QByteArray block(DbRecData::BlockSize, '\0');
    auto *p = reinterpret_cast<unsigned char *>(block.data());
    // n numbers the fields from 1 in Layout order. It drives the alternating sign and makes each
    // value distinct, so a field read from a neighbour's offset gets the wrong value.
    int n = 0;
    for (const BlockField &f : Layout) {
        ++n;
        switch (f.type) {
        case 'q': {
            // A negative 64-bit value has nonzero high bytes, so a reader that drops the upper
            // half, or extends the sign wrongly, fails.
            const int64_t v = -0x0102030405060708LL - seed;
            putLE(p + f.offset, uint64_t(v), 8);
            expected.*(f.i64) = v;
            break;
        }
        case 'i': {
            // For seed 0, OBJID (n = 2) is +2000006 and USERDELETED (n = 5) is -5000015. Odd n
            // gives negatives, even n positives.
            const int32_t v = (n % 2 ? -1 : 1) * (n * 1000003 + seed);
            putLE(p + f.offset, uint32_t(v), 4);
            expected.*(f.i32) = v;
            break;
        }
        case 'd': {
            // For seed 0, RECTIME (n = 3) is 39777.25 + 1.5 = 39778.75. Steps of 0.5 are exact in
            // binary, so the exact comparison in expectSameRecord holds.
            const double v = 39777.25 + n * 0.5 + seed;
            uint64_t bits;
            // memcpy takes the double's bit pattern without breaking aliasing rules. The bytes are
            // then written little-endian like the integers.
            std::memcpy(&bits, &v, 8);
            putLE(p + f.offset, bits, 8);
            expected.*(f.f64) = v;
            break;
        }
        }
    }
    // Fills the four bytes past the last field with a nonzero pattern, so the tail is not zero by
    // chance.
    putLE(p + 156, 0xDEADBEEF, 4);
    return block;
}

// One seed-0 block must decode to the expected record field for field. The three fields the block
// lacks keep their defaults.
TEST(DbRecDataBlock, DecodesEveryFieldAtItsOffset)
{
    DbRecData expected;
    const QByteArray block = makeBlock(0, expected);

    DbRecData rec;
    rec.AssignBinary(reinterpret_cast<const unsigned char *>(block.constData()));
    expectSameRecord(rec, expected);
}

TEST(DbRecDataBlock, KnownBytesGiveKnownValues)
{
    // Byte order pinned by hand: RECID 1 as 01 00.. and SENSORTEMP -128 as
    // 80 FF FF FF.
    QByteArray block(DbRecData::BlockSize, '\0');
    // RECID is 1 in its lowest byte; the other seven bytes stay 0.
    block[0] = 1;
    block[44] = char(0x80);
    // With bytes 80 FF FF FF at offset 44, SENSORTEMP reads little-endian as 0xFFFFFF80, which is
    // -128 as a signed 32-bit value.
    block[45] = block[46] = block[47] = char(0xFF);
    DbRecData rec;
    rec.AssignBinary(reinterpret_cast<const unsigned char *>(block.constData()));
    EXPECT_EQ(rec.RECID, 1);
    EXPECT_EQ(rec.GetTemperature(), -128);
}

// Unlike ReadXml, AssignBinary resets the fields the block lacks: a message and nonzero deletion
// and point values set beforehand are gone afterwards.
TEST(DbRecDataBlock, ResetsTheFieldsTheBlockLacks)
{
    DbRecData expected;
    const QByteArray block = makeBlock(3, expected);
    DbRecData rec;
    rec.RECDELETED = 4;
    rec.POINTID = 7;
    rec.MSGDATA = QStringLiteral("old message");
    rec.AssignBinary(reinterpret_cast<const unsigned char *>(block.constData()));
    EXPECT_EQ(rec.RECDELETED, 0);
    EXPECT_EQ(rec.POINTID, 0);
    EXPECT_TRUE(rec.MSGDATA.isEmpty());
}

TEST(DbRecDataBlock, LastFourBytesAreNotRead)
{
    DbRecData expected;
    QByteArray a = makeBlock(1, expected);
    QByteArray b = a;
    // Only the four bytes past the last field differ, so both records must come out the same.
    b[156] = 0x11; b[157] = 0x22; b[158] = 0x33; b[159] = 0x44;
    DbRecData ra, rb;
    ra.AssignBinary(reinterpret_cast<const unsigned char *>(a.constData()));
    rb.AssignBinary(reinterpret_cast<const unsigned char *>(b.constData()));
    expectSameRecord(ra, rb);
}

// Only whole 160-byte records are decoded: 319 bytes give one record, and the 159-byte tail is
// dropped without error. New records are appended after those already held.
TEST(DbRecDataBlock, DecodesWholeRecordsOfABlockAndLeavesATruncatedTail)
{
    DbRecData e0, e1, e2;
    const QByteArray whole = makeBlock(0, e0) + makeBlock(1, e1) + makeBlock(2, e2);

    // Each byte count sits at or just below a multiple of 160, so every boundary of the three
    // records is tried from both sides.
    struct Case { qsizetype bytes; size_t records; } cases[] = {
        {0, 0}, {159, 0}, {160, 1}, {319, 1}, {320, 2}, {479, 2}, {480, 3},
    };
    const DbRecData *expected[] = {&e0, &e1, &e2};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        std::vector<DbRecData> out(1); // records already held stay in front
        // The return value is the number of records appended, not the vector's new size.
        EXPECT_EQ(DbRecData::DecodeBlock(QByteArrayView(whole).first(c.bytes), out), qsizetype(c.records));
        ASSERT_EQ(out.size(), c.records + 1);
        // The record already in the vector must come through unchanged.
        expectSameRecord(out[0], DbRecData());
        for (size_t i = 0; i < c.records; ++i)
            expectSameRecord(out[i + 1], *expected[i]);

        size_t seen = 0;
        // The callback gets each record with its index from 0, in block order, and is never called
        // for a tail that is not a whole record.
        DbRecData::ForEachBlockRecord(QByteArrayView(whole).first(c.bytes),
                                      [&](const DbRecData &r, qsizetype i) {
                                          EXPECT_EQ(qsizetype(seen), i);
                                          expectSameRecord(r, *expected[seen++]);
                                      });
        EXPECT_EQ(seen, c.records);
    }
}

// ---- accessors ----

TEST(DbRecDataAccessors, ReadTheFieldsAsDocumented)
{
    DbRecData r;
    // A default record has -1 in RECID, RECTYPE and RECNUMBER, not 0.
    EXPECT_EQ(r.RECID, -1);
    EXPECT_EQ(r.RECTYPE, -1);
    EXPECT_EQ(r.RECNUMBER, -1);

    // GPSSTATUS 1 counts as having a status but not a valid position; 2 is valid. A negative
    // status is not valid.
    r.GPSSTATUS = 1;
    EXPECT_TRUE(r.HasGpsStatus());
    EXPECT_FALSE(r.IsPositionValid());
    r.GPSSTATUS = 2;
    EXPECT_TRUE(r.IsPositionValid());
    r.GPSSTATUS = -5;
    EXPECT_FALSE(r.IsPositionValid()); // signed comparison

    // 0x800 and 0x400 alone put a record out of the trace, while 0x3 puts it in and also marks it
    // as an alarm and a warning.
    r.RECSTATE = 0x800;
    EXPECT_FALSE(r.IsInTrace());
    r.RECSTATE = 0x400;
    EXPECT_FALSE(r.IsInTrace());
    r.RECSTATE = 0x3;
    EXPECT_TRUE(r.IsInTrace());
    EXPECT_TRUE(r.IsAlarm());
    EXPECT_TRUE(r.IsWarning());

    r.SENSORBIN = int32_t(0x80000800u); // inputs 11 and 31
    // Setting input 11 (0x800) makes IsPrivateDrive true.
    EXPECT_TRUE(r.IsPrivateDrive());
    EXPECT_TRUE(r.GetInput(31));
    EXPECT_FALSE(r.GetInput(30));
    // Inputs outside 0..31, such as 32 and -1, read as off.
    EXPECT_FALSE(r.GetInput(32));
    EXPECT_FALSE(r.GetInput(-1));

    r.GPSTIME = 39777.5; // noon
    // The offset is in days: 2/24 is two hours, so noon (39777.5) becomes 39777 + 14/24.
    EXPECT_DOUBLE_EQ(r.GetGpsTime(2.0 / 24), 39777.0 + 14.0 / 24);

    r.GPSLONGITUDE = 19500000;
    r.GPSLATITUDE = -52250000;
    // GetPosition puts the longitude first and the latitude second, and keeps the negative
    // latitude as it is.
    EXPECT_EQ(r.GetPosition(), MapPoint(19500000, -52250000));

    r.SENSORFUEL = 40;
    r.SENSORSUPPFUEL = -3;
    EXPECT_DOUBLE_EQ(r.GetFuel(), 40.0);
    // The fuel readings convert to double unchanged, a negative extra fuel included.
    EXPECT_DOUBLE_EQ(r.GetSuppFuel(), -3.0);
}

TEST(DbRecDataAccessors, CopyCarriesTheMessageAndPointId)
{
    DbRecData a;
    a.MSGDATA = QStringLiteral("tekst");
    a.POINTID = 9;
    a.CALCFUEL = 1.5;
    // The copy constructor and copy assignment must both carry the message and point id, which are
    // not in the block, along with the block fields.
    DbRecData b(a);
    DbRecData c;
    c = a;
    expectSameRecord(b, a);
    expectSameRecord(c, a);
}

} // namespace
