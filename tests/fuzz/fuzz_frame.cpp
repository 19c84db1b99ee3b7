// Frame decoder of the server link. The input is: one option byte (bit 0
// picks a small frame limit so the over-long path runs, bit 1 the vector
// de-stuffing for the chunk path), a byte of chunk-size seed, then the wire
// bytes. Checked:
//  - feeding byte by byte and feeding chunks of varying sizes (with the
//    vector path and with the scalar one) give the same frames, the same
//    dropped count and the same final state;
//  - every decoded packet re-encodes to a frame that decodes to itself.
#include "connection/ClientHdlc.h"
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
    return 0;
}
