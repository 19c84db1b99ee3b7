#include "platform/LargeBuffer.h"

#include <sys/mman.h>

#include <cstdint>

namespace LargeBuffer {

void TakePages(const void *data, size_t bytes)
{
    if (!data || bytes < kMinBytes)
        return;
    const uintptr_t first = reinterpret_cast<uintptr_t>(data);
    const uintptr_t last = first + bytes;
#ifdef MADV_HUGEPAGE
    // Only blocks that lie wholly inside the buffer: memory next to it keeps
    // its own paging.
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    const uintptr_t blocksBegin = (first + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t blocksEnd = last & ~(kHuge - 1);
    if (blocksEnd > blocksBegin)
        madvise(reinterpret_cast<void *>(blocksBegin), blocksEnd - blocksBegin, MADV_HUGEPAGE);   // a refusal changes nothing
#endif
#ifdef MADV_POPULATE_WRITE
    // The buffer's own whole pages; the ones it shares with its neighbours
    // at both ends are left to the writes.
    constexpr uintptr_t kPage = 4096;
    const uintptr_t pagesBegin = (first + kPage - 1) & ~(kPage - 1);
    const uintptr_t pagesEnd = last & ~(kPage - 1);
    if (pagesEnd > pagesBegin)
        madvise(reinterpret_cast<void *>(pagesBegin), pagesEnd - pagesBegin, MADV_POPULATE_WRITE);
#endif
}

} // namespace LargeBuffer
