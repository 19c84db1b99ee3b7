#include "tests/support/FileCallFaults.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

struct FileCallFaults::FailOne::State
{
    int n = 0;
    const char *call = nullptr;
    int error = EIO;
    int count = 0;
    const char *failed = nullptr;
    // The one armed before, which goes on counting and failing beside it.
    State *previous = nullptr;
};

struct FileCallFaults::BeforeCall::State
{
    const char *call = nullptr;
    std::function<void()> run;
    bool ran = false;
    // Given: only the reading opens of a path with this end count, and the
    // nth is the one.
    const char *pathEnd = nullptr;
    int nth = 1;
    int seen = 0;
};

namespace {

thread_local FileCallFaults::FailOne::State *armed = nullptr;
thread_local FileCallFaults::BeforeCall::State *before = nullptr;
// Set in a child before its save; plain storage, read at every rename.
char killAt[4096];
// Milliseconds each flush waits first (SlowFlush).
std::atomic<int> flushDelayMs{0};

void waitAsASlowDisk()
{
    const int ms = flushDelayMs.load();
    if (ms > 0) {
        const struct timespec pause = {ms / 1000, long(ms % 1000) * 1000000L};
        ::nanosleep(&pause, nullptr);
    }
}

// Whether an open of path with flags is one the armed BeforeCall counts,
// and the one it waits for.
bool chosenOpen(FileCallFaults::BeforeCall::State &state, const char *path, int flags)
{
    if (!state.pathEnd)
        return true;
    // A reader's open: a writer reading its own file under its lock refuses
    // a link at the name, and is not counted.
    if (!path || (flags & O_ACCMODE) != O_RDONLY || (flags & O_NOFOLLOW) != 0)
        return false;
    const size_t length = std::strlen(path);
    const size_t end = std::strlen(state.pathEnd);
    if (length < end || std::strcmp(path + length - end, state.pathEnd) != 0)
        return false;
    return ++state.seen == state.nth;
}

// Whether this call (by its name) is the one to fail; errno set when it is.
// What is to run before it runs first, once, with nothing armed meanwhile.
bool fault(const char *call, const char *path = nullptr, int flags = 0)
{
    if (before && !before->ran && std::strcmp(before->call, call) == 0 && chosenOpen(*before, path, flags)) {
        before->ran = true;
        FileCallFaults::BeforeCall::State *const saved = before;
        FileCallFaults::FailOne::State *const failing = armed;
        before = nullptr;
        armed = nullptr;
        saved->run();
        armed = failing;
        before = saved;
    }
    bool fails = false;
    for (FileCallFaults::FailOne::State *state = armed; state; state = state->previous) {
        if (state->failed)
            continue;
        ++state->count;
        const bool chosen = state->call ? std::strcmp(state->call, call) == 0 : state->count == state->n;
        if (chosen && !fails) {
            state->failed = call;
            errno = state->error;
            fails = true;
        }
    }
    return fails;
}

void killAtRename(const char *newPath)
{
    if (!killAt[0] || !newPath)
        return;
    const char *slash = std::strrchr(newPath, '/');
    const char *base = slash ? slash + 1 : newPath;
    if (std::strcmp(base, killAt) == 0)
        ::kill(::getpid(), SIGKILL);
}

} // namespace

namespace FileCallFaults {

FailOne::FailOne(int n, int error) : m_state(new State)
{
    m_state->n = n;
    m_state->error = error;
    m_state->previous = armed;
    armed = m_state;
}

FailOne::FailOne(const char *call, int error) : m_state(new State)
{
    m_state->call = call;
    m_state->error = error;
    m_state->previous = armed;
    armed = m_state;
}

FailOne::~FailOne()
{
    // Objects end in the reverse order of their making.
    if (armed == m_state)
        armed = m_state->previous;
    delete m_state;
}

int FailOne::calls() const
{
    return m_state->count;
}

const char *FailOne::failed() const
{
    return m_state->failed;
}

BeforeCall::BeforeCall(const char *call, std::function<void()> run) : m_state(new State)
{
    m_state->call = call;
    m_state->run = std::move(run);
    before = m_state;
}

BeforeCall::BeforeCall(const char *call, const char *pathEnd, int nth, std::function<void()> run)
    : BeforeCall(call, std::move(run))
{
    // Only the opens are told their path: any other call would never come.
    if (std::strcmp(call, "open") != 0 && std::strcmp(call, "openat") != 0) {
        std::fprintf(stderr, "BeforeCall: a path is known only to open and openat, not to %s\n", call);
        std::abort();
    }
    m_state->pathEnd = pathEnd;
    m_state->nth = nth;
}

BeforeCall::~BeforeCall()
{
    if (before == m_state)
        before = nullptr;
    delete m_state;
}

bool BeforeCall::ran() const
{
    return m_state->ran;
}

void SlowFlush(int ms)
{
    flushDelayMs.store(ms > 0 ? ms : 0);
}

void KillAtRenameTo(const QByteArray &name)
{
    const qsizetype size = qMin<qsizetype>(name.size(), qsizetype(sizeof killAt) - 1);
    std::memcpy(killAt, name.constData(), size_t(size));
    killAt[size] = '\0';
}

} // namespace FileCallFaults

// The calls themselves: straight to the system unless a fault is armed.
extern "C" {

int open(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = mode_t(va_arg(args, int));
        va_end(args);
    }
    if (fault("open", path, flags))
        return -1;
    return int(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

int openat(int folder, const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = mode_t(va_arg(args, int));
        va_end(args);
    }
    if (fault("openat", path, flags))
        return -1;
    return int(::syscall(SYS_openat, folder, path, flags, mode));
}

ssize_t write(int fd, const void *data, size_t size)
{
    if (fault("write"))
        return -1;
    return ssize_t(::syscall(SYS_write, fd, data, size));
}

int fsync(int fd)
{
    if (fault("fsync"))
        return -1;
    waitAsASlowDisk();
    return int(::syscall(SYS_fsync, fd));
}

int fdatasync(int fd)
{
    if (fault("fdatasync"))
        return -1;
    waitAsASlowDisk();
    return int(::syscall(SYS_fdatasync, fd));
}

int fchown(int fd, uid_t user, gid_t group) noexcept
{
    if (fault("fchown"))
        return -1;
    return int(::syscall(SYS_fchown, fd, user, group));
}

int flock(int fd, int operation) noexcept
{
    if (fault("flock"))
        return -1;
    return int(::syscall(SYS_flock, fd, operation));
}

int close(int fd)
{
    if (fault("close")) {
        // A close that fails still lets the descriptor go, as the system's does.
        ::syscall(SYS_close, fd);
        return -1;
    }
    return int(::syscall(SYS_close, fd));
}

int linkat(int fromFolder, const char *from, int toFolder, const char *to, int flags) noexcept
{
    if (fault("linkat"))
        return -1;
    return int(::syscall(SYS_linkat, fromFolder, from, toFolder, to, flags));
}

int renameat(int fromFolder, const char *from, int toFolder, const char *to) noexcept
{
    killAtRename(to);
    if (fault("renameat"))
        return -1;
    return int(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, 0));
}

int renameat2(int fromFolder, const char *from, int toFolder, const char *to, unsigned int flags) noexcept
{
    killAtRename(to);
    if (fault("renameat2"))
        return -1;
    return int(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags));
}

int unlinkat(int folder, const char *path, int flags) noexcept
{
    if (fault("unlinkat"))
        return -1;
    return int(::syscall(SYS_unlinkat, folder, path, flags));
}

} // extern "C"
