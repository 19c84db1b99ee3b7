/*
 * Wraps the client data connection and ties each queued request to the wait that sends it. A state
 * change into stWaiting4Answer gives the request a serial, and WaitForAnswer claims that serial.
 * It runs a nested event loop, with figures shown in the shared progress sink, until the request
 * ends or Stop is pressed. The outcome is kept in m_lastWait for the GetAnswer calls until the
 * next wait or ReleaseAnswer. The helpers on top send through a builder, show the not-signed-in or
 * communication-error box on failure, and may ask the program to end. They read the XML answers
 * into object data, input texts and alarm descriptions. A caller's send must queue its request
 * just before the wait runs, since only the latest pending request can be claimed.
 */
#include "connection/CSConnection.h"

#include "common/Exception.h"
#include "common/TextUtil.h"
#include "common/Translator.h"
#include "connection/AppTerminate.h"
#include "platform/Prompt.h"
#include "records/CSObjectData.h"
#include "records/DbRecData.h"
#include "records/DriverDatabase.h"
#include "records/PrvOrvelProperties.h"
#include "records/ServerXml.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <utility>

Q_LOGGING_CATEGORY(lcConn, "Comms.CSConnection")

namespace {

// The one connection made by CreateInstance. The destructor clears it, so Instance returns null
// once that connection is deleted.
CSConnection *g_instance = nullptr;
// Shared by every wait of every connection; set by SetProgressSink and held here, not owned.
CSConnection::ProgressSink *g_sink = nullptr;

// While a wait runs, its figures are refreshed this often.
constexpr int WaitRefreshMs = 50;

QString caption()
{
    return Translate(QStringLiteral("OrvelClient*Connection*Error"), QStringLiteral("Błąd"));
}

} // namespace

// ---- construction and the global instance ----

CSConnection::CSConnection(const QString &distribution, const QString &host, int port, const QString &company,
                           const QString &user, const QString &password, const QString &language, QObject *parent)
    : ClientDataConnection(distribution, host, port, company, user, password, language, parent)
{
    // Every change of state passes through onStateChanged, which is how answers reach their waits;
    // the destructor disconnects this before the base class goes.
    connect(this, &ClientDataConnection::StateChanged, this, &CSConnection::onStateChanged);
}

CSConnection::~CSConnection()
{
    // A wait of this connection may be running (this object deleted from a
    // handler inside its event loop): it ends as soon as the handler
    // returns, and touches nothing of the connection once it is gone.
    for (auto &[serial, outcome] : m_outcomes) {
        outcome.done = true;
        if (outcome.loop)
            outcome.loop->quit();
    }
    // The link stops while this object is still whole: its last change of
    // state reaches onStateChanged and every other listener now, and nothing
    // the base class's destructor does can call back into members that are
    // gone by then.
    Stop();
    disconnect(this, &ClientDataConnection::StateChanged, this, &CSConnection::onStateChanged);
    // Only the global connection clears the global pointer; any other CSConnection leaves it
    // alone.
    if (g_instance == this)
        g_instance = nullptr;
}

CSConnection *CSConnection::Instance()
{
    return g_instance;
}

CSConnection *CSConnection::CreateInstance(const QString &distribution, const QString &host, int port,
                                           const QString &company, const QString &user, const QString &password,
                                           const QString &language)
{
    // Made only on the first call; later calls return that connection and ignore their arguments.
    // No parent is passed, so it lives until it is deleted.
    if (!g_instance)
        g_instance = new CSConnection(distribution, host, port, company, user, password, language);
    return g_instance;
}

void CSConnection::SetProgressSink(ProgressSink *sink)
{
    g_sink = sink;
}

CSConnection::ProgressSink *CSConnection::GetProgressSink()
{
    return g_sink;
}

// ---- tying answers to requests ----

void CSConnection::onStateChanged(int from, int to)
{
    // Entering stWaiting4Answer means a builder has just queued a request. It gets the next serial
    // (1, then 2, and so on) and stays unclaimed until a wait takes it.
    if (to == stWaiting4Answer) {
        // A builder queued a request; its caller's wait claims it next.
        m_pendingSerial = ++m_serial;
        m_pendingClaimed = false;
        return;
    }
    // Only leaving stWaiting4Answer ends a request; every other change is ignored here.
    if (from != stWaiting4Answer)
        return;
    // The pending request is over: answered (back to signed in) or lost
    // with the link. Its wait, if any, keeps the answer for itself.
    const auto it = m_outcomes.find(m_pendingSerial);
    // No entry means no wait claimed this request, so nothing is kept for it here.
    if (it != m_outcomes.end()) {
        it->second.done = true;
        // Only a return to stSignedIn carries an answer; any other target, such as the link being
        // lost, leaves answered false and the wait returns false.
        if (to == stSignedIn)
            it->second.answered = ClientDataConnection::GetAnswerData(it->second.answer);
        if (it->second.loop)
            it->second.loop->quit();
    }
    // Cleared so that a wait coming later cannot claim a request that is already over.
    m_pendingSerial = 0;
    m_pendingClaimed = false;
}

