// Layer style files: any bytes load into the fixed tables without writing
// outside them and without stopping the program.
#include "libwin/MapXMLLayerControl.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string base = "/tmp/fuzz_maplyr_" + std::to_string(getpid());
    FILE *f = std::fopen((base + ".LYR").c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    auto control = std::make_unique<MapXMLLayerControl>();
    control->Load(MapText((base + ".map").c_str()));
    return 0;
}
