// Framing, debug framing, packet headers and device-command records: the byte
// vectors the peers rely on, round trips, and chunked feeding.
#include "connection/ClientHdlc.h"
#include "connection/CommandDesc.h"
#include "connection/DataConnection.h"
#include "records/DebugPipe.h"

#include "tests/connection/LinkMemory.h"
#include "tests/connection/UnframeAndJoin.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

QByteArray hex(const char *spaced) { return QByteArray::fromHex(QByteArray(spaced)); }

QString spacedHex(const QByteArray &b) { return QString::fromLatin1(b.toHex(' ').toUpper()); }

// Every packet a decoder delivers for a stream, byte by byte.
QList<QByteArray> decodeBytes(ClientHdlc &d, const QByteArray &stream)
{
    QList<QByteArray> out;
    for (char c : stream)
        if (d.Decode(quint8(c)))
            out.append(d.GetFrame());
    return out;
}

// The same through the chunk interface, with the stream cut at the given
// positions.
QList<QByteArray> decodeChunks(ClientHdlc &d, const QByteArray &stream, const QList<qsizetype> &cuts)
{
    QList<QByteArray> out;
    qsizetype from = 0;
    QList<qsizetype> ends = cuts;
    ends.append(stream.size());
    for (qsizetype to : ends) {
        const char *p = stream.constData() + from;
        qsizetype left = to - from;
        while (left > 0) {
            const qsizetype used = d.Feed(p, left);
            if (d.IsFrameReady())
                out.append(d.GetFrame());
            p += used;
            left -= used;
        }
        from = to;
    }
    return out;
}

QString joined(const QList<QByteArray> &packets)
{
    QStringList parts;
    for (const QByteArray &p : packets)
        parts.append(spacedHex(p));
    return parts.join(QStringLiteral(" | "));
}

QByteArray packetOfText(const QByteArray &text, quint8 type)
{
    PacketList list;
    DataConnection::MakePackets(list, type, 0, text, false);
    return list.value(0);
}

enum class Op { Encode, Decode, DebugFrame, CommandGprs, CommandSms, ReadRecorder, RequestPacket };

struct ByteCase
{
    const char *legend;
    Op op;
    const char *input;    // hex
    const char *expected; // hex; for Decode the delivered packets joined by " | "
};

// The wire vectors, one row each.
const ByteCase kByteCases[] = {
    {"empty packet", Op::Encode, "", "7E FF 7D 21 7E"},
    {"packet 7E: stuffed, checksum 83", Op::Encode, "7E", "7E FF 7D 5E 83 7E"},
    {"packet 01: checksum 00 stuffed", Op::Encode, "01", "7E FF 7D 21 7D 20 7E"},
    {"header-only packet", Op::Encode, "02 00 05 00 00 00 00 00 00 00 01 00",
     "7E FF 7D 22 7D 20 7D 25 7D 20 7D 20 7D 20 7D 20 7D 20 7D 20 7D 20 7D 21 7D 20 F9 7E"},
    {"7D and 1F stuffed, 20 7C 7F FF plain", Op::Encode, "7D 1F 20 7C 7F FF",
     "7E FF 7D 5D 7D 3F 20 7C 7F FF 4B 7E"},

    {"keep-alive alone delivers nothing", Op::Decode, "7E 7E 7E 7E", ""},
    {"one frame", Op::Decode, "7E FF 7D 22 7D 20 7D 25 7D 20 7D 20 7D 20 7D 20 7D 20 7D 20 7D 20 7D 21 7D 20 F9 7E",
     "02 00 05 00 00 00 00 00 00 00 01 00"},
    {"leading garbage ignored", Op::Decode, "41 42 FF 7D 5E 7E FF 7D 5E 83 7E", "7E"},
    {"two frames back to back", Op::Decode, "7E FF 7D 5E 83 7E 7E FF 41 C0 7E", "7E | 41"},
    {"second frame without own opening flag", Op::Decode, "7E FF 7D 5E 83 7E FF 41 C0 7E", "7E | 41"},
    {"bad checksum dropped, next delivered", Op::Decode, "7E FF 42 C0 7E 7E FF 41 C0 7E", "41"},
    {"damaged byte: rest of frame until next flag ignored", Op::Decode, "7E FF 42 C0 7E FF 41 C0 7E 7E FF 43 BE 7E",
     "43"},
    {"frame shorter than 3 bytes dropped", Op::Decode, "7E FF 01 7E FF 41 C0 7E", "41"},
    {"escape then flag: escape forgotten", Op::Decode, "7E FF 41 7D 7E FF 41 C0 7E", "41"},
    {"empty packet frame", Op::Decode, "7E FF 7D 21 7E", ""},
    {"keep-alive between frames", Op::Decode, "7E FF 41 C0 7E 7E 7E 7E 7E 7E FF 42 BF 7E", "41 | 42"},

    // 01 is below 20 and so escaped like 10; the checksum of 8F is 71.
    {"debug frame 01 7E 10", Op::DebugFrame, "01 7E 10", "7E 7D 21 7D 5E 7D 30 71 7E"},
    {"debug frame of nothing", Op::DebugFrame, "", "7E 7D 20 7E"},
    {"debug checksum 7E escaped", Op::DebugFrame, "82", "7E 82 7D 5E 7E"},
    {"debug: 20 7C 7F FF pass", Op::DebugFrame, "20 7C 7F FF", "7E 20 7C 7F FF E6 7E"},

    {"DR over GPRS", Op::CommandGprs, "44 52", "0F 00 00 00 01 00 00 00 0B 00 00 00 44 52 00"},
    {"empty text command", Op::CommandSms, "", "0D 00 00 00 00 00 00 00 0B 00 00 00 00"},
    {"read recorder", Op::ReadRecorder, "", "0C 00 00 00 00 00 00 00 14 00 00 00"},

    {"empty request text", Op::RequestPacket, "", "02 00 00 00 00 00 00 00 00 00 01 00"},
    {"request text ABC", Op::RequestPacket, "41 42 43", "02 00 00 00 00 00 03 00 00 00 01 00 41 42 43"},
};

