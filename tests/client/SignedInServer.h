#pragma once
// A fake monitoring server for one test and the client's one global
// connection signed in to it, plus a helper that acts on a modal dialog once
// it is open (the code under test runs its dialogs with exec()).
#include "connection/CSConnection.h"
#include "tests/support/FakeServer.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

class SignedInServer : public ::testing::Test
{
protected:
    // Starts the server with these extra options (no pushes unless asked)
    // and signs the global connection in to it.
    bool SignIn(QStringList options = {})
    {
        if (!StartServer(std::move(options)))
            return false;
        CSConnection *c = CSConnection::Instance();
        if (!c)
            c = CSConnection::CreateInstance(QStringLiteral("test"), QStringLiteral("127.0.0.1"), m_server.port(),
                                             QStringLiteral("demo"), QStringLiteral("dispatcher"),
                                             QStringLiteral("demo"), QStringLiteral("pl"));
        c->Stop();
        c->SetServer(QStringLiteral("127.0.0.1"), m_server.port());
        FastLink(*c);
        c->Start();
        return TestEnv::waitFor([c] { return c->IsSignedIn(); });
    }

    // Starts the server with these extra options (no pushes unless asked).
    bool StartServer(QStringList options = {})
    {
        if (!options.contains(QStringLiteral("--push-interval")))
            options << QStringLiteral("--push-interval") << QStringLiteral("0");
        return m_server.start(options);
    }

    // One link second is 20 ms: a dropped link comes back quickly. No beeps.
    static void FastLink(CSConnection &c)
    {
        ClientDataConnection::Timing t;
        t.tickMs = 10;
        t.secondMs = 20;
        c.SetTiming(t);
        c.SetBeepHook([](int, int) {});
    }

    void TearDown() override
    {
        if (CSConnection *c = CSConnection::Instance())
            c->Stop();
    }

    static CSConnection &Connection() { return *CSConnection::Instance(); }

    TestEnv::RegistrySandbox m_registry;
    FakeServer m_server;
    ScriptedPrompt m_prompt;
};

// Calls action with the first modal dialog of type T that opens from now on
// (from the event loop of that dialog's exec). When none opens within the
// time-out the test fails and whatever modal window is open is closed, so a
// wrong path never hangs the run. The returned flag tells whether it ran.
template <typename T>
std::shared_ptr<bool> OnModal(std::function<void(T *)> action, int timeoutMs = 5000)
{
    auto ran = std::make_shared<bool>(false);
    auto *timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, action, timeoutMs, ran] {
        QWidget *modal = QApplication::activeModalWidget();
        if (T *dialog = dynamic_cast<T *>(modal)) {
            timer->stop();
            timer->deleteLater();
            *ran = true;
            action(dialog);
        } else if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "the expected dialog did not open";
            if (modal)
                modal->close();
        }
    });
    timer->start();
    return ran;
}

// Calls up with the first modal dialog of type T that opens from now on, in
// its run, and closes it afterwards as its close box does (a window that
// lets nothing close it is left to its command).
template <typename T>
std::shared_ptr<bool> UpWhenModal(const std::function<void(QWidget &)> &up, int timeoutMs = 20000)
{
    return OnModal<T>(
        [up](T *dialog) {
            up(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        },
        timeoutMs);
}
