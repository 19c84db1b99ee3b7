#pragma once
// The selected object (the vehicle table's current row) on the map, and the
// small helpers of the table that are plain logic.
//
// The selected object has no vehicle marker: the map's single visible point
// shows it as a big car icon, centred, with the object's name as hint (and
// as label while names are on), and the map page's trace is the object's
// recent trace. The icon turns yellow or red when a GPRS unit falls silent.
//
// SelectedObjectView reaches the map through the marker manager, which holds
// the page and the own-engine panel once the map set-up has run, and reads
// the same clock.

#include "client/CSGroupColControl.h"
#include "client/VehicleMarkers.h"

#include <QMap>
#include <QString>

#include <functional>

namespace SelectedObject {

// The big icon's base name: yellow or red for a GPRS unit silent for 120 s
// or more (by its GPRS flag), else green with the heading of a record that
// has a fix and at least 7 km/h, else the green car without heading.
QString IconBase(const ObjectDesc &object, int64_t now);

// The base name with the icon-type or input suffix of the object's record
// (the same rule as the marker names).
QString IconName(const ObjectDesc &object, int64_t now);

} // namespace SelectedObject

class SelectedObjectView
{
public:
    explicit SelectedObjectView(ViolateObjectManager &markers);

    // Places the big icon of object id and returns its picture name. For id
    // -1, or an object whose record has no GPS status and that has no last
    // fixed position, the visible point is switched off and the name is empty.
    // The map is centred on the object only when centre is set: the row
    // selection always centres, a later record only while the map follows.
    QString ShowSelectedObject(int id, bool centre = true);

    // The 100 ms status step: for the object of the current row (a GPRS unit
    // silent for more than 120 s) turns the icon yellow or red when it is not
    // already. It never turns it green again; ShowSelectedObject does.
    void RefreshSelectedIcon(int currentRowObjectId);

    // The map side of a row refresh: a shown object that is not on the
    // current row gets its marker moved; the one on the current row gets the
    // position added to the trace and its big icon placed again, the map
    // centred on it only while the own-engine panel's follow flag ("Śledzenie
    // obiektu") is set, so that the user can look elsewhere meanwhile.
    // While the map's trace shows the object's recent trace it gets just the
    // points that trace took since (none for a vehicle standing still, whose
    // repeated position the recent trace does not take), and when that trace
    // has dropped its oldest points meanwhile, the map's trace is drawn again
    // from it, so that both show the same points and stay within its limit.
    // Otherwise (the trace was cleared for a record without GPS time) the
    // position is added unless it repeats the last one, until the map holds
    // as many points as the recent trace keeps; the recent trace is drawn
    // then. A map trace of another object (kept by a selection of an object
    // at (0, 0)) is cleared before the first such point. True when a moved
    // marker lies inside the view (the map wants a repaint).
    bool RefreshObjectMarker(int id, int currentRow);

    // The map side of selecting a row: the object of the row loses its marker
    // (and the previously selected one, when another, gets its marker back),
    // its recent trace becomes the map's trace and its big icon is placed; an
    // object whose record has no GPS time clears the trace and hides the
    // point. selectedObjectId is the window's remembered selection, updated.
    void SelectObject(int id, int &selectedObjectId);

private:
    // The map page's trace := the object's recent trace.
    void DrawTrace(VclMapPageControlPanel &page, int id, const ObjectDesc &object);
    // The map's trace keeps up with the recent trace it shows.
    void FollowTrace(VclMapPageControlPanel &page, const ObjectDesc &object);
    // A position for a map trace that shows no recent trace.
    void AddLoosePoint(VclMapPageControlPanel &page, int id, const ObjectDesc &object, const MapPoint &position);

    ViolateObjectManager &m_markers;
    int m_traceObjectId = -1;      // whose recent trace the map's trace shows
    uint64_t m_traceDropped = 0;   // its ObjectTrace::Dropped() when drawn
    uint64_t m_traceTaken = 0;     // its Dropped() + size() when last followed
    // Points added while the map's trace shows no recent trace, the last one
    // and whose they are.
    size_t m_loosePoints = 0;
    MapPoint m_looseLast;
    int m_looseObjectId = -1;
};

namespace TableHelpers {

// The object id of a grid row. A row without an entry gets one with id 0 and
// gives 0; the rows of an empty table map to -1.
int GetRowObjectId(QMap<int, int> &rowObjectIds, int row);

// Rewrites the row map from the store (rows 0 and 1 map to -1 first; objects
// without a row land under -1) and refreshes the object of every grid row,
// from row 0 to rowCount - 1.
void RebuildRowMap(QMap<int, int> &rowObjectIds, const CSObjectData &store, int rowCount,
                   const std::function<void(int id)> &refreshObject);

// What a double click on the grid does: the header row sorts by the logical
// column under the click, any other row (also below the rows) opens the
// details; a click in the header row outside every column does nothing.
struct DoubleClick
{
    enum Action { Nothing, Sort, Details } action = Nothing;
    int logicalColumn = -1; // for Sort
};
DoubleClick DoubleClickAction(const CSGroupColControl &columns, int row, int visibleColumn);

// The vehicle marker nearest to a point of the map window (pixels) whose
// object has a table row: that row; -1 when there is none.
int NearestObjectRow(VclMapPageControlPanel *page, MapPoint pixel, CSObjectData &store);

} // namespace TableHelpers
