#pragma once
// Map fixture writer: builds map files, layer style ("LYR") files and
// child-map links in the formats the map engine reads (libwin/MapData.h,
// MapObject.h, MapXMLLayerControl.h), for tests, benchmarks, fuzz seeds and
// the demo plan. No map file ships with the project; everything the engine is
// tested against is made here.
//
// Two levels:
//
// 1. MapWriter / LyrWriter: exact control over one file.
//
//      MapGen::MapWriter w("Plan testowy");
//      w.SetArea(MapGen::AreaForBox(20950000, 52200000, 21050000, 52260000));
//      int style = w.AddPalette({2, 0, 0x0000FF}, {});
//      int roads = w.AddLayer("Drogi", 0, 4, 4, 1);       // name, kind, clusters x/y, font
//      w.AddPolyline(roads, {{10, 10}, {500, 10}}, style, "Lipowa");
//      w.Write("/tmp/x/plan.map");                          // throws std::runtime_error
//
//      MapGen::LyrWriter lyr;
//      lyr.AddLayer({.num = 0, .name = "Drogi", .abr = "DR", .penWidth = 2});
//      lyr.ShowAt(0, {"DR"});                               // zoom level 0 shows DR
//      lyr.Write("/tmp/x/plan.LYR");
//
// 2. Scenes (Scene/WriteScene): a whole plan from a few parameters: a centre
//    or a lon/lat box in micro-degrees, the extent in metres, a density, with
//    or without its LYR file, with or without a child map. WriteDemoTown
//    makes a plan that reads like a real one (roads of several classes with
//    street names, water, parks, buildings, districts and a region for
//    reverse geocoding, labelled points); WriteDenseCity a synthetic plan of
//    at least the requested number of objects for benchmarks.
//
// Conventions (the engine's):
// - Map units are about one metre: AreaForBox chooses the scales so that one
//   unit is `metresPerUnit` metres east and south. x grows eastward from the
//   west edge and y grows southward from the north edge (a north-up map; the
//   engine never flips y), so scale_y is negative and offset_y is the north
//   edge's latitude.
// - Texts are given in UTF-8 and stored in code page 1250, as map files and
//   LYR files hold them. Child-map names are stored as given (write "\" to
//   separate directories; the engine resolves letter case itself).
// - Objects without a text get text address 0.
// - Each object is listed in every cluster of its layer that its bounding box
//   touches (cluster rows counted from max y, as the engine numbers them).
//   Child-map links go to a layer of kind 1 with a 1 x 1 grid.

#include "libwin/MapModule.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace MapGen {

// Area record of a north-up map covering a lon/lat box (micro-degrees), with
// map units of about `metresPerUnit` metres at the box's middle latitude.
MapAreaStruct AreaForBox(int32_t lonMin, int32_t latMin, int32_t lonMax, int32_t latMax, double metresPerUnit = 1.0);
// The same around a centre with an extent in metres.
MapAreaStruct AreaAround(int32_t lonCentre, int32_t latCentre, int32_t widthMetres, int32_t heightMetres,
                         double metresPerUnit = 1.0);

class MapWriter
{
public:
    explicit MapWriter(const std::string &title = "Plan");

    void SetTitle(const std::string &title) { m_title = title; }
    void SetArea(const MapAreaStruct &area) { m_area = area; }
    const MapAreaStruct &Area() const { return m_area; }

    // Palette entry, stored as given (equal entries stay separate in the file).
    int AddPalette(const MapPenStyle &pen, const MapBrushStyle &brush);
    // A layer: kind 1 holds child-map links; the map's extent is split into
    // clustersX x clustersY clusters. Returns the layer index.
    int AddLayer(const std::string &name, int kind = 0, int clustersX = 1, int clustersY = 1, int font = 0);
    // Zoom table of the map file (used by the engine without a LYR file).
    void ShowLayerAt(int layer, int zoom);

