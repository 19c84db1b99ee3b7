#pragma once
// The translation download against the stand-in download server
// (tools/translation_server) run as a real process on loopback, and the
// settings form clicked into a download while the test acts during its wait.
#include "common/WinRegistry.h"
#include "config/ConfigKeys.h"
#include "config/OrvelConfigDlg.h"
#include "connection/WaitNest.h"
#include "connection/ui/ConnProgressForm.h"
#include "tests/support/PythonPeer.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

// The download server over a folder of published files.
class TranslationServer : public PythonPeer
{
public:
    explicit TranslationServer(QStringList options = {})
        : PythonPeer(QStringLiteral("tools/translation_server/translation_server.py"))
        , m_options(std::move(options))
    {
        QDir().mkpath(root());
    }
    QString root() const { return scratch() + QStringLiteral("/published"); }
    // False when the file could not be written.
    [[nodiscard]] bool publish(const QString &relative, const QByteArray &bytes)
    {
        const QString path = root() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    bool start() { return PythonPeer::start(QStringList{QStringLiteral("--root"), root()} + m_options); }

    // A server whose download lasts some seconds: "lang\orvelclient_en.trs"
    // comes at once, "lang\orvelclient_xx.trs" without end, until the
    // download's size limit cuts it off (or Stop ends it).
    static QStringList SlowSecondFile()
    {
        return {QStringLiteral("--endless"), QStringLiteral("lang\\orvelclient_xx.trs")};
    }
    [[nodiscard]] bool PublishSlowSecondFile()
    {
        return publish(QStringLiteral("lang/orvelclient_en.trs"), "en") &&
               publish(QStringLiteral("lang/orvelclient_xx.trs"), "placeholder");
    }

    // Whether a request for a path that ends with end has come.
    bool Asked(const QString &end) const
    {
        for (const QJsonObject &r : requests())
            if (r.value(QStringLiteral("path")).toString().endsWith(end))
                return true;
        return false;
    }

    // The client key points the settings program at this server and at the
    // installation folder.
    void SetForTheForm(const QString &installDir) const
    {
        WinRegistry::WriteString(ConfigKeys::ClientKey, QStringLiteral("InstallDir"), installDir);
        WinRegistry::WriteString(ConfigKeys::ClientKey, QStringLiteral("TranslationServer"), host());
    }

private:
    QStringList m_options;
};

// The progress window on screen, null when none is.
inline TConnProgressForm *ShownProgressWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *progress = qobject_cast<TConnProgressForm *>(window); progress && progress->isVisible())
            return progress;
    return nullptr;
}

// Looks at the progress window every interval ms while a download runs, from
// the look after the server was asked for the file whose path ends with end:
// take gets the window on screen and the milliseconds since that look.
class ProgressSampler
{
public:
    ProgressSampler(const TranslationServer &server, QString end, int interval,
                    std::function<void(TConnProgressForm &window, qint64 ms)> take)
    {
        m_timer.setInterval(interval);
        QObject::connect(&m_timer, &QTimer::timeout, [this, &server, end = std::move(end), take = std::move(take)] {
            TConnProgressForm *window = ShownProgressWindow();
            if (!window)
                return;
            if (!m_sinceAsked.isValid()) {
                if (server.Asked(end))
                    m_sinceAsked.start();
                return;
            }
            take(*window, m_sinceAsked.elapsed());
        });
    }

    void Start() { m_timer.start(); }
    void Stop() { m_timer.stop(); }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceAsked;
};

// What a click on the download button did.
struct DownloadClick
{
    bool handlerReturned = false;
    // duringWait ran while the download waited.
    bool calledDuringWait = false;
    // The form was on screen when the handler returned.
    bool visibleAfterHandler = false;
};

// A settings form on screen whose download will take seconds (the second
// file comes without end), with an installation folder of its own, and how
// often the form was closed.
class SlowDownloadForm
{
public:
    // Starts the server and shows the form; false when either fails.
    bool Open()
    {
        if (!server.PublishSlowSecondFile() || !server.start())
            return false;
        server.SetForTheForm(installation.path());
        form = std::make_unique<TAlarmConfigForm>();
        QObject::connect(form.get(), &QDialog::finished, form.get(), [this] { ++closings; });
        form->show();
        return QTest::qWaitForWindowExposed(form.get());
    }

    QTemporaryDir installation;
    TranslationServer server{TranslationServer::SlowSecondFile()};
    std::unique_ptr<TAlarmConfigForm> form;
    int closings = 0;
};

// Clicks the form's download button from the event loop, as a user's click
// comes, and runs duringWait once, from the event loop the download waits
// in; returns once the click's handler has returned.
inline DownloadClick ClickDownload(TAlarmConfigForm &form, const std::function<void()> &duringWait,
                                   int timeoutMs = 30000)
{
    // Shared with the click, which may outlive a wait that timed out.
    const auto click = std::make_shared<DownloadClick>();
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (WaitNest::Depth() == 0)
            return;
        poll.stop();
        click->calledDuringWait = true;
        duringWait();
    });
    poll.start();
    QTimer::singleShot(0, &form, [&form, click] {
        form.DownloadTranslationsButton->click();
        click->visibleAfterHandler = form.isVisible();
        click->handlerReturned = true;
    });
    TestEnv::waitFor([&] { return click->handlerReturned; }, timeoutMs);
    return *click;
}