QString run(const ByteCase &c)
{
    const QByteArray in = hex(c.input);
    switch (c.op) {
    case Op::Encode:
        return spacedHex(ClientHdlc::Encode(in));
    case Op::Decode: {
        ClientHdlc d;
        return joined(decodeBytes(d, in));
    }
    case Op::DebugFrame:
        return spacedHex(DebugHdlc::Frame(in));
    case Op::CommandGprs:
        return spacedHex(CommandDesc::CreateText(CommandDesc::Gprs, QString::fromLatin1(in)).Bytes());
    case Op::CommandSms:
        return spacedHex(CommandDesc::CreateText(CommandDesc::Sms, QString::fromLatin1(in)).Bytes());
    case Op::ReadRecorder:
        return spacedHex(CommandDesc::CreateReadRecorder().Bytes());
    case Op::RequestPacket:
        return spacedHex(packetOfText(in, MsgGetObjects));
    }
    return {};
}

class ByteVectors : public ::testing::TestWithParam<ByteCase> {};

TEST_P(ByteVectors, GivesExpectedBytes)
{
    const ByteCase &c = GetParam();
    QStringList expected;
    for (const QString &packet : QString::fromLatin1(c.expected).split(QLatin1Char('|'), Qt::SkipEmptyParts))
        expected.append(spacedHex(hex(packet.toLatin1().constData())));
    EXPECT_EQ(run(c).toStdString(), expected.join(QStringLiteral(" | ")).toStdString()) << c.legend;
    if (c.op == Op::Decode) {
        // The chunk interface gives the same packets at every single cut.
        const QByteArray in = hex(c.input);
        for (qsizetype cut = 0; cut <= in.size(); ++cut) {
            ClientHdlc d;
            EXPECT_EQ(joined(decodeChunks(d, in, {cut})).toStdString(), run(c).toStdString())
                << c.legend << " cut at " << cut;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Wire, ByteVectors, ::testing::ValuesIn(kByteCases));

TEST(CommandDesc, HexWireFormAndFields)
{
    const CommandDesc dr = CommandDesc::CreateText(CommandDesc::Gprs, QStringLiteral("DR"));
    EXPECT_EQ(dr.ToHex(), QStringLiteral("0F000000010000000B000000445200"));
    EXPECT_EQ(dr.Size(), 15);
    EXPECT_EQ(dr.GetKind(), CommandDesc::TextCommand);
    EXPECT_EQ(dr.Text(), QByteArray("DR"));
    EXPECT_EQ(CommandDesc::CreateReadRecorder().ToHex(), QStringLiteral("0C0000000000000014000000"));
    // Letters above 7F go out as their single code-page-1250 bytes.
    const CommandDesc pl = CommandDesc::CreateText(CommandDesc::Sms, QStringLiteral("ł"));
    EXPECT_EQ(pl.Size(), 14);
    EXPECT_EQ(pl.Text(), QByteArray("\xB3"));
}

TEST(ClientHdlc, KeepAliveInAnyStateButInFrameLeavesAfterFlagAndEmpty)
{
    const struct
    {
        const char *legend;
        const char *before;
        int stateBefore;
    } rows[] = {
        {"fresh", "", ClientHdlc::Hunting},
        {"after a flag", "7E", ClientHdlc::AfterFlag},
        {"after a delivered frame", "7E FF 41 C0 7E", ClientHdlc::FrameReady},
        {"after a bad checksum", "7E FF 41 C1 7E", ClientHdlc::Hunting},
    };
    for (const auto &r : rows) {
        ClientHdlc d;
        decodeBytes(d, hex(r.before));
        ASSERT_EQ(d.GetState(), r.stateBefore) << r.legend;
        EXPECT_TRUE(decodeBytes(d, hex("7E 7E 7E 7E")).isEmpty()) << r.legend;
        EXPECT_EQ(d.GetState(), ClientHdlc::AfterFlag) << r.legend;
        EXPECT_EQ(d.BufferedSize(), 0) << r.legend;
    }
}

TEST(ClientHdlc, ResetDropsPartialFrameAndIgnoresBytesBeforeNextFlag)
{
    ClientHdlc d;
    decodeBytes(d, hex("7E FF 41"));
    d.Reset();
    EXPECT_EQ(d.GetState(), ClientHdlc::Hunting);
    EXPECT_EQ(joined(decodeBytes(d, hex("C0 7E FF 42 BF 7E"))), QStringLiteral("42"));
}

// A stream of frames with every byte value in the payloads, keep-alives and
// garbage in between, fed in random chunks and split at every position.
class BothPaths : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override { m_previous = ClientHdlc::SetVectorPath(GetParam()); }
    void TearDown() override { ClientHdlc::SetVectorPath(m_previous); }
    bool m_previous = false;
};

TEST_P(BothPaths, RoundTripAnyBytesAnyChunking)
{
    QList<QByteArray> packets;
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    QByteArray mixed(5000, '\0');
    QRandomGenerator bytes(7);
    for (qsizetype i = 0; i < mixed.size(); ++i) {
        // Runs of escapes, lone specials and plain stretches.
        const quint32 r = bytes.bounded(100);
        mixed[i] = char(r < 20 ? 0x7D : r < 30 ? 0x7E : r < 45 ? bytes.bounded(0x20) : 0x20 + bytes.bounded(0x5D));
    }
    packets << all << QByteArray(3000, '\x7E') << QByteArray(17, '\x7D') << QByteArray("plain text")
            << QByteArray(1, '\0') << mixed << QByteArray();
    QByteArray stream("garbage\x01\x7D");
    for (const QByteArray &p : packets) {
        stream += ClientHdlc::Encode(p);
        stream += QByteArray(4, '\x7E');
    }
    // An empty packet is too short to be delivered; the others arrive.
    QList<QByteArray> expected = packets.mid(0, packets.size() - 1);

    ClientHdlc one;
    EXPECT_EQ(decodeBytes(one, stream), expected);
    for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
        ClientHdlc d;
        ASSERT_EQ(decodeChunks(d, stream, {cut}), expected) << "cut at " << cut;
    }
    QRandomGenerator rng(42);
    for (int round = 0; round < 50; ++round) {
        QList<qsizetype> cuts;
        for (qsizetype pos = 0; pos < stream.size();) {
            pos += 1 + rng.bounded(40);
            if (pos < stream.size())
                cuts.append(pos);
        }
        ClientHdlc d;
        ASSERT_EQ(decodeChunks(d, stream, cuts), expected) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(ClientHdlc, BothPaths, ::testing::Values(false, true));

// Changing any single byte of a frame never lets the damaged frame through,
// and the decoder is back in step for the frames after it (a damaged closing
// flag also takes the next frame with it).
TEST(ClientHdlc, AnySingleByteDamageIsCaught)
{
    const QByteArray packet = packetOfText("<STATUS>1</STATUS>", MsgStatus);
    const QByteArray frame = ClientHdlc::Encode(packet);
    const QByteArray next = ClientHdlc::Encode(QByteArray("next"));
    for (qsizetype i = 0; i < frame.size(); ++i) {
        for (int delta : {1, 0x20, 0x80}) {
            QByteArray damaged = frame;
            damaged[i] = char(quint8(damaged[i]) ^ delta);
            ClientHdlc d;
            const QList<QByteArray> got = decodeBytes(d, damaged + next + next);
            EXPECT_FALSE(got.contains(packet)) << "byte " << i << " ^ " << delta;
            ASSERT_FALSE(got.isEmpty()) << "byte " << i << " ^ " << delta;
            EXPECT_EQ(got.last(), QByteArray("next")) << "byte " << i << " ^ " << delta;
        }
    }
}

TEST(ClientHdlc, OverLongFrameIsDroppedWithoutGrowingAndDecoderResynchronises)
{
    ClientHdlc d(1000);
    QByteArray huge(5000, 'x');
    QByteArray stream = ClientHdlc::Encode(huge) + ClientHdlc::Encode(QByteArray(1000, 'y'))
        + ClientHdlc::Encode(QByteArray("after"));
    qsizetype maxBuffered = 0;
    QList<QByteArray> got;
    for (char c : stream) {
        if (d.Decode(quint8(c)))
            got.append(d.GetFrame());
        maxBuffered = qMax(maxBuffered, d.BufferedSize());
    }
    EXPECT_LE(maxBuffered, 1002);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0], QByteArray(1000, 'y')); // exactly at the limit still passes
    EXPECT_EQ(got[1], QByteArray("after"));
    EXPECT_EQ(d.DroppedFrames(), 1u);

    // A flood with no flag at all is skipped by the chunk interface too.
    ClientHdlc e(1000);
    QByteArray flood = QByteArray("\x7E\xFF") + QByteArray(100000, 'z');
    EXPECT_EQ(e.Feed(flood), flood.size());
    EXPECT_LE(e.BufferedSize(), 1002);
    EXPECT_EQ(joined(decodeChunks(e, ClientHdlc::Encode(QByteArray("ok")), {})), QStringLiteral("6F 6B"));
}

