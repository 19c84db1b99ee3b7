// Loaded into a program a test starts (LD_PRELOAD): the program is killed
// with SIGKILL at a rename whose new name (in whatever folder) is the one
// in ORVEL_TEST_KILL_AT_RENAME, that is between the write of a file and
// the rename that would put it in place. Every other rename goes on as the
// system's.
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

void killAtRename(const char *newPath)
{
    const char *wanted = std::getenv("ORVEL_TEST_KILL_AT_RENAME");
    if (!wanted || !*wanted || !newPath)
        return;
    const char *slash = std::strrchr(newPath, '/');
    if (std::strcmp(slash ? slash + 1 : newPath, wanted) == 0)
        ::kill(::getpid(), SIGKILL);
}

} // namespace

extern "C" {

int rename(const char *from, const char *to) noexcept
{
    killAtRename(to);
    return int(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0));
}

int renameat(int fromFolder, const char *from, int toFolder, const char *to) noexcept
{
    killAtRename(to);
    return int(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, 0));
}

int renameat2(int fromFolder, const char *from, int toFolder, const char *to, unsigned int flags) noexcept
{
    killAtRename(to);
    return int(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags));
}

} // extern "C"
