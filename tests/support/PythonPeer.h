#pragma once
// Runs one of the small HTTP test peers in tools/ (a Python script that
// prints "listening on <port>" when ready and writes one JSON line per
// request to its --log file) for the lifetime of the object.
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

class PythonPeer
{
public:
    // script: path below the source tree, e.g. "tools/nav_server/nav_server.py".
    explicit PythonPeer(QString script);
    ~PythonPeer();
    PythonPeer(const PythonPeer &) = delete;
    PythonPeer &operator=(const PythonPeer &) = delete;

    // Starts it on a free port with these extra options; false when it did
    // not come up (its standard error is shown).
    bool start(const QStringList &options = {});
    quint16 port() const { return m_port; }
    // "127.0.0.1:<port>"
    QString host() const;
    // A scratch folder that lives as long as the peer.
    QString scratch() const { return m_dir.path(); }
    // Every logged request, oldest first.
    QList<QJsonObject> requests() const;
    // "path?query" of the n-th logged request (its raw query), "<none>"
    // when there are fewer.
    std::string pathAndQuery(int n) const;

private:
    QString m_script;
    QTemporaryDir m_dir;
    QString m_log;
    QProcess m_process;
    quint16 m_port = 0;
};
