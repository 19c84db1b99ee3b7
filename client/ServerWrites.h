#pragma once
// Requests that change what the server keeps (alarm rules, input texts,
// object data, an alarm's confirmation): sent, waited for, and their answer
// looked at. The server answers a request it cannot take with "ERROR" and
// its reason; that is a refusal, not a saving, and the user is told, so that
// the window the change came from can stay open with every edit.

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

// The box of a refusal: the server's reason after the program's words.
void TellRefusal(const QString &reason);

} // namespace ServerWrites
