#include "platform/LargeBuffer.h"

#include <sys/mman.h>

#include <cstdint>

namespace LargeBuffer {

void AdviseHugePages(const void *data, size_t bytes)
{
#ifdef MADV_HUGEPAGE
    if (!data || bytes < kMinBytes)
        return;
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHuge - 1);
    if (end <= begin)
        return;
    madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);   // a refusal changes nothing
#ifdef MADV_POPULATE_WRITE
    // The parts before the first and after the last whole block stay in
    // 4 KB pages, up to 1,023 of them; their faults are taken here in one
    // call instead of one trap each while the buffer is filled. The
    // contents are not touched, and only whole pages of the buffer itself.
    constexpr uintptr_t kPage = 4096;
    const uintptr_t headBegin = (reinterpret_cast<uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
    const uintptr_t tailEnd = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kPage - 1);
    if (begin > headBegin)
        madvise(reinterpret_cast<void *>(headBegin), begin - headBegin, MADV_POPULATE_WRITE);
    if (tailEnd > end)
        madvise(reinterpret_cast<void *>(end), tailEnd - end, MADV_POPULATE_WRITE);
#endif
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace LargeBuffer
