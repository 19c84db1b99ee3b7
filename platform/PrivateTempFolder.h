#pragma once
// The program's own folder for temporary files: one per running process,
// "orvel-<pid>-<random>" under $XDG_RUNTIME_DIR (private, in memory, emptied
// at log-out), else $TMPDIR, else /tmp. Only the user can enter it (0700)
// and its name cannot be guessed, so nobody else can read what the program
// writes there or put a link at a name before it is written. Made at the
// first call of Path(), and again at the next call when it has gone; removed
// with everything in it when the program ends through exit() or ExitNow().
// Start() sweeps away the folders that earlier processes of this user left
// when they were killed.
//
// A folder is the door's own only by its mark, never by its name's shape:
// its name is "orvel-", the maker's process id (1 to the system's pid_max),
// "-" and 16 of [a-z0-9], and the plain file ".lock" in it, of this user,
// holds the line LockMark() makes for that name. Anything else of that
// shape (a folder of the user's, of another user, a link, an older
// version's folder without the mark) is never touched.
//
// Whether a folder of the door's is still in use is told by its lock,
// never by the process id in its name (a program in another PID namespace,
// a container or another host sharing the base folder has ids this one
// cannot see): the owner holds flock(LOCK_EX) on ".lock" for as long as it
// runs, and the kernel lets the lock go however the owner ends. A folder
// is made under its name followed by ".new", its lock taken, then marked,
// and only then renamed to its final name, so a marked lock file that can
// be taken, under either name, is one whose maker is gone.
//
// Every temporary file of the programs lies here: report documents, the
// history window's trip report and its picture, server pages, the browser's
// hand-over pages.

#include <QByteArray>
#include <QString>

class QFile;

namespace PrivateTempFolder {

// At a program's start: removes the folders of this user that no running
// program holds (in every base folder Path() may use). Returns how many
// were removed.
int Start();

// The folder, made at the first call (and again after Remove() or when it
// has gone, e.g. taken away by hand, also when another folder has been
// made at its name since); empty when no base folder takes it.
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

// Writes bytes whole into file (open for writing: one CreateFile made, a
// temporary file) through its descriptor, after what it holds buffered.
// False when they are not all there; reason then receives the system's
// (QFile tells a write cut short by a full disk with no reason at all).
bool WriteAll(QFile &file, const QByteArray &bytes, QString *reason);

// Removes the folder and everything in it (the program's end). A later
// Path() makes a new one.
void Remove();

// Removes the folder, flushes the C streams and ends the process with
// _Exit(code): no destructor and no exit handler runs.
[[noreturn]] void ExitNow(int code);

// The parts, for tests: makes a new private folder under base (mode 0700,
// refused when anything lies at the chosen name) and returns its path, ""
// on failure; *lock receives the descriptor that holds the folder's lock
// (close-on-exec, so no started program keeps it). Without lock the lock is
// let go at once: the folder is then as one left by a killed program.
// SweepStaleIn removes the stale folders of the door's under base, each
// while holding its lock, and returns how many it removed. A folder is
// removed without following any link in it: a link goes, what it leads to
// is neither removed nor changed. LockMark is what the lock file of the
// folder of that (final) name holds.
QString MakeFolderIn(const QString &base, int *lock = nullptr);
int SweepStaleIn(const QString &base);
QByteArray LockMark(const QString &folderName);

} // namespace PrivateTempFolder
