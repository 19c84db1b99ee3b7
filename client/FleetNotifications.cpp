// The server's notifications: what a pushed record, a status, confirmed
// alarms, a GPRS change and a server window do to the live state and the
// table.
#include "client/FleetTable.h"

#include "client/GlobalSettings.h"
#include "common/Exception.h"
#include "common/FileFailure.h"
#include "common/TextUtil.h"
#include "common/Translator.h"
#include "connection/ClientDataConnection.h"
#include "connection/DataConnection.h"
#include "platform/Prompt.h"
#include "platform/PrivateTempFolder.h"
#include "records/RecordType.h"
#include "records/ServerXml.h"

#include <QByteArray>
#include <QDir>
#include <QDomElement>
#include <QLoggingCategory>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <vector>

Q_LOGGING_CATEGORY(lcNotifications, "Client.FleetNotifications")

namespace {

// A record whose stored GPS time lies this far ahead of the local clock is
// not trusted: an older record then still replaces it.
constexpr double kFutureTolerance = 1.0 / 144.0; // 10 minutes, in days

// Runs fn over every ROW child of the notification's root; stops at the
// first error (rows before it keep their effect).
template <typename Fn>
void ForEachRow(const QByteArray &text, const char *root, Fn fn)
{
    if (text.isEmpty())
        return;
    try {
        const QDomDocument doc = ServerXml::Load(text);
        const QDomElement top = ServerXml::RequireRoot(doc, QLatin1String(root));
        for (QDomElement row = top.firstChildElement(QStringLiteral("ROW")); !row.isNull();
             row = row.nextSiblingElement(QStringLiteral("ROW")))
            fn(row);
    } catch (const std::exception &) {
        // A notification that cannot be read is dropped silently.
    }
}

} // namespace

int FleetTable::DrainNotifications(ClientDataConnection &link)
{
    int handled = 0;
    QByteArray message;
    while (link.GetNextNotification(message)) {
        DispatchNotification(message);
        ++handled;
    }
    FlushTable();
    return handled;
}

void FleetTable::DispatchNotification(const QByteArray &message)
{
    if (message.isEmpty())
        return;
    const quint8 type = quint8(message.at(0));
    const QByteArray text = DataConnection::GetMessageText(message);
    switch (type) {
    case MsgStatus:
        OnStatus(text);
        break;
    case MsgNewRecord:
        OnNewRecord(text);
        break;
    case MsgCheckedAlarm:
        OnCheckedAlarm(text);
        break;
    case MsgObjChanged:
        OnObjChanged(text);
        break;
    case MsgWindow:
        OnWindow(text);
        break;
    default:
        break;
    }
}

void FleetTable::OnNewRecord(const QByteArray &text)
{
    // A record that names no object belongs to none (not to object 0).
    DbRecData rec;
    rec.OBJID = -1;
    if (!rec.ReadXml(text) || rec.OBJID < 0)
        return;
    TakeRecord(rec);
}

void FleetTable::TakeRecord(DbRecData &rec)
{
    if (rec.OBJID < 0)
        return;
    const int id = rec.OBJID;
    ++RecordsSinceRate;
    ObjectDesc &object = m_store.GetOrCreateObject(id);
    const int category = RecordType::CategoryOf(rec.RECTYPE);
    const bool dataRecord = category == RecordType::CategoryData;

    // Only a data record can be older than the stored one; an older one is
    // still taken when the stored time lies too far in the future.
    bool current = true;
    if (dataRecord) {
        const double correction = ::GpsTimeCorrection / 24.0;
        const double stored = object.Rec.GetGpsTime(correction);
        if (rec.GetGpsTime(correction) < stored && stored < m_clock.localNow() + kFutureTolerance)
            current = false;
    }

    if (object.Row == -1) {
        AddObjectRow(id, true);
        ShowObjectCount();
    }
    if (dataRecord)
        rec.SetCalcFuelFromSensors();

    if (current) {
        if (dataRecord) {
            object.Rec = rec;
            object.Id = id;
            object.TakeValidPosition(rec);
        }
        if (rec.RECTYPE == 0 || rec.RECTYPE == 1 || rec.RECTYPE == 14)
            object.LiveTime = int(NowSeconds());
    }

    const bool alarm = (dataRecord && rec.IsAlarm()) || category == RecordType::CategoryError;
    if (alarm) {
        object.LastAlarmRec = std::max(object.LastAlarmRec, rec.RECID);
        if (AlarmSoundEnabled)
            SoundAlarm();
    }
    if (rec.RECTYPE == 4)
        object.LastSmsRec = std::max(object.LastSmsRec, rec.RECID);
    if (rec.IsWarning())
        object.LastWarningRec = std::max(object.LastWarningRec, rec.RECID);

    if (current)
        RefreshObject(id);
    else
        object.AddTracePoint(rec.GetPosition());
}

