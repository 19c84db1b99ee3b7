/*
 * Builds the copies lazily. LayerOf reads a layer's grid, cell size and cluster count once and
 * lists, per grid row, the columns worth visiting; ClusterOf copies one cluster's records, texts,
 * point coordinates and polyline boxes. Each builder works outside any lock and hands its result
 * to Publish, so when two threads race the first copy stands and the other is freed. Read failures
 * are stored in the published layer, cluster or object instead of escaping, so every later caller
 * meets the same failure at the same place.
 */
#include "libwin/MapPlaceIndex.h"

#include "libwin/MapModule.h"
#include "libwin/MapObject.h"

#include <algorithm>
#include <cstring>

// Acquire loads pair with Publish's release, so each cluster freed here is seen whole.
MapPlaceIndex::Layer::~Layer()
{
    for (int i = 0; i < clusterCount; ++i)
        delete clusters[size_t(i)].load(std::memory_order_acquire);
}

// A negative layer count gives no slots; every slot starts null, which LayerOf and ClusterOf take
// as not yet built.
MapPlaceIndex::MapPlaceIndex(int layers)
    : m_layers(new std::atomic<const Layer *>[size_t(layers > 0 ? layers : 0)]), m_layerCount(layers > 0 ? layers : 0)
{
    for (int i = 0; i < m_layerCount; ++i)
        m_layers[size_t(i)].store(nullptr, std::memory_order_relaxed);
}

MapPlaceIndex::~MapPlaceIndex()
{
    for (int i = 0; i < m_layerCount; ++i)
        delete m_layers[size_t(i)].load(std::memory_order_acquire);
}

// Publishes made into slot unless another thread was first; returns the one
// that stands.
template <class T>
static const T *Publish(std::atomic<const T *> &slot, std::unique_ptr<T> made)
{
    // On a lost race `expected` receives the winner's pointer and `made` frees this thread's copy
    // as it goes out of scope.
    const T *expected = nullptr;
    if (slot.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel, std::memory_order_acquire))
        return made.release();
    return expected;
}

const MapPlaceIndex::Layer *MapPlaceIndex::LayerOf(MapModule &module, int layer)
{
    if (layer < 0 || layer >= m_layerCount)
        return nullptr;
    std::atomic<const Layer *> &slot = m_layers[size_t(layer)];
    if (const Layer *l = slot.load(std::memory_order_acquire))
        return l;
    auto made = std::make_unique<Layer>();
    int count = 0;
    try {
        made->grid = module.GetClusterGrid(layer);
        made->size = module.GetClusterSize(layer);
        count = module.GetClusterNum(layer);
    } catch (const MapException &e) {
        // Published with no clusters (clusterCount 0), so ClusterOf returns null for every cluster
        // of this layer.
        made->failure = e;
        return Publish(slot, std::move(made));
    }
    made->clusterCount = count > 0 ? count : 0;
    made->clusters.reset(new std::atomic<const Cluster *>[size_t(made->clusterCount)]);
    for (int i = 0; i < made->clusterCount; ++i)
        made->clusters[size_t(i)].store(nullptr, std::memory_order_relaxed);
    // Column lists are built only when the grid accounts for every cluster, e.g. a 4×3 grid with
    // 12 clusters; the product is taken in 64 bits so large grids cannot overflow. Otherwise
    // filledColumns stays empty.
    if (made->grid.x > 0 && made->grid.y > 0 && int64_t(made->grid.x) * made->grid.y == made->clusterCount) {
        made->filledColumns.resize(size_t(made->grid.y));
        for (int r = 0; r < made->grid.y; ++r) {
            for (int c = 0; c < made->grid.x; ++c) {
                const int cluster = r * made->grid.x + c;
                try {
                    if (module.GetObjectNum(layer, cluster) <= 0)
                        continue;
                } catch (const MapException &e) {
                    // Kept as the cluster's copy: a walk that comes here is
                    // refused with it, without reading the record again.
                    auto unreadable = std::make_unique<Cluster>();
                    unreadable->readPointsOnly = false;
                    unreadable->failure = e;
                    // A relaxed store is enough: the whole layer becomes visible to other threads
                    // only through the acq_rel exchange in Publish.
                    made->clusters[size_t(cluster)].store(unreadable.release(), std::memory_order_relaxed);
                }
                // An unreadable cluster keeps its column, so a walk still reaches it and is
                // refused with its stored failure.
                made->filledColumns[size_t(r)].push_back(c);
            }
        }
    }
    return Publish(slot, std::move(made));
}