TEST(ClientHdlc, DefaultLimitTakesAsLargeAMessageInOnePacketAsInParts)
{
    ClientHdlc d;
    EXPECT_EQ(d.MaxFrameSize(), PacketAssembler::MaxMessageSize + PacketHeader::Size);
    // A large fleet's subscription answer in one packet: well over 16 MB.
    QByteArray big(24 * 1024 * 1024, 'a');
    big[0] = char(0x7E); // stuffed bytes at both ends
    big[big.size() - 1] = char(0x7D);
    const QList<QByteArray> got = decodeChunks(d, ClientHdlc::Encode(big) + ClientHdlc::Encode(QByteArray("b")), {});
    ASSERT_EQ(got.size(), 2);
    EXPECT_TRUE(got[0] == big);
    EXPECT_EQ(got[1], QByteArray("b"));
    EXPECT_EQ(d.DroppedFrames(), 0u);
}

// ---- packets ----

TEST(PacketHeader, ReadsAndWritesLittleEndianFieldsAtFixedOffsets)
{
    PacketHeader h;
    h.type = 63;
    h.answerCounter = 0x1234;
    h.partIndex = 0x0102;
    h.totalLength = 0xA0B0C0D0;
    h.partCount = 0x0304;
    EXPECT_EQ(spacedHex(h.ToBytes()), QStringLiteral("3F 00 34 12 02 01 D0 C0 B0 A0 04 03"));
    const PacketHeader r = PacketHeader::Read(h.ToBytes().constData());
    EXPECT_EQ(r.type, 63);
    EXPECT_EQ(r.answerCounter, 0x1234);
    EXPECT_EQ(r.partIndex, 0x0102);
    EXPECT_EQ(r.totalLength, 0xA0B0C0D0u);
    EXPECT_EQ(r.partCount, 0x0304);
}

