#pragma once
// Every message box and question of the programs goes through one prompt
// service. The GUI installs a QMessageBox-based one (platform/ui); tests
// install a scripted one, so nothing modal ever blocks a headless run.

#include <QObject>
#include <QString>
#include <functional>

namespace Prompt {

enum class Icon { None, Information, Warning, Error, Question };

enum class Buttons { Ok, YesNo, YesNoCancel, OkCancel };

enum class Answer { Ok, Cancel, Yes, No };

struct Request
{
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    QString caption;
    QString text;
    // The answer given when the user just presses Enter (and the "safe" one
    // where a wrong Yes would switch something on).
    Answer defaultAnswer = Answer::Ok;
    // Shown without waiting for the user: show() returns the default answer
    // at once and the box stays open beside the running program (for what
    // goes wrong inside the live feed, which must not stand still).
    bool modeless = false;
    // The window the box speaks for (a widget): the box stands over it,
    // also where that window stays on top of the others and is not the
    // active one. None: the active window.
    QObject *owner = nullptr;
    // What the text is about, at length, shown below it: a file's path and
    // the system's reason, a server's answer. Where the box has no room for
    // the whole, this part scrolls; the text (the question) and the buttons
    // stay in view.
    QString detail = {};
    // For a modeless request, what became of its box: opened with the box
    // as it is made (before it shows; its maker may take it back,
    // unanswered, hidden and deleted, to tell the same in a box that
    // waits), closed with the answer once the user has closed it. A
    // handler that shows no box the user closes (the standard error, a
    // test's scripted answers) calls closed before show() returns.
    std::function<void(QObject *box)> opened = {};
    std::function<void(Answer answer)> closed = {};
};

using Handler = std::function<Answer(const Request &)>;

// Installs the handler used by show(); returns the previous one. Without any
// handler, show() writes the text to standard error and returns the default.
Handler setHandler(Handler handler);

Answer show(const Request &request);

// Shorthands.
void message(Icon icon, const QString &caption, const QString &text);
bool askYesNo(const QString &caption, const QString &text, bool defaultNo = false);
// A message with the OK button that does not wait (Request::modeless).
void notice(Icon icon, const QString &caption, const QString &text);

// The standard error box for an exception that reached a top-level handler:
// error icon, OK, the application's title as caption (its display name when
// one is set, else its name), the exception's message as text.
void showException(const QString &message);

} // namespace Prompt
