// A dispatcher's shift at a large fleet: 2,005 vehicles shown in the table,
// each sending a position a second, pushed through the live store and the
// table refresh exactly as the live feed does after reading a record (store,
// row cells, recent trace; the changed rows announced once per batch of one
// second). Eight hours are 57.7 million records.
//
// Reported (one iteration runs the whole shift):
//   first_ns, last_ns  time per record over the first and the last million;
//   first_cpu_ns, last_cpu_ns  the same in the process's CPU time (steadier
//                      on a machine shared with other work);
//   hour1_ns..         time per record over each hour;
//   rss_start_mb, rss_end_mb, heap_start_mb, heap_end_mb  resident set and
//                      heap in use after the set-up and at the end;
//   bytes_per_point    growth of the heap divided by the points the traces
//                      hold at the end;
//   fit_watching       1 when the column watch still checked every changed
//                      text at the end.
// BM_Shift/1 is a one-hour run for a quick look; BM_Shift/8 the full shift.
//
// The table's columns are watched as the main window watches them after a
// fit that left room to spare: every text that changes is checked against
// its column (with nothing outgrowing, the steady state of a shift).
// BM_ShiftUnwatched/1 is the hour without the watch; BM_ShiftPaired sets
// the two side by side second by second (see there).
#include "client/FleetTable.h"
#include "client/GlobalSettings.h"
#include "common/TextUtil.h"

#include <QApplication>
#include "bench/FleetTableSetup.h"
#include "bench/QtBenchMain.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kVehicles = 2005;
constexpr int64_t kMillion = 1000000;

double ResidentMb()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double CpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// Arms the table's watch of its column widths as a fit of a table wider
// than its columns leaves it: columns wide enough for the shift's texts, in
// the fonts the window measures them in (bold, or the cell's own).
void WatchColumns(FleetTable &table)
{
    QFont bold = QApplication::font();
    bold.setBold(true);
    VehicleTableModel &model = table.Model();
    std::vector<ColumnFit::GrowthWatch::Column> columns;
    for (int c = 0; c < model.columnCount(); ++c) {
        const QVariant own = model.index(0, c).data(Qt::FontRole);
        columns.push_back({own.canConvert<QFont>() ? own.value<QFont>() : bold, 180, 0, 6});
    }
    model.FitWatch().Arm(columns, int(columns.size()) * 180 + 200, 2);
}

double HeapInUseBytes()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks) + double(m.hblkhd);
}

// The record of vehicle id at second t of the shift.
void ShiftRecord(DbRecData &rec, int id, int t, double start)
{
    rec = DbRecData();
    rec.RECID = int64_t(id) * 100000000 + t;
    rec.OBJID = id;
    rec.RECTYPE = 0;
    rec.RECSTATE = 0;
    rec.SENSORFUEL = 30 + t % 40;
    rec.SENSORTEMP = -128;
    rec.SENSORBIN = 32;
    rec.GPSTIME = start + t / 86400.0;
    rec.GPSSATNUM = 9;
    rec.GPSDIR = (t * 7 + id) % 360;
    rec.GPSSPEED = (t + id) % 90;
    rec.GPSSTATUS = 3;
    // Every vehicle drives on: a new position every second.
    rec.GPSLONGITUDE = 21000000 + id * 1000 + t * 3;
    rec.GPSLATITUDE = 52000000 + id * 500 + (t * 5) % 700000;
    rec.DRIVERID = 3;
}

