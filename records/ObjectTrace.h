#pragma once
// The recent trace of one object: its positions in arrival order, the newest
// `limit` of them at most.
//
// Storage: the points lie in fixed chunks of ChunkPoints MapPoints (8 bytes
// a point, no heap node per point); a table of chunk pointers keeps them in
// order. When the trace is full the oldest chunk's worth of points goes at
// once and that chunk is reused for the new end, so a full trace takes new
// points without touching the heap. The fleet's traces thus grow by 8 bytes a
// point (plus one chunk pointer per ChunkPoints points and the unused part of
// the last chunk) and stop growing at the bound.
//
// Dropped() counts the points ever removed from the front; a reader that
// copied the trace somewhere (the map's trace of the selected vehicle) sees
// by it that its copy holds points the trace no longer has.
//
// A plain value: copying copies the points.

#include "libwin/MapDefs.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

class ObjectTrace
{
public:
    static constexpr size_t ChunkPoints = 256;

    explicit ObjectTrace(size_t limit);
    ObjectTrace(const ObjectTrace &other);
    ObjectTrace &operator=(const ObjectTrace &other);
    ObjectTrace(ObjectTrace &&other) noexcept = default;
    ObjectTrace &operator=(ObjectTrace &&other) noexcept = default;
    ~ObjectTrace() = default;

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    size_t limit() const { return m_limit; }
    const MapPoint &operator[](size_t i) const
    {
        const size_t at = m_head + i;
        return m_chunks[at / ChunkPoints][at % ChunkPoints];
    }
    const MapPoint &front() const { return (*this)[0]; }
    const MapPoint &back() const { return (*this)[m_size - 1]; }

    // Appends a point; a full trace first drops its oldest points: the rest
    // of the oldest chunk, at most half the limit, at least one. Once full, a
    // trace thus holds between limit - ChunkPoints and limit points.
    void push_back(const MapPoint &p);
    void clear();
    // Points removed from the front so far (clear counts too).
    uint64_t Dropped() const { return m_dropped; }
    // Bytes held for points (chunks, the spare one included).
    size_t CapacityBytes() const;

    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = MapPoint;
        using difference_type = std::ptrdiff_t;
        using pointer = const MapPoint *;
        using reference = const MapPoint &;

        const_iterator() = default;
        const_iterator(const ObjectTrace *trace, size_t index) : m_trace(trace), m_index(index) {}
        reference operator*() const { return (*m_trace)[m_index]; }
        pointer operator->() const { return &(*m_trace)[m_index]; }
        const_iterator &operator++()
        {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++m_index;
            return old;
        }
        friend bool operator==(const const_iterator &a, const const_iterator &b) { return a.m_index == b.m_index; }
        friend bool operator!=(const const_iterator &a, const const_iterator &b) { return a.m_index != b.m_index; }

    private:
        const ObjectTrace *m_trace = nullptr;
        size_t m_index = 0;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_size); }

private:
    using Chunk = std::unique_ptr<MapPoint[]>;

    size_t m_limit;
    std::vector<Chunk> m_chunks; // in order; the first holds the oldest point at m_head
    Chunk m_spare;               // an emptied front chunk kept for the next new one
    size_t m_head = 0;           // index of the oldest point in the first chunk
    size_t m_size = 0;
    uint64_t m_dropped = 0;
};
