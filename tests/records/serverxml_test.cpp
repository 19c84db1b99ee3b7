// Server answers as the server may send them: with or without their own
// declaration, a byte-order mark or blanks before it. A declaration is told
// from another processing instruction that begins alike.
#include "common/Exception.h"
#include "records/ServerXml.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDomDocument>

namespace serverxml_test {

const struct
{
    const char *what;
    QByteArray answer;
} kAnswers[] = {
    {"declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><OBJ><ROW>Łódź</ROW></OBJ>"},
    {"not declared", "<OBJ><ROW>Łódź</ROW></OBJ>"},
    {"a line end before the declaration", "\r\n<?xml version=\"1.0\" encoding=\"UTF-8\"?><OBJ><ROW>Łódź</ROW></OBJ>"},
    {"blanks before an answer without one", " \t\n<OBJ><ROW>Łódź</ROW></OBJ>"},
    {"a byte-order mark before the declaration",
     "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><OBJ><ROW>Łódź</ROW></OBJ>"},
    {"a byte-order mark and no declaration", "\xEF\xBB\xBF<OBJ><ROW>Łódź</ROW></OBJ>"},
    {"a stylesheet instruction, no declaration", "<?xml-stylesheet type=\"text/xsl\" href=\"a.xsl\"?><OBJ><ROW>Łódź</ROW></OBJ>"},
    {"a declaration with a line end after its name", "<?xml\nversion=\"1.0\"?><OBJ><ROW>Łódź</ROW></OBJ>"},
};

TEST(ServerXml, EveryAnswerIsReadWhateverStandsBeforeItsMarkup)
{
    for (const auto &c : kAnswers) {
        SCOPED_TRACE(c.what);
        QString read;
        try {
            const QDomDocument doc = ServerXml::Load(c.answer);
            read = ServerXml::ChildText(ServerXml::RequireRoot(doc, QStringLiteral("OBJ")), QStringLiteral("ROW"));
        } catch (const Exception &e) {
            read = e.Message();
        }
        EXPECT_EQ(read, QStringLiteral("Łódź"));
    }
}

} // namespace serverxml_test
