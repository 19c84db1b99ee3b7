// orvel_mapviews: pictures of the drawing benchmark's views, and their
// comparison pixel by pixel.
//
//   orvel_mapviews render OUTDIR    writes OUTDIR/<view>.png for every view
//   orvel_mapviews compare DIR_A DIR_B [DIFFDIR]
//
// The views (1920 x 1080, the off-screen image of a full build): the
// benchmark city at level 2 with and without labels, at level 0 (the whole
// city) with labels, at level 4 with labels, with a main road highlighted;
// and the lighter dense city of the older benchmark at level 2.
//
// compare tells, per view, the pixels that are equal, the ones that differ
// only as anti-aliasing does (the colour differs by little, or the other
// picture has the same colour within one pixel), and the rest, which are
// real differences (an object or label missing, moved or recoloured). With
// DIFFDIR it writes <view>_diff.png: real differences red, anti-aliasing
// yellow over a faded copy of the first picture. Exit status 1 when any view
// has real differences or is missing.
#include "libwin/MapCombinedModule.h"
#include "libwin/MapInterfaceWindowsNT.h"
#include "platform/CodePage.h"
#include "tools/mapgen/MapGen.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

struct ViewSetup
{
    const char *name;
    bool bench;         // the benchmark city, else the dense city of 100,000 objects
    int zoom;
    bool labels;
    const char *highlight; // a map text to highlight, or null
};

const ViewSetup kViews[] = {
    {"city_labels", true, 2, true, nullptr},
    {"city", true, 2, false, nullptr},
    {"wide_labels", true, 0, true, nullptr},
    {"zoomed_labels", true, 4, true, nullptr},
    {"highlight_labels", true, 2, true, "ul. Puławska"},
    {"dense_level2_labels", false, 2, true, nullptr},
};

QImage Render(MapModule &module, const ViewSetup &setup)
{
    std::atomic<int> finished{0};
    MapInterfaceWindowsNT view;
    view.Init(MapRect{0, 0, 1920, 1080}, [&] {
        finished.fetch_add(1);
        finished.notify_all();
    });
    view.SetShowText(setup.labels);
    view.StopDisplay();
    view.SetMapModule(&module);
    view.SetZoom(setup.zoom, false);
    view.StartDisplay();
    view.StopDrawThread();
    if (setup.highlight) {
        // Highlighting fits the text's objects into the view; the level is
        // then set back so the view shows the same part of the city.
        view.HighlightText(MapText(CodePage::toCp1250(QString::fromUtf8(setup.highlight)).constData()));
        view.StopDrawThread();
        view.SetZoom(setup.zoom, false);
    }
    const int before = finished.load();
    view.Rebuild();
    finished.wait(before);
    view.StopDrawThread();
    QImage img = view.ImageCopy();
    view.SetMapModule(nullptr);
    return img;
}

int RenderAll(const QString &outDir)
{
    QDir().mkpath(outDir);
    QTemporaryDir dir;
    MapGen::SceneOptions o;
    const MapGen::SceneResult bench = MapGen::WriteBenchCity(dir.filePath("miasto.map").toStdString(), o);
    o.minimumObjects = 100000;
    const MapGen::SceneResult dense = MapGen::WriteDenseCity(dir.filePath("duze.map").toStdString(), o);
    MapCombinedModule benchModule(new MapDynamicModule(MapText(bench.mapPath.c_str())));
    MapCombinedModule denseModule(new MapDynamicModule(MapText(dense.mapPath.c_str())));
    for (const ViewSetup &v : kViews) {
        const QImage img = Render(v.bench ? benchModule : denseModule, v);
        const QString path = outDir + "/" + v.name + ".png";
        if (!img.save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}

int ChannelDiff(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// Whether picture b has a colour close to c within one pixel of (x, y).
bool NearbyInOther(const QImage &b, int x, int y, QRgb c)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int xx = x + dx, yy = y + dy;
            if (xx >= 0 && yy >= 0 && xx < b.width() && yy < b.height() && ChannelDiff(b.pixel(xx, yy), c) <= 24)
                return true;
        }
    return false;
}

int CompareAll(const QString &dirA, const QString &dirB, const QString &diffDir)
{
    if (!diffDir.isEmpty())
        QDir().mkpath(diffDir);
    bool failed = false;
    for (const ViewSetup &v : kViews) {
        const QImage a = QImage(dirA + "/" + v.name + ".png").convertToFormat(QImage::Format_RGB32);
        const QImage b = QImage(dirB + "/" + v.name + ".png").convertToFormat(QImage::Format_RGB32);
        if (a.isNull() || b.isNull() || a.size() != b.size()) {
            std::printf("%-22s missing or of another size\n", v.name);
            failed = true;
            continue;
        }
        long equal = 0, aa = 0, real = 0;
        QImage diff = a.copy();
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb pa = a.pixel(x, y), pb = b.pixel(x, y);
                const QRgb faded = qRgb(192 + qGray(pa) / 4, 192 + qGray(pa) / 4, 192 + qGray(pa) / 4);
                if (pa == pb) {
                    ++equal;
                    diff.setPixel(x, y, faded);
                } else if (ChannelDiff(pa, pb) <= 40 || (NearbyInOther(b, x, y, pa) && NearbyInOther(a, x, y, pb))) {
                    ++aa;
                    diff.setPixel(x, y, qRgb(255, 200, 0));
                } else {
                    ++real;
                    diff.setPixel(x, y, qRgb(255, 0, 0));
                }
            }
        std::printf("%-22s equal %8ld  anti-aliasing %7ld  real %6ld\n", v.name, equal, aa, real);
        failed = failed || real > 0;
        if (!diffDir.isEmpty())
            diff.save(diffDir + "/" + v.name + "_diff.png");
    }
    return failed ? 1 : 0;
}

int Usage()
{
    std::fprintf(stderr, "usage: orvel_mapviews render OUTDIR | compare DIR_A DIR_B [DIFFDIR]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts for the labels
    if (argc >= 3 && std::string(argv[1]) == "render")
        return RenderAll(QString::fromLocal8Bit(argv[2]));
    if (argc >= 4 && std::string(argv[1]) == "compare")
        return CompareAll(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                          argc >= 5 ? QString::fromLocal8Bit(argv[4]) : QString());
    return Usage();
}
