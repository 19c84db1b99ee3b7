/*
 * Carries out the vehicle table's add, refresh and delete commands against the server subscription
 * and the local store. Each server command checks the sign-in, sends through the connection, waits
 * with the injected wait or a polling loop, and takes the answer through TakeAnswer before
 * touching rows. Row changes go through the Table interface, markers through the marker manager,
 * and bulk map updates are enclosed in DisableDisplay and EnableDisplay.
 */
#include "client/TableContents.h"

#include "client/CSGroupTexts.h"

#include "client/SelectedObject.h"
#include "connection/CSConnection.h"
#include "mapui/VclMapFramePanel.h"
#include "mapui/VclMapPageControlPanel.h"
#include "platform/Prompt.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace {

// Logical columns of a data row, all of them: a row left without object
// keeps no text of the object it showed.
void ClearRow(TableContents::Table &table, int row)
{
    for (int c = 0; c < CSGroupColControl::ColumnCount; ++c)
        table.SetCell(c, row, QString());
}

} // namespace

TableContents::TableContents(Table &table, ViolateObjectManager &markers, ClientDataConnection *connection, Wait wait)
    : m_table(table)
    , m_markers(markers)
    , m_connection(connection)
    , m_wait(std::move(wait))
{
}

bool TableContents::CheckSignedIn() const
{
    // A connection that does not exist yet counts as not signed in and shows the same message.
    if (m_connection && m_connection->IsSignedIn())
        return true;
    CSConnection::ShowNotSignedIn();
    return false;
}

void TableContents::WaitForAnswer()
{
    if (!m_connection)
        return;
    // An injected wait takes priority; the polling loop below runs only when none was given.
    if (m_wait) {
        m_wait();
        return;
    }
    // Each pass handles GUI events for up to 20 ms, reads what the link received, then sleeps 20
    // ms, until the link is no longer busy.
    while (m_connection->IsBusy()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        m_connection->ProcessIncoming();
        QThread::msleep(20);
    }
}

bool TableContents::TakeAnswer(bool sent, QString &answer, Keys keys)
{
    // Only a request that went out has an answer of its own: when the link
    // refused it (busy with another request, or down), the answer buffer
    // holds an earlier answer to another question.
    bool ok = false;
    if (sent && m_connection) {
        WaitForAnswer();
        // The connection keeps the answer of each wait's own request; what
        // the link received last may be another request's, asked from
        // another window as soon as this one's answer was in.
        if (const auto *connection = qobject_cast<const CSConnection *>(m_connection))
            ok = connection->GetAnswerText(answer);
        else
            ok = m_connection->GetAnswerText(answer);
        // The text is the caller's now; a large fleet's subscription answer
        // is not to stay parked in the connection until the next request.
        m_connection->ReleaseAnswer();
    }
    if (!ok) {
        // The keys only choose which error box the user sees.
        if (keys == Keys::Form)
            CSGroupTexts::ShowServerConnError();
        else
            CSConnection::ShowCommunicationError();
        // Clearing the answer on failure keeps callers from parsing text left in it by an earlier
        // request.
        answer.clear();
    }
    return ok;
}

QList<int> TableContents::DisplayedIds() const
{
    QList<int> ids;
    m_markers.Store().GetDisplayedIds(ids);
    return ids;
}

void TableContents::DisableDisplay()
{
    if (VclMapPageControlPanel *page = m_markers.MapPage())
        page->DisableDisplay();
}

void TableContents::EnableDisplay()
{
    if (VclMapPageControlPanel *page = m_markers.MapPage())
        page->EnableDisplay();
}

void TableContents::AddSpeedButtonClick(const Chooser &choose)
{
    // While SignedInOnce is false the button does nothing, without even the sign-in message.
    if (!m_table.SignedInOnce())
        return;
    if (!CheckSignedIn())
        return;
    CSObjectData &store = m_markers.Store();
    const Choice choice = choose ? choose() : Choice();
    if (choice.kind == Choice::Object) {
        const int id = choice.id;
        m_table.AddObjectRow(id, true);
        if (store.HasObject(id))
            store.GetObject(id).LiveTime = 0;
        // Subscribe gets every displayed id, the new one included, not just the addition.
        const bool sent = m_connection->Subscribe(DisplayedIds());
        QString answer;
        if (TakeAnswer(sent, answer, Keys::Connection)) {
            m_table.OnSubscribeAnswer(answer);
            m_table.RefreshObject(id);
            if (store.HasObject(id) && store.GetObject(id).Row != -1) {
                // When the answer gave the object a row, that row becomes current and the click
                // handler selects it on the map.
                m_table.SetCurrentRow(store.GetObject(id).Row);
                m_table.ObjStringGridClick();
            }
        }
    } else if (choice.kind == Choice::Group) {
        QList<int> members;
        // Group members are collected from the store first, so AddObjectRow runs outside the store
        // iteration.
        for (const auto &[id, o] : store.GetObjects())
            if (o.GroupId == choice.id)
                members.append(id);
        for (int id : members)
            m_table.AddObjectRow(id, true);
        const bool sent = m_connection->Subscribe(DisplayedIds());
        QString answer;
        if (TakeAnswer(sent, answer, Keys::Connection)) {
            m_table.OnSubscribeAnswer(answer);
            for (int id : DisplayedIds())
                m_table.RefreshObject(id);
        }
    }
    // The count is shown on every path, also after a failed subscription or an empty choice.
    m_table.ShowObjectCount(m_table.ShownObjectCount());
}

