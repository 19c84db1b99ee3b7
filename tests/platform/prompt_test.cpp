// The message-box prompt handler: each request becomes a real modal
// QMessageBox with the right icon, buttons, default button and texts, and the
// button pressed comes back as the answer; a box of any text lies within
// its screen.
#include "platform/ui/MessageBoxPrompt.h"
#include "tests/support/BoxTexts.h"
#include "tests/support/LongTexts.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QFontMetrics>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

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


// Where a line of a box's text may end though no blank is there: a run
// wider than the limit (a file's path) after each of its slashes, and
// inside a name still wider, between any two characters, never inside
// one (an accent, a character of two code units). Texts of short runs
// and the slashes of a short path are left as they are; a run as wide as
// the limit is short, one a character wider is not.
TEST(MessageBoxPrompt, ALongRunMayEndALineAfterItsSlashesAndInsideANameTooWide)
{
    const QFontMetrics fm(QApplication::font());
    const int limit = fm.horizontalAdvance(QStringLiteral("/home/dyspozytor/obiekty"));
    const QChar b = MessageBoxPrompt::Break;
    // The characters of a text, a place for a line to end between each two.
    const auto spread = [b](const QString &text) {
        QString out;
        for (const QChar c : text) {
            if (!out.isEmpty())
                out += b;
            out += c;
        }
        return out;
    };
    const QString name = LongTexts::LongName(60);
    const QString accented = QStringLiteral("e\u0301").repeated(40);
    const QString faces = QStringLiteral("\U0001F600").repeated(30);
    QString accentedSpread, facesSpread;
    for (int i = 0; i < 40; ++i)
        accentedSpread += (i ? QString(b) : QString()) + QStringLiteral("e\u0301");
    for (int i = 0; i < 30; ++i)
        facesSpread += (i ? QString(b) : QString()) + QStringLiteral("\U0001F600");
    QString asWide = QStringLiteral("/home/dyspozytor/obiekty");
    const struct
    {
        const char *legend;
        QString text;
        QString expected;
    } cases[] = {
        {"a question", QStringLiteral("Zapisać zmiany?"), QStringLiteral("Zapisać zmiany?")},
        {"a short path", QStringLiteral("Nie można zapisać /home/a/b.xml"), QStringLiteral("Nie można zapisać /home/a/b.xml")},
        {"a run as wide as the limit", asWide, asWide},
        {"a run a character wider", asWide + QLatin1Char('s'),
         QStringLiteral("/%1home/%1dyspozytor/%1obiektys").arg(b)},
        {"a long path of short names", QStringLiteral("/home/dyspozytor/obiekty/uzytkownika/pushpins.xml"),
         QStringLiteral("/%1home/%1dyspozytor/%1obiekty/%1uzytkownika/%1pushpins.xml").arg(b)},
        {"a path of one long name, among words",
         QStringLiteral("Nie można zapisać pliku /home/") + name + QStringLiteral("/p.xml: Brak uprawnień"),
         QStringLiteral("Nie można zapisać pliku /%1home/%1").arg(b) + spread(name + QLatin1Char('/')) + b
             + QStringLiteral("p.xml: Brak uprawnień")},
        {"a path with backslashes", QStringLiteral("C:\\Users\\dyspozytor\\obiekty\\uzytkownika\\pins.xml"),
         QStringLiteral("C:\\%1Users\\%1dyspozytor\\%1obiekty\\%1uzytkownika\\%1pins.xml").arg(b)},
        {"lines of their own", QStringLiteral("Błąd\n") + name, QStringLiteral("Błąd\n") + spread(name)},
        {"accented letters of two characters", accented, accentedSpread},
        {"characters of two code units", faces, facesSpread},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        EXPECT_EQ(MessageBoxPrompt::Breakable(c.text, fm, limit), c.expected);
    }
}

