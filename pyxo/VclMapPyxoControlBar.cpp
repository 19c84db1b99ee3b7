/*
 * Toolbar for the map-control panel: each button press goes to the frame panel set on the bar, if
 * any, and the two toggle buttons pass their current pressed state.
 */
#include "pyxo/VclMapPyxoControlBar.h"

#include "mapui/VclMapFramePanelBase.h"

TVclMapPyxoControlBar::TVclMapPyxoControlBar(QWidget *owner)
    : TVclMapFrameControlBarBase(owner)
{
    // Follow and trace start pressed, matching the panel's own defaults of following the vehicle
    // and showing the trace.
    SetButtons({mcbZoomIn, mcbZoomOut, mcbMaxZoomOut, mcbMaxZoomIn, mcbFollowObject, mcbShowTrace});
    Down(mcbFollowObject, true);
    Down(mcbShowTrace, true);
}

void TVclMapPyxoControlBar::ButtonPressed(TMapControlBarBtn value)
{
    TMapFramePanelBase *panel = GetFramePanel();
    if (!panel)
        return;
    switch (value) {
    case mcbZoomIn: panel->ZoomIn(); break;
    case mcbZoomOut: panel->ZoomOut(); break;
    case mcbMaxZoomIn: panel->ZoomMax(); break;
    case mcbMaxZoomOut: panel->ZoomMin(); break;
    case mcbFollowObject: panel->SetVisiblePointEnabled(Down(mcbFollowObject)); break;
    case mcbShowTrace: panel->DisplayTrace(Down(mcbShowTrace)); break;
    default: break;
    }
}
