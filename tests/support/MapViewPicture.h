#pragma once
// A map view's picture as its window would show it, for the tests of the map
// engine and of the panels built on it.
#include "libwin/MapInterfaceWindowsNT.h"

#include <QImage>
#include <QPainter>
#include <QThread>
#include <gtest/gtest.h>

// Waits for the view's drawing thread (at most about ten seconds) and stops
// it, so that what it drew is in the view's bitmaps. The build the view's
// last change asked for must have run to its end: a build still running at
// the time limit, or one stopped half way and not drawn again, fails the
// test, as the view's picture is then only part of the map. A suspended
// display keeps its build for later: there is nothing to wait for.
inline void SettleMapView(MapInterface &view)
{
    for (int i = 0; i < 5000 && view.IsDrawThreadRunning(); ++i)
        QThread::msleep(2);
    const bool overran = view.IsDrawThreadRunning();
    view.StopDrawThread();
    if (view.StopDisplayCounter() > 0)
        return;
    if (overran)
        ADD_FAILURE() << "the map view's drawing thread still ran after ten seconds";
    else if (view.IsDrawingDue())
        ADD_FAILURE() << "the map view's image is unfinished: the build its last change asked for was stopped "
                         "and not drawn again";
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
