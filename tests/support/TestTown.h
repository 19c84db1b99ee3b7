#pragma once
// The generated town plan most map tests open: 3 x 2 km around the demo
// centre, written as miasto.map into a test's own folder.

#include "tools/mapgen/MapGen.h"

#include <QTemporaryDir>

// withChild: with the child map the demo town can carry.
inline MapGen::SceneResult WriteTestTown(const QTemporaryDir &dir, bool withChild = false)
{
    MapGen::SceneOptions o;
    o.widthMetres = 3000;
    o.heightMetres = 2000;
    o.withChild = withChild;
    return MapGen::WriteDemoTown(dir.filePath("miasto.map").toStdString(), o);
}