TEST(DataConnection, SplitsIntoPartsOfAtMost2048)
{
    const struct
    {
        qsizetype payload;
        QList<qsizetype> shares;
        quint16 partCount;
    } rows[] = {
        {5000, {2048, 2048, 904}, 3},
        {2048, {2048}, 1},
        {2049, {2048, 1}, 2},
        {0, {0}, 0}, // an empty payload is still one part, counted as 0
    };
    for (const auto &r : rows) {
        QByteArray payload(r.payload, '\0');
        for (qsizetype i = 0; i < payload.size(); ++i)
            payload[i] = char(i * 7);
        PacketList list;
        DataConnection::SplitMessage(list, MsgRecData + 1, 9, payload, 1);
        ASSERT_EQ(list.size(), r.shares.size()) << r.payload;
        QByteArray joinedPayload;
        for (qsizetype i = 0; i < list.size(); ++i) {
            const PacketHeader h = PacketHeader::Read(list[i].constData());
            EXPECT_EQ(h.partIndex, i);
            EXPECT_EQ(h.partCount, r.partCount);
            EXPECT_EQ(h.totalLength, quint32(r.payload));
            EXPECT_EQ(h.answerCounter, 9);
            EXPECT_EQ(list[i].size() - PacketHeader::Size, r.shares[i]);
            joinedPayload += list[i].mid(PacketHeader::Size);
        }
        EXPECT_EQ(joinedPayload, payload);
    }
}

TEST(DataConnection, MessagePayloadFollowsTotalLengthButNeverReadsBeyond)
{
    const struct
    {
        const char *legend;
        const char *message;
        const char *data;
        const char *text;
    } rows[] = {
        {"exact", "03 00 00 00 00 00 03 00 00 00 01 00 41 42 43", "41 42 43", "41 42 43"},
        {"shorter total length", "03 00 00 00 00 00 02 00 00 00 01 00 41 42 43", "41 42", "41 42"},
        {"header claims more than present", "03 00 00 00 00 00 FF 00 00 00 01 00 41 42", "41 42", "41 42"},
        {"NUL cuts only the text", "03 00 00 00 00 00 03 00 00 00 01 00 41 00 43", "41 00 43", "41"},
        {"shorter than a header", "03 00 00", "", ""},
    };
    for (const auto &r : rows) {
        QByteArray data("junk");
        DataConnection::GetMessageData(hex(r.message), data);
        EXPECT_EQ(data, hex(r.data)) << r.legend;
        EXPECT_EQ(DataConnection::GetMessageText(hex(r.message)), hex(r.text)) << r.legend;
    }
}

// One part of a message cut into `count` parts of this payload's size (a
// whole message for a count of 0 or 1); the header announces the whole
// message's payload, as the server's does.
QByteArray part(quint16 index, quint16 count, const QByteArray &payload, quint8 type = 63)
{
    PacketHeader h;
    h.type = type;
    h.partIndex = index;
    h.partCount = count;
    h.totalLength = quint32(payload.size() * qMax<quint16>(count, 1));
    return h.ToBytes() + payload;
}

