#pragma once
// While it lives, the process can open no file: every descriptor below the
// limit is taken (the limit is lowered to the lowest free one). A file that
// cannot be made, whoever runs the test (the super-user too). Header only.
#include <sys/resource.h>
#include <unistd.h>

class NoFreeFileHandles
{
public:
    NoFreeFileHandles()
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        const int lowestFree = ::dup(0);
        ::close(lowestFree);
        rlimit limit = m_saved;
        limit.rlim_cur = rlim_t(lowestFree);
        m_ok = lowestFree >= 0 && ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
    }
    ~NoFreeFileHandles() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }
    NoFreeFileHandles(const NoFreeFileHandles &) = delete;
    NoFreeFileHandles &operator=(const NoFreeFileHandles &) = delete;
    bool ok() const { return m_ok; }

private:
    rlimit m_saved{};
    bool m_ok = false;
};