// A serial without an entry counts as finished: its outcome has been taken already, or it was
// never claimed.
bool CSConnection::finished(quint64 serial) const
{
    const auto it = m_outcomes.find(serial);
    return it == m_outcomes.end() || it->second.done;
}

// m_stop keeps a wait that has not entered its loop yet from entering it. quit ends only the
// innermost running wait, the one in m_waitLoop.
void CSConnection::SetStopFlag()
{
    m_stop = true;
    if (m_waitLoop)
        m_waitLoop->quit();
}

// Figures are in kB of 1000 bytes with one decimal. For example, rate 2560 gives "2.6kB/sec" and
// 1500 received bytes give "1.5kB".
CSConnection::WaitProgress CSConnection::DescribeProgress(int progress, const QString &operation, float rate,
                                                          qint64 receivedBytes, qint64 expectedBytes)
{
    WaitProgress p;
    p.progress = progress;
    p.operation = operation;
    p.speed = QString::asprintf("%0.1fkB/sec", double(rate) / 1000.0);
    p.received = QString::asprintf("%0.1fkB", double(receivedBytes) / 1000.0);
    p.expected = QString::asprintf("%0.1fkB", double(expectedBytes) / 1000.0);
    return p;
}

bool CSConnection::WaitForAnswer()
{
    // Cleared first, so after a refused wait the GetAnswer calls return false rather than an
    // earlier answer.
    m_lastWait = Outcome();
    // Only the request queued just before by the same caller is waited for.
    // Nothing pending, or a pending request another wait has taken, means the
    // caller's own request was never sent.
    if (!IsBusy() || m_pendingSerial == 0 || m_pendingClaimed) {
        if (IsBusy())
            qCDebug(lcConn) << "a request was refused while another one waits for its answer";
        return false;
    }
    const quint64 serial = m_pendingSerial;
    // The claim stops a second wait, for example one nested in a handler, from taking the same
    // request.
    m_pendingClaimed = true;
    m_outcomes[serial] = Outcome();

    ++m_waitDepth;
    // Reset here, so a Stop pressed during an earlier wait does not end this one.
    m_stop = false;
    // Null once this connection is deleted, which a handler run by the loop
    // below may do: the wait then ends touching nothing of it.
    const QPointer<CSConnection> self(this);
    {
        // The progress window's Stop may come from a loop nested deeper
        // still, after this connection is gone.
        WaitNest::Scope scope(g_sink, WaitNest::Kind::Link, [self] {
            if (self)
                self->SetStopFlag();
        });
        const auto showProgress = [this, &scope] {
            scope.Progress(DescribeProgress(GetProgress(), GetStateText(), GetSpeed(), GetReceivedBytes(),
                                            GetExpectedBytes()));
        };
        // Shown once before the loop, so the window has figures at once rather than only after the
        // first refresh.
        showProgress();
        // Sleeps until the request is over or Stop is pressed: timers, socket
        // events and paints go on meanwhile.
        QEventLoop loop;
        // Tells onStateChanged and the destructor which loop to quit for this serial.
        m_outcomes[serial].loop = &loop;
        // Waits nest: the loop of the wait outside this one is kept and put back afterwards, so a
        // Stop always ends the innermost wait first.
        QEventLoop *const outerLoop = std::exchange(m_waitLoop, &loop);
        QTimer refresh;
        refresh.setInterval(WaitRefreshMs);
        connect(&refresh, &QTimer::timeout, &loop, [this, self, &showProgress] {
            if (!self)
                return;
            // Bytes left over by a nested loop elsewhere are taken here too.
            ProcessIncoming();
            showProgress();
        });
        refresh.start();
        // When the request is already over or Stop was already pressed, exec is skipped, because
        // no later event would quit this loop.
        if (!m_stop && !finished(serial))
            loop.exec();
        // The connection was deleted during the loop. Its members, m_waitLoop included, are gone
        // and are not touched; the scope still closes as this block is left.
        if (!self)
            return false;
        m_waitLoop = outerLoop;
        if (const auto it = m_outcomes.find(serial); it != m_outcomes.end())
            it->second.loop = nullptr;
        if (!finished(serial)) {
            // Stop (or the program ends): drop the link (it beeps and
            // reconnects by itself); the request is lost with it.
            qCDebug(lcConn) << "wait stopped";
            Close();
        }
    }
    m_stop = false;
    --m_waitDepth;

    Outcome outcome;
    if (const auto it = m_outcomes.find(serial); it != m_outcomes.end()) {
        // Moved out and erased, so finished reports true for this serial from now on, and the
        // answer lives only in m_lastWait.
        outcome = std::move(it->second);
        m_outcomes.erase(it);
    }
    m_lastWait = std::move(outcome);
    return m_lastWait.answered;
}

