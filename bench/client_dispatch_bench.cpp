// Cost of the road of a pushed record on the GUI thread: a fleet of 10,000
// shown objects, 1,000 new-record notifications taken from the link's
// notification queue and handed to their handler, exactly as the main
// window's 100 ms timer does (read the record, update the live store, write
// the table row, announce the changed rows to a table view that is not
// painted). One iteration is 1,000 notifications; the target is under 100 ms
// of CPU time, i.e. a tenth of a core at 1,000 records a second.
#include "client/FleetTable.h"
#include "client/GlobalSettings.h"
#include "common/TextUtil.h"
#include "connection/ClientDataConnection.h"
#include "connection/DataConnection.h"

#include <QApplication>
#include <QTableView>
#include "bench/FleetTableSetup.h"
#include "bench/QtBenchMain.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kObjects = 10000;
constexpr int kBatch = 1000;

// One record as the server pushes it (the elements of the fake server's
// records, values varying with the object and the step).
QByteArray RecordPayload(int id, int step)
{
    const double time = TextUtil::ToDateTime(2024, 3, 5, 8, 0, 0, 0) + step / 86400.0;
    const QString stamp = TextUtil::FormatDateTime(time);
    return QStringLiteral(
               "<REC_DATA><RECID>%1</RECID><OBJID>%2</OBJID><RECTIME>%3</RECTIME><RECNUMBER>%4</RECNUMBER>"
               "<USERDELETED>0</USERDELETED><RECDELETED>0</RECDELETED><RECTYPE>0</RECTYPE><RECSTATE>0</RECSTATE>"
               "<SENSORFUEL>%5</SENSORFUEL><SENSORSUPPFUEL>12</SENSORSUPPFUEL><SENSORTEMP>-128</SENSORTEMP>"
               "<SENSORROTA>1500</SENSORROTA><SENSORBIN>32</SENSORBIN><SENSORANALOG>0</SENSORANALOG>"
               "<SENSORACC>24</SENSORACC><GPSTIME>%3</GPSTIME><GPSSATNUM>9</GPSSATNUM><GPSDIR>%6</GPSDIR>"
               "<GPSSPEED>%7</GPSSPEED><GPSSTATUS>3</GPSSTATUS><GPSLONGITUDE>%8</GPSLONGITUDE>"
               "<GPSLATITUDE>%9</GPSLATITUDE><GPSALTITUDE>110</GPSALTITUDE><DRIVERKEY>0</DRIVERKEY>"
               "<DRIVERID>3</DRIVERID><CANODOMETER>0</CANODOMETER><CANSPEED>0</CANSPEED><CANFUEL>0</CANFUEL>"
               "<CALCFUEL>54.00</CALCFUEL><CALCDIST>0.35</CALCDIST><CALCFILLING>0.00</CALCFILLING>"
               "<CALCODOMETER>12345.60</CALCODOMETER><CALCDELETED>0</CALCDELETED><POINTID>0</POINTID></REC_DATA>")
        .arg(qint64(id) * 10000000000LL + step)
        .arg(id)
        .arg(stamp)
        .arg(step)
        .arg(30 + step % 40)
        .arg(step * 7 % 360)
        .arg(step % 90)
        .arg(21000000 + id * 10 + step % 1000)
        .arg(52200000 + id * 10 + step % 700)
        .toUtf8();
}

QByteArray Packet(const QByteArray &payload)
{
    PacketList packets;
    DataConnection::MakePackets(packets, MsgNewRecord, 0, payload, false);
    return packets.first();
}

void BM_DispatchNewRecords(benchmark::State &state)
{
    ::GpsTimeCorrection = 1;
    CSObjectData store;
    FleetTable table(store);
    FillFleetTable(store, table, kObjects);
    // A view that follows the model but is never painted.
    QTableView view;
    view.setModel(&table.Model());

    ClientDataConnection link(QStringLiteral("bench"), QStringLiteral("127.0.0.1"), 1, QStringLiteral("c"),
                              QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("pl"));
    // Ten rounds of notifications prepared up front; each round reaches
    // every tenth object, so a batch touches rows all over the table.
    constexpr int kRounds = 10;
    std::vector<std::vector<QByteArray>> rounds(kRounds);
    for (int r = 0; r < kRounds; ++r)
        for (int i = 0; i < kBatch; ++i)
            rounds[size_t(r)].push_back(Packet(RecordPayload(1 + (i * kObjects / kBatch + r) % kObjects, r * kBatch + i)));

    int round = 0;
    int handled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const QByteArray &packet : rounds[size_t(round)])
            link.ReceivePacket(packet);
        round = (round + 1) % kRounds;
        state.ResumeTiming();
        handled += table.DrainNotifications(link);
    }
    state.counters["notifications"] = benchmark::Counter(double(handled), benchmark::Counter::kIsRate);
    state.counters["rows"] = double(table.RowCount() - 1);
}
BENCHMARK(BM_DispatchNewRecords)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char **argv)
{
    return RunQtBenchmarks(argc, argv);
}
