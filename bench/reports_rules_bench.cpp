// What "Domyślne" names before it writes the empty rules over a vehicle's
// rules of many destination points: each point named, those alike told
// apart by their places. Points of distinct names, and points all named
// alike.
#include "records/PrvOrvelProperties.h"
#include "reports/AlarmRules.h"

#include <benchmark/benchmark.h>

namespace {

QByteArray rulesOfPoints(int points, bool alike)
{
    QByteArray xml = "<CONFIG><ITEMS><OBJID>7</OBJID><CHECK><ALARM>";
    for (int i = 0; i < points; ++i)
        xml += "<POINT><NAME>Punkt " + (alike ? QByteArray("A") : QByteArray::number(i)) + "</NAME><X>"
               + QByteArray::number(21000000 + i) + "</X><Y>52200000</Y><D>-500</D></POINT>";
    return xml + "</ALARM></CHECK></ITEMS></CONFIG>";
}

void defaultsLosses(benchmark::State &state, bool alike)
{
    DeviceVariant variant;
    PrvOrvelProperties::FindByCode(variant, 1200200);
    AlarmRules rules;
    const auto read = AlarmRulesDocument::Read(rules, rulesOfPoints(int(state.range(0)), alike), 7, &variant);
    rules.defaults = true;
    for (auto _ : state) {
        const QStringList lost = AlarmRulesDocument::Losses(rules, read.source);
        benchmark::DoNotOptimize(lost.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DefaultsLossesDistinctPoints(benchmark::State &state)
{
    defaultsLosses(state, false);
}
BENCHMARK(BM_DefaultsLossesDistinctPoints)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_DefaultsLossesPointsAlike(benchmark::State &state)
{
    defaultsLosses(state, true);
}
BENCHMARK(BM_DefaultsLossesPointsAlike)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
