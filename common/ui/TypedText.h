#pragma once
// Boxes whose text goes into a document for the server (or any XML file):
// what the user types or pastes keeps no control character other than tab
// and the line ends, and nothing else an XML document cannot hold
// (XMLParcer::KeepTypedText). Such characters come in with a paste (the
// manual line break U+000B a word processor puts on the clipboard, escape
// sequences copied from a terminal); they are removed from the box at once
// and the user is told, so that what is saved is what the box shows.
//
// Texts the program itself puts into a box (values read from the server)
// are left as they are; the writers drop what a document cannot hold
// (XMLParcer::EscapeText, ObjectConfigWindows::Utf8Fragment).

#include <QString>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace TypedText {

// From now on the user's edits of the box keep only what a document holds.
// A line edit also tells of a paste whose end it cut at its maximum length
// (the login's boxes: a password cut unseen is refused unexplained); one
// box tells all that happened to one edit.
void Guard(QLineEdit *edit);
// A memo may also be held to a number of bytes of UTF-8 (line ends one byte
// each, carriage returns not counted: the file's reader counts so): an edit
// that would pass it is cut at the end of what it inserted, whole characters
// only, and the user is told. 0: no such limit.
void Guard(QPlainTextEdit *memo, int maxUtf8Bytes = 0);
// An editable drop-down list: its edit is guarded (a list that is not
// editable takes no typed text).
void Guard(QComboBox *combo);

// A memo's text as it holds it, lines ended by "\n": its no-break spaces and
// line separators stay (QPlainTextEdit::toPlainText makes them blanks and
// line ends, so a text read and written back would come back changed).
QString MemoText(const QPlainTextEdit *memo);

// The message the user gets when characters were removed (also for callers
// that filter a text of their own).
void TellRemoved(QWidget *box);

} // namespace TypedText
