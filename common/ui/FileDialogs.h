#pragma once
// Qt's own file dialog in the program's language. Its buttons and captions
// come from Qt's translations (ProgramLanguage), but the file-system model
// writes the modification dates and sizes of its detail view in the
// system's locale ("14 Dec 2025", "0 bytes" under a C or English system,
// whatever the program's language), the dates into a column sized for
// "10/29/81 02:02PM". Prepare() shows both in the default locale (the
// program's language, month names included), the dates in a column wide
// enough for them.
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
// locale's file sizes, and widens the date column to the widest date and
// its heading (taken off the names' column where the view is too narrow for
// all; again whenever the view changes its size). A native dialog (no widgets
// of Qt's) and one with a proxy model of its own are left as they are.
// Called again (at every showing), it only widens the column again.
void Prepare(QFileDialog *dialog);

} // namespace FileDialogs
