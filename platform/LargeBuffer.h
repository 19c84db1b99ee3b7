#pragma once
// Large buffers that live as long as a window and are filled at once (the
// point lists of a long history, its records, its map trace). The first
// filling of such a buffer in a process touches memory the system has not
// given the process yet: one page fault per 4 KB page, which on 100 MB of
// points costs more than the filling itself. Asking for huge pages makes it
// one fault per 2 MB. Only a hint: where the system does not offer huge
// pages nothing changes.

#include <cstddef>

namespace LargeBuffer {

// Below this size a buffer is left alone.
constexpr size_t kMinBytes = size_t(4) << 20;

// Asks for huge pages behind the whole 2 MB blocks that lie inside
// [data, data + bytes). Call it right after the buffer is allocated and
// before it is written.
void AdviseHugePages(const void *data, size_t bytes);

// The same for the room of a container freshly given its capacity (a
// QList, QVector or std::vector): `before` is its data pointer before the
// reserve; nothing is asked when the room was already there.
template <typename Container>
void AdviseHugePagesAfterReserve(const Container &c, const void *before)
{
    if (c.data() != before)
        AdviseHugePages(c.data(), size_t(c.capacity()) * sizeof(*c.data()));
}

} // namespace LargeBuffer
