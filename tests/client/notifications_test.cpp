// The server's notifications as the table and the live store take them: new
// records (which one is current, alarms, messages, live time, new rows),
// confirmed alarms, GPRS changes, status bits, the server's page window, and
// the dispatch by message type. Unreadable payloads change nothing after the
// point where reading failed.
#include "client/FleetTable.h"
#include "client/GlobalSettings.h"
#include "common/TextUtil.h"
#include "connection/DataConnection.h"
#include "platform/PrivateTempFolder.h"
#include "tests/support/NoFreeFileHandles.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedPrompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <ostream>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using C = CSGroupColControl;

constexpr int64_t kNow = 1'700'000'000;
// The local clock of the tests: 2024-03-05 12:00.
const double kLocalNow = TextUtil::ToDateTime(2024, 3, 5, 12, 0, 0, 0);
constexpr double kMinute = 1.0 / 1440;

QString Stamp(double dayTime)
{
    return TextUtil::FormatDateTime(dayTime);
}

using Fields = std::vector<std::pair<const char *, QString>>;

QByteArray RecordXml(const Fields &fields)
{
    QString xml = QStringLiteral("<REC_DATA>");
    for (const auto &[name, value] : fields)
        xml += QStringLiteral("<%1>%2</%1>").arg(QLatin1String(name), value);
    return (xml + QStringLiteral("</REC_DATA>")).toUtf8();
}

// The table as a window would use it, with the window's side recorded.
class RecordingFleet : public FleetTable
{
public:
    using FleetTable::FleetTable;

    QList<int> markerRefreshes;
    int markerRebuilds = 0;
    int countShown = 0;
    int alarmSounds = 0;
    struct Page
    {
        QString file;
        bool existed = false;
        QByteArray content;
    };
    QList<Page> pages;
    std::function<void()> whilePageShown;
    bool keepPageOpen = false; // the window stays open after ShowServerPage

protected:
    void RebuildMarkers() override { ++markerRebuilds; }
    void RefreshObjectMarker(int id) override { markerRefreshes << id; }
    void ShowObjectCount() override { ++countShown; }
    void SoundAlarm() override { ++alarmSounds; }
    bool ShowServerPage(const QString &fileName) override
    {
        Page page;
        page.file = fileName;
        QFile f(fileName);
        page.existed = f.open(QIODevice::ReadOnly);
        page.content = f.readAll();
        pages << page;
        if (whilePageShown)
            whilePageShown();
        return keepPageOpen;
    }
};

// The table of every test: fixed clocks, the city and street columns
// hidden, object 7 shown with a stored position record of 11:00.
void Prepare(CSObjectData &store, RecordingFleet &fleet)
{
    ::GpsTimeCorrection = 0;
    fleet.SetClock({[] { return kNow; }, [] { return kLocalNow; }});
    for (int c = 0; c < C::ColumnCount; ++c)
        CSGroupColControl::SetVisible(fleet.Columns, c, c != C::City && c != C::Street);
    fleet.ApplyColumns();
    fleet.RowObjectIds[0] = -1;
    fleet.RowObjectIds[1] = -1;
    ObjectDesc &o = store.GetOrCreateObject(7);
    o.Name = QStringLiteral("Bus Gdańsk");
    o.Rec.RECID = 100;
    o.Rec.RECTYPE = 0;
    o.Rec.GPSTIME = kLocalNow - 60 * kMinute;
    o.Rec.GPSSTATUS = 3;
    fleet.AddObjectRow(7, false);
}

class Notifications : public ::testing::Test
{
protected:
    void SetUp() override { Prepare(store, fleet); }

    ObjectDesc &Object7() { return store.GetOrCreateObject(7); }

    CSObjectData store;
    RecordingFleet fleet{store};
};

} // namespace

