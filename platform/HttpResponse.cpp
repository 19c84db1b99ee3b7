/*
 * Parses one HTTP/1.x response incrementally: feed() splits incoming bytes between line steps,
 * which go through takeLine and lineComplete, and body steps, which are copied straight into
 * m_body, with m_step saying where the next byte belongs. Completed lines go to statusLine,
 * fieldLine or chunkSizeLine according to the step. headComplete picks the framing from the
 * collected fields and sets the first body step. Every failure goes through fail() and every
 * success through finish(); both set the step to Done, which stops feed() from taking more bytes.
 * Limits on head bytes, field count, chunk line length and body size are checked before the data
 * grows.
 */
#include "platform/HttpResponse.h"

#include <algorithm>
#include <cstring>

namespace {

// The longest chunk size line taken, its extensions included.
constexpr qsizetype MaxChunkLine = 4096;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Gives the value of a hex digit in either case, or -1; chunkSizeLine uses it both to test and to
// read a digit. For example, 'B' gives 11.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A character of a token (a field's name): letters, digits and
// !#$%&'*+-.^_`|~.
bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c))
        return true;
    // strchr also finds the terminating NUL of its string, so a NUL byte would match without the c
    // != '\0' test.
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

// A field's value, a reason phrase or a chunk extension: no control
// characters but the tab (bytes from 0x80 on are taken as they are).
bool isTextOnly(const QByteArray &text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        // The byte is cast to unsigned so that bytes from 0x80 on compare as large values and
        // pass, rather than as negative chars that would fail the 0x20 test.
        const auto b = quint8(c);
        return b == '\t' || (b >= 0x20 && b != 0x7f);
    });
}

// Strips only spaces and tabs from both ends, unlike QByteArray::trimmed, which also strips CR, LF
// and other whitespace; an all-blank input gives an empty array.
QByteArray trimBlanks(const QByteArray &text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isBlank(text.at(from)))
        ++from;
    while (to > from && isBlank(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

bool HttpResponse::isFieldName(const QByteArray &name)
{
    // An empty name fails here, since all_of alone is true on an empty range.
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), isTokenChar);
}

bool HttpResponse::isFieldValue(const QByteArray &value)
{
    return isTextOnly(value);
}

// Negative limits are clamped to 0, so the room computed as limit minus size is never taken from a
// negative limit; a body limit of 0 accepts only an empty body.
HttpResponse::HttpResponse(qint64 maxBodyBytes, qint64 maxHeadBytes)
    : m_maxBody(std::max<qint64>(0, maxBodyBytes))
    , m_maxHead(std::max<qint64>(0, maxHeadBytes))
{
}

HttpResponse::State HttpResponse::feed(const char *data, qsizetype size)
{
    qsizetype at = 0;
    // Each pass consumes some of the input. The loop stops at the end of the input or as soon as a
    // step sets Done, leaving the rest unread.
    while (at < size && m_step != Step::Done) {
        const char *piece = data + at;
        const qsizetype left = size - at;
        switch (m_step) {
        case Step::LengthData:
        case Step::ChunkData: {
            // Takes at most what is left of the declared length or chunk, so bytes of the next
            // line stay in data. For example, with m_left 10 and 25 bytes left, 10 are taken and
            // 15 remain for the chunk's line end.
            const auto take = qsizetype(std::min<qint64>(m_left, left));
            m_body.append(piece, take);
            m_left -= take;
            at += take;
            if (m_left == 0) {
                // A declared length ends the body here. A chunk's bytes must still be followed by
                // an empty line, which the ChunkEnd step checks.
                if (m_step == Step::LengthData)
                    finish();
                else
                    m_step = Step::ChunkEnd;
            }
            break;
        }
        case Step::ToClose:
            // Compared as remaining room rather than as a sum, so no addition can overflow. A
            // piece that goes over fails without any of it being taken.
            if (left > m_maxBody - m_body.size()) {
                fail(Error::TooLarge);
                break;
            }
            m_body.append(piece, left);
            at = size;
            break;
        // Line-based steps. takeLine may take only part of a line when the piece ends first; that
        // part waits in m_line for the next feed.
        default: {
            qsizetype used = 0;
            const bool whole = takeLine(piece, left, used);
            at += used;
            if (whole)
                lineComplete();
            break;
        }
        }
    }
    // Unread bytes are counted as extra only after success; after a failure they are not counted.
    // For example, a 100-byte piece whose answer ends at byte 60 adds 40, and every piece fed
    // after completion adds its whole size.
    if (m_state == State::Whole)
        m_extra += size - at;
    return m_state;
}

