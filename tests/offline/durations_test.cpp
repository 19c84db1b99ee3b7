// Durations as every place of the history viewer shows them: the driver's
// trip window, the trip grid, the trip's summary, the trips CSV, the summary
// report, and the working-time chart's day list (which the chart's tip
// reads), and the record filter's least break between records. Each place is swept over every second of a day (0 to 86400 s) and
// beyond, from start times across a day, one span after another, with times
// built as the server builds them: a day number plus the time of day as its
// fraction, both doubles, so that 06:40 to 07:00 comes to 1199.9999995 s. A
// place shows the whole seconds of every span, whatever the float error, a
// GPS time correction added or spans across midnight.
#include "HistoryFixture.h"

#include "common/TextUtil.h"
#include "offline/AlarmInterbaseDatabase.h"
#include "offline/DriverTrackDlg.h"
#include "offline/ExportText.h"
#include "offline/HistoryChartData.h"
#include "offline/ItineraryStat.h"
#include "offline/RecordExport.h"
#include "offline/RecordFilterSettings.h"
#include "offline/TraceViewDlg.h"
#include "offline/TrackGridControl.h"
#include "records/PrvOrvelProperties.h"
#include "records/TrackDatabase.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTableWidget>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace DurationSweep {

constexpr int64_t kDaySeconds = 86400;
// What a place shows where it shows no duration, or one that is no
// duration text.
constexpr int64_t kNone = std::numeric_limits<int64_t>::min();
// The GPS time correction of a Polish summer (hours): added to every time a
// place shows, as the program adds it.
constexpr double kCorrectionHours = 2;
constexpr double kCorrection = kCorrectionHours / 24.0;

// A time as the server sends it: the date as a day number plus the time of
// day as a fraction of a day (the class library's date plus its time).
double ServerTime(int64_t day, int64_t secondOfDay)
{
    day += secondOfDay / kDaySeconds;
    return double(day) + double(secondOfDay % kDaySeconds) / double(kDaySeconds);
}

struct Span
{
    double from = 0;     // server times
    double to = 0;
    int64_t seconds = 0; // what it lasts, in whole seconds
};

// Every second of the sweep; under a sanitizer, whose run checks memory and
// undefined behaviour rather than values and is some ten times slower, every
// 61st (and the longest), which keeps its share of the suite's time.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ORVEL_DURATIONS_SAMPLED 1
#endif
#endif
#ifdef ORVEL_DURATIONS_SAMPLED
constexpr int64_t kStride = 61;
#else
constexpr int64_t kStride = 1;
#endif

// Spans of 0 to `longest` seconds from second `start` of a day (every
// kStride-th, the longest always), each on a day of its own two days after
// the one before (one span ends before the next begins, with a day or more
// between).
std::vector<Span> SpansFrom(int64_t start, int64_t longest)
{
    std::vector<Span> spans;
    spans.reserve(size_t(longest / kStride + 2));
    for (int64_t d = 0; d <= longest; d = d < longest && d + kStride > longest ? longest : d + kStride) {
        const int64_t day = int64_t(HistoryFixture::kDay) + 2 * d;
        spans.push_back({ServerTime(day, start), ServerTime(day, start + d), d});
    }
    return spans;
}

// The seconds of a duration text ("1 h 2 min 5 sec ", "0 h"); kNone for any
// other text.
int64_t SecondsOf(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^(?:(\\d+) h )?(?:(\\d+) min )?(?:(\\d+) sec )?$"));
    if (text == QLatin1String("0 h"))
        return 0;
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch() || text.isEmpty())
        return kNone;
    return m.captured(1).toLongLong() * 3600 + m.captured(2).toLongLong() * 60 + m.captured(3).toLongLong();
}

HistoryFixture::Seg Segment(double from, double to)
{
    HistoryFixture::Seg s;
    s.start = from;
    s.end = to;
    s.dist = 1;
    // A fuel event keeps every segment a trip of its own, also after a
    // stop shorter than ten minutes.
    s.drained = 0.5f;
    s.from = QStringLiteral("A");
    s.to = QStringLiteral("B");
    return s;
}

