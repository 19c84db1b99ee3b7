// Summary report body: the no-data form, the rows of the totals and which
// tables appear, escaping, the period shown, and the report file's prolog.
#include "HistoryFixture.h"

#include "offline/ItineraryStat.h"

#include "common/WinRegistry.h"
#include "common/ui/DocumentRenderer.h"
#include "records/CSObjectData.h"
#include "records/DeviceInputs.h"
#include "records/PrvOrvelProperties.h"

#include <QDir>
#include <QTemporaryDir>

#include <functional>
#include <vector>

using HistoryFixture::kMinute;
using HistoryFixture::Rec;
using HistoryFixture::tripBlock;
using HistoryFixture::records;
using HistoryFixture::load;
using HistoryFixture::variantWhere;
using HistoryFixture::readFile;

namespace {

using RecordBlock::kHour;

// Recorder, but neither driver identification nor inputs 1, 2, 3, 8, 11:
// the body holds the totals and only the tables a test asks for.
DeviceVariant plainRecorder()
{
    // The predicate picks the variant: recorder present, driver identification absent, and the
    // given input mask unsupported, so any table beyond the totals comes only from what a test
    // puts in its filter or segments.
    return variantWhere([](const DeviceVariant &v) {
        return PrvOrvelProperties::HasRecorder(v) && !PrvOrvelProperties::HasDriverId(v)
            && !PrvOrvelProperties::SupportsInputs(v, 0x90E);
    });
}

// Everything one call of body needs. The defaults give a one-day period starting at
// HistoryFixture::kDay, a 100 l tank, the plain recorder variant, an empty filter and no records,
// so each test sets only what it varies.
struct Report
{
    std::vector<HistoryFixture::Seg> segs;
    RecordFilterSettings filter;
    DeviceVariant variant = plainRecorder();
    QString name = QStringLiteral("WX 123");
    int tank = 100;
    double periodFrom = HistoryFixture::kDay;
    double periodTo = HistoryFixture::kDay + 1;
    std::vector<Rec> recs;
};

// Gathers the eight totals of a trip database in a fixed order, so two databases can be compared
// with one EXPECT_EQ on vectors.
std::vector<double> totalsOf(const TrackDatabase &trips)
{
    return {trips.GetFirstStartTime(), trips.GetLastEndTime(), trips.GetDistance(), trips.GetDriveSeconds(),
            trips.GetWorkSeconds(), trips.GetFilled(), trips.GetDrained(), trips.GetConsumed()};
}

// Builds the record and trip databases from r, lets ItineraryStat write the body and returns it. r
// is taken by non-const reference because the stat is given pointers to r.filter and r.variant,
// which must outlive the call to WriteXml.
QString body(Report &r)
{
    AlarmInterbaseDatabase db;
    TrackDatabase trips;
    db.SetTankSize(r.tank);
    db.LoadBinary(HistoryFixture::recordBlock(r.recs));
    db.Prepare();
    trips.LoadBinary(tripBlock(r.segs));
    ItineraryStat stat(&db, &trips, &r.filter, &r.variant, 0.0, r.periodFrom, r.periodTo);
    // doc starts with text of its own, so the tests that compare the whole body also show that
    // WriteXml replaces what it is given rather than appending to it.
    QString doc = QStringLiteral("old text");
    stat.WriteXml(r.name, doc, {});
    // Those of a database that never saw another filter. The first start is
    // the earliest one, which is the answer's first only in time order.
    TrackDatabase open;
    open.LoadBinary(tripBlock(r.segs));
    // Runs after WriteXml in every test that calls body, so whatever filter the writing put on
    // trips must be lifted by the time it returns.
    EXPECT_EQ(totalsOf(trips), totalsOf(open)) << "the trip totals are those of an open filter again";
    return doc;
}

// A Report with every default and the given segments moved in.
Report withSegs(std::vector<HistoryFixture::Seg> segs)
{
    Report r;
    r.segs = std::move(segs);
    return r;
}

// One drive from start lasting hours, turned into days through kHour. The fuel levels are at start
// and end, e.g. 80 to 70 for 10 l used. drained defaults to none, and every drive goes from A to
// B.
HistoryFixture::Seg drive(double start, double hours, double km, float fuelFrom, float fuelTo, float drained = 0)
{
    return {.start = start, .end = start + hours * kHour, .dist = km, .startFuel = fuelFrom, .endFuel = fuelTo,
            .drained = drained, .from = QStringLiteral("A"), .to = QStringLiteral("B")};
}

// The exact text of one totals row, newline included, so a test can search the body for it.
// percent left out gives an empty PROC element.
QString row(const QString &name, const QString &value, const QString &percent = QString())
{
    return QStringLiteral("<ROW><NAME>%1</NAME><VALUE>%2</VALUE><PROC>%3</PROC></ROW>\n").arg(name, value, percent);
}

} // namespace