TEST(PacketAssembler, JoinsPartsInTheirOrder)
{
    const QByteArray payloads[] = {QByteArray(88, 'a'), QByteArray(88, 'b'), QByteArray(88, 'c')};
    PacketAssembler a;
    for (quint16 i = 0; i < 3; ++i) {
        const auto result = a.Receive(part(i, 3, payloads[i]), 1000 + i);
        if (i < 2) {
            EXPECT_EQ(result, PacketAssembler::Result::Ignored);
            continue;
        }
        ASSERT_EQ(result, PacketAssembler::Result::Joined);
        const QByteArray m = a.TakeMessage();
        const PacketHeader h = PacketHeader::Read(m.constData());
        EXPECT_EQ(h.type, 63);
        EXPECT_EQ(h.partIndex, 1);
        EXPECT_EQ(h.partCount, 1);
        EXPECT_EQ(h.totalLength, 264u);
        EXPECT_EQ(m.mid(PacketHeader::Size), payloads[0] + payloads[1] + payloads[2]);
    }
}

TEST(PacketAssembler, TransferCountersFollowTheParts)
{
    PacketAssembler a;
    a.Receive(part(0, 3, QByteArray(88, 'a')), 10);
    a.Receive(part(1, 3, QByteArray(88, 'b')), 20);
    EXPECT_EQ(a.ReceivedBytes(), 200);
    EXPECT_EQ(a.ExpectedBytes(), 300);
    // A whole message of part count 0 sets both to its size.
    EXPECT_EQ(a.Receive(part(0, 0, QByteArray(8, 'z'), 22), 30), PacketAssembler::Result::Whole);
    EXPECT_EQ(a.ReceivedBytes(), 20);
    EXPECT_EQ(a.ExpectedBytes(), 20);
    // Part count 1 leaves them alone.
    EXPECT_EQ(a.Receive(part(0, 1, QByteArray(8, 'z'), 22), 40), PacketAssembler::Result::Whole);
    EXPECT_EQ(a.ReceivedBytes(), 20);
    EXPECT_GT(a.Rate(), 0.0f);
    a.Idle(40 + 1001);
    EXPECT_EQ(a.Rate(), 0.0f);
}

TEST(PacketAssembler, BadPartsNeverReadOrWriteOutsideTheMessage)
{
    PacketAssembler a;
    // Too short to be a packet: a message lost, its type in its first
    // byte; an empty packet is nobody's.
    EXPECT_EQ(a.Receive(hex("17 00 00"), 1), PacketAssembler::Result::Dropped);
    EXPECT_EQ(a.DroppedType(), 0x17);
    EXPECT_EQ(a.Receive(QByteArray(), 1), PacketAssembler::Result::Ignored);
    // A last part with no first part: nothing to join it to; its message
    // is lost.
    EXPECT_EQ(a.Receive(part(1, 2, "x"), 2), PacketAssembler::Result::Dropped);
    EXPECT_EQ(a.PendingSize(), 0);
    // Part count 0 with a non-zero index belongs to no message a first part
    // began: it ends the one being joined, and its own is lost.
    a.Receive(part(0, 3, "a"), 3);
    EXPECT_EQ(a.Receive(part(1, 0, "b"), 4), PacketAssembler::Result::Dropped);
    EXPECT_EQ(a.DroppedCount(), 2);
    EXPECT_EQ(a.PendingSize(), 0);
    EXPECT_EQ(a.Receive(part(2, 0, "c"), 5), PacketAssembler::Result::Ignored);
    // A new first part starts afresh; the message it ends is lost.
    a.Receive(part(0, 3, "a"), 6);
    EXPECT_EQ(a.Receive(part(0, 2, "n"), 6), PacketAssembler::Result::Dropped);
    ASSERT_EQ(a.Receive(part(1, 2, "m"), 7), PacketAssembler::Result::Joined);
    EXPECT_EQ(a.TakeMessage().mid(PacketHeader::Size), QByteArray("nm"));
    // After a message was taken, a stray later part joins nothing.
    EXPECT_EQ(a.Receive(part(1, 2, "s"), 8), PacketAssembler::Result::Ignored);
    // A part index past the part count is never the next part.
    a.Receive(part(0, 2, "p"), 9);
    EXPECT_EQ(a.Receive(part(7, 2, "q"), 10), PacketAssembler::Result::Dropped);
    EXPECT_EQ(a.PendingSize(), 0);
}