TEST_F(Notifications, NewRecordOfAShownObject)
{
    struct Case
    {
        const char *legend;
        Fields record;                                // OBJID 7 is added
        std::function<void(ObjectDesc &)> before;     // on the stored object
        bool replacesRecord;
        bool current;                                 // row and marker refreshed
        int64_t alarm, sms, warning;                  // record ids afterwards
        int sounds;
        int liveTime;
        bool soundOn = true;
    };
    const auto nothing = [](ObjectDesc &) {};
    const QString at1130 = Stamp(kLocalNow - 30 * kMinute);
    const QString at1030 = Stamp(kLocalNow - 90 * kMinute);
    const Case cases[] = {
        {"newer position with a fix",
         {{"RECID", "101"}, {"RECTYPE", "0"}, {"GPSTIME", at1130}, {"GPSSTATUS", "3"}, {"SENSORFUEL", "40"},
          {"SENSORSUPPFUEL", "15"}, {"CALCFUEL", "9"}},
         nothing, true, true, 0, 0, 0, 0, int(kNow)},
        {"older position: only the trace",
         {{"RECID", "102"}, {"RECTYPE", "0"}, {"GPSTIME", at1030}, {"GPSLONGITUDE", "21000000"}},
         nothing, false, false, 0, 0, 0, 0, 0},
        {"older, but the stored time lies 20 minutes ahead",
         {{"RECID", "103"}, {"RECTYPE", "0"}, {"GPSTIME", at1030}},
         [](ObjectDesc &o) { o.Rec.GPSTIME = kLocalNow + 20 * kMinute; }, true, true, 0, 0, 0, 0, int(kNow)},
        {"older, the stored time 9 minutes ahead is trusted",
         {{"RECID", "104"}, {"RECTYPE", "0"}, {"GPSTIME", at1030}},
         [](ObjectDesc &o) { o.Rec.GPSTIME = kLocalNow + 9 * kMinute; }, false, false, 0, 0, 0, 0, 0},
        {"SMS send error is an alarm but not the object's record",
         {{"RECID", "3000000005"}, {"RECTYPE", "5"}, {"RECSTATE", "0"}, {"GPSTIME", at1030}},
         nothing, false, true, 3000000005, 0, 0, 1, 0},
        {"received SMS replaces the record, no live time",
         {{"RECID", "106"}, {"RECTYPE", "4"}, {"GPSTIME", at1130}},
         nothing, true, true, 0, 106, 0, 0, 0},
        {"alarm below the newest alarm still sounds",
         {{"RECID", "90"}, {"RECTYPE", "0"}, {"RECSTATE", "1"}, {"GPSTIME", at1130}},
         [](ObjectDesc &o) { o.LastAlarmRec = 500; }, true, true, 500, 0, 0, 1, int(kNow)},
        {"warning on a sent-message record",
         {{"RECID", "108"}, {"RECTYPE", "9"}, {"RECSTATE", "2"}, {"GPSTIME", at1130}},
         nothing, false, true, 0, 0, 108, 0, 0},
        {"event record with an alarm, sounds off",
         {{"RECID", "109"}, {"RECTYPE", "1"}, {"RECSTATE", "1"}, {"GPSTIME", at1130}},
         nothing, true, true, 109, 0, 0, 0, int(kNow), false},
    };
    for (const Case &c : cases) {
        CSObjectData store;
        RecordingFleet fleet(store);
        Prepare(store, fleet);
        ObjectDesc &o = store.GetOrCreateObject(7);
        c.before(o);
        const DbRecData stored = o.Rec;
        fleet.AlarmSoundEnabled = c.soundOn;
        Fields fields = c.record;
        fields.insert(fields.begin(), {"OBJID", "7"});
        fleet.OnNewRecord(RecordXml(fields));

        EXPECT_EQ(fleet.RecordsSinceRate, 1) << c.legend;
        EXPECT_EQ(o.Rec.RECID, c.replacesRecord ? TextUtil::ToLongInt(fields[1].second) : stored.RECID) << c.legend;
        EXPECT_EQ(fleet.markerRefreshes, c.current ? QList<int>{7} : QList<int>{}) << c.legend;
        EXPECT_EQ(o.LastAlarmRec, c.alarm) << c.legend;
        EXPECT_EQ(o.LastSmsRec, c.sms) << c.legend;
        EXPECT_EQ(o.LastWarningRec, c.warning) << c.legend;
        EXPECT_EQ(fleet.alarmSounds, c.sounds) << c.legend;
        EXPECT_EQ(o.LiveTime, c.liveTime) << c.legend;
        EXPECT_EQ(fleet.markerRebuilds, 0) << c.legend;
        // A record that is not current only extends the recent trace.
        if (!c.current) {
            EXPECT_EQ(o.Trace.size(), 1u) << c.legend;
        }
    }
}

