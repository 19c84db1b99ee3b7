#pragma once
// Dialogs made once and shown again keep their focus where the last click
// left it: a user who closed a dialog through "Usuń" would find that button
// still focused, and the default one, on the next showing, so a stray Enter
// would delete again. These two calls give such a dialog the same start at
// every showing and keep Enter off the buttons that delete or clear.

#include <initializer_list>

class QDialog;
class QPushButton;
class QWidget;

namespace DialogFocus {

// From now on every showing of dialog starts with the focus on firstField
// (or, when it cannot take the focus then, on the next widget after it in
// the tab order that can) and okButton as the default button that Enter
// presses. Either may be null: no focus change / no default button. The
// buttons in neverOnEnter are given to NeverOnEnter.
void ResetOnEveryShowing(QDialog *dialog, QWidget *firstField, QPushButton *okButton,
                         std::initializer_list<QPushButton *> neverOnEnter = {});

// Enter never presses this button, not even while it has the focus after a
// click (the dialog's default button takes the key then); Space and the
// mouse still do.
void NeverOnEnter(QPushButton *button);

} // namespace DialogFocus