void RunShift(benchmark::State &state, bool watched)
{
    const int hours = int(state.range(0));
    ::GpsTimeCorrection = 0;
    CSObjectData store;
    FleetTable table(store);
    FillFleetTable(store, table, kVehicles);
    if (watched)
        WatchColumns(table);

    const double start = TextUtil::ToDateTime(2024, 3, 5, 6, 0, 0, 0);
    const int seconds = hours * 3600;
    const int64_t total = int64_t(seconds) * kVehicles;

    for (auto _ : state) {
        const double rssStart = ResidentMb();
        const double heapStart = HeapInUseBytes();
        std::vector<double> hourNs;
        double firstNs = 0, lastNs = 0, firstCpuNs = 0, lastCpuNs = 0;
        double millionCpuStart = CpuNs();
        int64_t done = 0;
        using Clock = std::chrono::steady_clock;
        Clock::time_point millionStart = Clock::now(), hourStart = millionStart;
        DbRecData rec;
        for (int t = 0; t < seconds; ++t) {
            for (int id = 1; id <= kVehicles; ++id) {
                ShiftRecord(rec, id, t, start);
                table.TakeRecord(rec);
                ++done;
                if (done % kMillion == 0 || done == total) {
                    const Clock::time_point now = Clock::now();
                    const double cpuNow = CpuNs();
                    const double count = double(done % kMillion == 0 ? kMillion : done % kMillion);
                    const double ns = std::chrono::duration<double, std::nano>(now - millionStart).count() / count;
                    const double cpuNs = (cpuNow - millionCpuStart) / count;
                    if (done == kMillion) {
                        firstNs = ns;
                        firstCpuNs = cpuNs;
                    }
                    if (total - done < kMillion || done == total) {
                        lastNs = ns;
                        lastCpuNs = cpuNs;
                    }
                    millionStart = now;
                    millionCpuStart = cpuNow;
                }
            }
            // The notification timer announces the changed rows per batch;
            // the event loop then runs what the batch posted.
            table.FlushTable();
            QCoreApplication::processEvents();
            if ((t + 1) % 3600 == 0) {
                const Clock::time_point now = Clock::now();
                hourNs.push_back(std::chrono::duration<double, std::nano>(now - hourStart).count() /
                                 (3600.0 * kVehicles));
                hourStart = now;
            }
        }
        size_t points = 0;
        for (const auto &[id, o] : store.GetObjects())
            points += o.Trace.size();
        const double heapEnd = HeapInUseBytes();
        state.counters["records"] = double(done);
        state.counters["first_ns"] = firstNs;
        state.counters["last_ns"] = lastNs;
        state.counters["first_cpu_ns"] = firstCpuNs;
        state.counters["last_cpu_ns"] = lastCpuNs;
        for (size_t h = 0; h < hourNs.size(); ++h)
            state.counters["hour" + std::to_string(h + 1) + "_ns"] = hourNs[h];
        state.counters["rss_start_mb"] = rssStart;
        state.counters["rss_end_mb"] = ResidentMb();
        state.counters["heap_start_mb"] = heapStart / (1024.0 * 1024.0);
        state.counters["heap_end_mb"] = heapEnd / (1024.0 * 1024.0);
        state.counters["trace_points"] = double(points);
        state.counters["bytes_per_point"] = points ? (heapEnd - heapStart) / double(points) : 0.0;
        // 1 when the changed texts were checked to the end (none outgrew).
        state.counters["fit_watching"] = table.Model().FitWatch().Watching() ? 1 : 0;
    }
}

void BM_Shift(benchmark::State &state)
{
    RunShift(state, true);
}
BENCHMARK(BM_Shift)->Arg(1)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond);

// The same without the column watch (a table whose columns fill its width
// checks nothing): beside BM_Shift/1, what the checks cost.
void BM_ShiftUnwatched(benchmark::State &state)
{
    RunShift(state, false);
}
BENCHMARK(BM_ShiftUnwatched)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

// What the column watch costs, measured where the load of a shared machine
// cannot hide it: two fleets, one watched and one not, take the same records
// second by second, in turn (the order swapped every second), each second
// of each timed on its own. Reported:
//   watch_overhead_pct  median over the seconds of the watched fleet's time
//                       over the other's, less 1, in percent;
//   watched_ns, unwatched_ns  time per record over the whole run.
void BM_ShiftPaired(benchmark::State &state)
{
    const int seconds = int(state.range(0)) * 60;
    ::GpsTimeCorrection = 0;
    CSObjectData stores[2];
    std::unique_ptr<FleetTable> tables[2];
    for (int i = 0; i < 2; ++i) {
        tables[i] = std::make_unique<FleetTable>(stores[i]);
        FillFleetTable(stores[i], *tables[i], kVehicles);
    }
    if (state.range(1))
        WatchColumns(*tables[0]);
    const double start = TextUtil::ToDateTime(2024, 3, 5, 6, 0, 0, 0);
    for (auto _ : state) {
        std::vector<double> ratios;
        double total[2] = {0, 0};
        DbRecData rec;
        for (int t = 0; t < seconds; ++t) {
            double ns[2] = {0, 0};
            for (int k = 0; k < 2; ++k) {
                const int i = (t + k) % 2;
                const auto begin = std::chrono::steady_clock::now();
                for (int id = 1; id <= kVehicles; ++id) {
                    ShiftRecord(rec, id, t, start);
                    tables[i]->TakeRecord(rec);
                }
                tables[i]->FlushTable();
                QCoreApplication::processEvents();
                ns[i] = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - begin).count();
                total[i] += ns[i];
            }
            ratios.push_back(ns[0] / ns[1]);
        }
        std::nth_element(ratios.begin(), ratios.begin() + long(ratios.size() / 2), ratios.end());
        state.counters["watch_overhead_pct"] = (ratios[ratios.size() / 2] - 1.0) * 100.0;
        state.counters["watched_ns"] = total[0] / (double(seconds) * kVehicles);
        state.counters["unwatched_ns"] = total[1] / (double(seconds) * kVehicles);
        state.counters["fit_watching"] = tables[0]->Model().FitWatch().Watching() ? 1 : 0;
    }
}
// Minutes of the shift; whether the first fleet is watched (0: neither is,
// what the method itself shows between two equal fleets).
BENCHMARK(BM_ShiftPaired)->Args({20, 1})->Args({20, 0})->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    return RunQtBenchmarks(argc, argv);
}
