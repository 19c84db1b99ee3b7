#pragma once
// The map panel as route planning (TVclMapNavigationForm) sees it, doing
// nothing with what it is told: its centre is a point in the middle of
// Warsaw, its centre cross is off, and its destination search is the one
// given (none by default).
#include "mapui/VclMapNavigationForm.h"

class QuietRouteMap : public TNavigationMapHost
{
public:
    explicit QuietRouteMap(TVclMapSearchDestForm *search = nullptr) : m_search(search) {}
    void DisableDisplay() override {}
    void EnableDisplay() override {}
    void ClearNavTrace() override {}
    void AddPointToNavTrace(MapPoint) override {}
    MapPoint GetCenterGps() override { return MapPoint{21011000, 52229000}; }
    void SetCenterGps(MapPoint, bool) override {}
    bool GetCenterCross() override { return false; }
    void SetCenterCross(bool) override {}
    TVclMapSearchDestForm *SearchDestForm() override { return m_search; }

private:
    TVclMapSearchDestForm *m_search;
};
