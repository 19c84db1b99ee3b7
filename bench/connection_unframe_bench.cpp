// Unframing and joining a received stream: record notifications (XML text)
// mixed with large record blocks that arrive split into 2048-byte parts.
// Bytes processed are wire bytes, as read from the socket.
#include "connection/ClientHdlc.h"
#include "connection/DataConnection.h"
#include "tests/connection/UnframeAndJoin.h"

#include <QtEndian>
#include <benchmark/benchmark.h>
#include <cstring>
#include <random>

namespace {

QByteArray notificationXml(int objectId, int seq)
{
    // Text of a pushed record; '~' (7E) and '}' (7D) show up in free texts.
    return QStringLiteral("<RECORD><RECID>%1</RECID><OBJID>%2</OBJID><TYPE>1</TYPE>"
                          "<GPSTIME>2024/03/05 12:%3:%4</GPSTIME><LON>19%5</LON><LAT>52%6</LAT>"
                          "<SPEED>%7</SPEED><COURSE>%8</COURSE><INPUTS>0000%9</INPUTS>"
                          "<DRIVER>Łukasz Żółć ~ {zmiana}</DRIVER><CITY>Kraków</CITY>"
                          "<STREET>ul. Świętokrzyska 12</STREET></RECORD>")
        .arg(1000000 + seq)
        .arg(objectId)
        .arg(seq % 60, 2, 10, QLatin1Char('0'))
        .arg((seq * 7) % 60, 2, 10, QLatin1Char('0'))
        .arg(100000 + seq * 37 % 900000)
        .arg(200000 + seq * 53 % 800000)
        .arg(seq % 130)
        .arg(seq * 11 % 360)
        .arg(seq % 16, 4, 16, QLatin1Char('0'))
        .toUtf8();
}

// A block of fixed-size little-endian records: ids, times, positions in
// millionths of a degree, small counters; plenty of bytes below 0x20.
QByteArray recordBlock(int records, std::mt19937 &rng)
{
    constexpr int RecordSize = 64;
    QByteArray b(records * RecordSize, '\0');
    double t = 45356.5;
    for (int i = 0; i < records; ++i) {
        char *r = b.data() + i * RecordSize;
        qToLittleEndian<qint64>(7000000000LL + i, r);
        qToLittleEndian<qint32>(1234, r + 8);
        t += 30.0 / 86400.0;
        std::memcpy(r + 12, &t, 8);
        qToLittleEndian<qint32>(19000000 + int(rng() % 2000000), r + 20);
        qToLittleEndian<qint32>(52000000 + int(rng() % 2000000), r + 24);
        qToLittleEndian<qint16>(qint16(rng() % 130), r + 28);
        qToLittleEndian<qint16>(qint16(rng() % 360), r + 30);
        qToLittleEndian<quint32>(rng() % 65536, r + 32);
        qToLittleEndian<qint32>(int(rng() % 100000), r + 36);
        for (int k = 40; k < RecordSize; ++k)
            r[k] = char(rng() % 4 == 0 ? rng() : 0);
    }
    return b;
}

QByteArray wireStream()
{
    std::mt19937 rng(7);
    QByteArray stream;
    int seq = 0;
    while (stream.size() < 16 * 1024 * 1024) {
        for (int n = 0; n < 40; ++n) {
            PacketList packets;
            DataConnection::MakePackets(packets, MsgNewRecord, 0, notificationXml(100 + n, seq++), false);
            stream += ClientHdlc::Encode(packets[0]);
        }
        PacketList parts;
        DataConnection::SplitMessage(parts, MsgRecData + 1, 0, recordBlock(4000, rng), 1);
        for (const QByteArray &p : parts)
            stream += ClientHdlc::Encode(p);
        stream += QByteArray(4, '\x7E'); // a keep-alive now and then
    }
    return stream;
}

void BM_UnframeAndJoin(benchmark::State &state)
{
    const QByteArray stream = wireStream();
    const qsizetype chunk = state.range(0);
    qint64 messages = 0;
    qint64 payloadBytes = 0;
    for (auto _ : state) {
        ClientHdlc decoder;
        PacketAssembler assembler;
        UnframeAndJoin(decoder, assembler, stream, chunk, [&](qsizetype size) {
            ++messages;
            payloadBytes += size;
        });
        benchmark::DoNotOptimize(messages);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * stream.size());
    state.counters["messages"] = benchmark::Counter(double(messages), benchmark::Counter::kIsRate);
    state.counters["payload_share"] = double(payloadBytes) / double(state.iterations()) / double(stream.size());
}

// The same without the vector de-stuffing, for machines without SSSE3.
void BM_UnframeAndJoinScalar(benchmark::State &state)
{
    const bool previous = ClientHdlc::SetVectorPath(false);
    BM_UnframeAndJoin(state);
    ClientHdlc::SetVectorPath(previous);
}

} // namespace

BENCHMARK(BM_UnframeAndJoin)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnframeAndJoinScalar)->Arg(65536)->Unit(benchmark::kMillisecond);
