// Request bodies byte for byte.
#include "common/TextUtil.h"
#include "connection/CommandDesc.h"
#include "connection/DataConnection.h"
#include "connection/Requests.h"

#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// Builds the date value that TextUtil formats, with the time of day defaulting to midnight and
// milliseconds always 0; for example, day(2008, 11, 25) appears in report bodies as "2008/11/25
// 00:00:00".
double day(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0)
{
    return TextUtil::ToDateTime(uint16_t(y), uint16_t(m), uint16_t(d), uint16_t(hh), uint16_t(mm), uint16_t(ss), 0);
}

// One expected request: the legend printed on a mismatch, the message the builder made, and the
// type code and exact body bytes it must carry.
struct BodyCase
{
    const char *legend;
    Requests::Message message;
    quint8 type;
    QByteArray body;
};

// Checks every request builder's type code and exact body bytes, then sends one of those bodies
// through the packet layer to check the header it gets.
TEST(Requests, ConcatenatedBodies)
{
    const double from = day(2008, 11, 25);
    const double to = day(2008, 11, 26);
    // Type codes are shared: Subscribe keeps 4 even when its list is empty, while SubscribeAll
    // uses 60 with the same body; both config reads use 38 and all three reports use 44. A record
    // ID of 8589934597 must print in full, above 32 bits. Alarm text drops CR, writes '<' and '&'
    // as numeric entities and sends Polish letters as single cp1250 bytes, not UTF-8. Object track
    // data sends DRIVERID 0, and driver track data sends OBJID 10000000.
    const BodyCase rows[] = {
        {"objects", Requests::RequestObjects(), 2, ""},
        {"subscribe 12, 7", Requests::Subscribe({12, 7}), 4,
         "<SUBSCRIBE><OBJID>12</OBJID><OBJID>7</OBJID></SUBSCRIBE>"},
        {"empty subscribe keeps code 4", Requests::Subscribe({}), 4, "<SUBSCRIBE></SUBSCRIBE>"},
        {"subscribe all", Requests::SubscribeAll(), 60, "<SUBSCRIBE></SUBSCRIBE>"},
        {"unsubscribe", Requests::Unsubscribe({-3}), 6, "<UNSUBSCRIBE><OBJID>-3</OBJID></UNSUBSCRIBE>"},
        {"send command", Requests::SendCommand(5, CommandDesc::CreateText(1, QStringLiteral("DR")).ToHex()), 8,
         "<SENDCOMMAND><OBJID>5</OBJID><DATA>0F000000010000000B000000445200</DATA></SENDCOMMAND>"},
        {"alarm list", Requests::RequestAlarmList(77), 12, "<ALARMLIST>77</ALARMLIST>"},
        {"gprs objects", Requests::RequestGprsObjects(), 14, ""},
        {"del status, id above 2^31", Requests::SetDelStatus(8589934597LL, 1), 18,
         "<SET_DEL_STATUS><RECID>8589934597</RECID><STATUS>1</STATUS></SET_DEL_STATUS>"},
        {"obj data", Requests::RequestObjData(9), 26, "<OBJDATA><OBJID>9</OBJID></OBJDATA>"},
        {"drivers", Requests::RequestDrivers(), 32, ""},
        {"groups", Requests::RequestGroups(), 34, ""},
        {"object config", Requests::GetObjectConfig(4), 38, "<CONFIG><ITEMS><OBJID>4</OBJID></ITEMS></CONFIG>"},
        {"company config", Requests::GetCompanyConfig(), 38,
         "<CONFIG><ITEMS><COMPANYID>0</COMPANYID></ITEMS></CONFIG>"},
        {"set object config", Requests::SetObjectConfig(4, QStringLiteral("<A>1</A>"), QStringLiteral("<B/>")), 40,
         "<CONFIG><ITEMS><OBJID>4</OBJID><A>1</A><B/></ITEMS></CONFIG>"},
        {"set company config", Requests::SetCompanyConfig(QStringLiteral("<A/>"), QString()), 40,
         "<CONFIG><ITEMS><COMPANYID>0</COMPANYID><A/></ITEMS></CONFIG>"},
        {"report", Requests::RequestReport(QStringLiteral("SPEED"), {1, 2}, from, to, QStringLiteral("<X>1</X>")), 44,
         "<GET_REPORT><REPORT_TYPE>SPEED</REPORT_TYPE><PARAMS><OBJID_LIST><OBJID>1</OBJID><OBJID>2</OBJID>"
         "</OBJID_LIST><FROM>2008/11/25 00:00:00</FROM><TO>2008/11/26 00:00:00</TO><X>1</X></PARAMS></GET_REPORT>"},
        {"general report", Requests::RequestGeneralReport({3}, from, to, -2), 44,
         "<GET_REPORT><REPORT_TYPE>GENERAL</REPORT_TYPE><PARAMS><OBJID_LIST><OBJID>3</OBJID></OBJID_LIST>"
         "<FROM>2008/11/25 00:00:00</FROM><TO>2008/11/26 00:00:00</TO><CHARSET>UTF8</CHARSET>"
         "<TIME_CORRECTION>-2</TIME_CORRECTION></PARAMS></GET_REPORT>"},
        {"drivers report", Requests::RequestDriversReport({8, 9}, from, to), 44,
         "<GET_REPORT><REPORT_TYPE>DRIVERS</REPORT_TYPE><PARAMS><DRIVERID_LIST><DRIVERID>8</DRIVERID>"
         "<DRIVERID>9</DRIVERID></DRIVERID_LIST><FROM>2008/11/25 00:00:00</FROM><TO>2008/11/26 00:00:00</TO>"
         "<CHARSET>UTF8</CHARSET></PARAMS></GET_REPORT>"},
        {"alarm data read", Requests::RequestAlarmData(42, QStringLiteral("ignored"), false), 46,
         "<DATA><TYPE>READ</TYPE><RECID>42</RECID></DATA>"},
        {"alarm data write escapes, drops CR", Requests::RequestAlarmData(42, QStringLiteral("a<b&c\r\nd"), true), 46,
         "<DATA><TYPE>WRITE</TYPE><RECID>42</RECID><TEXT>a&#60;b&#38;c\nd</TEXT></DATA>"},
        {"alarm data write in cp1250", Requests::RequestAlarmData(1, QStringLiteral("łąka"), true), 46,
         "<DATA><TYPE>WRITE</TYPE><RECID>1</RECID><TEXT>\xB3\xB9ka</TEXT></DATA>"},
        {"obj info read", Requests::RequestObjInfo(6, QStringLiteral("<F/>"), false), 48,
         "<OBJINFO><OBJID>6</OBJID><TYPE>READ</TYPE></OBJINFO>"},
        {"obj info write", Requests::RequestObjInfo(6, QStringLiteral("<F>ż</F>"), true), 48,
         "<OBJINFO><OBJID>6</OBJID><TYPE>WRITE</TYPE><F>\xBF</F></OBJINFO>"},
        {"record data", Requests::RequestRecData(5, from, to), 62,
         "<RECDATA><OBJID>5</OBJID><FROM>2008/11/25 00:00:00</FROM><TO>2008/11/26 00:00:00</TO></RECDATA>"},
        {"track data", Requests::RequestTrackData(5, day(2008, 11, 25, 7, 5, 9), to), 64,
         "<TRACKDATA><OBJID>5</OBJID><DRIVERID>0</DRIVERID><FROM>2008/11/25 07:05:09</FROM>"
         "<TO>2008/11/26 00:00:00</TO><CHARSET>UTF8</CHARSET></TRACKDATA>"},
        {"driver track data", Requests::RequestDriverTrackData(12, from, to), 64,
         "<TRACKDATA><OBJID>10000000</OBJID><DRIVERID>12</DRIVERID><FROM>2008/11/25 00:00:00</FROM>"
         "<TO>2008/11/26 00:00:00</TO><CHARSET>UTF8</CHARSET></TRACKDATA>"},
    };
    // Bodies are compared as std::string so that gtest prints both texts readably, and the legend
    // names the failing row.
    for (const BodyCase &r : rows) {
        EXPECT_EQ(r.message.type, r.type) << r.legend;
        EXPECT_EQ(r.message.body.toStdString(), r.body.toStdString()) << r.legend;
    }
    // The 56-byte SUBSCRIBE goes out as one packet of 12 + 56 bytes.
    PacketList packets;
    // The body is 56 bytes: 11 for the opening tag, 17 and 16 for the two OBJID elements, and 12
    // for the closing tag.
    const Requests::Message sub = Requests::Subscribe({12, 7});
    DataConnection::MakePackets(packets, sub.type, 3, sub.body, false);
    ASSERT_EQ(packets.size(), 1);
    EXPECT_EQ(packets[0].size(), 68);
    // Reading the header back shows the fields round-trip: the type, the answer counter 3 passed
    // in, the body size as the total length, and a single part.
    const PacketHeader h = PacketHeader::Read(packets[0].constData());
    EXPECT_EQ(h.type, MsgSubscribe);
    EXPECT_EQ(h.answerCounter, 3);
    EXPECT_EQ(h.totalLength, 56u);
    EXPECT_EQ(h.partCount, 1);
}

