// The reader of an HTTP answer, fed bytes alone: each row holds a legend,
// the bytes the connection gives, whether it then ends in order, and what
// must be read. Every row is fed in one piece and again byte by byte, which
// must read the same.
#include "platform/HttpResponse.h"

#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

namespace {

using S = HttpResponse::State;
using E = HttpResponse::Error;
using F = HttpResponse::Framing;

// One case of the table; after the bytes are read, the reader's state, error, status and framing
// are compared with the row every time, but its body only for some rows (see the check below).
struct ReaderRow
{
    const char *legend;
    QByteArray bytes;
    bool closed; // the connection ends in order after the bytes
    S state;
    E error;
    int status;
    QByteArray body;
    F framing;
};

// Feeds the bytes in slices of at most `piece` bytes to a reader with body limit maxBody; the
// second argument, 512, is the limit the HeadTooLong rows cross, such as a field of 600 bytes or
// forty 25-byte interim heads.
HttpResponse readAll(const QByteArray &bytes, bool closed, qsizetype piece, qint64 maxBody)
{
    // Built fresh for each call, so no state carries over from one row or one slicing to the next.
    HttpResponse r(maxBody, 512);
    // mid clips the last slice, so a piece larger than the input gives a single feed; an empty
    // input gives no feed at all, and "nothing at all" then rests on end() alone.
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        r.feed(bytes.mid(at, piece));
    // Only rows marked closed get end(); the others are left in whatever state the bytes brought,
    // e.g. Body for a declared length of 9 with 5 bytes read.
    if (closed)
        r.end();
    // The reader is returned by value and checked by the caller through its const getters.
    return r;
}

} // namespace

