#pragma once
// Packets of the monitoring-server protocol: the 12-byte little-endian
// header, the message types, turning a message into packets and taking the
// payload out of a message. Everything here works on bytes only.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <array>
#include <cstddef>

// The first 12 bytes of every packet. Fields are read and written at fixed
// offsets with explicit little-endian accessors, never by overlaying a struct.
struct PacketHeader
{
    static constexpr qsizetype Size = 12;
    enum Offset { TypeAt = 0, ReservedAt = 1, CounterAt = 2, PartIndexAt = 4, TotalLengthAt = 6, PartCountAt = 10 };

    quint8 type = 0;
    quint8 reserved = 0;      // 0 when the client sends; not read on receipt
    quint16 answerCounter = 0;
    quint16 partIndex = 0;    // 0 for the first (or only) part
    quint32 totalLength = 0;  // payload length of the whole message
    quint16 partCount = 1;

    // `p` must hold at least Size bytes.
    static PacketHeader Read(const char *p);
    void Write(char *p) const;
    QByteArray ToBytes() const;
};

// Message codes (first header byte). Requests are even and sent only by the
// client; an answer is the request's code + 1; 22-25 and 50 are the server's
// notifications.
enum MessageType : quint8 {
    MsgLogin = 0,
    MsgLoginAnswer = 1,
    MsgGetObjects = 2,
    MsgSubscribe = 4,
    MsgUnsubscribe = 6,
    MsgSendCommand = 8,
    MsgCheckAlarm = 10,
    MsgAlarmList = 12,
    MsgGetGprsObjects = 14,
    MsgSetDelStatus = 18,
    MsgStatus = 22,
    MsgNewRecord = 23,
    MsgCheckedAlarm = 24,
    MsgObjChanged = 25,
    MsgObjData = 26,
    MsgGetDrivers = 32,
    MsgGetGroups = 34,
    MsgGetConfig = 38,
    MsgSetConfig = 40,
    MsgGetReport = 44,
    MsgAlarmData = 46,
    MsgObjInfo = 48,
    MsgWindow = 50,
    MsgSubscribeAll = 60,
    MsgRecData = 62,
    MsgTrackData = 64,
};

// How the client takes a received message of a given code.
enum class MessageKind {
    LoginAnswer,  // 1
    Answer,       // the accepted answer codes
    Notification, // 22, 23, 24, 25, 50
    Unexpected,   // everything else: the link is dropped
};
MessageKind ClassifyMessage(quint8 code);

using PacketList = QList<QByteArray>;

// Static packet operations shared by the link. The class itself is empty.
class DataConnection
{
public:
    static constexpr qsizetype MaxPartPayload = 2048;

    // The bytes of the text become the payload (its length, no NUL).
    static void MakePackets(PacketList &packets, quint8 type, quint16 answerCounter,
                            QByteArrayView text, bool split);
    // Split flag other than 1: one packet. Split flag 1: parts of at most
    // 2048 payload bytes, the form in which long messages arrive.
    static void SplitMessage(PacketList &packets, quint8 type, quint16 answerCounter,
                             QByteArrayView payload, quint8 split);
    // The payload: as many bytes after the header as the total length field
    // says, but never beyond the end of the message.
    static void GetMessageData(QByteArrayView message, QByteArray &data);
    // The payload as 8-bit text, ending early at the first NUL byte.
    static QByteArray GetMessageText(QByteArrayView message);
    // A payload as text: its bytes up to the first NUL (all of them when
    // there is none).
    static QByteArray TextPart(QByteArray data);
};

// The receive side of the packet layer: joins the parts of split messages and
// keeps the transfer counters. Plain class; the link feeds it each packet the
// frame decoder delivers and dispatches what comes out.
class PacketAssembler
{
public:
    // A joined message larger than this is thrown away: a peer that keeps
    // sending parts of one message must not exhaust memory.
    static constexpr qsizetype MaxMessageSize = 512 * 1024 * 1024;

    enum class Result {
        Ignored,  // a part that completes nothing yet, what is left of a
                  // message already ended or dropped, or an empty packet
        Whole,    // the packet itself is a whole message
        Joined,   // the last part arrived: TakeMessage() gives the joined message
        Dropped,  // one or two messages are lost: DroppedCount() and
                  // DroppedType() tell which (below)
    };

