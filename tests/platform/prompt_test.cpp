// The message-box prompt handler: each request becomes a real modal
// QMessageBox with the right icon, buttons, default button and texts, and the
// button pressed comes back as the answer; a box of any text lies within
// its screen.
#include "platform/ui/MessageBoxPrompt.h"
#include "tests/support/LongTexts.h"
#include "tests/support/QtPrinters.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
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

// A box of any text lies within the work area of its screen (800x600 here),
// frame and all, its buttons whole inside it and its text all there to be
// read: a text longer than the screen has room for scrolls. A server's
// refusal told line by line, a file's path of one long word, a long title,
// and a short text, which shows as before.
TEST(MessageBoxPrompt, ABoxOfAnyTextLiesWithinItsScreenWithItsButtonsWhole)
{
    const struct
    {
        const char *legend;
        QString caption;
        QString text;
        bool scrolls;
    } cases[] = {
        {"many lines", QStringLiteral("Błąd"), LongTexts::RefusedPoints(60), true},
        {"a long path", QStringLiteral("Błąd"), LongTexts::SaveFailedAtALongPath(), true},
        {"a long title", LongTexts::LongTitle(), QStringLiteral("Zapisać zmiany?"), false},
        {"a short text", QStringLiteral("Błąd"), QStringLiteral("Nie można utworzyć pliku!"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        Prompt::Request request{Prompt::Icon::Error, Prompt::Buttons::YesNoCancel, c.caption, c.text,
                                Prompt::Answer::Yes};
        request.modeless = true;
        MessageBoxPrompt::show(request);
        QMessageBox *box = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible() && b->text() == c.text)
                box = b;
        ASSERT_NE(box, nullptr);
        QTest::qWait(50);
        const QRect area = box->screen()->availableGeometry();
        EXPECT_TRUE(area.contains(box->frameGeometry()))
            << ::testing::PrintToString(box->frameGeometry()) << " outside " << ::testing::PrintToString(area);
        for (QAbstractButton *button : box->buttons()) {
            const QRect at(button->mapTo(box, QPoint(0, 0)), button->size());
            EXPECT_TRUE(box->rect().contains(at)) << button->text().toStdString() << " at "
                                                  << ::testing::PrintToString(at);
        }
        // The text whole in the label that shows it, the label whole or
        // scrolled to.
        QLabel *text = nullptr;
        for (QLabel *label : box->findChildren<QLabel *>())
            if (label->isVisible() && label->text() == c.text)
                text = label;
        ASSERT_NE(text, nullptr);
        const QScrollArea *scroller = nullptr;
        for (QWidget *w = text->parentWidget(); w && w != box; w = w->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(w))
                scroller = area;
        EXPECT_EQ(scroller != nullptr, c.scrolls);
        if (!scroller) {
            EXPECT_TRUE(box->rect().contains(QRect(text->mapTo(box, QPoint(0, 0)), text->size())));
            if (text->wordWrap())
                EXPECT_GE(text->height(), text->heightForWidth(text->width()));
        }
        box->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

