#pragma once
// The reader of one HTTP/1.1 answer, as it comes off a connection: it takes
// bytes (never a socket) in pieces of any size and tells what it has read
// (the status, the header fields, the body) and whether the answer is whole.
// Whole means what its framing says, never less: a body exactly as long as
// its Content-Length, a chunked body ended by its last chunk and the end of
// its trailer, or a body without either that ran to an orderly close
// (end()). An answer is read only when every line of its head can be read
// whole: a header line without a colon, a status line or a chunk size that
// is no such thing, lengths that differ, or a length beside a transfer
// coding fail it, since what follows them could be anything.
//
// Interim answers (1xx other than 101) are read and passed over; the answer
// read is the one after them. Lines end in CR LF or a bare LF; a CR anywhere
// else fails the answer. A header field folded over lines (obs-fold) is
// joined with one blank, as the standard has clients do.
//
// Work and memory stay in proportion to what comes: the head (interim heads
// and a chunked body's trailer counted) and the body each have a limit, and
// a body declared longer than its limit fails before any of it comes.
// Bytes after a whole answer are not read.

#include <QByteArray>
#include <QList>
#include <QString>

class HttpResponse
{
public:
    enum class State {
        Head,   // reading the status line and the header fields
        Body,   // the head is read; reading the body as its framing says
        Whole,  // the answer is complete, its body too
        Failed, // the answer cannot be read whole: error() says why
    };
    enum class Error {
        None,
        Cut,               // the connection ended before the answer did
        HeadTooLong,       // a head longer than its limit, or too many fields
        BadStatusLine,     // no "HTTP/1.x nnn" line
        BadHeaderLine,     // a header line that is no "name: value"
        BadLength,         // a Content-Length that is no number, or two that differ
        BadTransferCoding, // a coding other than chunked, or chunked beside a length
        BadChunk,          // a chunk size line that is none, or data not ended by its line end
        TooLarge,          // a body longer than its limit, declared or as it comes
    };
    // How the body's end is known.
    enum class Framing {
        Unknown, // the head is not read yet
        None,    // no body (204, 304, 101)
        Length,  // Content-Length
        Chunked, // Transfer-Encoding: chunked
        ToClose, // neither: the body runs to the connection's close
    };
    struct Field
    {
        QByteArray name;
        QByteArray value;
    };

    // A field's name is a token; its value holds no control character but
    // the tab (so no line end). Also what a request may send.
    static bool isFieldName(const QByteArray &name);
    static bool isFieldValue(const QByteArray &value);

    static constexpr qint64 DefaultMaxHeadBytes = 64 * 1024;
    static constexpr int MaxFields = 256;

    explicit HttpResponse(qint64 maxBodyBytes, qint64 maxHeadBytes = DefaultMaxHeadBytes);

    // The next bytes of the connection; the state after them. Once whole or
    // failed, nothing more is read.
    State feed(const char *data, qsizetype size);
    State feed(const QByteArray &bytes) { return feed(bytes.constData(), bytes.size()); }
    // The connection has ended in order (the peer's FIN): a body that runs
    // to the close is whole now; any other answer not whole yet is cut.
    State end();

    State state() const { return m_state; }
    bool isWhole() const { return m_state == State::Whole; }
    // True once the head of the final answer is read (also when its body
    // failed later).
    bool headRead() const { return m_framing != Framing::Unknown; }
    Error error() const { return m_error; }
    // What went wrong, for logs and error messages; empty while none did.
    QString errorText() const;

    // Of the final answer, once its status line is read: the status (0
    // before), its reason phrase, and the minor version (1 for HTTP/1.1).
    int status() const { return m_status; }
    const QByteArray &reason() const { return m_reason; }
    int minorVersion() const { return m_minor; }
    // The header fields in the order they came, values without the blanks
    // around them.
    const QList<Field> &fields() const { return m_fields; }
    // The values of the fields of that name (any case), joined with ", ";
    // empty when there is none.
    QByteArray field(const QByteArray &name) const;
    bool hasField(const QByteArray &name) const;

    Framing framing() const { return m_framing; }
    // The Content-Length; -1 when the answer has none.
    qint64 declaredLength() const { return m_declared; }
    // The body as far as it has come (all of it once whole).
    const QByteArray &body() const { return m_body; }
    // Bytes that came after the whole answer and were not read.
    qint64 extraBytes() const { return m_extra; }

private:
    // Where in the answer the next byte belongs.
    enum class Step {
        StatusLine, // the status line of an answer (interim or final)
        FieldLine,  // a header line, or the empty line ending the head
        LengthData, // body bytes up to the declared length
        ChunkSize,  // a chunk's size line
        ChunkData,  // a chunk's bytes
        ChunkEnd,   // the line end after a chunk's bytes
        Trailer,    // a trailer line, or the empty line ending the answer
        ToClose,    // body bytes up to the close
        Done,       // whole or failed
    };

    // Takes bytes up to the end of a line into m_line, within the limit of
    // the line's kind; true once the line is whole. used counts the bytes
    // taken, its line end included.
    bool takeLine(const char *data, qsizetype size, qsizetype &used);
    void lineComplete();
    void statusLine(const QByteArray &line);
    void fieldLine(const QByteArray &line, bool trailer);
    void headComplete();
    void chunkSizeLine(const QByteArray &line);
    void takeBody(const char *data, qsizetype size);
    void fail(Error error);
    void finish();

    const qint64 m_maxBody;
    const qint64 m_maxHead;
    State m_state = State::Head;
    Step m_step = Step::StatusLine;
    Error m_error = Error::None;
    // The line being read, without its line end.
    QByteArray m_line;
    // Bytes of heads (interim ones too) and of the trailer read so far.
    qint64 m_headBytes = 0;
    int m_status = 0;
    QByteArray m_reason;
    int m_minor = 0;
    QList<Field> m_fields;
    Framing m_framing = Framing::Unknown;
    qint64 m_declared = -1;
    // Bytes still to come of the declared body or of the current chunk.
    qint64 m_left = 0;
    QByteArray m_body;
    qint64 m_extra = 0;
};