const MapPlaceIndex::Cluster *MapPlaceIndex::ClusterOf(MapModule &module, int layer, const Layer &grid, int cluster)
{
    if (cluster < 0 || cluster >= grid.clusterCount)
        return nullptr;
    std::atomic<const Cluster *> &slot = grid.clusters[size_t(cluster)];
    if (const Cluster *c = slot.load(std::memory_order_acquire))
        return c;

    auto made = std::make_unique<Cluster>();
    // The records up to the first one that cannot be read; the walk that
    // reads the cluster directly stops there too.
    std::vector<MapRecordPtr> records;
    // Counted in 4-byte words: a 10-byte record takes (10 + 3) / 4 = 3 words, so each copy starts
    // on a 4-byte boundary.
    size_t words = 0;
    try {
        const int count = module.GetObjectNum(layer, cluster);
        records.reserve(size_t(count > 0 ? count : 0));
        for (int i = 0; i < count; ++i) {
            records.push_back(module.GetObject(layer, cluster, i));
            words += (size_t(records.back().size()) + 3) / 4;
        }
    } catch (const MapException &e) {
        // Records read before the failure are still copied below; only the rest of the cluster is
        // refused.
        made->failure = e;
        made->readPointsOnly = false;
    }
    // Sized once before copying, so the record pointers taken into it are never moved by a
    // reallocation.
    made->bytes.resize(words);
    made->objects.resize(records.size());
    size_t at = 0;
    for (size_t k = 0; k < records.size(); ++k) {
        const MapRecordPtr &r = records[k];
        Object &object = made->objects[k];
        auto *copy = reinterpret_cast<unsigned char *>(made->bytes.data() + at);
        std::memcpy(copy, r.data(), size_t(r.size()));
        at += (size_t(r.size()) + 3) / 4;
        object.record = copy;
        try {
            object.text = module.GetText(MapReadInt32(r.data(), MapObjectLayout::Text));
        } catch (const MapException &e) {
            object.textFailure = std::make_unique<const MapException>(e);
            made->readPointsOnly = false;
        }
        if (MapObjectTypeOf(r.data()) == MAP_OBJECT_POINT) {
            object.point = MapReadPoint(r.data(), 12);
            object.gps = GeoCoord::Radians(MapAreaToGps(*module.GetArea(), object.point));
        } else
            made->readPointsOnly = false;
        if (MapObjectTypeOf(r.data()) == MAP_OBJECT_POLYLINE) {
            // The distance measures the first segment whatever the count.
            const auto *obj = reinterpret_cast<const MapObjectStruct *>(r.data());
            const int n = std::max(MapObjectPointCount(obj), 2);
            object.boxed = true;
            // The box grows point by point: points (5, 9) and (2, 12) give lo (2, 9) and hi (5,
            // 12).
            object.lo = object.hi = MapObjectPoint(obj, 0);
            for (int i = 1; i < n; ++i) {
                const MapPoint q = MapObjectPoint(obj, i);
                object.lo = MapPoint(std::min(object.lo.x, q.x), std::min(object.lo.y, q.y));
                object.hi = MapPoint(std::max(object.hi.x, q.x), std::max(object.hi.y, q.y));
            }
        }
    }
    return Publish(slot, std::move(made));
}
