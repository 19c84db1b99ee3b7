#include "platform/HttpGet.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace HttpGet {

bool fetch(const QNetworkRequest &request, QByteArray &body, QString &error)
{
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!reply->isFinished())
        reply->abort();
    const bool ok = reply->error() == QNetworkReply::NoError;
    if (ok)
        body = reply->readAll();
    else
        error = reply->errorString();
    delete reply;
    return ok;
}

} // namespace HttpGet
