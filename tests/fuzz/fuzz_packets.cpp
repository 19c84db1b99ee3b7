// Packet layer: splitting a message into parts and joining them again. The
// input is: a type byte, a counter, a tick step, a split choice, then a
// payload. Checked:
//  - SplitMessage then PacketAssembler gives the payload back, whatever the
//    split choice, and every part but the last is full;
//  - the same bytes cut into arbitrary packets (headers included, taken
//    from the input) never break the assembler's bounds, and every message
//    it hands on brings all the payload its header announces;
//  - a packet that is a whole message by its header is handed on exactly
//    when it brings what it announces, and told as lost (with its own type)
//    otherwise; one shorter than a header is told lost with its first byte
//    as its type (an empty one is nothing); every lost message is told with
//    the type of the packet that showed it lost or of a first part that
//    came before;
//  - the same bytes as two messages cut into parts (of a size the input
//    gives), some parts of each lost on the way (which ones the input
//    gives): no message handed on mixes bytes of the two, a message is
//    handed on whole exactly when none of its parts was lost, and a message
//    that lost parts but sent some is told lost exactly once.
#include "connection/DataConnection.h"
#include "tests/fuzz/FuzzPackets.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const quint8 type = in.Take<quint8>();
    const quint16 counter = in.Take<quint16>();
    const quint32 tickStep = in.Take<quint16>();
    const quint8 split = in.Take<quint8>() % 3;
    const QByteArray rest = in.TakeRest();

    // Round trip.
    PacketList packets;
    DataConnection::SplitMessage(packets, type, counter, rest, split);
    FUZZ_CHECK(!packets.isEmpty());
    PacketAssembler joiner;
    quint32 tick = 0;
    QByteArray message;
    for (qsizetype i = 0; i < packets.size(); ++i) {
        const QByteArray &p = packets[i];
        FUZZ_CHECK(p.size() >= PacketHeader::Size);
        FUZZ_CHECK(p.size() - PacketHeader::Size <= DataConnection::MaxPartPayload || split != 1);
        if (split == 1 && i + 1 < packets.size())
            FUZZ_CHECK(p.size() - PacketHeader::Size == DataConnection::MaxPartPayload);
        const PacketAssembler::Result r = joiner.Receive(p, tick += tickStep);
        if (i + 1 < packets.size()) {
            FUZZ_CHECK(r == PacketAssembler::Result::Ignored);
        } else if (r == PacketAssembler::Result::Joined) {
            message = joiner.TakeMessage();
        } else {
            FUZZ_CHECK(r == PacketAssembler::Result::Whole);
            message = p;
        }
        FUZZ_CHECK(joiner.Rate() >= 0);
    }
    QByteArray payload;
    DataConnection::GetMessageData(message, payload);
    FUZZ_CHECK(payload == rest);
    FUZZ_CHECK(PacketHeader::Read(message.constData()).type == type);
    FUZZ_CHECK(DataConnection::GetMessageText(message) == DataConnection::TextPart(rest));

    // Arbitrary packets: lengths from the input, contents the input itself.
    PacketAssembler any;
    bool firstPartTypes[256] = {};
    FuzzInput cut(reinterpret_cast<const uint8_t *>(rest.constData()), size_t(rest.size()));
    while (!cut.Empty()) {
        const int n = cut.TakeRange(0, 300);
        const QByteArray p = cut.TakeBytes(size_t(n));
        const PacketAssembler::Result r = any.Receive(p, tick += tickStep);
        if (p.size() >= PacketHeader::Size) {
            const PacketHeader h = PacketHeader::Read(p.constData());
            const bool announcedIsThere = qsizetype(h.totalLength) <= p.size() - PacketHeader::Size;
            if (h.partCount == 1 || (h.partCount == 0 && h.partIndex == 0)) {
                FUZZ_CHECK(r == (announcedIsThere ? PacketAssembler::Result::Whole : PacketAssembler::Result::Dropped));
                if (r == PacketAssembler::Result::Dropped)
                    FUZZ_CHECK(any.DroppedType() == h.type);
            } else {
                FUZZ_CHECK(r != PacketAssembler::Result::Whole);
                if (r == PacketAssembler::Result::Dropped) {
                    FUZZ_CHECK(any.DroppedCount() == 1 || any.DroppedCount() == 2);
                    for (int i = 0; i < any.DroppedCount(); ++i)
                        FUZZ_CHECK(any.DroppedType(i) == h.type || firstPartTypes[any.DroppedType(i)]);
                }
                if (h.partIndex == 0)
                    firstPartTypes[h.type] = true;
            }
        } else if (p.isEmpty()) {
            FUZZ_CHECK(r == PacketAssembler::Result::Ignored);
        } else {
            FUZZ_CHECK(r == PacketAssembler::Result::Dropped && any.DroppedCount() == 1);
            FUZZ_CHECK(any.DroppedType() == quint8(p.at(0)));
        }
        if (r == PacketAssembler::Result::Joined) {
            const QByteArray m = any.TakeMessage();
            FUZZ_CHECK(m.size() >= PacketHeader::Size);
            FUZZ_CHECK(PacketHeader::Read(m.constData()).totalLength == quint32(m.size() - PacketHeader::Size));
            QByteArray d;
            DataConnection::GetMessageData(m, d);
            FUZZ_CHECK(d.size() == m.size() - PacketHeader::Size);
        }
        FUZZ_CHECK(any.PendingSize() <= PacketAssembler::MaxMessageSize + PacketHeader::Size);
        any.Idle(tick);
    }

    // Two messages with parts lost.
    FuzzInput two(reinterpret_cast<const uint8_t *>(rest.constData()), size_t(rest.size()));
    const FuzzPackets::TwoMessages stream = FuzzPackets::Cut(two, type, counter);
    PacketAssembler joiner2;
    FuzzPackets::Outcome outcome;
    for (const QByteArray &p : stream.packets)
        outcome.Take(joiner2, joiner2.Receive(p, tick += tickStep), p);
    FuzzPackets::Check(stream, outcome);
    return 0;
}
