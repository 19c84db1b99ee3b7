#include "connection/DataConnection.h"

#include <QtEndian>
#include <cmath>
#include <cstring>

PacketHeader PacketHeader::Read(const char *p)
{
    PacketHeader h;
    h.type = quint8(p[TypeAt]);
    h.reserved = quint8(p[ReservedAt]);
    h.answerCounter = qFromLittleEndian<quint16>(p + CounterAt);
    h.partIndex = qFromLittleEndian<quint16>(p + PartIndexAt);
    h.totalLength = qFromLittleEndian<quint32>(p + TotalLengthAt);
    h.partCount = qFromLittleEndian<quint16>(p + PartCountAt);
    return h;
}

void PacketHeader::Write(char *p) const
{
    p[TypeAt] = char(type);
    p[ReservedAt] = char(reserved);
    qToLittleEndian<quint16>(answerCounter, p + CounterAt);
    qToLittleEndian<quint16>(partIndex, p + PartIndexAt);
    qToLittleEndian<quint32>(totalLength, p + TotalLengthAt);
    qToLittleEndian<quint16>(partCount, p + PartCountAt);
}

QByteArray PacketHeader::ToBytes() const
{
    QByteArray b(Size, '\0');
    Write(b.data());
    return b;
}

MessageKind ClassifyMessage(quint8 code)
{
    switch (code) {
    case MsgLoginAnswer:
        return MessageKind::LoginAnswer;
    case 3: case 5: case 7: case 9: case 11: case 13: case 15: case 17: case 19: case 21:
    case 27: case 29: case 31: case 33: case 35: case 39: case 41: case 43: case 45:
    case 57: case 61: case 63: case 65:
        return MessageKind::Answer;
    case MsgStatus: case MsgNewRecord: case MsgCheckedAlarm: case MsgObjChanged: case MsgWindow:
        return MessageKind::Notification;
    default:
        return MessageKind::Unexpected;
    }
}

void DataConnection::MakePackets(PacketList &packets, quint8 type, quint16 answerCounter,
                                 QByteArrayView text, bool split)
{
    SplitMessage(packets, type, answerCounter, text, split ? 1 : 0);
}

void DataConnection::SplitMessage(PacketList &packets, quint8 type, quint16 answerCounter,
                                  QByteArrayView payload, quint8 split)
{
    const qsizetype n = payload.size();
    PacketHeader h;
    h.type = type;
    h.answerCounter = answerCounter;
    h.totalLength = quint32(n);
    if (split != 1) {
        QByteArray packet(PacketHeader::Size + n, Qt::Uninitialized);
        h.partIndex = 0;
        h.partCount = 1;
        h.Write(packet.data());
        if (n)
            std::memcpy(packet.data() + PacketHeader::Size, payload.data(), size_t(n));
        packets.append(packet);
        return;
    }
    h.partCount = quint16((n + MaxPartPayload - 1) / MaxPartPayload);
    qsizetype offset = 0;
    quint16 index = 0;
    do {
        const qsizetype share = qMin(MaxPartPayload, n - offset);
        QByteArray packet(PacketHeader::Size + share, Qt::Uninitialized);
        h.partIndex = index++;
        h.Write(packet.data());
        if (share)
            std::memcpy(packet.data() + PacketHeader::Size, payload.data() + offset, size_t(share));
        packets.append(packet);
        offset += share;
    } while (offset < n);
}

void DataConnection::GetMessageData(QByteArrayView message, QByteArray &data)
{
    if (message.size() < PacketHeader::Size) {
        data.clear();
        return;
    }
    const PacketHeader h = PacketHeader::Read(message.data());
    const qsizetype present = message.size() - PacketHeader::Size;
    const qsizetype n = qMin<qsizetype>(qsizetype(h.totalLength), present);
    data = message.sliced(PacketHeader::Size, n).toByteArray();
}

QByteArray DataConnection::GetMessageText(QByteArrayView message)
{
    QByteArray data;
    GetMessageData(message, data);
    return TextPart(std::move(data));
}

QByteArray DataConnection::TextPart(QByteArray data)
{
    const qsizetype nul = data.indexOf('\0');
    if (nul >= 0)
        data.truncate(nul);
    return data;
}

void PacketAssembler::updateRate(qsizetype packetSize, quint32 tickMs)
{
    quint32 dt = tickMs - m_lastTick;
    if (dt == 0)
        dt = 1;
    // Exponential smoothing weighted by the time since the previous packet.
    const long double rate = m_rate;
    long double r = rate + (1000.0L * (long double)packetSize / dt - rate) * ((long double)dt / 1000.0L);
    if (!(r >= 0) || std::isinf(r))
        r = 0;
    m_rate = float(r);
    if (std::isinf(m_rate))
        m_rate = 0;
    m_lastTick = tickMs;
}

