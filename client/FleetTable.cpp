/*
 * Keeps the vehicle table's rows and cells in step with the object store. The constructor wires
 * the model's row lookup, sign-in test and clock back through the table. AddObjectRow must give an
 * object its row before FillObjectRow writes that row's cells, and RefreshObject follows
 * FillObjectRow with the marker hook.
 */
#include "client/FleetTable.h"

#include "client/GlobalSettings.h"
#include "client/SelectedObject.h"
#include "common/SysUtil.h"
#include "common/TextUtil.h"
#include "records/DriverDatabase.h"

#include <QDateTime>
#include <QTemporaryFile>

FleetTable::FleetTable(CSObjectData &store)
    : m_store(store), m_model(store)
{
    m_clock.seconds = [] { return QDateTime::currentSecsSinceEpoch(); };
    m_clock.localNow = [] { return TextUtil::Now(); };
    // Unlike GetRowObjectId, this lookup only reads RowObjectIds, so the model never adds entries;
    // a row without one answers -1.
    m_model.SetRowObjectLookup([this](int row) { return RowObjectIds.value(row, -1); });
    m_model.SetSignedIn([this] { return LinkSignedIn(); });
    // The model calls through m_clock instead of holding a copy, so a clock set later with
    // SetClock reaches it too.
    m_model.SetClock([this] { return m_clock.seconds(); });
}

FleetTable::~FleetTable() = default;

void FleetTable::SetClock(Clock clock)
{
    // An empty function in the argument leaves the current clock in place, so a test may replace
    // just one of the two.
    if (clock.seconds)
        m_clock.seconds = std::move(clock.seconds);
    if (clock.localNow)
        m_clock.localNow = std::move(clock.localNow);
}

// ---------------------------------------------------------------- rows and cells

void FleetTable::ApplyColumns()
{
    m_model.SetColumns(Columns);
}

void FleetTable::SetCell(int logical, int row, const QString &text)
{
    m_model.SetCell(logical, row, text);
}

QString FleetTable::GetCell(int logical, int row) const
{
    return m_model.Cell(logical, row);
}

int FleetTable::RowCount() const
{
    return m_model.GridRowCount();
}

void FleetTable::SetRowCount(int rows)
{
    m_model.SetGridRowCount(rows);
}

int FleetTable::GetRowObjectId(int row)
{
    return TableHelpers::GetRowObjectId(RowObjectIds, row);
}

void FleetTable::AddObjectRow(int id, bool rebuildMarkers)
{
    // Ids below 0 and ids not in the store get no row; an object that already has a row keeps it,
    // so repeated calls add nothing.
    if (id < 0 || !m_store.HasObject(id))
        return;
    ObjectDesc &object = m_store.GetOrCreateObject(id);
    if (object.Row != -1)
        return;
    ++ShownObjectCount;
    // The empty table already has its first data row.
    if (RowCount() < ShownObjectCount + 1)
        SetRowCount(RowCount() + 1);
    // The new object takes the last row: on an empty table of 2 rows (header and first data row),
    // the first object makes ShownObjectCount 1 and takes row 1; the second grows the table to 3
    // and takes row 2.
    const int row = RowCount() - 1;
    RowObjectIds[row] = id;
    SetCell(CSGroupColControl::Name, row, object.Name);
    object.Row = row;
    // A new row starts without GPRS; OnSubscribeAnswer sets the flag again after this call.
    object.Gprs = false;
    if (rebuildMarkers)
        RebuildMarkers();
}

void FleetTable::FillObjectRow(int id)
{
    auto &objects = m_store.GetObjects();
    const auto it = objects.find(id);
    // An unknown id, or an object without a row, writes nothing and adds no trace point.
    if (it == objects.end() || it->second.Row == -1)
        return;
    ObjectDesc &object = it->second;
    const int row = object.Row;
    const MapPoint position = object.Rec.GetPosition();

    VehicleCells::TimeFormat format;
    format.correctionDays = ::GpsTimeCorrection / 24.0;
    format.dateFormat = DateFormatString;
    format.timeFormat = TimeFormatString;
    format.shortFormat = ShortFormatString;
    // Only the short format compares with today; reading the local time
    // costs a look at the time zone every time.
    if (format.shortFormat)
        format.now = m_clock.localNow();
    VehicleCells::RowTexts texts = VehicleCells::ObjectRowTexts(object, format, DriverDictionary, GroupDictionary);

    // City and street are asked of the map only for a record with a GPS time
    // and only while their columns are shown.
    if (object.Rec.HasGpsTime()) {
        if (Columns.Visible[CSGroupColControl::City]) {
            object.City = PointCity(position);
            texts[CSGroupColControl::City] = object.City;
        }
        if (Columns.Visible[CSGroupColControl::Street])
            texts[CSGroupColControl::Street] = PointStreet(position);
    }
    for (int logical = 0; logical < CSGroupColControl::ColumnCount; ++logical)
        SetCell(logical, row, texts[logical]);
    // The row is bound to the id again, even if the entry was changed or removed meanwhile.
    RowObjectIds[row] = id;
    object.AddTracePoint(position);
}

void FleetTable::RefreshObject(int id)
{
    FillObjectRow(id);
    RefreshObjectMarker(id);
}

void FleetTable::ClearLiveState()
{
    for (auto &[id, object] : m_store.GetObjects()) {
        object.LiveTime = 0;
        object.Gprs = false;
    }
}

void FleetTable::SoundAlarm()
{
    // Without an alarm sound file set, the system beep sounds instead.
    if (!RaiseAlarmSound.isEmpty())
        FilePlayer::Play(RaiseAlarmSound);
    else
        SysUtil::Beep();
}
