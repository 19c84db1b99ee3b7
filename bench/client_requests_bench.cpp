// Blocking requests against the fake monitoring server (a real process on
// loopback) with the link at the program's own timing (its 100 ms tick):
//
//   RequestRoundTrip        one driver-list request, from the call to the
//                           answer in the caller's hands
//   OpenHistoryWindow/<d>   a vehicle's history window for d days (2, 14),
//                           from the chooser's OK to the window shown and
//                           built: the object's inputs and data, its records
//                           and its trips, one request after another, then
//                           the window's own work
//   OpenHistoryWindow2DaysCold, OpenHistoryWindow14DaysCold
//                           the first opening in a fresh process (see
//                           ColdRun.h; the child prints the server's and the
//                           waits' share on its error output)
//
// OpenHistoryWindow splits its time in three counters:
//   server_ms  the server's own time for the requests (its --timing-log)
//   link_ms    the rest of the time the requests waited: from the wait's
//              start to its end, less the server's time
//   own_ms     everything else: the program's own work
// The fake server's generator gives the vehicle a record every two minutes.
#include "bench/ColdRun.h"
#include "bench/QtBenchMain.h"
#include "client/CSGroupMenuRules.h"
#include "client/HistoryRequests.h"
#include "common/TextUtil.h"
#include "common/WinRegistry.h"
#include "connection/CSConnection.h"
#include "offline/CSOfflineDlg.h"
#include "records/CSObjectData.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace {

constexpr int kVehicle = 101;
const QString kVehicleName = QStringLiteral("Ciężarówka Łódź 1");

// The fake server as a process of its own, its request times in a file.
class Server
{
public:
    Server()
    {
        m_timings = m_dir.filePath(QStringLiteral("timings.log"));
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("python3"),
                        {QStringLiteral(ORVEL_SOURCE_DIR "/tools/fake_server/fake_server.py"),
                         QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--push-interval"),
                         QStringLiteral("0"), QStringLiteral("--timing-log"), m_timings});
        if (!m_process.waitForStarted(10000))
            return;
        QByteArray line;
        while (!line.startsWith("LISTENING") && m_process.waitForReadyRead(10000))
            line = m_process.readLine().trimmed();
        if (line.startsWith("LISTENING"))
            m_port = quint16(line.mid(10).toUInt());
    }
    ~Server()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    quint16 port() const { return m_port; }

    // The server's own time for the requests answered since the last call.
    double takeServerMs()
    {
        QFile f(m_timings);
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        f.seek(m_read);
        double ms = 0;
        while (!f.atEnd()) {
            const QByteArray line = f.readLine();
            if (!line.endsWith('\n'))
                break;
            m_read += line.size();
            ms += QJsonDocument::fromJson(line).object().value(QStringLiteral("ms")).toDouble();
        }
        return ms;
    }

private:
    QTemporaryDir m_dir;
    QString m_timings;
    QProcess m_process;
    quint16 m_port = 0;
    qint64 m_read = 0;
};

// Adds up the time spent in waits: the progress window's place.
class WaitClock : public CSConnection::ProgressSink
{
public:
    WaitClock() { CSConnection::SetProgressSink(this); }
    ~WaitClock() override { CSConnection::SetProgressSink(nullptr); }
    void WaitStarted() override { m_clock.start(); }
    void WaitProgressChanged(const CSConnection::WaitProgress &) override {}
    void WaitEnded() override { m_ms += double(m_clock.nsecsElapsed()) / 1e6; }
    double take() { return std::exchange(m_ms, 0.0); }

private:
    QElapsedTimer m_clock;
    double m_ms = 0;
};

