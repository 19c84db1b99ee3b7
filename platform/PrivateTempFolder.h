#pragma once
// The program's own folder for temporary files: one per running process,
// "orvel-<pid>-<random>" under $XDG_RUNTIME_DIR (private, in memory, emptied
// at log-out), else $TMPDIR, else /tmp. Only the user can enter it (0700)
// and its name cannot be guessed, so nobody else can read what the program
// writes there or put a link at a name before it is written. Made at the
// first call of Path(); removed with everything in it when the program ends
// through exit() or ExitNow(). Start() sweeps away the folders that earlier
// processes of this user left when they were killed.
//
// Every temporary file of the programs lies here: report documents, the
// history window's trip report and its picture, server pages, the browser's
// hand-over pages.

#include <QString>

class QFile;

namespace PrivateTempFolder {

// At a program's start: removes the folders of this user's processes that
// no longer run (in every base folder Path() may use). Returns how many
// were removed.
int Start();

// The folder, made at the first call (and again after Remove()); empty when
// no base folder takes it.
QString Path();

// Path() joined with the name ("" when there is no folder).
QString FilePath(const QString &name);

// Opens file for writing at path as a new file of the owner alone (0600),
// created exclusively (O_CREAT|O_EXCL|O_NOFOLLOW): a link at the name is
// never followed. A plain file or a link at the name (an older version of
// the file, a planted link) is removed first, where the folder lets us; a
// name that stays taken is refused. False when the file could not be created.
// The file is opened on its descriptor: file.fileName() stays empty.
bool CreateFile(QFile &file, const QString &path);

// Removes the folder and everything in it (the program's end). A later
// Path() makes a new one.
void Remove();

// Removes the folder, flushes the C streams and ends the process with
// _Exit(code): no destructor and no exit handler runs.
[[noreturn]] void ExitNow(int code);

// The parts, for tests: makes a new private folder under base (mode 0700,
// refused when anything lies at the chosen name) and returns its path, ""
// on failure; and removes the stale folders under base.
QString MakeFolderIn(const QString &base);
int SweepStaleIn(const QString &base);

} // namespace PrivateTempFolder