// One trip per span.
QByteArray TripsOf(const std::vector<Span> &spans)
{
    std::vector<HistoryFixture::Seg> segs;
    segs.reserve(spans.size());
    for (const Span &s : spans)
        segs.push_back(Segment(s.from, s.to));
    return HistoryFixture::tripBlock(segs);
}

// One stop per span: trips from the end of one span to the start of the
// next, and an hour's trip before the first and after the last.
QByteArray StopsOf(const std::vector<Span> &spans)
{
    std::vector<HistoryFixture::Seg> segs;
    segs.reserve(spans.size() + 1);
    segs.push_back(Segment(spans.front().from - 1.0 / 24, spans.front().from));
    for (size_t k = 0; k + 1 < spans.size(); ++k)
        segs.push_back(Segment(spans[k].to, spans[k + 1].from));
    segs.push_back(Segment(spans.back().to, spans.back().to + 1.0 / 24));
    return HistoryFixture::tripBlock(segs);
}

// ---------------------------------------------------------------- the places

std::vector<int64_t> DriverWindow(const std::vector<Span> &spans, bool stops)
{
    TDriverTrackForm w;
    w.Tracks.LoadBinary(stops ? StopsOf(spans) : TripsOf(spans));
    w.FillTrackGrid();
    // Row 1 the vehicle, row 2 the first stop, then a drive and a stop row
    // per trip: the stop after trip k on row 4 + 2k, trip k's drive on row
    // 3 + 2k.
    std::vector<int64_t> shown;
    for (size_t k = 0; k < spans.size(); ++k)
        shown.push_back(SecondsOf(w.Cell(4, int(stops ? 4 + 2 * k : 3 + 2 * k))));
    return shown;
}

std::vector<int64_t> TripGrid(const std::vector<Span> &spans, bool stops)
{
    TrackDatabase tracks;
    tracks.LoadBinary(stops ? StopsOf(spans) : TripsOf(spans));
    QTableWidget grid;
    TrackGridControl::DesignGrid(&grid);
    auto *control = new TrackGridControl(&grid);
    TrackGridControl::Source source;
    source.tracks = &tracks;
    source.periodFrom = spans.front().from;
    source.periodTo = spans.back().to;
    source.correctionDays = kCorrection;
    control->SetSource(source);
    control->Refresh();
    // The stop before trip i on row 2i + 1, trip i on row 2i + 2: the stop
    // after trip k (stop k) on row 2k + 3.
    std::vector<int64_t> shown;
    for (size_t k = 0; k < spans.size(); ++k) {
        const QTableWidgetItem *item = grid.item(int(stops ? 2 * k + 3 : 2 * k + 2), 5);
        shown.push_back(item ? SecondsOf(item->text()) : kNone);
    }
    return shown;
}

// The trip grid's total stop time: the window's period over the span, a
// trip without drive time in it.
std::vector<int64_t> TripGridBreakTime(const std::vector<Span> &spans)
{
    QTableWidget grid;
    TrackGridControl::DesignGrid(&grid);
    auto *control = new TrackGridControl(&grid);
    std::vector<int64_t> shown;
    shown.reserve(spans.size());
    for (const Span &s : spans) {
        TrackDatabase tracks;
        tracks.LoadBinary(HistoryFixture::tripBlock({Segment(s.from, s.from)}));
        TrackGridControl::Source source;
        source.tracks = &tracks;
        source.periodFrom = s.from + kCorrection;
        source.periodTo = s.to + kCorrection;
        source.correctionDays = kCorrection;
        control->SetSource(source);
        control->Refresh();
        // One trip: the totals on row 4, the total stop time below them.
        const QTableWidgetItem *item = grid.item(5, 5);
        shown.push_back(item ? SecondsOf(item->text()) : kNone);
    }
    return shown;
}

std::vector<int64_t> TripSummary(const std::vector<Span> &spans, QLineEdit *TTraceViewForm::*field)
{
    TrackDatabase tracks;
    tracks.LoadBinary(TripsOf(spans));
    TTraceViewForm view;
    std::vector<int64_t> shown;
    for (size_t k = 0; k < spans.size(); ++k) {
        view.ShowTrip(tracks, int(k), kCorrection);
        shown.push_back(SecondsOf((view.*field)->text()));
    }
    return shown;
}

