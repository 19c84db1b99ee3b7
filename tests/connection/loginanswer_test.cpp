// The login answer as the server may send it: with or without its own
// declaration, a byte-order mark or blanks before it. Read wrongly, every
// login of such a server is taken for a refusal.
#include "connection/ClientDataConnection.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace loginanswer_test {

TEST(LoginAnswer, IsReadWhateverStandsBeforeItsMarkup)
{
    const QByteArray login = "<LOGIN><STATUS>0</STATUS><MESSAGE>Łódź</MESSAGE></LOGIN>";
    const struct
    {
        const char *what;
        QByteArray before;
    } cases[] = {
        {"declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
        {"not declared", ""},
        {"a line end before the declaration", "\r\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
        {"a byte-order mark before the declaration", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
        {"a byte-order mark and no declaration", "\xEF\xBB\xBF"},
        {"a stylesheet instruction, no declaration", "<?xml-stylesheet type=\"text/xsl\" href=\"a.xsl\"?>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto fields = ClientDataConnection::ReadLoginAnswer(c.before + login);
        EXPECT_EQ(fields.status, QStringLiteral("0"));
        EXPECT_EQ(fields.message, QStringLiteral("Łódź"));
    }
}

} // namespace loginanswer_test
