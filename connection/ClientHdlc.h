#pragma once
// Byte-stuffed frames of the server link.
//
// Wire form of one frame: 7E, FF (start mark), the packet, an 8-bit checksum,
// 7E. Between the flags every byte 00..1F, 7D and 7E is sent as 7D followed
// by the byte XOR 20. The checksum makes the 8-bit sum of start mark, packet
// and checksum zero. Four 7E bytes outside any frame are the keep-alive.
//
// The decoder sees only memory: the link reads whatever the socket has and
// feeds it here in chunks split anywhere; leading garbage before the first
// flag is skipped. It stops after each complete frame so that the caller can
// handle that packet before a single later byte is looked at.

#include <QByteArray>
#include <QByteArrayView>

class ClientHdlc
{
public:
    // Receive state. The numeric values are the ones the link logs.
    enum State : int {
        Hunting = 0,    // waiting for a flag; every other byte is skipped
        AfterFlag = 1,  // a flag was seen, no frame byte stored yet
        InFrame = 2,    // at least one de-stuffed byte stored
        FrameReady = 3, // a complete, checked frame is in the buffer
    };
    static const char *StateName(int state);

    static constexpr quint8 Flag = 0x7E;
    static constexpr quint8 Escape = 0x7D;
    static constexpr quint8 StartMark = 0xFF;
    // A frame may carry at most this many packet bytes. A longer one is
    // dropped as soon as it passes the limit and the decoder hunts for the
    // next flag, so a peer that never sends a flag cannot make it grow
    // without bound. The server may send any message as one packet instead
    // of parts (a large fleet's subscription answer is tens of megabytes),
    // so the limit is the largest joined message with its 12-byte header
    // (PacketAssembler::MaxMessageSize, checked where both are used).
    static constexpr qsizetype DefaultMaxFrameSize = 512 * 1024 * 1024 + 12;
    // The buffer keeps at most this much room between frames. A larger frame
    // (or one dropped on its way) gives its memory back once it has been
    // handed over, dropped or reset, and the decoder goes on with a fresh
    // buffer of this size, so that ordinary frames are never reallocated and
    // one large answer is not held for the rest of the run.
    static constexpr qsizetype KeptCapacity = 1024 * 1024;

    explicit ClientHdlc(qsizetype maxFrameSize = DefaultMaxFrameSize);

    // The whole frame of one packet (a pure function of the packet bytes).
    static QByteArray Encode(QByteArrayView packet);
    // Appends one byte, stuffed when it has to be.
    static void PutEscaped(QByteArray &out, quint8 byte);

    // Feeds one byte; true exactly when it closed a frame with a good checksum.
    bool Decode(quint8 byte);

    // Feeds bytes from a chunk until a frame completes or the chunk ends and
    // returns how many were consumed. When a frame completed on the last
    // consumed byte, IsFrameReady() is true and GetFrame() holds the packet;
    // the caller then calls Feed again with the rest of the chunk.
    qsizetype Feed(const char *data, qsizetype size);
    qsizetype Feed(QByteArrayView data) { return Feed(data.data(), data.size()); }
    bool IsFrameReady() const { return m_state == FrameReady; }

    // After a completed frame: exactly the packet bytes (start mark and
    // checksum removed). Valid until the next Decode, Feed, TakeFrame or
    // Reset.
    QByteArray &GetFrame() { return m_buffer; }
    // After a completed frame: the packet for the caller to keep. A frame
    // above KeptCapacity is handed over whole (GetFrame is empty afterwards)
    // and the decoder goes on with a fresh buffer; a smaller one shares the
    // decoder's buffer, which the caller lets go of before the next Feed
    // (else the decoder allocates a new one). Empty when no frame is ready.
    QByteArray TakeFrame();

    // Back to hunting with an empty buffer; the link calls this whenever it
    // drops or restarts the connection.
    void Reset();

    // Whether the vector path (SSSE3, when the processor has it) de-stuffs;
    // for tests of both paths. Returns the previous setting.
    static bool SetVectorPath(bool on);

    int GetState() const { return m_state; }
    qsizetype BufferedSize() const { return m_buffer.size(); }
    qsizetype BufferCapacity() const { return m_buffer.capacity(); }
    qsizetype MaxFrameSize() const { return m_maxBuffer - 2; }
    // Frames thrown away since construction: bad checksum or over-long.
    quint64 DroppedFrames() const { return m_dropped; }

private:
    void closingFlag();
    void appendRun(const char *begin, qsizetype length);
    void dropFrame();
    // Empties the buffer; a buffer grown above KeptCapacity is given back.
    void emptyBuffer();
    // After a delivered frame: empty buffer, state AfterFlag.
    void startNextFrame();

    QByteArray m_buffer; // start mark, packet and checksum, de-stuffed
    int m_state = Hunting;
    quint8 m_mask = 0;   // 0x20 after an escape byte, XORed into the next byte
    quint8 m_sum = 0;    // running 8-bit sum of m_buffer
    qsizetype m_maxBuffer;
    quint64 m_dropped = 0;
};