// The only trip starts at 08:00 and the ticked from-bound is 09:00, so no trip lies in the range.
// The body is then the no-data form alone, without even the period rows.
TEST(SummaryReport, NoTripInTheRangeGivesTheNoDataForm)
{
    Report r;
    r.segs = {drive(HistoryFixture::kDay + 8 * kHour, 1, 50, 80, 70)};
    r.filter.dateFrom = true;
    r.filter.from = HistoryFixture::kDay + 9 * kHour;
    EXPECT_EQ(body(r), QStringLiteral("<STAT><CAR>Brak wystarczającej liczby danych</CAR>\n</STAT>"));
}

TEST(SummaryReport, WithoutTheRecorderOnlyTheCarAndThePeriod)
{
    Report r;
    r.segs = {drive(HistoryFixture::kDay + 8 * kHour, 1, 50, 80, 70)};
    r.variant = variantWhere([](const DeviceVariant &v) { return !PrvOrvelProperties::HasRecorder(v); });
    // The car name carries characters the body must escape: the expected text turns less-than and
    // ampersand into numeric references and leaves greater-than as it is.
    r.name = QStringLiteral("a<b&c>d");
    // Only the car and the two period rows appear. With no bound ticked, the period is the Report
    // default of one whole day.
    EXPECT_EQ(body(r), QStringLiteral("<STAT><CAR>a&#60;b&#38;c>d</CAR>\n")
                           + row(QStringLiteral("Początek okresu:"), QStringLiteral("2026-03-02"))
                           + row(QStringLiteral("Koniec okresu:"), QStringLiteral("2026-03-03"))
                           + QStringLiteral("</STAT>"));
}

// In the second case 100 to 40 l is 60 l over 600 km and 6 h: 10.0 l/100 km and 10.0 l/h with
// losses, and (60 − 6) / 600 × 100 = 9.0 l/100 km and 54 / 6 = 9.0 l/h without. The 24 h period
// less 6 h of driving leaves 18 h of stop.
TEST(SummaryReport, FuelRowsAndTables)
{
    const double t = HistoryFixture::kDay + 8 * kHour;
    // Each case lists texts the body must hold and texts it must not. In the last case the
    // segment's state marks it, and the whole 1.001 km shows as 100.0 % in the out-of-route table.
    struct Case {
        const char *legend;
        Report report;
        std::vector<QString> present;
        std::vector<QString> absent;
    } cases[] = {
        {"10 l of a 100 l tank: one dash row per block",
         withSegs({drive(t, 2, 100, 80, 70)}),
         {row("Średnie zużycie paliwa:", "-"), row("Średnie zużycie paliwa /h:", "-"),
          row("Dystans:", "100.000 km "), row("Zużycie paliwa:", "10.0 l."), row("Czas pracy:", "2 h ")},
         {"z ubytkami"}},
        {"600 km, 60 l used, 6 l lost",
         withSegs({drive(t, 6, 600, 100, 40, 6)}),
         {row("Średnie zużycie paliwa (z ubytkami)", "10.0 l/100 km") + row("Średnie zużycie paliwa:", "9.0 l/100 km"),
          row("Średnie zużycie paliwa (z ubytkami) /h:", "10.0 l/h") + row("Średnie zużycie paliwa /h:", "9.0 l/h"),
          row("Ubytki paliwa:", "6.0 l."), row("Czas postoju:", "18 h ")},
         {}},
        {"600 km, 60 l used, no losses: the plain rows alone",
         withSegs({drive(t, 6, 600, 100, 40)}),
         {row("Czas pracy:", "6 h ") + row("Czas postoju:", "18 h ")},
         {"z ubytkami"}},
        {"exactly 1 km: no out-of-route table",
         withSegs({drive(t, 1, 1.0, 80, 70)}),
         {},
         {"Poza trasą"}},
        {"1.001 km, all out of route",
         withSegs({[&] { HistoryFixture::Seg s = drive(t, 1, 1.001, 80, 70); s.state = 0x400; return s; }()}),
         {"<TABLE><TABLE_NAME>Poza trasą</TABLE_NAME>" + row("Dystans:", "1.001", "100.0%") + "</TABLE><FILLINGS>"},
         {}},
    };
    // Each case gets its own body call, hence fresh databases. A failure names the case by its
    // legend and prints the whole body.
    for (Case &c : cases) {
        const QString doc = body(c.report);
        for (const QString &p : c.present)
            EXPECT_TRUE(doc.contains(p)) << c.legend << "\nwants: " << p.toStdString() << "\nin: " << doc.toStdString();
        for (const QString &a : c.absent)
            EXPECT_FALSE(doc.contains(a)) << c.legend << ": " << a.toStdString();
    }
}

