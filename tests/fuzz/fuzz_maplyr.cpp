// Layer style files: any bytes load into the fixed tables without writing
// outside them and without stopping the program; a damaged file is refused
// with MapStyleFileError naming it, and nothing else is thrown.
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
    const MapText map((path.left(path.size() - 3) + QStringLiteral("map")).toLocal8Bit().constData());
    try {
        control->Load(map);
    } catch (const MapStyleFileError &e) {
        FUZZ_CHECK(e.styleFile == MapXMLLayerControl::StyleFileName(map));
    }
    return 0;
}
