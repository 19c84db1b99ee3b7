// The main window's first show (login and the server connection), its
// timers, which are the program's main loop, the connection's two callbacks
// and the window's side of the vehicle table (map, sounds, server pages).
#include "client/CSGroupDlg.h"

#include "client/Deployment.h"
#include "client/GlobalSettings.h"
#include "client/HistoryRequests.h"
#include "common/LogManager.h"
#include "common/PasswordStore.h"
#include "common/SshTunnelThread.h"
#include "common/SysUtil.h"
#include "common/TextUtil.h"
#include "common/Translator.h"
#include "common/WinRegistry.h"
#include "common/ui/WwwForm.h"
#include "connection/CSConnection.h"
#include "connection/ui/LoginAnsForm.h"
#include "mapui/MapPageControlPanelFactory.h"
#include "mapui/VclMapFramePanel.h"
#include "platform/PrivateTempFolder.h"
#include "platform/Prompt.h"
#include "records/VclGpsEmulateThread.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <memory>
#include <utility>

std::function<void(int)> TCSGroupForm::ExitProcess = [](int code) {
    // No destructor runs; the private folder (server pages, the browser's
    // hand-over pages with the password) goes first.
    PrivateTempFolder::ExitNow(code);
};

namespace {

const QColor kPureGreen(0, 255, 0);
const QColor kGreen(0, 128, 0);
const QColor kRed(255, 0, 0);

// Reminders of a pending alarm are at least this far apart, in seconds.
constexpr double kReminderPause = 12;
// Records-per-minute is updated after more than this many seconds.
constexpr double kRatePeriod = 10;

QString KeyText(const char *key, const char *polish)
{
    return Translate(QLatin1String(key), QString::fromUtf8(polish));
}

// What the clock field needs beside its text: frame and inner margins.
constexpr int kClockPadding = 12;

// Login answer statuses that sign the client in.
constexpr int kLoginOk = 0;
constexpr int kLoginNewVersion = 3;

void FillAnswerWindow(TLoginAnsForm &window, const QString &statusText, const QString &message,
                      const QString &serverVersion)
{
    window.LoginStatusPanel->setText(statusText);
    window.LoginMessageEdit->setPlainText(message);
    window.ServerVersionLabel->setText(serverVersion);
}

} // namespace

// ---------------------------------------------------------------- first show

void TCSGroupForm::FormShow(QObject *)
{
    if (ShownOnce)
        return;
    ShownOnce = true;

    // Cancel or a failed server-selector query: no connection, no timers.
    if (!Login.Login(ClientRegistryKey))
        return;
    Launcher.SetCredentials(Login.Company(), Login.User(), Login.Password());

    QString address = Login.ServerAddress();
    const int port = Login.ServerPort();
    m_viaTunnel = WinRegistry::ReadString(ClientRegistryKey, QStringLiteral("OrvelSshClient"), QString()) ==
                  QLatin1String("PuTTY");
    if (m_viaTunnel) {
        const QString user = WinRegistry::ReadString(ClientRegistryKey, QStringLiteral("OrvelSshUser"),
                                                     QStringLiteral("orvel"));
        // Kept like the login password: in the secret store, else in the
        // owner-only per-user hive.
        const QString password = PasswordStore(ClientRegistryKey, QStringLiteral("OrvelSshPassword")).Read();
        // The link goes only through the tunnel, also when the tunnel cannot
        // run: never around it, unprotected, to the server itself, and never
        // to whatever else listens on a local port.
        StartSshTunnel(address, port, user, password);
        address = QStringLiteral("127.0.0.1");
    }
    const QString distribution = WinRegistry::ReadString(ClientRegistryKey, QStringLiteral("OrvelDistribution"),
                                                         QStringLiteral("orvelclient"));
    // The settings program stores an empty name for its "--" entry; that
    // is the default language, Polish, as everywhere else in the program.
    // A name that is set goes to the server as it is stored.
    QString language = WinRegistry::ReadString(ClientRegistryKey, QStringLiteral("LanguageName"), QString());
    if (language.isEmpty())
        language = QStringLiteral("pl");

    CSConnection *connection = CSConnection::CreateInstance(distribution, address, port, Login.Company(),
                                                            Login.User(), Login.Password(), language);
    // The instance exists once per process; should it exist already, it
    // still goes where this login says.
    connection->SetServer(address, port);
    connection->SetCredentials(Login.Company(), Login.User(), Login.Password());
    connection->SetDistribution(distribution);
    connection->SetLanguage(language);
    connection->SetLoginAnswerCallback([this](int status, const QString &message, const QString &download,
                                              const QString &version, const QString &privileges) {
        LoginAnswer(status, message, download, version, privileges);
    });
    connection->SetConnectionLostCallback([this] { ConnectionLost(); });
    connection->SetLocalForward(m_viaTunnel ? TunnelRoute() : ClientDataConnection::LocalForward{});
    m_tableContents->SetConnection(connection);
    connection->Start();

    StatusTimer->start();
    Timer2->start();
    FirstLoginTimer->start();
    AsyncTimer->start();
    AlarmBeep->start();
}

