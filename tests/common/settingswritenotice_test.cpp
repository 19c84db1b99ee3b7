// The notice that the settings cannot be saved, with the program's own
// message boxes over a window of its own and a settings folder that cannot
// be written: the first failure is shown once, in a box that does not
// wait, where the window may take it; it counts as told once the user has
// closed that box. A box left open (unread) is told again as the window
// closes, in a box that waits, in its place; a failure held back while the
// window could not take it comes when it can, without an event of the
// window's to bring it.
#include "common/SettingsWriteNotice.h"
#include "common/WinRegistry.h"
#include "platform/Prompt.h"
#include "platform/ui/MessageBoxPrompt.h"
#include "tests/support/TestEnv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <sys/stat.h>

namespace settingswritenotice_test {

const QString Key = QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelClient");

// Each box the program shows, as the program shows it (MessageBoxPrompt),
// noted with whether it waits; a box that waits is answered with OK as
// soon as it is up.
class Boxes
{
public:
    Boxes()
    {
        m_previous = Prompt::setHandler([this](const Prompt::Request &r) {
            shown << r;
            if (!r.modeless)
                QTimer::singleShot(0, [] {
                    if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                        box->button(QMessageBox::Ok)->click();
                });
            return MessageBoxPrompt::show(r);
        });
    }
    ~Boxes() { Prompt::setHandler(std::move(m_previous)); }
    Boxes(const Boxes &) = delete;
    Boxes &operator=(const Boxes &) = delete;

    // The open box that does not wait, showing text; none.
    static QMessageBox *Open(const QString &text)
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible() && box->text() == text)
                return box;
        return nullptr;
    }

    QList<Prompt::Request> shown;

private:
    Prompt::Handler m_previous;
};

// A settings write that fails: the settings' folder is read-only while it
// is made.
bool FailedWrite(const QString &folder, const QString &value)
{
    ::chmod(QFile::encodeName(folder).constData(), 0555);
    const bool written = WinRegistry::WriteString(Key, QStringLiteral("ObjPanelWidth"), value);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    return !written;
}

} // namespace settingswritenotice_test

TEST(SettingsWriteNotice, ToldOnceTheUserHasClosedItsBoxElseAgainInABoxThatWaits)
{
    using namespace settingswritenotice_test;
    const struct
    {
        const char *legend;
        // The user closes the box that does not wait before the end.
        bool closed;
        // A second write fails after the box was shown.
        bool again;
        // Boxes expected: does each wait.
        QList<bool> waits;
    } cases[] = {
        {"closed by the user", true, false, {false}},
        {"closed by the user, a later write failing too", true, true, {false}},
        {"left open", false, false, {false, true}},
        {"left open, a later write failing too", false, true, {false, true}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        TestEnv::RegistrySandbox registry;
        Boxes boxes;
        QWidget window;
        window.setWindowTitle(QStringLiteral("OrvelClient"));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto notice = std::make_unique<SettingsWriteNotice>(&window);
        ASSERT_TRUE(FailedWrite(registry.path(), QStringLiteral("200")));
        ASSERT_TRUE(TestEnv::waitFor([&] { return boxes.shown.size() == 1; }, 2000));
        const QString text = boxes.shown.first().text;
        EXPECT_TRUE(boxes.shown.first().modeless);
        QPointer<QMessageBox> open = Boxes::Open(text);
        ASSERT_FALSE(open.isNull());
        EXPECT_FALSE(notice->Told()) << "told before the user closed its box";
        if (c.closed) {
            open->button(QMessageBox::Ok)->click();
            EXPECT_TRUE(TestEnv::waitFor([&] { return notice->Told(); }, 2000));
        }
        if (c.again) {
            ASSERT_TRUE(FailedWrite(registry.path(), QStringLiteral("300")));
            QTest::qWait(2 * SettingsWriteNotice::RetryMs);
        }
        notice->TellBeforeEnd();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<bool> waits;
        for (const Prompt::Request &r : boxes.shown) {
            waits << !r.modeless;
            EXPECT_EQ(r.text, text);
        }
        EXPECT_EQ(waits, c.waits);
        EXPECT_TRUE(notice->Told());
        EXPECT_TRUE(open.isNull()) << "the box that does not wait still there";
        // The end tells nothing more.
        notice->TellBeforeEnd();
        EXPECT_EQ(boxes.shown.size(), c.waits.size());
        notice.reset();
    }
}

// A failure while the window cannot take a box (not shown yet, a modal
// window before it) is held back and shown once it can, asked again
// without any event of the window's; one that comes only as the window
// closes is told then, in a box that waits.
TEST(SettingsWriteNotice, AFailureHeldBackIsShownOnceTheWindowCanTakeIt)
{
    using namespace settingswritenotice_test;
    TestEnv::RegistrySandbox registry;
    Boxes boxes;
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    SettingsWriteNotice notice(&window);
    bool canTell = false;
    notice.SetWhenToTell([&] { return canTell; });
    ASSERT_TRUE(FailedWrite(registry.path(), QStringLiteral("200")));
    QTest::qWait(3 * SettingsWriteNotice::RetryMs);
    EXPECT_TRUE(boxes.shown.isEmpty()) << "shown while the window could not take it";
    canTell = true;
    // Asked again by its own timer: no event of the window's is needed.
    ASSERT_TRUE(TestEnv::waitFor([&] { return boxes.shown.size() == 1; }, 20 * SettingsWriteNotice::RetryMs));
    EXPECT_TRUE(boxes.shown.first().modeless);
    Boxes::Open(boxes.shown.first().text)->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(TestEnv::waitFor([&] { return notice.Told(); }, 2000));

    // Held back until the end.
    TestEnv::RegistrySandbox other;
    Boxes atTheEnd;
    QWidget second;
    second.show();
    SettingsWriteNotice late(&second);
    late.SetWhenToTell([] { return false; });
    ASSERT_TRUE(FailedWrite(other.path(), QStringLiteral("200")));
    QTest::qWait(2 * SettingsWriteNotice::RetryMs);
    EXPECT_TRUE(atTheEnd.shown.isEmpty());
    late.TellBeforeEnd();
    ASSERT_EQ(atTheEnd.shown.size(), 1);
    EXPECT_FALSE(atTheEnd.shown.first().modeless);
    EXPECT_TRUE(late.Told());
}