// Each text is longer than MaxAlarmText once escaped (3000 '&' become 15000 bytes). The builder
// must cut it to at most MaxAlarmText bytes without splitting a five-byte entity, so it may stop
// up to four bytes short.
TEST(Requests, AlarmTextIsBoundedWithoutCuttingAnEntity)
{
    const struct
    {
        const char *legend;
        QString text;
    } rows[] = {
        {"plain letters", QString(20000, QLatin1Char('x'))},
        {"entities at the limit", QString(9990, QLatin1Char('x')) + QString(10, QLatin1Char('<'))},
        {"entities everywhere", QString(3000, QLatin1Char('&'))},
    };
    for (const auto &r : rows) {
        const QByteArray body = Requests::RequestAlarmData(1, r.text, true).body;
        // The +6 steps past the six characters of "<TEXT>" to the first byte of the text.
        const qsizetype begin = body.indexOf("<TEXT>") + 6;
        const qsizetype end = body.indexOf("</TEXT>");
        const QByteArray text = body.mid(begin, end - begin);
        EXPECT_LE(text.size(), Requests::MaxAlarmText) << r.legend;
        // Four bytes below the limit is the most a cut can lose: it falls just before an entity
        // that does not fit whole, and a five-byte entity can leave four bytes of room unused at
        // most.
        EXPECT_GE(text.size(), Requests::MaxAlarmText - 4) << r.legend;
        // Every '&' starts a whole entity.
        for (qsizetype i = text.indexOf('&'); i >= 0; i = text.indexOf('&', i + 1))
            EXPECT_TRUE(text.mid(i, 5) == "&#60;" || text.mid(i, 5) == "&#38;") << r.legend << " at " << i;
    }
}

