#pragma once
// The client's one TCP link to the monitoring server.
//
// No thread: the socket's events arrive through the GUI event loop, and the
// link's own 100 ms timer drives connecting, LOGIN, keep-alive and
// reconnection. A queued request leaves at once (the tick only sends what the
// socket could not take yet). The link only moves bytes; ClientHdlc unframes them,
// PacketAssembler joins parts, and each whole message is dispatched by type:
// the login answer is evaluated here, an answer fills the answer buffer, a
// notification is queued for the main window to drain. A message the
// assembler cannot take whole (it comes short of its header, or its parts
// cannot be joined) ends whatever waits for its type: the pending request
// fails, a LOGIN waiting for its answer is tried again on a new connection.
//
// Data flow on receive:
//   socket -> receive queue (bytes in arrival order) -> ProcessIncoming():
//   decoder -> packet -> assembler -> DispatchMessage
// ProcessIncoming() is the only consumer of the queue and keeps its position
// in members, so it may be entered again from inside a dispatch (a blocking
// request or a dialog opened by the login callback runs a nested event loop
// and calls it there): the nested call goes on with the next byte, and when it
// returns the outer call continues after whatever the nested one took. Bytes
// are therefore decoded exactly once and strictly in the order read. Qt does
// not emit readyRead again while a readyRead handler is running, but it does
// emit channelReadyRead, which is what the link listens to.

#include "connection/ClientHdlc.h"
#include "connection/DataConnection.h"
#include "connection/Requests.h"
#include "platform/TcpEnding.h"
#include "records/DebugPipe.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QTimer>
#include <QVector>
#include <functional>

class QTcpSocket;

// The link's state; the numeric values are part of the link's interface.
enum ConnectionState : qint8 {
    stInitial = 0,            // closed; the timer does nothing
    stStarted = 1,            // link down, a connection attempt is due
    stWaiting4Connection = 2, // socket connecting
    stConnected = 3,          // connected; LOGIN goes out at the next tick
    stWaiting4SignIn = 4,     // LOGIN sent, waiting for its answer
    stSignedIn = 5,           // signed in, no request pending
    stWaiting4Answer = 6,     // request sent, answer pending
};
// The state's name for logs ("stStarted"); "?" for other values.
const char *ConnectionStateName(int state);

class ClientDataConnection : public QObject, public DataConnection
{
    Q_OBJECT
public:
    // (code, message, download address, server version, privilege text)
    using LoginAnswerCallback =
        std::function<void(int, const QString &, const QString &, const QString &, const QString &)>;
    using ConnectionLostCallback = std::function<void()>;
    // (frequency in Hz, duration in ms)
    using BeepHook = std::function<void(int, int)>;

    // The fields of a login answer (<LOGIN> with STATUS, VERSION, MESSAGE,
    // URL and PRIVILEGE); what a broken document holds before its fault is
    // kept, the rest stays empty.
    struct LoginFields
    {
        QString status, version, message, url, privilege;
    };
    static LoginFields ReadLoginAnswer(const QByteArray &text);

    // Timing of the link. A link "second" lasts secondMs; the reconnection
    // and keep-alive rules count whole such seconds, as the server expects.
    // Tests shrink secondMs (and tickMs) so they run fast.
    struct Timing
    {
        int tickMs = 100;
        int secondMs = 1000;
        int reconnectAfter = 5; // a new attempt when more than this many seconds passed
        int keepAliveAfter = 30; // keep-alive when more than this many idle seconds passed
        // How long a connection through a local forward may wait for the
        // SSH client to take it before its far end counts as foreign, in
        // real milliseconds: the pace of an outside program on a machine
        // that may be busy, not one of the link's seconds.
        int forwardAcceptMs = 10000;
    };

    ClientDataConnection(const QString &distribution, const QString &host, int port, const QString &company,
                         const QString &user, const QString &password, const QString &language,
                         QObject *parent = nullptr);
    ~ClientDataConnection() override;

