/*
 * Chooses and places the selected object's big map icon and keeps the map page's trace in step
 * with that object. IconBase picks a colour and heading from the record and the live age, and
 * IconName adds the suffix shared with the markers. SelectedObjectView reaches the map through the
 * marker manager: SelectObject draws the trace and shows the icon, RefreshObjectMarker then
 * extends the trace on each record through FollowTrace or AddLoosePoint, and RefreshSelectedIcon
 * only recolours a silent unit. The trace fields record whose trace the map shows and how much of
 * it was drawn; SelectObject sets them and the refreshes rely on them. TableHelpers hold the
 * vehicle table's row-map, double-click and hit-test logic.
 */
#include "client/SelectedObject.h"

#include "client/GlobalSettings.h"
#include "mapui/VclMapFramePanel.h"
#include "mapui/VclMapPageControlPanel.h"

namespace {

// Indexed by the sector GetDirection() / 45 in IconBase, so the order of the eight names must
// follow that division, starting with sector 0.
const char *const kGreenHeadings[8] = {"GREEN_CAR_NN", "GREEN_CAR_NE", "GREEN_CAR_EE", "GREEN_CAR_SE",
                                       "GREEN_CAR_SS", "GREEN_CAR_SW", "GREEN_CAR_WW", "GREEN_CAR_NW"};

// The icon of a GPRS unit that fell silent, by its connection flag.
QString SilentIcon(const ObjectDesc &o)
{
    return o.Gprs ? QStringLiteral("YELLOW_CAR_00") : QStringLiteral("RED_CAR_00");
}

QString WithSuffix(const QString &base, const ObjectDesc &o)
{
    return GlobalSettings::IconNameWithSuffix(base, MapIconType, MapVisualizeInput1, MapVisualizeInput2,
                                              quint32(o.Rec.SENSORBIN));
}

} // namespace

namespace SelectedObject {

QString IconBase(const ObjectDesc &o, int64_t now)
{
    // Silence wins over movement: a GPRS unit whose live age reached the limit gets the yellow or
    // red icon even with a valid moving fix.
    if (PrvOrvelProperties::IsGprs(o.Variant) && o.LiveAge(now) >= ObjectDesc::LiveAgeLimit)
        return SilentIcon(o);
    if (o.Rec.IsPositionValid() && o.Rec.GetSpeed() >= 7) {
        // Example: direction 100 gives sector 2, the third name; 359 gives 7. Direction 360 or
        // more gives 8 and, like a negative quotient, falls through to the headingless icon.
        const int sector = o.Rec.GetDirection() / 45;
        if (sector >= 0 && sector < 8)
            return QLatin1String(kGreenHeadings[sector]);
    }
    return QStringLiteral("GREEN_CAR_00");
}

QString IconName(const ObjectDesc &o, int64_t now)
{
    return WithSuffix(IconBase(o, now), o);
}

} // namespace SelectedObject

SelectedObjectView::SelectedObjectView(ViolateObjectManager &markers)
    : m_markers(markers)
{
}

QString SelectedObjectView::ShowSelectedObject(int id, bool centre)
{
    VclMapPageControlPanel *page = m_markers.MapPage();
    if (!page)
        return QString();
    const ObjectDesc &o = m_markers.Store().GetObject(id);
    // A GPS status in the record or a remembered valid position is enough to show the point; with
    // neither, the point is hidden so no stale icon stays on the map.
    if (id == -1 || (!o.Rec.HasGpsStatus() && !o.HasValidPos)) {
        page->SetIsVisiblePoint(false);
        return QString();
    }
    const MapPoint position = o.MapPosition();
    const MapText name = VehicleMarkers::ToMapText(o.Name);
    page->SetVisiblePointHint(name.c_str(), true);
    if (centre)
        page->SetCenterGps(position, true);
    if (m_markers.ShowNames())
        page->SetVisiblePointText(name.c_str());

    const QString icon = SelectedObject::IconName(o, m_markers.Now());
    // Style, position and visibility change between DisableDisplay and EnableDisplay, so the map
    // is not drawn with the new icon at the old place.
    page->DisableDisplay();
    // Label box of the followed point: near-white with a blue frame.
    if (TMapFramePanel *panel = m_markers.MapPanel())
        panel->SetVisiblePointBgkColors(100, 0xFEFEFEu, 0xFF0000u);
    page->SetVisiblePointStyle(VehicleMarkers::ToMapText(icon).c_str(), false);
    page->SetVisiblePoint(position);
    page->SetIsVisiblePoint(true);
    page->EnableDisplay();
    return icon;
}

