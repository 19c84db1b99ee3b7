// The application object keeps exceptions out of the event loop. It is itself
// the process's QApplication, so this test has its own main instead of the
// shared one.
#include "common/Exception.h"
#include "common/ui/OrvelApplication.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class Thrower : public QObject
{
public:
    std::function<void()> action;
    int handled = 0;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        ++handled;
        if (action)
            action();
        return true;
    }
};

TEST(OrvelApplication, ExceptionsBecomeErrorBoxesAndTheLoopGoesOn)
{
    struct Case { const char *legend; std::function<void()> thrower; QString expectedText; };
    const Case cases[] = {
        {"program exception", [] { throw Exception(QString::fromUtf8("Błąd komunikacji z serwerem!")); },
         QString::fromUtf8("Błąd komunikacji z serwerem!")},
        {"conversion error", [] { throw EConvertError(QStringLiteral("TextUtil::ToInt")); },
         QStringLiteral("TextUtil::ToInt")},
        {"standard exception", [] { throw std::runtime_error("not shown"); }, QString()},
        {"anything else", [] { throw 42; }, QString()},
    };
    qApp->setApplicationDisplayName(QStringLiteral("OrvelClient"));
    for (const Case &c : cases) {
        ScriptedPrompt prompt;
        Thrower target;
        target.action = c.thrower;
        QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
        QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
        ASSERT_TRUE(TestEnv::waitFor([&] { return target.handled == 2; }, 2000))
            << c.legend << ": the second event was still delivered";
        ASSERT_EQ(prompt.count(), 2) << c.legend;
        EXPECT_EQ(prompt.last().icon, Prompt::Icon::Error) << c.legend;
        EXPECT_EQ(prompt.last().buttons, Prompt::Buttons::Ok) << c.legend;
        EXPECT_EQ(prompt.last().caption, QStringLiteral("OrvelClient")) << c.legend;
        EXPECT_EQ(prompt.last().text, c.expectedText) << c.legend;
    }
}

TEST(OrvelApplication, TimerSlotThrowingInsideRunningLoop)
{
    // A timer handler that throws while exec() runs: shown, and the loop ends
    // normally later.
    ScriptedPrompt prompt;
    QTimer::singleShot(0, [] { throw Exception(QStringLiteral("boom")); });
    QTimer::singleShot(20, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QCoreApplication::exec(), 7);
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(prompt.last().text, QStringLiteral("boom"));
}

TEST(OrvelApplication, NormalEventsAreUntouched)
{
    ScriptedPrompt prompt;
    Thrower target;
    QEvent e(QEvent::User);
    EXPECT_TRUE(QCoreApplication::sendEvent(&target, &e));
    EXPECT_EQ(target.handled, 1);
    EXPECT_EQ(prompt.count(), 0);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    OrvelApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