// Reads the last wait's outcome, not the base class's buffer. It stays the same until the next
// wait or ReleaseAnswer.
bool CSConnection::GetAnswerData(QByteArray &data) const
{
    if (!m_lastWait.answered)
        return false;
    data = m_lastWait.answer;
    return true;
}

bool CSConnection::GetAnswerText(QByteArray &text) const
{
    if (!m_lastWait.answered)
        return false;
    text = TextPart(m_lastWait.answer);
    return true;
}

// The text part decoded as UTF-8.
bool CSConnection::GetAnswerText(QString &text) const
{
    QByteArray bytes;
    if (!GetAnswerText(bytes))
        return false;
    text = QString::fromUtf8(bytes);
    return true;
}

// Clears both this copy and the base class's answer.
void CSConnection::ReleaseAnswer()
{
    m_lastWait = Outcome();
    ClientDataConnection::ReleaseAnswer();
}

// ---- the request pattern ----

CSConnection::RequestResult CSConnection::Request(const std::function<bool()> &send, QByteArray &answerData)
{
    // Cleared first, so every failure leaves the caller an empty answer.
    answerData.clear();
    // Checked before send, so nothing is queued while signed out.
    if (!IsSignedIn())
        return RequestResult::NotSignedIn;
    // send must queue a request, which moves the state to stWaiting4Answer. A false return means
    // nothing was queued and there is nothing to wait for.
    if (!send())
        return RequestResult::Failed;
    if (!WaitForAnswer())
        return RequestResult::Failed;
    // Cannot fail here, because WaitForAnswer returns true only when answered is set.
    GetAnswerData(answerData);
    return RequestResult::Answered;
}

bool CSConnection::AskData(const std::function<bool()> &send, QByteArray &answerData)
{
    // Each failure shows one box: not signed in, or the communication error for a send refused and
    // for a wait refused, stopped or lost.
    switch (Request(send, answerData)) {
    case RequestResult::Answered:
        return true;
    case RequestResult::NotSignedIn:
        ShowNotSignedIn();
        return false;
    case RequestResult::Failed:
        break;
    }
    ShowCommunicationError();
    return false;
}

bool CSConnection::AskText(const std::function<bool()> &send, QString &answerText)
{
    QByteArray data;
    const bool ok = AskData(send, data);
    // Set from data whatever the outcome, so a failure gives the text part of an empty answer.
    answerText = QString::fromUtf8(TextPart(data));
    return ok;
}

void CSConnection::ShowNotSignedIn()
{
    Prompt::message(Prompt::Icon::Warning, caption(),
                    Translate(QStringLiteral("OrvelClient*Connection*NoServerConnection"),
                              QStringLiteral("W tej chwili brak połączenia z serwerem!")));
}

void CSConnection::ShowCommunicationError()
{
    Prompt::message(Prompt::Icon::Warning, caption(),
                    Translate(QStringLiteral("OrvelClient*Connection*ServerConnError"),
                              QStringLiteral("Błąd komunikacji z serwerem!")));
}

// ---- blocking helpers ----

bool CSConnection::AskDataOrTerminate(const std::function<bool()> &send, QByteArray &answerData)
{
    if (AskData(send, answerData))
        return true;
    // After the box has shown, the program is asked to end; it ends only when control is back in
    // the main loop. The caller still gets false and must give up.
    AppTerminate::request();
    return false;
}

QString &CSConnection::GetObjectsText(QString &text)
{
    text.clear();
    // While signed out the text stays empty, with no box and no request to end.
    if (!IsSignedIn())
        return text;
    // Signed in was checked above, so the only failure left is a failed
    // request: the communication error.
    QByteArray data;
    if (!AskDataOrTerminate([this] { return RequestObjects(); }, data))
        return text;
    text = QString::fromUtf8(TextPart(data));
    return text;
}

bool CSConnection::LoadDrivers()
{
    QByteArray data;
    // A failed request leaves DriverDictionary as it was.
    if (!AskDataOrTerminate([this] { return RequestDrivers(); }, data))
        return false;
    DriverDictionary.LoadXml(TextPart(data));
    return true;
}

