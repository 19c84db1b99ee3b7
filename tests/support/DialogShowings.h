#pragma once
// Runs a dialog that is made once and shown again through the command that
// shows it, acting on it as a user would while it is up: the window made
// active, real mouse clicks and keys. What each showing started with (the
// focused widget, the default button) is kept for the test to compare.
#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace DialogShowings {

struct Start
{
    QString focus;          // object name of the focused widget, "" when none
    QWidget *focusWidget = nullptr;
    QString defaultButton;  // object name of the default push button, "" when none
};

// Runs command, which shows dialog modally; once the dialog is up and
// active, act runs on it. Should the dialog still be up after act, it is
// rejected so that the test goes on. Answers what the showing started with.
Start Run(QDialog *dialog, const std::function<void()> &command, const std::function<void()> &act);

// A left click with the mouse, which also moves the focus there.
void Click(QWidget *widget);
// A key pressed where the focus is (Qt::Key_Return, Qt::Key_Escape).
void Key(QDialog *dialog, int key);

} // namespace DialogShowings
