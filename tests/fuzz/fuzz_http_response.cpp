// The reader of HTTP answers (platform/HttpResponse), fed what a server may
// send. The first input bytes pick how the rest is cut into reads, the
// body's limit (small, or at the top of the 64-bit range) and whether the connection then ends in order. Checked: the
// same bytes read in one piece and in the chosen pieces read the same; the
// body never passes its limit; a whole answer of a declared length holds
// exactly that many bytes; once the connection has ended the answer is whole
// or failed, never half-read; an error always has its text; and the body of
// a whole answer, framed again as a chunked answer and as one of a declared
// length, reads back the same; a field read holds no line end; the bytes
// after a whole answer are the same however the bytes came.
#include "platform/HttpResponse.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QByteArray>

#include <limits>

namespace {

HttpResponse read(const QByteArray &bytes, qint64 limit, bool ended, const QByteArray &pieces)
{
    HttpResponse r(limit, 4096);
    qsizetype at = 0;
    for (qsizetype i = 0; at < bytes.size(); ++i) {
        // Pieces of 1 to 64 bytes as the input says, then the rest at once.
        const qsizetype piece = i < pieces.size() ? 1 + quint8(pieces.at(i)) % 64 : bytes.size() - at;
        r.feed(bytes.mid(at, piece));
        at += piece;
    }
    if (ended)
        r.end();
    return r;
}

bool same(const HttpResponse &a, const HttpResponse &b)
{
    if (a.state() != b.state() || a.error() != b.error() || a.status() != b.status() || a.reason() != b.reason() ||
        a.framing() != b.framing() || a.declaredLength() != b.declaredLength() || a.fields().size() != b.fields().size())
        return false;
    for (qsizetype i = 0; i < a.fields().size(); ++i) {
        if (a.fields().at(i).name != b.fields().at(i).name || a.fields().at(i).value != b.fields().at(i).value)
            return false;
    }
    // What follows a whole answer is the same bytes, however they came.
    if (a.isWhole() && a.extraBytes() != b.extraBytes())
        return false;
    // A failed answer may have taken more or less of its body before the
    // bytes that failed it; a whole or unfinished one holds what came.
    return a.state() == HttpResponse::State::Failed || a.body() == b.body();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const quint8 choices = in.Take<quint8>();
    const bool ended = choices & 1;
    // A limit of up to 65,279 bytes, or one at the top of the range (the
    // last 256 values): the reader is held to any limit a caller gives.
    const quint16 rawLimit = in.Take<quint16>();
    const qint64 limit = rawLimit < 0xff00 ? qint64(rawLimit)
                                           : std::numeric_limits<qint64>::max() - qint64(0xffff - rawLimit);
    const QByteArray pieces = in.TakeBytes(choices >> 1);
    const QByteArray bytes = in.TakeRest();

    const HttpResponse whole = read(bytes, limit, ended, {});
    const HttpResponse cut = read(bytes, limit, ended, pieces);
    FUZZ_CHECK(same(whole, cut));
    for (const HttpResponse *r : {&whole, &cut}) {
        FUZZ_CHECK(r->body().size() <= limit);
        FUZZ_CHECK((r->error() == HttpResponse::Error::None) == (r->state() != HttpResponse::State::Failed));
        FUZZ_CHECK(r->errorText().isEmpty() == (r->error() == HttpResponse::Error::None));
        FUZZ_CHECK(!ended || r->state() == HttpResponse::State::Whole || r->state() == HttpResponse::State::Failed);
        FUZZ_CHECK(!r->headRead() || (r->status() >= 100 && r->status() <= 999));
        if (r->isWhole() && r->framing() == HttpResponse::Framing::Length)
            FUZZ_CHECK(r->body().size() == r->declaredLength());
        FUZZ_CHECK(r->extraBytes() == 0 || r->isWhole());
        // A field read is a name and a value, never a line end or more.
        for (const HttpResponse::Field &f : r->fields())
            FUZZ_CHECK(HttpResponse::isFieldName(f.name) && HttpResponse::isFieldValue(f.value));
        // The answer and what follows it are the bytes that came.
        if (r->isWhole())
            FUZZ_CHECK(r->extraBytes() <= bytes.size() && r->body().size() <= bytes.size() - r->extraBytes());
    }
    if (whole.isWhole()) {
        const QByteArray &body = whole.body();
        const QByteArray framings[] = {
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                (body.isEmpty() ? QByteArray() : QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n") +
                "0\r\n\r\n",
            "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body,
        };
        for (const QByteArray &again : framings) {
            const HttpResponse r = read(again, limit, false, pieces);
            FUZZ_CHECK(r.isWhole() && r.body() == body);
        }
    }
    return 0;
}
