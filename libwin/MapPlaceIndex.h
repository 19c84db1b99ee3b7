#pragma once
// Copies of the clusters the place-name answers read (city, street, region
// and the layers they list), made once and then read without the block
// cache.
//
// The vehicle table asks the city and street of every record it shows; read
// through MapData each object of the clusters around the point took the
// process-wide cache lock and a block search. A map file never changes while
// it is open, so the first answer that needs a cluster copies its object
// records (bytes as in the file) and their texts into memory of its own; the
// copy is never changed afterwards and every later answer reads it directly.
//
// A damaged map: what the copy could not read is kept as the check that
// refused it, at the place it stands: a layer whose descriptor is unreadable,
// a cluster whose record or object count is unreadable, the objects of a
// cluster from the first unreadable record on, the text of one object. An
// answer is refused with that check only when its walk gets there, the same
// walk at which reading the module directly is refused; the rest of the copy
// answers as before. The failure is copied as it stands and never read again.
//
// Threads: slots are published with one compare-and-swap each (the loser of a
// race frees its copy); readers only load them. Nothing here locks, and
// nothing published is freed before the index, which lives as long as its
// module. Only layers the module reports as fixed (MapModule::IsLayerFixed)
// are copied; run-time layers are read through the module every time.

#include "libwin/MapData.h"
#include "libwin/MapDefs.h"
#include "records/GeoCoord.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class MapModule;

class MapPlaceIndex
{
public:
    // One object of a copied cluster: its record (as in the file) and text.
    struct Object
    {
        const unsigned char *record = nullptr;
        MapText text;
        // The check that refused the text; an answer that needs the text
        // is refused with it.
        std::unique_ptr<const MapException> textFailure;
        MapPoint point{0, 0}; // a point object's point (type 4); else (0, 0)
        // A point object's point in GPS degrees as radians (the city's
        // distance in metres), worked out once at the copy.
        GeoCoord::Radians gps{MapPoint(0, 0)};
        // A polyline's box (type 2): every point its distance measures lies
        // inside, so its distance is at least the box's in either axis.
        bool boxed = false;
        MapPoint lo{0, 0}, hi{0, 0};
    };
    struct Cluster
    {
        std::vector<uint32_t> bytes; // the records, each from a 4-byte boundary
        std::vector<Object> objects; // in the cluster's order
        // Every object is a point (type 4) whose text was read, and nothing
        // of the cluster failed: the city answer needs only the points'
        // distances (see MapModulePlaces.cpp).
        bool readPointsOnly = true;
        // The check that refused the object after the last one in `objects`
        // (or the cluster's record itself): a walk that goes on past the
        // copied objects is refused with it.
        std::optional<MapException> failure;
    };
    // The grid of a layer, as GetClustersInBox reads it.
    struct Layer
    {
        MapPoint grid{0, 0};
        MapPoint size{0, 0};
        std::unique_ptr<std::atomic<const Cluster *>[]> clusters;
        int clusterCount = 0;
        // For each row of the grid, the columns of its clusters that hold
        // objects or could not be read, ascending: a walk passes over empty
        // clusters at no cost.
        std::vector<std::vector<int>> filledColumns;
        // The check that refused the layer's descriptor: every walk of the
        // layer is refused with it.
        std::optional<MapException> failure;
        ~Layer();
    };

    explicit MapPlaceIndex(int layers);
    ~MapPlaceIndex();
    MapPlaceIndex(const MapPlaceIndex &) = delete;
    MapPlaceIndex &operator=(const MapPlaceIndex &) = delete;

    // The layer's grid, read from the module the first time; null for a
    // layer beyond those the index was made for.
    const Layer *LayerOf(MapModule &module, int layer);
    // The copied cluster, made from the module the first time; null for a
    // cluster beyond the grid.
    const Cluster *ClusterOf(MapModule &module, int layer, const Layer &grid, int cluster);

private:
    std::unique_ptr<std::atomic<const Layer *>[]> m_layers;
    int m_layerCount;
};