TEST(SummaryReport, ShownPeriodFollowsEachTickedBound)
{
    // The end of the shown period follows DateFilterTo (it used to follow
    // DateFilterFrom, so an unticked "to" still cut the period and the
    // break time).
    const double t = HistoryFixture::kDay + 8 * kHour;
    // breakTime is the period less the one-hour drive: 24 − 1 = 23 h with no bound, 06:00 to the
    // day's end 18 − 1 = 17 h, midnight to 12:00 12 − 1 = 11 h, and 06:00 to 12:00 6 − 1 = 5 h. A
    // ticked bound is shown with its time, an unticked one as a plain date.
    struct Case {
        const char *legend;
        bool from, to;
        const char *begin, *end, *breakTime;
    } cases[] = {
        {"none ticked", false, false, "2026-03-02", "2026-03-03", "23 h "},
        {"only from: the to value is ignored", true, false, "2026-03-02 06:00:00", "2026-03-03", "17 h "},
        {"only to", false, true, "2026-03-02", "2026-03-02 12:00:00", "11 h "},
        {"both", true, true, "2026-03-02 06:00:00", "2026-03-02 12:00:00", "5 h "},
    };
    for (const Case &c : cases) {
        Report r;
        r.segs = {drive(t, 1, 50, 80, 70)};
        r.filter.dateFrom = c.from;
        // Both bound values are set in every case; only the dateFrom and dateTo ticks decide
        // whether either counts.
        r.filter.from = HistoryFixture::kDay + 6 * kHour;
        r.filter.dateTo = c.to;
        r.filter.to = HistoryFixture::kDay + 12 * kHour;
        const QString doc = body(r);
        EXPECT_TRUE(doc.contains(row("Początek okresu:", c.begin))) << c.legend;
        EXPECT_TRUE(doc.contains(row("Koniec okresu:", c.end))) << c.legend << doc.toStdString();
        EXPECT_TRUE(doc.contains(row("Czas postoju:", c.breakTime))) << c.legend;
    }
}