TEST_F(Notifications, NewRecordDetails)
{
    // Fuel is the sum of the two sensors; a fix becomes the last valid
    // position; the row shows the new record.
    fleet.OnNewRecord(RecordXml({{"OBJID", "7"}, {"RECID", "101"}, {"RECTYPE", "0"}, {"GPSSTATUS", "2"},
                                 {"GPSTIME", Stamp(kLocalNow)}, {"GPSSPEED", "63"}, {"GPSLONGITUDE", "21012345"},
                                 {"GPSLATITUDE", "52200000"}, {"SENSORFUEL", "40"}, {"SENSORSUPPFUEL", "15"},
                                 {"CALCFUEL", "9.5"}}));
    const ObjectDesc &o = Object7();
    EXPECT_EQ(o.Rec.CALCFUEL, 55.0);
    EXPECT_TRUE(o.HasValidPos);
    EXPECT_EQ(o.ValidLon, 21012345);
    EXPECT_EQ(fleet.GetCell(C::Speed, 1), "63");
    EXPECT_EQ(fleet.GetCell(C::Fuel, 1), "55");
    EXPECT_EQ(o.Trace.back(), MapPoint(21012345, 52200000));

    // A record without a fix keeps the last valid position.
    fleet.OnNewRecord(RecordXml({{"OBJID", "7"}, {"RECID", "102"}, {"RECTYPE", "0"}, {"GPSSTATUS", "1"},
                                 {"GPSTIME", Stamp(kLocalNow + kMinute)}}));
    EXPECT_EQ(o.Rec.RECID, 102);
    EXPECT_TRUE(o.HasValidPos);
    EXPECT_EQ(o.ValidLon, 21012345);
}

TEST_F(Notifications, NewRecordOfAnObjectWithoutRow)
{
    store.GetOrCreateObject(8).Name = QStringLiteral("Koparka");
    fleet.OnNewRecord(RecordXml({{"OBJID", "8"}, {"RECID", "1"}, {"RECTYPE", "0"}, {"GPSTIME", Stamp(kLocalNow)}}));
    EXPECT_EQ(store.GetObject(8).Row, 2);
    EXPECT_EQ(fleet.GetCell(C::Name, 2), "Koparka");
    EXPECT_EQ(fleet.markerRebuilds, 1);
    EXPECT_EQ(fleet.countShown, 1);

    // An object the store does not know yet is created and shown.
    fleet.OnNewRecord(RecordXml({{"OBJID", "55"}, {"RECID", "2"}, {"RECTYPE", "0"}, {"GPSTIME", Stamp(kLocalNow)}}));
    ASSERT_TRUE(store.HasObject(55));
    EXPECT_EQ(store.GetObject(55).Row, 3);
    EXPECT_EQ(fleet.RowObjectIds.value(3), 55);
    EXPECT_EQ(fleet.ShownObjectCount, 3);
}

