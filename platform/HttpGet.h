#pragma once
// A blocking HTTP GET, as the old programs' HTTP calls were: the request runs
// in a local event loop that leaves user input queued, so the caller sees one
// call that returns with the answer. A wait that ends before the reply does
// (the program or the calling thread told to quit) aborts the request, which
// then fails. The caller builds the request: its address, headers, redirect
// policy and transfer timeout.

#include <QByteArray>
#include <QString>

class QNetworkRequest;

namespace HttpGet {

// True and the body of a successful answer, or false and Qt's error text.
// With maxBytes >= 0 a body longer than that (as declared by the server or as
// it arrives) ends the transfer at once and fails; the body is read as it
// comes, so no more than about maxBytes is ever held.
bool fetch(const QNetworkRequest &request, QByteArray &body, QString &error, qint64 maxBytes = -1);

} // namespace HttpGet
