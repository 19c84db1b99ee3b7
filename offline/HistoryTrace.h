#pragma once
// The map trace of a history window as a list of trace points, built from
// the record database without touching a map: the data module hands the
// result to every map back-end in one batch.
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

// Walks the records that pass the database's present filter. The cursor is
// left at Eof.
Trace BuildTrace(AlarmDatabase &db, const Options &options);

} // namespace HistoryTrace
