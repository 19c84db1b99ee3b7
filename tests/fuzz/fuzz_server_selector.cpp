// The server-selector service: its answer ("host:port") and the query
// address built from the company. The first input byte picks the part, the
// rest is the answer's bytes or the company's text (UTF-8). Checked: an
// accepted answer gives a usable port and the text before the first ':' as
// host; a refused one changes nothing; the encoded company holds only
// letters, digits and %XX and decodes back to its code page 1250 bytes; the
// characters named as unsent are the company's own, each once, and there
// are none exactly when its code page 1250 bytes read back as the company.
#include "connection/ServerSelector.h"
#include "platform/CodePage.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QStringList>
#include <QUrl>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSetUp();
    FuzzInput in(data, size);
    const bool answerPart = in.TakeBool();
    const QByteArray bytes = in.TakeRest();
    if (answerPart) {
        const QString answer = CodePage::fromCp1250(bytes);
        QString host = QStringLiteral("unchanged");
        int port = -12345;
        if (ServerSelector::ParseAnswer(answer, host, port)) {
            FUZZ_CHECK(port >= 1 && port <= 65535);
            FUZZ_CHECK(host == answer.left(answer.indexOf(QLatin1Char(':'))));
        } else {
            FUZZ_CHECK(host == QStringLiteral("unchanged") && port == -12345);
        }
        return 0;
    }
    const QString company = QString::fromUtf8(bytes);
    const QString encoded = ServerSelector::UrlEncode(company);
    for (const QChar c : encoded)
        FUZZ_CHECK((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                   (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('%'));
    FUZZ_CHECK(QByteArray::fromPercentEncoding(encoded.toLatin1()) == CodePage::toCp1250(company));
    const QStringList unsent = ServerSelector::UnsentCharacters(company);
    FUZZ_CHECK(unsent.isEmpty() == (CodePage::fromCp1250(CodePage::toCp1250(company)) == company));
    for (const QString &c : unsent) {
        FUZZ_CHECK(company.contains(c));
        FUZZ_CHECK(unsent.count(c) == 1);
    }
    const QString url = ServerSelector::QueryUrl(QStringLiteral("http://selector.example/find"), company);
    FUZZ_CHECK(QUrl::fromEncoded(url.toUtf8(), QUrl::StrictMode).isValid());
    return 0;
}
