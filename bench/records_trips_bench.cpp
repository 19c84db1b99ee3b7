// Merging trip answers into trips and computing their totals: 100,000
// segments as a history window and a driver trip window get them, each in
// the order the server sends it (time order), reversed, and shuffled.
//
//   Vehicle   one vehicle's history day by day: a night's stop, then 8 to 14
//             trips a day, each one to three trip segments with short stops
//             between them (joined into one trip) and longer stops between
//             trips; the tank filled up every 500 to 700 km (in a stop, or
//             at the start of a trip segment), a rare drain; 1 % of the segments
//             sent twice in a row and 0.3 % sent again some 40 segments
//             later
//   Driver    the same days, each driven in one of 8 vehicles, the answer
//             holding each vehicle's segments after another's
//   Drives    the vehicle's trip segments alone, as an answer that leaves
//             the stops out: no two segments touch, so the time counted so
//             far is as many spans as there are segments
//
//   LoadBinary/<data>/<order>     LoadBinary of the whole answer (it merges
//                                 the trips and computes the open totals)
//   ComputeTotals/<data>/<order>  ComputeTotals under a date range that
//                                 leaves out the first and last month, as
//                                 the summary report asks at each change of
//                                 the record filter
//   <case>Cold                    the first run of the case in a fresh
//                                 process, in several processes (ColdRun.h):
//                                 the answer is built untimed, then the one
//                                 LoadBinary (or, after an untimed load, the
//                                 one ComputeTotals) is timed
//
// `records_trips_bench --dump <Vehicle|Driver|Drives>[Plain] <InOrder|
// Reversed|Shuffled>` prints the trips and the open totals of an answer to the last
// bit, to compare two builds; Plain is the answer without the copies.
// `--segments N` (first, before any other argument) makes every answer N
// segments long in place of 100,000, so that runs at several sizes show how
// the cost grows (the cold cases' processes keep 100,000).
#include "bench/ColdRun.h"
#include "records/TrackDatabase.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

int kSegments = 100000;
constexpr double kFirstDay = 45000.0;
constexpr double kMinute = 1.0 / 1440.0;
constexpr int kVehicles = 8;
constexpr double kTank = 400;   // litres, filled up at each filling

struct Segment
{
    int object = 1001;
    double start = 0;
    double end = 0;
    int startLon = 0, startLat = 0, endLon = 0, endLat = 0;
    float startFuel = 0, endFuel = 0;
    double distance = 0;
    float filled = 0, drained = 0;
    int inputs = 0;
    int driver = 0;
    QByteArray from, to;
};

void putI32(char *p, qint32 v) { qToLittleEndian<qint32>(v, p); }
void putF32(char *p, float v) { qToLittleEndian<quint32>(std::bit_cast<quint32>(v), p); }
void putF64(char *p, double v) { qToLittleEndian<quint64>(std::bit_cast<quint64>(v), p); }

QByteArray placeName(std::mt19937 &random)
{
    static const char *const towns[] = {"Łódź", "Kraków", "Poznań", "Gdańsk", "Wrocław", "Toruń", "Zgierz", "Kutno"};
    static const char *const streets[] = {"ul. Piotrkowska", "ul. Żeromskiego", "al. Kościuszki", "ul. Długa",
                                          "ul. Przemysłowa", "ul. Łąkowa"};
    return QByteArray(towns[random() % 8]) + ", " + streets[random() % 6] + ' ' + QByteArray::number(int(random() % 200));
}

