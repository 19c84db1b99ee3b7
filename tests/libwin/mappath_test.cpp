// Engine file names: joining with "\", and finding files whose names in map
// files differ in letter case from the disk.
#include "libwin/MapDynamicModule.h"
#include "libwin/MapPath.h"
#include "platform/CodePage.h"
#include "tests/libwin/MapTextCp1250.h"
#include "tools/mapgen/MapGen.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Joining adds a backslash only when the directory does not already end in a separator, keeps the
// name's own separators as written, and an empty directory yields the name alone.
TEST(MapPath, JoinUsesOneBackslash)
{
    struct Case { const char *dir, *name, *joined; };
    const Case cases[] = {
        {"C:\\mapy", "plan.map", "C:\\mapy\\plan.map"},
        {"C:\\mapy\\", "plan.map", "C:\\mapy\\plan.map"},
        {"/srv/mapy/", "PLANY\\A.MAP", "/srv/mapy/PLANY\\A.MAP"},
        {"", "plan.map", "plan.map"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(MapPathJoin(MapText(c.dir), MapText(c.name)).c_str(), c.joined);
}

TEST(MapPath, ResolvesEveryPartIgnoringLetterCase)
{
    QTemporaryDir dir;
    // The non-ASCII directory names check that case is folded beyond ASCII, as the capitals in the
    // second case require.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Plany/Łódź")));
    QFile f(dir.path() + QStringLiteral("/Plany/Łódź/centrum.map"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString expected = dir.path() + QStringLiteral("/Plany/Łódź/centrum.map");

    struct Case { QString name; QString local; };
    const Case cases[] = {
        {QStringLiteral("Plany\\Łódź\\centrum.map"), expected},
        {QStringLiteral("PLANY\\ŁÓDŹ\\CENTRUM.MAP"), expected},   // Polish capitals too
        {QStringLiteral("plany/łódź/Centrum.Map"), expected},
        {QStringLiteral("PLANY\\brak.map"), dir.path() + QStringLiteral("/Plany/brak.map")},
    };
    for (const Case &c : cases) {
        // Each name is joined onto the real directory first, so MapPathLocal gets the same joined
        // form that a map file's name takes.
        const MapText joined = MapPathJoin(Cp(dir.path()), Cp(c.name));
        EXPECT_EQ(MapPathLocal(joined), c.local) << c.name.toStdString();
    }
}

TEST(MapPath, ChildMapNamedInCapitalsOpensThroughTheJoin)
{
    QTemporaryDir dir;
    MapGen::SceneOptions o;
    o.withChild = true;
    o.widthMetres = o.heightMetres = 2000;
    const MapGen::SceneResult r = MapGen::WriteSmallMap((dir.path() + "/plan.map").toStdString(), o);

    MapDynamicModule parent(MapText(r.mapPath.c_str()));
    int links = 0;
    for (int l = 0; l < parent.LayerNum(); ++l) {
        // Only layers of kind 1 are searched for child-map links.
        if (parent.GetLayerKind(l) != 1)
            continue;
        for (int i = 0; i < parent.GetObjectNum(l, 0); ++i) {
            const MapRecordPtr rec = parent.GetObject(l, 0, i);
            const char *name = MapObjectChildMapName(rec.as<MapObjectStruct>());
            EXPECT_STREQ(name, "CENTRUM.MAP");
            // The name comes in capitals from the record; opening it through the join must find
            // the map and also its style file.
            MapDynamicModule child(MapPathJoin(Cp(dir.path()), MapText(name)));
            EXPECT_GT(child.LayerNum(), 0);
            EXPECT_TRUE(child.GetLayerControl()->loaded) << "centrum.LYR found for CENTRUM.MAP";
            ++links;
        }
    }
    // A scene written with withChild holds exactly one link.
    EXPECT_EQ(links, 1);
}

} // namespace
