// NMEA sentences from a GPS receiver or a trace file. The input is a chunk
// seed and the bytes. Checked: the same bytes give the same sentences and
// values whether they arrive at once or in chunks parsed as they come (up
// to the buffer limit, beyond which old bytes are dropped by design), and
// the buffer never grows past its limit.
#include "records/GpsNmea.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QList>

namespace {

struct Parsed
{
    int sentence;
    std::array<int, GpsNmea::MaxValues> values;
    QByteArray text;
    bool operator==(const Parsed &o) const { return sentence == o.sentence && values == o.values && text == o.text; }
};

// Parses every complete sentence buffered so far.
void drain(GpsNmea &p, QList<Parsed> &out)
{
    for (int guard = 0; guard < 100000; ++guard) {
        const QByteArray before = p.Buffer();
        if (p.ParseNext()) {
            const GpsNmea::Template &t = p.GetTemplate(GpsNmea::Sentence(p.LastParsed()));
            FUZZ_CHECK(t.text.size() <= GpsNmea::MaxText);
            out.append({p.LastParsed(), t.values, t.text});
        } else if (p.Buffer() == before) {
            return;
        }
        FUZZ_CHECK(p.Buffer().size() <= GpsNmea::BufferLimit);
    }
    FUZZ_CHECK(!"ParseNext never settles");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    quint32 r = in.Take<quint8>() | 1u;
    const QByteArray bytes = in.TakeRest();

    GpsNmea whole;
    whole.Append(bytes);
    FUZZ_CHECK(whole.Buffer().size() <= GpsNmea::BufferLimit);
    QList<Parsed> atOnce;
    drain(whole, atOnce);

    GpsNmea chunked;
    QList<Parsed> inChunks;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        r = r * 1103515245u + 12345u;
        const qsizetype n = qMin<qsizetype>(bytes.size() - pos, 1 + (r >> 16) % 40);
        chunked.Append(bytes.constData() + pos, int(n));
        drain(chunked, inChunks);
        pos += n;
    }
    if (bytes.size() <= GpsNmea::BufferLimit)
        FUZZ_CHECK(atOnce == inChunks);
    return 0;
}
