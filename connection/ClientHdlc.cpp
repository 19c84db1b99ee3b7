#include "connection/ClientHdlc.h"

#include <cstring>

namespace {

inline bool needsEscape(quint8 b)
{
    return b < 0x20 || b == ClientHdlc::Escape || b == ClientHdlc::Flag;
}

// 8-bit sum of a run of bytes; a plain loop the compiler vectorises.
inline quint8 byteSum(const char *p, qsizetype n)
{
    quint32 acc = 0;
    const auto *u = reinterpret_cast<const quint8 *>(p);
    for (qsizetype k = 0; k < n; ++k)
        acc += u[k];
    return static_cast<quint8>(acc);
}

} // namespace

const char *ClientHdlc::StateName(int state)
{
    static const char *const names[] = {"Hunting", "AfterFlag", "InFrame", "FrameReady"};
    return state >= 0 && state <= FrameReady ? names[state] : "?";
}

ClientHdlc::ClientHdlc(qsizetype maxFrameSize)
    : m_maxBuffer(maxFrameSize + 2)
{
    m_buffer.reserve(4096);
}

void ClientHdlc::PutEscaped(QByteArray &out, quint8 byte)
{
    if (needsEscape(byte)) {
        out.append(char(Escape));
        out.append(char(byte ^ 0x20));
    } else {
        out.append(char(byte));
    }
}

QByteArray ClientHdlc::Encode(QByteArrayView packet)
{
    QByteArray out;
    out.reserve(packet.size() + packet.size() / 5 + 8);
    out.append(char(Flag));
    PutEscaped(out, StartMark);
    quint8 sum = StartMark;
    const auto *u = reinterpret_cast<const quint8 *>(packet.data());
    for (qsizetype i = 0; i < packet.size(); ++i) {
        PutEscaped(out, u[i]);
        sum = quint8(sum + u[i]);
    }
    PutEscaped(out, quint8(0x100 - sum));
    out.append(char(Flag));
    return out;
}

void ClientHdlc::Reset()
{
    m_buffer.resize(0);
    m_state = Hunting;
    m_mask = 0;
    m_sum = 0;
}

void ClientHdlc::dropFrame()
{
    m_buffer.resize(0);
    m_sum = 0;
    m_mask = 0;
    m_state = Hunting;
    ++m_dropped;
}

// A flag while after a flag or inside a frame.
void ClientHdlc::closingFlag()
{
    m_mask = 0;
    if (m_state == AfterFlag)
        return; // repeated flags and keep-alive bytes end here
    if (m_buffer.size() < 3) {
        // Too short to be a frame: take the flag as the next opening flag.
        m_buffer.resize(0);
        m_sum = 0;
        m_state = AfterFlag;
        return;
    }
    if (m_sum != 0) {
        dropFrame();
        return;
    }
    // Drop the start mark (it only takes part in the checksum) and the
    // checksum byte by moving the packet down one place.
    const qsizetype n = m_buffer.size() - 2;
    char *d = m_buffer.data();
    std::memmove(d, d + 1, size_t(n));
    m_buffer.resize(n);
    m_state = FrameReady;
}

void ClientHdlc::appendRun(const char *begin, qsizetype length)
{
    if (m_buffer.size() + length > m_maxBuffer) {
        dropFrame();
        return;
    }
    if (m_mask) {
        const char first = char(quint8(*begin) ^ m_mask);
        m_buffer.append(first);
        m_sum = quint8(m_sum + quint8(first));
        m_mask = 0;
        ++begin;
        --length;
    }
    m_buffer.append(begin, length);
    m_sum = quint8(m_sum + byteSum(begin, length));
    m_state = InFrame;
}

bool ClientHdlc::Decode(quint8 byte)
{
    const char c = char(byte);
    return Feed(&c, 1) == 1 && m_state == FrameReady;
}

qsizetype ClientHdlc::Feed(const char *data, qsizetype size)
{
    if (m_state == FrameReady) {
        m_buffer.resize(0);
        m_sum = 0;
        m_mask = 0;
        m_state = AfterFlag;
    }
    const char *const end = data + size;
    const char *cur = data;
    // Next flag and next escape at or after cur; recomputed only once cur
    // has passed them, so each byte is scanned at most once by each memchr.
    const char *nextFlag = nullptr;
    const char *nextEsc = nullptr;
    auto find = [&](const char *&cache, quint8 what) {
        if (cache == nullptr || cache < cur) {
            const void *p = std::memchr(cur, what, size_t(end - cur));
            cache = p ? static_cast<const char *>(p) : end;
        }
        return cache;
    };

    while (cur < end) {
        if (m_state == Hunting) {
            const char *f = find(nextFlag, Flag);
            if (f == end)
                return size;
            cur = f + 1;
            m_state = AfterFlag;
            m_mask = 0;
            continue;
        }
        const char *f = find(nextFlag, Flag);
        const char *e = find(nextEsc, Escape);
        const char *special = f < e ? f : e;
        if (special > cur) {
            appendRun(cur, special - cur);
            cur = special;
            if (m_state == Hunting)
                continue; // over-long frame dropped; hunt for the next flag
        }
        if (special == end)
            break;
        ++cur;
        if (quint8(*special) == Escape) {
            m_mask = 0x20;
            continue;
        }
        closingFlag();
        if (m_state == FrameReady)
            return cur - data;
    }
    return size;
}