// Each row is read twice and both runs must give the same state, error, status, framing and, where
// checked, body, so no result may depend on where a feed happens to split the bytes.
TEST(HttpResponse, ReadsWhatTheFramingSaysAndNoLess)
{
    // The status line shared by most rows; rows about the status line or HTTP/1.0 spell their own.
    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    const ReaderRow rows[] = {
        {"a declared length", ok + "Content-Length: 5\r\n\r\nhello", false, S::Whole, E::None, 200, "hello", F::Length},
        {"a declared length, bytes after it left unread", ok + "Content-Length: 2\r\n\r\nhello", false, S::Whole, E::None,
         200, "he", F::Length},
        {"a declared length, short, closed", ok + "Content-Length: 9\r\n\r\nhello", true, S::Failed, E::Cut, 200,
         "hello", F::Length},
        {"a declared length, short, still open", ok + "Content-Length: 9\r\n\r\nhello", false, S::Body, E::None, 200,
         "hello", F::Length},
        {"a length of zero", ok + "Content-Length: 0\r\n\r\n", false, S::Whole, E::None, 200, "", F::Length},
        {"the same length twice, and as a list", ok + "Content-Length: 5\r\nContent-Length: 5, 5\r\n\r\nhello", false,
         S::Whole, E::None, 200, "hello", F::Length},
        {"two lengths that differ", ok + "Content-Length: 5\r\nContent-Length: 6\r\n\r\nhello", false, S::Failed,
         E::BadLength, 200, "", F::Unknown},
        {"a length that is no number", ok + "Content-Length: 5x\r\n\r\nhello", false, S::Failed, E::BadLength, 200, "",
         F::Unknown},
        {"a negative length", ok + "Content-Length: -1\r\n\r\n", false, S::Failed, E::BadLength, 200, "", F::Unknown},
        {"an empty length", ok + "Content-Length:\r\n\r\n", false, S::Failed, E::BadLength, 200, "", F::Unknown},
        {"a length past any body", ok + "Content-Length: 99999999999999999999\r\n\r\n", false, S::Failed, E::BadLength,
         200, "", F::Unknown},
        {"a length over the limit", ok + "Content-Length: 65\r\n\r\n", false, S::Failed, E::TooLarge, 200, "",
         F::Length},
        {"no length, to the close", ok + "\r\nhello", true, S::Whole, E::None, 200, "hello", F::ToClose},
        {"no length, not closed yet", ok + "\r\nhello", false, S::Body, E::None, 200, "hello", F::ToClose},
        {"no length, over the limit", ok + "\r\n" + QByteArray(65, 'x'), true, S::Failed, E::TooLarge, 200, "",
         F::ToClose},
        {"chunked", ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6;x=y\r\n world\r\n0\r\n\r\n", false, S::Whole,
         E::None, 200, "hello world", F::Chunked},
        {"chunked, upper-case size, a trailer", ok + "Transfer-Encoding: Chunked\r\n\r\nA\r\n0123456789\r\n0\r\nX: 1\r\n\r\n",
         false, S::Whole, E::None, 200, "0123456789", F::Chunked},
        {"chunked, bare line feeds", ok + "Transfer-Encoding: chunked\n\n5\nhello\n0\n\n", false, S::Whole, E::None, 200,
         "hello", F::Chunked},
        {"chunked without its last chunk", ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", true, S::Failed,
         E::Cut, 200, "hello", F::Chunked},
        {"chunked, the trailer not ended", ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n", true, S::Failed,
         E::Cut, 200, "hello", F::Chunked},
        {"chunked, data longer than its size", ok + "Transfer-Encoding: chunked\r\n\r\n3\r\nhello\r\n0\r\n\r\n", false,
         S::Failed, E::BadChunk, 200, "hel", F::Chunked},
        {"chunked, a size that is none", ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n", false, S::Failed,
         E::BadChunk, 200, "", F::Chunked},
        {"chunked, a size with a sign", ok + "Transfer-Encoding: chunked\r\n\r\n+5\r\nhello\r\n", false, S::Failed,
         E::BadChunk, 200, "", F::Chunked},
        {"chunked, a size past the limit", ok + "Transfer-Encoding: chunked\r\n\r\nffffffffffffffffffff\r\n", false,
         S::Failed, E::TooLarge, 200, "", F::Chunked},
        {"chunked, chunks past the limit together", ok + "Transfer-Encoding: chunked\r\n\r\n20\r\n" + QByteArray(32, 'a')
                                                        + "\r\n21\r\n",
         false, S::Failed, E::TooLarge, 200, QByteArray(32, 'a'), F::Chunked},
        {"chunked, a trailer line without a colon", ok + "Transfer-Encoding: chunked\r\n\r\n0\r\nJunk\r\n\r\n", false,
         S::Failed, E::BadHeaderLine, 200, "", F::Chunked},
        {"chunked beside a length", ok + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         false, S::Failed, E::BadTransferCoding, 200, "", F::Chunked},
        {"a coding other than chunked", ok + "Transfer-Encoding: gzip, chunked\r\n\r\n", false, S::Failed,
         E::BadTransferCoding, 200, "", F::Chunked},
        {"chunked in HTTP/1.0", "HTTP/1.0 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", false, S::Failed,
         E::BadTransferCoding, 200, "", F::Chunked},
        {"HTTP/1.0 to the close", "HTTP/1.0 200 OK\r\n\r\nhello", true, S::Whole, E::None, 200, "hello", F::ToClose},
        {"no body for 204 whatever the head says", "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\nhello", false,
         S::Whole, E::None, 204, "", F::None},
        {"no body for 304", "HTTP/1.1 304 Not Modified\r\n\r\n", false, S::Whole, E::None, 304, "", F::None},
        {"interim answers passed over", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n" + ok
                                            + "Content-Length: 2\r\n\r\nok",
         false, S::Whole, E::None, 200, "ok", F::Length},
        {"an interim answer, then the close", "HTTP/1.1 100 Continue\r\n\r\n", true, S::Failed, E::Cut, 0, "",
         F::Unknown},
        {"a header line without a colon", ok + "X-Junk\r\nContent-Length: 5\r\n\r\nhello", false, S::Failed,
         E::BadHeaderLine, 200, "", F::Unknown},
        {"a blank before the colon", ok + "Content-Length : 5\r\n\r\nhello", false, S::Failed, E::BadHeaderLine, 200,
         "", F::Unknown},
        {"a name that is no token", ok + "X(y): 1\r\n\r\n", false, S::Failed, E::BadHeaderLine, 200, "", F::Unknown},
        {"a control character in a value", ok + "X: a\x01"
                                                "b\r\n\r\n",
         false, S::Failed, E::BadHeaderLine, 200, "", F::Unknown},
        {"a bare CR in a value", ok + "X: a\rContent-Length: 0\r\n\r\n", false, S::Failed, E::BadHeaderLine, 200, "",
         F::Unknown},
        {"a folded value joined", ok + "X: a\r\n  b\r\nContent-Length: 0\r\n\r\n", false, S::Whole, E::None, 200, "",
         F::Length},
        {"a fold before any field", ok + " X: a\r\n\r\n", false, S::Failed, E::BadHeaderLine, 200, "", F::Unknown},
        {"a head cut short", ok + "Content-Len", true, S::Failed, E::Cut, 200, "", F::Unknown},
        {"a status line cut short", "HTTP/1.1 20", true, S::Failed, E::Cut, 0, "", F::Unknown},
        {"nothing at all", "", true, S::Failed, E::Cut, 0, "", F::Unknown},
        {"a status line of letters", "HTTP/1.1 2OO OK\r\n\r\n", false, S::Failed, E::BadStatusLine, 0, "", F::Unknown},
        {"HTTP/2", "HTTP/2 200\r\n\r\n", false, S::Failed, E::BadStatusLine, 0, "", F::Unknown},
        {"a status under 100", "HTTP/1.1 099 Odd\r\n\r\n", false, S::Failed, E::BadStatusLine, 0, "", F::Unknown},
        {"no blank after the status", "HTTP/1.1 200OK\r\n\r\n", false, S::Failed, E::BadStatusLine, 0, "", F::Unknown},
        {"no status line (HTTP/0.9)", "hello", true, S::Failed, E::Cut, 0, "", F::Unknown},
        {"an empty reason", "HTTP/1.1 200\r\nContent-Length: 0\r\n\r\n", false, S::Whole, E::None, 200, "", F::Length},
        {"a head past its limit", ok + "X: " + QByteArray(600, 'a') + "\r\n\r\n", false, S::Failed, E::HeadTooLong, 200,
         "", F::Unknown},
        // Interim heads and a trailer count towards the head's limit: a peer
        // sending them without end is stopped, never read on.
        {"interim answers without end", QByteArray("HTTP/1.1 100 Continue\r\n\r\n").repeated(40), false, S::Failed,
         E::HeadTooLong, 0, "", F::Unknown},
        {"a trailer without end", ok + "Transfer-Encoding: chunked\r\n\r\n0\r\n" + QByteArray("X: 1\r\n").repeated(100),
         false, S::Failed, E::HeadTooLong, 200, "", F::Chunked},
    };
    // SCOPED_TRACE puts the row's legend in any failure message, since every row runs through the
    // same expectations.
    for (const ReaderRow &row : rows) {
        SCOPED_TRACE(row.legend);
        // size + 1 gives one feed of the whole input and 1 gives one feed per byte; for the empty
        // row both values are 1, so it runs byte by byte twice.
        for (const qsizetype piece : {row.bytes.size() + 1, qsizetype(1)}) {
            SCOPED_TRACE(piece == 1 ? "byte by byte" : "in one piece");
            // A body limit of 64 bytes: the rows with a 65-byte length, 65 bytes to the close, or
            // chunks of 0x20 then 0x21 bytes are the ones past it.
            const HttpResponse r = readAll(row.bytes, row.closed, piece, 64);
            // errorText is streamed so that a state mismatch also shows the reader's own message.
            EXPECT_EQ(r.state(), row.state) << r.errorText().toStdString();
            EXPECT_EQ(r.error(), row.error);
            EXPECT_EQ(r.status(), row.status);
            EXPECT_EQ(r.framing(), row.framing);
            // The body is compared only when the reader is whole, still awaiting body bytes, or
            // cut off; for other failures, such as "data longer than its size" with "hel", the
            // row's body is not checked.
            if (row.state == S::Whole || row.error == E::Cut || row.state == S::Body)
                EXPECT_EQ(r.body(), row.body);
            // Every failure must carry a text and every result without an error must have none.
            EXPECT_EQ(r.errorText().isEmpty(), row.error == E::None);
        }
    }
}

