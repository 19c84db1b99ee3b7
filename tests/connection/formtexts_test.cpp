// The texts of the login, login-answer and progress windows come from the
// language file under their keys. A language file is loaded into the global
// translator here, so this program holds nothing else.
#include "common/Translator.h"
#include "connection/CSConnection.h"
#include "common/ui/TitleWidth.h"
#include "connection/ui/ConnProgressForm.h"
#include "connection/ui/LoginAnsForm.h"
#include "connection/ui/OrvelLoginForm.h"
#include "platform/CodePage.h"
#include "tests/support/ScriptedPrompt.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every key gets the text "<key>!" (so a wrong key shows the default).
const char *const kKeys[] = {
    "OrvelClient*OrvelLoginForm*Caption",
    "OrvelClient*OrvelLoginForm*CompanyL*Caption",
    "OrvelClient*OrvelLoginForm*UserL*Caption",
    "OrvelClient*OrvelLoginForm*PasswdL*Caption",
    "OrvelClient*OrvelLoginForm*CSavePasswd*Caption",
    "OrvelClient*OrvelLoginForm*OkButton*Caption",
    "OrvelClient*OrvelLoginForm*CancelButton*Caption",
    "OrvelClient*LoginAnsForm*Caption",
    "OrvelClient*LoginAnsForm*InfoLabel*Caption",
    "OrvelClient*LoginAnsForm*ServerVersionLabel*Caption",
    "OrvelClient*LoginAnsForm*LoginStatusPanel*Caption",
    "OrvelClient*LoginAnsForm*OkButton*Caption",
    "OrvelClient*ConnProgressForm*Caption",
    "OrvelClient*ConnProgressForm*OperationLabel*Caption",
    "OrvelClient*ConnProgressForm*Label2*Caption",
    "OrvelClient*ConnProgressForm*SpeedLabel*Caption",
    "OrvelClient*ConnProgressForm*Label5*Caption",
    "OrvelClient*ConnProgressForm*ReceivedLabel*Caption",
    "OrvelClient*ConnProgressForm*Label4*Caption",
    "OrvelClient*ConnProgressForm*ExpectedLabel*Caption",
    "OrvelClient*ConnProgressForm*StopB*Caption",
    "OrvelClient*Connection*Error",
    "OrvelClient*Connection*NoServerConnection",
    "OrvelClient*Connection*ServerConnError",
    "OrvelClient*Connection*Comapany",
    "OrvelClient*Connection*Operator",
    "OrvelClient*Connection*Status",
    "OrvelClient*Connection*False3",
    "OrvelClient*Connection*Description",
};

// Builds the text expected for a key. Both the file writer and every check call it, so a check
// fails only when a form reads the wrong key or falls back to its default, e.g. t("A*B") gives
// "A*B!".
QString t(const char *key)
{
    return QString::fromLatin1(key) + QLatin1Char('!');
}

class FormTexts : public ::testing::Test
{
protected:
    // Runs once before the suite's tests and loads the language file into the global translator,
    // so every form built in the tests below reads its captions from it.
    static void SetUpTestSuite()
    {
        // Static, so the directory and the file in it stay until the program ends, not just until
        // this function returns.
        static QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("xx.lng"));
        QFile file(path);
        // A failed ASSERT here returns from the setup at once, and the translator is left without
        // the file.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Writes one CP1250 line per key in the form "key := key!" with a CRLF ending, e.g.
        // "OrvelClient*Connection*Error := OrvelClient*Connection*Error!".
        for (const char *key : kKeys)
            file.write(CodePage::toCp1250(QString::fromLatin1(key) + QStringLiteral(" := ") + t(key)) + "\r\n");
        file.close();
        ASSERT_TRUE(LoadLanguageFile(path));
    }
};

} // namespace

// Constructing the form is enough: its title, labels, check box and buttons already hold the
// translated texts.
TEST_F(FormTexts, LoginWindow)
{
    TOrvelLoginForm f;
    EXPECT_EQ(f.windowTitle(), t("OrvelClient*OrvelLoginForm*Caption"));
    EXPECT_EQ(f.CompanyL->text(), t("OrvelClient*OrvelLoginForm*CompanyL*Caption"));
    EXPECT_EQ(f.UserL->text(), t("OrvelClient*OrvelLoginForm*UserL*Caption"));
    EXPECT_EQ(f.PasswdL->text(), t("OrvelClient*OrvelLoginForm*PasswdL*Caption"));
    EXPECT_EQ(f.CSavePasswd->text(), t("OrvelClient*OrvelLoginForm*CSavePasswd*Caption"));
    EXPECT_EQ(f.OkButton->text(), t("OrvelClient*OrvelLoginForm*OkButton*Caption"));
    EXPECT_EQ(f.CancelButton->text(), t("OrvelClient*OrvelLoginForm*CancelButton*Caption"));
    // A key that is in the file gives the file's text, not the default "x".
    EXPECT_EQ(TranslatedText(QStringLiteral("OrvelClient*OrvelLoginForm*Caption"), QStringLiteral("x")),
              t("OrvelClient*OrvelLoginForm*Caption"));
    // A key missing from the file gives back the default unchanged, including its non-ASCII
    // letter.
    EXPECT_EQ(TranslatedText(QStringLiteral("no such key"), QStringLiteral("Domyślny")), QStringLiteral("Domyślny"));
}

