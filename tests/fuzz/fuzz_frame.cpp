// Frame decoder of the server link. The input is: one option byte (bit 0
// picks a small frame limit so the over-long path runs, bit 1 the vector
// de-stuffing for the chunk path), a byte of chunk-size seed, then the wire
// bytes. Checked:
//  - feeding byte by byte and feeding chunks of varying sizes (with the
//    vector path and with the scalar one) give the same frames, the same
//    dropped count and the same final state;
//  - every decoded packet re-encodes to a frame that decodes to itself;
//  - the wire bytes as two messages cut into parts, some parts' frames lost
//    on the way (FuzzPackets.h), keep-alives between the frames, fed in
//    chunks and joined: no message handed on mixes bytes of the two, a
//    message is handed on whole exactly when none of its parts was lost,
//    and one that lost parts but sent some is told lost exactly once.
#include "connection/ClientHdlc.h"
#include "connection/DataConnection.h"
#include "tests/fuzz/FuzzPackets.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QList>

namespace {

struct Outcome
{
    QList<QByteArray> frames;
    quint64 dropped = 0;
    int state = 0;
    qsizetype buffered = 0;

    bool operator==(const Outcome &o) const
    {
        return frames == o.frames && dropped == o.dropped && state == o.state && buffered == o.buffered;
    }
};

Outcome byBytes(const QByteArray &wire, qsizetype limit)
{
    ClientHdlc d(limit);
    Outcome o;
    for (char c : wire)
        if (d.Decode(quint8(c)))
            o.frames.append(d.GetFrame());
    o.dropped = d.DroppedFrames();
    o.state = d.GetState();
    o.buffered = d.BufferedSize();
    return o;
}

Outcome byChunks(const QByteArray &wire, qsizetype limit, quint8 seed)
{
    ClientHdlc d(limit);
    Outcome o;
    qsizetype pos = 0;
    quint32 r = seed | 1u;
    while (pos < wire.size()) {
        r = r * 1103515245u + 12345u;
        const qsizetype chunk = qMin<qsizetype>(wire.size() - pos, 1 + (r >> 16) % 97);
        qsizetype off = 0;
        while (off < chunk) {
            const qsizetype used = d.Feed(wire.constData() + pos + off, chunk - off);
            FUZZ_CHECK(used > 0 && used <= chunk - off);
            off += used;
            if (d.IsFrameReady())
                o.frames.append(d.GetFrame());
        }
        pos += chunk;
    }
    o.dropped = d.DroppedFrames();
    o.state = d.GetState();
    o.buffered = d.BufferedSize();
    return o;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const quint8 options = in.Take<quint8>();
    const quint8 seed = in.Take<quint8>();
    const QByteArray wire = in.TakeRest();
    const qsizetype limit = (options & 1) ? 64 : ClientHdlc::DefaultMaxFrameSize;

    const Outcome bytes = byBytes(wire, limit);
    const bool previous = ClientHdlc::SetVectorPath(options & 2);
    const Outcome chunks = byChunks(wire, limit, seed);
    ClientHdlc::SetVectorPath(!(options & 2));
    const Outcome other = byChunks(wire, limit, quint8(seed + 1));
    ClientHdlc::SetVectorPath(previous);
    FUZZ_CHECK(bytes == chunks);
    FUZZ_CHECK(bytes == other);

    for (const QByteArray &packet : bytes.frames) {
        FUZZ_CHECK(packet.size() <= limit);
        const QByteArray frame = ClientHdlc::Encode(packet);
        ClientHdlc d(limit);
        FUZZ_CHECK(d.Feed(frame) == frame.size());
        FUZZ_CHECK(d.IsFrameReady());
        FUZZ_CHECK(d.GetFrame() == packet);
    }

    // Two messages' frames, some lost, through the decoder and the joiner.
    FuzzInput two(reinterpret_cast<const uint8_t *>(wire.constData()), size_t(wire.size()));
    const FuzzPackets::TwoMessages stream = FuzzPackets::Cut(two, quint8(options), quint16(seed));
    QByteArray frames;
    for (const QByteArray &p : stream.packets)
        frames += ClientHdlc::Encode(p) + ((seed & 1) ? QByteArray(4, '\x7E') : QByteArray());
    ClientHdlc decoder;
    PacketAssembler joiner;
    FuzzPackets::Outcome outcome;
    quint32 r = seed | 1u;
    for (qsizetype pos = 0; pos < frames.size();) {
        r = r * 1103515245u + 12345u;
        const qsizetype chunk = qMin<qsizetype>(frames.size() - pos, 1 + (r >> 16) % 97);
        for (qsizetype off = 0; off < chunk;) {
            off += decoder.Feed(frames.constData() + pos + off, chunk - off);
            if (!decoder.IsFrameReady())
                continue;
            const QByteArray packet = decoder.TakeFrame();
            outcome.Take(joiner, joiner.Receive(packet, quint32(pos)), packet);
        }
        pos += chunk;
    }
    FUZZ_CHECK(decoder.DroppedFrames() == 0);
    FuzzPackets::Check(stream, outcome);
    return 0;
}