// The days of the history, in time order, each day's segments with the day
// number they belong to.
std::vector<std::pair<int, Segment>> days(bool copies, bool drivesOnly = false)
{
    std::mt19937 random(5150);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<std::pair<int, Segment>> out;
    out.reserve(kSegments);
    double fuel = kTank;
    double sinceFilling = 0;
    int lon = 19500000, lat = 51750000;
    QByteArray here = placeName(random);
    double t = kFirstDay;
    const auto add = [&](int day, Segment s) {
        s.startLon = lon;
        s.startLat = lat;
        s.from = here;
        if (s.distance > 0) {
            lon += int(random() % 20001) - 10000;
            lat += int(random() % 20001) - 10000;
            here = placeName(random);
        }
        s.endLon = lon;
        s.endLat = lat;
        s.to = here;
        s.startFuel = float(fuel);
        fuel += s.filled - s.drained - s.distance * 0.3;
        s.endFuel = float(fuel);
        if (!drivesOnly || s.inputs & 0x40)
            out.emplace_back(day, std::move(s));
    };
    for (int day = 0; int(out.size()) < kSegments; ++day) {
        const double midnight = kFirstDay + day;
        // The night's stop, up to a departure between 6:00 and 8:00.
        const double departure = std::max(t + 60 * kMinute, midnight + (360 + unit(random) * 120) * kMinute);
        add(day, Segment{.start = t, .end = departure, .inputs = 0});
        t = departure;
        const int trips = 8 + int(random() % 7);
        // No trip starts after 20:00.
        for (int trip = 0; trip < trips && t < midnight + 20.0 / 24 && int(out.size()) < kSegments; ++trip) {
            const int parts = 1 + int(random() % 3);
            for (int part = 0; part < parts; ++part) {
                const double minutes = 5 + unit(random) * 45;
                const double km = minutes / 60 * (30 + unit(random) * 50);
                Segment drive{.start = t, .end = t + minutes * kMinute, .distance = km, .inputs = 0x60,
                              .driver = 7 + day % 3};
                sinceFilling += km;
                // Now and then a filling at the start of a trip segment.
                if (sinceFilling > 500 + unit(random) * 200 && random() % 2) {
                    drive.filled = float(kTank - fuel);
                    sinceFilling = 0;
                }
                add(day, drive);
                t = drive.end;
                // A short stop inside the trip, a longer one after it.
                const bool last = part + 1 == parts;
                const double stop = last ? 10 + unit(random) * 110 : 1 + unit(random) * 7;
                Segment halt{.start = t, .end = t + stop * kMinute, .distance = unit(random) < 0.2 ? 0.05 : 0,
                             .inputs = unit(random) < 0.3 ? 0x20 : 0};
                if (last && sinceFilling > 600) {
                    halt.filled = float(kTank - fuel);
                    sinceFilling = 0;
                } else if (unit(random) < 0.002) {
                    halt.drained = float(10 + unit(random) * 30);
                }
                add(day, halt);
                t = halt.end;
            }
        }
    }
    out.resize(kSegments);
    // Segments the server sends twice: 1 % right after themselves, 0.3 %
    // again some 40 segments later (the total stays 100,000).
    for (size_t i = 100; copies && i < out.size(); ++i) {
        const double u = unit(random);
        if (u < 0.01)
            out[i] = out[i - 1];
        else if (u < 0.013)
            out[i] = out[i - 40];
    }
    return out;
}

enum class Order { InOrder, Reversed, Shuffled };

QByteArray answerOf(std::vector<Segment> segments, Order order)
{
    if (order == Order::Reversed)
        std::reverse(segments.begin(), segments.end());
    if (order == Order::Shuffled)
        std::shuffle(segments.begin(), segments.end(), std::mt19937(77));
    QByteArray out;
    out.reserve(qsizetype(segments.size()) * 160);
    for (const Segment &s : segments) {
        char b[96] = {};
        putI32(b + 0, 1);
        putI32(b + 4, 2);
        putI32(b + 8, s.object);
        putF64(b + 16, s.start);
        putI32(b + 24, s.startLon);
        putI32(b + 28, s.startLat);
        putF32(b + 32, s.startFuel);
        putF64(b + 40, s.end);
        putI32(b + 48, s.endLon);
        putI32(b + 52, s.endLat);
        putF32(b + 56, s.endFuel);
        putF64(b + 64, s.distance);
        putF32(b + 76, s.filled);
        putF32(b + 80, s.drained);
        putI32(b + 84, s.inputs);
        putI32(b + 88, s.driver);
        out.append(b, 96);
        out.append(s.from).append('\0').append(s.to).append('\0');
    }
    return out;
}