void TCSGroupForm::DetachFromConnection()
{
    if (!ShownOnce)
        return;
    if (CSConnection *connection = CSConnection::Instance()) {
        connection->SetLoginAnswerCallback({});
        connection->SetConnectionLostCallback({});
        // Without its tunnel the link stays closed, never direct.
        if (m_viaTunnel)
            connection->SetLocalForward({[] { return 0; }, {}});
    }
}

// ---------------------------------------------------------------- timers

void TCSGroupForm::StatusTimerTimer(QObject *)
{
    const double now = SysUtil::NowUtc() + ::GpsTimeCorrection / 24.0;
    TimeEdit->setText(TextUtil::DateTimeToStr(now));
    FitClock();
    if (!SignedInOnce)
        return;

    if (LinkSignedIn()) {
        SetShapeColour(IsSignedInShape, kPureGreen);
        SetShapeColour(IsGprsShape, GprsActive ? kGreen : kRed);
        SetShapeColour(IsPhoneShape, ModemActive ? kGreen : kRed);
    } else {
        SetShapeColour(IsSignedInShape, kRed);
        SetShapeColour(IsGprsShape, kRed);
        SetShapeColour(IsPhoneShape, kRed);
    }
    m_selectedView.RefreshSelectedIcon(GetRowObjectId(CurrentRow()));

    const double seconds = double(NowSeconds());
    if (seconds - LastRateTime > kRatePeriod) {
        RecordsPerMinute = RecordsSinceRate * 0.25 * 6 + RecordsPerMinute * 0.75;
        LastRateTime = seconds;
        SamplesMinEdit->setText(QString::number(RecordsPerMinute, 'f', 1));
        RecordsSinceRate = 0;
    }
}

void TCSGroupForm::AsyncTimerTimer(QObject *)
{
    CSConnection *connection = CSConnection::Instance();
    if (!SignedInOnce || !connection || !connection->IsSignedIn())
        return;
    SetShapeColour(IsSignedInShape, kGreen);
    DrainNotifications(*connection);
}

void TCSGroupForm::FirstLoginTimerTimer(QObject *)
{
    if (SignedInOnce)
        return;
    SignedInOnce = LinkSignedIn();
    if (!SignedInOnce)
        return;
    Panel3->show();
    if (MapPanel) {
        MapPanel->GetMapManager()->SetShowText(true);
        MapPanel->Refresh();
    }
}

void TCSGroupForm::GoToObject()
{
    if (!MapPanel || !MapPage)
        return;
    const int id = PopupObjectId;
    if (id == -1)
        return;
    for (int row = 1; row < RowCount(); ++row) {
        if (RowObjectIds.value(row, -1) == id) {
            SetCurrentRow(row);
            ObjStringGridClick(ObjStringGrid);
            return;
        }
    }
}

void TCSGroupForm::Timer2Timer(QObject *)
{
    // The link icons age with the time only: their cells are drawn again.
    if (SignedInOnce)
        Model().RepaintColumn(CSGroupColControl::LinkIcon);
}