TEST(SummaryReport, DaysTableAndSpeedLimit)
{
    const double t = HistoryFixture::kDay + 8 * kHour;   // a Monday
    Report r;
    // A 30-minute trip of 2 km, against which the records' distance and engine time are compared.
    r.segs = {drive(t, 0.5, 2.0, 80, 70)};
    // Engine on, not deleted, 08:00-08:30 every 5 minutes, 40 then 90 km/h.
    for (int i = 0; i <= 6; ++i)
        r.recs.push_back({.id = i + 1, .local = t + i * 5 * kMinute, .speed = i < 3 ? 40 : 90, .inputs = 0x60,
                          .dist = i ? 1.0 : 0.0, .lon = 21000000 + i * 1000, .lat = 52000000});
    r.filter.hours = true;
    r.filter.hoursFrom = 7 * kHour;
    r.filter.hoursTo = 9 * kHour;
    // Indices 1 and 6 are ticked, and the expected title names two days in that order.
    r.filter.days = {0, 1, 0, 0, 0, 0, 1};
    r.filter.maxSpeed = true;
    // The limit is given as text with its unit, and the table title shows the number alone.
    r.filter.maxSpeedText = QStringLiteral("50 km/h");
    const QString doc = body(r);
    // Only the hours box is ticked: the title still lists the ticked days.
    EXPECT_TRUE(doc.contains("<TABLE><TABLE_NAME>Następujące dni tygodnia: poniedziałek sobota  od godziny "
                             "07:00:00 do godziny 09:00:00</TABLE_NAME>"))
        << doc.toStdString();
    // 5 km between the records against 2 km of trips: held at 100 %.
    EXPECT_TRUE(doc.contains(row("Orientacyjny Dystans:", "5.000 km.", "100.0%"))) << doc.toStdString();
    // Seven records five minutes apart span 30 min of engine time, the whole of the trip. Below 50
    // km/h are the first three, i.e. two intervals or 10 min, and 10 / 30 gives the 33.3 %
    // expected below.
    EXPECT_TRUE(doc.contains(row("Orientacyjny Czas pracy:", "30 min ", "100.0%")));
    // The engine time of the records under 50 km/h against the driving.
    EXPECT_TRUE(doc.contains("<TABLE><TABLE_NAME>Predkość mniejsza 50</TABLE_NAME>"
                             + row("Orientacyjny Czas pracy:", "10 min ", "33.3%") + "</TABLE>\n"))
        << doc.toStdString();
}

// The input tables are titled by the object's own names of its inputs, by
// the default names where its own are empty.
TEST(SummaryReport, InputTablesNameEveryInput)
{
    // The object store is shared by every test, so the object is copied here and put back right
    // after the body is written, before any check.
    ObjectDesc &object = ObjectDataStore.GetOrCreateObject(HistoryFixture::kObjectId);
    const ObjectDesc kept = object;
    // The expected titles use entries 1 to 3. Entry 1, empty, and entry 3, only spaces, fall back
    // to the default names of inputs 1 and 3, and entry 2 appears as given.
    object.InputNames = {QStringLiteral("Napad"), QString(), QStringLiteral("Pompa"), QStringLiteral("  ")};
    Report r = withSegs({drive(HistoryFixture::kDay + 8 * kHour, 1, 50, 80, 70)});
    r.variant = variantWhere([](const DeviceVariant &v) {
        return PrvOrvelProperties::HasRecorder(v) && PrvOrvelProperties::SupportsInputs(v, 0xE);
    });
    const QString doc = body(r);
    object = kept;
    for (const QString &name : {DeviceInputs::GetInputName(1), QStringLiteral("Pompa"), DeviceInputs::GetInputName(3)})
        EXPECT_TRUE(doc.contains(QStringLiteral("<TABLE_NAME>Z aktywnym wejściem %1</TABLE_NAME>").arg(name)))
            << name.toStdString() << "\nin: " << doc.toStdString();
    // No title may end in an empty or blank name.
    EXPECT_FALSE(doc.contains(QStringLiteral("wejściem </TABLE_NAME>"))) << doc.toStdString();
    EXPECT_FALSE(doc.contains(QStringLiteral("wejściem   </TABLE_NAME>"))) << doc.toStdString();
}

TEST(SummaryReport, FillingsListTheSegmentsWithFuelEvents)
{
    AlarmInterbaseDatabase db;
    TrackDatabase trips;
    load(db, trips);
    RecordFilterSettings filter;
    const DeviceVariant variant = plainRecorder();
    // The stat is given a one-hour correction, 1.0 / 24 of a day, between the segments' times and
    // the local times of the filter.
    ItineraryStat stat(&db, &trips, &filter, &variant, 1.0 / 24, HistoryFixture::kDay, HistoryFixture::kDay + 1);
    QString doc;
    stat.WriteFillings(doc);
    EXPECT_EQ(doc, QStringLiteral("<FILLINGS>\n<ROW><TIME>2026-03-02 09:30:00</TIME><POSNAME>Marki &#60;&#38;> "
                                  "Stacja</POSNAME><FILLING>20.0</FILLING><EMPTING>1.5</EMPTING></ROW>\n</FILLINGS>\n"));
    filter.dateTo = true;
    filter.to = HistoryFixture::kDay + 9.5 * kHour;   // local: the stop ends later
    doc.clear();
    stat.WriteFillings(doc);
    // With that bound no segment is listed, but the element still opens and closes.
    EXPECT_EQ(doc, QStringLiteral("<FILLINGS>\n</FILLINGS>\n"));
}