// Walks the login document, stepping into LOGIN instead of recording it so that its children are
// reached. Each child's name is appended to order, and its text is stored by name. readElementText
// consumes the element up to its end tag, so the next readNextStartElement moves to the sibling.
QMap<QString, QString> loginChildren(const QByteArray &body, QStringList *order)
{
    QMap<QString, QString> values;
    QXmlStreamReader xml(body);
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("LOGIN"))
            continue;
        order->append(xml.name().toString());
        values[xml.name().toString()] = xml.readElementText();
    }
    // A parse error, such as markup left unescaped in a value, fails the calling test here.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return values;
}

// The login body carries no XML declaration, its six children come in a fixed order, and an empty
// password is sent as an empty element.
TEST(Requests, LoginIsUtf8DocumentWithoutDeclaration)
{
    // By the checks below, the fields are company, user, password, distribution and language.
    // VERSION does not come from this data and is always "5.09.061".
    const Requests::LoginData data{QStringLiteral("abc"), QStringLiteral("jan"), QString(), QStringLiteral("d"),
                                   QStringLiteral("pl")};
    const Requests::Message m = Requests::Login(data);
    EXPECT_EQ(m.type, MsgLogin);
    EXPECT_FALSE(m.body.contains("<?xml"));
    EXPECT_TRUE(m.body.contains("<PASSWORD></PASSWORD>") || m.body.contains("<PASSWORD/>"));
    QStringList order;
    const auto values = loginChildren(m.body, &order);
    EXPECT_EQ(order, (QStringList{"COMPANY", "USER", "PASSWORD", "VERSION", "DISTRIBUTION", "LANGUAGE"}));
    EXPECT_EQ(values["COMPANY"], "abc");
    EXPECT_EQ(values["USER"], "jan");
    EXPECT_EQ(values["PASSWORD"], "");
    EXPECT_EQ(values["VERSION"], "5.09.061");
    EXPECT_EQ(values["DISTRIBUTION"], "d");
    EXPECT_EQ(values["LANGUAGE"], "pl");

    // Polish letters travel as UTF-8; markup in a value is escaped.
    const Requests::LoginData pl{QStringLiteral("Żółw & <Syn>"), QStringLiteral("jan"), QStringLiteral("hasło"),
                                 QString(), QStringLiteral("pl")};
    // The password's UTF-8 bytes must appear raw, while the company's '&' and '<' must be escaped,
    // since parsing gives the exact text back.
    const QByteArray body = Requests::Login(pl).body;
    EXPECT_TRUE(body.contains(QStringLiteral("hasło").toUtf8()));
    const auto plValues = loginChildren(body, &order);
    EXPECT_EQ(plValues["COMPANY"], QStringLiteral("Żółw & <Syn>"));
    EXPECT_EQ(plValues["PASSWORD"], QStringLiteral("hasło"));

    // The masked form for diagnostics hides the password and nothing else.
    const QByteArray masked = Requests::LoginMasked(pl).body;
    // The masked body must not contain the real password bytes, but must parse with MaskedPassword
    // in its place and with every other value, such as COMPANY, unchanged.
    EXPECT_FALSE(masked.contains(QStringLiteral("hasło").toUtf8()));
    const auto maskedValues = loginChildren(masked, &order);
    EXPECT_EQ(maskedValues["PASSWORD"], QLatin1String(Requests::MaskedPassword));
    EXPECT_EQ(maskedValues["COMPANY"], plValues["COMPANY"]);
}

// Unlike Login, CheckAlarm begins with a UTF-8 XML declaration. RECID comes before OBJID, though
// the object ID is the first argument, and the record ID above 2^31 prints in full.
TEST(Requests, CheckAlarmKeepsItsDeclaration)
{
    const Requests::Message m =
        Requests::CheckAlarm(7, 8589934597LL, QStringLiteral("wybita szyba"), QStringLiteral("REAL"));
    EXPECT_EQ(m.type, MsgCheckAlarm);
    EXPECT_TRUE(m.body.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE(m.body.contains("<CHECKALARM><RECID>8589934597</RECID><OBJID>7</OBJID><TEXT>wybita szyba</TEXT>"
                                "<STATUS>REAL</STATUS></CHECKALARM>"));
}

} // namespace
