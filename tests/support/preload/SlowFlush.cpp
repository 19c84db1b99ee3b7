// Loaded into a program a test starts (LD_PRELOAD): every fsync and
// fdatasync waits ORVEL_TEST_SLOW_FLUSH_MS milliseconds before it goes to
// the system, as on a slow network disk, so that two programs saving one
// file at once meet in the middle of each other's saves.
#include <cstdlib>

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace {

void waitAsASlowDisk()
{
    const char *wanted = std::getenv("ORVEL_TEST_SLOW_FLUSH_MS");
    const long ms = wanted ? std::strtol(wanted, nullptr, 10) : 0;
    if (ms > 0) {
        const struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
        ::nanosleep(&pause, nullptr);
    }
}

} // namespace

extern "C" {

int fsync(int fd)
{
    waitAsASlowDisk();
    return int(::syscall(SYS_fsync, fd));
}

int fdatasync(int fd)
{
    waitAsASlowDisk();
    return int(::syscall(SYS_fdatasync, fd));
}

} // extern "C"
