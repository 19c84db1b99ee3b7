#pragma once
// The client's one server connection: the link (ClientDataConnection) with
// a stop flag and blocking requests on top.
//
// User-interface code asks the server one question at a time:
//   1. not signed in -> the not-signed-in box, stop;
//   2. queue the request (a builder of ClientDataConnection);
//   3. WaitForAnswer(): a nested event loop runs until the answer is in, the
//      link drops or the user presses Stop; the main window takes no input
//      and the progress window shows the transfer;
//   4. take the answer (GetAnswerText / GetAnswerData of this class); no
//      answer -> the communication-error box, stop.
// AskText()/AskData() do all four steps in one call, and Request() the same
// without any box for callers that word their own messages.
//
// Every wait is tied to the request its caller queued. A request queued from
// another window while a wait runs (the nested loop lets other windows work)
// is refused by the link because one is already pending; its wait then fails
// at once instead of waiting for, and taking, the other request's answer.
// Likewise a caller never sees an answer that arrived for somebody else's
// request: each wait keeps the answer of its own request, and the answer
// getters of this class give the one of the wait that returned last. (The
// getters of the base class give whatever the link received last; do not use
// them through a ClientDataConnection pointer.)
//
// The wait sleeps in its event loop until something ends it: the link
// reports the request over (answered, its answer dropped for coming short,
// or lost with the link) or Stop is pressed. Meanwhile it refreshes the progress figures every 50 ms. Received
// bytes keep their order inside the nested loop (ClientDataConnection reads
// them as they come, also inside a read handler).
//
// The visible part of a wait (main window disabled, progress window) is a
// ProgressSink that the GUI installs (TConnProgressForm); without one a wait
// runs invisibly, which is what the tests use. Waits nest with the waits for
// other servers (WaitNest): the window shows the whole nest and its Stop
// ends every wait in it.
//
// GUI thread only.

#include "connection/ClientDataConnection.h"
#include "connection/WaitNest.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>

class CSObjectData;
class QEventLoop;
class ObjectDesc;
class DbRecData;

class CSConnection : public ClientDataConnection
{
    Q_OBJECT
public:
    // What a wait shows, and the window that shows it (WaitNest.h).
    using WaitProgress = ::WaitProgress;
    using ProgressSink = WaitProgressSink;
    // The labels for the link's transfer counters (bytes, bytes per second).
    static WaitProgress DescribeProgress(int progress, const QString &operation, float rate, qint64 receivedBytes,
                                         qint64 expectedBytes);

    // Process-wide; null: waits show nothing.
    static void SetProgressSink(ProgressSink *sink);
    static ProgressSink *GetProgressSink();

    // What ShowAlarmDescription asks of the record details window: hide its
    // info panel, leave it as it is, or show it with a read-only,
    // unmodified description memo holding memoText.
    struct AlarmDescriptionView
    {
        enum class Panel { Unchanged, Hidden, Shown };
        Panel panel = Panel::Unchanged;
        QString memoText;
    };

    enum class RequestResult {
        Answered,
        NotSignedIn, // nothing was sent
        Failed,      // refused, dropped, stopped: no answer of its own
    };

    CSConnection(const QString &distribution, const QString &host, int port, const QString &company,
                 const QString &user, const QString &password, const QString &language, QObject *parent = nullptr);
    // Stops the link first, while the whole object still hears of it. A
    // wait of this connection under way (it was deleted from inside that
    // wait's event loop) returns false once control is back in it, and
    // touches nothing of the connection.
    ~CSConnection() override;

    // ---- the global instance ----
    // Null until CreateInstance; the object then lives until the process ends.
    static CSConnection *Instance();
    // Creates the global instance (only the first call creates; later calls
    // return it unchanged). The caller then sets the callbacks and starts it.
    static CSConnection *CreateInstance(const QString &distribution, const QString &host, int port,
                                        const QString &company, const QString &user, const QString &password,
                                        const QString &language);

    // ---- the wait ----
    // Waits for the answer to the request the caller has just queued. True
    // when it arrived; false at once when the caller has no request pending
    // (none sent, or refused because another request is waiting), and false
    // when the link dropped or Stop was pressed (Stop drops the link).
    bool WaitForAnswer();
    // The progress window's Stop button: the running wait ends and drops the
    // link.
    void SetStopFlag();
    bool GetStopFlag() const { return m_stop; }
    // Depth of the running waits (0: none).
    int WaitDepth() const { return m_waitDepth; }

