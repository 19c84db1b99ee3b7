// The login as the user enters it: the login window's boxes keep out what
// the LOGIN document cannot hold (and tell the user), the document carries
// what they hold, and the fake server signs in an account whose names hold
// XML's own characters and letters of any script.
#include "connection/ClientDataConnection.h"
#include "connection/Requests.h"
#include "connection/ui/OrvelLoginForm.h"
#include "common/SXMLParcer.h"
#include "tests/support/EnteredTexts.h"
#include "tests/support/FakeServer.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <map>

namespace {

// The texts of the LOGIN document's children as a strict reader gives them;
// empty when the document is not well-formed.
std::map<QString, QString> loginTexts(const QByteArray &body)
{
    std::map<QString, QString> texts;
    QXmlStreamReader reader(body);
    QString element;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement())
            element = reader.name().toString();
        else if (reader.isCharacters())
            texts[element] += reader.text().toString();
    }
    if (reader.hasError())
        return {};
    return texts;
}

QString asLineFeeds(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

} // namespace

// Every text of the shared table pasted into the company, user and password
// boxes: each box holds what was pasted up to its length, less only what no
// document holds, and the user is told, once for each box, when it holds
// less than was pasted (a password cut at the box's length unseen would be
// refused unexplained); the LOGIN document is well-formed and carries what
// the boxes hold (line ends as line feeds, as any XML reader gives them).
TEST(EnteredLogin, EveryPastedTextReachesTheLoginAsTheBoxHoldsIt)
{
    ScriptedPrompt prompt;
    TOrvelLoginForm form;
    form.show();
    for (const EnteredTexts::Text &row : EnteredTexts::Texts(50)) {
        SCOPED_TRACE(row.what);
        prompt.clear();
        QApplication::clipboard()->setText(row.text);
        QStringList held;
        int shorter = 0;
        for (QLineEdit *box : {form.ECompany, form.EUser, form.EPasswd}) {
            box->selectAll();
            box->paste();
            // What no document holds goes first; the box's length then
            // counts what stays.
            const XMLParcer::KeptText kept = XMLParcer::KeepTypedText(row.text);
            EXPECT_EQ(box->text(), kept.text.left(box->maxLength()));
            held << box->text();
            if (box->text() != row.text)
                ++shorter;
        }
        EXPECT_EQ(prompt.count(), shorter);

        const Requests::LoginData data{held[0], held[1], held[2], QStringLiteral("test"), QStringLiteral("pl")};
        const std::map<QString, QString> sent = loginTexts(Requests::Login(data).body);
        ASSERT_FALSE(sent.empty()) << "not well-formed";
        const auto text = [&sent](const char *name) {
            const auto it = sent.find(QLatin1String(name));
            return it == sent.end() ? QString() : it->second;
        };
        EXPECT_EQ(text("COMPANY"), asLineFeeds(held[0]));
        EXPECT_EQ(text("USER"), asLineFeeds(held[1]));
        EXPECT_EQ(text("PASSWORD"), asLineFeeds(held[2]));
    }
}

// The fake server reads the LOGIN document as the monitoring server does:
// an account whose company, user and password hold "<", "&", "]]>", quotes,
// a tab, Polish letters, Chinese and an emoji signs in.
TEST(EnteredLogin, AnAccountOfAnyCharactersSignsIn)
{
    TestEnv::RegistrySandbox registry;
    const QString company = QStringLiteral("Firma <&> ]]> Łódź 北京 🚚");
    const QString user = QStringLiteral("jan \"k\" 'x'");
    const QString password = QStringLiteral("h&<>ó\tp");
    FakeServer server;
    ASSERT_TRUE(server.start({QStringLiteral("--push-interval"), QStringLiteral("0"), QStringLiteral("--account"),
                              company + QLatin1Char(':') + user + QLatin1Char(':') + password}));
    ClientDataConnection link(QStringLiteral("test"), QStringLiteral("127.0.0.1"), server.port(), company, user,
                              password, QStringLiteral("pl"));
    ClientDataConnection::Timing timing;
    timing.tickMs = 10;
    timing.secondMs = 20;
    link.SetTiming(timing);
    link.SetBeepHook([](int, int) {});
    int status = -1;
    link.SetLoginAnswerCallback(
        [&status](int code, const QString &, const QString &, const QString &, const QString &) { status = code; });
    link.Start();
    ASSERT_TRUE(TestEnv::waitFor([&] { return status >= 0; }));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(link.IsSignedIn());
    link.Stop();
}
