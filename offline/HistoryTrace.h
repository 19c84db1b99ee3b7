#pragma once
// The map trace of a history window as a list of trace points, built from
// the record database without touching a map: the data module hands the
// points to every map back-end inside one batch of display updates.
//
// A record is traced when it passes the database's filter, is not deleted,
// has a GPS status and a valid position. Each traced record gives one point:
// its record index as id, its position, a caption (date-time or record
// number, as the trace options choose) and a picture: the arrow of its
// direction while it moves faster than 5 km/h, "PARKING" where it stood with
// the ignition off for more than five minutes before the next record (trace
// style 0 only), else none. Parking points follow all other points, so the
// back-ends draw them on top.

#include "mapui/ViolateObjectStruct.h"

#include <QString>

#include <vector>

class AlarmDatabase;

namespace HistoryTrace {

enum CaptionKind { NoCaption = 0, DateCaption = 1, TimeCaption = 2, NumberCaption = 3 };

// Items of the window's trace-style list; -1 (nothing selected) counts as
// Arrows.
enum Style { Arrows = 0, ArrowsOnly = 1, Lines = 2 };

struct Options
{
    CaptionKind caption = NumberCaption;
    int style = Arrows;
    int visualizeInput1 = -1;   // MapVisualizeInput1; negative: none
    int visualizeInput2 = -1;   // MapVisualizeInput2
};

// Background colours of one trace point (style Lines only).
struct PointColours
{
    int id = 0;
    int value = 254;
    int first = 0;
    int second = 0;
    bool operator==(const PointColours &) const = default;
};

struct Trace
{
    ViolateObjectList points;
    std::vector<PointColours> colours;
    // Bounding box of the traced positions and the first one; only
    // meaningful when points is not empty.
    MapPoint min{0, 0};
    MapPoint max{0, 0};
    MapPoint first{0, 0};
};

// Picture name of a direction in whole degrees.
const char *ArrowPicture(int direction);

// The walk over the records that pass the database's present filter, handing
// the points over in slices: a long history has hundreds of thousands of
// points, and the map back-ends take them a slice at a time, so no list of
// all of them is ever made. The database's cursor belongs to the walk until
// it ends; it is then left after the last record.
class TraceWalk
{
public:
    TraceWalk(AlarmDatabase &db, const Options &options);

    // Moves to the first traced record; false when there is none.
    bool Start();
    // The next points, at most n of them: the points in record order, then
    // the parking marks. Empty once every point has been handed over. The
    // slice is valid until the next call.
    const ViolateObjectList &Next(size_t n);

    // The first traced position (after Start), and the bounding box and the
    // point colours of the points handed over so far.
    MapPoint First() const { return m_first; }
    MapPoint Min() const { return m_min; }
    MapPoint Max() const { return m_max; }
    const std::vector<PointColours> &Colours() const { return m_colours; }

private:
    enum Phase { NotStarted, Records, Parking, Done };
    void TakeRecord();
    void Hand(ViolateObjectStruct &&p);

    AlarmDatabase &m_db;
    Options m_options;
    Phase m_phase = NotStarted;
    ViolateObjectList m_slice;
    ViolateObjectList m_parking;
    size_t m_parkingHanded = 0;
    std::vector<PointColours> m_colours;
    MapPoint m_first{0, 0};
    MapPoint m_min{0, 0};
    MapPoint m_max{0, 0};
};

// The whole trace in one list (a walk taken to its end). The cursor is left
// after the last record.
Trace BuildTrace(AlarmDatabase &db, const Options &options);

} // namespace HistoryTrace
