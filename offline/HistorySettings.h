#pragma once
// Process-wide values that the history windows read, and what they ask of
// the own-engine map panel beyond the map back-end interface. The main
// window fills both when it starts (the defaults below are the registry
// defaults); the trace options dialog changes the replay delay. GUI thread
// only.

#include <QString>

#include <functional>

class TMapFramePanel;

struct HistorySettings
{
    // Milliseconds between two replay steps.
    int animationDelay = 50;
    // 1: vehicle pictures get "_3D" appended.
    int mapIconType = 1;
    // Expected minutes between two records (the charts' gap rule).
    double sampleDiffTime = 4.0;
    // Digital inputs that colour the "Linie" trace style; -1 = none.
    int mapVisualizeInput1 = -1;
    int mapVisualizeInput2 = -1;

    static HistorySettings &Get();
};

// The own-engine panel's map manager and view as the history windows use
// them. Each hook may be empty: no map is open, the view never draws.
struct HistoryMapHooks
{
    // The panel's map manager has a map open (the set-up and the trace
    // leave a panel that has one as it is).
    std::function<bool(TMapFramePanel *panel)> IsMapLoaded;
    // The panel's view is building its image (the replay waits for it).
    std::function<bool(TMapFramePanel *panel)> IsDrawing;
    // Stops an image build in progress and waits for it, for good: for a
    // window that closes. A change of the map holds its drawing through the
    // panels' DisableDisplay/EnableDisplay, which draw the map again.
    std::function<void(TMapFramePanel *panel)> StopDrawing;
    // Background colours of the trace point with that id (the "Linie" style).
    std::function<void(TMapFramePanel *panel, int id, int value, int first, int second)> SetTracePointBgkColors;

    static HistoryMapHooks &Get();
};