TEST(HttpResponse, FieldsAreKeptInOrderAndJoinedByName)
{
    // Only the body limit is given here, 1024 bytes, which the empty body cannot reach.
    HttpResponse r(1024);
    // The Location value has two blanks before it and a blank and a tab after it; X-A and x-a
    // differ only in case; X-Folded continues on a line that starts with a tab.
    r.feed("HTTP/1.1 302 Found\r\nLocation:  /there \t\r\nX-A: 1\r\nx-a: 2\r\nX-Folded: a\r\n\tb\r\n"
           "Content-Length: 0\r\n\r\n");
    // ASSERT rather than EXPECT: the field checks mean nothing unless the head was read to its
    // end.
    ASSERT_TRUE(r.isWhole());
    // The reason is the rest of the status line after the code and its blank.
    EXPECT_EQ(r.reason(), QByteArray("Found"));
    // A lookup ignores case and the value comes back without its surrounding blanks and tabs.
    EXPECT_EQ(r.field("location"), QByteArray("/there"));
    // Fields whose names match regardless of case are joined with ", " in the order they arrived.
    EXPECT_EQ(r.field("X-A"), QByteArray("1, 2"));
    // A folded continuation is joined to the value before it with a single space.
    EXPECT_EQ(r.field("X-Folded"), QByteArray("a b"));
    EXPECT_FALSE(r.hasField("X-B"));
    // Five entries: Location, X-A, x-a, X-Folded and Content-Length. Repeated names stay separate
    // entries and a fold adds none.
    EXPECT_EQ(r.fields().size(), 5);
    // The list keeps the name as it was sent, in arrival order.
    EXPECT_EQ(r.fields().first().name, QByteArray("Location"));
}

