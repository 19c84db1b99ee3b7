#pragma once
// First builds in a fresh process. A warm benchmark repeats its body until
// the figure settles: by then the C library has grown its heap to fit the
// body and keeps it, so the warm figure leaves out what a user feels once
// per run (fresh pages from the system, buffers given back and mapped
// again). A cold case times the body once, in a process started for it.
//
// Driver mode: `<bench> --cold <Case> [--runs <n>]` prepares the case
// (untimed), times its first run and prints one line
//     cold <Case> wall_ms=<ms> cpu_ms=<ms> sys_ms=<ms> faults=<minor page faults>
// (CPU time of the whole process, every thread, during the timed part, and
// the kernel's share of it); with --runs, the further runs in the same
// process follow as "warm <Case> ..." lines, to set beside the first.
//
// The benchmark `<Case>Cold` starts the program itself in driver mode once
// per repetition (several fresh processes) and reports the children's wall
// time as its time, with their CPU time and page faults as counters; its
// aggregates give the median, the minimum and the maximum.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace ColdRun {

// Brackets the timed part of a cold case.
class Clock
{
public:
    void Start()
    {
        m_faults = minorFaults();
        m_sys = sysSeconds();
        m_cpu = cpuSeconds();
        m_wall = std::chrono::steady_clock::now();
    }
    void Stop()
    {
        m_wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_wall).count();
        m_cpuMs = (cpuSeconds() - m_cpu) * 1000.0;
        m_sysMs = (sysSeconds() - m_sys) * 1000.0;
        m_faultCount = minorFaults() - m_faults;
    }
    double WallMs() const { return m_wallMs; }
    double CpuMs() const { return m_cpuMs; }
    // The part of the CPU time spent in the kernel (page faults, mapping).
    double SysMs() const { return m_sysMs; }
    long Faults() const { return m_faultCount; }

private:
    static double cpuSeconds()
    {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
    }
    static double sysSeconds()
    {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return double(u.ru_stime.tv_sec) + double(u.ru_stime.tv_usec) * 1e-6;
    }
    static long minorFaults()
    {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return u.ru_minflt;
    }

    std::chrono::steady_clock::time_point m_wall;
    double m_cpu = 0;
    double m_sys = 0;
    long m_faults = 0;
    double m_wallMs = 0;
    double m_cpuMs = 0;
    double m_sysMs = 0;
    long m_faultCount = 0;
};

// A cold case prepares what it needs (untimed) and returns the body that is
// timed, which keeps what was prepared alive.
struct Case
{
    const char *name;
    std::function<std::function<void()>()> prepare;
};

inline std::vector<Case> &cases()
{
    static std::vector<Case> all;
    return all;
}

// The value after `option`, or nullptr.
inline const char *OptionArg(int argc, char **argv, const char *option)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], option) == 0)
            return argv[i + 1];
    return nullptr;
}

// The name after "--cold", or nullptr when the program runs as a benchmark.
inline const char *ColdCaseArg(int argc, char **argv)
{
    return OptionArg(argc, argv, "--cold");
}

// Driver mode: runs the named case (once, or --runs times) and prints a line
// per run.
inline int RunColdCase(int argc, char **argv)
{
    const char *name = ColdCaseArg(argc, argv);
    const char *runsArg = OptionArg(argc, argv, "--runs");
    const int runs = runsArg ? std::max(1, std::atoi(runsArg)) : 1;
    for (const Case &c : cases()) {
        if (std::strcmp(c.name, name) != 0)
            continue;
        const std::function<void()> body = c.prepare();
        for (int r = 0; r < runs; ++r) {
            Clock clock;
            clock.Start();
            body();
            clock.Stop();
            std::printf("%s %s wall_ms=%.3f cpu_ms=%.3f sys_ms=%.3f faults=%ld\n", r == 0 ? "cold" : "warm", name,
                        clock.WallMs(), clock.CpuMs(), clock.SysMs(), clock.Faults());
            std::fflush(stdout);
        }
        return 0;
    }
    std::fprintf(stderr, "no cold case %s\n", name);
    return 2;
}

// Parses "key=value" from a driver line.
inline double field(const QByteArray &line, const char *key)
{
    const QByteArray k = QByteArray(key) + '=';
    const qsizetype at = line.indexOf(k);
    if (at < 0)
        return -1;
    qsizetype end = line.indexOf(' ', at);
    if (end < 0)
        end = line.size();
    return line.mid(at + k.size(), end - at - k.size()).trimmed().toDouble();
}

// One fresh process per repetition; the time is the child's.
inline void RunInFreshProcess(benchmark::State &state, const char *name)
{
    const QString exe = QStringLiteral("/proc/self/exe");
    double wall = 0, cpu = 0, sys = 0, faults = 0;
    for (auto _ : state) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(exe, {QStringLiteral("--cold"), QString::fromLatin1(name)});
        if (!child.waitForFinished(600000) || child.exitCode() != 0) {
            state.SkipWithError("cold child failed");
            break;
        }
        const QByteArray out = child.readAllStandardOutput();
        const qsizetype at = out.indexOf("cold ");
        if (at < 0) {
            state.SkipWithError("cold child printed no figure");
            break;
        }
        const QByteArray line = out.mid(at, out.indexOf('\n', at) - at);
        wall = field(line, "wall_ms");
        cpu = field(line, "cpu_ms");
        sys = field(line, "sys_ms");
        faults = field(line, "faults");
        state.SetIterationTime(wall / 1000.0);
    }
    state.counters["cpu_ms"] = cpu;
    state.counters["sys_ms"] = sys;
    state.counters["faults"] = faults;
}

// Registers the cold case `name` and the benchmark `<name>Cold` that runs it
// in `processes` fresh processes.
inline void Register(const char *name, std::function<std::function<void()>()> prepare, int processes = 7)
{
    cases().push_back(Case{name, std::move(prepare)});
    const std::string benchName = std::string(name) + "Cold";
    benchmark::RegisterBenchmark(benchName.c_str(), [name](benchmark::State &state) { RunInFreshProcess(state, name); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(processes)
        ->UseManualTime()
        ->ComputeStatistics("min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); })
        ->ComputeStatistics("max", [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); })
        ->DisplayAggregatesOnly(true);
}

} // namespace ColdRun