// One vehicle's history.
std::vector<Segment> vehicleHistory(bool copies = true, bool drivesOnly = false)
{
    std::vector<Segment> out;
    for (auto &[day, s] : days(copies, drivesOnly))
        out.push_back(std::move(s));
    return out;
}

// A driver's answer: each day in one of the vehicles, the vehicles' segments
// one vehicle after another, in the order the driver first used them.
std::vector<Segment> driverAnswer(bool copies = true)
{
    std::mt19937 random(8);
    std::vector<int> vehicleOfDay;
    std::vector<std::vector<Segment>> byVehicle(kVehicles);
    std::vector<int> firstUse;
    for (auto &[day, s] : days(copies)) {
        while (int(vehicleOfDay.size()) <= day)
            vehicleOfDay.push_back(int(random() % kVehicles));
        const int v = vehicleOfDay[size_t(day)];
        if (byVehicle[size_t(v)].empty())
            firstUse.push_back(v);
        s.object = 2001 + v;
        byVehicle[size_t(v)].push_back(std::move(s));
    }
    std::vector<Segment> out;
    for (int v : firstUse)
        for (Segment &s : byVehicle[size_t(v)])
            out.push_back(std::move(s));
    return out;
}

enum class Data { Vehicle, Driver, Drives };

std::vector<Segment> segmentsOf(Data data, bool copies)
{
    return data == Data::Driver ? driverAnswer(copies) : vehicleHistory(copies, data == Data::Drives);
}

const QByteArray &answer(Data data, Order order)
{
    static std::unique_ptr<QByteArray> made[3][3];
    std::unique_ptr<QByteArray> &slot = made[int(data)][int(order)];
    if (!slot)
        slot = std::make_unique<QByteArray>(answerOf(segmentsOf(data, true), order));
    return *slot;
}

// The summary report's date range: all but the first and the last month.
TrackFilter dateRange(const TrackDatabase &db)
{
    double from = 1e9, to = -1e9;
    for (const IbTrackRecord &s : db.GetReceived()) {
        from = std::min(from, s.startTime);
        to = std::max(to, s.endTime);
    }
    TrackFilter f;
    f.from = from + 30;
    f.to = to - 30;
    return f;
}

void loadBinary(benchmark::State &state, Data data, Order order)
{
    const QByteArray &bytes = answer(data, order);
    TrackDatabase db;
    for (auto _ : state) {
        db.LoadBinary(bytes);
        benchmark::DoNotOptimize(db.GetDistance());
    }
    state.counters["segments"] = kSegments;
    state.counters["trips"] = db.GetTripCount();
}

void computeTotals(benchmark::State &state, Data data, Order order)
{
    TrackDatabase db;
    db.LoadBinary(answer(data, order));
    const TrackFilter filter = dateRange(db);
    for (auto _ : state) {
        db.ComputeTotals(filter);
        benchmark::DoNotOptimize(db.GetDistance());
    }
    state.counters["segments"] = kSegments;
}

struct Named
{
    const char *name;
    Data data;
    Order order;
};
constexpr Named kCases[] = {
    {"Vehicle/InOrder", Data::Vehicle, Order::InOrder}, {"Vehicle/Reversed", Data::Vehicle, Order::Reversed},
    {"Vehicle/Shuffled", Data::Vehicle, Order::Shuffled}, {"Driver/InOrder", Data::Driver, Order::InOrder},
    {"Driver/Reversed", Data::Driver, Order::Reversed}, {"Driver/Shuffled", Data::Driver, Order::Shuffled},
    {"Drives/InOrder", Data::Drives, Order::InOrder}, {"Drives/Reversed", Data::Drives, Order::Reversed},
    {"Drives/Shuffled", Data::Drives, Order::Shuffled},
};

