/*
 * Finds the monitoring server for a company through the selector service. Query turns away a
 * company with characters outside code page 1250, builds the address with QueryUrl and UrlEncode,
 * fetches it with HttpGet under MaxAnswerBytes and TimeLimitMs, and passes the code page 1250 body
 * to ParseAnswer, which sets host and port only when the answer passes every check.
 */
#include "connection/ServerSelector.h"

#include "common/Exception.h"
#include "common/TextUtil.h"
#include "platform/CodePage.h"
#include "platform/HttpGet.h"

#include <QLoggingCategory>
#include <QNetworkRequest>
#include <QStringList>
#include <QUrl>

Q_LOGGING_CATEGORY(lcSelector, "Comms.ServerSelector")

namespace ServerSelector {

QString UrlEncode(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = CodePage::toCp1250(text);
    QString out;
    out.reserve(bytes.size() * 3);
    // Each byte of the code page 1250 form is encoded, so one character is always one byte and one
    // escape at most.
    for (const char ch : bytes) {
        const auto b = quint8(ch);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')) {
            out += QLatin1Char(char(b));
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[b >> 4]);
            // Worked case: a space is byte 0x20, so b >> 4 gives '2' and b & 0x0F gives '0',
            // written "%20".
            out += QLatin1Char(hex[b & 0x0F]);
        }
    }
    return out;
}

QStringList UnsentCharacters(const QString &company)
{
    return CodePage::Cp1250Unheld(company);
}

QString QueryUrl(const QString &selectorAddress, const QString &company)
{
    return selectorAddress + QStringLiteral("?company=") + UrlEncode(company);
}

bool ParseAnswer(const QString &answer, QString &host, int &port)
{
    // Everything after the first ':' must be the port, so a host holding a ':' fails the
    // conversion.
    const qsizetype colon = answer.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    int number;
    try {
        number = TextUtil::ToInt(answer.mid(colon + 1));
    } catch (const EConvertError &) {
        return false;
    }
    // The connection takes the port as 16 bits: 75636 would quietly become
    // 10100, so a number no TCP port has is no answer either.
    if (number < 1 || number > 65535)
        return false;
    // The outputs are written only after every check has passed, so a failed parse leaves them
    // unchanged.
    host = answer.left(colon);
    port = number;
    return true;
}

bool Query(const QString &selectorAddress, const QString &company, QString &host, int &port, HttpGet::Cancel *cancel)
{
    if (!UnsentCharacters(company).isEmpty()) {
        qCDebug(lcSelector) << "company not sent: the selector reads code page 1250 only";
        return false;
    }
    // The encoded query is kept byte for byte: %B3 is a code page 1250 byte,
    // not UTF-8, and must not be decoded or encoded again.
    const QUrl url = QUrl::fromEncoded(QueryUrl(selectorAddress, company).toUtf8(), QUrl::StrictMode);
    // An address with no scheme, such as a bare host name, is turned down before any request is
    // made.
    if (!url.isValid() || url.scheme().isEmpty()) {
        qCDebug(lcSelector) << "selector address not usable:" << selectorAddress;
        return false;
    }

    QByteArray body;
    QString error;
    if (!HttpGet::fetch(QNetworkRequest(url), {MaxAnswerBytes, TimeLimitMs}, body, error, cancel)) {
        qCDebug(lcSelector) << "selector query failed:" << error;
        return false;
    }
    return ParseAnswer(CodePage::fromCp1250(body), host, port);
}

} // namespace ServerSelector