void TCSGroupForm::AlarmBeepTimer(QObject *)
{
    if (!SignedInOnce || !AlarmSoundEnabled)
        return;
    bool pending = false;
    for (int row = 0; row < RowCount() && !pending; ++row) {
        const int id = GetRowObjectId(row);
        if (id < 0)
            continue;
        const auto &objects = Store().GetObjects();
        const auto it = objects.find(id);
        pending = it != objects.end() && it->second.IsAlarmPending();
    }
    if (!pending)
        return;
    const double now = double(NowSeconds());
    if (now - LastReminderTime <= kReminderPause)
        return;
    if (!RemindAlarmSound.isEmpty())
        FilePlayer::Play(RemindAlarmSound);
    else
        SysUtil::Beep();
    LastReminderTime = now;
}

void TCSGroupForm::GpsEmulatorTimerTimer(QObject *)
{
    if (!History->Windows().isEmpty())
        return;
    const int id = GetRowObjectId(CurrentRow());
    if (id < 0)
        return;
    const auto &objects = Store().GetObjects();
    const auto it = objects.find(id);
    if (it != objects.end())
        FeedGpsEmulator(it->second.Rec);
}

void TCSGroupForm::MapPanelReady()
{
    MapChanged();
}

void TCSGroupForm::MapChanged()
{
    ObjStringGridClick(ObjStringGrid);
    RebuildMarkers();
    for (int row = 0; row < RowCount(); ++row)
        RefreshObject(RowObjectIds.value(row, -1));
}

// ---------------------------------------------------------------- login answer

PrivilegeBytes TCSGroupForm::DecodePrivileges(const QString &text)
{
    PrivilegeBytes bytes{};
    if (text.size() <= 8)
        TextUtil::HexToBin(bytes.data(), qsizetype(bytes.size()), text);
    return bytes;
}

bool TCSGroupForm::OpenDownloadAddress(const QString &address)
{
    // The address comes from the server: it may name a web page, never a
    // local program or file to be started.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        return QDesktopServices::openUrl(url);
    Prompt::message(Prompt::Icon::Warning, KeyText("OrvelClient*CSGroupForm*Error", "Błąd"),
                    KeyText("OrvelClient*CSGroupForm*BadDownloadAddress",
                            "Adres pobierania nowej wersji nie jest adresem strony internetowej:") +
                        QLatin1Char('\n') + address);
    return false;
}

void TCSGroupForm::ShowLoginAnswerWindow(int status, const QString &message, const QString &serverVersion)
{
    QString text;
    switch (status) {
    case kLoginOk:
        text = KeyText("OrvelClient*CSGroupForm*LoginOk", "Udane logowanie");
        break;
    case kLoginNewVersion:
        text = KeyText("OrvelClient*CSGroupForm*NewClientVer", "Istnieje nowa wersja programu klienckiego");
        break;
    case 1:
        text = KeyText("OrvelClient*CSGroupForm*BadClientVer", "Błędna wersja programu klienckiego");
        break;
    case 2:
        text = KeyText("OrvelClient*CSGroupForm*BadLoginParams", "Błędne parametry logowania");
        break;
    default:
        text = KeyText("OrvelClient*CSGroupForm*BadLogin", "Błędne logowanie");
        break;
    }
    if (m_openAnswerWindow) {
        // The window is up already: an answer that came while the user reads
        // it (the link dropped and was answered again) is shown in it, and
        // this call goes on once it has been closed. It cannot be run a
        // second time from inside its own run.
        QPointer<TLoginAnsForm> window = m_openAnswerWindow;
        FillAnswerWindow(*window, text, message, serverVersion);
        QEventLoop closed;
        connect(window.data(), &QDialog::finished, &closed, &QEventLoop::quit);
        connect(window.data(), &QObject::destroyed, &closed, &QEventLoop::quit);
        if (window && window->isVisible())
            closed.exec();
        return;
    }
    std::unique_ptr<TLoginAnsForm> own;
    TLoginAnsForm *window = LoginAnsForm;
    if (!window) {
        own = std::make_unique<TLoginAnsForm>(this);
        window = own.get();
    }
    FillAnswerWindow(*window, text, message, serverVersion);
    // The server's page of this login waits for the answer to be read.
    m_openAnswerWindow = window;
    window->exec();
    m_openAnswerWindow = nullptr;
    for (const QString &page : std::exchange(m_heldServerPages, {}))
        OpenServerWindow(page);
}