// A filling the server sends twice, and a drain in a stop that lies inside
// a trip counted before: the report lists the filling once and the drain,
// an event of its own, too, as its totals count them.
TEST(SummaryReport, FillingsListWhatTheTotalsCount)
{
    const double t = HistoryFixture::kDay + 8 * kHour;
    HistoryFixture::Seg refuel = drive(t, 1, 50, 80, 120);
    refuel.filled = 60;
    refuel.from = QStringLiteral("Stacja");
    const HistoryFixture::Seg inside{.start = t + 0.25 * kHour, .end = t + 0.5 * kHour, .inputs = 0, .drained = 5,
                                     .from = QStringLiteral("Postój"), .to = QStringLiteral("Postój")};
    // The refuel is sent twice and the stop lies inside its hour. The last drive uses 120 − 110 =
    // 10 l.
    const std::vector<HistoryFixture::Seg> answer = {refuel, refuel, inside, drive(t + 2 * kHour, 1, 40, 120, 110)};
    // As sent in time order, and with the later drive sent first.
    for (const auto &segs : {answer, std::vector<HistoryFixture::Seg>(answer.rbegin(), answer.rend())}) {
        Report r = withSegs(segs);
        const QString doc = body(r);
        EXPECT_TRUE(doc.contains(row(QStringLiteral("Tankowania:"), QStringLiteral("60.0 l.")))) << doc.toStdString();
        EXPECT_TRUE(doc.contains(row(QStringLiteral("Ubytki paliwa:"), QStringLiteral("5.0 l.")))) << doc.toStdString();
        // The refuel drive goes from 80 to 120 l with 60 l filled, so it used 80 + 60 − 120 = 20
        // l; with the last drive's 10 l that makes 30 l.
        EXPECT_TRUE(doc.contains(row(QStringLiteral("Zużycie paliwa:"), QStringLiteral("30.0 l.")))) << doc.toStdString();
        EXPECT_TRUE(doc.contains(QStringLiteral("<ROW><TIME>2026-03-02 08:00:00</TIME><POSNAME>Stacja</POSNAME>"
                                                "<FILLING>60.0</FILLING><EMPTING>0.0</EMPTING></ROW>\n")))
            << doc.toStdString();
        EXPECT_TRUE(doc.contains(QStringLiteral("<ROW><TIME>2026-03-02 08:15:00</TIME><POSNAME>Postój</POSNAME>"
                                                "<FILLING>0.0</FILLING><EMPTING>5.0</EMPTING></ROW>\n")))
            << doc.toStdString();
        // Exactly two listed rows: the refuel once and the drain.
        EXPECT_EQ(doc.count(QStringLiteral("<ROW><TIME>")), 2) << doc.toStdString();
    }
}

