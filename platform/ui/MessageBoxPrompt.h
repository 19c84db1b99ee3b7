#pragma once
// The prompt service of the GUI programs: every Prompt::show becomes a modal
// QMessageBox over the request's owner, or without one the active window (a
// modeless request: a box that is shown and left open, deleted when closed;
// shown once its window is on the screen and no modal window waits before
// it, then raised above it and made the active window), as wide as its
// title bar needs for its title whole (TitleBar), and never larger than the
// work area of the screen of the window it stands over: its texts wrap
// within it, a long name (a path) after its slashes and anywhere inside as
// a last resort; a text longer than the room scrolls, down, and a request's
// detail scrolls before its text (the question) and buttons leave view.
// Installed once after the application object exists; tests keep their
// scripted handler instead.

#include "platform/Prompt.h"

#include <QChar>
#include <QString>

#include <functional>

class QFontMetrics;
class QWidget;

namespace MessageBoxPrompt {

// What the programs do to each box before it shows (where it opens).
using Prepare = std::function<void(QWidget *box)>;

// The handler itself: shows the box and returns the button pressed. A box
// closed without a button (Escape where no button takes it) answers the
// request's default.
Prompt::Answer show(const Prompt::Request &request);

// Installs show() as the prompt handler, each box given to prepare before it
// shows; returns the previous handler.
Prompt::Handler install(Prepare prepare = {});

// Where a line of a box's text may end though no blank is there (a zero
// width space).
inline constexpr QChar Break{0x200B};

// The text as a box shows it: where a run of it without a blank is wider
// than limit in fm (a file's path of one long name), a line may end after
// each slash of the run, and between any two characters of a part between
// slashes still wider than limit. Shorter runs are left as they are.
QString Breakable(const QString &text, const QFontMetrics &fm, int limit);

} // namespace MessageBoxPrompt
