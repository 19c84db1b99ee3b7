#pragma once
// The prompt service of the GUI programs: every Prompt::show becomes a modal
// QMessageBox over the active window (a modeless request: a box that is
// shown and left open, deleted when closed). Installed once after the application
// object exists; tests keep their scripted handler instead.

#include "platform/Prompt.h"

namespace MessageBoxPrompt {

// The handler itself: shows the box and returns the button pressed. A box
// closed without a button (Escape where no button takes it) answers the
// request's default.
Prompt::Answer show(const Prompt::Request &request);

// Installs show() as the prompt handler; returns the previous handler.
Prompt::Handler install();

} // namespace MessageBoxPrompt
