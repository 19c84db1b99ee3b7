#pragma once
// One of each object a map view shows over its plan, put through a map
// manager at points of its view's screen: a push-pin, the followed
// vehicle's trace (logged and shown), a marker and a planned route. For the
// checks that a map refused leaves them as they were (the map-opening tests
// and the map file's fuzz target, which has no test framework).
#include "libwin/MapDefs.h"
#include "libwin/MapManager.h"
#include "libwin/MapPushpinDatabase.h"

struct RunTimeObjectsAt
{
    MapPoint pin{0, 0};
    // The trace's points: count of them from the first, each step further.
    MapPoint traceFirst{0, 0};
    MapPoint traceStep{0, 0};
    int traceCount = 0;
    MapPoint marker{0, 0};
    MapPoint routeFrom{0, 0};
    MapPoint routeTo{0, 0};
};

inline void PutRunTimeObjects(MapManager &manager, const RunTimeObjectsAt &at)
{
    MapPushpinRecord pin;
    const MapPoint p = manager.ScreenToGps(at.pin);
    pin.lon = p.x;
    pin.lat = p.y;
    pin.text = "Pinezka";
    manager.AddPushpin(pin);
    manager.LogTrace(true);
    manager.DisplayTrace(true);
    for (int i = 0; i < at.traceCount; ++i)
        manager.AddPointToTrace(
            manager.ScreenToGps({at.traceFirst.x + at.traceStep.x * i, at.traceFirst.y + at.traceStep.y * i}),
            MapText(), 1);
    manager.AddViolateObject(manager.ScreenToGps(at.marker), "Auto", 7);
    manager.AddPointToNavTrace(manager.ScreenToGps(at.routeFrom));
    manager.AddPointToNavTrace(manager.ScreenToGps(at.routeTo));
}