void TableContents::AddAllMenuClick()
{
    if (!CheckSignedIn())
        return;
    CSObjectData &store = m_markers.Store();
    QList<int> ids;
    store.GetObjectIds(ids);
    // The request is queued first; the rows are added while it travels.
    const bool sent = m_connection->Subscribe(ids);
    for (int id : ids) {
        if (id < 0)
            continue;
        // Rows are added without marker rebuilds; one Rebuild below, inside the display pair,
        // covers all of them.
        m_table.AddObjectRow(id, false);
        if (store.HasObject(id))
            store.GetObject(id).LiveTime = 0;
    }
    QString answer;
    if (!TakeAnswer(sent, answer, Keys::Form)) {
        m_table.ShowObjectCount(m_table.ShownObjectCount());
        return;
    }
    m_table.OnSubscribeAnswer(answer);
    DisableDisplay();
    for (int id : ids) {
        if (id < 0)
            continue;
        m_table.FillObjectRow(id);
        if (store.HasObject(id))
            store.GetObject(id).LiveTime = 0;
    }
    m_markers.Rebuild(m_table.CurrentRow());
    EnableDisplay();
    m_table.ShowObjectCount(m_table.ShownObjectCount());
    // Row 1 is the first data row; the click then selects its object.
    m_table.SetCurrentRow(1);
    m_table.ObjStringGridClick();
}

void TableContents::AddAlarmObjects()
{
    if (!CheckSignedIn())
        return;
    // No rows are added here: which objects appear is left to the table's handling of the answer.
    const bool sent = m_connection->SubscribeAll();
    QString answer;
    if (!TakeAnswer(sent, answer, Keys::Form))
        return;
    m_table.OnSubscribeAnswer(answer);
    DisableDisplay();
    m_markers.Rebuild(m_table.CurrentRow());
    EnableDisplay();
    m_table.ShowObjectCount(m_table.ShownObjectCount());
}

void TableContents::ObjectListRefreshMenuClick()
{
    if (!CheckSignedIn())
        return;
    CSObjectData &store = m_markers.Store();
    const QList<int> ids = DisplayedIds();
    const bool sent = m_connection->Subscribe(ids);
    QString answer;
    if (!TakeAnswer(sent, answer, Keys::Connection))
        return;
    m_table.OnSubscribeAnswer(answer);
    for (int id : ids) {
        if (id < 0)
            continue;
        m_table.AddObjectRow(id, false);
        m_table.RefreshObject(id);
        if (store.HasObject(id))
            store.GetObject(id).LiveTime = 0;
    }
    m_markers.Rebuild(m_table.CurrentRow());
}

void TableContents::DeleteSpeedButtonClick()
{
    // Nothing happens in an empty table, or while SignedInOnce is false.
    if (!m_table.SignedInOnce() || m_table.ShownObjectCount() <= 0)
        return;
    if (!CheckSignedIn())
        return;
    const int row = m_table.CurrentRow();
    const int id = TableHelpers::GetRowObjectId(m_table.RowObjectIds(), row);
    // -1 means the current row has no object, such as the empty data row.
    if (id == -1)
        return;
    CSObjectData &store = m_markers.Store();

    DisableDisplay();
    // The answer is not examined: the row goes whatever the server says.
    if (m_connection->Unsubscribe({id}))
        WaitForAnswer();
    m_markers.RemoveObject(id);
    store.RemoveGridRow(row);
    m_table.SetSelectedObjectId(-1);
    m_table.SetShownObjectCount(m_table.ShownObjectCount() - 1);

    // Example: a grid of 2 rows (header plus the last object) keeps its 2 rows, clears row 1 and
    // hides the point; a grid of 5 rows shrinks to 4.
    if (m_table.RowCount() < 3) {
        // The table keeps its one data row, now empty.
        ClearRow(m_table, 1);
        if (VclMapPageControlPanel *page = m_markers.MapPage())
            page->SetIsVisiblePoint(false);
    } else {
        m_table.SetRowCount(m_table.RowCount() - 1);
    }

    // The row map is rebuilt from the store after the shrink and every remaining row's object is
    // refreshed, so rows that moved up show their own objects.
    TableHelpers::RebuildRowMap(m_table.RowObjectIds(), store, m_table.RowCount(),
                                [this](int objectId) { m_table.RefreshObject(objectId); });
    // The click selects whatever object now sits on the current row, or nothing for the empty row.
    m_table.ObjStringGridClick();
    EnableDisplay();
    // The count field counts objects, not grid rows: the empty table's one
    // blank data row is not an object.
    m_table.ShowObjectCount(m_table.ShownObjectCount());
}

