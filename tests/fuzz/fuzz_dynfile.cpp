// Companion object files (".DYN") of a map, imported by the own-engine map
// panel into the push-pins. Checked: a file is imported whole or not at all
// (a reported error adds nothing), and never more records than it counts.
#include "libwin/MapPushpinDatabase.h"
#include "mapui/VclMapFramePanel.h"
#include "tests/fuzz/FuzzPlan.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSetUp();
    const std::string &plan = FuzzSmallPlan();
    static MapPushpinDatabase db;
    MapGlobalPushpinDatabase = &db;
    db.Clear();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = FuzzWriteFile(QStringLiteral("plan.DYN"), bytes);
    TMapFramePanel panel;
    QString error;
    FUZZ_CHECK(panel.ImportDynamicFromFile(plan.c_str(), path.toLocal8Bit().constData(), &error));
    int32_t count = 0;
    if (bytes.size() >= 7)
        std::memcpy(&count, bytes.constData() + 3, 4);
    if (!error.isEmpty())
        FUZZ_CHECK(db.GetRecordCount() == 0);
    else
        FUZZ_CHECK(db.GetRecordCount() <= count);
    db.Clear();
    return 0;
}
