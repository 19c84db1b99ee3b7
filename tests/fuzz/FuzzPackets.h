#pragma once
// Two messages cut into parts as the server cuts them, some parts of each
// lost on the way, followed by the first part of a third message (so that
// whatever is still being joined is shown lost): what the packet layer
// hands on and tells lost, and the properties that must hold of it.
#include "connection/DataConnection.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QByteArray>
#include <QList>

#include <array>

namespace FuzzPackets {

struct Message
{
    quint8 type = 0;
    quint16 counter = 0;
    QByteArray payload;
    int parts = 0;
    int lost = 0; // parts left out
};

struct TwoMessages
{
    std::array<Message, 2> messages;
    QList<QByteArray> packets; // in the order they arrive
};

// From the input: a part size (1 to 64 bytes), which of the first 32 parts
// of each message are lost, then the two payloads (the rest, up to 40 parts'
// worth, cut in two). The second message's counter is the next one, its
// type the input's too or another.
inline TwoMessages Cut(FuzzInput &in, quint8 type, quint16 counter)
{
    const qsizetype partSize = 1 + in.Take<quint8>() % 64;
    const quint32 lostMask[2] = {in.Take<quint32>(), in.Take<quint32>()};
    const bool sameType = in.TakeBool();
    const QByteArray rest = in.TakeBytes(size_t(2 * 40 * partSize));
    TwoMessages out;
    out.messages[0] = {type, counter, rest.left(rest.size() / 2)};
    out.messages[1] = {sameType ? type : quint8(type + 1), quint16(counter + 1), rest.mid(rest.size() / 2)};
    for (int m = 0; m < 2; ++m) {
        Message &msg = out.messages[size_t(m)];
        const qsizetype n = msg.payload.size();
        msg.parts = int(qMax<qsizetype>(1, (n + partSize - 1) / partSize));
        PacketHeader h;
        h.type = msg.type;
        h.answerCounter = msg.counter;
        h.totalLength = quint32(n);
        h.partCount = quint16(msg.parts);
        for (int i = 0; i < msg.parts; ++i) {
            if (i < 32 && (lostMask[m] & (1u << i))) {
                ++msg.lost;
                continue;
            }
            h.partIndex = quint16(i);
            out.packets.append(h.ToBytes() + msg.payload.mid(i * partSize, partSize));
        }
    }
    PacketHeader third;
    third.type = type;
    third.answerCounter = quint16(counter + 2);
    third.totalLength = 2;
    third.partCount = 2;
    out.packets.append(third.ToBytes() + "x");
    return out;
}

// What the packet layer made of the stream.
struct Outcome
{
    QList<QByteArray> handedOn;  // whole or joined messages
    QList<quint8> toldLost;      // types, in order

    void Take(PacketAssembler &a, PacketAssembler::Result r, const QByteArray &packet)
    {
        switch (r) {
        case PacketAssembler::Result::Whole:
            handedOn.append(packet);
            break;
        case PacketAssembler::Result::Joined:
            handedOn.append(a.TakeMessage());
            break;
        case PacketAssembler::Result::Dropped:
            for (int i = 0; i < a.DroppedCount(); ++i)
                toldLost.append(a.DroppedType(i));
            break;
        case PacketAssembler::Result::Ignored:
            break;
        }
    }
};

inline void Check(const TwoMessages &stream, const Outcome &outcome)
{
    QList<quint8> expectLost;
    int expectHandedOn = 0;
    for (const Message &m : stream.messages) {
        if (m.lost == 0)
            ++expectHandedOn;
        else if (m.lost < m.parts)
            expectLost.append(m.type);
    }
    // Every message handed on is one of the two, whole, and lost nothing.
    for (const QByteArray &got : outcome.handedOn) {
        FUZZ_CHECK(got.size() >= PacketHeader::Size);
        const PacketHeader h = PacketHeader::Read(got.constData());
        QByteArray payload;
        DataConnection::GetMessageData(got, payload);
        bool known = false;
        for (const Message &m : stream.messages)
            known = known || (m.lost == 0 && h.type == m.type && h.answerCounter == m.counter && payload == m.payload);
        FUZZ_CHECK(known);
    }
    FUZZ_CHECK(outcome.handedOn.size() == expectHandedOn);
    // Each message that lost some of its parts and sent others is told lost
    // once, the first before the second.
    FUZZ_CHECK(outcome.toldLost == expectLost);
}

} // namespace FuzzPackets