std::vector<int64_t> TripsCsv(const std::vector<Span> &spans)
{
    TrackDatabase tracks;
    tracks.LoadBinary(TripsOf(spans));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_EQ(RecordExport::WriteTripsCsv(out, tracks, kCorrection, CsvSettings()), RecordExport::Status::Ok);
    const QList<QByteArray> lines = out.data().split('\n');
    // The header first; the working time is the fourth field.
    std::vector<int64_t> shown;
    for (size_t k = 0; k < spans.size(); ++k) {
        const QList<QByteArray> fields = lines.value(qsizetype(k) + 1).split('\t');
        shown.push_back(SecondsOf(QString::fromLatin1(fields.value(3))));
    }
    return shown;
}

// A recorder that has input 11, whose table holds the working time of the
// engine or ignition.
DeviceVariant RecorderWithInput11()
{
    return HistoryFixture::variantWhere([](const DeviceVariant &v) {
        return PrvOrvelProperties::HasRecorder(v) && PrvOrvelProperties::SupportsInputs(v, 0x800);
    });
}

// The value of the first row of the summary report named `row`.
QString ReportValue(const QString &doc, const QString &row)
{
    const QString name = QStringLiteral("<ROW><NAME>") + row + QStringLiteral("</NAME><VALUE>");
    const qsizetype at = doc.indexOf(name);
    if (at < 0)
        return QStringLiteral("(no row)");
    const qsizetype from = at + name.size();
    return doc.mid(from, doc.indexOf(QStringLiteral("</VALUE>"), from) - from);
}

enum class Summary { WorkingTime, BreakTime, EngineOrIgnition, Approximate };

// One summary report per span, of the window's period over the span.
std::vector<int64_t> SummaryReport(const std::vector<Span> &spans, Summary figure)
{
    const DeviceVariant variant = RecorderWithInput11();
    RecordFilterSettings filter;
    std::vector<int64_t> shown;
    shown.reserve(spans.size());
    for (const Span &s : spans) {
        AlarmInterbaseDatabase records;
        records.SetTankSize(HistoryFixture::kTank);
        TrackDatabase trips;
        HistoryFixture::Seg trip = Segment(s.from, s.to);
        trip.inputs = RecordBlock::kEngine | 0x800;
        const char *row = "Czas pracy:";
        switch (figure) {
        case Summary::WorkingTime: break;
        case Summary::BreakTime:
            // A trip without drive time: the whole period is the break.
            trip.end = trip.start;
            row = "Czas postoju:";
            break;
        case Summary::EngineOrIgnition: row = "Czas pracy (silnik lub stacyjka):"; break;
        case Summary::Approximate:
            // Two engine records the span apart, under the speed limit.
            records.LoadBinary(HistoryFixture::recordBlock(
                {{.id = 1, .local = s.from, .inputs = RecordBlock::kEngine},
                 {.id = 2, .local = s.to, .inputs = RecordBlock::kEngine}}));
            records.Prepare();
            filter.maxSpeed = true;
            filter.maxSpeedText = QStringLiteral("100");
            // A trip with drive time, without which the row is left out.
            trip.end = trip.start + 1.0 / 24;
            row = "Orientacyjny Czas pracy:";
            break;
        }
        trips.LoadBinary(HistoryFixture::tripBlock({trip}));
        ItineraryStat stat(&records, &trips, &filter, &variant, kCorrection, s.from + kCorrection, s.to + kCorrection);
        QString doc;
        stat.WriteXml(QStringLiteral("WX 123"), doc, {});
        shown.push_back(SecondsOf(ReportValue(doc, QString::fromUtf8(row))));
    }
    return shown;
}

