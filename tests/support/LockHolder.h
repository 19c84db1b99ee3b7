#pragma once
// Another program holding a lock: a forked child that takes it and keeps it
// until it ends (after the time given, or when the object ends or lets it
// go, whichever comes first).
#include <functional>

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

class LockHolder
{
public:
    // take runs in the child and tells whether it has the lock; the child
    // keeps what it took for heldMs.
    explicit LockHolder(const std::function<bool()> &take, int heldMs = 30000)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            const char held = take() ? 'y' : 'n';
            (void)!::write(ready[1], &held, 1);
            ::usleep(useconds_t(heldMs) * 1000);
            ::_exit(0);
        }
        ::close(ready[1]);
        char held = 0;
        m_held = m_pid > 0 && ::read(ready[0], &held, 1) == 1 && held == 'y';
        ::close(ready[0]);
    }
    ~LockHolder() { letGo(); }
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;

    // Whether the child took the lock.
    bool held() const { return m_held; }
    pid_t pid() const { return m_pid; }
    // The child ended (killed), its lock with it.
    void letGo()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    bool m_held = false;
};
