#pragma once
// Faults in the file calls of the test program, for the writers that go
// through them: one call that fails, or the process killed at a rename.
//
// The program's own definitions of open, openat, write, fsync, fdatasync, fchown,
// flock, close, linkat, renameat, renameat2 and unlinkat come before the C
// library's (the program is linked with this file's object once it uses
// anything of it), for the program's code and its libraries alike; unless
// armed, each goes straight to the system call. Arming is per thread
// (FailOne, BeforeCall) or for the whole process, meant for a forked child
// (KillAtRenameTo).

#include <QByteArray>

#include <cerrno>
#include <functional>

namespace FileCallFaults {

// While the object lives, the calls of this thread are counted, and the
// n-th (from 1) fails with error; or, given a call's name, the first call
// of that name fails. Objects made while another lives count and fail
// beside it (the one made later first, where both would fail one call).
class FailOne
{
public:
    explicit FailOne(int n, int error = EIO);
    FailOne(const char *call, int error);
    ~FailOne();
    FailOne(const FailOne &) = delete;
    FailOne &operator=(const FailOne &) = delete;

    // The calls counted so far.
    int calls() const;
    // The name of the call that failed; nullptr while none did.
    const char *failed() const;

    struct State;

private:
    State *m_state;
};

// While the object lives, what another program would do at that moment
// runs once on this thread, just before the first call of that name (the
// calls it makes itself go straight to the system).
class BeforeCall
{
public:
    BeforeCall(const char *call, std::function<void()> run);
    // Just before the nth call (from 1) of that name (open or openat) on a
    // path that ends with pathEnd, opened for reading only and following
    // links, as a reader opens it (not a writer reading its own file).
    BeforeCall(const char *call, const char *pathEnd, int nth, std::function<void()> run);
    ~BeforeCall();
    BeforeCall(const BeforeCall &) = delete;
    BeforeCall &operator=(const BeforeCall &) = delete;

    // Whether it ran.
    bool ran() const;

    struct State;

private:
    State *m_state;
};

// From now on, in this process: every fsync and fdatasync takes ms
// milliseconds more, as on a slow (network) disk; 0 ends it. For a forked
// child saving beside its parent, or the test program itself.
void SlowFlush(int ms);

// From now on, in this process: killed with SIGKILL at a rename (renameat,
// renameat2) whose new name is name, in whatever folder. For a forked
// child: the parent sees what the rename would have ended.
void KillAtRenameTo(const QByteArray &name);

} // namespace FileCallFaults
