#pragma once
// Qt's own file dialog in the program's language. Its buttons and captions
// come from Qt's translations (ProgramLanguage), but the file-system model
// writes the modification dates and sizes of its detail view in the
// system's locale ("14 Dec 2025", "0 bytes" under a C or English system,
// whatever the program's language), the dates into a column sized for
// "10/29/81 02:02PM" and the kinds of file into one sized for "mp3Folder".
// Prepare() shows both in the default locale (the program's language, month
// names included), and each column wide enough for its texts.
//
// The application object (OrvelApplication) prepares every Qt file dialog
// as it shows: those the programs make and those Qt makes itself (the print
// dialog's file chooser).

class QDateTime;
class QFileDialog;
class QString;

namespace FileDialogs {

// A modification time as the dialogs show it: the day, the month's short
// name and the year in the default locale, then hours and minutes
// ("14 gru 2025 10:00" in Polish).
QString DateText(const QDateTime &time);

// Gives the detail view of dialog the dates of DateText and the default
// locale's file sizes, and widens the columns of sizes, kinds and dates to
// their texts and headings (again when a folder has been read and whenever
// the view changes its size; the room comes off the names' column where the
// view is too narrow for all). A native dialog (no widgets of Qt's) and one
// with a proxy model of its own are left as they are. Called again (at
// every showing), it only fits the columns again.
void Prepare(QFileDialog *dialog);

// A file dialog a window makes once and shows again: kept within its
// screen's work area and centred on its owner at every showing (on the
// screen it opens on while its owner is hidden), as the program's own
// dialogs are (ScreenFit). A size the user gives it stays its own: a
// showing a smaller screen cuts gives it back whole on a larger one.
void KeepOnScreen(QFileDialog *dialog);

} // namespace FileDialogs