void FleetTable::OnCheckedAlarm(const QByteArray &text)
{
    ForEachRow(text, "CHECKEDALARM", [this](const QDomElement &row) {
        const int id = TextUtil::ToInt(ServerXml::ChildText(row, "OBJID"));
        const int64_t recordId = TextUtil::ToLongInt(ServerXml::ChildText(row, "RECID"));
        if (!m_store.HasObject(id))
            return;
        m_store.GetOrCreateObject(id).LastCheckedRec = recordId;
        RefreshObject(id);
    });
}

void FleetTable::OnObjChanged(const QByteArray &text)
{
    ForEachRow(text, "OBJCHANGED", [this](const QDomElement &row) {
        const int id = TextUtil::ToInt(ServerXml::ChildText(row, "OBJID"));
        const bool gprs = TextUtil::ToInt(ServerXml::ChildText(row, "GPRS")) != 0;
        if (!m_store.HasObject(id))
            return;
        m_store.GetOrCreateObject(id).Gprs = gprs;
        RefreshObject(id);
    });
}

void FleetTable::OnStatus(const QByteArray &text)
{
    if (text.isEmpty())
        return;
    try {
        const QDomDocument doc = ServerXml::Load(text);
        const QDomElement status = doc.documentElement();
        if (status.tagName() != QLatin1String("STATUS"))
            return;
        const int bits = TextUtil::ToInt(status.text());
        GprsActive = bits & 1;
        ModemActive = bits & 2;
    } catch (const std::exception &) {
        // Not a number: the lights stay as they are.
    }
}

void FleetTable::OnWindow(const QByteArray &text)
{
    // One server window at a time: what arrives while one is shown is
    // dropped, not kept for later.
    if (m_serverWindowOpen || text.isEmpty())
        return;
    m_serverWindowOpen = true;
    bool open = false;
    try {
        const QDomDocument doc = ServerXml::Load(text);
        const QDomElement window = ServerXml::RequireRoot(doc, QStringLiteral("WINDOW"));
        const QString hex = ServerXml::ChildText(window, "HTML");

        // The page goes to a file of its own in the private folder, with a
        // name nobody can guess or take first, and the file goes when the
        // window has been closed.
        const QString folder = PrivateTempFolder::Path();
        auto file = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/repXXXXXX"));
        // The file that failed, or the folder where none was made, and why.
        QString failure;
        bool written = !folder.isEmpty() && file->open();
        if (folder.isEmpty())
            failure = FileFailure::FailureText(QDir::tempPath(), false, qt_error_string(ENOENT));
        else if (!written)
            failure = FileFailure::FailureText(folder, false, file->errorString());
        if (written) {
            std::vector<unsigned char> bytes;
            TextUtil::HexToByteVector(bytes, hex);
            QString reason;
            written = PrivateTempFolder::WriteAll(
                *file, QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())), &reason);
            if (!written)
                failure = FileFailure::FailureText(file->fileName(), false, reason);
            file->close(); // the name stays taken until the object goes
            if (written && file->error() != QFileDevice::NoError)
                failure = FileFailure::FailureText(file->fileName(), false, file->errorString());
            written = written && file->error() == QFileDevice::NoError;
        }
        if (!written) {
            // Told without waiting: a box run here would hold the feed. A
            // page cut short (a full folder) is not shown.
            qCWarning(lcNotifications) << "the server window's page could not be written:" << failure;
            Prompt::Request notice{Prompt::Icon::Warning, Prompt::Buttons::Ok, QString(),
                                   FileFailure::WithReason(
                                       Translate(QStringLiteral("OrvelClient*CSGroupXMLAnalysis*CannotCreateFile"),
                                                 QStringLiteral("Nie można utworzyć pliku!")),
                                       failure),
                                   Prompt::Answer::Ok};
            notice.modeless = true;
            notice.owner = BoxOwner();
            Prompt::show(notice);
        } else {
            m_serverPage = std::move(file);
            // The window runs beside the message loop: the timer that
            // brought this notification goes on with the next ones.
            open = ShowServerPage(m_serverPage->fileName());
        }
    } catch (const std::exception &) {
        // Anything else that goes wrong is not reported.
    }
    if (!open)
        ServerWindowClosed();
}

void FleetTable::ServerWindowClosed()
{
    m_serverPage.reset();
    m_serverWindowOpen = false;
}
