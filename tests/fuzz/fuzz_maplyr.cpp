// Layer style files: any bytes load into the fixed tables without writing
// outside them and without stopping the program.
#include "libwin/MapXMLLayerControl.h"
#include "tests/fuzz/FuzzSupport.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSetUp();
    const QString path = FuzzWriteFile(QStringLiteral("input.LYR"),
                                       QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    auto control = std::make_unique<MapXMLLayerControl>();
    // The style file of "input.map" is "input.LYR".
    control->Load(MapText((path.left(path.size() - 3) + QStringLiteral("map")).toLocal8Bit().constData()));
    return 0;
}