bool CSConnection::LoadGroups()
{
    QByteArray data;
    if (!AskDataOrTerminate([this] { return RequestGroups(); }, data))
        return false;
    GroupDictionary.LoadXml(TextPart(data));
    return true;
}

void CSConnection::LoadObjectData(int objectId)
{
    // An object with a Version is taken as loaded and not asked for again. A failed request shows
    // its box and leaves the store unchanged.
    if (!ObjectDataStore.GetObject(objectId).Version.isEmpty())
        return;
    QByteArray data;
    if (!AskData([this, objectId] { return RequestObjData(objectId); }, data))
        return;
    ApplyObjectData(objectId, TextPart(data), ObjectDataStore);
}

void CSConnection::ApplyObjectData(int objectId, const QByteArray &answer, CSObjectData &store)
{
    try {
        const QDomDocument doc = ServerXml::Load(answer);
        const QDomElement root = ServerXml::RequireRoot(doc, QStringLiteral("OBJDATA"));
        for (QDomElement row = root.firstChildElement(QStringLiteral("ROW")); !row.isNull();
             row = row.nextSiblingElement(QStringLiteral("ROW"))) {
            if (TextUtil::ToInt(ServerXml::ChildText(row, QStringLiteral("OBJID"))) != objectId)
                continue;
            ObjectDesc &object = store.GetOrCreateObject(objectId);
            // Each value that does not convert keeps what the object had.
            try {
                object.Hardware = TextUtil::ToInt(ServerXml::ChildText(row, QStringLiteral("OBJHARDWARE")));
            } catch (const EConvertError &) {
            }
            // Runs after Hardware is set, so it sees the new code, or the old one when the value
            // did not convert.
            PrvOrvelProperties::FindByCode(object.Variant, uint32_t(object.Hardware));
            try {
                object.Tank = TextUtil::ToInt(ServerXml::ChildText(row, QStringLiteral("OBJTANK")));
            } catch (const EConvertError &) {
            }
            try {
                object.SuppTank = TextUtil::ToInt(ServerXml::ChildText(row, QStringLiteral("OBJSUPPTANK")));
            } catch (const EConvertError &) {
            }
        }
    } catch (const std::exception &e) {
        qCDebug(lcConn) << "object data answer not read:" << e.what();
    }
}

CSConnection::InputsRead CSConnection::LoadObjectInputs(int objectId)
{
    ObjectDesc &object = ObjectDataStore.GetObject(objectId);
    if (object.InputsLoaded)
        return InputsRead::Earlier;
    // Set before the request, so a failed or unreadable answer is not asked for again; the next
    // call returns Earlier.
    object.InputsLoaded = true;
    QByteArray data;
    // Sent whether signed in or not (the builder refuses when not); any
    // failure shows the communication error.
    if (Request([this, objectId] { return GetObjectConfig(objectId); }, data) != RequestResult::Answered) {
        ShowCommunicationError();
        return InputsRead::NoAnswer;
    }
    data = TextPart(data);
    // An empty answer counts as Read and changes nothing.
    if (!data.isEmpty() && !ApplyObjectInputs(ObjectDataStore.GetObject(objectId), data))
        return InputsRead::Unreadable;
    return InputsRead::Read;
}

bool CSConnection::ApplyObjectInputs(ObjectDesc &object, const QByteArray &answer)
{
    QDomDocument doc;
    try {
        doc = ServerXml::Load(answer);
    } catch (const Exception &e) {
        qCDebug(lcConn) << "input configuration not read:" << e.what();
        return false;
    }
    const QDomElement root = doc.documentElement();
    if (root.tagName() != QLatin1String("CONFIG"))
        return false;
    // Inputs are read from CONFIG, then CHECKCONFIG or else ITEMS, then INPUTS, and optionally an
    // ITEMS inside that. Missing CHECKCONFIG and ITEMS gives a null element, so no INPUTS is found
    // and the result is true.
    QDomElement items = root.firstChildElement(QStringLiteral("CHECKCONFIG"));
    if (items.isNull())
        items = root.firstChildElement(QStringLiteral("ITEMS"));
    QDomElement inputs = items.firstChildElement(QStringLiteral("INPUTS"));
    if (inputs.isNull())
        return true;
    const QDomElement inner = inputs.firstChildElement(QStringLiteral("ITEMS"));
    if (!inner.isNull())
        inputs = inner;

    // Grows a list only as far as the highest number present. For example, INPUT5 alone makes
    // InputNames six long if it was shorter, and entries 0 to 4 keep what they had. An absent
    // element changes nothing.
    const auto put = [](std::vector<QString> &texts, int n, const QDomElement &e) {
        if (e.isNull())
            return;
        if (texts.size() < size_t(n) + 1)
            texts.resize(size_t(n) + 1);
        texts[size_t(n)] = e.text();
    };
    // Inputs 0 to 31 only; a higher number in the answer is not read.
    for (int n = 0; n < 32; ++n) {
        const QString number = QString::number(n);
        put(object.InputNames, n, inputs.firstChildElement(QStringLiteral("INPUT") + number));
        put(object.InputOnTexts, n, inputs.firstChildElement(QStringLiteral("ON") + number));
        put(object.InputOffTexts, n, inputs.firstChildElement(QStringLiteral("OFF") + number));
    }
    return true;
}

