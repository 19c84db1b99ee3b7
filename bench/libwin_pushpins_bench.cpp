// The push-pin file of a user with thousands of push-pins: loading it, an
// untouched save and a save that takes in another instance's pin first
// (the file on disk read again and merged by record). Each is reported per
// record, with its complexity over 1,000 to 32,000 records; the texts hold
// Polish letters and a few signs of the other code page, as real files do;
// an untouched save also of texts in Cyrillic, which code page 1250 lacks
// (each written as references and told by the save).
//
// Warm, each is repeated until its figure settles; cold (ColdRun.h), the
// first load and the first save of 1,000 and of 32,000 records in a process
// started for it: `libwin_pushpins_bench --cold SaveUntouched32000 --runs 5`
// prints the first five saves of that process one by one.
#include "libwin/MapPushpinDatabase.h"

#include "bench/ColdRun.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace {

MapText Utf8(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return MapText(bytes.constData(), int(bytes.size()));
}

// A file of n push-pins in a dozen categories, written by this program;
// their texts in Cyrillic where asked.
QString WriteFile(const QTemporaryDir &dir, int64_t n, bool cyrillic = false)
{
    const QString path = dir.filePath(QStringLiteral("pins-%1.xml").arg(n));
    MapPushpinDatabase db;
    for (int c = 0; c < 12; ++c)
        db.SetCategoryBitmap(db.GetCategoryIndex(Utf8(QStringLiteral("Kategoria ś%1").arg(c))),
                             Utf8(QStringLiteral("ikona%1.bmp").arg(c)));
    for (int64_t i = 0; i < n; ++i) {
        MapPushpinRecord r;
        r.lon = int32_t(14000000 + (i * 7919) % 10000000);
        r.lat = int32_t(49000000 + (i * 104729) % 5000000);
        r.category = 1 + int(i % 12);
        r.text = Utf8((cyrillic ? QStringLiteral("Клиент номер %1, улица Садовая") : QStringLiteral("Klient nr %1 – Łódź, ul. Źródlana")).arg(i));
        r.comment = Utf8(QStringLiteral("brama od północy, „dzwonić” %1 €").arg(i % 97));
        // Every place differs: appended as Add would, without its search
        // through the list for each one.
        db.records.push_back(r);
    }
    db.Save(Utf8(path));
    return path;
}

void Load(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = WriteFile(dir, state.range(0));
    for (auto _ : state) {
        MapPushpinDatabase db;
        db.Load(Utf8(path), true);
        benchmark::DoNotOptimize(db.GetRecordCount());
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Saves of a file just read, changed in nothing; its texts in Cyrillic
// where asked.
void SaveUntouchedFile(benchmark::State &state, bool cyrillic)
{
    QTemporaryDir dir;
    const QString path = WriteFile(dir, state.range(0), cyrillic);
    MapPushpinDatabase db;
    db.Load(Utf8(path), true);
    for (auto _ : state)
        benchmark::DoNotOptimize(db.Save(db.GetFileName()));
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void SaveUntouched(benchmark::State &state)
{
    SaveUntouchedFile(state, false);
}

void SaveUntouchedCyrillic(benchmark::State &state)
{
    SaveUntouchedFile(state, true);
}

// Another instance saved since this one read the file: the save reads the
// file, merges and writes. Each round the other instance moves its pin (one
// record gone, one added) and this one moves its own, so that the file
// keeps its size however many rounds are timed; the other instance's save
// is timed out of the figure.
void SaveMerging(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = WriteFile(dir, state.range(0));
    MapPushpinDatabase mine, other;
    mine.Load(Utf8(path), true);
    other.Load(Utf8(path), true);
    int32_t next = 0;
    // Moves the pin this database added in the round before to a new place.
    const auto movePin = [](MapPushpinDatabase &db, const QString &text, int32_t round) {
        MapPushpinRecord r;
        r.lat = -1;
        r.text = Utf8(text);
        if (round > 1) {
            const int was = db.FindRecord(round - 1, r.lat, r.text);
            if (was >= 0)
                db.Delete(was);
        }
        r.lon = round;
        db.Add(r);
    };
    for (auto _ : state) {
        state.PauseTiming();
        ++next;
        movePin(other, QStringLiteral("drugi"), next);
        other.Save(other.GetFileName());
        movePin(mine, QStringLiteral("mój"), next);
        state.ResumeTiming();
        benchmark::DoNotOptimize(mine.Save(mine.GetFileName()));
    }
    state.counters["records"] = double(mine.GetRecordCount());
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The first load of a file of n records in a fresh process; each further
// run loads it into a new database again.
std::function<void()> ColdLoad(int64_t n)
{
    auto dir = std::make_shared<QTemporaryDir>();
    const QString path = WriteFile(*dir, n);
    return [dir, path] {
        MapPushpinDatabase db;
        db.Load(Utf8(path), true);
        benchmark::DoNotOptimize(db.GetRecordCount());
    };
}

// The first save of a file of n records just read, in a fresh process.
std::function<void()> ColdSave(int64_t n)
{
    struct Prepared
    {
        QTemporaryDir dir;
        MapPushpinDatabase db;
    };
    auto prepared = std::make_shared<Prepared>();
    prepared->db.Load(Utf8(WriteFile(prepared->dir, n)), true);
    return [prepared] { benchmark::DoNotOptimize(prepared->db.Save(prepared->db.GetFileName())); };
}

} // namespace

BENCHMARK(Load)->RangeMultiplier(4)->Range(1000, 32000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(SaveUntouched)->RangeMultiplier(4)->Range(1000, 32000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(SaveUntouchedCyrillic)->RangeMultiplier(4)->Range(1000, 32000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(SaveMerging)->RangeMultiplier(4)->Range(1000, 32000)->Unit(benchmark::kMillisecond)->Complexity();

int main(int argc, char **argv)
{
    ColdRun::Register("Load1000", [] { return ColdLoad(1000); });
    ColdRun::Register("Load32000", [] { return ColdLoad(32000); });
    ColdRun::Register("SaveUntouched1000", [] { return ColdSave(1000); });
    ColdRun::Register("SaveUntouched32000", [] { return ColdSave(32000); });
    if (ColdRun::ColdCaseArg(argc, argv))
        return ColdRun::RunColdCase(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