PacketAssembler::Result PacketAssembler::Receive(QByteArray packet, quint32 tickMs)
{
    m_droppedCount = 0;
    const qsizetype size = packet.size();
    if (size < PacketHeader::Size) {
        // What came of a message is less than its header: the message is
        // lost, and its first byte still says which type it was. An empty
        // packet says nothing of any message.
        return size == 0 ? Result::Ignored : dropped(quint8(packet.at(0)));
    }
    updateRate(size, tickMs);

    const PacketHeader h = PacketHeader::Read(packet.constData());
    // A message is whole only with every payload byte its header announces:
    // one that brings less is dropped, never taken as if it were all.
    const auto announcedIsThere = [&](qsizetype payload) { return payload >= qsizetype(h.totalLength); };
    if (h.partCount == 0 && h.partIndex == 0) {
        m_expected = size;
        m_received = size;
        return announcedIsThere(size - PacketHeader::Size) ? Result::Whole : dropped(h.type);
    }
    if (h.partCount == 1)
        return announcedIsThere(size - PacketHeader::Size) ? Result::Whole : dropped(h.type);

    const MessageMark mark = MessageMark::Of(h);
    if (h.partIndex == 0) {
        // Another message's first part ends the one being joined: that one
        // can no longer complete. Its own first part again starts it afresh.
        const bool lost = m_inProgress && !(m_mark == mark);
        const quint8 lostType = m_mark.type;
        m_mark = mark;
        remember(mark);
        m_partsReceived = 0;
        m_buffer = std::move(packet);
        if (m_buffer.size() <= SmallPart)
            reserveAnnounced(h.totalLength, 0);
        m_inProgress = true;
        m_expected = qint64(size) * h.partCount;
        m_received = size;
        // A first part completes nothing here: its part count is at least 2.
        return lost ? dropped(lostType) : Result::Ignored;
    }
    if (!m_inProgress) {
        // What is left of a message that has ended, been joined or been
        // dropped is nothing new.
        if (seen(mark))
            return Result::Ignored;
        // A part whose first part never came: its message is lost. Its
        // later parts are then its leftovers.
        m_mark = mark;
        remember(mark);
        return dropped(h.type);
    }
    if (!(mark == m_mark)) {
        // What is left of a message already told or joined changes nothing
        // of the one being joined.
        if (seen(mark))
            return Result::Ignored;
        // A later part of another message: the one being joined lost the
        // rest of its parts on the way, and this one lost its first part.
        const quint8 lostType = m_mark.type;
        abandon();
        dropped(lostType);
        m_mark = mark;
        remember(mark);
        return dropped(h.type);
    }
    if (h.partIndex != m_partsReceived + 1) {
        // Not the next part: one in between was lost, or they came out of
        // order. Joined as they came, the payload would be wrong.
        const quint8 type = m_mark.type;
        abandon();
        return dropped(type);
    }
    ++m_partsReceived;
    m_received += size;
    if (m_buffer.size() + size - PacketHeader::Size > MaxMessageSize) {
        const quint8 type = m_mark.type;
        abandon();
        return dropped(type);
    }
    if (m_partsReceived == 1 && m_buffer.size() > SmallPart)
        reserveAnnounced(h.totalLength, size - PacketHeader::Size);
    m_buffer.append(packet.constData() + PacketHeader::Size, size - PacketHeader::Size);
    if (h.partCount != m_partsReceived + 1)
        return Result::Ignored;

    PacketHeader joined = PacketHeader::Read(m_buffer.constData());
    // The first part's header announces the whole payload.
    if (m_buffer.size() - PacketHeader::Size < qsizetype(joined.totalLength)) {
        abandon();
        return dropped(joined.type);
    }
    joined.partIndex = 1;
    joined.totalLength = quint32(m_buffer.size() - PacketHeader::Size);
    joined.partCount = 1;
    joined.Write(m_buffer.data());
    return Result::Joined;
}

void PacketAssembler::remember(const MessageMark &mark)
{
    if (seen(mark))
        return;
    m_seen[m_seenNext] = mark;
    m_seenNext = (m_seenNext + 1) % m_seen.size();
}

bool PacketAssembler::seen(const MessageMark &mark) const
{
    for (const MessageMark &m : m_seen)
        if (m == mark)
            return true;
    return false;
}

PacketAssembler::Result PacketAssembler::dropped(quint8 type)
{
    if (m_droppedCount < int(m_droppedTypes.size()))
        m_droppedTypes[size_t(m_droppedCount++)] = type;
    return Result::Dropped;
}

void PacketAssembler::GiveUpAnswer()
{
    if (!m_inProgress)
        return;
    const MessageKind kind = ClassifyMessage(m_mark.type);
    if (kind == MessageKind::Answer || kind == MessageKind::LoginAnswer)
        abandon();
}

void PacketAssembler::reserveAnnounced(quint32 totalLength, qsizetype adding)
{
    // Room for the announced length, up to a sane bound.
    const qsizetype announced =
        qMin<qsizetype>(qsizetype(totalLength) + PacketHeader::Size, 16 * 1024 * 1024);
    m_buffer.reserve(qMax(announced, m_buffer.size() + adding));
}

QByteArray PacketAssembler::TakeMessage()
{
    QByteArray message = std::move(m_buffer);
    m_buffer = QByteArray();
    m_inProgress = false;
    return message;
}

void PacketAssembler::ResetCounters()
{
    m_expected = 0;
    m_received = 0;
    m_rate = 0;
    m_lastTick = 0;
}

void PacketAssembler::abandon()
{
    m_buffer = QByteArray();
    m_inProgress = false;
    m_partsReceived = 0;
}

void PacketAssembler::Reset()
{
    abandon();
    m_mark = MessageMark();
    m_seen.fill(MessageMark());
    m_seenNext = 0;
}

void PacketAssembler::Idle(quint32 tickMs)
{
    if (tickMs - m_lastTick > 1000)
        m_rate = 0;
}
