#pragma once
// The prompt service of the GUI programs: every Prompt::show becomes a modal
// QMessageBox over the request's owner, or without one the active window (a
// modeless request: a box that is shown and left open, deleted when closed),
// as wide as its title bar needs for its title whole (TitleBar), and never
// larger than the work area of the screen of the window it stands over
// (a text longer than that has room for scrolls).
// Installed once after the application object exists; tests keep their
// scripted handler instead.

#include "platform/Prompt.h"

#include <functional>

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

} // namespace MessageBoxPrompt