TEST_F(Notifications, UnreadableRecordsChangeNothing)
{
    const QByteArray payloads[] = {
        QByteArrayLiteral("<REC_DATA><OBJID>7</OBJID><RECID>x</RECID></REC_DATA>"),
        QByteArrayLiteral("<REC_DATA><OBJID>-3</OBJID><RECID>5</RECID></REC_DATA>"),
        QByteArrayLiteral("<REC_DATA><OBJID>99999999999</OBJID></REC_DATA>"),
        QByteArrayLiteral("\x01\x02 not a record"),
        QByteArrayLiteral("<REC_DATA><RECID>5</RECID><RECTYPE>0</RECTYPE></REC_DATA>"), // whose object?
        QByteArray(),
    };
    for (const QByteArray &payload : payloads) {
        fleet.OnNewRecord(payload);
        EXPECT_EQ(fleet.RecordsSinceRate, 0) << payload.toStdString();
    }
    EXPECT_EQ(Object7().Rec.RECID, 100);
    EXPECT_EQ(store.GetObjects().size(), 1u);
    EXPECT_TRUE(fleet.markerRefreshes.isEmpty());
}

// A record cut short anywhere (inside a tag, inside a value, between two
// elements) is no record: it never replaces the object's last one, however
// much of it came. The whole record is taken, also one whose message holds
// a '<', a tag, the record's end tag, a section, a comment or a '&',
// wherever the message stands: the message is read as it was sent, and
// nothing in it becomes a field of the record or its end.
TEST_F(Notifications, ARecordCutShortAnywhereChangesNothing)
{
    const Fields fields = {{"OBJID", "7"}, {"RECID", "101"}, {"RECTYPE", "0"}, {"GPSSTATUS", "2"},
                           {"GPSLONGITUDE", "17123456"}, {"GPSLATITUDE", "52123456"},
                           {"GPSTIME", Stamp(kLocalNow)}};
    const struct
    {
        const char *message; // none: no MSGDATA
        const char *read = nullptr; // none: the message as it is
    } messages[] = {
        {nullptr, ""}, {"Temp <5 C"}, {"a < b"}, {"linia 1<BR>linia 2"}, {"Zażółć <ok> & koniec"},
        {"Kowalski & syn"}, {"Status <OBJID>12"}, {"jestem tu <GPSLATITUDE>1000000"}, {"a<OBJID>b"},
        {"x<y</REC_DATA>"}, {"a <![CDATA[ b"}, {"<!-- c > d --> e", " e"}, {"&lt;5 &#38; &#x20AC;", "<5 & €"},
    };
    QStringList wholeNotTaken;
    for (const auto &m : messages) {
        for (size_t at = 0; at <= (m.message ? fields.size() : 0); ++at) {
            Fields record = fields;
            if (m.message)
                record.insert(record.begin() + qsizetype(at), {"MSGDATA", QString::fromUtf8(m.message)});
            const QByteArray whole = RecordXml(record);
            SCOPED_TRACE(whole.toStdString());
            Object7().Rec.RECID = 100;
            fleet.RecordsSinceRate = 0;
            QList<qsizetype> taken;
            for (qsizetype cut = 0; cut < whole.size(); ++cut) {
                fleet.OnNewRecord(whole.left(cut));
                if (fleet.RecordsSinceRate != 0 || Object7().Rec.RECID != 100)
                    taken << cut;
                fleet.RecordsSinceRate = 0;
                Object7().Rec.RECID = 100;
            }
            EXPECT_EQ(taken, QList<qsizetype>{}) << taken.size() << " of " << whole.size() << " cuts taken";
            EXPECT_TRUE(fleet.markerRefreshes.isEmpty());

            fleet.OnNewRecord(whole);
            if (fleet.RecordsSinceRate != 1 || Object7().Rec.RECID != 101 || Object7().Rec.GPSLATITUDE != 52123456
                || Object7().Rec.MSGDATA != QString::fromUtf8(m.read ? m.read : m.message ? m.message : ""))
                wholeNotTaken << QString::fromUtf8(whole);
            fleet.markerRefreshes.clear();
        }
    }
    EXPECT_EQ(wholeNotTaken.size(), 0) << wholeNotTaken.size() << " whole records not taken as they are, the first: "
                                       << wholeNotTaken.value(0).toStdString();
}