// The working-time chart's day list: two engine records a span apart; the
// day of the first lists the span where the second falls on the same day,
// else nothing of it (the chart counts no time across midnight).
std::vector<int64_t> WorkingTimeDays(const std::vector<Span> &spans)
{
    std::vector<RecordBlock::Rec> recs;
    recs.reserve(2 * spans.size());
    for (const Span &s : spans) {
        recs.push_back({.id = qint64(recs.size()), .local = s.from, .inputs = RecordBlock::kEngine});
        recs.push_back({.id = qint64(recs.size()), .local = s.to, .inputs = RecordBlock::kEngine});
    }
    AlarmInterbaseDatabase db;
    db.LoadBinary(HistoryFixture::recordBlock(recs));
    db.Prepare();
    HistoryCharts::ChartSettings settings;
    // Records a day apart still count as one stretch of work.
    settings.sampleDiffTime = 2 * 1440;
    HistoryCharts::BarData bars;
    HistoryCharts::WorkingDays days;
    HistoryCharts::BuildWorkingTimeChart(db, settings, bars, days);
    std::map<double, qsizetype> dayOf;
    for (size_t i = 0; i < days.dayEnds.size(); ++i)
        dayOf[days.dayEnds[i]] = qsizetype(i);
    std::vector<int64_t> shown;
    for (const Span &s : spans) {
        const auto it = dayOf.find(std::floor(s.from + kCorrection) + 1);
        shown.push_back(it == dayOf.end() ? kNone : SecondsOf(days.durations.value(it->second)));
    }
    return shown;
}

// The record filter's least break (hours, as typed in the filter dialog):
// a record passes when the next record comes at least that long after it.
// Each span is a break between two records, an hour's records around them;
// the break read is the longest whole-second least break that lets the
// span's first record pass (its own seconds when it passes at them and not
// at a second more).
std::vector<int64_t> RecordFilterBreak(const std::vector<Span> &spans)
{
    const auto passes = [](const Span &s, int64_t least) {
        AlarmInterbaseDatabase db;
        db.LoadBinary(HistoryFixture::recordBlock({{.id = 1, .local = s.from - 1.0 / 24},
                                                   {.id = 2, .local = s.from},
                                                   {.id = 3, .local = s.to},
                                                   {.id = 4, .local = s.to + 1.0 / 24}}));
        db.Prepare();
        RecordFilterSettings filter;
        filter.minBreak = true;
        filter.breakText = QString::number(double(least) / 3600, 'g', 17);
        ApplyRecordFilter(db, filter);
        for (db.First(); !db.Eof(); db.Move(1))
            if (db.GetRecordCurrent().RECID == 2)
                return true;
        return false;
    };
    std::vector<int64_t> shown;
    shown.reserve(spans.size());
    for (const Span &s : spans) {
        if (!passes(s, s.seconds))
            shown.push_back(s.seconds - 1);
        else
            shown.push_back(passes(s, s.seconds + 1) ? s.seconds + 1 : s.seconds);
    }
    return shown;
}

struct Place
{
    const char *name;
    // The longest span swept, in seconds.
    int64_t longest;
    std::function<std::vector<int64_t>(const std::vector<Span> &)> show;
    // What the place shows of a span, where it is not the span's seconds.
    std::function<int64_t(const Span &)> expected;
};

const std::vector<Place> &Places()
{
    static const std::vector<Place> places = {
        {"DriverTripWindowStop", kDaySeconds, [](const auto &s) { return DriverWindow(s, true); }, {}},
        {"DriverTripWindowDrive", kDaySeconds, [](const auto &s) { return DriverWindow(s, false); }, {}},
        {"TripGridStop", kDaySeconds, [](const auto &s) { return TripGrid(s, true); }, {}},
        {"TripGridDrive", kDaySeconds, [](const auto &s) { return TripGrid(s, false); }, {}},
        {"TripGridTotalBreakTime", kDaySeconds, TripGridBreakTime, {}},
        {"TripSummaryTotalTime", kDaySeconds, [](const auto &s) { return TripSummary(s, &TTraceViewForm::ETotalTime); },
         {}},
        {"TripSummaryWorkingTime", kDaySeconds,
         [](const auto &s) { return TripSummary(s, &TTraceViewForm::EWorkingTime); }, {}},
        {"TripsCsvWorkingTime", kDaySeconds, TripsCsv, {}},
        {"SummaryReportWorkingTime", kDaySeconds, [](const auto &s) { return SummaryReport(s, Summary::WorkingTime); },
         {}},
        {"SummaryReportBreakTime", kDaySeconds, [](const auto &s) { return SummaryReport(s, Summary::BreakTime); }, {}},
        // A report without drive time has no input table.
        {"SummaryReportEngineOrIgnitionTime", kDaySeconds,
         [](const auto &s) { return SummaryReport(s, Summary::EngineOrIgnition); },
         [](const Span &s) { return s.seconds == 0 ? kNone : s.seconds; }},
        // Only gaps of up to ten minutes between records are working time.
        {"SummaryReportApproximateWorkingTime", 600,
         [](const auto &s) { return SummaryReport(s, Summary::Approximate); }, {}},
        {"RecordFilterLeastBreak", kDaySeconds, RecordFilterBreak, {}},
        {"WorkingTimeDayList", kDaySeconds, WorkingTimeDays,
         [](const Span &s) {
             const double from = s.from + kCorrection;
             return s.to + kCorrection <= std::floor(from) + 1 ? s.seconds : 0;
         }},
    };
    return places;
}

