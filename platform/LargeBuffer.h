#pragma once
// Large buffers that are filled at once after one reserve (the point lists
// of a long history, its records, its map trace). The first filling of such
// a buffer touches memory the system has not given the process yet: one
// trap per 4 KB page, which on 100 MB of points costs more than the filling
// itself. So the buffer's memory is asked for in huge pages (2 MB blocks)
// and taken from the system in one call before it is written.
//
// Both halves matter on virtual machines. Writing 90 MB of fresh memory
// took 250 ms in small pages, 55-145 ms in huge pages taken by the writes,
// and 10 ms in huge pages taken at once (90 ms when the host had taken the
// memory back a few seconds before). Small pages stay slow even when taken
// at once (140 ms): the host still maps each one at its first write. Only
// hints: where the system offers neither, nothing changes.

#include <algorithm>
#include <cstddef>

namespace LargeBuffer {

// Below this size a buffer is left alone: its traps cost less than asking.
constexpr size_t kMinBytes = size_t(256) << 10;

// Asks for huge pages behind the whole 2 MB blocks inside [data, data +
// bytes) and takes the buffer's whole 4 KB pages from the system now, in one
// call; what they hold is kept.
void TakePages(const void *data, size_t bytes);

// The same for a container (a QList, QVector or std::vector) freshly given
// its room by a reserve, for the first `count` elements, the part that will
// be written. `before` is its data pointer before the reserve: nothing is
// done when the room was there already.
template <typename Container>
void TakePagesAfterReserve(const Container &c, const void *before, size_t count)
{
    if (c.data() != before)
        TakePages(c.data(), std::min(count, size_t(c.capacity())) * sizeof(*c.data()));
}

// ... for its whole room.
template <typename Container>
void TakePagesAfterReserve(const Container &c, const void *before)
{
    TakePagesAfterReserve(c, before, size_t(c.capacity()));
}

} // namespace LargeBuffer