    // ---- set-up (before Start) ----
    void SetLoginAnswerCallback(LoginAnswerCallback callback) { m_loginAnswer = std::move(callback); }
    void SetConnectionLostCallback(ConnectionLostCallback callback) { m_connectionLost = std::move(callback); }
    // Socket errors and a dropped link beep at 5000 Hz for 1 s. The default
    // hook gives the system beep; the GUI may install a real tone.
    void SetBeepHook(BeepHook hook) { m_beep = std::move(hook); }
    void SetTiming(const Timing &timing);
    const Timing &GetTiming() const { return m_timing; }
    void SetServer(const QString &host, int port);
    // A TCP port: 1 to 65535. The link never connects to any other number
    // (taken as 16 bits it would reach another port); each attempt fails
    // as a refused connection does.
    static bool IsTcpPort(int port) { return port >= 1 && port <= 65535; }
    // A link that goes through a local port forward (the SSH tunnel): before
    // each connection attempt `port` gives the local port to connect to on
    // the host, 0 while the forward is not known to be up (no attempt is
    // made; it is asked again at the next tick); once connected, and before
    // anything is sent, `peer` tells whether the far end of the socket
    // belongs to the forward (own port, forward's port). Nothing is sent
    // while the peer is not yet known (the connection waits for the client
    // to take it); a foreign peer, or one still unknown after
    // Timing::forwardAcceptMs, drops the socket without a word.
    // Empty functions: a direct link.
    enum class Peer { Ours, NotYetKnown, Foreign };
    struct LocalForward
    {
        std::function<int()> port;
        std::function<Peer(quint16, quint16)> peer;
    };
    void SetLocalForward(LocalForward forward) { m_forward = std::move(forward); }
    void SetCredentials(const QString &company, const QString &user, const QString &password);
    void SetDistribution(const QString &distribution) { m_login.distribution = distribution; }
    void SetLanguage(const QString &language) { m_login.language = language; }
    QString GetHost() const { return m_host; }
    int GetPort() const { return m_port; }
    QString GetCompany() const { return m_login.company; }
    QString GetUser() const { return m_login.user; }

    // ---- control ----
    void Start(); // the next tick connects
    void Stop();  // closed; nothing happens any more
    // Drops the link: it beeps and reconnects after the usual pause. False
    // (and nothing done) when the link is closed.
    bool Close();

    bool IsSignedIn() const { return m_state == stSignedIn || m_state == stWaiting4Answer; }
    bool IsBusy() const { return m_state == stWaiting4Answer; }
    int GetState() const { return m_state; }
    // Whether the link still reconnects (a refused login switches it off).
    bool IsTimerActive() const { return m_timer.isActive(); }

    // ---- receiving ----
    // Reads what the socket holds and decodes and dispatches everything
    // queued, in order. Safe to call from a nested event loop inside a
    // dispatch; see the file comment.
    void ProcessIncoming();

    // Copies the last answer; false unless signed in with no request
    // pending, and false when the last request's answer was dropped.
    bool GetAnswerData(QByteArray &data) const;
    // The last answer up to its first NUL byte; false as above. The answer
    // stays until the next request, so it can be read again.
    bool GetAnswerText(QByteArray &text) const;
    // The same decoded from UTF-8, which is what the server sends.
    bool GetAnswerText(QString &text) const;
    // Gives the answer's memory back once its reader has taken what it
    // needs (the answer reads as empty afterwards). Without it an answer is
    // held until the next request, which for a large fleet's subscription
    // answer means tens of megabytes for as long as no other request is made.
    virtual void ReleaseAnswer();
    // Moves the oldest queued notification (header included) into message;
    // false (message empty) when there is none.
    bool GetNextNotification(QByteArray &message);
    qsizetype PendingNotifications() const { return m_notifications.size(); }

    // ---- progress of the pending answer ----
    int GetProgress() const;
    QString GetStateText() const;
    // The state text of a request whose answer has not begun to come; also
    // what the progress window shows while other servers are waited for.
    static QString WaitingForAnswerText();
    float GetSpeed() const { return m_assembler.Rate(); }
    qint64 GetReceivedBytes() const { return m_assembler.ReceivedBytes(); }
    qint64 GetExpectedBytes() const { return m_assembler.ExpectedBytes(); }
    quint16 GetAnswerCounter() const { return m_answerCounter; }

    // ---- requests: false (nothing sent) unless signed in and idle; on
    // success the link waits for the answer ----
    bool RequestObjects();
    bool Subscribe(const QList<int> &objectIds);
    bool Unsubscribe(const QList<int> &objectIds);
    bool SendCommand(int objectId, const QString &commandHex);
    bool CheckAlarm(int objectId, qint64 recordId, const QString &description, const QString &status);
    bool RequestAlarmList(int objectId);
    bool RequestGprsObjects();
    bool SetDelStatus(qint64 recordId, int status);
    bool RequestObjData(int objectId);
    bool RequestDrivers();
    bool RequestGroups();
    bool GetObjectConfig(int objectId);
    bool GetCompanyConfig();
    bool SetObjectConfig(int objectId, const QString &first, const QString &second);
    bool SetCompanyConfig(const QString &first, const QString &second);
    bool RequestReport(const QString &reportType, const QVector<int> &objectIds, double from, double to,
                       const QString &extraParams);
    bool RequestGeneralReport(const QVector<int> &objectIds, double from, double to, int timeCorrection);
    bool RequestDriversReport(const QVector<int> &driverIds, double from, double to);
    bool RequestAlarmData(qint64 recordId, const QString &text, bool write);
    bool RequestObjInfo(int objectId, const QString &fields, bool write);
    bool SubscribeAll();
    bool RequestRecData(int objectId, double from, double to);
    bool RequestTrackData(int objectId, double from, double to);
    bool RequestDriverTrackData(int driverId, double from, double to);

