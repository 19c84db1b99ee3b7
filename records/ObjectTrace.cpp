/*
 * Keeps a bounded trace in chunks of ChunkPoints points. push_back writes at m_head + m_size. Once
 * the limit is reached, it first trims the front chunk, and a chunk that empties waits in m_spare
 * for the next append.
 */
#include "records/ObjectTrace.h"

#include <algorithm>
#include <cstring>

// A limit of 0 becomes 1, so a full trace always has a point to drop.
ObjectTrace::ObjectTrace(size_t limit) : m_limit(std::max<size_t>(limit, 1))
{
}

ObjectTrace::ObjectTrace(const ObjectTrace &other)
    : m_limit(other.m_limit), m_head(other.m_head), m_size(other.m_size), m_dropped(other.m_dropped)
{
    m_chunks.reserve(other.m_chunks.size());
    for (const Chunk &c : other.m_chunks) {
        // Whole chunks are copied, unused slots included; m_spare is not.
        Chunk copy(new MapPoint[ChunkPoints]);
        std::memcpy(copy.get(), c.get(), ChunkPoints * sizeof(MapPoint));
        m_chunks.push_back(std::move(copy));
    }
}

ObjectTrace &ObjectTrace::operator=(const ObjectTrace &other)
{
    if (this != &other) {
        // Copies first, then moves in, so a copy that throws leaves this trace unchanged.
        ObjectTrace copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void ObjectTrace::push_back(const MapPoint &p)
{
    if (m_size >= m_limit) {
        // Full: the rest of the oldest chunk goes, at most half the limit
        // (a small limit keeps its newer half), at least one point.
        const size_t batch = std::max<size_t>(1, std::min(ChunkPoints, m_limit / 2));
        // Example: limit 1000 and m_head 0 give a batch of min(256, 500) = 256, which empties the
        // front chunk into m_spare. A limit of 3 gives a batch of 1.
        const size_t drop = std::min(batch, ChunkPoints - m_head);
        m_head += drop;
        m_size -= drop;
        m_dropped += drop;
        if (m_head == ChunkPoints) {
            m_spare = std::move(m_chunks.front());
            m_chunks.erase(m_chunks.begin());
            m_head = 0;
        }
    }
    const size_t at = m_head + m_size;
    if (at == m_chunks.size() * ChunkPoints)
        m_chunks.push_back(m_spare ? std::move(m_spare) : Chunk(new MapPoint[ChunkPoints]));
    m_chunks[at / ChunkPoints][at % ChunkPoints] = p;
    ++m_size;
}

void ObjectTrace::clear()
{
    // Cleared points count as dropped, so a reader's copy sees them gone.
    m_dropped += m_size;
    m_chunks.clear();
    m_chunks.shrink_to_fit();
    m_spare.reset();
    m_head = 0;
    m_size = 0;
}

size_t ObjectTrace::CapacityBytes() const
{
    const size_t chunks = m_chunks.size() + (m_spare ? 1 : 0);
    return chunks * ChunkPoints * sizeof(MapPoint) + m_chunks.capacity() * sizeof(Chunk);
}
