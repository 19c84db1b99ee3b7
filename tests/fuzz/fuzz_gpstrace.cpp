// GPS trace files ("*.gps", NMEA RMC sentences) read into a trace of a map
// manager on a small generated plan. Checked: reading never fails, and what
// was read, written again and read back gives exactly the same points.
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
