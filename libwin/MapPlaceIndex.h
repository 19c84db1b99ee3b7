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
#include <vector>

class MapModule;

class MapPlaceIndex
{
public:
    // One object of a copied cluster: its record (as in the file) and text.
    // A text that could not be read is asked of the module again when an
    // answer needs it (and fails there as it would have).
    struct Object
    {
        const unsigned char *record;
        MapText text;
        bool textRead;
        MapPoint point; // a point object's point (type 4); else (0, 0)
        // A point object's point in GPS degrees as radians (the city's
        // distance in metres), worked out once at the copy.
        GeoCoord::Radians gps;
        // A polyline's box (type 2): every point its distance measures lies
        // inside, so its distance is at least the box's in either axis.
        bool boxed;
        MapPoint lo, hi;
    };
    struct Cluster
    {
        std::vector<uint32_t> bytes; // the records, each from a 4-byte boundary
        std::vector<Object> objects; // in the cluster's order
        // Every object is a point (type 4) whose text was read: the city
        // answer needs only the points' distances (see MapModulePlaces.cpp).
        bool readPointsOnly = true;
    };
    // The grid of a layer, as GetClustersInBox reads it.
    struct Layer
    {
        MapPoint grid;
        MapPoint size;
        std::unique_ptr<std::atomic<const Cluster *>[]> clusters;
        int clusterCount = 0;
        // For each row of the grid, the columns of its clusters that hold
        // objects, ascending: a walk passes over empty clusters at no cost.
        std::vector<std::vector<int>> filledColumns;
        ~Layer();
    };

    explicit MapPlaceIndex(int layers);
    ~MapPlaceIndex();
    MapPlaceIndex(const MapPlaceIndex &) = delete;
    MapPlaceIndex &operator=(const MapPlaceIndex &) = delete;

    // The layer's grid, read from the module the first time; null for a
    // layer beyond those the index was made for.
    const Layer *LayerOf(MapModule &module, int layer);
    // The copied cluster, made from the module the first time (reading a
    // damaged map throws MapException and publishes nothing).
    const Cluster *ClusterOf(MapModule &module, int layer, const Layer &grid, int cluster);

private:
    std::unique_ptr<std::atomic<const Layer *>[]> m_layers;
    int m_layerCount;
};