// The limits hold at their edges: a body of exactly its limit is taken, one
// byte more is not, however it is framed.
TEST(HttpResponse, TheBodyLimitHoldsAtItsEdge)
{
    // A body of 64 bytes sits exactly at the limit and one of 65 is one byte past it.
    for (const int extra : {0, 1}) {
        const QByteArray body(64 + extra, 'b');
        const QList<QPair<const char *, QByteArray>> framings = {
            {"length", "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body},
            {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + QByteArray::number(body.size(), 16)
                            + "\r\n" + body + "\r\n0\r\n\r\n"},
            {"to the close", "HTTP/1.1 200 OK\r\n\r\n" + body},
        };
        for (const auto &[legend, bytes] : framings) {
            SCOPED_TRACE(std::string(legend) + (extra ? ", one byte over" : ", at the limit"));
            // Seven-byte slices make the limit crossing fall inside a slice, not at a feed
            // boundary; closed is true so the framing that reads to the close can finish.
            const HttpResponse r = readAll(bytes, true, 7, 64);
            EXPECT_EQ(r.isWhole(), extra == 0);
            EXPECT_EQ(r.error(), extra ? E::TooLarge : E::None);
            // Even when it refuses, the reader never holds more than the limit.
            EXPECT_LE(r.body().size(), 64);
        }
    }
}

// A chunk's size is held to the body's limit whatever the limit: up to the
// top of the 64-bit range, a size of any number of digits is taken when it
// is within the limit and refused as too large when it is not, never read
// as another number.
TEST(HttpResponse, AChunkSizeIsHeldToALimitOfAnySize)
{
    // top / 16 and its neighbours are where one more hex digit, taken times 16, passes the 64-bit
    // range; top - 16, top - 1 and top test the very end of it.
    constexpr qint64 top = std::numeric_limits<qint64>::max();
    const qint64 limits[] = {0, 15, 16, 4096, top / 16 - 1, top / 16, top / 16 + 1, top - 16, top - 1, top};
    // These include sizes of 16, 17 and 33 digits, which must read as too large rather than wrap,
    // and a leading-zero size that must read as 1.
    QList<QByteArray> sizes = {"0", "f", "10", "1000", "fffffffffffffff", "1000000000000000", "7fffffffffffffff",
                               "8000000000000000", "ffffffffffffffff", "10000000000000000",
                               "100000000000000000000000000000000", "0000000000000000000000001"};
    for (const qint64 limit : limits) {
        // Each limit is also sent as a size in lower and upper case, and one above it, except at
        // top, where limit + 1 would overflow qint64.
        sizes << QByteArray::number(limit, 16) << QByteArray::number(limit, 16).toUpper();
        if (limit < top)
            sizes << QByteArray::number(limit + 1, 16);
    }
    for (const qint64 limit : limits) {
        for (const QByteArray &size : sizes) {
            SCOPED_TRACE("limit " + std::to_string(limit) + ", chunk size " + size.toStdString());
            // The size's value, saturated above the range.
            unsigned __int128 value = 0;
            // Each hex digit in either case is folded into a 128-bit value; e.g.
            // "10000000000000000" gives 2^64, above every limit.
            for (const char c : size) {
                value = value * 16 + unsigned(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
                // The cap at 2^70 keeps the 33-digit size from overflowing 128 bits; it still
                // exceeds every qint64 limit, so the verdict is unchanged.
                value = std::min<unsigned __int128>(value, (unsigned __int128)1 << 70);
            }
            HttpResponse r(limit);
            // The size line is followed by one more line end: after a size of zero it ends the
            // empty trailer, after any other size it is the start of the data.
            r.feed("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + size + "\r\n\r\n");
            // A size above the limit must fail as TooLarge even when the limit is the top of the
            // range.
            if (value > (unsigned __int128)limit) {
                EXPECT_EQ(r.state(), S::Failed);
                EXPECT_EQ(r.error(), E::TooLarge);
            } else if (value == 0) {
                EXPECT_EQ(r.state(), S::Whole);
            } else {
                // Its data is awaited: the line end after the size was the
                // first of it.
                EXPECT_EQ(r.state(), S::Body);
                // The body holds the first min(value, 2) bytes of that line end: a size of 1 takes
                // "\r", anything larger takes both bytes.
                EXPECT_EQ(r.body(), QByteArray("\r\n").left(qsizetype(std::min<unsigned __int128>(value, 2))));
            }
        }
    }
    // A later chunk is held to what is left of the limit.
    for (const qint64 limit : {qint64(16), top - 1, top}) {
        for (const qint64 over : {0, 1}) {
            SCOPED_TRACE("limit " + std::to_string(limit) + (over ? ", one byte over" : ", to the limit"));
            HttpResponse r(limit);
            // For limit 16 the second size is "d" (13 bytes, fits) or "e" (14 bytes, over).
            r.feed("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n"
                   + QByteArray::number(limit - 3 + over, 16) + "\r\n");
            // A chunk that fits leaves the reader in Body, awaiting data that is never sent.
            EXPECT_EQ(r.state(), over ? S::Failed : S::Body);
            EXPECT_EQ(r.error(), over ? E::TooLarge : E::None);
        }
    }
}