// Start times, seconds from midnight: the day's start, 06:40, an afternoon
// second and the day's last second (every span but the first across
// midnight).
constexpr int64_t kStarts[] = {0, 6 * 3600 + 40 * 60, 15 * 3600 + 27 * 60 + 13, kDaySeconds - 1};

std::string ClockOf(int64_t seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'))
        .toStdString();
}

// ---------------------------------------------------------------- times shown with durations
//
// Every view that shows times and the durations between them (a trip's
// start and end and its drive time, the stops between trips, a report's
// period and its working and break time) shows them so that the end shown
// less the start shown is the duration shown, whatever fraction of a second
// either end has.

namespace Fractions {

// The fractions of a second the ends are swept at, in milliseconds: every
// tenth, and the milliseconds around the half.
constexpr int kMsecs[] = {0, 100, 200, 300, 400, 499, 500, 501, 600, 700, 800, 900, 999};
// Whole seconds between the ends' seconds.
constexpr int64_t kLengths[] = {0, 1, 59, 3601};

// Spans from second `start` of a day, one for every pair of fractions and
// every length, each on a day of its own; none ends before it starts.
std::vector<Span> SpansFrom(int64_t start)
{
    std::vector<Span> spans;
    int64_t day = int64_t(HistoryFixture::kDay);
    for (int64_t length : kLengths) {
        for (int from : kMsecs) {
            for (int to : kMsecs) {
                if (length == 0 && to < from)
                    continue;
                spans.push_back({ServerTime(day, start) + from / 86400000.0,
                                 ServerTime(day, start + length) + to / 86400000.0, length});
                day += 2;
            }
        }
    }
    return spans;
}

using Format = std::function<QString(double)>;

// The second a time text shows, as seconds since day 0: the one of the
// seconds around the time whose text it is; kNone for a text of none.
int64_t SecondShown(const QString &text, double time, const Format &format)
{
    const auto near = int64_t(std::floor(time * double(kDaySeconds)));
    for (int64_t s = near - 1; s <= near + 2; ++s)
        if (format(double(s) / double(kDaySeconds)) == text)
            return s;
    return kNone;
}

// What a view shows of one span: its end's second less its start's, and the
// duration it shows for that time (or the durations that together fill it).
struct Reading
{
    int64_t shownSpan = kNone;
    int64_t shownDuration = kNone;
};

const Format kWindowTime = [](double t) { return TextUtil::DateTimeToStr(t); };
const Format kFileTime = [](double t) { return ExportText::DateTimeText(t); };
const Format kReportTime = [](double t) { return ExportText::ReportDateTimeText(t); };

int64_t Sum(int64_t a, int64_t b)
{
    return a == kNone || b == kNone ? kNone : a + b;
}

int64_t Less(int64_t a, int64_t b)
{
    return a == kNone || b == kNone ? kNone : a - b;
}

// The trip grid: each trip's start (on the stop row above it), its end and
// its drive time; or each stop between two trips, from the end of the one
// before to the start of the next.
std::vector<Reading> ShownTripGrid(const std::vector<Span> &spans, bool stops)
{
    TrackDatabase tracks;
    tracks.LoadBinary(stops ? StopsOf(spans) : TripsOf(spans));
    QTableWidget grid;
    TrackGridControl::DesignGrid(&grid);
    auto *control = new TrackGridControl(&grid);
    TrackGridControl::Source source;
    source.tracks = &tracks;
    source.periodFrom = spans.front().from;
    source.periodTo = spans.back().to;
    source.correctionDays = kCorrection;
    control->SetSource(source);
    control->Refresh();
    const auto text = [&](int row, int column) {
        const QTableWidgetItem *item = grid.item(row, column);
        return item ? item->text() : QString();
    };
    std::vector<Reading> shown;
    for (size_t k = 0; k < spans.size(); ++k) {
        // Trip k on row 2k + 2, its start on row 2k + 1; the stop after
        // trip k on row 2k + 3, from the end of trip k on row 2k + 2.
        const int row = int(stops ? 2 * k + 3 : 2 * k + 2);
        const int64_t from = SecondShown(text(row - 1, 3), spans[k].from + kCorrection, kWindowTime);
        const int64_t to = SecondShown(text(row, 3), spans[k].to + kCorrection, kWindowTime);
        shown.push_back({Less(to, from), SecondsOf(text(row, 5))});
    }
    return shown;
}

// The driver's trip window: one vehicle, a stop and a drive row per trip.
// The first stop row shows the first trip's start, each drive row its
// trip's end and drive time, each later stop row the stop's duration only:
// from one drive row's end to the next, the stop and the drive fill it.
std::vector<Reading> ShownDriverWindow(const std::vector<Span> &spans)
{
    TDriverTrackForm w;
    w.Tracks.LoadBinary(TripsOf(spans));
    w.FillTrackGrid();
    std::vector<Reading> shown;
    for (size_t k = 0; k < spans.size(); ++k) {
        // Row 2 the first stop, trip k's drive on row 3 + 2k, the stop
        // before it on row 2 + 2k.
        const int drive = int(3 + 2 * k);
        const double before = k == 0 ? spans[0].from : spans[k - 1].to;
        const int64_t from = SecondShown(w.Cell(2, drive - (k == 0 ? 1 : 2)), before + kCorrection, kWindowTime);
        const int64_t to = SecondShown(w.Cell(2, drive), spans[k].to + kCorrection, kWindowTime);
        const int64_t stop = k == 0 ? 0 : SecondsOf(w.Cell(4, drive - 1));
        shown.push_back({Less(to, from), Sum(stop, SecondsOf(w.Cell(4, drive)))});
    }
    return shown;
}

// The trip view: a trip's start and end, its drive time and its whole time.
std::vector<Reading> ShownTripView(const std::vector<Span> &spans, QLineEdit *TTraceViewForm::*field)
{
    TrackDatabase tracks;
    tracks.LoadBinary(TripsOf(spans));
    TTraceViewForm view;
    std::vector<Reading> shown;
    for (size_t k = 0; k < spans.size(); ++k) {
        view.ShowTrip(tracks, int(k), kCorrection);
        const int64_t from = SecondShown(view.EFromTime->text(), spans[k].from + kCorrection, kWindowTime);
        const int64_t to = SecondShown(view.EToTime->text(), spans[k].to + kCorrection, kWindowTime);
        shown.push_back({Less(to, from), SecondsOf((view.*field)->text())});
    }
    return shown;
}

// The trips CSV: start, stop and working time of each trip.
std::vector<Reading> ShownTripsCsv(const std::vector<Span> &spans)
{
    TrackDatabase tracks;
    tracks.LoadBinary(TripsOf(spans));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_EQ(RecordExport::WriteTripsCsv(out, tracks, kCorrection, CsvSettings()), RecordExport::Status::Ok);
    const QList<QByteArray> lines = out.data().split('\n');
    std::vector<Reading> shown;
    for (size_t k = 0; k < spans.size(); ++k) {
        const QList<QByteArray> fields = lines.value(qsizetype(k) + 1).split('\t');
        const int64_t from = SecondShown(QString::fromLatin1(fields.value(0)), spans[k].from + kCorrection, kFileTime);
        const int64_t to = SecondShown(QString::fromLatin1(fields.value(1)), spans[k].to + kCorrection, kFileTime);
        shown.push_back({Less(to, from), SecondsOf(QString::fromLatin1(fields.value(3)))});
    }
    return shown;
}

// The summary report of the window's period over the span, with one trip
// over the span or one without drive time: its working time and its break
// fill the period it shows.
std::vector<Reading> ShownSummaryReport(const std::vector<Span> &spans, bool driving)
{
    const DeviceVariant variant = RecorderWithInput11();
    RecordFilterSettings filter;
    std::vector<Reading> shown;
    shown.reserve(spans.size());
    for (const Span &s : spans) {
        AlarmInterbaseDatabase records;
        records.SetTankSize(HistoryFixture::kTank);
        TrackDatabase trips;
        HistoryFixture::Seg trip = Segment(s.from, driving ? s.to : s.from);
        trip.inputs = RecordBlock::kEngine | 0x800;
        trips.LoadBinary(HistoryFixture::tripBlock({trip}));
        ItineraryStat stat(&records, &trips, &filter, &variant, kCorrection, s.from + kCorrection, s.to + kCorrection);
        QString doc;
        stat.WriteXml(QStringLiteral("WX 123"), doc, {});
        const int64_t from = SecondShown(ReportValue(doc, QStringLiteral("Początek okresu:")), s.from + kCorrection,
                                         kReportTime);
        const int64_t to = SecondShown(ReportValue(doc, QStringLiteral("Koniec okresu:")), s.to + kCorrection,
                                       kReportTime);
        shown.push_back({Less(to, from), Sum(SecondsOf(ReportValue(doc, QStringLiteral("Czas pracy:"))),
                                             SecondsOf(ReportValue(doc, QStringLiteral("Czas postoju:"))))});
    }
    return shown;
}

struct View
{
    const char *name;
    std::function<std::vector<Reading>(const std::vector<Span> &)> show;
};

const std::vector<View> &Views()
{
    static const std::vector<View> views = {
        {"TripGridTrips", [](const auto &s) { return ShownTripGrid(s, false); }},
        {"TripGridStops", [](const auto &s) { return ShownTripGrid(s, true); }},
        {"DriverTripWindow", ShownDriverWindow},
        {"TripViewWorkingTime", [](const auto &s) { return ShownTripView(s, &TTraceViewForm::EWorkingTime); }},
        {"TripViewTotalTime", [](const auto &s) { return ShownTripView(s, &TTraceViewForm::ETotalTime); }},
        {"TripsCsv", ShownTripsCsv},
        {"SummaryReportDriving", [](const auto &s) { return ShownSummaryReport(s, true); }},
        {"SummaryReportStanding", [](const auto &s) { return ShownSummaryReport(s, false); }},
    };
    return views;
}

} // namespace Fractions

} // namespace DurationSweep

