// Building the ten history chart pages for a long history: 650,000 records
// (75 days at 10-second intervals) with driving and standing periods, engine
// and other inputs switching, three drivers, fuel, temperature and engine
// speed, and a silent hour every 2,000 records (break records).
//
//   ChartData    every chart builder over the records (23 supported inputs)
//   ChartPages   the builders and then the ten QCustomPlot pages filled with
//                the point lists and their axes reset (what a build of the
//                history window does for its charts; nothing is drawn)
//   ChartPagesCold  the first ChartPages build of a fresh process, in
//                several processes (see ColdRun.h)
//   PaintCandleCharts  one paint of each candle chart (speed, temperature,
//                engine speed) at 1000 x 400 pixels, the whole period in view
#include "bench/ColdRun.h"
#include "bench/QtBenchMain.h"
#include "offline/AlarmInterbaseDatabase.h"
#include "offline/HistoryChartData.h"
#include "offline/HistoryCharts.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <qcustomplot.h>
#include <QtEndian>

#include <bit>
#include <memory>

namespace {

constexpr int kRecords = 650000;
constexpr double kStart = 40000.0;
constexpr double kStep = 10.0 / 86400.0;

void putI32(char *p, qint32 v) { qToLittleEndian<qint32>(v, p); }
void putI64(char *p, qint64 v) { qToLittleEndian<qint64>(v, p); }
void putF64(char *p, double v) { qToLittleEndian<quint64>(std::bit_cast<quint64>(v), p); }

QByteArray recordBlock()
{
    QByteArray out(qsizetype(kRecords) * 160, '\0');
    char *p = out.data();
    double t = kStart;
    double fuel = 300;
    double odometer = 120000;
    for (int i = 0; i < kRecords; ++i, p += 160) {
        if (i > 0 && i % 2000 == 0)
            t += 1.0 / 24;
        t += kStep;
        const bool driving = (i / 180) % 3 != 0;   // 30 minutes standing in every 90
        const int speed = driving ? 30 + (i * 7) % 60 : 0;
        int inputs = driving ? 0x60 : 0;           // ignition and engine while driving
        if ((i / 400) % 2)
            inputs |= 0x1;
        if ((i / 1300) % 3 == 0)
            inputs |= 0x100;
        if (driving) {
            fuel -= 0.002;
            odometer += speed * 10.0 / 3600.0;
        }
        if (fuel < 50)
            fuel = 300;
        putI64(p + 0, i + 1);
        putI32(p + 8, 42);
        putI32(p + 28, i % 97 == 0 ? 1 : 0);
        putI32(p + 36, int(fuel * 10));
        putI32(p + 44, (i / 500) % 40 - 10);
        putI32(p + 48, driving ? 1500 + (i % 900) : 0);
        putI32(p + 52, inputs);
        putF64(p + 64, t);
        putI32(p + 76, (i * 13) % 360);
        putI32(p + 80, speed);
        putI32(p + 84, 3);
        putI32(p + 88, 21000000 + i);
        putI32(p + 92, 52000000 + i / 2);
        putI32(p + 104, 10 + (i / 5000) % 3);
        putF64(p + 120, fuel);
        putF64(p + 128, driving ? speed * 10.0 / 3600.0 : 0);
        putF64(p + 144, odometer);
        putI32(p + 152, 2);
    }
    return out;
}

AlarmInterbaseDatabase &database()
{
    static AlarmInterbaseDatabase *db = [] {
        auto *d = new AlarmInterbaseDatabase;
        d->SetTankSize(400);
        d->LoadBinary(recordBlock());
        d->Prepare();
        return d;
    }();
    return *db;
}

HistoryCharts::ChartSettings settings()
{
    HistoryCharts::ChartSettings s;
    s.supportedInputs = 0x7FFFFF;
    s.speedFilter = true;
    s.speedLimit = 80;
    s.inputName = [](int n) { return QString::number(n); };
    s.driverName = [](int id) { return QStringLiteral("ID-%1").arg(id); };
    s.workingTime.from = kStart;
    return s;
}

// A window's ten chart pages, made.
struct ChartHost
{
    QWidget host;
    HistoryCharts::ChartSet charts;
    ChartHost()
    {
        std::array<QWidget *, HistoryCharts::ChartCount> pages{};
        for (auto &p : pages)
            p = new QWidget(&host);
        charts.CreateCharts(pages, true);
    }
};

void ChartData(benchmark::State &state)
{
    AlarmInterbaseDatabase &db = database();
    const HistoryCharts::ChartSettings s = settings();
    for (auto _ : state) {
        HistoryCharts::ChartData data;
        HistoryCharts::BuildAllCharts(db, s, data);
        benchmark::DoNotOptimize(data.speed.points.data());
    }
    state.counters["records"] = db.GetMaxId();
}
BENCHMARK(ChartData)->Unit(benchmark::kMillisecond);

void ChartPages(benchmark::State &state)
{
    AlarmInterbaseDatabase &db = database();
    const HistoryCharts::ChartSettings s = settings();
    ChartHost window;
    HistoryCharts::ChartSet &charts = window.charts;
    for (auto _ : state) {
        HistoryCharts::ChartData data;
        HistoryCharts::BuildAllCharts(db, s, data);
        charts.Fill(std::move(data), false, db.GetTankSize(), true);
    }
    state.counters["records"] = db.GetMaxId();
    state.counters["driverBars"] = double(charts.GetData().drivers.size());
}
BENCHMARK(ChartPages)->Unit(benchmark::kMillisecond);

void PaintCandleCharts(benchmark::State &state)
{
    AlarmInterbaseDatabase &db = database();
    ChartHost window;
    HistoryCharts::ChartSet &charts = window.charts;
    HistoryCharts::ChartData data;
    HistoryCharts::BuildAllCharts(db, settings(), data);
    charts.Fill(std::move(data), false, db.GetTankSize(), true);
    const int candles[] = {HistoryCharts::SpeedChart, HistoryCharts::TemperatureChart, HistoryCharts::RotaChart};
    for (int i : candles)
        charts.GetChart(i)->resize(1000, 400);
    for (auto _ : state)
        for (int i : candles)
            benchmark::DoNotOptimize(charts.GetChart(i)->toPixmap(1000, 400).cacheKey());
}
BENCHMARK(PaintCandleCharts)->Unit(benchmark::kMillisecond);

// The build of ChartPages after the window's pages are made; the first one
// is what a user's first history window of a run does.
std::function<void()> chartPagesCold()
{
    AlarmInterbaseDatabase *db = &database();
    const HistoryCharts::ChartSettings s = settings();
    auto window = std::make_shared<ChartHost>();
    return [db, s, window] {
        HistoryCharts::ChartData data;
        HistoryCharts::BuildAllCharts(*db, s, data);
        window->charts.Fill(std::move(data), false, db->GetTankSize(), true);
    };
}

} // namespace

int main(int argc, char **argv)
{
    ColdRun::Register("ChartPages", chartPagesCold);
    if (ColdRun::ColdCaseArg(argc, argv)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return ColdRun::RunColdCase(argc, argv);
    }
    return RunQtBenchmarks(argc, argv);
}