void SelectedObjectView::RefreshSelectedIcon(int currentRowObjectId)
{
    VclMapPageControlPanel *page = m_markers.MapPage();
    if (!page || currentRowObjectId < 0)
        return;
    const ObjectDesc &o = m_markers.Store().GetObject(currentRowObjectId);
    if (!PrvOrvelProperties::IsGprs(o.Variant))
        return;
    // One second later than the icon choice switches, as the timer always did.
    if (o.LiveAge(m_markers.Now()) <= ObjectDesc::LiveAgeLimit)
        return;
    const QString name = WithSuffix(SilentIcon(o), o);
    // The comparison keeps the same style from being set again on every step once the icon is
    // already yellow or red.
    if (page->GetVisiblePointStyle() != name)
        page->SetVisiblePointStyle(VehicleMarkers::ToMapText(name).c_str(), false);
}

bool SelectedObjectView::RefreshObjectMarker(int id, int currentRow)
{
    CSObjectData &store = m_markers.Store();
    VclMapPageControlPanel *page = m_markers.MapPage();
    if (!page || !store.HasObject(id))
        return false;
    const ObjectDesc &o = store.GetObject(id);
    if (o.Row == -1)
        return false;
    const MapPoint position = o.Rec.GetPosition();
    // Objects off the current row are ordinary markers: only their marker moves, and the result
    // tells whether the new position lies inside the view.
    if (o.Row != currentRow) {
        m_markers.MoveObject(id, position.x, position.y);
        return page->GetGpsInScreen(position, 1.0);
    }
    page->DisableDisplay();
    // The trace mode depends on m_traceObjectId, which DrawTrace sets and which SelectObject or
    // AddLoosePoint reset to -1 when they clear the trace.
    if (id == m_traceObjectId)
        FollowTrace(*page, o);
    else
        AddLoosePoint(*page, id, o, position);
    TMapFramePanel *panel = m_markers.MapPanel();
    ShowSelectedObject(id, panel && panel->GetVisiblePointEnabled());
    page->EnableDisplay();
    return false;
}

void SelectedObjectView::DrawTrace(VclMapPageControlPanel &page, int id, const ObjectDesc &o)
{
    page.ClearTrace();
    for (const MapPoint &p : o.Trace)
        page.AddPointToTrace(p, MapText(), -1);
    m_traceObjectId = id;
    m_traceDropped = o.Trace.Dropped();
    // Taken counts every point the recent trace has accepted so far; for example 3 dropped and 5
    // kept gives 8, the mark FollowTrace compares against.
    m_traceTaken = m_traceDropped + o.Trace.size();
    m_loosePoints = 0;
}

void SelectedObjectView::FollowTrace(VclMapPageControlPanel &page, const ObjectDesc &o)
{
    const uint64_t taken = o.Trace.Dropped() + o.Trace.size();
    // Example: drawn with 0 dropped and 5 kept, a later state of 0 dropped and 7 kept gives taken
    // 7 and adds the last two points; had dropped become 1, or taken fallen below 5, everything is
    // drawn again instead.
    if (o.Trace.Dropped() != m_traceDropped || taken < m_traceTaken) {
        // The oldest points are gone: the map's trace is drawn again.
        DrawTrace(page, m_traceObjectId, o);
        return;
    }
    // Only the points the recent trace took since (none for a repeated
    // position, which it does not take).
    for (size_t i = o.Trace.size() - size_t(taken - m_traceTaken); i < o.Trace.size(); ++i)
        page.AddPointToTrace(o.Trace[i], MapText(), -1);
    m_traceTaken = taken;
}

