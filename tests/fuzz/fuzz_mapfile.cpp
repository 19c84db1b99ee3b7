// Map files: the module must refuse a damaged file (MapException) and never
// read outside a record, loop, or stop the program, whatever the bytes.
#include "tests/fuzz/MapFileWalk.h"

#include "platform/Prompt.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The engine reads maps by file name: each input becomes a file.
    static const std::string path = "/tmp/fuzz_mapfile_" + std::to_string(getpid()) + ".map";
    static const bool quiet = [] {
        Prompt::setHandler([](const Prompt::Request &r) { return r.defaultAnswer; });
        return true;
    }();
    (void)quiet;
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    MapFileWalk(MapText(path.c_str()));
    return 0;
}