    // ---- packets ----
    // Queued and sent at once when the link has signed in or is signing in;
    // the tick sends whatever the socket could not take yet. The link may be
    // down when they return (the socket can report a lost link from inside
    // the write): a state that goes with the packets is set before them.
    void SendPackets(const PacketList &packets);
    void SendPacket(const QByteArray &packet);
    void ReceivePacket(const QByteArray &packet);

    // The frame decoder, for diagnostics (dropped frames, buffered bytes).
    const ClientHdlc &Decoder() const { return m_decoder; }

    // The two diagnostic mirrors (open only when switched on).
    DebugAppPipe &TcpPipe() { return m_tcpPipe; }
    DebugAppPipe &FramePipe() { return m_framePipe; }

signals:
    void StateChanged(int from, int to);

protected:
    // Queues LOGIN built from the link's values (no state check).
    void SendLogin();
    void TimerTick();
    void Pump();
    // Pump, once the link may send.
    void PumpNow();
    // Puts the link in the state that the bytes just queued stand for, then
    // sends them. Every change of state that goes with sending is made so,
    // never after the send: the socket may report the link lost from inside
    // the write, and that must not be overwritten.
    void enterAndSend(int state);
    void SocketConnect();
    void SocketDisconnect();
    void SocketError(QAbstractSocket::SocketError error);
    void SocketRead();
    void DispatchMessage(const QByteArray &message);
    // A message of this type the packet layer dropped (it came short, or
    // could not be joined): the request waiting for an answer fails at once,
    // a login waiting for its answer starts again on a new connection, and
    // anything else is lost.
    void MessageDropped(quint8 type);
    void LoginAnswer(const QByteArray &text);
    void AnswerReceived(const QByteArray &payload);

private:
    void setState(int state);
    bool sendRequest(const Requests::Message &message);
    // frame of `packet`; the mirrors get `mirror` instead when it is given
    void queuePacket(const QByteArray &packet, const QByteArray &mirror);
    // Each packet queued as it is (its mirror the same bytes).
    void queuePackets(const PacketList &packets);
    void deactivateSocket();
    void restart();
    // link down without beep or callback
    void dropQuietly();
    void beep();
    qint64 nowMs() const;
    // whole link seconds between two times, as the server's clock counts
    qint64 wholeSecondsBetween(qint64 earlierMs, qint64 laterMs) const;
    quint32 tickCount() const;
    void mirrorSent(qsizetype count);

    LoginAnswerCallback m_loginAnswer;
    ConnectionLostCallback m_connectionLost;
    LocalForward m_forward;
    QElapsedTimer m_connectedFor; // since the socket connected
    BeepHook m_beep;
    DebugAppPipe m_tcpPipe;
    DebugAppPipe m_framePipe;
    Requests::LoginData m_login;
    QString m_host;
    int m_port = 0;
    Timing m_timing;
    qint8 m_state = stInitial;
    QTimer m_timer;
    qint64 m_lastAttemptMs = 0;
    quint16 m_answerCounter = 0;
    QTcpSocket *m_socket = nullptr;
    // The connected socket kept open until its end has been read: a reset
    // by the server is a lost link, its orderly close is not.
    TcpEnding::Watch m_ending;
    ClientHdlc m_decoder;
    PacketAssembler m_assembler;
    QByteArray m_sendBuffer;
    // What the TCP mirror shows of the send buffer: per queued frame its
    // length and, for LOGIN, the frame with the password masked.
    struct MirrorSegment
    {
        qsizetype length = 0;
        qsizetype sent = 0;
        QByteArray masked;
    };
    QList<MirrorSegment> m_mirrorSegments;
    QByteArray m_answer;
    // The last request's answer came and was dropped: there is none to read.
    bool m_answerLost = false;
    QQueue<QByteArray> m_notifications;
    qint64 m_lastTrafficMs = 0;
    // received, not yet decoded bytes and the position of the next one
    QByteArray m_received;
    qsizetype m_receivedPos = 0;
};
