// The login answer window shows the server's message; the message is read,
// not typed into: Enter means OK and Tab moves on, each time the window is
// shown (it is made once and shown for every answer).
#include "connection/ui/LoginAnsForm.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const QString kMessage = QStringLiteral("Serwer w wersji testowej.\nKonto ważne do końca miesiąca.");

// Shows the window modally, lets keys reach the focused widget, and returns
// the result of exec() and what the message field held meanwhile.
struct AnswerWindowRun
{
    int result = -1;
    QString textWhileOpen;
    QWidget *focusAfterTab = nullptr;
};

AnswerWindowRun RunAnswerWindow(TLoginAnsForm &form, bool tabFirst)
{
    AnswerWindowRun shown;
    form.LoginMessageEdit->setPlainText(kMessage);
    QTimer::singleShot(0, &form, [&] {
        // The user clicks into the message first, as one does to read it.
        form.LoginMessageEdit->setFocus();
        QWidget *target = form.LoginMessageEdit;
        if (tabFirst) {
            QTest::keyClick(target, Qt::Key_Tab);
            shown.focusAfterTab = QApplication::focusWidget();
            target = shown.focusAfterTab ? shown.focusAfterTab : target;
            form.LoginMessageEdit->setFocus();
            target = form.LoginMessageEdit;
        }
        QTest::keyClicks(target, QStringLiteral("abc"));
        QTest::keyClick(target, Qt::Key_Return);
        shown.textWhileOpen = form.LoginMessageEdit->toPlainText();
        // A window that swallowed Enter is closed here so the test ends.
        if (form.isVisible())
            form.done(-2);
    });
    shown.result = form.exec();
    return shown;
}

} // namespace

TEST(LoginAnswerWindow, MessageIsReadOnlyEnterMeansOkTabMovesOn)
{
    TLoginAnsForm form;
    EXPECT_TRUE(form.LoginMessageEdit->isReadOnly());
    EXPECT_TRUE(form.LoginMessageEdit->tabChangesFocus());
    for (const bool tabFirst : {false, true, false}) {
        const AnswerWindowRun shown = RunAnswerWindow(form, tabFirst);
        EXPECT_EQ(shown.result, QDialog::Accepted) << "tab first: " << tabFirst;
        EXPECT_EQ(shown.textWhileOpen, kMessage) << "tab first: " << tabFirst;
        if (tabFirst) {
            EXPECT_EQ(shown.focusAfterTab, form.OkButton);
        }
    }
}