void TableContents::DeleteAllSpeedButtonClick()
{
    CSObjectData &store = m_markers.Store();
    // No sign-in test: the table empties also while the link is down, and
    // the answer is not examined.
    if (m_connection && m_connection->Unsubscribe(DisplayedIds()))
        WaitForAnswer();

    // Two rows: the header and the one empty data row.
    m_table.SetRowCount(2);
    for (auto &[id, o] : store.GetObjects())
        o.Row = -1;
    QMap<int, int> &rows = m_table.RowObjectIds();
    rows.clear();
    rows[0] = -1;
    rows[1] = -1;

    // All markers, the trace and the selected icon go, leaving an empty map over the empty table.
    if (VclMapPageControlPanel *page = m_markers.MapPage()) {
        page->ClearViolateObjects();
        page->ClearTrace();
        page->SetIsVisiblePoint(false);
    }
    ClearRow(m_table, 1);
    m_table.SetShownObjectCount(0);
    m_table.SetSelectedObjectId(-1);
    m_table.ShowObjectCount(0);
}

void TableContents::ShowAllObjectsSpeedButtonClick()
{
    if (!m_table.SignedInOnce())
        return;
    TMapFramePanel *panel = m_markers.MapPanel();
    DisableDisplay();
    bool any = false;
    // The box starts at the first usable position; objects without a row or at (0, 0) are ignored.
    MapPoint low(0, 0), high(0, 0);
    for (const auto &[id, o] : m_markers.Store().GetObjects()) {
        if (o.Row == -1)
            continue;
        const MapPoint p = o.Rec.GetPosition();
        if (p == MapPoint(0, 0))
            continue;
        if (panel)
            panel->CheckInMapGps(p);
        if (!any) {
            low = high = p;
            any = true;
        } else {
            // Example: positions (10, 40) and (30, 20) give low (10, 20) and high (30, 40), the
            // corners handed to ViewArea.
            low = MapPoint(std::min(low.x, p.x), std::min(low.y, p.y));
            high = MapPoint(std::max(high.x, p.x), std::max(high.y, p.y));
        }
    }
    // Without any usable position the view stays as it was.
    if (any && panel)
        panel->ViewArea(low, high);
    EnableDisplay();
}

void TableContents::GetAllGPRSCarsClick()
{
    if (!CheckSignedIn())
        return;
    CSObjectData &store = m_markers.Store();
    // Two requests run one after another: the list of GPRS objects, then the subscription of every
    // shown id.
    const bool listSent = m_connection->RequestGprsObjects();
    QString answer;
    if (!TakeAnswer(listSent, answer, Keys::Connection))
        return;

    CSObjectData::ObjectMap listed;
    QList<int> ids;
    // The list answer fills a separate object map; only each listed object's name is copied into
    // the store.
    m_table.ParseObjectList(listed, ids, answer);
    for (int id : ids) {
        if (id < 0)
            continue;
        m_table.AddObjectRow(id, false);
        // Listed ids unknown to the store get a new store entry here.
        ObjectDesc &o = store.GetOrCreateObject(id);
        o.Name = listed[id].Name;
        o.LiveTime = 0;
    }

    const bool sent = m_connection->Subscribe(DisplayedIds());
    // The answer variable is reused: TakeAnswer overwrites it, or clears it on failure.
    if (!TakeAnswer(sent, answer, Keys::Connection)) {
        m_table.ShowObjectCount(m_table.ShownObjectCount());
        return;
    }
    m_table.OnSubscribeAnswer(answer);
    for (int id : ids) {
        if (id < 0)
            continue;
        m_table.FillObjectRow(id);
        store.GetOrCreateObject(id).LiveTime = 0;
    }
    m_markers.Rebuild(m_table.CurrentRow());
    m_table.ShowObjectCount(m_table.ShownObjectCount());
}