// A message is taken only with all the payload its header announces: one
// that brings less (a record block one record short, a joined message a
// part's worth short) is dropped, never handed on as if it were whole. More
// than announced is taken as before (the payload is the announced bytes).
TEST(PacketAssembler, AMessageShorterThanItsHeaderAnnouncesIsDropped)
{
    const auto packet = [](quint16 index, quint16 count, quint32 total, const QByteArray &payload) {
        PacketHeader h;
        h.type = MsgRecData + 1;
        h.partIndex = index;
        h.partCount = count;
        h.totalLength = total;
        return h.ToBytes() + payload;
    };
    const QByteArray record(160, 'r');
    using R = PacketAssembler::Result;
    const struct
    {
        const char *legend;
        QList<QByteArray> packets;
        R last;
        QByteArray payload; // of the message taken
    } rows[] = {
        {"one packet, whole", {packet(0, 1, 320, record + record)}, R::Whole, record + record},
        {"one packet, one byte short", {packet(0, 1, 320, record + record.left(159))}, R::Dropped, {}},
        {"one packet, a record short", {packet(0, 1, 480, record + record)}, R::Dropped, {}},
        {"one packet, only the header", {packet(0, 1, 160, {})}, R::Dropped, {}},
        {"part count 0, empty", {packet(0, 0, 0, {})}, R::Whole, {}},
        {"part count 0, announcing a payload it lacks", {packet(0, 0, 160, {})}, R::Dropped, {}},
        {"one packet, more than announced", {packet(0, 1, 160, record + "x")}, R::Whole, record},
        {"three parts, whole", {packet(0, 3, 480, record), packet(1, 3, 480, record), packet(2, 3, 480, record)},
         R::Joined, record + record + record},
        {"three parts, the last one short",
         {packet(0, 3, 480, record), packet(1, 3, 480, record), packet(2, 3, 480, record.left(100))}, R::Dropped, {}},
        {"two parts announcing three parts' payload", {packet(0, 2, 480, record), packet(1, 2, 480, record)},
         R::Dropped, {}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.legend);
        PacketAssembler a;
        R result = R::Ignored;
        quint32 tick = 1;
        for (const QByteArray &p : r.packets)
            result = a.Receive(p, tick++);
        EXPECT_EQ(int(result), int(r.last));
        if (result != r.last)
            continue;
        if (result == R::Dropped) {
            // Told as the type it is, and nothing of it is kept to be
            // joined to what comes next.
            EXPECT_EQ(a.DroppedType(), MsgRecData + 1);
            EXPECT_EQ(a.PendingSize(), 0);
            continue;
        }
        QByteArray data("junk");
        DataConnection::GetMessageData(result == R::Joined ? a.TakeMessage() : r.packets.last(), data);
        EXPECT_EQ(data, r.payload);
    }

    // A short message dropped in the middle of a split one leaves nothing
    // behind: the next message is joined on its own.
    PacketAssembler a;
    a.Receive(packet(0, 2, 320, record), 1);
    EXPECT_EQ(a.Receive(packet(1, 2, 320, record.left(10)), 2), R::Dropped);
    a.Receive(packet(0, 2, 320, record), 3);
    ASSERT_EQ(a.Receive(packet(1, 2, 320, record), 4), R::Joined);
    QByteArray data;
    DataConnection::GetMessageData(a.TakeMessage(), data);
    EXPECT_EQ(data, record + record);
}