// A record in which MSGDATA comes twice, anywhere among the fields: the
// first message ends at its own end tag, the fields after it are read, and
// the later message is the one the object keeps, as with any element that
// comes twice.
TEST_F(Notifications, ARecordWithTwoMessagesKeepsItsFieldsAndTheLaterMessage)
{
    const Fields fields = {{"OBJID", "7"}, {"RECID", "101"}, {"RECTYPE", "0"}, {"GPSSTATUS", "2"},
                           {"GPSLONGITUDE", "17123456"}, {"GPSLATITUDE", "52123456"},
                           {"GPSTIME", Stamp(kLocalNow)}};
    const QString first = QStringLiteral("Temp <5 C & <OBJID>12");
    const QString later = QStringLiteral("a<GPSLATITUDE>1</REC_DATA> b");
    QStringList notTaken;
    for (size_t at = 0; at <= fields.size(); ++at) {
        for (size_t laterAt = at; laterAt <= fields.size(); ++laterAt) {
            Fields record = fields;
            record.insert(record.begin() + qsizetype(laterAt), {"MSGDATA", later});
            record.insert(record.begin() + qsizetype(at), {"MSGDATA", first});
            const QByteArray xml = RecordXml(record);
            Object7().Rec.RECID = 100;
            fleet.RecordsSinceRate = 0;
            fleet.OnNewRecord(xml);
            const DbRecData &r = Object7().Rec;
            if (fleet.RecordsSinceRate != 1 || r.RECID != 101 || r.GPSLONGITUDE != 17123456
                || r.GPSLATITUDE != 52123456 || r.GPSSTATUS != 2 || r.MSGDATA != later)
                notTaken << QString::fromUtf8(xml);
        }
    }
    EXPECT_EQ(notTaken.size(), 0) << notTaken.size() << " records not taken as sent, the first: "
                                  << notTaken.value(0).toStdString();
}

TEST_F(Notifications, ConfirmedAlarmsAndGprsChanges)
{
    store.GetOrCreateObject(8);
    Object7().LastCheckedRec = 900;
    struct Case
    {
        const char *legend;
        QByteArray payload;
        int64_t checked7, checked8;
        QList<int> refreshed;
    };
    const Case cases[] = {
        {"a lower id lowers it; unknown objects skipped",
         "<CHECKEDALARM><ROW><OBJID>7</OBJID><RECID>3000000000</RECID></ROW><ROW><OBJID>9</OBJID><RECID>5</RECID></ROW>"
         "<OTHER/><ROW><OBJID>8</OBJID><RECID>12</RECID></ROW></CHECKEDALARM>",
         3000000000, 12, {7, 8}},
        {"rows after an unreadable one are not handled",
         "<CHECKEDALARM><ROW><OBJID>7</OBJID><RECID>40</RECID></ROW><ROW><OBJID>8</OBJID></ROW>"
         "<ROW><OBJID>8</OBJID><RECID>41</RECID></ROW></CHECKEDALARM>",
         40, 12, {7}},
        {"not XML", "<CHECKEDALARM><ROW>", 40, 12, {}},
        {"another root", "<OBJCHANGED><ROW><OBJID>7</OBJID><RECID>1</RECID></ROW></OBJCHANGED>", 40, 12, {}},
        {"empty", "", 40, 12, {}},
        {"with its own declaration",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CHECKEDALARM><ROW><OBJID>7</OBJID><RECID>7</RECID></ROW>"
         "</CHECKEDALARM>",
         7, 12, {7}},
    };
    for (const Case &c : cases) {
        fleet.markerRefreshes.clear();
        fleet.OnCheckedAlarm(c.payload);
        EXPECT_EQ(Object7().LastCheckedRec, c.checked7) << c.legend;
        EXPECT_EQ(store.GetObject(8).LastCheckedRec, c.checked8) << c.legend;
        EXPECT_EQ(fleet.markerRefreshes, c.refreshed) << c.legend;
    }
    EXPECT_FALSE(store.HasObject(9));

    fleet.OnObjChanged("<OBJCHANGED><ROW><OBJID>7</OBJID><GPRS>2</GPRS></ROW><ROW><OBJID>8</OBJID><GPRS>0</GPRS></ROW>"
                       "<ROW><OBJID>9</OBJID><GPRS>1</GPRS></ROW></OBJCHANGED>");
    EXPECT_TRUE(Object7().Gprs);
    EXPECT_FALSE(store.GetObject(8).Gprs);
    EXPECT_FALSE(store.HasObject(9));
    fleet.OnObjChanged("<OBJCHANGED><ROW><OBJID>7</OBJID><GPRS>no</GPRS></ROW></OBJCHANGED>");
    EXPECT_TRUE(Object7().Gprs);
}