    // Objects; each returns the object's index within its layer.
    int AddPolyline(int layer, const std::vector<MapPoint> &points, int style = 0, const std::string &text = {});
    int AddArea(int layer, MapPoint reference, const std::vector<MapPoint> &points, int style = 0,
                const std::string &text = {});
    int AddPoint(int layer, MapPoint p, int style = 0, const std::string &text = {});
    // Types 1 (ellipse), 6, 7 (segment a-b), 8, 10: two corners.
    int AddBox(int layer, int type, MapPoint a, MapPoint b, int style = 0, const std::string &text = {});
    int AddTextBox(int layer, MapPoint a, MapPoint b, const std::string &boxText, int style = 0,
                   const std::string &text = {});
    int AddBitmapFile(int layer, MapPoint p, int width, int height, int flags, const std::string &fileName,
                      int style = 0, const std::string &text = {});
    int AddResourceBitmap(int layer, MapPoint p, int width, int height, const std::string &resource,
                          int style = 0, const std::string &text = {});
    // Child-map link (type 22) to another map file, with its box corners as
    // given (either order).
    int AddChildMap(int layer, MapPoint a, MapPoint b, const std::string &childFileName,
                    const std::string &text = {});
    // A record given whole (its size field included), for damaged-file tests.
    // `clusters` lists the clusters it goes to (default: cluster 0).
    int AddRawObject(int layer, const std::vector<uint8_t> &record, const std::vector<int> &clusters = {0});

    int LayerCount() const { return int(m_layers.size()); }
    int ObjectCount() const;

    // The whole file. After Build (or Write) the addresses below are known.
    std::vector<uint8_t> Build();
    void Write(const std::string &path);

    // Addresses in the last built file.
    int32_t ObjectAddress(int layer, int index) const;
    int32_t TextAddress(const std::string &text) const;
    int32_t DescriptorAddress() const { return 128; }
    int32_t AreaAddress() const { return m_areaAddress; }
    int32_t LayerTableAddress() const { return m_layerTableAddress; }
    int32_t LayerAddress(int layer) const;
    int32_t ClusterAddress(int layer, int cluster) const;
    int32_t PaletteAddress() const { return m_paletteAddress; }
    int32_t TextIndexAddress() const { return m_textIndexAddress; }

private:
    struct Object
    {
        std::vector<uint8_t> record; // text field patched when built
        std::string text;
        std::vector<int> clusters;   // explicit clusters, or empty: by its box
    };
    struct Layer
    {
        std::string name;
        int kind = 0, clustersX = 1, clustersY = 1, font = 0;
        std::vector<Object> objects;
        std::vector<int32_t> objectAddresses;
        std::vector<int32_t> clusterAddresses;
        int32_t address = 0;
    };
    int Add(int layer, std::vector<uint8_t> record, const std::string &text);
    std::vector<int> ClustersOf(const Layer &layer, const Object &o) const;

    std::string m_title;
    MapAreaStruct m_area;
    std::vector<std::pair<MapPenStyle, MapBrushStyle>> m_palette;
    std::vector<Layer> m_layers;
    std::vector<std::pair<int, int>> m_zoomTable;
    std::map<std::string, int32_t> m_textAddresses;
    int32_t m_areaAddress = 0, m_layerTableAddress = 0, m_paletteAddress = 0, m_textIndexAddress = 0;
};

// One LAYER element of a style file. Zero / empty fields are left out of the
// element, except num (always written unless -1, then the layer takes the
// next slot by position).
struct LyrLayer
{
    int num = -1;
    std::string name;
    std::string abr;
    std::string font;            // NORMAL, BOLD, ..., or a number; empty: none
    std::string smallFont;
    int smallFontScale = -1;
    int textNum = 0;
    int penWidth = 0;
    int32_t penColor = 0;        // COLORREF, red in the low byte
    int32_t brushColor = 0;
    int32_t smallPenColor = 0;
    int32_t textColor = 0;
    int32_t textBk = -1;         // -1: not written
    int32_t textBorder = -1;
    bool textCenter = false;
    bool toUpper = false;
    int scaleText = -1;          // -1: not written
    std::vector<int> addLayerWidth;
    std::string pointType;
};

class LyrWriter
{
public:
    void AddLayer(const LyrLayer &layer) { m_layers.push_back(layer); }
    // Zoom level `zoom` shows the layers of these abbreviations.
    void ShowAt(int zoom, const std::vector<std::string> &abrs);
    void AddCity(const std::string &abr) { m_city.push_back(abr); }
    void AddStreet(const std::string &abr) { m_street.push_back(abr); }
    void AddRegion(const std::string &abr) { m_region.push_back(abr); }
    void AddHint(const std::string &abr) { m_hint.push_back(abr); }
    void SetCharSet(const std::string &name) { m_charSet = name; }
    void SetPushpinScale(int scale) { m_pushpinScale = scale; }

