// Loading the .bmp pictures that map objects and push-pin categories name.
// Two run-length (RLE8) files that declare far more picture than their bytes
// describe, each ending at once with an end-of-picture code and padded with
// zeros, and an ordinary icon for comparison:
//   PictureLoad/rle8_8192x8192_64KB     64 KB stream declaring 8192 x 8192
//   PictureLoad/rle8_16384x16384_256KB  256 KB stream declaring 16384 x 16384
//   PictureLoad/rle8_icon_48x48         a 48 x 48 icon written row by row
//   PictureLoad/rle8_2048x2048_rows     a large picture written row by row
// Each reports the time of one load, whether it loaded, and the peak resident
// memory the load added (the kernel's high-water mark, reset before the load;
// blocks of 256 KB and more are mapped and unmapped each time).
//   PictureDraw/*: one map object's picture drawn 100 times, as 100 image
//   builds would: read from its file each time, or taken from the
//   process-wide picture cache.
#include "libwin/MapWindowsDIB.h"
#include "tests/support/RleBmp.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <malloc.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// An RLE8 picture: colour 0 black, 1 white.
std::vector<uint8_t> RleFile(int width, int height, const std::vector<uint8_t> &stream)
{
    return RleBmp(width, height, 8, 1, stream);
}

std::vector<uint8_t> EndsAtOnce(int side, size_t streamBytes)
{
    std::vector<uint8_t> stream(streamBytes, 0);
    stream[1] = 1; // end of picture
    return RleFile(side, side, stream);
}

// A 48 x 48 icon: every row a black run, a white run and a black run.
std::vector<uint8_t> Icon()
{
    std::vector<uint8_t> stream;
    for (int row = 0; row < 48; ++row) {
        const uint8_t left = uint8_t(row / 4 + 1);
        stream.insert(stream.end(), {left, 0, uint8_t(48 - 2 * left), 1, left, 0, 0, 0});
    }
    stream.insert(stream.end(), {0, 1});
    return RleFile(48, 48, stream);
}

long StatusKb(const char *field)
{
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    long kb = 0;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0)
            kb = std::strtol(line + n, nullptr, 10);
    std::fclose(f);
    return kb;
}

void ResetPeakRss()
{
    if (FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

void Load(benchmark::State &state, const std::vector<uint8_t> &file)
{
    // Large blocks straight from the system and back to it when freed, so
    // that memory kept by the allocator from an earlier pass does not hide
    // this pass's peak.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024);
    bool loaded = false;
    double peakMb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetPeakRss();
        const long before = StatusKb("VmRSS:");
        state.ResumeTiming();
        {
            MapWindowsDIB dib;
            loaded = dib.LoadData(file.data(), file.size());
            benchmark::DoNotOptimize(dib.Image().constBits());
        }
        state.PauseTiming();
        peakMb = std::max(peakMb, double(StatusKb("VmHWM:") - before) / 1024.0);
        state.ResumeTiming();
    }
    state.counters["loaded"] = loaded ? 1 : 0;
    state.counters["peak_rss_MB"] = peakMb;
    state.counters["file_KB"] = double(file.size()) / 1024.0;
}

// Every row: runs of 255 pixels alternating black and white, an end of line.
std::vector<uint8_t> RowByRow(int side)
{
    std::vector<uint8_t> stream;
    for (int row = 0; row < side; ++row) {
        for (int left = side, colour = row % 2; left > 0; left -= 255, colour ^= 1)
            stream.insert(stream.end(), {uint8_t(std::min(left, 255)), uint8_t(colour)});
        stream.insert(stream.end(), {0, 0});
    }
    return RleFile(side, side, stream);
}

void LoadRle8192(benchmark::State &state) { Load(state, EndsAtOnce(8192, 64 * 1024)); }
void LoadRle16384(benchmark::State &state) { Load(state, EndsAtOnce(16384, 256 * 1024)); }
void LoadIcon(benchmark::State &state) { Load(state, Icon()); }
void LoadRows(benchmark::State &state) { Load(state, RowByRow(2048)); }

std::string IconPath()
{
    static QTemporaryDir dir;
    static const std::string path = [] {
        const std::string p = (dir.path() + "/icon.bmp").toStdString();
        const std::vector<uint8_t> file = Icon();
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char *>(file.data()), std::streamsize(file.size()));
        return p;
    }();
    return path;
}

void DrawFromFile(benchmark::State &state)
{
    const std::string path = IconPath();
    QImage target(256, 256, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&target);
    for (auto _ : state)
        for (int build = 0; build < 100; ++build) {
            MapWindowsDIB dib(&p);
            if (dib.LoadFile(path.c_str()))
                dib.Draw(MapWindowsDIB::Centred | MapWindowsDIB::WhiteTransparent, 128, 128, -1, -1);
        }
}

void DrawFromCache(benchmark::State &state)
{
    const std::string path = IconPath();
    QImage target(256, 256, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&target);
    for (auto _ : state)
        for (int build = 0; build < 100; ++build) {
            const auto dib = MapWindowsDIBCache::Global().FindOrLoad(path.c_str());
            dib->Draw(p, MapWindowsDIB::Centred | MapWindowsDIB::WhiteTransparent, 128, 128, -1, -1);
        }
}

} // namespace

BENCHMARK(LoadRle8192)->Name("PictureLoad/rle8_8192x8192_64KB")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(LoadRle16384)->Name("PictureLoad/rle8_16384x16384_256KB")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(LoadIcon)->Name("PictureLoad/rle8_icon_48x48")->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadRows)->Name("PictureLoad/rle8_2048x2048_rows")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DrawFromFile)->Name("PictureDraw/100_builds_read_each_time")->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawFromCache)->Name("PictureDraw/100_builds_from_cache")->Unit(benchmark::kMicrosecond);
