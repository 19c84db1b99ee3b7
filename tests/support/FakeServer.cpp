/*
 * Wraps the Python fake server process: launch passes a port (0 on a first start), reads its
 * stdout until a "LISTENING <port>" line and keeps that port for restart. Each request the server
 * gets lands as a JSON line in a log file inside the temporary folder, which logLines parses anew
 * on each call. waitForRequest keeps a per-name count of requests already handed out, which start
 * resets, so repeated calls step through them in order.
 */
#include "tests/support/FakeServer.h"

#include "tests/support/TestEnv.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QThread>

#include <cstdio>

namespace {
const int kStartTimeoutMs = TestEnv::StartUpMs;
const int kRestartTimeoutMs = TestEnv::StartUpMs;
const char kListening[] = "LISTENING ";
} // namespace

FakeServer::FakeServer()
{
    // Warnings about bad requests go straight to the test's own stderr.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

FakeServer::~FakeServer()
{
    stop();
}

QString FakeServer::scriptPath()
{
    return TestEnv::sourceDir() + QStringLiteral("/tools/fake_server/fake_server.py");
}

QString FakeServer::logPath() const
{
    return m_dir.filePath(QStringLiteral("fake_server.log"));
}

bool FakeServer::isRunning() const
{
    return m_process.state() != QProcess::NotRunning;
}

bool FakeServer::start(const QStringList &options)
{
    // A running server is killed before the options, counts and log are reset, so the new one
    // starts on a fresh log.
    stop();
    m_options = options;
    m_returned.clear();
    QFile::remove(logPath());
    return launch(0, kStartTimeoutMs);
}

void FakeServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(5000);
}

bool FakeServer::restart()
{
    stop();
    // A port of 0 means no launch has succeeded yet, so there is no port to come back to.
    if (m_port == 0)
        return false;
    // The old socket may still hold the port for a moment.
    QDeadlineTimer deadline(kRestartTimeoutMs);
    while (!deadline.hasExpired()) {
        // Each try gets only what is left of the shared deadline, so all retries together stay
        // within kRestartTimeoutMs.
        if (launch(m_port, static_cast<int>(deadline.remainingTime())))
            return true;
        QThread::msleep(100);
    }
    return false;
}

bool FakeServer::launch(quint16 port, int timeoutMs)
{
    const QString python = TestEnv::Python();
    if (python.isEmpty() || !m_dir.isValid()) {
        std::fprintf(stderr, "FakeServer: python3 or a temporary folder is missing\n");
        return false;
    }
    QStringList args{scriptPath(), QStringLiteral("--port"), QString::number(port),
                     QStringLiteral("--log"), logPath()};
    args += m_options;
    m_process.start(python, args);
    if (!m_process.waitForStarted(timeoutMs))
        return false;

    QDeadlineTimer deadline(timeoutMs);
    QByteArray line;
    while (!deadline.hasExpired()) {
        if (m_process.canReadLine()) {
            line = m_process.readLine().trimmed();
            if (line.startsWith(kListening))
                break;
            continue;
        }
        if (m_process.state() == QProcess::NotRunning)
            return false; // it could not listen, or the options were refused
        // The wait is at least 1 ms, so an expired deadline never hands it a zero or negative
        // time.
        m_process.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
    }
    // The deadline ran out before the line came: the process is killed rather than left running
    // unwatched.
    if (!line.startsWith(kListening)) {
        stop();
        return false;
    }
    bool ok = false;
    // sizeof counts the terminating zero, so the minus one skips exactly "LISTENING "; "LISTENING
    // 40123" gives 40123.
    const quint16 listening = line.mid(int(sizeof kListening) - 1).toUShort(&ok);
    if (!ok || listening == 0) {
        stop();
        return false;
    }
    m_port = listening;
    return true;
}

QList<QJsonObject> FakeServer::logLines() const
{
    QList<QJsonObject> lines;
    QFile file(logPath());
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    const QList<QByteArray> raw = file.readAll().split('\n');
    for (const QByteArray &text : raw) {
        if (text.trimmed().isEmpty())
            continue;
        // A line the server is still writing does not parse yet; it is
        // picked up at the next read.
        const QJsonDocument doc = QJsonDocument::fromJson(text);
        if (doc.isObject())
            lines.append(doc.object());
    }
    return lines;
}

QList<QJsonObject> FakeServer::requests(const QString &name) const
{
    QList<QJsonObject> matching;
    for (const QJsonObject &line : logLines()) {
        if (line.value(QStringLiteral("name")).toString() == name)
            matching.append(line);
    }
    return matching;
}

QJsonObject FakeServer::waitForRequest(const QString &name, int timeoutMs)
{
    // Index of the next request of this name to return: after two LOGIN calls it is 2, so the
    // third LOGIN line is awaited.
    const int index = m_returned.value(name, 0);
    QList<QJsonObject> found;
    const bool arrived = TestEnv::waitFor(
        [&] {
            found = requests(name);
            return found.size() > index;
        },
        timeoutMs);
    if (!arrived)
        return {};
    // The count moves on only when a request arrived, so a call that timed out leaves the next one
    // waiting for the same request.
    m_returned[name] = index + 1;
    return found.at(index);
}
