// Cost of one settings read and one settings write over the hive files, with
// a client key of 200 values (about what a configured client holds).
#include "common/WinRegistry.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const QString kKey = QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelClient");

struct Sandbox
{
    // The storage is pointed at the temporary directory before any write, then seeded with 200
    // string values and one integer.
    Sandbox()
    {
        qputenv("ORVEL_REGISTRY_DIR", dir.path().toLocal8Bit());
        for (int i = 0; i < 200; ++i)
            WinRegistry::WriteString(kKey, QStringLiteral("Value%1").arg(i), QStringLiteral("text %1").arg(i));
        // Port is written only under the HKEY_LOCAL_MACHINE path, not under kKey, so the integer
        // read below does not find it under kKey itself.
        WinRegistry::WriteInteger(QStringLiteral("\\HKEY_LOCAL_MACHINE\\") + kKey, QStringLiteral("Port"), 9100);
    }
    // The variable is unset here; dir is destroyed after this body and removes its files.
    ~Sandbox() { qunsetenv("ORVEL_REGISTRY_DIR"); }
    // Constructed before the constructor body runs, so its path already exists when the variable
    // is set.
    QTemporaryDir dir;
};

void BM_ReadStringFromUserHive(benchmark::State &state)
{
    Sandbox s;
    for (auto _ : state)
        benchmark::DoNotOptimize(WinRegistry::ReadString(kKey, QStringLiteral("Value150"), QString()));
}
BENCHMARK(BM_ReadStringFromUserHive);

void BM_ReadIntegerFallingBackToMachineHive(benchmark::State &state)
{
    Sandbox s;
    for (auto _ : state)
        benchmark::DoNotOptimize(WinRegistry::ReadInteger(kKey, QStringLiteral("Port"), 0));
}
BENCHMARK(BM_ReadIntegerFallingBackToMachineHive);

void BM_WriteInteger(benchmark::State &state)
{
    Sandbox s;
    int i = 0;
    // ++i gives each write a different value.
    for (auto _ : state)
        benchmark::DoNotOptimize(WinRegistry::WriteInteger(kKey, QStringLiteral("Counter"), ++i));
}
BENCHMARK(BM_WriteInteger)->Unit(benchmark::kMicrosecond);

} // namespace