TEST_F(Notifications, StatusBits)
{
    struct Case { const char *payload; bool gprs, modem; };
    const Case cases[] = {
        {"<STATUS>3</STATUS>", true, true},
        {"<STATUS>0</STATUS>", false, false},
        {"<STATUS>1</STATUS>", true, false},
        {"<STATUS>abc</STATUS>", true, false},
        {"<OTHER>2</OTHER>", true, false},
        {"", true, false},
        {"<STATUS>2", true, false},
        {"<STATUS>6</STATUS>", false, true},
    };
    for (const Case &c : cases) {
        fleet.OnStatus(c.payload);
        EXPECT_EQ(fleet.GprsActive, c.gprs) << c.payload;
        EXPECT_EQ(fleet.ModemActive, c.modem) << c.payload;
    }
}

TEST_F(Notifications, ServerPageLivesInItsOwnTemporaryFile)
{
    const QByteArray html = QStringLiteral("<html><body>Przegląd serwera</body></html>").toUtf8();
    const QByteArray window = "<WINDOW><HTML>" + html.toHex().toUpper() + "</HTML></WINDOW>";
    int nested = 0;
    fleet.whilePageShown = [&] {
        // Further pages that arrive while one is shown are dropped.
        EXPECT_TRUE(fleet.ServerWindowOpen());
        if (nested++ == 0)
            fleet.OnWindow(window);
    };
    fleet.OnWindow(window);
    ASSERT_EQ(fleet.pages.size(), 1);
    const RecordingFleet::Page page = fleet.pages.first();
    EXPECT_TRUE(page.existed);
    EXPECT_EQ(page.content, html);
    const QFileInfo info(page.file);
    // In the program's private folder, for the user alone.
    EXPECT_EQ(info.absolutePath(), PrivateTempFolder::Path());
    EXPECT_TRUE(info.fileName().startsWith(QLatin1String("rep")));
    // Closed: the file is gone and the next page is shown again, in another file.
    EXPECT_FALSE(QFileInfo::exists(page.file));
    EXPECT_FALSE(fleet.ServerWindowOpen());
    fleet.OnWindow(window);
    ASSERT_EQ(fleet.pages.size(), 2);
    EXPECT_FALSE(QFileInfo::exists(fleet.pages.last().file));

    // Nothing is shown for an empty or unreadable notification.
    for (const QByteArray &bad : {QByteArray(), QByteArray("<WINDOW><HTML>41"), QByteArray("<PAGE/>")})
        fleet.OnWindow(bad);
    EXPECT_EQ(fleet.pages.size(), 2);
    EXPECT_FALSE(fleet.ServerWindowOpen());
}