class Durations : public ::testing::TestWithParam<std::tuple<int, int>>
{
protected:
    void SetUp() override
    {
        AlarmDatabaseSettings settings = AlarmDatabase::GetSettings();
        settings.gpsTimeCorrection = DurationSweep::kCorrectionHours;
        AlarmDatabase::SetSettings(settings);
    }

    TestEnv::RegistrySandbox registry;
};



TEST_P(Durations, EverySpanShowsItsWholeSeconds)
{
    using namespace DurationSweep;
    const Place &place = Places()[size_t(std::get<0>(GetParam()))];
    const int64_t start = kStarts[std::get<1>(GetParam())];
    const std::vector<Span> spans = SpansFrom(start, place.longest);
    const std::vector<int64_t> shown = place.show(spans);
    ASSERT_EQ(shown.size(), spans.size());
    int64_t less = 0, more = 0, other = 0;
    std::string first;
    for (size_t k = 0; k < spans.size(); ++k) {
        const int64_t want = place.expected ? place.expected(spans[k]) : spans[k].seconds;
        if (shown[k] == want)
            continue;
        (shown[k] == want - 1 ? less : shown[k] == want + 1 ? more : other) += 1;
        if (first.empty())
            first = std::to_string(spans[k].seconds) + " s from " + ClockOf(start) + " reads "
                + (shown[k] == kNone ? std::string("no duration") : std::to_string(shown[k]) + " s");
    }
    EXPECT_EQ(less + more + other, 0) << place.name << " from " << ClockOf(start) << ": of " << spans.size()
                                      << " spans " << less << " read a second less, " << more
                                      << " a second more, " << other << " otherwise; the first: " << first;
}