    // The file's bytes (code page 1250).
    std::string Text() const;
    void Write(const std::string &path) const;

private:
    std::vector<LyrLayer> m_layers;
    std::map<int, std::vector<std::string>> m_scales;
    std::vector<std::string> m_city, m_street, m_region, m_hint;
    std::string m_charSet;
    int m_pushpinScale = -1;
};

// "RGB(r,g,b)" of a COLORREF.
std::string RgbText(int32_t colour);
constexpr int32_t Rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// ---------------------------------------------------------------- scenes

struct SceneOptions
{
    // Either a box (all four set) or a centre with an extent in metres.
    int32_t lonMin = 0, latMin = 0, lonMax = 0, latMax = 0;
    int32_t lonCentre = 21012200, latCentre = 52229700; // Warsaw centre
    int32_t widthMetres = 4000, heightMetres = 4000;
    // Street spacing shrinks and buildings per block grow with the density
    // (1 = a small town; 10 and more = a dense city).
    double density = 1.0;
    // WriteDenseCity raises the density until the plan holds at least this
    // many objects (0: 100000); the other scenes ignore it.
    int minimumObjects = 0;
    bool withLyr = true;         // write <name>.LYR beside the map
    bool withZoomTable = true;   // the map's own zoom table (for use without LYR)
    bool withChild = false;      // write a detailed child map and link it
    std::string title = "Plan miasta";
    std::string cityName = "Warszawa";
    std::string regionName = "województwo mazowieckie";
    uint32_t seed = 1;           // the same seed gives the same plan
    double metresPerUnit = 1.0;  // size of a map unit (a centre-and-extent plan only)
    // The benchmark city's look (WriteBenchCity sets them): every street
    // named on its own, zoom levels that show street names over the whole
    // city and buildings from level 2, fewer buildings toward the edges.
    bool uniqueStreetNames = false;
    bool benchLevels = false;
    bool suburbs = false;
};

struct SceneResult
{
    std::string mapPath;
    std::string lyrPath;         // empty without LYR
    std::string childPath;       // empty without child
    int objects = 0;             // objects of the main map
    MapAreaStruct area;
};

// The demo town: districts with names, main roads, streets and paths with
// street names, a river with its water area, parks, buildings, a railway,
// labelled points, city and district points (CITY layers), district and
// region areas (REGION layers). `mapPath` names the map file; its LYR file
// and child map go beside it.
SceneResult WriteDemoTown(const std::string &mapPath, const SceneOptions &options);
// A dense synthetic city of at least options.minimumObjects objects
// (default 100000), built like the demo town.
SceneResult WriteDenseCity(const std::string &mapPath, SceneOptions options);
// The city of the drawing benchmark: 12 x 6.75 km in map units of 0.8 m,
// dense in its middle quarter (density 12 at least), every street named on
// its own. On a 1920 x 1080 view, level 0 shows the whole city (6.4 m a
// pixel) with its street names, level 2 about 3 x 1.7 km of the middle
// (1.6 m a pixel) with every building, street, park and point.
SceneResult WriteBenchCity(const std::string &mapPath, SceneOptions options);
// A small plan for tests: a few objects of every kind in known places (see
// MapGen.cpp, SmallMap), optionally its LYR file and a child map.
SceneResult WriteSmallMap(const std::string &mapPath, const SceneOptions &options);

// A plan of one layer (2 x 2 clusters, 1000 x 1000 units) holding one object
// of every type a map file carries (1-4, 6-10, 12, 14) and, in a second
// layer of kind 1, a child-map link to "CHILD.MAP"; every object has a text.
// For drawing each kind, and as a fuzzing seed.
SceneResult WriteTypesMap(const std::string &mapPath);
// A plan for the place answers, 10 m a map unit: layer 0 "Rodzaje" is a
// grid of clusters of 3000 x 3000 units (as many columns as rows, enough
// for `kinds`), the k-th cluster in the engine's order (row 0 at max y
// first, then by column) holding, by kinds[k]: 'P' two named points and a
// nameless one, 'L' a named line, 'A' a named area, 'M' a named point and a
// named line, anything else nothing. Layer 1 "Miasta" holds one named point
// in the middle. Its LYR file lists layer 0 as a city, street and region
// layer and layer 1 as a city layer, after layer 0 (or before it when
// `kindsFirst` is false).
SceneResult WriteKindsMap(const std::string &mapPath, const std::string &kinds, bool kindsFirst = true);

} // namespace MapGen
