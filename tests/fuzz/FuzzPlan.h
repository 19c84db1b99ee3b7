#pragma once
// A small generated plan in the fuzz temporary folder, written once per
// process, for targets whose readers need an open map.
#include "tests/fuzz/FuzzSupport.h"
#include "tools/mapgen/MapGen.h"

#include <string>

inline const std::string &FuzzSmallPlan()
{
    static const std::string plan = [] {
        MapGen::SceneOptions o;
        o.widthMetres = 1000;
        o.heightMetres = 1000;
        return MapGen::WriteSmallMap((FuzzTempDir() + QStringLiteral("/plan.map")).toStdString(), o).mapPath;
    }();
    return plan;
}
