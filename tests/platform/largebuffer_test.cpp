// LargeBuffer::TakePages asks for huge pages behind whole 2 MB blocks inside
// the buffer only, and takes the buffer's own whole pages at once: memory
// next to the buffer (other allocations in the same mapping or heap) must
// keep its own paging and stay untouched. The advice shows in the "hg" flag
// of the mappings in /proc/self/smaps, the pages taken in mincore.
#include "platform/LargeBuffer.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

constexpr uintptr_t kHugeBlock = uintptr_t(2) << 20;
constexpr size_t kMiB = size_t(1) << 20;

// The address ranges inside [from, to) whose mapping carries the "hg" flag,
// neighbours joined.
std::vector<std::pair<uintptr_t, uintptr_t>> advisedRanges(uintptr_t from, uintptr_t to)
{
    std::vector<std::pair<uintptr_t, uintptr_t>> out;
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return out;
    uintptr_t start = 0, end = 0;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const int dash = line.indexOf('-');
        const int space = line.indexOf(' ');
        if (dash > 0 && space > dash && !line.startsWith("VmFlags")) {
            bool ok1 = false, ok2 = false;
            const uintptr_t s = line.left(dash).toULongLong(&ok1, 16);
            const uintptr_t e = line.mid(dash + 1, space - dash - 1).toULongLong(&ok2, 16);
            if (ok1 && ok2) {
                start = s;
                end = e;
            }
        } else if (line.startsWith("VmFlags:") && QString::fromLatin1(line).split(QLatin1Char(' ')).contains(QStringLiteral("hg"))) {
            const uintptr_t s = std::max(start, from);
            const uintptr_t e = std::min(end, to);
            // Populated pages can leave a range in two neighbouring mappings.
            if (s < e && !out.empty() && out.back().second == s)
                out.back().second = e;
            else if (s < e)
                out.emplace_back(s, e);
        }
    }
    return out;
}

