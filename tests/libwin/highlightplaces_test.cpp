// Places of a highlighted map text: objects whose boxes come within 200 map
// units merge into one place, each place named by the city and region at its
// middle, sorted by city with the places outside every city first.
#include "libwin/MapCombinedModule.h"
#include "libwin/MapInterfaceWindowsNT.h"
#include "platform/CodePage.h"
#include "records/GeoCoord.h"
#include "tests/libwin/MapTextCp1250.h"
#include "tools/mapgen/MapGen.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string WritePlan(const QTemporaryDir &dir)
{
    MapGen::MapWriter w("Plan z ulicami");
    w.SetArea(MapGen::AreaAround(20000000, 52000000, 80000, 80000));
    const int style = w.AddPalette({1, 0, 0}, {});
    const int fill = w.AddPalette({1, 0, 0}, {1, 0xFFFFFF, 0xFFFFFF});
    MapGen::LyrWriter lyr;
    std::vector<std::string> all;
    auto layer = [&](const std::string &title, const std::string &abr) {
        const int l = w.AddLayer(title, 0, 8, 8); // clusters of 10 km
        w.ShowLayerAt(l, 0);
        MapGen::LyrLayer s;
        s.num = l;
        s.name = title;
        s.abr = abr;
        lyr.AddLayer(s);
        all.push_back(abr);
        return l;
    };
    const int big = layer("Miasta", "MIA"), small = layer("Dzielnice", "DZ"), streets = layer("Ulice", "UL"),
              regions = layer("Województwa", "WOJ");
    w.AddPoint(big, {30000, 30000}, style, "Warszawa");
    w.AddPoint(small, {30500, 30500}, style, "Mokotów");
    w.AddPolyline(streets, {{30000, 30000}, {30100, 30000}}, style, "Krótka"); // A
    w.AddPolyline(streets, {{30250, 30000}, {30400, 30000}}, style, "Krótka"); // B: 150 from A
    w.AddPolyline(streets, {{30650, 30000}, {30750, 30000}}, style, "Krótka"); // D: 250 from B
    w.AddPolyline(streets, {{30000, 31000}, {30100, 31000}}, style, "Krótka"); // C
    w.AddPolyline(streets, {{75000, 75000}, {75100, 75000}}, style, "Krótka"); // E: far from every city
    w.AddArea(regions, {20000, 40000}, {{0, 0}, {40000, 0}, {40000, 80000}, {0, 80000}, {0, 0}}, fill,
              "województwo mazowieckie");
    w.AddArea(regions, {60000, 40000}, {{40000, 0}, {80000, 0}, {80000, 80000}, {40000, 80000}, {40000, 0}}, fill,
              "województwo łódzkie");
    lyr.AddCity("MIA");
    lyr.AddCity("DZ");
    lyr.AddStreet("UL");
    lyr.AddRegion("WOJ");
    lyr.ShowAt(0, all);
    const std::string path = dir.filePath("ulice.map").toStdString();
    w.Write(path);
    lyr.Write(path.substr(0, path.size() - 3) + "LYR");
    return path;
}

TEST(HighlightPlaces, MergedNamedAndSortedByCity)
{
    QTemporaryDir dir;
    MapCombinedModule module(new MapDynamicModule(MapText(WritePlan(dir).c_str())));
    MapInterfaceWindowsNT view;
    view.SetMapModule(&module);

    MapList<MapText> texts;
    MapList<MapPoint> points;
    MapList<MapInterface::Place> places;
    view.GetHighlightPlaces(texts, points, places);
    EXPECT_TRUE(texts.empty()); // nothing highlighted

    ASSERT_TRUE(view.HighlightText(MapText(CodePage::toCp1250(QStringLiteral("Krótka")).constData())));
    ASSERT_EQ(view.screen_info.highlighted.size(), 5u);
    view.GetHighlightPlaces(texts, points, places);
    ASSERT_EQ(places.size(), 4u); // A and B merge; C, D and E stay apart
    ASSERT_EQ(texts.size(), 4u);
    ASSERT_EQ(points.size(), 4u);

    std::vector<MapInterface::Place> p(places.begin(), places.end());
    std::vector<MapText> t(texts.begin(), texts.end());
    // Outside every city first, with the coordinates alone.
    EXPECT_EQ(Text(p[0].city), "");
    EXPECT_EQ(Text(p[0].region), "województwo łódzkie");
    EXPECT_STREQ(t[0].c_str(), GeoCoord::FormatPoint(p[0].point).c_str());
    EXPECT_EQ(p[0].point, view.MapToGps(MapPoint(75050, 75000)));
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(Text(p[i].city), "Warszawa,Mokotów") << i;
        EXPECT_EQ(Text(p[i].region), "województwo mazowieckie") << i;
        EXPECT_EQ(Text(t[i]), "Warszawa,Mokotów:" + Text(GeoCoord::FormatPoint(p[i].point))) << i;
    }
    // A corner of the first box is replaced only by one beyond it on both
    // axes; B lies on A's line, so the merged place keeps A's box.
    bool merged = false;
    for (const auto &place : p)
        merged |= place.point == view.MapToGps(MapPoint(30050, 30000));
    EXPECT_TRUE(merged);
    EXPECT_EQ(points.front(), p[0].point);
    view.SetMapModule(nullptr);
}

} // namespace