// A page that cannot be written is told without stopping the feed: the
// message does not wait for the user (a modal box there would hold the
// notification timer), and the records after it are taken at once.
TEST_F(Notifications, AnUnwritablePageDoesNotStopTheFeed)
{
    ScriptedPrompt prompt;
    ASSERT_FALSE(PrivateTempFolder::Path().isEmpty());
    const auto message = [](quint8 type, const QByteArray &text) {
        PacketList packets;
        DataConnection::MakePackets(packets, type, 0, text, false);
        return packets.first();
    };
    const QByteArray window = message(50, "<WINDOW><HTML>3C703E</HTML></WINDOW>");
    const QByteArray record = message(
        23, RecordXml({{"OBJID", "7"}, {"RECID", "170"}, {"RECTYPE", "0"}, {"GPSTIME", Stamp(kLocalNow)}}));
    {
        NoFreeFileHandles full;
        ASSERT_TRUE(full.ok());
        fleet.DispatchNotification(window);
        fleet.DispatchNotification(record);
    }
    EXPECT_TRUE(fleet.pages.isEmpty());
    EXPECT_FALSE(fleet.ServerWindowOpen());
    EXPECT_EQ(Object7().Rec.RECID, 170);
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_TRUE(prompt.last().modeless);
    EXPECT_EQ(prompt.last().icon, Prompt::Icon::Warning);
    // The folder the page was to go to, and the system's reason.
    EXPECT_EQ(prompt.last().text.toStdString(), (QStringLiteral("Nie można utworzyć pliku!\n") + PrivateTempFolder::Path()
                                                 + QStringLiteral(": ") + qt_error_string(EMFILE))
                                                    .toStdString());
    // The next page is written and shown again.
    fleet.DispatchNotification(window);
    ASSERT_EQ(fleet.pages.size(), 1);
    EXPECT_EQ(fleet.pages.first().content, "<p>");
}

// A page that does not fit where it is written (the folder full) is told as
// one that cannot be made, and no page cut short is shown.
TEST_F(Notifications, APageCutShortIsToldAndNotShown)
{
    ScriptedPrompt prompt;
    ASSERT_FALSE(PrivateTempFolder::Path().isEmpty());
    PacketList packets;
    const QByteArray html = "<html><body>" + QByteArray(4000, 'x') + "</body></html>";
    DataConnection::MakePackets(packets, 50, 0, "<WINDOW><HTML>" + html.toHex().toUpper() + "</HTML></WINDOW>", false);
    {
        // Files of at most 1 KiB: a write past it fails as on a full disk.
        const sighandler_t previous = ::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        small.rlim_cur = 1024;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        fleet.DispatchNotification(packets.first());
        ::setrlimit(RLIMIT_FSIZE, &saved);
        ::signal(SIGXFSZ, previous);
    }
    EXPECT_TRUE(fleet.pages.isEmpty());
    EXPECT_FALSE(fleet.ServerWindowOpen());
    ASSERT_EQ(prompt.count(), 1);
    // The page's file, and the system's reason.
    const QString text = prompt.last().text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Nie można utworzyć pliku!\n") + PrivateTempFolder::Path()
                                + QStringLiteral("/rep")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral(": ") + qt_error_string(EFBIG))) << text.toStdString();
    fleet.DispatchNotification(packets.first());
    ASSERT_EQ(fleet.pages.size(), 1);
    EXPECT_EQ(fleet.pages.first().content, html);
}

TEST_F(Notifications, ServerPageLeftOpenDropsFurtherPagesUntilClosed)
{
    // A window that stays open after the notification was handled (the
    // main window's): records go on, further pages are dropped, and once the
    // window is closed the file goes and the next page is shown.
    const QByteArray html = QByteArrayLiteral("<html><body>Uwaga</body></html>");
    const QByteArray window = "<WINDOW><HTML>" + html.toHex().toUpper() + "</HTML></WINDOW>";
    fleet.keepPageOpen = true;
    fleet.OnWindow(window);
    ASSERT_EQ(fleet.pages.size(), 1);
    EXPECT_TRUE(fleet.ServerWindowOpen());
    const QString file = fleet.pages.first().file;
    EXPECT_TRUE(QFileInfo::exists(file));

    fleet.OnWindow(window);
    fleet.OnNewRecord(RecordXml({{"OBJID", "7"}, {"RECID", "160"}, {"RECTYPE", "0"}, {"GPSTIME", Stamp(kLocalNow)}}));
    EXPECT_EQ(fleet.pages.size(), 1);
    EXPECT_EQ(Object7().Rec.RECID, 160);
    EXPECT_TRUE(QFileInfo::exists(file));

    fleet.ServerWindowClosed();
    EXPECT_FALSE(fleet.ServerWindowOpen());
    EXPECT_FALSE(QFileInfo::exists(file));
    fleet.OnWindow(window);
    EXPECT_EQ(fleet.pages.size(), 2);
    fleet.ServerWindowClosed();
}

