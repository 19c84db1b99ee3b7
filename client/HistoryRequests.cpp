#include "client/HistoryRequests.h"

#include "client/CSGroupTexts.h"

#include "client/GlobalSettings.h"
#include "client/ServerWrites.h"
#include "client/ViewObjDataDlg.h"
#include "common/Exception.h"
#include "common/TextUtil.h"
#include "connection/CSConnection.h"
#include "offline/CSOfflineDlg.h"
#include "offline/DriverTrackDlg.h"
#include "offline/FileOpenDlg.h"
#include "offline/ItineraryData.h"
#include "platform/CodePage.h"
#include "platform/Prompt.h"
#include "records/CSObjectData.h"
#include "records/DriverDatabase.h"
#include "records/PrvOrvelProperties.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QList>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

Q_LOGGING_CATEGORY(lcHistory, "Client.HistoryRequests")

namespace {

QString csgCaption()
{
    return CSGroupTexts::Text("Error", "Błąd");
}

// The failure of the record, trip and driver-trip downloads.
void showDownloadError()
{
    CSGroupTexts::ShowServerConnError();
}

void bringForward(QWidget *window)
{
    // Un-minimise without losing a maximised state.
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

// The chooser's entries for the history command: every named object with
// its id. Objects of one name are entries of their own, by ascending id.
QList<std::pair<int, QString>> objectChoices()
{
    QList<std::pair<int, QString>> objects;
    for (const auto &[id, object] : ObjectDataStore.GetObjects())
        if (!object.Name.isEmpty())
            objects.append({id, object.Name});
    // In the byte order of the names' 8-bit (code page 1250) form, as the
    // chooser has always been given them.
    std::stable_sort(objects.begin(), objects.end(), [](const auto &a, const auto &b) {
        return CodePage::toCp1250(a.second) < CodePage::toCp1250(b.second);
    });
    return objects;
}

// A driver as the client names it: its name, or "ID-" and its id when the
// dictionary has no name for it (the dictionary is left as it is).
QString driverName(int driverId)
{
    const DriverDatabase::Map &drivers = DriverDictionary.GetMap();
    const auto it = drivers.find(driverId);
    if (it == drivers.end() || it->second.name.isEmpty())
        return QStringLiteral("ID-") + QString::number(driverId);
    return it->second.name;
}

// The chooser's entries for the driver history command: every driver but
// "no driver" (id 0), with its id.
QList<std::pair<int, QString>> driverChoices()
{
    QList<std::pair<int32_t, QString>> sorted;
    DriverDictionary.GetSortedDrivers(sorted);
    QList<std::pair<int, QString>> drivers;
    drivers.reserve(sorted.size());
    for (const auto &[id, name] : sorted)
        drivers.append({id, driverName(id)});
    return drivers;
}

} // namespace

HistoryRequests::HistoryRequests(const Context &context, QObject *parent)
    : QObject(parent), m_context(context)
{
}

HistoryRequests::~HistoryRequests()
{
    // The menu items belong to the list; the windows belong to their owner.
    for (const Entry &e : std::as_const(m_entries))
        delete e.item.data();
}

void HistoryRequests::SetChooserRunner(ChooserRunner runner)
{
    m_runChooser = std::move(runner);
}

CSConnection *HistoryRequests::connection() const
{
    return m_context.connection ? m_context.connection : CSConnection::Instance();
}

PrivilegeBytes HistoryRequests::privileges() const
{
    return m_context.privileges ? *m_context.privileges : PrivilegeBytes{};
}

int HistoryRequests::runChooser(TFileOpenForm &chooser)
{
    return m_runChooser ? m_runChooser(chooser) : chooser.exec();
}

// ---------------------------------------------------------------- object history

void HistoryRequests::HistoryCommand(int rowObjectId)
{
    try {
        auto chooser = std::make_unique<TFileOpenForm>();
        if (TCSOfflineForm *window = FindHistoryWindow(rowObjectId)) {
            bringForward(window);
            return;
        }
        CSConnection *conn = connection();
        if (!conn || !conn->IsSignedIn()) {
            CSConnection::ShowNotSignedIn();
            return;
        }
        chooser->SetObjects(objectChoices());
        chooser->SelectObjectId(rowObjectId);
        // Only OK goes on: the close box gives Qt's rejected result (0), not
        // the cancel result 2 of the Cancel button.
        if (runChooser(*chooser) != QDialog::Accepted)
            return;
        const int objectId = chooser->GetObjectId();
        double from = 0;
        double to = 0;
        chooser->GetPeriod(from, to);
        chooser.reset();
        conn->LoadObjectInputs(objectId);
        ShowHistory(objectId, from, to);
    } catch (const Exception &e) {
        // A period the chooser cannot encode (a month of 13) ends the command.
        Prompt::showException(e.Message());
    }
}

void HistoryRequests::ShowHistory(int objectId, double from, double to)
{
    if (to - from > MaxPeriodDays) {
        Prompt::message(Prompt::Icon::Warning, csgCaption(),
                        CSGroupTexts::Text("TooMuchData", "Jednorazowo można pobierać maksymalnie dwa miesiące danych !"));
        return;
    }
    // Like every command that talks to the server, look at the link first:
    // down, nothing is created and nothing is sent.
    CSConnection *conn = connection();
    if (!conn || !conn->IsSignedIn()) {
        CSConnection::ShowNotSignedIn();
        return;
    }

    const QString name = ObjectDataStore.GetObject(objectId).Name;
    const bool listed = FindHistoryWindow(objectId) != nullptr;
    // The waits below run nested event loops in which the user may close a
    // shown window; the guard tells when that happened.
    QPointer<TCSOfflineForm> window = GetOrCreateHistoryWindow(objectId);
    // A window made for this request and left unlisted after a failure would
    // stay hidden until the program ends; it is freed instead.
    const auto abandon = [&] {
        if (!listed)
            delete window.data();
    };
    TItineraryModule *module = TItineraryModule::Of(window);
    // The module takes the period only with the data it belongs to (below),
    // so a failed reload leaves a listed window's period and data together.
    if (to - from > SlowTracePeriodDays)
        window->AddMapProperty(QStringLiteral("SlowTrace"));

    // Input texts, hardware code and tank sizes current in the store.
    conn->LoadObjectInputs(objectId);
    conn->LoadObjectData(objectId);
    if (!window)
        return;
    const ObjectDesc object = ObjectDataStore.GetObject(objectId);
    module->Variant = object.Variant;
    module->Object = object;
    module->Privileges = privileges();
    module->SetObjectId(objectId);

    // OBJDATA: the tank sizes of the record database.
    QByteArray answer;
    if (conn->Request([&] { return conn->RequestObjData(objectId); }, answer) != CSConnection::RequestResult::Answered) {
        if (window)
            CSConnection::ShowCommunicationError();
        abandon();
        return;
    }
    int tankSize = 0;
    {
        // A form of its own, so that an answer without a row of this object
        // cannot leave the tank texts of the object asked for before.
        TViewObjDataForm objectData;
        objectData.LoadObjData(QString::fromUtf8(CSConnection::TextPart(answer)));
        tankSize = TViewObjDataForm::TankLitres(objectData.MainTankText())
                   + TViewObjDataForm::TankLitres(objectData.ExtraTankText());
    }

    // RECDATA and TRACKDATA of the period shifted to the server's time. Both
    // are in before either database changes, so a failed trip download
    // leaves a reused window's records and trips matching each other. A
    // listed window the user closes during a wait ends the request quietly.
    const double correction = GpsTimeCorrection / 24.0;
    const auto download = [&](const std::function<bool()> &send, QByteArray &data) {
        return conn->Request(send, data) == CSConnection::RequestResult::Answered;
    };
    QByteArray records;
    QByteArray trips;
    const bool downloaded =
        window && download([&] { return conn->RequestRecData(objectId, from - correction, to - correction); }, records)
        && window && download([&] { return conn->RequestTrackData(objectId, from - correction, to - correction); }, trips)
        && window;
    if (!downloaded) {
        if (window)
            showDownloadError();
        abandon();
        return;
    }
    module->AlarmDb.SetTankSize(tankSize);
    module->AlarmDb.LoadBinary(records);
    module->Tracks.LoadBinary(trips);

    module->PeriodFrom = from;
    module->PeriodTo = std::min(to, TextUtil::Now());

    window->show();
    module->LoadData(name);
    window->SetPanelsVisible(true, true, true, true, PrvOrvelProperties::HasRecorder(object.Variant));

    // A window listed already keeps its one item.
    if (!MenuItemOf(window))
        listWindow(window, objectId, name);
}

TCSOfflineForm *HistoryRequests::GetOrCreateHistoryWindow(int objectId)
{
    if (TCSOfflineForm *window = FindHistoryWindow(objectId))
        return window;
    return createHistoryWindow(objectId);
}

TCSOfflineForm *HistoryRequests::createHistoryWindow(int objectId)
{
    auto *window = new TCSOfflineForm(m_context.owner, m_context.gpsEmulation);
    TItineraryModule *module = TItineraryModule::Of(window);
    module->SetGpsEmulateThread(m_context.gpsEmulation);
    module->AlarmDb.SetObjectId(objectId);
    return window;
}

TCSOfflineForm *HistoryRequests::FindHistoryWindow(int objectId) const
{
    for (const Entry &e : m_entries)
        if (e.window && e.objectId == objectId)
            return e.window;
    return nullptr;
}

// ---------------------------------------------------------------- the open-window list

QList<TCSOfflineForm *> HistoryRequests::Windows() const
{
    QList<TCSOfflineForm *> windows;
    for (const Entry &e : m_entries)
        if (e.window)
            windows.append(e.window);
    return windows;
}

QAction *HistoryRequests::MenuItemOf(TCSOfflineForm *window) const
{
    for (const Entry &e : m_entries)
        if (e.window == window)
            return e.item;
    return nullptr;
}

void HistoryRequests::listWindow(TCSOfflineForm *window, int objectId, const QString &caption)
{
    auto *item = new QAction(caption, m_context.windowMenu);
    connect(item, &QAction::triggered, this, [this, item] { WindowMenuItemClick(item); });
    if (m_context.windowMenu)
        m_context.windowMenu->addAction(item);
    connect(window, &QObject::destroyed, this, &HistoryRequests::windowDestroyed);
    m_entries.append(Entry{window, objectId, item});
    updateMenu();
}

void HistoryRequests::eraseEntry(qsizetype index)
{
    const Entry entry = m_entries.takeAt(index);
    if (entry.window)
        disconnect(entry.window, &QObject::destroyed, this, &HistoryRequests::windowDestroyed);
    // Deleting the item takes it out of the Window menu.
    delete entry.item.data();
    updateMenu();
}

void HistoryRequests::updateMenu()
{
    const bool any = !m_entries.isEmpty();
    if (QMenu *menu = m_context.windowMenu) {
        menu->setEnabled(any);
        menu->menuAction()->setEnabled(any);
    }
    emit WindowCountChanged(int(m_entries.size()));
}

void HistoryRequests::WindowMenuItemClick(QObject *Sender)
{
    try {
        for (const Entry &e : std::as_const(m_entries)) {
            if (e.item == Sender) {
                if (e.window)
                    bringForward(e.window);
                return;
            }
        }
        throw Exception(QStringLiteral("Window not found on list!"));
    } catch (const Exception &e) {
        Prompt::message(Prompt::Icon::Warning, QStringLiteral("Exception"), e.Message());
    }
}

void HistoryRequests::RemoveHistoryWindow(TCSOfflineForm *window)
{
    try {
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            if (m_entries.at(i).window == window) {
                eraseEntry(i);
                return;
            }
        }
        throw Exception(QStringLiteral("Window not found on list!"));
    } catch (const Exception &e) {
        Prompt::message(Prompt::Icon::Warning, QStringLiteral("Exception"), e.Message());
    }
}

