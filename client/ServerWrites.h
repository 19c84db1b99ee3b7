#pragma once
// Requests that change what the server keeps (alarm rules, input texts,
// object data, an alarm's confirmation, a record's deletion mark) or that it
// is to carry out (a device command): sent, waited for, and their answer
// looked at. The server answers a request it cannot take with "ERROR" and
// its reason; that is a refusal, not a saving, and the user is told, so that
// the window the change came from can stay open with every edit.

#include <QByteArray>
#include <QString>

#include <functional>

class CSConnection;

namespace ServerWrites {

// Queues the request (send, a builder call on the connection) and waits for
// its answer. True when the server took it. Otherwise the user has been
// told: "Błąd komunikacji z serwerem!" when no answer came (also when the
// link is not signed in, nothing then being sent), or the server's refusal
// in its own words.
bool Save(const std::function<bool(CSConnection &)> &send);

// Whether the server took the request this is the answer of; a refusal is
// told (TellRefusal). For callers that wait in their own way.
bool Taken(const QByteArray &answer, const QString &lead = QString());

// The box of a refusal: lead (by default "Serwer nie przyjął zmian. Zmiany
// nie zostały zapisane."), then the server's reason.
void TellRefusal(const QString &reason, const QString &lead = QString());

} // namespace ServerWrites