// A box of any text lies within the work area of its screen (800x600 here),
// frame and all, its buttons whole inside it and its text all there to be
// read: a long name (a file's path) wrapped, never cut at the side nor
// scrolled sideways; a text longer than the screen has room for scrolls,
// down. A server's refusal told line by line, a file's path of one long
// word, a path of one long name before a question, a long title, and a
// short text, which shows as before.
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
        {"a long path", QStringLiteral("Błąd"), LongTexts::SaveFailedAtALongPath(), false},
        {"a path of one long name before a question", QString(),
         QStringLiteral("Nie można zapisać obiektów użytkownika do pliku ")
             + LongTexts::PathWithALongName(200, QStringLiteral("pushpins.xml"))
             + QStringLiteral("\n\nPozostawić program otwarty, aby spróbować zapisać je ponownie?"),
         false},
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
        // scrolled to, down only.
        QLabel *text = BoxTexts::ShownLabel(*box, c.text);
        ASSERT_NE(text, nullptr);
        const QScrollArea *scroller = BoxTexts::ScrollerOf(*text, *box);
        EXPECT_EQ(scroller != nullptr, c.scrolls);
        EXPECT_EQ(BoxTexts::Cuts(*text, scroller != nullptr), QStringList());
        if (scroller) {
            EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible()) << "a text scrolled sideways";
            EXPECT_LE(text->width(), scroller->viewport()->width());
        } else {
            EXPECT_TRUE(box->rect().contains(QRect(text->mapTo(box, QPoint(0, 0)), text->size())));
        }
        box->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A question with a detail (a file's path and the system's reason, a
// server's answer): the question stands above the detail, whole and in
// view with the buttons, however long the detail; a detail larger than
// the room left scrolls, down only, and a path in it is wrapped.
TEST(MessageBoxPrompt, AQuestionStaysInViewAboveItsDetail)
{
    const QString question = QStringLiteral("Nie można zapisać obiektów użytkownika. Pozostawić program otwarty, aby "
                                            "spróbować zapisać je ponownie? Zamknięcie go teraz utraci zmiany "
                                            "obiektów użytkownika.");
    const struct
    {
        const char *legend;
        QString detail;
        bool scrolls;
    } cases[] = {
        {"a path of one long name", LongTexts::PathWithALongName(200, QStringLiteral("pushpins.xml"))
                                        + QStringLiteral(": Brak uprawnień"),
         false},
        {"a server's answer of many lines", LongTexts::RefusedPoints(80), true},
        {"many paths of long names",
         (LongTexts::PathWithALongName(200, QStringLiteral("pushpins.xml")) + QLatin1Char('\n')).repeated(12), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        Prompt::Request request{Prompt::Icon::Error, Prompt::Buttons::YesNo, QString(), question, Prompt::Answer::Yes};
        request.detail = c.detail;
        request.modeless = true;
        MessageBoxPrompt::show(request);
        QMessageBox *box = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible() && b->text() == question)
                box = b;
        ASSERT_NE(box, nullptr);
        QTest::qWait(50);
        EXPECT_EQ(box->informativeText(), c.detail);
        const QRect area = box->screen()->availableGeometry();
        EXPECT_TRUE(area.contains(box->frameGeometry()))
            << ::testing::PrintToString(box->frameGeometry()) << " outside " << ::testing::PrintToString(area);
        QLabel *text = BoxTexts::ShownLabel(*box, question);
        QLabel *detail = BoxTexts::ShownLabel(*box, c.detail);
        ASSERT_NE(text, nullptr);
        ASSERT_NE(detail, nullptr);
        EXPECT_EQ(BoxTexts::ScrollerOf(*text, *box), nullptr) << "the question scrolls";
        const QRect textAt(text->mapTo(box, QPoint(0, 0)), text->size());
        EXPECT_TRUE(box->rect().contains(textAt)) << ::testing::PrintToString(textAt);
        EXPECT_EQ(BoxTexts::Cuts(*text, false), QStringList());
        EXPECT_LT(textAt.top(), detail->mapTo(box, QPoint(0, 0)).y()) << "the question below its detail";
        const QScrollArea *scroller = BoxTexts::ScrollerOf(*detail, *box);
        EXPECT_EQ(scroller != nullptr, c.scrolls);
        EXPECT_EQ(BoxTexts::Cuts(*detail, scroller != nullptr), QStringList());
        if (scroller)
            EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible()) << "a detail scrolled sideways";
        for (QAbstractButton *button : box->buttons()) {
            const QRect at(button->mapTo(box, QPoint(0, 0)), button->size());
            EXPECT_TRUE(box->rect().contains(at)) << button->text().toStdString();
        }
        box->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A box that does not wait tells its maker what became of it: opened with
// the box as it is made, closed with the button the user pressed once he
// has closed it; a box its maker takes back (hidden and deleted) is not
// closed by the user.
TEST(MessageBoxPrompt, AModelessBoxTellsWhenTheUserHasClosedIt)
{
    const struct
    {
        const char *legend;
        Prompt::Buttons buttons;
        std::function<void(QMessageBox &)> end;
        QList<Prompt::Answer> closed;
    } cases[] = {
        {"OK pressed", Prompt::Buttons::Ok, [](QMessageBox &box) { box.button(QMessageBox::Ok)->click(); },
         {Prompt::Answer::Ok}},
        {"Escape", Prompt::Buttons::Ok, [](QMessageBox &box) { QTest::keyClick(&box, Qt::Key_Escape); },
         {Prompt::Answer::Ok}},
        {"No pressed", Prompt::Buttons::YesNo, [](QMessageBox &box) { box.button(QMessageBox::No)->click(); },
         {Prompt::Answer::No}},
        {"taken back", Prompt::Buttons::Ok,
         [](QMessageBox &box) {
             box.hide();
             box.deleteLater();
         },
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        QObject *opened = nullptr;
        QList<Prompt::Answer> closed;
        Prompt::Request request{Prompt::Icon::Error, c.buttons, QStringLiteral("Błąd"),
                                QStringLiteral("Nie udało się zapisać ustawień programu."), Prompt::Answer::Ok};
        request.modeless = true;
        request.opened = [&](QObject *box) { opened = box; };
        request.closed = [&](Prompt::Answer answer) { closed << answer; };
        EXPECT_EQ(MessageBoxPrompt::show(request), Prompt::Answer::Ok);
        auto *box = qobject_cast<QMessageBox *>(opened);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        EXPECT_TRUE(closed.isEmpty()) << "closed before the user closed it";
        QPointer<QMessageBox> watched(box);
        c.end(*box);
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(watched.isNull());
        EXPECT_EQ(closed, c.closed);
    }
}

// A box that does not wait shows once the window it speaks for is up and
// takes input: at once over a window on the screen (a dialog that waits
// among them: the window is that dialog), after a modal dialog that waits
// before the window (one opened from it, or another) has gone; over a
// window that is not shown, at once.
TEST(MessageBoxPrompt, AModelessBoxShowsOnceItsWindowTakesInput)
{
    enum class Window { Hidden, Shown, ModalItself, UnderItsDialog, UnderAnotherModal };
    const struct
    {
        const char *legend;
        Window window;
        bool whileModal; // shown while the modal dialog is still up
    } cases[] = {
        {"a window not shown", Window::Hidden, true},
        {"a window on the screen", Window::Shown, true},
        {"a dialog that waits, speaking for itself", Window::ModalItself, true},
        {"a window under a dialog opened from it", Window::UnderItsDialog, false},
        {"a window under another program window's dialog", Window::UnderAnotherModal, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        QWidget main;
        QWidget other;
        if (c.window != Window::Hidden) {
            main.show();
            other.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        }
        QDialog dialog(c.window == Window::UnderAnotherModal ? &other : &main);
        QWidget *owner = c.window == Window::ModalItself ? static_cast<QWidget *>(&dialog) : &main;
        QPointer<QMessageBox> box;
        bool upWhileModal = false;
        const auto make = [&] {
            Prompt::Request request{Prompt::Icon::Warning, Prompt::Buttons::Ok, QString(),
                                    QStringLiteral("Nie można utworzyć pliku!"), Prompt::Answer::Ok};
            request.modeless = true;
            request.owner = owner;
            MessageBoxPrompt::show(request);
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *made = qobject_cast<QMessageBox *>(w); made && made->text() == request.text)
                    box = made;
            QTest::qWait(100);
            upWhileModal = box && box->isVisible();
            dialog.accept();
        };
        if (c.window == Window::Hidden || c.window == Window::Shown) {
            // No dialog waits.
            make();
        } else {
            QTimer::singleShot(0, &dialog, make);
            dialog.exec();
        }
        ASSERT_FALSE(box.isNull());
        EXPECT_EQ(upWhileModal, c.whileModal);
        EXPECT_TRUE(TestEnv::waitFor([&] { return box && box->isVisible(); }, 2000)) << "never shown";
        if (box)
            box->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