// Each message that cannot be taken whole is told once, as the type it is,
// at the packet that shows it lost; what is left of it afterwards, and of
// messages that were joined, is nothing new, also when another message's
// parts came between. Parts of one message repeat its type, answer counter,
// total length and part count.
TEST(PacketAssembler, EachLostMessageIsToldOnceWithItsType)
{
    using R = PacketAssembler::Result;
    constexpr quint8 A = MsgRecData + 1, B = MsgTrackData + 1, N = MsgObjChanged;
    // A packet of a message of `count` parts of 10 bytes each.
    const auto p = [](quint8 type, quint16 counter, quint16 index, quint16 count) {
        PacketHeader h;
        h.type = type;
        h.answerCounter = counter;
        h.partIndex = index;
        h.partCount = count;
        h.totalLength = 10u * count;
        return h.ToBytes() + QByteArray(10, char('a' + index));
    };
    struct Step
    {
        QByteArray packet;
        R result;
        QList<quint8> dropped = {}; // the types told lost, in order
    };
    const struct
    {
        const char *legend;
        QList<Step> steps;
    } rows[] = {
        {"parts whose first part was lost: told at the first",
         {{p(A, 1, 1, 3), R::Dropped, {A}}, {p(A, 1, 2, 3), R::Ignored}}},
        {"a first part of another message ends the one being joined",
         {{p(A, 1, 0, 3), R::Ignored}, {p(A, 1, 1, 3), R::Ignored}, {p(N, 0, 0, 2), R::Dropped, {A}},
          {p(N, 0, 1, 2), R::Joined}, {p(A, 1, 2, 3), R::Ignored}, {p(B, 2, 0, 1), R::Whole}}},
        {"the same first part again starts it afresh",
         {{p(A, 1, 0, 3), R::Ignored}, {p(A, 1, 1, 3), R::Ignored}, {p(A, 1, 0, 3), R::Ignored},
          {p(A, 1, 1, 3), R::Ignored}, {p(A, 1, 2, 3), R::Joined}}},
        {"a stray part of a joined message", {{p(A, 1, 0, 2), R::Ignored}, {p(A, 1, 1, 2), R::Joined},
                                              {p(A, 1, 1, 2), R::Ignored}}},
        {"the next answer's first part lost",
         {{p(A, 1, 0, 2), R::Ignored}, {p(A, 1, 1, 2), R::Joined}, {p(A, 2, 1, 2), R::Dropped, {A}},
          {p(B, 3, 0, 2), R::Ignored}, {p(B, 3, 1, 2), R::Joined}}},
        {"a notification's part alone", {{p(N, 0, 1, 2), R::Dropped, {N}}, {p(A, 1, 0, 1), R::Whole}}},
        // A part is joined only to its own message, as its next part.
        {"A's last part lost and B's first: both told at B's part, A first",
         {{p(A, 1, 0, 2), R::Ignored}, {p(B, 2, 1, 3), R::Dropped, {A, B}}, {p(B, 2, 2, 3), R::Ignored},
          {p(A, 3, 0, 2), R::Ignored}, {p(A, 3, 1, 2), R::Joined}}},
        {"an answer's part after a notification that lost its last part",
         {{p(N, 0, 0, 2), R::Ignored}, {p(A, 1, 1, 2), R::Dropped, {N, A}}}},
        {"the same type, another counter", {{p(A, 1, 0, 2), R::Ignored}, {p(A, 2, 1, 2), R::Dropped, {A, A}}}},
        {"a part in the middle lost", {{p(A, 1, 0, 3), R::Ignored}, {p(A, 1, 2, 3), R::Dropped, {A}}}},
        {"parts out of order: 0, 2, 1",
         {{p(A, 1, 0, 3), R::Ignored}, {p(A, 1, 2, 3), R::Dropped, {A}}, {p(A, 1, 1, 3), R::Ignored}}},
        {"a part again", {{p(A, 1, 0, 3), R::Ignored}, {p(A, 1, 1, 3), R::Ignored}, {p(A, 1, 1, 3), R::Dropped, {A}},
                          {p(A, 1, 2, 3), R::Ignored}}},
        {"what is left of a message already told changes nothing of the one being joined",
         {{p(A, 1, 0, 3), R::Ignored}, {p(N, 0, 0, 2), R::Dropped, {A}}, {p(A, 1, 1, 3), R::Ignored},
          {p(N, 0, 1, 2), R::Joined}}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.legend);
        PacketAssembler a;
        quint32 tick = 1;
        for (qsizetype i = 0; i < r.steps.size(); ++i) {
            const Step &step = r.steps[i];
            const R result = a.Receive(step.packet, tick++);
            EXPECT_EQ(int(result), int(step.result)) << "packet " << i;
            if (result == R::Dropped) {
                QList<quint8> told;
                for (int k = 0; k < a.DroppedCount(); ++k)
                    told.append(a.DroppedType(k));
                EXPECT_EQ(told, step.dropped) << "packet " << i;
            }
            if (result == R::Joined)
                a.TakeMessage();
        }
        // A restarted link starts with nothing known.
        a.Reset();
        EXPECT_EQ(int(a.Receive(p(A, 1, 2, 3), tick++)), int(R::Dropped));
    }
}

// The transfer counters of a message that never completes hold past 2 GiB:
// a first part times its part count; its header-only parts are counted up,
// a part of another message is not (the progress window shows both).
TEST(PacketAssembler, TransferCountersHoldPastTwoGigabytes)
{
    PacketHeader h;
    h.type = MsgRecData + 1;
    h.partCount = 65535;
    h.totalLength = 0xFFFFFFFF;
    PacketAssembler a;
    h.partIndex = 0;
    a.Receive(h.ToBytes() + QByteArray(65536 - PacketHeader::Size, 'r'), 1);
    EXPECT_EQ(a.ExpectedBytes(), qint64(65536) * 65535);
    EXPECT_EQ(a.ReceivedBytes(), 65536);
    // Its later parts with nothing but their headers.
    constexpr quint16 parts = 60000;
    for (quint16 i = 1; i <= parts; ++i) {
        h.partIndex = i;
        ASSERT_EQ(a.Receive(h.ToBytes(), 2), PacketAssembler::Result::Ignored) << i;
    }
    EXPECT_EQ(a.ReceivedBytes(), 65536 + qint64(parts) * PacketHeader::Size);
    EXPECT_EQ(a.ExpectedBytes(), qint64(65536) * 65535);
    EXPECT_EQ(a.PendingSize(), 65536);
    // What is left of a message already told adds nothing.
    a.Receive(part(1, 2, "x"), 3);
    a.Receive(part(0, 3, "y"), 4);
    EXPECT_EQ(a.Receive(part(1, 2, "x"), 5), PacketAssembler::Result::Ignored);
    EXPECT_EQ(a.ReceivedBytes(), PacketHeader::Size + 1);
}

// ---- memory after a large frame ----

QByteArray packetOf(quint16 index, quint16 count, quint32 total, const QByteArray &payload)
{
    PacketHeader h;
    h.type = 5; // the subscription answer
    h.partIndex = index;
    h.partCount = count;
    h.totalLength = total;
    return h.ToBytes() + payload;
}

