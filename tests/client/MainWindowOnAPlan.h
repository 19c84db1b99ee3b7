#pragma once
// The main window on the real own-engine map panel with a generated plan
// (3 x 2 km of Warsaw): the plan written into a folder of its own, the
// settings that open it, and the window maximised or restored with its map
// drawn. For test programs that run on a screen of their own.

#include "client/CSGroupDlg.h"
#include "common/ClientStartup.h"
#include "common/WinRegistry.h"
#include "mapui/VclMapFramePanel.h"
#include "tests/support/TestEnv.h"
#include "tests/support/map/SettleMapPanel.h"
#include "tools/mapgen/MapGen.h"

#include <QCoreApplication>
#include <QPoint>
#include <QScreen>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

class MainWindowPlan
{
public:
    MainWindowPlan()
    {
        MapGen::SceneOptions town;
        town.widthMetres = 3000;
        town.heightMetres = 2000;
        MapGen::WriteDemoTown(m_maps.filePath(QStringLiteral("miasto.map")).toStdString(), town);
    }
    // The recording double the other tests use comes back.
    ~MainWindowPlan() { TMapFramePanel::SetCreator(m_recording); }
    MainWindowPlan(const MainWindowPlan &) = delete;
    MainWindowPlan &operator=(const MainWindowPlan &) = delete;

    // The client's settings that open the plan.
    void WriteMapSettings() const
    {
        WinRegistry::WriteString(ClientStartup::ClientKey, QStringLiteral("MapDir"), m_maps.path());
        WinRegistry::WriteString(ClientStartup::ClientKey, QStringLiteral("MapFile"), QStringLiteral("miasto.map"));
    }

    // The plan's folder, where a test may put other plans.
    QString Folder() const { return m_maps.path(); }

private:
    QTemporaryDir m_maps;
    // The main window gets the real panel.
    const TMapFramePanel::Creator m_recording = TMapFramePanel::SetCreator(nullptr);
};

// Maximises or restores the window and waits until it has taken in the
// platform's answer, its map side is laid out and its map drawn. The
// offscreen platform answers a new state as it is asked, with the window's
// new geometry queued for it: the next round of events hands it every
// answer queued (two, where the window was shown in a state not answered
// yet, which may leave it at the size it had). No answer is waited for
// beyond that, nor a size change that may not come.
inline void ShowMainWindowAt(TCSGroupForm &form, bool maximised)
{
    if (maximised)
        form.showMaximized();
    else
        form.showNormal();
    QCoreApplication::processEvents();
    QTest::qWait(50);
    SettleMapPanel(*form.MapPanel);
}

// Drags the splitter between the table panel and the map side by dx pixels
// as the user does: a press on the bar, two moves with the button held, a
// release.
inline void DragSplitter(TCSGroupForm &form, int dx)
{
    QWidget *bar = form.Splitter1;
    const QPoint start(bar->width() / 2, bar->height() / 2);
    QTest::mousePress(bar, Qt::LeftButton, {}, start);
    QTest::mouseMove(bar, start + QPoint(dx / 2, 0));
    QTest::mouseMove(bar, start + QPoint(dx, 0));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, start + QPoint(dx, 0));
    QTest::qWait(50);
}

// Whether the window's screen is half as wide again as the window's normal
// size: the room that cases comparing the maximised window with its normal
// size need (widescreen.json).
inline bool ScreenWiderThanNormal(const TCSGroupForm &form)
{
    return form.screen()->availableGeometry().width() >= form.normalGeometry().width() * 3 / 2;
}