TEST(LargeBuffer, HugePagesAreAskedForTheWholeBlocksInsideTheBufferOnly)
{
    // A mapping of 24 MB stands for a heap or a malloc'ed block; buffers
    // lie in it at odd offsets.
    const size_t mapped = 24 * kMiB;
    void *map = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    const uintptr_t base = reinterpret_cast<uintptr_t>(map);
    // The first whole 2 MB block of the mapping: the probe of the kernel's
    // support and the start of the cases' buffers.
    const uintptr_t block = (base + kHugeBlock - 1) & ~(kHugeBlock - 1);
    if (madvise(reinterpret_cast<void *>(block), kHugeBlock, MADV_HUGEPAGE) != 0) {
        munmap(map, mapped);
        GTEST_SKIP() << "no transparent huge pages in this kernel";
    }
    madvise(reinterpret_cast<void *>(block), kHugeBlock, MADV_NOHUGEPAGE);

    struct Case
    {
        const char *legend;
        uintptr_t offset;   // from the first whole block
        size_t bytes;
        bool advised;
    };
    const Case cases[] = {
        {"starts inside a block, ends inside one", 100, 9 * kMiB, true},
        {"exactly two blocks", 0, 4 * kMiB, true},
        {"below the size worth asking for", 100, kMiB / 8, false},
        {"ends just short of a block", 100, 6 * kMiB - 200, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        const uintptr_t data = block + c.offset;
        ASSERT_LE(data + c.bytes, base + mapped);
        LargeBuffer::TakePages(reinterpret_cast<const void *>(data), c.bytes);
        const uintptr_t first = (data + kHugeBlock - 1) & ~(kHugeBlock - 1);
        const uintptr_t last = (data + c.bytes) & ~(kHugeBlock - 1);
        const auto advised = advisedRanges(base, base + mapped);
        if (c.advised && last > first) {
            ASSERT_EQ(advised.size(), 1u);
            EXPECT_EQ(advised[0].first, first);
            EXPECT_EQ(advised[0].second, last);
        } else {
            EXPECT_TRUE(advised.empty());
        }
        // Back to plain, absent pages for the next case.
        madvise(map, mapped, MADV_NOHUGEPAGE);
        madvise(map, mapped, MADV_NORMAL);
        madvise(map, mapped, MADV_DONTNEED);
    }
    munmap(map, mapped);
}

// The pages of mapping [from, to) that are present, one flag per 4 KB.
std::vector<bool> residentPages(uintptr_t from, uintptr_t to)
{
    std::vector<unsigned char> flags((to - from) / 4096);
    std::vector<bool> out(flags.size(), false);
    if (mincore(reinterpret_cast<void *>(from), to - from, flags.data()) == 0)
        for (size_t i = 0; i < flags.size(); ++i)
            out[i] = (flags[i] & 1) != 0;
    return out;
}

TEST(LargeBuffer, TheBuffersOwnPagesAreTakenAtOnceAndKeepTheirContents)
{
#ifndef MADV_POPULATE_WRITE
    GTEST_SKIP() << "no MADV_POPULATE_WRITE in these headers";
#else
    const size_t mapped = 16 * kMiB;
    void *map = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    const uintptr_t base = reinterpret_cast<uintptr_t>(map);
    if (madvise(map, 4096, MADV_POPULATE_WRITE) != 0) {
        munmap(map, mapped);
        GTEST_SKIP() << "the kernel cannot populate";
    }
    madvise(map, 4096, MADV_DONTNEED);
    // A buffer that starts 3 pages and a bit into a block before a whole
    // block and ends 5 pages and a bit into the block after the last whole
    // one; its first and last bytes hold data already.
    const uintptr_t block = (base + 2 * kHugeBlock - 1) & ~(kHugeBlock - 1);
    const uintptr_t data = block - 3 * 4096 - 100;
    const uintptr_t end = block + 2 * kHugeBlock + 5 * 4096 + 100;
    ASSERT_GE(data, base + 2 * 4096);
    ASSERT_LE(end + 4096, base + mapped);
    *reinterpret_cast<char *>(data) = 'a';
    *reinterpret_cast<char *>(end - 1) = 'z';
    LargeBuffer::TakePages(reinterpret_cast<const void *>(data), end - data);

    // From the page before the buffer to the page after it: only that page
    // and the one after stay absent.
    const uintptr_t from = (data & ~uintptr_t(4095)) - 4096;
    const uintptr_t to = ((end + 4095) & ~uintptr_t(4095)) + 4096;
    const std::vector<bool> pages = residentPages(from, to);
    ASSERT_GT(pages.size(), 2u);
    EXPECT_FALSE(pages.front());
    EXPECT_FALSE(pages.back());
    size_t absent = 0;
    for (size_t i = 1; i + 1 < pages.size(); ++i)
        absent += pages[i] ? 0 : 1;
    EXPECT_EQ(absent, 0u);
    EXPECT_EQ(*reinterpret_cast<char *>(data), 'a');
    EXPECT_EQ(*reinterpret_cast<char *>(end - 1), 'z');
    munmap(map, mapped);
#endif
}

// The room of a container freshly reserved, as TakePagesAfterReserve sees
// it, over fresh memory of a mapping of its own.
struct Room
{
    double *p = nullptr;
    size_t room = 0;
    const double *data() const { return p; }
    size_t capacity() const { return room; }
};

TEST(LargeBuffer, AReserveTakesOnlyWhatWillBeWrittenAndNothingWhenItFindsItsRoom)
{
    const size_t mapped = 12 * kMiB;
    void *map = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    const uintptr_t base = reinterpret_cast<uintptr_t>(map);
    const uintptr_t data = ((base + kHugeBlock - 1) & ~(kHugeBlock - 1)) + 64;
    const Room room{reinterpret_cast<double *>(data), 8 * kMiB / sizeof(double)};
    const uintptr_t end = data + 8 * kMiB;
    const auto taken = [&](uintptr_t from, uintptr_t to) {
        const std::vector<bool> pages = residentPages(from, to);
        return size_t(std::count(pages.begin(), pages.end(), true));
    };

    // A rebuild reserves again in the room it has: nothing is asked, so the
    // memory already in use stays as it is.
    LargeBuffer::TakePagesAfterReserve(room, room.data());
    EXPECT_TRUE(advisedRanges(data, end).empty());
    EXPECT_EQ(taken(base, base + mapped), 0u);

    // Room for 8 MB of which the first 5 MB will be written: the pages of
    // those are taken; past the 2 MB block the written part ends in, nothing.
    const size_t written = 5 * kMiB / sizeof(double);
    LargeBuffer::TakePagesAfterReserve(room, nullptr, written);
    EXPECT_FALSE(advisedRanges(data, end).empty());
    const uintptr_t firstWhole = (data + 4095) & ~uintptr_t(4095);
    const uintptr_t writtenEnd = (data + written * sizeof(double)) & ~uintptr_t(4095);
    EXPECT_EQ(taken(firstWhole, writtenEnd), (writtenEnd - firstWhole) / 4096);
    const uintptr_t rest = (writtenEnd + kHugeBlock - 1) & ~(kHugeBlock - 1);
    EXPECT_EQ(taken(rest, base + mapped), 0u);
    munmap(map, mapped);
}

} // namespace
