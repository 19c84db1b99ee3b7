#include "platform/HttpGet.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace HttpGet {

bool fetch(const QNetworkRequest &request, QByteArray &body, QString &error, qint64 maxBytes)
{
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(request);
    QByteArray received;
    bool tooLarge = false;
    const auto refuse = [&] {
        tooLarge = true;
        received.clear();
        reply->abort();
    };
    const auto take = [&] {
        if (tooLarge)
            return;
        received += reply->readAll();
        if (maxBytes >= 0 && received.size() > maxBytes)
            refuse();
    };
    if (maxBytes >= 0) {
        // A declared length over the limit is refused before its body comes.
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (!tooLarge && length.isValid() && length.toLongLong() > maxBytes)
                refuse();
        });
        QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    }
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!reply->isFinished())
        reply->abort();
    take();
    const bool ok = !tooLarge && reply->error() == QNetworkReply::NoError;
    if (ok)
        body = received;
    else if (tooLarge)
        error = QStringLiteral("answer longer than %1 bytes").arg(maxBytes);
    else
        error = reply->errorString();
    delete reply;
    return ok;
}

} // namespace HttpGet