void registerAll()
{
    for (const Named &c : kCases) {
        const Data data = c.data;
        const Order order = c.order;
        const auto stats = [](benchmark::internal::Benchmark *b) {
            b->Unit(benchmark::kMillisecond)
                ->Repetitions(5)
                ->ComputeStatistics("min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); })
                ->DisplayAggregatesOnly(true);
        };
        stats(benchmark::RegisterBenchmark((std::string("LoadBinary/") + c.name).c_str(),
                                           [=](benchmark::State &s) { loadBinary(s, data, order); }));
        stats(benchmark::RegisterBenchmark((std::string("ComputeTotals/") + c.name).c_str(),
                                           [=](benchmark::State &s) { computeTotals(s, data, order); }));

        // The cold cases keep their names' texts: a deque moves none.
        static std::deque<std::string> names;
        names.push_back(std::string("LoadBinary/") + c.name);
        ColdRun::Register(names.back().c_str(), [=]() -> std::function<void()> {
            const QByteArray *bytes = &answer(data, order);
            return [bytes] {
                TrackDatabase db;
                db.LoadBinary(*bytes);
                benchmark::DoNotOptimize(db.GetDistance());
            };
        }, 5);
        names.push_back(std::string("ComputeTotals/") + c.name);
        ColdRun::Register(names.back().c_str(), [=]() -> std::function<void()> {
            auto db = std::make_shared<TrackDatabase>();
            db->LoadBinary(answer(data, order));
            const TrackFilter filter = dateRange(*db);
            return [db, filter] {
                db->ComputeTotals(filter);
                benchmark::DoNotOptimize(db->GetDistance());
            };
        }, 5);
    }
}

int dump(const std::string &name, const std::string &orderName)
{
    const Data which = name.rfind("Driver", 0) == 0 ? Data::Driver
        : name.rfind("Drives", 0) == 0             ? Data::Drives
                                                   : Data::Vehicle;
    const bool copies = name.find("Plain") == std::string::npos;
    const Order order = orderName == "Reversed" ? Order::Reversed
        : orderName == "Shuffled"                ? Order::Shuffled
                                                 : Order::InOrder;
    TrackDatabase db;
    db.LoadBinary(answerOf(segmentsOf(which, copies), order));
    for (int i = 0; i < db.GetTripCount(); ++i) {
        const IbTrackRecord &t = db.GetTrip(i);
        std::printf("%d %a %a %d %a %a %a %a %a %x %x %d %d %d %d %d %s > %s\n", t.objId, t.startTime, t.endTime,
                    t.driveSeconds, t.distance, double(t.fuelFilled), double(t.fuelDrained), double(t.startFuel),
                    double(t.endFuel), unsigned(t.inputFlags), unsigned(t.stateFlags), t.driverId, t.startLongitude,
                    t.startLatitude, t.endLongitude, t.endLatitude, t.startPlace.toUtf8().constData(),
                    t.endPlace.toUtf8().constData());
    }
    std::printf("totals %a %a %a %a %a %a %a %a %a %a\n", db.GetDistance(), db.GetDriveSeconds(), db.GetWorkSeconds(),
                db.GetFilled(), db.GetDrained(), db.GetConsumed(), db.GetOutOfTraceDistance(), db.GetPrivateDistance(),
                db.GetFirstStartTime(), db.GetLastEndTime());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 3 && std::string(argv[1]) == "--segments") {
        kSegments = std::max(1000, std::atoi(argv[2]));
        for (int i = 3; i < argc; ++i)
            argv[i - 2] = argv[i];
        argc -= 2;
        argv[argc] = nullptr;
    }
    if (argc == 4 && std::string(argv[1]) == "--dump")
        return dump(argv[2], argv[3]);
    registerAll();
    if (ColdRun::ColdCaseArg(argc, argv))
        return ColdRun::RunColdCase(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
