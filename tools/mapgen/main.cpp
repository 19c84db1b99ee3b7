// orvel_mapgen: writes map fixtures from the command line.
//
//   orvel_mapgen demo  OUT.map [--box LONMIN,LATMIN,LONMAX,LATMAX] [options]
//   orvel_mapgen dense OUT.map [--objects N] [options]
//   orvel_mapgen bench OUT.map     the drawing benchmark's city (12 x 6.75 km)
//   orvel_mapgen small OUT.map [options]
//   orvel_mapgen types OUT.map     one object of every type a map file carries
//   orvel_mapgen kinds OUT.map [--kinds PLAM]
//                                  a layer whose clusters hold points (P), a
//                                  line (L), an area (A), a point and a line
//                                  (M) or nothing (-), in the engine's order
//
// Positions are micro-degrees (21012200 = 21.0122 E). Options:
//   --centre LON,LAT   centre of the plan (default Warsaw, 21012200,52229700)
//   --size W,H         extent in metres around the centre (default 4000,4000)
//   --density D        1 = small town; larger = more streets and buildings
//   --no-lyr           no layer style file
//   --child            also a detailed child map (centrum.map) and its link
//   --title TEXT       map title (UTF-8)
//   --seed N           the same seed gives the same plan
//
// The fleet area of the fake monitoring server:
//   orvel_mapgen demo warszawa.map --box 20850000,52100000,21150000,52360000 --child
#include "tools/mapgen/MapGen.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace {

bool Pair(const char *text, int32_t &a, int32_t &b)
{
    return std::sscanf(text, "%d,%d", &a, &b) == 2;
}

int Usage()
{
    std::fprintf(stderr, "usage: orvel_mapgen demo|dense|bench|small|types|kinds OUT.map "
                         "[--box LONMIN,LATMIN,LONMAX,LATMAX] [--centre LON,LAT] [--size W,H] [--density D] "
                         "[--objects N] [--no-lyr] [--child] [--title TEXT] [--seed N] [--kinds PLAM]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return Usage();
    const std::string kind = argv[1], out = argv[2];
    MapGen::SceneOptions o;
    std::string kinds = "PLAM";
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--box" && hasValue) {
            if (std::sscanf(argv[++i], "%d,%d,%d,%d", &o.lonMin, &o.latMin, &o.lonMax, &o.latMax) != 4)
                return Usage();
        } else if (a == "--centre" && hasValue) {
            if (!Pair(argv[++i], o.lonCentre, o.latCentre))
                return Usage();
        } else if (a == "--size" && hasValue) {
            if (!Pair(argv[++i], o.widthMetres, o.heightMetres))
                return Usage();
        } else if (a == "--density" && hasValue) {
            o.density = std::atof(argv[++i]);
        } else if (a == "--objects" && hasValue) {
            o.minimumObjects = std::atoi(argv[++i]);
        } else if (a == "--title" && hasValue) {
            o.title = argv[++i];
        } else if (a == "--seed" && hasValue) {
            o.seed = uint32_t(std::strtoul(argv[++i], nullptr, 10));
        } else if (a == "--kinds" && hasValue) {
            kinds = argv[++i];
        } else if (a == "--no-lyr") {
            o.withLyr = false;
        } else if (a == "--child") {
            o.withChild = true;
        } else {
            return Usage();
        }
    }
    try {
        MapGen::SceneResult r;
        if (kind == "demo")
            r = MapGen::WriteDemoTown(out, o);
        else if (kind == "dense")
            r = MapGen::WriteDenseCity(out, o);
        else if (kind == "bench")
            r = MapGen::WriteBenchCity(out, o);
        else if (kind == "small")
            r = MapGen::WriteSmallMap(out, o);
        else if (kind == "types")
            r = MapGen::WriteTypesMap(out);
        else if (kind == "kinds")
            r = MapGen::WriteKindsMap(out, kinds);
        else
            return Usage();
        std::printf("%s: %d objects, extent %d x %d map units\n", r.mapPath.c_str(), r.objects, r.area.max_x,
                    r.area.max_y);
        if (!r.lyrPath.empty())
            std::printf("%s\n", r.lyrPath.c_str());
        if (!r.childPath.empty())
            std::printf("%s\n", r.childPath.c_str());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "orvel_mapgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
