#pragma once
// The server-selector web service: a plain HTTP GET of
//   <selector address>?company=<company, percent-encoded>
// whose body names the monitoring server that serves the company, as
// "host:port". Used once, by the login step, before the connection exists.

#include "platform/HttpGet.h"

#include <QString>
#include <QStringList>

namespace ServerSelector {

// Percent-encoding over the company's code page 1250 bytes: ASCII letters and
// digits stay, every other byte becomes "%" and two upper-case hex digits
// ("Firma A&B" -> "Firma%20A%26B", "ł" -> "%B3").
QString UrlEncode(const QString &text);

// The service reads the company in code page 1250 only (a UTF-8 "ł" would
// reach it as two other letters). The characters of the company that the
// code page cannot hold, each once, in the order they first stand in it (a
// character beyond 16 bits as one); empty when the whole company can be
// sent. Such a company is never sent: it would be asked for with '?' in
// their place.
QStringList UnsentCharacters(const QString &company);

// The address asked for: selector address + "?company=" + UrlEncode(company).
QString QueryUrl(const QString &selectorAddress, const QString &company);

// Splits an answer at its first ':' into host and port (strict decimal
// digits after it: a blank or line break fails). False, and nothing
// changed, when it has no ':' or the port does not convert or is no TCP port
// (1 to 65535).
bool ParseAnswer(const QString &answer, QString &host, int &port);

// The answer is a host and a port: anything longer is no answer.
constexpr qint64 MaxAnswerBytes = 4096;
// The whole query, from connecting to the answer's last byte.
constexpr int TimeLimitMs = 20000;

// One blocking GET on the calling thread (a local event loop runs while it
// waits). True with host and port set when the service answered with a
// usable body; false on any network or HTTP error, an answer longer than
// MaxAnswerBytes or not in within TimeLimitMs, a cancel, or a bad answer;
// false without asking when the company has UnsentCharacters.
bool Query(const QString &selectorAddress, const QString &company, QString &host, int &port,
           HttpGet::Cancel *cancel = nullptr);

} // namespace ServerSelector