HttpResponse::State HttpResponse::end()
{
    // Only a body that runs to the close becomes whole at an orderly close. Any other unfinished
    // step, the head included, becomes Cut, and after Done nothing changes.
    if (m_step == Step::ToClose)
        finish();
    else if (m_step != Step::Done)
        fail(Error::Cut);
    return m_state;
}

bool HttpResponse::takeLine(const char *data, qsizetype size, qsizetype &used)
{
    // memchr searches only up to size, so the piece need not be NUL-terminated; upTo excludes the
    // LF, while used includes it.
    const auto *newline = static_cast<const char *>(std::memchr(data, '\n', size_t(size)));
    const qsizetype upTo = newline ? newline - data : size;
    used = newline ? upTo + 1 : size;
    switch (m_step) {
    case Step::StatusLine:
    case Step::FieldLine:
    case Step::Trailer:
        // Head and trailer lines share one running budget, counted with their line ends. Because
        // m_headBytes is never reset, interim heads spend from the same budget.
        m_headBytes += used;
        if (m_headBytes > m_maxHead) {
            fail(Error::HeadTooLong);
            return false;
        }
        break;
    case Step::ChunkSize:
        // Counts the bytes already buffered from earlier pieces, so a size line spread over many
        // feeds is still held to MaxChunkLine.
        if (m_line.size() + upTo > MaxChunkLine) {
            fail(Error::BadChunk);
            return false;
        }
        break;
    default:
        // The line end after a chunk's bytes: a CR at most before its LF.
        if (m_line.size() + upTo > 1) {
            fail(Error::BadChunk);
            return false;
        }
        break;
    }
    m_line.append(data, upTo);
    // Returns true only when the LF was found; a partial line stays in m_line.
    return newline != nullptr;
}

void HttpResponse::lineComplete()
{
    // The line is moved out and m_line is cleared, so the next line starts empty whichever step
    // handles this one.
    QByteArray line = std::move(m_line);
    m_line.clear();
    // Only one trailing CR is removed, so both CR LF and a bare LF end a line.
    if (line.endsWith('\r'))
        line.chop(1);
    // A CR anywhere else is no line end of ours, and one that another
    // reader on the way might take for one.
    if (line.contains('\r')) {
        // The kind of failure follows the step, so a stray CR is reported against the kind of line
        // it was in.
        switch (m_step) {
        case Step::StatusLine:
            fail(Error::BadStatusLine);
            return;
        case Step::ChunkSize:
        case Step::ChunkEnd:
            fail(Error::BadChunk);
            return;
        default:
            fail(Error::BadHeaderLine);
            return;
        }
    }
    switch (m_step) {
    case Step::StatusLine:
        statusLine(line);
        break;
    case Step::FieldLine:
        fieldLine(line, false);
        break;
    case Step::Trailer:
        fieldLine(line, true);
        break;
    case Step::ChunkSize:
        chunkSizeLine(line);
        break;
    // After a chunk's bytes only an empty line is allowed, that is, one that held at most the CR
    // already chopped; the next size line follows it.
    case Step::ChunkEnd:
        if (line.isEmpty())
            m_step = Step::ChunkSize;
        else
            fail(Error::BadChunk);
        break;
    default:
        break;
    }
}

void HttpResponse::statusLine(const QByteArray &line)
{
    // "HTTP/1.1 200 OK": the version, a blank, three digits, and the reason
    // after a blank (which may be empty, blank and all).
    const bool ok = line.size() >= 12 && line.startsWith("HTTP/1.") && isDigit(line.at(7)) && line.at(8) == ' ' &&
                    line.at(9) >= '1' && line.at(9) <= '9' && isDigit(line.at(10)) && isDigit(line.at(11)) &&
                    (line.size() == 12 || line.at(12) == ' ') && isTextOnly(line.mid(13));
    if (!ok) {
        fail(Error::BadStatusLine);
        return;
    }
    // The indexes are fixed by the layout checked above: 7 is the minor digit and 9 to 11 the
    // status. For example, "HTTP/1.1 404 Not Found" gives minor 1, status 404 and reason "Not
    // Found".
    m_minor = line.at(7) - '0';
    m_status = (line.at(9) - '0') * 100 + (line.at(10) - '0') * 10 + (line.at(11) - '0');
    // mid(13) on a line of exactly 12 bytes is empty, so a status line without a reason is
    // accepted with an empty reason.
    m_reason = line.mid(13);
    m_fields.clear();
    m_step = Step::FieldLine;
}