void SelectedObjectView::AddLoosePoint(VclMapPageControlPanel &page, int id, const ObjectDesc &o,
                                       const MapPoint &position)
{
    if (m_traceObjectId != -1 || (m_loosePoints > 0 && m_looseObjectId != id)) {
        // The map's trace is another object's (the selection kept it for an
        // object without a position yet): this object's points begin a trace
        // of their own, never one line with the other's.
        page.ClearTrace();
        m_traceObjectId = -1;
        m_loosePoints = 0;
    }
    m_looseObjectId = id;
    if (m_loosePoints > 0 && position == m_looseLast)
        return;
    // Example: with a limit of 100, the next distinct position after 100 loose points draws the
    // recent trace instead, and later refreshes go to FollowTrace because DrawTrace set
    // m_traceObjectId to this id.
    if (m_loosePoints >= o.Trace.limit()) {
        // As many points as the recent trace keeps: from here on the map
        // shows that trace and follows it.
        DrawTrace(page, id, o);
        return;
    }
    page.AddPointToTrace(position, MapText(), -1);
    m_looseLast = position;
    ++m_loosePoints;
}

void SelectedObjectView::SelectObject(int id, int &selectedObjectId)
{
    VclMapPageControlPanel *page = m_markers.MapPage();
    if (id < 0) {
        selectedObjectId = -1;
        return;
    }
    if (!page) {
        selectedObjectId = id;
        return;
    }
    CSObjectData &store = m_markers.Store();
    page->DisableDisplay();
    // The newly selected object is shown by the big icon only, so its ordinary marker goes; the
    // previous selection regains its marker only while it still has a table row.
    m_markers.RemoveObject(id);
    if (selectedObjectId != id && store.HasObject(selectedObjectId) && store.GetObject(selectedObjectId).Row != -1)
        m_markers.PlaceObject(store.GetObject(selectedObjectId));
    selectedObjectId = id;

    const ObjectDesc &o = store.GetObject(id);
    if (o.Rec.HasGpsTime()) {
        // At (0, 0) no trace is drawn, so the map keeps the previous object's trace and
        // m_traceObjectId; AddLoosePoint clears it on this object's first refresh.
        if (o.Rec.GetPosition() != MapPoint(0, 0))
            DrawTrace(*page, id, o);
        ShowSelectedObject(id);
    } else {
        page->DisableDisplay();
        page->ClearTrace();
        m_traceObjectId = -1;
        m_loosePoints = 0;
        page->SetIsVisiblePoint(false);
        page->EnableDisplay();
    }
    page->EnableDisplay();
}

namespace TableHelpers {

int GetRowObjectId(QMap<int, int> &rowObjectIds, int row)
{
    return rowObjectIds[row];
}

void RebuildRowMap(QMap<int, int> &rowObjectIds, const CSObjectData &store, int rowCount,
                   const std::function<void(int id)> &refreshObject)
{
    rowObjectIds.clear();
    // Rows 0 and 1 default to no object: the header, and the one empty data row of a table without
    // objects.
    rowObjectIds[0] = -1;
    rowObjectIds[1] = -1;
    for (const auto &[id, o] : store.GetObjects())
        rowObjectIds[o.Row] = id;
    for (int row = 0; row < rowCount; ++row) {
        const int id = GetRowObjectId(rowObjectIds, row);
        if (refreshObject)
            refreshObject(id);
    }
}

DoubleClick DoubleClickAction(const CSGroupColControl &columns, int row, int visibleColumn)
{
    DoubleClick result;
    if (row != 0) {
        result.action = DoubleClick::Details;
        return result;
    }
    if (visibleColumn < 0 || visibleColumn >= CSGroupColControl::VisibleCount(columns))
        return result;
    result.action = DoubleClick::Sort;
    result.logicalColumn = columns.VisibleToLogicalIndex[size_t(visibleColumn)];
    return result;
}

int NearestObjectRow(VclMapPageControlPanel *page, MapPoint pixel, CSObjectData &store)
{
    if (!page)
        return -1;
    const int id = page->GetNearestViolateObject(pixel);
    if (id < 0 || !store.HasObject(id))
        return -1;
    const int row = store.GetObject(id).Row;
    return row >= 0 ? row : -1;
}

} // namespace TableHelpers
