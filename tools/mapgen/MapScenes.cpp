// Whole plans made by the fixture writer: the demo town, the dense city of
// the benchmarks and the small plan of the tests.
#include "tools/mapgen/MapGen.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <utility>

namespace MapGen {

namespace {

// District names, taken by `(r * dx + c) % size`; because Districts clamps the grid to at most 4 x
// 4, the at most sixteen districts of one plan never share a name.
const char *const kDistricts[] = {"Śródmieście", "Wola",    "Mokotów", "Praga-Północ", "Żoliborz", "Ochota",
                                  "Bielany",     "Targówek", "Ursynów", "Wawer",        "Bemowo",   "Włochy",
                                  "Białołęka",   "Rembertów", "Wesoła", "Wilanów"};

// The short street list. StreetName cycles through it by index, and in the non-unique mode
// StreetsAndBlocks starts each district at a random position in it.
const char *const kStreets[] = {
    "Lipowa",      "Polna",      "Leśna",       "Słoneczna",  "Krótka",       "Szkolna",     "Ogrodowa",
    "Kwiatowa",    "Długa",      "Kościelna",   "Łąkowa",     "Brzozowa",     "Klonowa",     "Jaśminowa",
    "Różana",      "Sosnowa",    "Wiśniowa",    "Akacjowa",   "Spacerowa",    "Cicha",       "Zielona",
    "Parkowa",     "Młynarska",  "Kolejowa",    "Ogrodnicza", "Piaskowa",     "Wąska",       "Graniczna",
    "Źródlana",    "Żytnia",     "Pszenna",     "Jesienna",   "Wiosenna",     "Letnia",      "Zimowa",
    "Kasztanowa",  "Dębowa",     "Jodłowa",     "Modrzewiowa", "Orzechowa",   "Malinowa",    "Poziomkowa",
    "Rzeczna",     "Nadwiślańska", "Miodowa",   "Chmielna",   "Złota",        "Srebrna",     "Miedziana",
    "Kowalska",    "Szewska",    "Ciesielska",  "Bednarska",  "Piekarska",    "Rybaki",      "Furmańska"};

// Patrons of the streets of a large city: a first name and a surname (in the
// genitive), so that every street of the plan gets a name of its own.
const char *const kFirstNames[] = {"Adama", "Jana", "Józefa", "Marii", "Stefana", "Tadeusza", "Henryka",
                                   "Juliusza", "Kazimierza", "Elizy", "Władysława", "Bolesława", "Zofii",
                                   "Ignacego", "Stanisława", "Karola", "Haliny"};

// Surnames vary fastest in StreetName: for k = 32 it takes first name 1 and surname 1 (32 / 31 and
// 32 % 31).
const char *const kSurnames[] = {"Mickiewicza",  "Słowackiego", "Kochanowskiego", "Konopnickiej", "Prusa",
                                 "Sienkiewicza", "Orzeszkowej", "Reymonta",       "Żeromskiego",  "Norwida",
                                 "Fredry",       "Staffa",      "Tuwima",         "Broniewskiego", "Moniuszki",
                                 "Chopina",      "Matejki",     "Wyspiańskiego",  "Kopernika",    "Skłodowskiej",
                                 "Kościuszki",   "Pułaskiego",  "Dąbrowskiego",   "Piłsudskiego", "Traugutta",
                                 "Kilińskiego",  "Żwirki",      "Wigury",         "Asnyka",       "Lelewela",
                                 "Staszica"};

// Main-road names, given out in turn by MainRoads' counter and wrapped by modulo. The ring road is
// named separately.
const char *const kArterials[] = {"al. Niepodległości", "ul. Puławska",   "al. Krakowska", "ul. Grochowska",
                                  "al. Jana Pawła II",  "ul. Modlińska",  "al. Solidarności", "ul. Marsa",
                                  "ul. Wołoska",        "al. Prymasa Tysiąclecia"};

// Point labels, cycled by StreetsAndBlocks' running count. The benchmark city appends that count
// so each label differs.
const char *const kPoi[] = {"Apteka", "Poczta Polska", "Stacja paliw", "Przychodnia", "Biblioteka publiczna",
                            "Komisariat Policji", "Dworzec autobusowy", "Hala targowa", "Basen miejski"};

// Map layers of a town plan, in drawing order (areas first, labels last).
enum TownLayer {
    // The enumerators do three jobs at once: they index `defs` and `pal`, and they are passed
    // straight to MapWriter as layer indices. This holds because Build adds the layers to a fresh
    // writer in exactly this order.
    L_REGION, L_DISTRICT_AREA, L_WATER, L_PARK, L_BUILDING, L_RIVER, L_RAIL, L_MAIN, L_STREET, L_PATH, L_POI,
    // L_LINKS comes last so that every loop can leave it out by breaking there when there is no
    // child map. L_COUNT is the number of layers.
    L_CITY, L_CITY_LOOKUP, L_DISTRICT, L_LINKS, L_COUNT
};

// One look per TownLayer. It feeds the map's zoom table, its palette and the LYR file.
struct LayerDef
{
    const char *name;
    const char *abr;
    // Level z shows the layer when minZoom <= z <= 12. A value of 99 therefore never enters either
    // zoom loop, and such a layer is shown at no level.
    int minZoom;   // shown from this zoom level
    // Written to the LYR file as the layer's scaleText.
    int textZoom;  // texts from this zoom level
    LyrLayer style;
};

std::vector<LayerDef> TownLayers()
{
    // Sets only font, pen width, colours and textNum; every other LyrLayer field keeps its
    // default, which the LYR writer leaves out.
    auto style = [](const char *font, int pen, int32_t penColor, int32_t brush, int32_t text, int textNum) {
        LyrLayer l;
        l.font = font;
        l.penWidth = pen;
        l.penColor = penColor;
        l.brushColor = brush;
        l.textColor = text;
        l.textNum = textNum;
        return l;
    };
    std::vector<LayerDef> d(L_COUNT);
    d[L_REGION] = {"Województwo", "WOJ", 0, 99, style("NORMAL", 1, Rgb(160, 160, 160), Rgb(246, 244, 236), 0, 0)};
    d[L_DISTRICT_AREA] = {"Granice dzielnic", "DZO", 0, 99, style("NORMAL", 1, Rgb(190, 160, 190), 0, 0, 0)};
    d[L_WATER] = {"Wody", "WODA", 0, 3, style("ITALIC", 1, Rgb(120, 160, 220), Rgb(170, 200, 240), Rgb(40, 80, 160), 2)};
    d[L_PARK] = {"Parki", "PARK", 1, 4, style("ITALIC", 1, Rgb(120, 180, 120), Rgb(190, 230, 170), Rgb(30, 100, 30), 3)};
    d[L_BUILDING] = {"Budynki", "BUD", 4, 99, style("SMALL", 1, Rgb(150, 140, 130), Rgb(215, 205, 195), 0, 0)};
    d[L_RIVER] = {"Rzeki", "RZ", 0, 2, style("ITALIC", 3, Rgb(120, 160, 220), 0, Rgb(40, 80, 160), 4)};
    d[L_RAIL] = {"Kolej", "KOL", 1, 99, style("NORMAL", 2, Rgb(90, 90, 90), 0, 0, 0)};
    d[L_MAIN] = {"Drogi główne", "DG", 0, 2, style("BOLD", 4, Rgb(250, 200, 80), 0, Rgb(60, 40, 0), 8)};
    d[L_STREET] = {"Ulice", "UL", 2, 4, style("SMALL", 2, Rgb(255, 255, 255), 0, Rgb(40, 40, 40), 7)};
    d[L_PATH] = {"Ścieżki", "SC", 4, 6, style("VERYSMALL", 1, Rgb(160, 120, 80), 0, Rgb(90, 60, 30), 6)};
    d[L_POI] = {"Punkty", "POI", 4, 5, style("SMALL", 0, 0, 0, Rgb(120, 0, 0), 5)};
    d[L_CITY] = {"Miasta", "MIA", 0, 0, style("BIGBOLD", 0, 0, 0, Rgb(0, 0, 0), 10)};
    // minZoom 99 keeps this layer out of both the zoom table and every ShowAt list.
    d[L_CITY_LOOKUP] = {"Miasta (wyszukiwanie)", "MIAW", 99, 99, style("NORMAL", 0, 0, 0, 0, 0)};
    d[L_DISTRICT] = {"Dzielnice", "DZ", 1, 1, style("BOLD", 0, 0, 0, Rgb(90, 40, 90), 9)};
    d[L_LINKS] = {"Plany szczegółowe", "PL", 0, 99, style("NORMAL", 1, 0, 0, 0, 0)};
    // Extra widths for the street and main-road layers. Only these two layers set them.
    d[L_STREET].style.addLayerWidth = {4, 6};
    d[L_MAIN].style.addLayerWidth = {3, 5, 7};
    d[L_STREET].style.smallPenColor = Rgb(200, 200, 200);
    d[L_CITY].style.toUpper = true;
    d[L_DISTRICT].style.textCenter = true;
    return d;
}

// Replaces the last three characters with "LYR", so "plan.map" gives "plan.LYR". A path shorter
// than three characters gets ".LYR" appended instead.
std::string LyrPathOf(const std::string &mapPath)
{
    return mapPath.size() >= 3 ? mapPath.substr(0, mapPath.size() - 3) + "LYR" : mapPath + ".LYR";
}

MapAreaStruct AreaOf(const SceneOptions &o)
{
    // Any non-zero corner selects box mode, and then metresPerUnit is not passed, so the default
    // of 1.0 applies. With all four corners zero the centre and extent are used.
    if (o.lonMin || o.latMin || o.lonMax || o.latMax)
        return AreaForBox(o.lonMin, o.latMin, o.lonMax, o.latMax);
    return AreaAround(o.lonCentre, o.latCentre, o.widthMetres, o.heightMetres, o.metresPerUnit);
}

std::vector<MapPoint> Rectangle(int x1, int y1, int x2, int y2)
{
    // A closed ring: five points, the first repeated at the end.
    return {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
}

// Returns n + 1 points whose last equals the first, a closed ring. n must be positive.
std::vector<MapPoint> Ellipse(MapPoint c, int rx, int ry, int n, double phase = 0)
{
    std::vector<MapPoint> p;
    for (int i = 0; i <= n; ++i) {
        // `i % n` turns the last angle back into the first, so the ring closes on exactly the same
        // integer point. The int() casts truncate toward zero.
        const double a = phase + 2 * M_PI * (i % n) / n;
        p.push_back({c.x + int(rx * std::cos(a)), c.y + int(ry * std::sin(a))});
    }
    return p;
}

// Draws a whole town into a MapWriter. The order of the steps in Build matters. Districts sets dx
// and dy, which StreetsAndBlocks reuses. River sets the lake, and MainRoads and Railway fill
// `corridors`; Crossed reads both before any park or building is placed. WriteLyr needs `defs`,
// which only Build fills.
class TownBuilder
{
public:
    // Keeps references to the options and the writer, so both must outlive the builder. Every
    // random draw comes from `rng` in a fixed order, so equal options and seed give the same plan
    // with one standard library.
    TownBuilder(const SceneOptions &o, MapWriter &w) : opt(o), w(w), rng(o.seed) {}

    void Build(bool withLinks)
    {
        area = AreaOf(opt);
        w.SetArea(area);
        w.SetTitle(opt.title);
        // The plan's extent in map units: every object lies within 0..W by 0..H.
        W = area.max_x;
        H = area.max_y;
        // The cluster size is counted in map units. For example, W = 4000 at density 1 gives
        // 500-unit clusters and cx = 8.
        const int clusterMetres = opt.density >= 4 ? 250 : 500;
        // std::max keeps at least one cluster when the plan is smaller than a single cluster.
        const int cx = std::max(1, W / clusterMetres), cy = std::max(1, H / clusterMetres);
        // BenchLevels has to run before the layers are added, because the zoom table below and
        // WriteLyr both read minZoom.
        defs = TownLayers();
        if (opt.benchLevels)
            BenchLevels();
        for (int i = 0; i < L_COUNT; ++i) {
            // Relies on L_LINKS being the last layer.
            if (i == L_LINKS && !withLinks)
                break;
            if (i == L_LINKS)
                w.AddLayer(defs[size_t(i)].name, 1, 1, 1, 0);
            else
                w.AddLayer(defs[size_t(i)].name, 0, cx, cy, i == L_MAIN ? 1 : 0);
            // For example, buildings (minZoom 4) are listed at levels 4 through 12. With
            // withZoomTable false the loop runs but adds nothing.
            for (int z = defs[size_t(i)].minZoom; z <= 12; ++z)
                if (opt.withZoomTable)
                    w.ShowLayerAt(i, z);
        }
        // Palette: one entry per layer look, plus the railway and centre-line
        // road kinds the drawing recognises.
        pal.resize(L_COUNT);
        for (int i = 0; i < L_COUNT; ++i) {
            const LyrLayer &s = defs[size_t(i)].style;
            // Every layer gets an entry, L_LINKS included. The pen is at least 1 wide. A brush
            // colour of 0 (black) counts as no brush.
            pal[size_t(i)] = w.AddPalette({std::max(s.penWidth, 1), 0, s.penColor},
                                          s.brushColor ? MapBrushStyle{1, s.brushColor, s.brushColor} : MapBrushStyle{});
        }
        // Appends two further entries and points the railway and main-road looks at them, so
        // objects of those layers use these entries instead of the ones made in the loop.
        pal[L_RAIL] = w.AddPalette({2, 27, Rgb(90, 90, 90)}, {});
        pal[L_MAIN] = w.AddPalette({4, 192, Rgb(250, 200, 80)}, {});

        // Street spacing: 200 units at density 1, 100 at density 4, 57 at density 12, and never
        // below 40. Densities under 0.25 count as 0.25, which gives 400.
        street = std::max(40, int(200 / std::sqrt(std::max(opt.density, 0.25))));
        Region();
        Districts();
        River();
        MainRoads();
        Railway();
        StreetsAndBlocks();
        Cities();
    }

    // Must be given the same withLinks as Build. Layer numbers are the enum values, which match
    // the map's layer indices.
    void WriteLyr(const std::string &path, bool withLinks) const
    {
        LyrWriter lyr;
        for (int i = 0; i < L_COUNT; ++i) {
            if (i == L_LINKS && !withLinks)
                break;
            LyrLayer l = defs[size_t(i)].style;
            l.num = i;
            l.name = defs[size_t(i)].name;
            l.abr = defs[size_t(i)].abr;
            l.scaleText = defs[size_t(i)].textZoom;
            lyr.AddLayer(l);
        }
        // Level z lists every layer whose minZoom is at most z. For example, level 2 of the
        // default looks lists WOJ, DZO, WODA, PARK, RZ, KOL, DG, UL, MIA and DZ, plus PL when
        // links are written.
        for (int z = 0; z <= 12; ++z) {
            std::vector<std::string> shown;
            for (int i = 0; i < L_COUNT; ++i) {
                if (i == L_LINKS && !withLinks)
                    break;
                if (defs[size_t(i)].minZoom <= z)
                    shown.push_back(defs[size_t(i)].abr);
            }
            lyr.ShowAt(z, shown);
        }
        // The city lookup uses the hidden MIAW grid and the district points. MIA, the drawn city
        // label, only serves as a hint.
        lyr.AddCity("MIAW");
        lyr.AddCity("DZ");
        lyr.AddStreet("DG");
        lyr.AddStreet("UL");
        lyr.AddStreet("SC");
        lyr.AddRegion("WOJ");
        for (const char *h : {"POI", "UL", "DG", "PARK", "WODA", "DZ", "MIA"})
            lyr.AddHint(h);
        lyr.SetCharSet("EASTEUROPE_CHARSET");
        lyr.SetPushpinScale(4);
        lyr.Write(path);
    }

    // Public so that callers can read the area the plan was built on once Build has returned.
    MapAreaStruct area;

private:
    // Zoom levels of the benchmark city: level 0 shows the whole city with
    // its street names, level 2 a quarter of it with every building.
    void BenchLevels()
    {
        // Overrides the levels of the listed layers only; the region, district-area, city and link
        // layers keep their TownLayers values.
        struct Levels { int layer, minZoom, textZoom; };
        static const Levels levels[] = {
            {L_WATER, 0, 0}, {L_PARK, 0, 2},   {L_BUILDING, 2, 99}, {L_RIVER, 0, 0}, {L_RAIL, 0, 99},
            {L_MAIN, 0, 0},  {L_STREET, 0, 0}, {L_PATH, 2, 2},      {L_POI, 2, 2},   {L_DISTRICT, 0, 1},
        };
        for (const Levels &l : levels) {
            defs[size_t(l.layer)].minZoom = l.minZoom;
            defs[size_t(l.layer)].textZoom = l.textZoom;
        }
        // Names of streets, paths, parks and water stand out by a white
        // halo instead of a white box.
        for (int l : {L_WATER, L_PARK, L_RIVER, L_MAIN, L_STREET, L_PATH})
            defs[size_t(l)].style.textBk = 0;
    }

    // The next street name: from the short list while the plan is small; in
    // the benchmark city every street has a name of its own.
    std::string StreetName(int &index)
    {
        // Advances the caller's counter. Without unique names, i = 60 gives kStreets[60 % 56], the
        // entry at index 4.
        const int i = index++;
        const int n = int(std::size(kStreets));
        if (!opt.uniqueStreetNames || i < n)
            return kStreets[size_t(i % n)];
        // Past the short list, indices map onto first name x surname pairs and start over after 17
        // x 31 of them.
        const int k = (i - n) % int(std::size(kSurnames) * std::size(kFirstNames));
        return std::string(kFirstNames[size_t(k) / std::size(kSurnames)]) + " " + kSurnames[size_t(k) % std::size(kSurnames)];
    }

    // Both bounds are included.
    int Rand(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    // The draw lies in [0, 1), so p = 1.0 always returns true and p = 0 never does.
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; }

    void Region()
    {
        // One area covering the whole plan, named after the region. It sits in the WOJ layer that
        // WriteLyr lists as the REGION layer.
        w.AddArea(L_REGION, {W / 2, H / 2}, Rectangle(0, 0, W, H), pal[L_REGION], opt.regionName);
    }

    void Districts()
    {
        // The district grid has one column per 7000 units plus one, clamped to 1..4. W = 4000
        // gives 1. The benchmark city's roughly 15000 x 8400 units give 3 x 2.
        dx = std::clamp(W / 7000 + 1, 1, 4);
        dy = std::clamp(H / 7000 + 1, 1, 4);
        for (int r = 0; r < dy; ++r)
            for (int c = 0; c < dx; ++c) {
                // Multiplying before dividing makes the districts tile 0..W and 0..H exactly, with
                // no gaps from rounding.
                const int x1 = W * c / dx, x2 = W * (c + 1) / dx, y1 = H * r / dy, y2 = H * (r + 1) / dy;
                const std::string name = kDistricts[size_t(r * dx + c) % std::size(kDistricts)];
                w.AddArea(L_DISTRICT_AREA, {(x1 + x2) / 2, (y1 + y2) / 2}, Rectangle(x1, y1, x2, y2),
                          pal[L_DISTRICT_AREA], name);
                // The district's label point, at the same centre as its area.
                w.AddPoint(L_DISTRICT, {(x1 + x2) / 2, (y1 + y2) / 2}, pal[L_DISTRICT], name);
            }
    }

    // The river's centre line sits at 0.62 W and swings by 0.06 W over 1.3 periods down the plan;
    // y = 0 gives int(0.62 W). std::max(H, 1) avoids dividing by zero.
    int RiverX(int y) const { return int(W * 0.62 + W * 0.06 * std::sin(y * 2.0 * M_PI / std::max(H, 1) * 1.3)); }

    void River()
    {
        std::vector<MapPoint> centre, left, right;
        // The vertex step is at least 50 units: H = 4000 gives a step of 66.
        const int step = std::max(50, H / 60);
        for (int y = 0; y <= H; y += step) {
            centre.push_back({RiverX(y), y});
            left.push_back({RiverX(y) - riverHalf, y});
            right.push_back({RiverX(y) + riverHalf, y});
        }
        // Adds a final vertex at y = H when H is not a multiple of the step, so the river always
        // reaches the south edge.
        if (centre.back().y != H) {
            centre.push_back({RiverX(H), H});
            left.push_back({RiverX(H) - riverHalf, H});
            right.push_back({RiverX(H) + riverHalf, H});
        }
        // The band runs down the left bank, back up the right bank and closes on its first point.
        std::vector<MapPoint> band = left;
        band.insert(band.end(), right.rbegin(), right.rend());
        band.push_back(band.front());
        w.AddArea(L_WATER, centre[centre.size() / 2], band, pal[L_WATER], "Wisła");
        w.AddPolyline(L_RIVER, centre, pal[L_RIVER], "Wisła");
        // A lake in the west.
        lake = {W / 5, H * 2 / 3};
        // The lake's radii are W / 20 clamped to 20..400 and H / 25 clamped to 20..250. A 4000 x
        // 4000 plan gives 200 x 160.
        lakeRx = std::max(20, std::min(W / 20, 400));
        lakeRy = std::max(20, std::min(H / 25, 250));
        w.AddArea(L_WATER, lake, Ellipse(lake, lakeRx, lakeRy, 24), pal[L_WATER], "Jezioro Czerniakowskie");
    }

    bool InRiver(int x1, int y1, int x2, int y2) const
    {
        // Samples nine heights from y1 to y2 and reports an overlap when [x1, x2] meets the river
        // band widened by 20 units at any of them.
        for (int k = 0; k <= 8; ++k) {
            const int y = y1 + (y2 - y1) * k / 8;
            const int r = RiverX(y);
            if (x2 >= r - riverHalf - 20 && x1 <= r + riverHalf + 20)
                return true;
        }
        return false;
    }

    void MainRoads()
    {
        int n = 0;
        // Three north-south and three east-west roads at the quarter lines, each with 41 vertices
        // and waving by 1% of the extent.
        for (int k = 1; k <= 3; ++k) {
            std::vector<MapPoint> ns, ew;
            const int x = W * k / 4, y = H * k / 4;
            for (int t = 0; t <= 40; ++t) {
                ns.push_back({x + int(W * 0.01 * std::sin(t * 0.4 + k)), H * t / 40});
                ew.push_back({W * t / 40, y + int(H * 0.01 * std::sin(t * 0.3 + k))});
            }
            mainX.push_back(x);
            mainY.push_back(y);
            w.AddPolyline(L_MAIN, ns, pal[L_MAIN], kArterials[size_t(n++) % std::size(kArterials)]);
            w.AddPolyline(L_MAIN, ew, pal[L_MAIN], kArterials[size_t(n++) % std::size(kArterials)]);
            // A half-width of 14 units, which Crossed adds to a box's reach.
            corridors.push_back({ns, 14});
            corridors.push_back({ew, 14});
        }
        // Ring road of 49 points on an ellipse of 3/8 of the extent around the middle.
        const auto ring = Ellipse({W / 2, H / 2}, W * 3 / 8, H * 3 / 8, 48, 0.1);
        w.AddPolyline(L_MAIN, ring, pal[L_MAIN], "Obwodnica");
        corridors.push_back({ring, 14});
    }

    // Whether a building's box comes near a main road, a railway or the lake.
    bool Crossed(int x1, int y1, int x2, int y2) const
    {
        // Treats the box as a circle of half its diagonal around its centre. For a 20 x 20 box the
        // reach is about 14.1, so a centre within about 28.1 units of a main-road segment counts
        // as crossed.
        const MapPoint c{(x1 + x2) / 2, (y1 + y2) / 2};
        const double reach = std::hypot(x2 - x1, y2 - y1) / 2;
        for (const auto &[line, half] : corridors)
            for (size_t i = 0; i + 1 < line.size(); ++i)
                if (MapPointSegmentDistance(c, line[i], line[i + 1]) < reach + half)
                    return true;
        // Distance to the lake, scaled so that 1.0 lies on the shore; it is widened by the reach
        // relative to the smaller radius.
        return std::hypot(double(c.x - lake.x) / lakeRx, double(c.y - lake.y) / lakeRy) < 1.0 + reach / std::min(lakeRx, lakeRy);
    }

    // A main line across the plan at about 0.36 H with a cosine bend, and a branch from the
    // south-west corner to the middle. Neither is named, so both get text address 0.
    void Railway()
    {
        std::vector<MapPoint> line;
        for (int t = 0; t <= 30; ++t)
            line.push_back({W * t / 30, int(H * 0.36 + H * 0.05 * std::cos(t * 0.2))});
        w.AddPolyline(L_RAIL, line, pal[L_RAIL]);
        const std::vector<MapPoint> branch{{0, H}, {W / 3, H * 2 / 3}, {W / 2, int(H * 0.38)}};
        w.AddPolyline(L_RAIL, branch, pal[L_RAIL]);
        corridors.push_back({line, 10});
        corridors.push_back({branch, 10});
    }

    // Works district by district: streets first, then the blocks between them. The order of the
    // random draws fixes the plan for a given seed.
    void StreetsAndBlocks()
    {
        const int s = street;
        int poiCount = 0, school = 1;
        for (int r = 0; r < dy; ++r) {
            for (int c = 0; c < dx; ++c) {
                const int x1 = W * c / dx, x2 = W * (c + 1) / dx, y1 = H * r / dy, y2 = H * (r + 1) / dy;
                const std::string district = kDistricts[size_t(r * dx + c) % std::size(kDistricts)];
                // The name position starts at random in each district. In the unique mode it
                // instead continues the counter shared across districts, which is written back at
                // the end.
                int name = Rand(0, int(std::size(kStreets)) - 1);
                if (opt.uniqueStreetNames)
                    name = streetNames;
                // Captures `name` by reference, so each call takes the next name.
                auto nextName = [&] { return StreetName(name); };
                // North-south streets, then east-west ones, split by the river.
                std::vector<int> xs, ys;
                // Streets start half a spacing in from the district edge. x1 = 0, s = 200 and x2 =
                // 4000 give x = 100, 300, …, 3900: 20 streets.
                for (int x = x1 + s / 2; x < x2; x += s)
                    xs.push_back(x);
                for (int y = y1 + s / 2; y < y2; y += s)
                    ys.push_back(y);
                // The benchmark city's streets have a vertex at every
                // crossing, as surveyed streets do.
                auto along = [&](MapPoint a, MapPoint b, const std::vector<int> &cross, bool vertical) {
                    std::vector<MapPoint> line{a};
                    for (int c : cross) {
                        const int lo = vertical ? a.y : a.x, hi = vertical ? b.y : b.x;
                        if (c > lo && c < hi)
                            line.push_back(vertical ? MapPoint(a.x, c) : MapPoint(c, a.y));
                    }
                    line.push_back(b);
                    return line;
                };
                for (int x : xs) {
                    // A north-south street is dropped when a strip of s/4 on each side of it meets
                    // the river.
                    if (InRiver(x - s / 4, y1, x + s / 4, y2))
                        continue;
                    if (opt.benchLevels)
                        w.AddPolyline(L_STREET, along({x, y1}, {x, y2}, ys, true), pal[L_STREET], nextName());
                    else
                        w.AddPolyline(L_STREET, {{x, y1}, {x + Rand(-3, 3), (y1 + y2) / 2}, {x, y2}}, pal[L_STREET],
                                      nextName());
                }
                for (int y : ys) {
                    const int rx = RiverX(y);
                    // The name is taken once, so both halves of a street split by the river share
                    // it.
                    const std::string nm = nextName();
                    // The street is split only when the whole river band lies inside the district;
                    // it leaves a 10-unit gap on each bank.
                    if (rx - riverHalf > x1 && rx + riverHalf < x2) {
                        w.AddPolyline(L_STREET, along({x1, y}, {rx - riverHalf - 10, y}, xs, false), pal[L_STREET], nm);
                        w.AddPolyline(L_STREET, along({rx + riverHalf + 10, y}, {x2, y}, xs, false), pal[L_STREET], nm);
                    } else if (opt.benchLevels) {
                        w.AddPolyline(L_STREET, along({x1, y}, {x2, y}, xs, false), pal[L_STREET], nm);
                    } else {
                        w.AddPolyline(L_STREET, {{x1, y}, {(x1 + x2) / 2, y + Rand(-3, 3)}, {x2, y}}, pal[L_STREET],
                                      nm);
                    }
                }
                // Blocks between the streets: parks, buildings, points.
                for (size_t i = 0; i + 1 < xs.size(); ++i) {
                    for (size_t j = 0; j + 1 < ys.size(); ++j) {
                        // Blocks are inset 8 units from the street lines. With s = 200 a block is
                        // 184 units across.
                        const int bx1 = xs[i] + 8, bx2 = xs[i + 1] - 8, by1 = ys[j] + 8, by2 = ys[j + 1] - 8;
                        if (bx2 - bx1 < 20 || by2 - by1 < 20 || InRiver(bx1, by1, bx2, by2))
                            continue;
                        // Draws the 5% chance before testing for corridors. A park gets a diagonal
                        // path and no buildings.
                        if (Chance(0.05) && !Crossed(bx1, by1, bx2, by2)) {
                            // The benchmark city's squares have short names.
                            const std::string park =
                                opt.benchLevels ? "Skwer " + std::to_string(++squares) : "Park " + nextName();
                            w.AddArea(L_PARK, {(bx1 + bx2) / 2, (by1 + by2) / 2}, Rectangle(bx1, by1, bx2, by2),
                                      pal[L_PARK], park);
                            w.AddPolyline(L_PATH, {{bx1 + 5, by1 + 5}, {(bx1 + bx2) / 2, (by1 + by2) / 2 + 4}, {bx2 - 5, by2 - 5}},
                                          pal[L_PATH], opt.benchLevels ? "Alejka " + std::to_string(squares) : "Alejka " + nextName());
                            continue;
                        }
                        Buildings(bx1, by1, bx2, by2);
                        // Outside the benchmark city the chance of a point falls with density:
                        // 0.04 at density 1 and 0.01 at density 8.
                        if (Chance(opt.benchLevels ? 0.15 : 0.04 / std::max(1.0, opt.density / 2))) {
                            std::string label = kPoi[size_t(poiCount++) % std::size(kPoi)];
                            // Three in ten of these points become schools, numbered in sequence
                            // across the plan.
                            if (Chance(0.3))
                                label = (opt.benchLevels ? "SP nr " : "Szkoła Podstawowa nr ") + std::to_string(school++);
                            else if (opt.benchLevels)
                                label += " " + std::to_string(poiCount);
                            // Placed 6 units in from the block's north-west corner.
                            w.AddPoint(L_POI, {bx1 + 6, by1 + 6}, pal[L_POI], label);
                        }
                    }
                }
                // Each district gets an office point, set off by s/3 from the district's centre.
                w.AddPoint(L_POI, {(x1 + x2) / 2 + s / 3, (y1 + y2) / 2 + s / 3}, pal[L_POI], "Urząd Dzielnicy " + district);
                if (opt.uniqueStreetNames)
                    streetNames = name;
            }
        }
    }

    // Houses on lots of about 40 m (smaller as the density grows) along the
    // block's edges, a few inside, with gaps for yards; none on a main road,
    // railway or the lake.
    void Buildings(int bx1, int by1, int bx2, int by2)
    {
        // Lot size is 40 / sqrt(density), clamped to 12..60. Density 1 gives 40; density 12 gives
        // 11.5, which is raised to 12.
        const double lot = std::clamp(40.0 / std::sqrt(std::max(opt.density, 0.25)), 12.0, 60.0);
        const int nx = std::max(1, int((bx2 - bx1) / lot)), ny = std::max(1, int((by2 - by1) / lot));
        // The lot size is stretched so the lots fill the block exactly. A 184-unit block with
        // 40-unit lots gives 4 lots of 46 units.
        const double lw = double(bx2 - bx1) / nx, lh = double(by2 - by1) / ny;
        for (int r = 0; r < ny; ++r)
            for (int c = 0; c < nx; ++c) {
                const bool edge = r == 0 || c == 0 || r == ny - 1 || c == nx - 1;
                // An edge lot is kept unless the 15% drop hits, and it draws only that one number.
                // An inner lot needs the 30% draw to pass first, so about 25% of inner lots
                // survive.
                if ((!edge && !Chance(0.3)) || Chance(0.15))
                    continue;
                // The suburb thinning is judged at the block's corner, so every lot of a block
                // shares one share.
                if (opt.suburbs && !Chance(Built(bx1, by1)))
                    continue;
                const int x = bx1 + int(c * lw) + 2, y = by1 + int(r * lh) + 2;
                // A house fills its lot less 2 units on each side and up to a further quarter of
                // the lot, but stays at least 4 units.
                const int ww = std::max(4, int(lw) - 4 - Rand(0, std::max(0, int(lw) / 4)));
                const int hh = std::max(4, int(lh) - 4 - Rand(0, std::max(0, int(lh) / 4)));
                if (!Crossed(x, y, x + ww, y + hh))
                    w.AddArea(L_BUILDING, {x + ww / 2, y + hh / 2}, Rectangle(x, y, x + ww, y + hh), pal[L_BUILDING]);
            }
    }

    // Share of the lots built on: all of them in the middle quarter of the
    // plan, fewer toward its edges.
    double Built(int x, int y) const
    {
        // u and v run from 0 at the middle to 1 at the edges; d is the larger of the two. d = 0.8
        // gives 0.55, and d = 1 gives 0.25.
        const double u = std::abs(x - W / 2.0) / (W / 2.0), v = std::abs(y - H / 2.0) / (H / 2.0);
        const double d = std::max(u, v);
        return d <= 0.5 ? 1.0 : std::max(0.25, 1.0 - (d - 0.5) * 1.5);
    }

    void Cities()
    {
        // One label of the city in the middle, and for the city lookup a grid
        // of points of its name every 3 km (the lookup only sees points within
        // 4 km), in a layer that is never drawn.
        w.AddPoint(L_CITY, {W / 2, H / 2}, pal[L_CITY], opt.cityName);
        // Points at 1500, 4500, … units, with the last one clamped inside the plan. W = 4000 gives
        // x = 1500 and 3999.
        for (int y = 1500; y < H + 1500; y += 3000)
            for (int x = 1500; x < W + 1500; x += 3000)
                w.AddPoint(L_CITY_LOOKUP, {std::min(x, W - 1), std::min(y, H - 1)}, pal[L_CITY_LOOKUP], opt.cityName);
    }

    const SceneOptions &opt;
    MapWriter &w;
    std::mt19937 rng;
    std::vector<LayerDef> defs;
    std::vector<int> pal;
    std::vector<int> mainX, mainY;
    // Each line comes with its half-width in map units.
    std::vector<std::pair<std::vector<MapPoint>, int>> corridors; // lines blocks keep clear of
    MapPoint lake{0, 0};
    int lakeRx = 1, lakeRy = 1;
    int W = 0, H = 0, dx = 1, dy = 1, street = 200;
    int streetNames = 0, squares = 0;
    // Half the river's width, in map units, so the band is 180 units wide.
    const int riverHalf = 90;
};

std::string ChildPathOf(const std::string &mapPath)
{
    const std::filesystem::path p(mapPath);
    // The child map is always named "centrum.map" and placed in the parent's directory.
    return (p.parent_path() / "centrum.map").string();
}

// Writes a built town without a child plan: its map and, when asked, its
// style file.
SceneResult WriteTown(TownBuilder &town, MapWriter &w, const SceneOptions &options, const std::string &mapPath)
{
    // Meant for towns built with Build(false); the LYR file is therefore written without the link
    // layer as well.
    w.Write(mapPath);
    SceneResult result;
    result.mapPath = mapPath;
    result.objects = w.ObjectCount();
    result.area = town.area;
    if (options.withLyr) {
        result.lyrPath = LyrPathOf(mapPath);
        town.WriteLyr(result.lyrPath, false);
    }
    return result;
}

} // namespace

SceneResult WriteDemoTown(const std::string &mapPath, const SceneOptions &options)
{
    SceneResult result;
    MapWriter w(options.title);
    TownBuilder town(options, w);
    // With a child map, Build also adds the L_LINKS layer, which must exist before AddChildMap
    // below.
    town.Build(options.withChild);
    result.area = town.area;

    if (options.withChild) {
        // The detailed plan of the centre: a quarter of the extent, twice the
        // density, linked by a box in the parent's map units. The link names
        // the file in capitals, as the old plans did; the file is lower case.
        SceneOptions child = options;
        // Clears the box so that the child is placed by its centre and extent.
        child.lonMin = child.latMin = child.lonMax = child.latMax = 0;
        const MapPoint c = MapAreaToGps(town.area, {town.area.max_x / 2, town.area.max_y / 2});
        child.lonCentre = c.x;
        child.latCentre = c.y;
        // The child's extent is a quarter of the parent's max_x and max_y, but at least 1000.
        child.widthMetres = std::max(1000, town.area.max_x / 4);
        child.heightMetres = std::max(1000, town.area.max_y / 4);
        child.density = options.density * 2;
        // Stops the recursion after one level.
        child.withChild = false;
        child.minimumObjects = 0;
        child.title = options.title + " - centrum";
        result.childPath = ChildPathOf(mapPath);
        // The child is written first, since the link box needs the area the child ended up with.
        const SceneResult made = WriteDemoTown(result.childPath, child);
        // The child's corners pass through lon/lat into the parent's map units.
        const MapPoint nw = MapAreaFromGps(town.area, MapAreaToGps(made.area, {0, 0}));
        const MapPoint se = MapAreaFromGps(town.area, MapAreaToGps(made.area, {made.area.max_x, made.area.max_y}));
        w.AddChildMap(L_LINKS, nw, se, "CENTRUM.MAP", child.title);
    }

    // The parent is written only after the link has been added.
    w.Write(mapPath);
    result.mapPath = mapPath;
    result.objects = w.ObjectCount();
    if (options.withLyr) {
        result.lyrPath = LyrPathOf(mapPath);
        town.WriteLyr(result.lyrPath, options.withChild);
    }
    return result;
}

SceneResult WriteDenseCity(const std::string &mapPath, SceneOptions options)
{
    // The defaults are 100000 objects and a density of at least 8.
    if (options.minimumObjects <= 0)
        options.minimumObjects = 100000;
    if (options.density < 8)
        options.density = 8;
    // Each attempt builds a fresh writer and town from the grown options. Only the plan that
    // reaches the minimum is written.
    for (;;) {
        MapWriter w(options.title);
        TownBuilder town(options, w);
        town.Build(false);
        if (w.ObjectCount() >= options.minimumObjects)
            return WriteTown(town, w, options, mapPath);
        // A larger town of the same density; a plan bound to a box gets denser.
        if (options.lonMin || options.latMin || options.lonMax || options.latMax) {
            options.density *= 1.5;
        } else {
            // Without a box the extent grows by a quarter each attempt: 4000, 5000, 6250 metres
            // and so on.
            options.widthMetres = int(options.widthMetres * 1.25);
            options.heightMetres = int(options.heightMetres * 1.25);
        }
    }
}

SceneResult WriteBenchCity(const std::string &mapPath, SceneOptions options)
{
    // Clears any box so that the fixed extent and the 0.8 m unit apply, giving about 15000 x 8400
    // map units.
    options.lonMin = options.latMin = options.lonMax = options.latMax = 0;
    options.widthMetres = 12000;
    options.heightMetres = 6750;
    options.metresPerUnit = 0.8;
    if (options.density < 12)
        options.density = 12;
    options.uniqueStreetNames = true;
    options.benchLevels = true;
    options.suburbs = true;
    options.withChild = false;
    MapWriter w(options.title);
    TownBuilder town(options, w);
    town.Build(false);
    return WriteTown(town, w, options, mapPath);
}

SceneResult WriteSmallMap(const std::string &mapPath, const SceneOptions &options)
{
    SceneOptions o = options;
    // Shrinks the extent only when no box is given and both sides are still 4000, the default. A
    // caller asking for exactly 4000 therefore gets 1200 as well.
    if (!(o.lonMin || o.latMin || o.lonMax || o.latMax) && o.widthMetres == 4000 && o.heightMetres == 4000) {
        o.widthMetres = 1200;
        o.heightMetres = 1200;
    }
    // The density is capped at 1; a lower density given by the caller stays as it is.
    o.density = std::min(o.density, 1.0);
    SceneResult r = WriteDemoTown(mapPath, o);
    return r;
}

SceneResult WriteTypesMap(const std::string &mapPath)
{
    MapWriter w("Wszystkie rodzaje obiektów");
    MapAreaStruct a = AreaAround(21012200, 52229700, 1000, 1000);
    // Forces the extent to exactly 1000 x 1000 units, whatever rounding AreaAround applied.
    a.max_x = a.max_y = 1000;
    w.SetArea(a);
    const int line = w.AddPalette({2, 0, Rgb(200, 0, 0)}, {});
    const int fill = w.AddPalette({1, 0, Rgb(0, 0, 120)}, {1, Rgb(120, 200, 120), Rgb(120, 200, 120)});
    const int rail = w.AddPalette({2, 27, Rgb(80, 80, 80)}, {});
    // Two clusters each way, so objects land in different clusters, and the large box lands in all
    // four.
    const int l = w.AddLayer("Obiekty", 0, 2, 2, 0);
    const int links = w.AddLayer("Plany", 1, 1, 1, 0);
    w.AddBox(l, MAP_OBJECT_ELLIPSE, {100, 100}, {200, 160}, fill, "Rondo");
    w.AddPolyline(l, {{50, 300}, {450, 320}, {700, 600}}, line, "Lipowa");
    // Uses the railway palette entry for its line.
    w.AddPolyline(l, {{50, 900}, {950, 880}}, rail, "Linia kolejowa");
    w.AddArea(l, {800, 200}, {{700, 100}, {900, 100}, {900, 300}, {700, 300}, {700, 100}}, fill, "Park Zdrojowy");
    w.AddPoint(l, {300, 500}, line, "Apteka");
    w.AddBox(l, MAP_OBJECT_BOX, {400, 700}, {450, 750}, fill, "Skrzynka");
    w.AddBox(l, MAP_OBJECT_SEGMENT, {600, 700}, {900, 760}, line, "Kładka");
    w.AddBox(l, MAP_OBJECT_BOX8, {100, 600}, {160, 650}, fill, "Obszar 8");
    w.AddTextBox(l, {500, 400}, {700, 440}, "Dworzec Centralny", fill, "Dworzec");
    // This box spans the whole map, so it is listed in every cluster of the layer.
    w.AddBox(l, MAP_OBJECT_NEVERNEAR, {0, 0}, {1000, 1000}, fill, "Nigdy blisko");
    w.AddBitmapFile(l, {200, 800}, 0, 0, 3, "ikony\\kosciol.bmp", 0, "Kościół");
    w.AddResourceBitmap(l, {250, 820}, 16, 16, "PUSH_PIN", 0, "Pinezka");
    // The corners are given in reverse x order, which exercises the either-order rule for child
    // links.
    w.AddChildMap(links, {600, 450}, {400, 550}, "CHILD.MAP", "Plan szczegółowy");
    // Both layers are shown at levels 0 through 7.
    for (int z = 0; z < 8; ++z) {
        w.ShowLayerAt(l, z);
        w.ShowLayerAt(links, z);
    }
    w.Write(mapPath);
    SceneResult r;
    r.mapPath = mapPath;
    r.objects = w.ObjectCount();
    r.area = a;
    return r;
}

SceneResult WriteKindsMap(const std::string &mapPath, const std::string &kinds, bool kindsFirst)
{
    constexpr int32_t kSize = 3000;
    // At least one slot, so an empty `kinds` still gets a 1 x 1 grid.
    const int n = std::max(int(kinds.size()), 1);
    // A near-square grid: n = 5 gives 3 columns and 2 rows.
    const int columns = int(std::ceil(std::sqrt(double(n)))), rows = (n + columns - 1) / columns;
    MapWriter w("Rodzaje obiektów");
    // 10 m per unit makes the extent columns * kSize by rows * kSize map units.
    w.SetArea(AreaAround(20000000, 52000000, columns * kSize * 10, rows * kSize * 10, 10.0));
    const int line = w.AddPalette({1, 0, 0}, {});
    const int fill = w.AddPalette({1, 0, 0}, {1, Rgb(255, 255, 255), Rgb(255, 255, 255)});
    const int mixed = w.AddLayer("Rodzaje", 0, columns, rows);
    const int cities = w.AddLayer("Miasta", 0, 1, 1);
    for (int c = 0; c < int(kinds.size()); ++c) {
        // Rows are counted from max y, as the engine numbers clusters. With 3 columns and 2 rows,
        // c = 0 has y0 = 3000 and c = 4 has column 1 and y0 = 0.
        const int32_t x0 = (c % columns) * kSize, y0 = (rows - 1 - c / columns) * kSize;
        const std::string tag = std::to_string(c);
        auto at = [&](int32_t dx, int32_t dy) { return MapPoint(x0 + dx, y0 + dy); };
        switch (kinds[size_t(c)]) {
        case 'P':
            w.AddPoint(mixed, at(700, 800), line, "Punkt " + tag + "a");
            // The nameless point gets text address 0.
            w.AddPoint(mixed, at(1500, 1500), line);
            w.AddPoint(mixed, at(2300, 2100), line, "Punkt " + tag + "b");
            break;
        case 'L':
            w.AddPolyline(mixed, {at(300, 1400), at(1500, 1700), at(2700, 1500)}, line, "Droga " + tag);
            break;
        case 'A':
            w.AddArea(mixed, at(1500, 1500),
                      {at(1000, 1000), at(2000, 1000), at(2000, 2000), at(1000, 2000), at(1000, 1000)}, fill,
                      "Obszar " + tag);
            break;
        case 'M':
            w.AddPoint(mixed, at(2500, 600), line, "Punkt " + tag + "m");
            w.AddPolyline(mixed, {at(400, 2600), at(2600, 2400)}, line, "Droga " + tag + "m");
            break;
        default:
            break;
        }
    }
    // The city point sits 100 units off the grid's middle in each direction.
    w.AddPoint(cities, {columns * kSize / 2 + 100, rows * kSize / 2 - 100}, line, "Stolica");
    for (int z = 0; z <= 12; ++z) {
        w.ShowLayerAt(mixed, z);
        w.ShowLayerAt(cities, z);
    }
    w.Write(mapPath);

    LyrWriter lyr;
    // LYR numbers equal the map's layer indices. Each layer's name is its abbreviation.
    for (const auto &[l, abr] : {std::pair{mixed, "ROD"}, std::pair{cities, "MIA"}}) {
        LyrLayer s;
        s.num = l;
        s.name = abr;
        s.abr = abr;
        lyr.AddLayer(s);
    }
    for (int z = 0; z <= 12; ++z)
        lyr.ShowAt(z, {"ROD", "MIA"});
    // kindsFirst decides which CITY layer is listed first.
    lyr.AddCity(kindsFirst ? "ROD" : "MIA");
    lyr.AddCity(kindsFirst ? "MIA" : "ROD");
    lyr.AddStreet("ROD");
    lyr.AddRegion("ROD");
    SceneResult r;
    r.mapPath = mapPath;
    r.lyrPath = LyrPathOf(mapPath);
    lyr.Write(r.lyrPath);
    r.objects = w.ObjectCount();
    r.area = w.Area();
    return r;
}

} // namespace MapGen
