/*
 * Handles the pending events, lets SettleMapView wait for the map view's drawing, then handles the
 * events that drawing posted.
 */
#include "tests/support/map/SettleMapPanel.h"

#include "mapui/VclMapFramePanel.h"
#include "tests/support/MapViewPicture.h"

#include <QCoreApplication>

void SettleMapPanel(TMapFramePanel &panel)
{
    MapInterface *v = panel.GetMapPanel()->GetMapInterface();
    QCoreApplication::processEvents();
    SettleMapView(*v);
    QCoreApplication::processEvents();
}
