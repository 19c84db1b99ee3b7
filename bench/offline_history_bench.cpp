// Opening a history window's data module on a long history: 75 days at
// 10-second intervals (648,000 records, see HistoryBlock.h). One iteration
// loads the record and trip blocks into the module's databases and runs
// LoadData: the build (filter, derived values, record grid model, map
// trace handed to the map page) and the following of the first record.
// The window is never shown or painted; its map page holds the own-engine
// back-end with the demo plan open, as after the first show, so the trace
// goes through the map's coordinate conversion. The settings live in a
// throw-away registry, wherever the program is started from.
//
//   OpenHistoryWindowData   LoadBinary of records and trips, then LoadData
//   OpenWithoutCharts       the same with the chart pages left out: load,
//                           filter, grid model, map trace, trip grid
//   Rebuild                 one more build on loaded data (a filter change)
//   OpenHistoryWindowDataCold, OpenWithoutChartsCold
//                           the first iteration of the above in a fresh
//                           process, in several processes (see ColdRun.h)
#include "bench/ColdRun.h"
#include "bench/HistoryBlock.h"
#include "mapui/MapPageControlPanelFactory.h"
#include "offline/CSOfflineDlg.h"
#include "offline/ItineraryData.h"
#include "offline/RecordGridControl.h"

#include "bench/QtBenchMain.h"
#include "common/WinRegistry.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

namespace {

using namespace HistoryBlock;

// The history window's map settings point at the build's demo plan.
struct MapSettings
{
    MapSettings()
    {
        qputenv("ORVEL_REGISTRY_DIR", registry.path().toLocal8Bit());
        const QString key = QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelClient");
        WinRegistry::WriteString(key, QStringLiteral("MapDir"), QStringLiteral(ORVEL_DEMO_MAP_DIR));
        WinRegistry::WriteString(key, QStringLiteral("MapFile"), QStringLiteral("warszawa.map"));
    }
    ~MapSettings() { qunsetenv("ORVEL_REGISTRY_DIR"); }
    QTemporaryDir registry;
};

std::unique_ptr<TCSOfflineForm> newWindow()
{
    static MapSettings settings;
    auto window = std::make_unique<TCSOfflineForm>(nullptr, nullptr);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->Module()->SetWindow(window.get());
    window->SetupMapPanel();
    window->Module()->Privileges[0] = 0x80;
    window->Module()->AlarmDb.SetTankSize(400);
    return window;
}

void open(benchmark::State &state, bool charts)
{
    const History &h = history();
    auto window = newWindow();
    TItineraryModule *module = window->Module();
    if (!charts)
        module->Charts.reset();
    for (auto _ : state) {
        module->AlarmDb.LoadBinary(h.records);
        module->Tracks.LoadBinary(h.trips);
        module->LoadData(QStringLiteral("Ciężarówka Łódź 1"));
        benchmark::DoNotOptimize(window->RecordGridCtl()->RowCount());
    }
    state.counters["records"] = module->AlarmDb.GetMaxId();
    state.counters["rows"] = window->RecordGridCtl()->RowCount() - 1;
}

// The opening of open() with the window made and the blocks at hand; the
// first one is the first opening of a run.
std::function<void()> openCold(bool charts)
{
    const History *h = &history();
    std::shared_ptr<TCSOfflineForm> window = newWindow();
    if (!charts)
        window->Module()->Charts.reset();
    return [h, window] {
        TItineraryModule *module = window->Module();
        module->AlarmDb.LoadBinary(h->records);
        module->Tracks.LoadBinary(h->trips);
        module->LoadData(QStringLiteral("Ciężarówka Łódź 1"));
    };
}

void OpenHistoryWindowData(benchmark::State &state)
{
    open(state, true);
}

void OpenWithoutCharts(benchmark::State &state)
{
    open(state, false);
}

void Rebuild(benchmark::State &state)
{
    const History &h = history();
    auto window = newWindow();
    TItineraryModule *module = window->Module();
    module->AlarmDb.LoadBinary(h.records);
    module->Tracks.LoadBinary(h.trips);
    module->LoadData(QStringLiteral("Ciężarówka Łódź 1"));
    for (auto _ : state) {
        module->CreateAlarmListActionExecute(nullptr);
        benchmark::DoNotOptimize(window->RecordGridCtl()->RowCount());
    }
    state.counters["rows"] = window->RecordGridCtl()->RowCount() - 1;
}

} // namespace

BENCHMARK(OpenHistoryWindowData)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(3.0);
BENCHMARK(OpenWithoutCharts)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(3.0);
BENCHMARK(Rebuild)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(3.0);

int main(int argc, char **argv)
{
    ColdRun::Register("OpenHistoryWindowData", [] { return openCold(true); });
    ColdRun::Register("OpenWithoutCharts", [] { return openCold(false); });
    if (ColdRun::ColdCaseArg(argc, argv)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return ColdRun::RunColdCase(argc, argv);
    }
    return RunQtBenchmarks(argc, argv);
}