INSTANTIATE_TEST_SUITE_P(
    EveryPlace, Durations,
    ::testing::Combine(::testing::Range(0, int(DurationSweep::Places().size())),
                       ::testing::Range(0, int(std::size(DurationSweep::kStarts)))),
    [](const ::testing::TestParamInfo<std::tuple<int, int>> &info) {
        const int64_t start = DurationSweep::kStarts[std::get<1>(info.param)];
        return std::string(DurationSweep::Places()[size_t(std::get<0>(info.param))].name) + "_From"
            + QStringLiteral("%1%2%3")
                  .arg(start / 3600, 2, 10, QLatin1Char('0'))
                  .arg(start / 60 % 60, 2, 10, QLatin1Char('0'))
                  .arg(start % 60, 2, 10, QLatin1Char('0'))
                  .toStdString();
    });

class TimesAndDurations : public Durations
{
};

TEST_P(TimesAndDurations, EndShownLessStartShownIsTheDurationShown)
{
    using namespace DurationSweep;
    const Fractions::View &view = Fractions::Views()[size_t(std::get<0>(GetParam()))];
    const int64_t start = kStarts[std::get<1>(GetParam())];
    const std::vector<Span> spans = Fractions::SpansFrom(start);
    const std::vector<Fractions::Reading> shown = view.show(spans);
    ASSERT_EQ(shown.size(), spans.size());
    int64_t less = 0, more = 0, other = 0;
    std::string first;
    for (size_t k = 0; k < spans.size(); ++k) {
        const Fractions::Reading &r = shown[k];
        if (r.shownSpan != kNone && r.shownSpan == r.shownDuration)
            continue;
        (r.shownSpan == kNone || r.shownDuration == kNone ? other
             : r.shownDuration == r.shownSpan - 1       ? less
             : r.shownDuration == r.shownSpan + 1       ? more
                                                         : other) += 1;
        if (first.empty()) {
            const auto msecs = [](double t) {
                return std::to_string(std::llround(t * 86400000.0) % 1000);
            };
            first = std::to_string(spans[k].seconds) + " s from ." + msecs(spans[k].from) + " to ." + msecs(spans[k].to)
                + ": the times shown " + (r.shownSpan == kNone ? std::string("unreadable") : std::to_string(r.shownSpan) + " s apart")
                + ", the duration " + (r.shownDuration == kNone ? std::string("none") : std::to_string(r.shownDuration) + " s");
        }
    }
    EXPECT_EQ(less + more + other, 0) << view.name << " from " << ClockOf(start) << ": of " << spans.size()
                                      << " spans " << less << " show a second less than their times, " << more
                                      << " a second more, " << other << " otherwise; the first: " << first;
}

INSTANTIATE_TEST_SUITE_P(
    EveryView, TimesAndDurations,
    ::testing::Combine(::testing::Range(0, int(DurationSweep::Fractions::Views().size())),
                       ::testing::Range(0, int(std::size(DurationSweep::kStarts)))),
    [](const ::testing::TestParamInfo<std::tuple<int, int>> &info) {
        const int64_t start = DurationSweep::kStarts[std::get<1>(info.param)];
        return std::string(DurationSweep::Fractions::Views()[size_t(std::get<0>(info.param))].name) + "_From"
            + QStringLiteral("%1%2%3")
                  .arg(start / 3600, 2, 10, QLatin1Char('0'))
                  .arg(start / 60 % 60, 2, 10, QLatin1Char('0'))
                  .arg(start % 60, 2, 10, QLatin1Char('0'))
                  .toStdString();
    });
