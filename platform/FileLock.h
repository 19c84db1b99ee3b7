#pragma once
// The lock that a file other processes write is held under, from the read
// of what stands there to the new file taking its name: one program at a
// time reads, merges and replaces it, so no save lands unseen between the
// look at the file and its replacement. Every writer of such a file (the
// registry hives, the push-pin file) takes this lock; a reader that only
// reads needs none (the file is always replaced whole).
//
// The lock is the file name + ".lock" beside the file, made exclusively
// (QLockFile), holding the holder's process id, host and program. It is
// taken from nobody who still runs: only a lock whose holder is gone (no
// such process on this host, its file lock released) is removed, however
// long a live holder keeps it (a save on a slow network disk may take
// many seconds). A lock that cannot be had within the time given is told
// with its holder, and the caller writes nothing. A holder on another host
// is never taken for gone: its lock stays until it lets it go, or until
// somebody who knows it is gone removes the file.
//
// One object locks once; it unlocks when it ends. Threads of one program
// are kept apart by it as well as programs: each FileLock object takes the
// lock file on its own, as another program would.

#include <QString>

#include <memory>

class QLockFile;

class FileLock
{
public:
    // How long a writer waits for another program's save by default.
    static constexpr int DefaultWaitMs = 10000;

    // The lock of the file at path (not taken yet).
    explicit FileLock(const QString &path);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Takes the lock, waiting up to waitMs for another holder to let it go.
    // False, with systemError() and errorString() set, when it cannot be
    // had: another program holds it all that time (EWOULDBLOCK), or the
    // lock file cannot be made in the folder (its reason).
    bool lock(int waitMs = DefaultWaitMs);
    void unlock();
    bool isLocked() const;

    // The lock file's path.
    QString lockPath() const { return m_lockPath; }
    // errno of the failure (0 when none): EWOULDBLOCK while another
    // program holds it.
    int systemError() const { return m_errno; }
    // The system's reason for any other failure (the folder cannot be
    // written, say); empty for EWOULDBLOCK, where holder() tells more.
    QString errorString() const { return m_error; }

    // Who held the lock when it could not be had, as its lock file says;
    // pid 0 when it could not be read.
    struct Holder
    {
        qint64 pid = 0;
        QString host;
        QString program;
    };
    Holder holder() const { return m_holder; }

private:
    QString m_lockPath;
    std::unique_ptr<QLockFile> m_lock;
    int m_errno = 0;
    QString m_error;
    Holder m_holder;
};