// Fillings and drains at one moment, or at a moment inside a stop without
// fuel: the totals count each and the list shows each, as the trip grid and
// the records do; a filling sent twice once.
TEST(SummaryReport, FuelEventsAtOneMomentAreEachCountedAndListed)
{
    const double t = HistoryFixture::kDay + 8 * kHour;
    const double at = t + 1.5 * kHour;   // 09:30, between two drives
    // A segment of zero length at one moment, carrying only a filling, a drain or both.
    const auto event = [](double when, float filled, float drained) {
        return HistoryFixture::Seg{.start = when, .end = when, .inputs = 0, .filled = filled, .drained = drained,
                                   .from = QStringLiteral("Stacja"), .to = QStringLiteral("Stacja")};
    };
    // A stop from 09:00 to 10:00 with no fuel, enclosing the 09:30 events.
    const HistoryFixture::Seg stop{.start = t + kHour, .end = t + 2 * kHour, .inputs = 0,
                                   .from = QStringLiteral("Parking"), .to = QStringLiteral("Parking")};
    // The expected list row at 09:30, both amounts with one decimal.
    const auto listed = [](float filled, float drained) {
        return QStringLiteral("<ROW><TIME>2026-03-02 09:30:00</TIME><POSNAME>Stacja</POSNAME><FILLING>%1</FILLING>"
                              "<EMPTING>%2</EMPTING></ROW>\n")
            .arg(filled, 0, 'f', 1)
            .arg(drained, 0, 'f', 1);
    };
    const struct Case
    {
        const char *legend;
        std::vector<HistoryFixture::Seg> events;
        QString filled, drained;
        std::vector<QString> rows;
    } cases[] = {
        {"a filling and a drain", {event(at, 30, 0), event(at, 0, 7)}, "30.0 l.", "7.0 l.",
         {listed(30, 0), listed(0, 7)}},
        {"two fillings", {event(at, 30, 0), event(at, 20, 0)}, "50.0 l.", "0.0 l.", {listed(30, 0), listed(20, 0)}},
        {"a filling inside a stop without fuel", {stop, event(at, 30, 0)}, "30.0 l.", "0.0 l.", {listed(30, 0)}},
        {"a filling sent twice", {event(at, 30, 0), event(at, 30, 0)}, "30.0 l.", "0.0 l.", {listed(30, 0)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        // The events sit between a drive from 08:00 to 09:00 and one from 10:00 to 11:00.
        std::vector<HistoryFixture::Seg> segs{drive(t, 1, 50, 80, 70)};
        segs.insert(segs.end(), c.events.begin(), c.events.end());
        segs.push_back(drive(t + 2 * kHour, 1, 40, 70, 60));
        Report r = withSegs(segs);
        const QString doc = body(r);
        EXPECT_TRUE(doc.contains(row(QStringLiteral("Tankowania:"), c.filled))) << doc.toStdString();
        EXPECT_TRUE(doc.contains(row(QStringLiteral("Ubytki paliwa:"), c.drained))) << doc.toStdString();
        for (const QString &listedRow : c.rows)
            EXPECT_TRUE(doc.contains(listedRow)) << listedRow.toStdString() << "\nin: " << doc.toStdString();
        // The row count equals the expected rows, so a filling sent twice must be listed once,
        // while two different events at one moment are listed twice.
        EXPECT_EQ(doc.count(QStringLiteral("<ROW><TIME>")), qsizetype(c.rows.size())) << doc.toStdString();
    }
}

// A filling that starts and ends at the very second of the period's limits
// (typed local, to the second; the segment's times as the server sends
// them, UTC, a day number plus the fraction) is listed at every minute of a
// day, whatever the time correction.
TEST(SummaryReport, FillingsTakeASegmentAtTheLimitsSecond)
{
    // Turns seconds from the start of HistoryFixture::kDay into a day number plus fraction. A
    // negative count falls into the day before, e.g. −3600 gives kDay − 1 + 82800 / 86400.
    const auto time = [](int seconds) {
        return HistoryFixture::kDay + (seconds < 0 ? -1 : 0) + (seconds + 86400) % 86400 * 1000.0 / 86400000.0;
    };
    const DeviceVariant variant = plainRecorder();
    // Corrections of 0 to 3 hours, each tried at every one of the 1440 minutes of the day.
    for (const int correction : {0, 1, 2, 3}) {
        int left = 0;
        for (int at = 0; at < 86400; at += 60) {
            AlarmInterbaseDatabase db;
            TrackDatabase trips;
            // The segment's time is the local minute less the correction, as the server would send
            // it.
            const double utc = time(at - correction * 3600);
            trips.LoadBinary(tripBlock({{.start = utc, .end = utc, .inputs = 0, .filled = 20, .from = QStringLiteral("A"),
                                         .to = QStringLiteral("B")}}));
            RecordFilterSettings filter;
            // Both bounds ticked and equal to the local minute, so the period is one instant, the
            // very second the segment starts and ends.
            filter.dateFrom = filter.dateTo = true;
            filter.from = filter.to = time(at);
            ItineraryStat stat(&db, &trips, &filter, &variant, correction / 24.0, HistoryFixture::kDay,
                               HistoryFixture::kDay + 1);
            QString doc;
            stat.WriteFillings(doc);
            // Counts the minutes whose filling is missing from the list.
            left += !doc.contains(QStringLiteral("<FILLING>20.0</FILLING>"));
        }
        EXPECT_EQ(left, 0) << "minutes of 1440 whose filling is left out, " << correction << " h";
    }
}

TEST(SummaryReport, FileNamesItsStylesheetBehindTwoBackslashes)
{
    // Registry writes in this test stay inside the sandbox.
    TestEnv::RegistrySandbox registry;
    // The key under which the report folder's InstallDir value is looked up.
    const QString key = QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelClient");
    // Without InstallDir: the folder the client runs in, made absolute.
    EXPECT_EQ(SummaryReport::ReportFolder(), QDir::currentPath() + QStringLiteral("\\Reports\\PL\\"));
    WinRegistry::WriteString(key, QStringLiteral("InstallDir"), QStringLiteral("/opt/orvel/"));
    // The trailing slash of InstallDir is dropped before the backslash part is appended:
    // "/opt/orvel/" becomes "/opt/orvel\Reports\PL\".
    EXPECT_EQ(SummaryReport::ReportFolder(), QStringLiteral("/opt/orvel\\Reports\\PL\\"));
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/stat.xml");
    ASSERT_TRUE(SummaryReport::WriteFile(file, SummaryReport::ReportFolder(), QStringLiteral("<STAT>\n</STAT>")));
    // Lines end in CRLF, the body's own newlines included. The href is the folder followed by
    // another backslash and report04.xsl, which gives the double backslash in the title.
    EXPECT_EQ(readFile(file), QByteArray("<?xml version=\"1.0\" encoding =\"utf-8\"?>\r\n"
                                         "<?xml-stylesheet type=\"text/xsl\" href=\"/opt/orvel\\Reports\\PL\\\\report04.xsl\"?>"
                                         "<STAT>\r\n</STAT>\r\n"));
    // Writing fails when the target's folder does not exist.
    EXPECT_FALSE(SummaryReport::WriteFile(dir.path() + QStringLiteral("/no/x.xml"), QString(), QString()));
    // The temporary report name starts with "stat"; the file is removed afterwards.
    const QString temp = SummaryReport::TemporaryFileName();
    EXPECT_TRUE(QFileInfo(temp).fileName().startsWith(QStringLiteral("stat")));
    QFile::remove(temp);
}

TEST(SummaryReport, InstalledStylesheetShowsTheBody)
{
    AlarmInterbaseDatabase db;
    TrackDatabase trips;
    load(db, trips);
    RecordFilterSettings filter;
    filter.hours = true;
    const DeviceVariant variant = plainRecorder();
    ItineraryStat stat(&db, &trips, &filter, &variant, 1.0 / 24, HistoryFixture::kDay, HistoryFixture::kDay + 1);
    QString body;
    stat.WriteXml(QStringLiteral("WX <123>"), body, {});

    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/stat.xml");
    // The stylesheet as the installation holds it, named the way the report
    // names it (backslashes, the folder followed by a second one).
    const QString folder = QString(TestEnv::sourceDir() + QStringLiteral("/dist/Reports/common/")).replace('/', '\\');
    ASSERT_TRUE(SummaryReport::WriteFile(file, folder, body));
    // The file is rendered through its stylesheet, and the checks look for the texts in the
    // resulting HTML.
    const RenderedDocument page = DocumentRenderer::Render(file);
    ASSERT_TRUE(page.ok) << page.error.toStdString();
    // Markup characters from the car and place names show up as HTML entities after rendering. The
    // place name comes from the fixture's data, the same one WriteFillings lists above.
    for (const char *text : {"WX &lt;123&gt;", "Początek okresu:", "Następujące dni tygodnia:", "Marki &lt;&amp;&gt; Stacja",
                             "20.0"})
        EXPECT_TRUE(page.html.contains(QString::fromUtf8(text))) << text << "\n" << page.html.toStdString();
}
