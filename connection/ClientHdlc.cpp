#include "connection/ClientHdlc.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ORVEL_HDLC_SIMD 1
#endif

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

// Branch-free de-stuffing of bytes that hold no flag: every byte is written
// XOR the pending mask, an escape byte is then overwritten by the next one.
// Returns the count written; `mask` carries a trailing escape.
inline qsizetype destuffScalar(const quint8 *s, qsizetype n, char *out, quint8 &mask)
{
    qsizetype j = 0;
    quint8 m = mask;
    for (qsizetype i = 0; i < n; ++i) {
        const quint8 b = s[i];
        out[j] = char(b ^ m);
        const bool isEscape = b == ClientHdlc::Escape;
        j += !isEscape;
        m = quint8(isEscape) << 5;
    }
    mask = m;
    return j;
}

#ifdef ORVEL_HDLC_SIMD
// For each 8-bit keep mask: the shuffle that packs the kept bytes of an
// 8-byte half to its front.
struct PackTable
{
    alignas(16) std::array<std::array<quint8, 16>, 256> shuffle{};
    std::array<quint8, 256> count{};
    constexpr PackTable()
    {
        for (int keep = 0; keep < 256; ++keep) {
            int k = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (keep & (1 << bit))
                    shuffle[keep][k++] = quint8(bit);
            count[keep] = quint8(k);
            for (; k < 16; ++k)
                shuffle[keep][k] = 0x80; // zero
        }
    }
};
constexpr PackTable kPack;

// The same de-stuffing 16 bytes at a time; `out` must have 16 bytes of room
// beyond n. The 8-bit sum of the bytes written is added to `sum`.
__attribute__((target("ssse3"))) qsizetype destuffSsse3(const quint8 *s, qsizetype n, char *out,
                                                             quint8 &mask, quint8 &sum)
{
    const __m128i escape = _mm_set1_epi8(char(ClientHdlc::Escape));
    const __m128i bits = _mm_set_epi8(char(0x80), 0x40, 0x20, 0x10, 8, 4, 2, 1, char(0x80), 0x40, 0x20, 0x10, 8, 4,
                                      2, 1);
    const __m128i spread = _mm_set_epi8(1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m128i x20 = _mm_set1_epi8(0x20);
    const __m128i eight = _mm_set1_epi8(8);
    const __m128i zero = _mm_setzero_si128();
    __m128i acc = _mm_setzero_si128();
    unsigned carry = mask ? 1u : 0u;
    qsizetype i = 0;
    qsizetype j = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        const unsigned esc = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, escape)));
        if (esc == 0 && carry == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + j), v);
            acc = _mm_add_epi64(acc, _mm_sad_epu8(v, zero));
            j += 16;
            continue;
        }
        // Bytes right after an escape (from this block or the previous one)
        // get XOR 0x20; the escapes themselves are dropped.
        const unsigned flip = ((esc << 1) | carry) & ~esc & 0xFFFFu;
        carry = (esc >> 15) & 1u;
        const __m128i flipBytes =
            _mm_cmpeq_epi8(_mm_and_si128(_mm_shuffle_epi8(_mm_cvtsi32_si128(int(flip)), spread), bits), bits);
        v = _mm_xor_si128(v, _mm_and_si128(flipBytes, x20));
        const unsigned keep = ~esc & 0xFFFFu;
        const unsigned lo = keep & 0xFF;
        const unsigned hi = keep >> 8;
        const __m128i packLo = _mm_shuffle_epi8(v, _mm_load_si128(reinterpret_cast<const __m128i *>(kPack.shuffle[lo].data())));
        const __m128i packHi = _mm_shuffle_epi8(
            v, _mm_add_epi8(_mm_load_si128(reinterpret_cast<const __m128i *>(kPack.shuffle[hi].data())), eight));
        // Unused shuffle slots are zero, so summing whole halves is exact.
        acc = _mm_add_epi64(acc, _mm_sad_epu8(packLo, zero));
        acc = _mm_add_epi64(acc, _mm_sad_epu8(_mm_and_si128(packHi, _mm_set_epi64x(0, -1)), zero));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + j), packLo);
        j += kPack.count[lo];
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + j), packHi);
        j += kPack.count[hi];
    }
    const quint64 total = quint64(_mm_cvtsi128_si64(acc)) + quint64(_mm_cvtsi128_si64(_mm_unpackhi_epi64(acc, acc)));
    quint8 m = quint8(carry << 5);
    const qsizetype tail = destuffScalar(s + i, n - i, out + j, m);
    sum = quint8(sum + quint8(total) + byteSum(out + j, tail));
    mask = m;
    return j + tail;
}