TEST_F(FormTexts, LoginAnswerWindow)
{
    TLoginAnsForm f;
    EXPECT_EQ(f.windowTitle(), t("OrvelClient*LoginAnsForm*Caption"));
    EXPECT_EQ(f.InfoLabel->text(), t("OrvelClient*LoginAnsForm*InfoLabel*Caption"));
    EXPECT_EQ(f.ServerVersionLabel->text(), t("OrvelClient*LoginAnsForm*ServerVersionLabel*Caption"));
    EXPECT_EQ(f.LoginStatusPanel->text(), t("OrvelClient*LoginAnsForm*LoginStatusPanel*Caption"));
    EXPECT_EQ(f.OkButton->text(), t("OrvelClient*LoginAnsForm*OkButton*Caption"));
}

TEST_F(FormTexts, ProgressWindow)
{
    // Covers the generic LabelN names as well as the named labels, each under its own key.
    TConnProgressForm f;
    EXPECT_EQ(f.windowTitle(), t("OrvelClient*ConnProgressForm*Caption"));
    EXPECT_EQ(f.OperationLabel->text(), t("OrvelClient*ConnProgressForm*OperationLabel*Caption"));
    EXPECT_EQ(f.Label2->text(), t("OrvelClient*ConnProgressForm*Label2*Caption"));
    EXPECT_EQ(f.SpeedLabel->text(), t("OrvelClient*ConnProgressForm*SpeedLabel*Caption"));
    EXPECT_EQ(f.Label5->text(), t("OrvelClient*ConnProgressForm*Label5*Caption"));
    EXPECT_EQ(f.ReceivedLabel->text(), t("OrvelClient*ConnProgressForm*ReceivedLabel*Caption"));
    EXPECT_EQ(f.Label4->text(), t("OrvelClient*ConnProgressForm*Label4*Caption"));
    EXPECT_EQ(f.ExpectedLabel->text(), t("OrvelClient*ConnProgressForm*ExpectedLabel*Caption"));
    EXPECT_EQ(f.StopB->text(), t("OrvelClient*ConnProgressForm*StopB*Caption"));
    // The design's size, wider only as far as the (long) title needs.
    EXPECT_EQ(f.size(), QSize(std::max(437, TitleWidth::Needed(f)), 260));
}

TEST_F(FormTexts, ConnectionMessagesAndAlarmDescription)
{
    // Collects the message requests made by the two calls below, which these checks then inspect.
    ScriptedPrompt prompt;
    CSConnection::ShowNotSignedIn();
    CSConnection::ShowCommunicationError();
    // ASSERT rather than EXPECT, so the indexing into requests() below stays in range.
    ASSERT_EQ(prompt.count(), 2);
    // Only the first request's caption is checked; both requests have their text checked.
    EXPECT_EQ(prompt.requests()[0].caption, t("OrvelClient*Connection*Error"));
    EXPECT_EQ(prompt.requests()[0].text, t("OrvelClient*Connection*NoServerConnection"));
    EXPECT_EQ(prompt.requests()[1].text, t("OrvelClient*Connection*ServerConnError"));
    // Traced with F, U, X and FALSE3, the description lists company, operator, status and
    // description in that order, each as "translated label: value" followed by a blank line.
    // FALSE3 is shown as the False3 key's text, and TEXT appears last although it comes before
    // STATUS in the input.
    EXPECT_EQ(CSConnection::AlarmDescriptionText("<DATA><COMPANY>F</COMPANY><USER>U</USER><TEXT>X</TEXT>"
                                                 "<STATUS>FALSE3</STATUS></DATA>"),
              t("OrvelClient*Connection*Comapany") + QStringLiteral(": F\n\n") + t("OrvelClient*Connection*Operator")
                  + QStringLiteral(": U\n\n") + t("OrvelClient*Connection*Status") + QStringLiteral(": ")
                  + t("OrvelClient*Connection*False3") + QStringLiteral("\n\n")
                  + t("OrvelClient*Connection*Description") + QStringLiteral(": X\n\n"));
}
