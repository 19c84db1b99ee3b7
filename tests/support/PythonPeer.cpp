/*
 * Runs a Python test peer whose request log sits in the peer's own temporary folder, takes the
 * port from the first line the peer prints, and reads that log back for checks. The log is reread
 * on every call, so requests and pathAndQuery see each request logged so far.
 */
#include "tests/support/PythonPeer.h"

#include "tests/support/TestEnv.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>

#include <cstdio>

PythonPeer::PythonPeer(QString script)
    : m_script(std::move(script))
{
    m_log = m_dir.path() + QStringLiteral("/requests.log");
}

PythonPeer::~PythonPeer()
{
    // A peer still running is killed and given up to 3 s to end.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool PythonPeer::start(const QStringList &options)
{
    const QString script = TestEnv::sourceDir() + QLatin1Char('/') + m_script;
    m_process.start(TestEnv::Python(),
                    QStringList{script, QStringLiteral("--log"), m_log} + options);
    // One deadline covers both the start and the wait for the first line.
    const QDeadlineTimer deadline(TestEnv::StartUpMs);
    if (!m_process.waitForStarted(int(deadline.remainingTime())))
        return false;
    QByteArray line;
    while (!line.contains('\n')) {
        // qMax keeps each wait at least 1 ms once the deadline has run out.
        if (!m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        line += m_process.readLine();
    }
    if (!line.startsWith("listening on ")) {
        std::fprintf(stderr, "%s", m_process.readAllStandardError().constData());
        return false;
    }
    // "listening on " is 13 characters, so "listening on 8123\n" gives 8123; text that is not a
    // number gives 0, and start fails.
    m_port = line.mid(13).trimmed().toUShort();
    return m_port != 0;
}

QString PythonPeer::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QList<QJsonObject> PythonPeer::requests() const
{
    QList<QJsonObject> out;
    QFile f(m_log);
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : f.readAll().split('\n')) {
            // The empty piece after the last newline is skipped; a line that is not JSON gives an
            // empty object.
            if (!line.isEmpty())
                out << QJsonDocument::fromJson(line).object();
        }
    }
    return out;
}

std::string PythonPeer::pathAndQuery(int n) const
{
    const QList<QJsonObject> all = requests();
    if (n < 0 || n >= all.size())
        return "<none>";
    return (all[n][QStringLiteral("path")].toString() + QLatin1Char('?') + all[n][QStringLiteral("query")].toString())
        .toStdString();
}