bool CSConnection::IsAlarmDescriptionKind(int kind)
{
    return kind == 9 || kind == 10 || kind == 21 || kind == 34;
}

CSConnection::AlarmDescriptionView CSConnection::ShowAlarmDescription(const DbRecData &record)
{
    AlarmDescriptionView view;
    // Other kinds hide the panel with no request; a failed request shows the box and returns the
    // view with its panel as default-constructed.
    if (!IsAlarmDescriptionKind(record.RECTYPE)) {
        view.panel = AlarmDescriptionView::Panel::Hidden;
        return view;
    }
    QByteArray data;
    const qint64 recordId = record.RECID;
    if (Request([this, recordId] { return RequestAlarmData(recordId, QString(), false); }, data)
        != RequestResult::Answered) {
        ShowCommunicationError();
        return view;
    }
    view.panel = AlarmDescriptionView::Panel::Shown;
    view.memoText = AlarmDescriptionText(TextPart(data));
    return view;
}

QString CSConnection::AlarmDescriptionText(const QByteArray &answer)
{
    if (answer.isEmpty())
        return QStringLiteral("?");
    QString company, user, text, status;
    try {
        const QDomDocument doc = ServerXml::Load(answer);
        const QDomElement root = ServerXml::RequireRoot(doc, QStringLiteral("DATA"));
        company = ServerXml::ChildText(root, QStringLiteral("COMPANY"));
        user = ServerXml::ChildText(root, QStringLiteral("USER"));
        text = ServerXml::ChildText(root, QStringLiteral("TEXT"));
        status = ServerXml::ChildText(root, QStringLiteral("STATUS"));
    } catch (const Exception &e) {
        qCDebug(lcConn) << "alarm description not read:" << e.what();
        return QString();
    }

    QString memo;
    // Each non-empty field becomes "label: value" followed by a blank line. For example, COMPANY
    // "X" alone gives "Firma: X\n\n" when untranslated.
    const auto line = [&memo](const QString &label, const QString &value) {
        if (!value.isEmpty())
            memo += label + QStringLiteral(": ") + value + QStringLiteral("\n\n");
    };
    line(Translate(QStringLiteral("OrvelClient*Connection*Comapany"), QStringLiteral("Firma")), company);
    line(Translate(QStringLiteral("OrvelClient*Connection*Operator"), QStringLiteral("Operator")), user);
    if (!status.isEmpty()) {
        struct StatusText
        {
            const char *word;
            const char *key;
            const char *text;
        };
        static const StatusText statuses[] = {
            {"REAL", "OrvelClient*Connection*Real", "Rzeczywisty - próba kradzieży, wybita szyba itp."},
            {"FALSE1", "OrvelClient*Connection*False1", "Fałszywy - wysłano patrol lub wezwano policję"},
            {"FALSE2", "OrvelClient*Connection*False2", "Fałszywy - telefon do klienta"},
            {"FALSE3", "OrvelClient*Connection*False3", "Fałszywy - telefon od klienta"},
            {"OTHER", "OrvelClient*Connection*Other", "Inny."},
        };
        // A status word missing from the table still shows, as "?" under the status label.
        QString statusText = QStringLiteral("?");
        for (const StatusText &s : statuses)
            if (status == QLatin1String(s.word))
                statusText = Translate(QString::fromUtf8(s.key), QString::fromUtf8(s.text));
        line(Translate(QStringLiteral("OrvelClient*Connection*Status"), QStringLiteral("Status alarmu")),
             statusText);
    }
    line(Translate(QStringLiteral("OrvelClient*Connection*Description"), QStringLiteral("Opis operatora")), text);
    if (memo.isEmpty())
        return QStringLiteral("??");
    return memo;
}

void CSConnection::AlarmDetailsClosed(qint64 recordId)
{
    Q_UNUSED(recordId);
}