const bool kHaveSsse3 = __builtin_cpu_supports("ssse3");
bool gUseVector = kHaveSsse3;
#endif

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

void ClientHdlc::emptyBuffer()
{
    if (m_buffer.capacity() > KeptCapacity) {
        QByteArray fresh;
        fresh.reserve(KeptCapacity);
        m_buffer.swap(fresh);
        return;
    }
    m_buffer.resize(0);
}

void ClientHdlc::startNextFrame()
{
    emptyBuffer();
    m_sum = 0;
    m_mask = 0;
    m_state = AfterFlag;
}

void ClientHdlc::Reset()
{
    emptyBuffer();
    m_state = Hunting;
    m_mask = 0;
    m_sum = 0;
}

QByteArray ClientHdlc::TakeFrame()
{
    if (m_state != FrameReady)
        return QByteArray();
    if (m_buffer.capacity() <= KeptCapacity)
        return m_buffer;
    // Handed over whole, without the room the growth left behind.
    QByteArray frame;
    frame.swap(m_buffer);
    frame.squeeze();
    m_buffer.reserve(KeptCapacity);
    return frame;
}

void ClientHdlc::dropFrame()
{
    Reset();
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
        startNextFrame();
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

// De-stuffs n wire bytes that hold no flag into the buffer.
void ClientHdlc::appendRun(const char *src, qsizetype n)
{
    const qsizetype old = m_buffer.size();
    // 16 spare bytes: the vector path stores whole 8-byte halves.
    const qsizetype need = old + n + 16;
    // Doubling, but never beyond what the longest frame can use.
    if (need > m_buffer.capacity())
        m_buffer.reserve(qMax(need, qMin(2 * m_buffer.capacity(), m_maxBuffer + 1 + 16)));
    m_buffer.resize(need);
    char *out = m_buffer.data() + old;
    const auto *s = reinterpret_cast<const quint8 *>(src);
    qsizetype j;
#ifdef ORVEL_HDLC_SIMD
    if (gUseVector) {
        j = destuffSsse3(s, n, out, m_mask, m_sum);
    } else
#endif
    {
        j = destuffScalar(s, n, out, m_mask);
        m_sum = quint8(m_sum + byteSum(out, j));
    }
    m_buffer.resize(old + j);
    if (j > 0)
        m_state = InFrame;
}

bool ClientHdlc::SetVectorPath(bool on)
{
#ifdef ORVEL_HDLC_SIMD
    const bool previous = gUseVector;
    gUseVector = on && kHaveSsse3;
    return previous;
#else
    Q_UNUSED(on);
    return false;
#endif
}

bool ClientHdlc::Decode(quint8 byte)
{
    const char c = char(byte);
    return Feed(&c, 1) == 1 && m_state == FrameReady;
}

qsizetype ClientHdlc::Feed(const char *data, qsizetype size)
{
    if (m_state == FrameReady)
        startNextFrame();
    const char *const end = data + size;
    const char *cur = data;
    while (cur < end) {
        // Every byte up to the next flag belongs to the current frame (or,
        // while hunting, is skipped).
        const void *p = std::memchr(cur, Flag, size_t(end - cur));
        const char *flag = p ? static_cast<const char *>(p) : end;
        if (m_state != Hunting) {
            while (cur < flag) {
                // In pieces no longer than the room left, so the buffer never
                // passes the limit by more than one byte.
                const qsizetype room = m_maxBuffer - m_buffer.size() + 1;
                const qsizetype n = qMin<qsizetype>(flag - cur, room);
                appendRun(cur, n);
                cur += n;
                if (m_buffer.size() > m_maxBuffer) {
                    dropFrame(); // over-long: hunt for the next flag
                    break;
                }
            }
        }
        if (flag == end)
            break;
        cur = flag + 1;
        if (m_state == Hunting) {
            m_state = AfterFlag;
            m_mask = 0;
            continue;
        }
        closingFlag();
        if (m_state == FrameReady)
            return cur - data;
    }
    return size;
}