void HttpResponse::fieldLine(const QByteArray &line, bool trailer)
{
    // An empty line ends the head or, after the last chunk, the whole answer.
    if (line.isEmpty()) {
        if (trailer)
            finish();
        else
            headComplete();
        return;
    }
    // A line that goes on the field before it (obs-fold).
    if (isBlank(line.at(0))) {
        const QByteArray more = trimBlanks(line);
        // A continuation line is refused in the head when no field precedes it. In a trailer it is
        // only checked, since trailer fields are not kept.
        if ((!trailer && m_fields.isEmpty()) || !isTextOnly(more)) {
            fail(Error::BadHeaderLine);
            return;
        }
        if (!trailer && !more.isEmpty()) {
            QByteArray &value = m_fields.last().value;
            // The continuation is joined with one space, or becomes the value when the earlier
            // value was empty. For example, "a" followed by "  b  " gives "a b".
            value += value.isEmpty() ? more : ' ' + more;
        }
        return;
    }
    // "name: value"; a blank before the colon is no part of a name.
    const qsizetype colon = line.indexOf(':');
    // colon <= 0 rejects both a missing colon (-1) and an empty name. A blank before the colon
    // makes isFieldName fail, since blanks are not token characters.
    if (colon <= 0 || !isFieldName(line.left(colon))) {
        fail(Error::BadHeaderLine);
        return;
    }
    const QByteArray value = trimBlanks(line.mid(colon + 1));
    if (!isTextOnly(value)) {
        fail(Error::BadHeaderLine);
        return;
    }
    // A trailer's fields are read to know that they are fields; none of
    // them is wanted.
    if (trailer)
        return;
    // The field count is limited apart from the byte budget, so many tiny fields cannot get past
    // it.
    if (m_fields.size() >= MaxFields) {
        fail(Error::HeadTooLong);
        return;
    }
    m_fields.append({line.left(colon), value});
}

void HttpResponse::headComplete()
{
    // An interim answer: the answer proper follows it.
    if (m_status < 200 && m_status != 101) {
        // Resets what the interim head set, so status() reads 0 until the final status line.
        // m_headBytes is kept.
        m_status = 0;
        m_reason.clear();
        m_minor = 0;
        m_fields.clear();
        m_step = Step::StatusLine;
        return;
    }
    qint64 length = -1;
    bool coded = false;
    // Scans every field. Any Transfer-Encoding field marks the body as coded, and every item of
    // every Content-Length field must give one and the same number.
    for (const Field &f : m_fields) {
        if (sameName(f.name, "Transfer-Encoding"))
            coded = true;
        if (!sameName(f.name, "Content-Length"))
            continue;
        // A list of the same number ("10, 10") is that number; anything
        // else is no length.
        for (const QByteArray &item : f.value.split(',')) {
            const QByteArray digits = trimBlanks(item);
            // At most 18 digits keeps the value below 10^18, inside qint64, so toLongLong cannot
            // overflow.
            if (digits.isEmpty() || digits.size() > 18 || !std::all_of(digits.begin(), digits.end(), isDigit)) {
                fail(Error::BadLength);
                return;
            }
            const qint64 n = digits.toLongLong();
            // For example, "10, 10" gives 10, while "10, 12", or two fields of 10 and 12, fail.
            if (length >= 0 && n != length) {
                fail(Error::BadLength);
                return;
            }
            length = n;
        }
    }
    m_state = State::Body;
    // These statuses finish right after the head, whatever Content-Length or Transfer-Encoding
    // they carry. A malformed Content-Length has already failed the answer by this point.
    if (m_status == 101 || m_status == 204 || m_status == 304) {
        m_framing = Framing::None;
        finish();
        return;
    }
    if (coded) {
        m_framing = Framing::Chunked;
        QList<QByteArray> codings;
        // All Transfer-Encoding fields are joined, then split into lowercase codings with empty
        // items dropped. Only the exact list of one "chunked" passes, so "gzip, chunked" and
        // "chunked, chunked" fail.
        for (const QByteArray &item : field("Transfer-Encoding").split(',')) {
            const QByteArray coding = trimBlanks(item).toLower();
            if (!coding.isEmpty())
                codings << coding;
        }
        // HTTP/1.0 has no transfer codings; a length beside one is two
        // framings of one body, which two readers may read apart.
        if (length >= 0 || m_minor == 0 || codings != QList<QByteArray>{"chunked"}) {
            fail(Error::BadTransferCoding);
            return;
        }
        m_step = Step::ChunkSize;
        return;
    }
    if (length >= 0) {
        m_framing = Framing::Length;
        m_declared = length;
        // A declared length over the limit fails here, before any body byte is read.
        if (length > m_maxBody) {
            fail(Error::TooLarge);
        } else if (length == 0) {
            finish();
        } else {
            m_left = length;
            m_step = Step::LengthData;
        }
        return;
    }
    // With neither header, the body runs until end() is called.
    m_framing = Framing::ToClose;
    m_step = Step::ToClose;
}

