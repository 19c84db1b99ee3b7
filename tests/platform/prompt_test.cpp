// The message-box prompt handler: each request becomes a real modal
// QMessageBox with the right icon, buttons, default button and texts, and the
// button pressed comes back as the answer.
#include "platform/ui/MessageBoxPrompt.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct Seen
{
    bool found = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QString title, text;
};

// Waits for the modal box, records it and presses `press` (or Escape when
// press is NoButton).
void answerNextBox(Seen &seen, QMessageBox::StandardButton press)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, &seen, press] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll->stop();
        poll->deleteLater();
        seen.found = true;
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        seen.defaultButton = box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton;
        seen.title = box->windowTitle();
        seen.text = box->text();
        if (press == QMessageBox::NoButton)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->button(press)->click();
    });
    poll->start(5);
}

TEST(MessageBoxPrompt, ShowsRequestAsModalBoxAndReturnsPressedButton)
{
    using P = Prompt::Answer;
    struct Case
    {
        Prompt::Icon icon;
        Prompt::Buttons buttons;
        P defaultAnswer;
        QMessageBox::StandardButton press;
        QMessageBox::Icon expectedIcon;
        QMessageBox::StandardButtons expectedButtons;
        QMessageBox::StandardButton expectedDefault;
        P expectedAnswer;
    };
    const Case cases[] = {
        {Prompt::Icon::Error, Prompt::Buttons::Ok, P::Ok, QMessageBox::Ok, QMessageBox::Critical,
         QMessageBox::Ok, QMessageBox::Ok, P::Ok},
        {Prompt::Icon::Warning, Prompt::Buttons::Ok, P::Ok, QMessageBox::NoButton, QMessageBox::Warning,
         QMessageBox::Ok, QMessageBox::Ok, P::Ok},
        {Prompt::Icon::Question, Prompt::Buttons::YesNo, P::No, QMessageBox::Yes, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No, QMessageBox::No, P::Yes},
        {Prompt::Icon::Question, Prompt::Buttons::YesNo, P::Yes, QMessageBox::NoButton, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, P::No},
        {Prompt::Icon::Information, Prompt::Buttons::YesNoCancel, P::Cancel, QMessageBox::No,
         QMessageBox::Information, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel,
         P::No},
        {Prompt::Icon::None, Prompt::Buttons::OkCancel, P::Ok, QMessageBox::Cancel, QMessageBox::NoIcon,
         QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, P::Cancel},
    };
    for (const Case &c : cases) {
        Seen seen;
        answerNextBox(seen, c.press);
        const P answer = MessageBoxPrompt::show(
            {c.icon, c.buttons, QStringLiteral("Pytanie"), QString::fromUtf8("Zapisać zmiany?"), c.defaultAnswer});
        ASSERT_TRUE(seen.found);
        EXPECT_EQ(seen.icon, c.expectedIcon);
        EXPECT_EQ(seen.buttons, c.expectedButtons);
        EXPECT_EQ(seen.defaultButton, c.expectedDefault);
        EXPECT_EQ(seen.title, QStringLiteral("Pytanie"));
        EXPECT_EQ(seen.text, QString::fromUtf8("Zapisać zmiany?"));
        EXPECT_EQ(answer, c.expectedAnswer);
    }
}

TEST(MessageBoxPrompt, InstallRoutesPromptServiceToBoxes)
{
    const Prompt::Handler previous = MessageBoxPrompt::install();
    Seen seen;
    answerNextBox(seen, QMessageBox::Yes);
    EXPECT_TRUE(Prompt::askYesNo(QStringLiteral("Pytanie"), QStringLiteral("Dalej?"), true));
    EXPECT_TRUE(seen.found);
    EXPECT_EQ(seen.defaultButton, QMessageBox::No);
    Prompt::setHandler(previous);
}

} // namespace

// A modeless request (what goes wrong inside the live feed) comes back at
// once with its default answer; its box stays open beside the program, not
// modal, and goes when it is closed.
TEST(MessageBoxPrompt, AModelessRequestReturnsAtOnceAndLeavesItsBoxOpen)
{
    Prompt::Request request{Prompt::Icon::Warning, Prompt::Buttons::Ok, QStringLiteral("Uwaga"),
                            QStringLiteral("Nie można utworzyć pliku!"), Prompt::Answer::Ok};
    request.modeless = true;
    EXPECT_EQ(MessageBoxPrompt::show(request), Prompt::Answer::Ok);
    QMessageBox *shown = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (box && box->isVisible() && box->text() == request.text)
            shown = box;
    }
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(shown->icon(), QMessageBox::Warning);
    QPointer<QMessageBox> watched(shown);
    shown->button(QMessageBox::Ok)->click();
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
}