// A link's receive path over decoder and assembler: frames are taken, joined
// and "handled" (their sizes noted) as the link does.
struct ReceivePath
{
    ClientHdlc decoder;
    PacketAssembler assembler;
    QList<qsizetype> handled;

    void feed(const QByteArray &stream)
    {
        constexpr qsizetype Chunk = 64 * 1024; // as the socket delivers it
        UnframeAndJoin(decoder, assembler, stream, Chunk, [this](qsizetype size) { handled.append(size); });
    }
};

// One 128 MB frame, delivered or dropped, must not leave its memory with the
// decoder or the assembler for the rest of the run (the frame limit is
// 512 MiB, and a buffer that only ever grows keeps the largest frame seen).
TEST(LinkMemory, LargeFrameGivesItsMemoryBackAfterwardsAfterASmallFrameAndAfterReset)
{
    constexpr qsizetype Large = 128 * 1024 * 1024;
    constexpr qsizetype Slack = 16 * 1024 * 1024;
    enum Kind { Whole, BadChecksum, FirstPart };
    const struct
    {
        const char *legend;
        Kind kind;
    } rows[] = {
        {"one packet", Whole},
        {"one packet with a bad checksum", BadChecksum},
        {"the first part of a split message", FirstPart},
    };
    const QByteArray small = ClientHdlc::Encode(packetOf(0, 1, 5, "small"));
    for (const auto &r : rows) {
        ReceivePath path;
        path.feed(small);
        const qsizetype decoderBefore = path.decoder.BufferCapacity();
        const qsizetype assemblerBefore = path.assembler.PendingCapacity();
        const qint64 residentBefore = LinkMemory::residentBytes();
        ASSERT_GT(residentBefore, 0);

        {
            QByteArray stream;
            stream.reserve(Large + 200);
            const quint16 count = r.kind == FirstPart ? 2 : 1;
            const quint32 total = quint32(Large + (count - 1));
            LinkMemory::appendPlainFrame(stream, packetOf(0, count, total, QByteArray()), Large, 'a');
            if (r.kind == FirstPart)
                LinkMemory::appendPlainFrame(stream, packetOf(1, 2, total, QByteArray()), 1, 'z');
            if (r.kind == BadChecksum)
                stream[stream.size() / 2] = 'b';
            path.feed(stream);
        }
        if (r.kind == BadChecksum) {
            EXPECT_EQ(path.decoder.DroppedFrames(), 1u) << r.legend;
            EXPECT_EQ(path.handled.size(), 1) << r.legend;
        } else {
            ASSERT_EQ(path.handled.size(), 2) << r.legend;
            EXPECT_EQ(path.handled.last(), PacketHeader::Size + Large + (r.kind == FirstPart ? 1 : 0)) << r.legend;
        }

        const auto expectBack = [&](const char *when) {
            EXPECT_LE(path.decoder.BufferCapacity(), decoderBefore + Slack) << r.legend << ", " << when;
            EXPECT_LE(path.assembler.PendingCapacity(), assemblerBefore + Slack) << r.legend << ", " << when;
            if (LinkMemory::kResidentShowsLiveBuffers) {
                EXPECT_LE(LinkMemory::residentBytes(), residentBefore + Slack) << r.legend << ", " << when;
            }
        };
        expectBack("after the frame");
        path.feed(small);
        EXPECT_EQ(path.handled.last(), PacketHeader::Size + 5) << r.legend;
        expectBack("after a small frame");
        path.decoder.Reset();
        path.assembler.Reset();
        expectBack("after Reset");
    }
}

// Ordinary frames reuse the decoder's buffer: no reallocation per frame, also
// for the first parts the assembler keeps, and the assembler keeps a large
// first part as it came instead of copying it.
TEST(LinkMemory, SmallFramesReuseTheDecoderBufferAndFirstPartsAreNotCopied)
{
    {
        const QByteArray first = packetOf(0, 2, 4 * 1024 * 1024, QByteArray(2 * 1024 * 1024, 'f'));
        PacketAssembler keeper;
        EXPECT_EQ(keeper.Receive(first, 0), PacketAssembler::Result::Ignored);
        EXPECT_FALSE(first.isDetached()); // shared with the assembler
    }

    ReceivePath path;
    QByteArray stream;
    for (int i = 0; i < 100; ++i)
        for (quint16 k = 0; k < 3; ++k)
            stream += ClientHdlc::Encode(packetOf(k, 3, 2700, QByteArray(900, char('a' + i % 26))));
    path.feed(stream.left(stream.size() / 2));
    const char *buffer = path.decoder.GetFrame().constData();
    path.feed(stream.mid(stream.size() / 2));
    EXPECT_EQ(path.decoder.GetFrame().constData(), buffer);
    EXPECT_EQ(path.handled.size(), 100);
    EXPECT_LE(path.decoder.BufferCapacity(), ClientHdlc::KeptCapacity);
}

} // namespace