    // A message is lost, and Receive says Dropped, when
    //  - it brings less payload than its header announces (in one packet,
    //    or all its parts joined), or its packet is shorter than a header
    //    (its first byte still gives its type);
    //  - its parts would join to more than MaxMessageSize;
    //  - a first part of another message comes while its parts are being
    //    joined (a first part of the same message starts it afresh);
    //  - a later part of another message comes while its parts are being
    //    joined: its own later parts were lost on the way;
    //  - a later part of it comes that is not the next one (a part in
    //    between was lost on the way, or the parts came out of order);
    //  - a later part of it comes with no first part before it (the first
    //    one was lost on the way).
    // A part is joined only to the message whose marks it carries, and only
    // as its next part, so that a joined message never holds bytes of
    // another. One packet can show two messages lost: a later part of
    // another message ends the one being joined, and has no first part of
    // its own before it; the one being joined is told first.
    // Each lost message is told once: the later parts of a message that
    // has ended, been joined or been dropped are ignored (those of the last
    // few messages, also when another message's parts came between). Parts
    // of one message are known by what every part's header repeats: type,
    // answer counter, total length and part count.

    // A first part up to this size is copied into the assembler's own
    // buffer at once, so that the frame decoder's buffer it may share is
    // free for the next frame. A larger one (the decoder hands such a frame
    // over whole) is kept as it came, and the later parts are appended to it
    // in place once the caller has let go of it: it is never copied again.
    static constexpr qsizetype SmallPart = 1024 * 1024;

    // `tickMs` is the system tick counter (milliseconds, wrapping).
    Result Receive(QByteArray packet, quint32 tickMs);
    // How many messages the last Dropped stands for (1 or 2), and the type
    // of each, in the order they were lost.
    int DroppedCount() const { return m_droppedCount; }
    quint8 DroppedType(int i = 0) const { return m_droppedTypes[size_t(i)]; }
    // A request is about to go out: an answer (or a login answer) whose
    // parts are being joined belongs to a request that is over (it failed
    // while the parts came), and is given up without a word; its later
    // parts are then known as its leftovers. A notification being joined
    // goes on.
    void GiveUpAnswer();
    // The joined message after Result::Joined; the buffer is empty afterwards
    // so that a nested receive cannot change a message being dispatched.
    QByteArray TakeMessage();

    // Called when a request is queued: all four transfer counters to 0.
    void ResetCounters();
    // Called when the link restarts.
    void Reset();
    // The link's 100 ms tick: no packet for more than a second means no speed.
    void Idle(quint32 tickMs);

    // In 64 bits: the parts of one message may bring any number of bytes
    // (header-only parts never fill the buffer), and a first part times its
    // part count may announce far more than 2 GiB.
    qint64 ExpectedBytes() const { return m_expected; }
    qint64 ReceivedBytes() const { return m_received; }
    float Rate() const { return m_rate; }
    quint32 LastPacketTick() const { return m_lastTick; }
    qsizetype PendingSize() const { return m_buffer.size(); }
    qsizetype PendingCapacity() const { return m_buffer.capacity(); }

private:
    // What every part of one message repeats in its header.
    struct MessageMark
    {
        bool known = false;
        quint8 type = 0;
        quint16 counter = 0;
        quint32 totalLength = 0;
        quint16 partCount = 0;
        static MessageMark Of(const PacketHeader &h) { return {true, h.type, h.answerCounter, h.totalLength, h.partCount}; }
        bool operator==(const MessageMark &) const = default;
    };

    void updateRate(qsizetype packetSize, quint32 tickMs);
    // Makes the buffer its own with room for the announced message.
    void reserveAnnounced(quint32 totalLength, qsizetype adding);
    // The open message is given up; its mark stays, so that its later
    // parts are known as its own.
    void abandon();
    // Tells the message of this type lost, after any told by this packet.
    Result dropped(quint8 type);
    // The marks of the last messages whose parts came.
    void remember(const MessageMark &mark);
    bool seen(const MessageMark &mark) const;

    QByteArray m_buffer;       // first part's header and the payload so far
    bool m_inProgress = false; // a first part has arrived and not completed
    // the message the last first part (or part without one) belonged to,
    // and before it the ones of the messages before
    MessageMark m_mark;
    std::array<MessageMark, 8> m_seen{};
    size_t m_seenNext = 0;
    std::array<quint8, 2> m_droppedTypes{};
    int m_droppedCount = 0;
    qint64 m_partsReceived = 0;
    qint64 m_expected = 0;
    qint64 m_received = 0;
    float m_rate = 0;
    quint32 m_lastTick = 0;
};
