// GPS trace files ("*.gps", NMEA RMC sentences) read into a trace of a map
// manager on a small generated plan. Checked: reading never fails, each
// point read is found under its pixel, and what was read, written again and
// read back gives exactly the same points.
#include "libwin/MapInterface.h"
#include "libwin/MapInterfaceWindowsNT.h"
#include "libwin/MapManager.h"
#include "tests/fuzz/FuzzPlan.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSetUp();
    const std::string &plan = FuzzSmallPlan();
    const QString path = FuzzWriteFile(QStringLiteral("trace.gps"),
                                       QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    MapInterfaceWindowsNT view;
    view.Init(MapRect{0, 0, 100, 100}, [] {});
    MapManager manager;
    manager.SetMapInterface(&view);
    FUZZ_CHECK(manager.OpenMap(MapText(plan.c_str())));
    manager.ReadTraceFromFile(MapText(path.toLocal8Bit().constData()));
    const std::vector<MapTracePoint> first = manager.PositionTrace()->Points();
    // Each point read is found under its own pixel, wherever it lies (one
    // far off the plan under the far pixel the view holds it at).
    for (size_t i = 0; i < first.size() && i < 64; ++i) {
        const MapPoint pixel = view.screen_info.MapToScreen(manager.GpsToMap(first[i].point));
        FUZZ_CHECK(manager.GetNearestTracePoint(pixel) == first[i].value);
    }
    const QString copy = FuzzTempDir() + QStringLiteral("/trace-saved.gps");
    manager.SaveTraceToFile(MapText(copy.toLocal8Bit().constData()));
    manager.ReadTraceFromFile(MapText(copy.toLocal8Bit().constData()));
    const std::vector<MapTracePoint> &second = manager.PositionTrace()->Points();
    // The file keeps the micro-degrees: no point moves, none merges with its
    // neighbour.
    FUZZ_CHECK(second.size() == first.size());
    for (size_t i = 0; i < first.size() && i < second.size(); ++i)
        FUZZ_CHECK(second[i].point == first[i].point);
    view.StopDrawThread();
    return 0;
}
