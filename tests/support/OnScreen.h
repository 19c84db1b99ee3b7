#pragma once
// Cases that need a screen of a given size with a window manager's frames
// around the windows (a title bar of some 25 pixels, where the offscreen
// platform gives 2): the test program runs itself again, only the named
// cases, on a virtual X server of that size (xvfb-run) on which those cases
// start a window manager (openbox, FramingWindowManager.h). The cases see
// the size they run on in OnScreen::Size() and skip elsewhere. Two runs pass
// values on through a handover file (the registry sandbox of each run is its
// own).
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

namespace OnScreen {

// The size of the screen this run was started on by Run; invalid in a run
// that Run did not start. On a desktop of several monitors (RunOnMonitors)
// the size of the whole desktop.
QSize Size();

// The monitors of the desktop this run was started on by RunOnMonitors, in
// the order given (left to right); empty in any other run.
QList<QRect> Monitors();

struct Result
{
    int exitCode = -1;
    QString output; // standard output and error of the run
    // The run passed with at least one case run and none skipped.
    bool Passed() const;
};

// Runs this program's cases that filter names (a --gtest_filter pattern) on
// a screen of size pixels, with handover as the file of the values passed on
// (created when missing). Waits at most timeoutMs.
Result Run(QSize size, const QString &filter, const QString &handover, int timeoutMs = 180000);

// The same on a desktop of monitors of the sizes given, side by side from
// left to right, their tops in line: one virtual X screen as large as all of
// them, divided into monitors (RandR 1.5, xrandr --setmonitor) as the
// program and the window manager see a desktop of several monitors. The
// first is the primary one.
Result RunOnMonitors(const QList<QSize> &monitors, const QString &filter, const QString &handover,
                     int timeoutMs = 180000);

// With ORVEL_FORM_SHOTS=<folder> in the environment, a picture of the whole
// screen, frames and all, as fileName in that folder; nothing without it.
void SaveScreen(const QString &fileName);

// Values passed from one run to the next, in the handover file of this run
// (or in file, for the run that starts the others).
void Hand(const QString &name, const QString &value, const QString &file = QString());
QString Taken(const QString &name);

} // namespace OnScreen