void TCSGroupForm::AskForDownload(const QString &downloadAddress, bool exitAfterOpening)
{
    if (downloadAddress.isEmpty())
        return;
    if (!Prompt::askYesNo(QString(), KeyText("OrvelClient*CSGroupForm*DownloadQuery",
                                             "Czy pobieranie nowej wersji programu ma być rozpoczęte teraz?")))
        return;
    OpenDownloadAddress(downloadAddress);
    if (exitAfterOpening)
        EndProcess(1);
}

void TCSGroupForm::LoginAnswer(int status, const QString &message, const QString &downloadAddress,
                               const QString &serverVersion, const QString &privilegeText)
{
    if (status != kLoginOk && status != kLoginNewVersion) {
        ShowLoginAnswerWindow(status, message, serverVersion);
        AskForDownload(downloadAddress, false);
        EndProcess(1);
        return;
    }

    Login.SaveLastServerSelector(ClientRegistryKey);
    m_loginPrivilegeText = privilegeText;
    if (m_firstLoginUnderWay) {
        // The link dropped and signed in again while the first answer is
        // read or its lists are loaded (the window, the question and the
        // requests run nested loops). That call goes on with the link as it
        // then stands and subscribes; this one only takes the privileges.
        ApplyLoginPrivileges();
        return;
    }

    bool firstLogin = false;
    if (!FirstLoginDone) {
        const QScopedValueRollback underWay(m_firstLoginUnderWay, true);
        // The answer window and the question come with the first login
        // only, also when its lists wait for a later one.
        if (!m_firstAnswerShown) {
            m_firstAnswerShown = true;
            ShowLoginAnswerWindow(status, message, serverVersion);
            if (status == kLoginNewVersion)
                AskForDownload(downloadAddress, true);
        }
        ApplyLoginPrivileges();
        // The link may have dropped meanwhile: the lists are then loaded
        // by the answer of the next login, with nothing shown now.
        if (!LinkSignedIn())
            return;
        LoadCompanyLists();
        firstLogin = true;
    } else {
        ApplyLoginPrivileges();
    }

    if (!SubscribeShownObjects())
        return;
    RebuildMarkers();
    CSGroupMenuRules::ApplyHistoryPrivilege(MenuState, Privileges);
    ApplyMenuState();

    // A demonstration set-up (make run writes it) opens with the whole fleet
    // in the table and on the map, as "Dodaj wszystkie obiekty" would.
    if (firstLogin && WinRegistry::ReadBool(ClientRegistryKey, QStringLiteral("ShowAllObjectsAtStart"), false))
        AddAllMenuClick(this);
}

void TCSGroupForm::ApplyLoginPrivileges()
{
    Privileges = DecodePrivileges(m_loginPrivilegeText);
    CSGroupMenuRules::ApplyLoginPrivileges(MenuState, Privileges);
    ApplyMenuState();
}

void TCSGroupForm::LoadCompanyLists()
{
    // A request that fails here shows its error and ends the program, as
    // the client cannot work without these lists.
    CSConnection *connection = CSConnection::Instance();
    QString list;
    connection->GetObjectsText(list);
    QList<int> ids;
    ParseObjectList(Store().GetObjects(), ids, list);
    Store().AddObjectIdsByName(ids);
    connection->LoadDrivers();
    connection->LoadGroups();
    FirstLoginDone = true;
}

