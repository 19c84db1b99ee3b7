#pragma once
// A map view's picture as its window would show it, for the tests of the map
// engine and of the panels built on it.
#include "libwin/MapInterfaceWindowsNT.h"

#include <QImage>
#include <QPainter>
#include <QThread>

// Waits for the view's drawing thread (at most about ten seconds) and stops
// it, so that what it drew is in the view's bitmaps.
inline void SettleMapView(MapInterface &view)
{
    for (int i = 0; i < 5000 && view.IsDrawThreadRunning(); ++i)
        QThread::msleep(2);
    view.StopDrawThread();
}

// The view painted now onto a 32-bit picture of its size, a drawing still
// under way or not.
inline QImage MapViewPicture(MapInterfaceWindowsNT &view)
{
    QImage img(view.screen_info.width, view.screen_info.height, QImage::Format_RGB32);
    QPainter p(&img);
    view.Paint(p);
    return img;
}

// The view's picture once its drawing has ended.
inline QImage SettledMapViewPicture(MapInterfaceWindowsNT &view)
{
    SettleMapView(view);
    return MapViewPicture(view);
}