TEST_F(Notifications, DispatchByMessageType)
{
    const auto message = [](quint8 type, const QByteArray &text) {
        PacketList packets;
        DataConnection::MakePackets(packets, type, 0, text, false);
        return packets.first();
    };
    fleet.DispatchNotification(message(22, "<STATUS>3</STATUS>"));
    EXPECT_TRUE(fleet.GprsActive);
    fleet.DispatchNotification(
        message(23, RecordXml({{"OBJID", "7"}, {"RECID", "150"}, {"RECTYPE", "0"}, {"GPSTIME", Stamp(kLocalNow)}})));
    EXPECT_EQ(Object7().Rec.RECID, 150);
    fleet.DispatchNotification(message(24, "<CHECKEDALARM><ROW><OBJID>7</OBJID><RECID>77</RECID></ROW></CHECKEDALARM>"));
    EXPECT_EQ(Object7().LastCheckedRec, 77);
    fleet.DispatchNotification(message(25, "<OBJCHANGED><ROW><OBJID>7</OBJID><GPRS>1</GPRS></ROW></OBJCHANGED>"));
    EXPECT_TRUE(Object7().Gprs);
    fleet.DispatchNotification(message(50, "<WINDOW><HTML>3C703E</HTML></WINDOW>"));
    ASSERT_EQ(fleet.pages.size(), 1);
    EXPECT_EQ(fleet.pages.first().content, "<p>");

    // The text ends at a NUL byte; other types and short messages are ignored.
    QByteArray withNul = message(22, QByteArray("<STATUS>0</STATUS>\0<STATUS>3</STATUS>", 37));
    fleet.DispatchNotification(withNul);
    EXPECT_FALSE(fleet.GprsActive);
    fleet.DispatchNotification(message(47, "<STATUS>3</STATUS>"));
    fleet.DispatchNotification(QByteArray("\x16", 1));
    fleet.DispatchNotification(QByteArray());
    EXPECT_FALSE(fleet.GprsActive);
    EXPECT_EQ(fleet.RecordsSinceRate, 1);
}

// The GPS time column: the full date and time, or in the short format only
// the time of a record of today and only the date of any other day, today
// being the local clock's.
TEST_F(Notifications, GpsTimeInTheFullAndTheShortFormat)
{
    fleet.DateFormatString = QStringLiteral("yyyy-mm-dd");
    fleet.TimeFormatString = QStringLiteral("hh:nn:ss");
    struct Case
    {
        bool shortFormat;
        double gpsTime;
        const char *shown;
    };
    const Case cases[] = {
        {false, kLocalNow - 30 * kMinute, "2024-03-05 11:30:00"},
        {false, kLocalNow - 1, "2024-03-04 12:00:00"},
        {true, kLocalNow - 30 * kMinute, "11:30:00"},
        {true, kLocalNow - 1, "2024-03-04"},
        {true, kLocalNow + 13 * 60 * kMinute, "2024-03-06"},
    };
    int64_t recId = 200;
    for (const Case &c : cases) {
        fleet.ShortFormatString = c.shortFormat;
        Object7().Rec.GPSTIME = c.gpsTime - 1; // every record is the newest
        fleet.OnNewRecord(RecordXml({{"OBJID", "7"}, {"RECID", QString::number(++recId)}, {"RECTYPE", "0"},
                                     {"GPSSTATUS", "3"}, {"GPSTIME", Stamp(c.gpsTime)}}));
        EXPECT_EQ(fleet.GetCell(C::GpsTime, 1), QString::fromUtf8(c.shown)) << c.shortFormat << " " << c.shown;
    }
}
