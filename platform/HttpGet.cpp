#include "platform/HttpGet.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace HttpGet {

void Cancel::cancel()
{
    m_cancelled = true;
    if (m_abort)
        m_abort();
}

bool fetch(const QNetworkRequest &request, const Limits &limits, QByteArray &body, QString &error, Cancel *cancel,
           const Progress &progress)
{
    if (cancel && cancel->isCancelled()) {
        error = QStringLiteral("cancelled");
        return false;
    }
    enum class Refusal { None, TooLarge, Compressed, TooSlow, Cancelled };
    Refusal refusal = Refusal::None;

    // Asked for as it is, never compressed: Qt inflates an answer by itself
    // only when it set Accept-Encoding itself, and would do it before the cap
    // sees a byte (a few kB can hold many MB of zeros). What comes is what
    // the cap counts.
    QNetworkRequest plain(request);
    plain.setRawHeader("Accept-Encoding", "identity");
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(plain);
    QByteArray coding;
    QByteArray received;
    const auto refuse = [&](Refusal why) {
        if (refusal != Refusal::None)
            return;
        refusal = why;
        received.clear();
        received.squeeze();
        reply->abort();
    };
    qint64 declared = -1;
    const auto take = [&] {
        if (refusal != Refusal::None)
            return;
        const QByteArray piece = reply->readAll();
        if (piece.isEmpty())
            return;
        received += piece;
        if (received.size() > limits.maxBytes)
            refuse(Refusal::TooLarge);
        else if (progress)
            progress(received.size(), declared);
    };
    // A declared length over the limit is refused before its body comes,
    // and so is a compressed answer that was not asked for: its bytes are
    // not the body.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        coding = reply->rawHeader("Content-Encoding").trimmed().toLower();
        if (!coding.isEmpty() && coding != "identity")
            refuse(Refusal::Compressed);
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        declared = length.isValid() ? length.toLongLong() : -1;
        if (length.isValid() && declared > limits.maxBytes)
            refuse(Refusal::TooLarge);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);

    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [&] { refuse(Refusal::TooSlow); });
    deadline.start(limits.timeLimitMs);
    if (cancel)
        cancel->m_abort = [&] { refuse(Refusal::Cancelled); };

    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A wait that can be cancelled takes user input, so that its Stop button
    // works; the caller keeps every other window disabled meanwhile.
    if (!reply->isFinished())
        loop.exec(cancel ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    if (cancel)
        cancel->m_abort = nullptr;
    if (!reply->isFinished())
        reply->abort();
    take();
    // Qt calls only the statuses from 400 on errors; an answer of any other
    // status than 2xx is not the thing asked for either: a 1xx or a 304
    // without a body, a 300's list of choices, a 301 or 302 without the
    // Location Qt would have followed (redirects it follows end in the
    // status of the answer they lead to). Nor is a 206, a part of the
    // thing, since no part was asked for.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool whole = status >= 200 && status <= 299 && status != 206;
    const bool ok = refusal == Refusal::None && reply->error() == QNetworkReply::NoError && whole;
    if (ok)
        body = received;
    else if (refusal == Refusal::TooLarge)
        error = QStringLiteral("answer longer than %1 bytes").arg(limits.maxBytes);
    else if (refusal == Refusal::Compressed)
        error = QStringLiteral("compressed answer (%1)").arg(QString::fromLatin1(coding));
    else if (refusal == Refusal::TooSlow)
        error = QStringLiteral("no whole answer within %1 s").arg(limits.timeLimitMs / 1000.0);
    else if (refusal == Refusal::Cancelled)
        error = QStringLiteral("cancelled");
    else if (reply->error() != QNetworkReply::NoError)
        error = reply->errorString();
    else
        error = QStringLiteral("answer of status %1 %2")
                    .arg(status)
                    .arg(QString::fromLatin1(
                        reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray()))
                    .trimmed();
    delete reply;
    return ok;
}

} // namespace HttpGet