bool TCSGroupForm::SubscribeShownObjects()
{
    QList<int> ids;
    Store().GetDisplayedIds(ids);
    if (ids.isEmpty())
        return true;
    CSConnection *connection = CSConnection::Instance();
    QByteArray answer;
    if (!connection || connection->Request([&] { return connection->Subscribe(ids); }, answer) !=
                           CSConnection::RequestResult::Answered) {
        CSConnection::ShowCommunicationError();
        return false;
    }
    QString text;
    connection->GetAnswerText(text);
    // The text is ours now: the answer (tens of megabytes for a large fleet)
    // is not to stay parked in the connection until the next request.
    answer = QByteArray();
    connection->ReleaseAnswer();
    OnSubscribeAnswer(text);
    for (int id : std::as_const(ids)) {
        if (id < 0)
            continue;
        RefreshObject(id);
        // No live data until the next live record arrives.
        Store().GetOrCreateObject(id).LiveTime = 0;
    }
    FlushTable();
    return true;
}

void TCSGroupForm::ConnectionLost()
{
    m_linkLostOnce = true;
    ClearLiveState();
    Model().RepaintColumn(CSGroupColControl::LinkIcon);
    RebuildMarkers();
}

// ---------------------------------------------------------------- the table's window side

bool TCSGroupForm::LinkSignedIn() const
{
    const CSConnection *connection = CSConnection::Instance();
    return connection && connection->IsSignedIn();
}

QString TCSGroupForm::PointCity(const MapPoint &point)
{
    return MapPage ? MapPage->GetPointCity(point) : QString();
}

QString TCSGroupForm::PointStreet(const MapPoint &point)
{
    return MapPage ? MapPage->GetPointStreet(point) : QString();
}

void TCSGroupForm::ShowObjectCount()
{
    ObjNum->setText(QString::number(RowCount() - 1));
}

bool TCSGroupForm::ShowServerPage(const QString &fileName)
{
    if (m_openAnswerWindow) {
        m_heldServerPages.append(fileName);
        return true;
    }
    OpenServerWindow(fileName);
    return true;
}

void TCSGroupForm::OpenServerWindow(const QString &fileName)
{
    OpenServerWindow(*this, fileName, [self = QPointer<TCSGroupForm>(this)] {
        if (self)
            self->ServerWindowClosed();
    });
}

void TCSGroupForm::OpenServerWindow(QWidget &owner, const QString &fileName, std::function<void()> closed)
{
    // Modal for the user, not for the program: a window run with exec()
    // inside the notification timer would hold that timer (Qt does not fire
    // a timer again while its own handler runs), and the table, the markers
    // and the alarms would stand still until the window closed. Modal and
    // over owner, the window manager stacks it above owner and gives it the
    // keyboard whichever window of the program the user works in.
    auto *window = new TWwwForm(&owner);
    window->setWindowTitle(KeyText("OrvelClient*CSGroupXMLAnalysis*Warning", "Uwaga"));
    window->setWindowFilePath(fileName);
    window->CppWebBrowser->Navigate(fileName);
    window->setWindowModality(Qt::ApplicationModal);
    if (closed)
        connect(window, &QDialog::finished, window, std::move(closed));
    connect(window, &QDialog::finished, window, &QObject::deleteLater);
    window->show();
}

void TCSGroupForm::ObjStringGridClick(QObject *)
{
    const int id = GetRowObjectId(CurrentRow());
    if (id < 0) {
        SelectedObjectId = -1;
        DropSelectionOfEmptyTable();
        return;
    }
    const auto &objects = Store().GetObjects();
    const auto it = objects.find(id);
    AlarmsSpeedButton->setEnabled(it != objects.end() && it->second.IsUnconfirmed());
    m_selectedView.SelectObject(id, SelectedObjectId);
}

// ---------------------------------------------------------------- markers

void TCSGroupForm::RebuildMarkers()
{
    Markers.Rebuild(CurrentRow());
}

void TCSGroupForm::RefreshObjectMarker(int id)
{
    // A moved marker inside the view has the map redrawn by its timer.
    if (m_selectedView.RefreshObjectMarker(id, CurrentRow()))
        MapDirty = true;
}

// ---------------------------------------------------------------- tunnel, emulator, clock, keyboard

