#pragma once
// Windows that remember their size (and the position of their splitters)
// between openings.
//
// WindowPlacement::Track(window, "Name") restores the size last saved under
// that name, and saves it again whenever the window is hidden or closed. The
// values live in the per-user hive under the client's key, sub-key "Windows":
// "<Name>.Geometry" (the window's saved geometry) and "<Name>.<Splitter>"
// (each splitter's saved state), both as base64 texts. A missing or unreadable
// value leaves the window at its default size, and so does a saved size
// smaller than the window's least size (its own or its layout's), or one
// too large to be written back where the window opens (near
// QWIDGETSIZE_MAX). The saved size is used on any screen; where it is
// larger than the screen's work area (frame included) the window is shown
// cut to it, and the size saved stays the user's until the user sizes the
// window. A window the program keeps and shows again (made once at its
// start) is the same at every showing: the size the user last gave it
// (or the saved one) is the user's, a showing that a smaller screen cuts
// and the user leaves unsized saves it and the next showing with room
// shows it whole (ScreenFit::Wanted); a size the user gives it, on any
// screen, is the user's from then on. A splitter comes back with the
// panes' sizes in the room it has: in less room than it was left with (a
// split left on a larger screen) the larger panes give up room first, down
// to the next smaller, so that a pane left at the size its content needs
// keeps it while it can; in more room each pane takes its share (each pane
// at least its least size), given as the splitter lays out its panes in
// the window until each pane has its share at the size the window opens at
// (maximised included; a least size of the first layouts may hold one off
// it) or the user drags the splitter.
// The split saved is the one the splitter came back with until the user
// drags it or sizes the window (or the window's code lays it out itself,
// Release): a window opened on a smaller screen and closed untouched keeps
// the split it could not show there, not the one its least sizes cut. A
// window hidden by its program to be shown again takes the split it shows
// for the user's where the user made it so (dragged, or the window sized)
// and gives it again at its next showing in the room it has then, as a
// restored split is given.
// A splitter's saved state is checked before the splitter is given it: one
// that is not whole, not of that splitter (its orientation, its number of
// panes) or whose panes are below 0 (but for Qt's -1 of a pane never laid
// out) or larger together than a window can be (QWIDGETSIZE_MAX) is none, and the splitter keeps the split its window
// gives it; the splitter's settings (handles, collapsing) are never taken
// from the value.

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QtCore/qnamespace.h>

#include <optional>

class QSplitter;
class QWidget;

namespace WindowPlacement {

// Where the values are kept (relative key: per-user hive).
QString RegistryKey();

// Restores window's geometry (and the listed splitters' states, each under
// its objectName(), which must not be empty) now, and saves them whenever
// window is hidden (closing hides it too), for as long as it lives. Call once, after the
// window's layout is built and before it is first shown. True when a saved
// geometry was read and given to the window.
bool Track(QWidget *window, const QString &name, const QList<QSplitter *> &splitters = {});

// The same two steps on their own, for windows that save at a moment of
// their own choosing.
bool Restore(QWidget *window, const QString &name, const QList<QSplitter *> &splitters = {});
void Save(const QWidget *window, const QString &name, const QList<QSplitter *> &splitters = {});

// The splitters are their window's own again: shares of their room
// restored but not yet given whole are not given, and what they show is
// saved (call it before the window's code lays a restored splitter out
// itself).
void Release(const QList<QSplitter *> &splitters);

// A splitter's saved state (QSplitter::saveState) read and checked: the
// panes' sizes, where it is whole (nothing after it), of a splitter of that
// orientation with that number of panes, each pane at least 0 (or -1, Qt's
// mark of a pane never laid out) and all of them together no larger than a
// window can be (QWIDGETSIZE_MAX); nothing otherwise.
std::optional<QList<int>> SavedSplit(const QByteArray &state, Qt::Orientation orientation, int panes);

// The sizes panes saved at saved get in room pixels (handles left out): the
// panes shown (shown[i]) with a size above 0 share the room, in less room
// than they were saved with the larger giving up room first, down to the
// next smaller, in more each taking its share; their sizes then sum to the
// room. Every other pane keeps its saved size, and so do all where the room
// is none or the panes saved fill it. Any int values are taken.
QList<int> FitSplit(const QList<int> &saved, const QList<bool> &shown, int room);

// Whether a saved size is one the window takes as its user's: no smaller
// than its least size, its own or its layout's (as far as its screen has
// room). A window whose layout is complete only later (once shown) asks
// again then.
bool TakesSize(const QWidget &window, QSize size);

} // namespace WindowPlacement