void HttpResponse::chunkSizeLine(const QByteArray &line)
{
    // Hexadecimal digits, then blanks and extensions (";name=value") that
    // nothing here uses.
    qsizetype at = 0;
    qint64 size = 0;
    for (; at < line.size() && hexValue(line.at(at)) >= 0; ++at) {
        // Compared before it grows: a limit near the top of the range leaves
        // no room for one more digit.
        const int digit = hexValue(line.at(at));
        // Checks size * 16 + digit <= m_maxBody without computing it. For example, with m_maxBody
        // 100, size 6 and digit 5: (100 - 5) / 16 = 5, so 6 fails, matching 6 * 16 + 5 = 101.
        if (m_maxBody < digit || size > (m_maxBody - digit) / 16) {
            fail(Error::TooLarge);
            return;
        }
        size = size * 16 + digit;
    }
    // A line with no hex digit at its start, such as an empty line or one beginning with a blank,
    // holds no size.
    if (at == 0) {
        fail(Error::BadChunk);
        return;
    }
    while (at < line.size() && isBlank(line.at(at)))
        ++at;
    // After the digits and any blanks, only an extension beginning with ';' may follow, and it may
    // hold no control character but the tab.
    if (at < line.size() && (line.at(at) != ';' || !isTextOnly(line.mid(at)))) {
        fail(Error::BadChunk);
        return;
    }
    // What is left of the limit, never a sum that could pass the range.
    if (size > m_maxBody - m_body.size()) {
        fail(Error::TooLarge);
        return;
    }
    // A zero-size chunk is the last one; its trailer lines follow, then the empty line that
    // finishes the answer.
    if (size == 0) {
        m_step = Step::Trailer;
    } else {
        m_left = size;
        m_step = Step::ChunkData;
    }
}

void HttpResponse::fail(Error error)
{
    m_error = error;
    m_state = State::Failed;
    m_step = Step::Done;
    // Drops any partial line. With the step at Done, later feed and end calls leave the error as
    // it is.
    m_line.clear();
}

void HttpResponse::finish()
{
    m_state = State::Whole;
    m_step = Step::Done;
}

QByteArray HttpResponse::field(const QByteArray &name) const
{
    // Joins matching values in arrival order. For example, two Vary fields "a" and "b" give "a,
    // b"; no match gives an empty array.
    QByteArray joined;
    bool first = true;
    for (const Field &f : m_fields) {
        if (!sameName(f.name, name))
            continue;
        if (!first)
            joined += ", ";
        joined += f.value;
        first = false;
    }
    return joined;
}

bool HttpResponse::hasField(const QByteArray &name) const
{
    return std::any_of(m_fields.begin(), m_fields.end(), [&](const Field &f) { return sameName(f.name, name); });
}

QString HttpResponse::errorText() const
{
    switch (m_error) {
    case Error::None:
        return {};
    case Error::Cut:
        // For Cut, headRead tells whether the final head was read, and then the framing picks the
        // message, for example "answer cut short: 40 of 100 bytes".
        if (!headRead())
            return QStringLiteral("answer cut short in its head");
        if (m_framing == Framing::Length)
            return QStringLiteral("answer cut short: %1 of %2 bytes").arg(m_body.size()).arg(m_declared);
        return QStringLiteral("answer cut short: a chunked body without its end");
    case Error::HeadTooLong:
        return QStringLiteral("answer head longer than %1 bytes or of more than %2 fields").arg(m_maxHead).arg(MaxFields);
    case Error::BadStatusLine:
        return QStringLiteral("unreadable status line");
    case Error::BadHeaderLine:
        return QStringLiteral("unreadable header line");
    case Error::BadLength:
        return QStringLiteral("unreadable or conflicting Content-Length");
    case Error::BadTransferCoding:
        // Reports the joined coding values and whether a Content-Length came beside them.
        return QStringLiteral("unreadable framing (Transfer-Encoding: %1%2)")
            .arg(QString::fromLatin1(field("Transfer-Encoding")),
                 hasField("Content-Length") ? QStringLiteral(" beside a Content-Length") : QString());
    case Error::BadChunk:
        return QStringLiteral("unreadable chunk");
    case Error::TooLarge:
        return QStringLiteral("answer longer than %1 bytes").arg(m_maxBody);
    }
    return {};
}