void TCSGroupForm::StartSshTunnel(const QString &serverAddress, int serverPort, const QString &user,
                                  const QString &password)
{
    const SshTunnelThread::Forward forward{serverAddress, Deployment::SshForwardHost, serverPort};
    if (!SshTunnelThread::IsValid(forward)) {
        // Not a plain host: the SSH client would read it as an option.
        LogManager::Instance().Log(QStringLiteral(__FILE__), QString::number(__LINE__),
                                   QStringLiteral("TCSGroupForm::StartSshTunnel"),
                                   QStringLiteral("no SSH tunnel to the server address ") + serverAddress);
        ShowSshTunnelReport(KeyText("OrvelClient*CSGroupForm*SshBadAddress",
                                    "Adres serwera nie nadaje się dla klienta SSH:") +
                            QLatin1Char(' ') + serverAddress);
        return;
    }
    // The word the tunnel types into the SSH client when asked to.
    const QString feederWord = WinRegistry::ReadString(ClientRegistryKey, QStringLiteral("OrvelSshFeederWord"),
                                                       QString::fromLatin1(SshTunnelThread::DefaultFeederWord));
    SshTunnel = std::make_unique<SshTunnelThread>(SshTunnelThread::Plink, forward, user, password, feederWord);
    // Told on the worker thread; shown on this one. The tunnel goes before
    // the window, so nothing is told to a window that is gone.
    SshTunnel->SetReportHook([this](const QString &text) {
        QMetaObject::invokeMethod(this, [this, text] { ShowSshTunnelReport(text); }, Qt::QueuedConnection);
    });
    SshTunnel->Start();
    SshTunnel->Resume();
    SetStopHook(StopStep::SshTunnel, [this] { SshTunnel.reset(); });
}

ClientDataConnection::LocalForward TCSGroupForm::TunnelRoute()
{
    using Peer = ClientDataConnection::Peer;
    ClientDataConnection::LocalForward route;
    route.port = [this] { return SshTunnel ? SshTunnel->UpPort() : 0; };
    route.peer = [this](quint16 own, quint16 forward) {
        if (!SshTunnel)
            return Peer::Foreign;
        switch (SshTunnel->CheckPeer(own, forward)) {
        case SshTunnelThread::Peer::Ours:
            return Peer::Ours;
        case SshTunnelThread::Peer::NotYetKnown:
            return Peer::NotYetKnown;
        case SshTunnelThread::Peer::Foreign:
            break;
        }
        return Peer::Foreign;
    };
    return route;
}

void TCSGroupForm::ShowSshTunnelReport(const QString &text)
{
    Prompt::message(Prompt::Icon::Warning, KeyText("OrvelClient*CSGroupForm*Error", "Błąd"),
                    KeyText("OrvelClient*CSGroupForm*SshTunnelError",
                            "Tunel SSH do serwera nie działa; połączenie z serwerem czeka na niego.") +
                        QStringLiteral("\n\n") + text);
}

void TCSGroupForm::EndProcess(int code)
{
    // _Exit runs no destructor: the tunnel's client goes first.
    RunStopHook(StopStep::SshTunnel);
    ExitProcess(code);
}

void TCSGroupForm::FeedGpsEmulator(const DbRecData &record)
{
    if (!GpsEmulation)
        return;
    GpsEmulation->BeginRead();
    GpsEmulation->SetPosition(record.GPSLONGITUDE, record.GPSLATITUDE);
    GpsEmulation->SetSpeed(record.GPSSPEED);
    GpsEmulation->SetCourse(record.GPSDIR);
    GpsEmulation->SetValid(record.GPSSTATUS > 1);
    GpsEmulation->EndRead();
}

void TCSGroupForm::FitClock()
{
    // The date and time format is the system's: the field takes the width
    // its text needs, and the status panel grows with it.
    const int needed = TimeEdit->fontMetrics().horizontalAdvance(TimeEdit->text()) + kClockPadding;
    const int grow = needed - TimeEdit->minimumWidth();
    if (grow <= 0)
        return;
    TimeEdit->setFixedWidth(needed);
    Panel5->setFixedWidth(Panel5->minimumWidth() + grow);
}

void TCSGroupForm::GridKeyMoved()
{
    ObjStringGridClick(ObjStringGrid);
}
