#pragma once
// Runs the fake monitoring server (tools/fake_server/fake_server.py) for one
// test: on a free loopback port, with its request log in a temporary file
// that the test can read back.
//
// Every request the server decodes is one log line, a JSON object with
//   "name"     LOGIN, GET_OBJECTS, SUBSCRIBE, UNSUBSCRIBE, SENDCOMMAND,
//              CHECKALARM, ALARMLIST, GET_GPRS_OBJECTS, SET_DEL_STATUS,
//              OBJDATA, GET_DRIVERS, GET_GROUPS, GET_CONFIG, SET_CONFIG,
//              GET_REPORT, DATA, OBJINFO, SUBSCRIBE_ALL, RECDATA, TRACKDATA
//              (UNKNOWN for a type that is no request),
//   "type"     the message type code, "counter" the header's answer counter,
//   "body"     the payload exactly as received (after unframing and joining
//              parts), decoded as "encoding" says: "utf-8", "cp1250" (not
//              valid UTF-8) or "hex" (neither),
//   "length"   the payload length in bytes, "conn" the connection number
//              (1 for the first link, counting up over reconnections),
//   "time"     seconds since 1970.
// Server options (fault switches, accounts, push interval, ...) are listed
// in tools/fake_server/README.md; --port and --log are set here.
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

class FakeServer
{
public:
    FakeServer();
    ~FakeServer(); // kills a running server

    FakeServer(const FakeServer &) = delete;
    FakeServer &operator=(const FakeServer &) = delete;

    // Starts the server on a free port with these extra options, for example
    // {"--push-interval", "0"}, and waits until it listens. A fresh start
    // empties the log. False when it did not come up (its stderr is shown).
    bool start(const QStringList &options = {});
    // Kills the server at once, as a crash would.
    void stop();
    // Starts it again on the same port with the same options (retrying while
    // the port is still taken); the log goes on in the same file.
    bool restart();
    bool isRunning() const;
    quint16 port() const { return m_port; }

    QString logPath() const;
    // Every logged request, oldest first.
    QList<QJsonObject> logLines() const;
    // The logged requests of one name.
    QList<QJsonObject> requests(const QString &name) const;
    // Runs the event loop until a request of this name arrives that no
    // earlier call has returned, and returns it: successive calls return the
    // first, second, ... such request. An empty object on time-out.
    QJsonObject waitForRequest(const QString &name, int timeoutMs = 5000);

    static QString scriptPath();

private:
    bool launch(quint16 port, int timeoutMs);

    QProcess m_process;
    QTemporaryDir m_dir;
    QStringList m_options;
    quint16 m_port = 0;
    QMap<QString, int> m_returned; // per name: requests already returned
};