// A throw-away registry, and a connection signed in to the server at the
// program's own timing.
struct SignedIn
{
    SignedIn()
    {
        qputenv("ORVEL_REGISTRY_DIR", registry.path().toLocal8Bit());
        // The history window's map panel opens the build's demo plan.
        const QString key = QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelClient");
        WinRegistry::WriteString(key, QStringLiteral("MapDir"), QStringLiteral(ORVEL_DEMO_MAP_DIR));
        WinRegistry::WriteString(key, QStringLiteral("MapFile"), QStringLiteral("warszawa.map"));
        connection = std::make_unique<CSConnection>(QStringLiteral("bench"), QStringLiteral("127.0.0.1"),
                                                    server.port(), QStringLiteral("demo"),
                                                    QStringLiteral("dispatcher"), QStringLiteral("demo"),
                                                    QStringLiteral("pl"));
        connection->SetBeepHook([](int, int) {});
        connection->Start();
        QElapsedTimer clock;
        clock.start();
        while (!connection->IsSignedIn() && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ~SignedIn()
    {
        connection.reset();
        qunsetenv("ORVEL_REGISTRY_DIR");
    }
    bool ok() const { return connection->IsSignedIn(); }

    QTemporaryDir registry;
    Server server;
    std::unique_ptr<CSConnection> connection;
};

void RequestRoundTrip(benchmark::State &state)
{
    SignedIn link;
    if (!link.ok()) {
        state.SkipWithError("not signed in to the fake server");
        return;
    }
    for (auto _ : state) {
        QByteArray answer;
        if (link.connection->Request([&] { return link.connection->RequestDrivers(); }, answer)
            != CSConnection::RequestResult::Answered) {
            state.SkipWithError("no answer");
            return;
        }
        benchmark::DoNotOptimize(answer.size());
    }
}
BENCHMARK(RequestRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20)->Repetitions(3);

// The main window's part of a history request: its connection signed in,
// the list of open history windows, a clock on the waits.
struct HistoryOpening
{
    HistoryOpening()
    {
        HistoryRequests::Context context;
        context.owner = &owner;
        context.windowMenu = &windowMenu;
        context.privileges = &privileges;
        context.connection = link.connection.get();
        history = std::make_unique<HistoryRequests>(context);
    }

    // Ready for the next opening: an object the program has not asked about
    // yet, so that all four requests go out, and the clocks at zero.
    void Reset()
    {
        ObjectDesc &object = ObjectDataStore.GetOrCreateObject(kVehicle);
        object = ObjectDesc();
        object.Id = kVehicle;
        object.Name = kVehicleName;
        link.server.takeServerMs();
        waits.take();
    }

    // From the chooser's OK to the window shown and built.
    bool Open(int days)
    {
        const double to = TextUtil::FromQDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
        history->ShowHistory(kVehicle, to - days, to);
        QCoreApplication::processEvents();
        return history->FindHistoryWindow(kVehicle) != nullptr;
    }

    void Close()
    {
        if (TCSOfflineForm *window = history->FindHistoryWindow(kVehicle))
            window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    SignedIn link;
    QWidget owner;
    QMenu windowMenu{&owner};
    const PrivilegeBytes privileges{0xFF, 0x01, 0x00, 0x00};
    std::unique_ptr<HistoryRequests> history;
    WaitClock waits;
};

void OpenHistoryWindow(benchmark::State &state)
{
    const int days = int(state.range(0));
    HistoryOpening opening;
    if (!opening.link.ok()) {
        state.SkipWithError("not signed in to the fake server");
        return;
    }
    double serverMs = 0, waitMs = 0, totalMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        opening.Reset();
        state.ResumeTiming();

        QElapsedTimer clock;
        clock.start();
        const bool opened = opening.Open(days);
        totalMs += double(clock.nsecsElapsed()) / 1e6;

        state.PauseTiming();
        if (!opened) {
            state.SkipWithError("no history window");
            return;
        }
        waitMs += opening.waits.take();
        serverMs += opening.link.server.takeServerMs();
        opening.Close();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["server_ms"] = serverMs / n;
    state.counters["link_ms"] = (waitMs - serverMs) / n;
    state.counters["own_ms"] = (totalMs - waitMs) / n;
}
BENCHMARK(OpenHistoryWindow)
    ->Arg(2)
    ->Arg(14)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(3);

// The first opening in a fresh process (see ColdRun.h).
std::function<void()> openCold(int days)
{
    auto opening = std::make_shared<HistoryOpening>();
    opening->Reset();
    return [opening, days] {
        if (!opening->Open(days))
            std::fprintf(stderr, "no history window\n");
        std::fprintf(stderr, "server_ms=%.1f waits_ms=%.1f\n", opening->link.server.takeServerMs(),
                     opening->waits.take());
    };
}

} // namespace

int main(int argc, char **argv)
{
    ColdRun::Register("OpenHistoryWindow2Days", [] { return openCold(2); });
    ColdRun::Register("OpenHistoryWindow14Days", [] { return openCold(14); });
    if (ColdRun::ColdCaseArg(argc, argv)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return ColdRun::RunColdCase(argc, argv);
    }
    return RunQtBenchmarks(argc, argv);
}
