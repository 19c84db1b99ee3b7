#include "tests/support/map/SettleMapPanel.h"

#include "mapui/VclMapFramePanel.h"

#include <QCoreApplication>
#include <QThread>

void SettleMapPanel(TMapFramePanel &panel)
{
    MapInterface *v = panel.GetMapPanel()->GetMapInterface();
    QCoreApplication::processEvents();
    for (int i = 0; i < 4000 && v->IsDrawThreadRunning(); ++i)
        QThread::msleep(2);
    v->StopDrawThread();
    QCoreApplication::processEvents();
}
