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
//                      hold at the end.
// BM_Shift/1 is a one-hour run for a quick look; BM_Shift/8 the full shift.
#include "client/FleetTable.h"
#include "client/GlobalSettings.h"
#include "common/TextUtil.h"

#include <QApplication>
#include "bench/FleetTableSetup.h"
#include "bench/QtBenchMain.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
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

double HeapInUseBytes()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks) + double(m.hblkhd);
}

void BM_Shift(benchmark::State &state)
{
    const int hours = int(state.range(0));
    ::GpsTimeCorrection = 0;
    CSObjectData store;
    FleetTable table(store);
    FillFleetTable(store, table, kVehicles);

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
    }
}
BENCHMARK(BM_Shift)->Arg(1)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    return RunQtBenchmarks(argc, argv);
}