    // The answer of the wait that returned last; false when it got none.
    bool GetAnswerData(QByteArray &data) const;
    // The same up to the first NUL byte.
    bool GetAnswerText(QByteArray &text) const;
    // The same decoded from UTF-8.
    bool GetAnswerText(QString &text) const;
    // Forgets the last wait's answer too (it reads as none afterwards).
    void ReleaseAnswer() override;

    // ---- the request pattern in one call ----
    // send queues the request (a builder call) and returns its result.
    RequestResult Request(const std::function<bool()> &send, QByteArray &answerData);
    // With the standard boxes: the not-signed-in error or the communication
    // error; true when the answer is in.
    bool AskData(const std::function<bool()> &send, QByteArray &answerData);
    bool AskText(const std::function<bool()> &send, QString &answerText);

    // The two boxes every caller shows (warning icon, OK, caption "Błąd").
    static void ShowNotSignedIn();
    static void ShowCommunicationError();

    // ---- blocking helpers ----
    // The object list answer; empty when not signed in (nothing shown). On a
    // failure the communication error is shown and the program is asked to
    // terminate.
    QString &GetObjectsText(QString &text);
    // Fill DriverDictionary / GroupDictionary. Any failure shows its box,
    // asks the program to terminate and gives false.
    bool LoadDrivers();
    bool LoadGroups();
    // Hardware code, firmware variant and tank sizes of an object, asked for
    // only while its version text is empty.
    void LoadObjectData(int objectId);
    // The object's input names and state texts, asked for once per object
    // (a failed attempt is not repeated).
    enum class InputsRead {
        Earlier,    // asked for before: nothing sent
        Read,       // this answer gave them (an empty one or one naming none
                    // leaves them as they were)
        NoAnswer,   // no answer came: the communication error was shown
        Unreadable, // the answer is no configuration (not told): the texts
                    // are as they were, not the server's
    };
    InputsRead LoadObjectInputs(int objectId);
    // The operator's description of an alarm record, for the record details
    // window.
    AlarmDescriptionView ShowAlarmDescription(const DbRecData &record);
    // Told when the record details window has closed; nothing to do.
    void AlarmDetailsClosed(qint64 recordId);

    // ---- answer readers (no network) ----
    // OBJDATA answer into the store: the rows whose OBJID is objectId (the
    // object is created when missing). An unreadable answer or row ends the
    // reading; what was stored before stays.
    static void ApplyObjectData(int objectId, const QByteArray &answer, CSObjectData &store);
    // CONFIG answer into the object's input texts; an unreadable answer
    // changes nothing and gives false.
    static bool ApplyObjectInputs(ObjectDesc &object, const QByteArray &answer);
    // Record kinds with an operator's description: 9, 10, 21, 34.
    static bool IsAlarmDescriptionKind(int kind);
    // The memo text for a DATA answer: "?" for an empty answer, "??" when no
    // line has a value, empty when the answer cannot be read.
    static QString AlarmDescriptionText(const QByteArray &answer);

private:
    struct Outcome
    {
        bool done = false;
        bool answered = false;
        QByteArray answer;
        // the loop of the wait that waits for it (null: none yet)
        QEventLoop *loop = nullptr;
    };

    void onStateChanged(int from, int to);
    bool finished(quint64 serial) const;
    // AskData, and on any failure (its box shown) the program is asked to
    // terminate: the start-up lists the client cannot run without.
    bool AskDataOrTerminate(const std::function<bool()> &send, QByteArray &answerData);

    bool m_stop = false;
    int m_waitDepth = 0;
    // The loop of the wait that waits for the pending request (null: none).
    QEventLoop *m_waitLoop = nullptr;
    // Requests the link queued, numbered from 1; the pending one (0: none)
    // and whether a wait has taken it as its own.
    quint64 m_serial = 0;
    quint64 m_pendingSerial = 0;
    bool m_pendingClaimed = false;
    // Per running wait: what became of its request.
    std::map<quint64, Outcome> m_outcomes;
    // What the last finished wait got.
    Outcome m_lastWait;
};