void HistoryRequests::windowDestroyed(QObject *window)
{
    // A listed window destroyed without its close handler (with its owner,
    // say): its entry goes quietly, so no dead window is ever looked up.
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).window.isNull() || m_entries.at(i).window == window) {
            eraseEntry(i);
            return;
        }
    }
}

// ---------------------------------------------------------------- deletion status

bool HistoryRequests::SetRecordDelStatus(qint64 recordId, int status)
{
    CSConnection *conn = connection();
    if (!conn || !conn->IsSignedIn()) {
        CSGroupTexts::ShowNotSignedIn();
        // The caller learns that the server was not told.
        throw Exception(QStringLiteral("Brak połączenia z serwerem"));
    }
    QByteArray answer;
    if (conn->Request([&] { return conn->SetDelStatus(recordId, status); }, answer)
        != CSConnection::RequestResult::Answered) {
        CSConnection::ShowCommunicationError();
        return false;
    }
    // A status the server did not take (its "ERROR" answer) is told; the
    // record keeps the status the server holds.
    return ServerWrites::Taken(answer);
}

// ---------------------------------------------------------------- driver history

void HistoryRequests::DriverHistoryCommand(int rowDriverId)
{
    try {
        auto chooser = std::make_unique<TFileOpenForm>();
        const QString driver = CSGroupTexts::Text("FileOpen*Driver", "Kierowca");
        for (QLabel *label : {chooser->ObjectDayLabel, chooser->ObjectDaysLabel, chooser->ObjectMonthLabel})
            if (label)
                label->setText(driver);
        for (QGroupBox *box : {chooser->DayGroupBox, chooser->DaysGroupBox, chooser->MonthGroupBox})
            if (box)
                box->setTitle(QString());
        CSConnection *conn = connection();
        if (!conn || !conn->IsSignedIn()) {
            CSConnection::ShowNotSignedIn();
            return;
        }
        chooser->SetObjects(driverChoices());
        chooser->SelectObjectId(rowDriverId);
        if (runChooser(*chooser) != QDialog::Accepted)
            return;
        double from = 0;
        double to = 0;
        chooser->GetPeriod(from, to);
        const int driverId = chooser->GetObjectId();
        chooser.reset();
        ShowDriverHistory(driverId, from, to);
    } catch (const Exception &e) {
        Prompt::showException(e.Message());
    }
}

TDriverTrackForm *HistoryRequests::ShowDriverHistory(int driverId, double from, double to)
{
    CSConnection *conn = connection();
    if (!conn || !conn->IsSignedIn()) {
        CSConnection::ShowNotSignedIn();
        return nullptr;
    }
    const double correction = GpsTimeCorrection / 24.0;
    QByteArray trips;
    if (conn->Request([&] { return conn->RequestDriverTrackData(driverId, from - correction, to - correction); },
                      trips)
        != CSConnection::RequestResult::Answered) {
        showDownloadError();
        return nullptr;
    }
    // Made only once the trips are in: a failed download leaves no hidden
    // window behind.
    auto *window = new TDriverTrackForm(m_context.owner);
    window->Tracks.LoadBinary(trips);
    window->FillTrackGrid();
    window->From = from;
    window->To = to;
    // A double click on a row opens that vehicle's history for the period.
    window->OnShowHistory = [self = QPointer<HistoryRequests>(this)](int objectId, double f, double t) {
        if (self)
            self->ShowHistory(objectId, f, t);
    };
    window->setWindowTitle(CSGroupTexts::Text("DriverTraces", "Trasy kierowcy:") + QLatin1Char(' ')
                           + driverName(driverId));
    window->show();
    return window;
}
