#pragma once
// Map files whose header opens but whose tables do not fit the file: the
// project's own regression maps, and a good generated plan damaged at its
// first layer's record (which the view's first build reads), at its zoom
// table and at its text table (which the module checks as it opens the
// file: a search on the plan, long after, read the text table first). The
// map engine must refuse each of them as it refuses a file that does not
// open.
#include "tests/support/TestEnv.h"
#include "tests/support/TestTown.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

struct DamagedMap
{
    QString name;
    QByteArray bytes;
};

namespace DamagedMapFile {

inline int32_t At(const QByteArray &b, qsizetype offset)
{
    return qFromLittleEndian<int32_t>(b.constData() + offset);
}

inline void Put(QByteArray &b, qsizetype offset, int32_t v)
{
    qToLittleEndian<int32_t>(v, b.data() + offset);
}

// Offsets of the map file's descriptor (at 128): the zoom table's address
// at +8, the layer table's at +16, the text table's at +32; a layer table
// lists its layers' addresses from +8; a layer's record holds its size at
// 0, its kind at +36 and its clusters in x and y at +40 and +44. The zoom
// and text tables hold their size at 0 and their count at +4 and +8; the
// text table's kind (0, the one the engine reads) is at +4, its entries
// (four bytes each) from +12, the zoom table's (eight bytes) from +8.
constexpr qsizetype kZoomTableSlot = 128 + 8;
constexpr qsizetype kTextTableSlot = 128 + 32;
inline qsizetype ZoomTable(const QByteArray &b) { return At(b, kZoomTableSlot); }
inline qsizetype LayerTable(const QByteArray &b) { return At(b, 128 + 16); }
inline qsizetype TextTable(const QByteArray &b) { return At(b, kTextTableSlot); }
// The most entries a table's record holds: (size - head) / entry.
inline int32_t EntriesRoom(const QByteArray &b, qsizetype table, int head, int entry)
{
    return (At(b, table) - head) / entry;
}
// The first address past the end of the file.
inline int32_t PastTheEnd(const QByteArray &b) { return int32_t((b.size() + 3) / 4 * 4); }
inline qsizetype LayerSlot(const QByteArray &b, int layer) { return LayerTable(b) + 8 + 4 * layer; }
inline qsizetype Layer(const QByteArray &b, int layer) { return At(b, LayerSlot(b, layer)); }
inline int LayerCount(const QByteArray &b) { return At(b, LayerTable(b) + 4); }
// The first layer of a kind (1: child-map links), -1 when there is none.
inline int LayerOfKind(const QByteArray &b, int kind)
{
    for (int l = 0; l < LayerCount(b); ++l)
        if (At(b, Layer(b, l) + 36) == kind)
            return l;
    return -1;
}

inline QByteArray Regression(const QString &name)
{
    QFile f(TestEnv::sourceDir() + QStringLiteral("/tests/fuzz/regressions/mapfile/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace DamagedMapFile

// Changes of a good plan's bytes, each with what it does.
using MapDamages = std::vector<std::pair<QString, std::function<void(QByteArray &)>>>;

// The ways a layer's record is damaged.
inline MapDamages LayerDamages(int layer)
{
    using namespace DamagedMapFile;
    return {
        {QStringLiteral("clusters beyond its record"),
         [layer](QByteArray &b) {
             Put(b, Layer(b, layer) + 40, 0x10000);
             Put(b, Layer(b, layer) + 44, 0x10000);
         }},
        {QStringLiteral("columns negative"), [layer](QByteArray &b) { Put(b, Layer(b, layer) + 40, -2); }},
        {QStringLiteral("record shorter than a layer"), [layer](QByteArray &b) { Put(b, Layer(b, layer), 16); }},
        {QStringLiteral("past the end of the file"),
         [layer](QByteArray &b) { Put(b, LayerSlot(b, layer), int32_t(b.size() + 100000)); }},
        {QStringLiteral("at the file's header"), [layer](QByteArray &b) { Put(b, LayerSlot(b, layer), 0); }},
    };
}

// The ways the text table is damaged: its address (at the file's header,
// at the first address past the file's end, far past it), its record
// (shorter than the table's head by a byte, running past the file's end by
// four bytes, another kind of index) and its count (one past what its
// record holds, the most an int holds, negative). The values just short of
// these are tables that fit (TablesThatFit).
inline MapDamages TextTableDamages()
{
    using namespace DamagedMapFile;
    return {
        {QStringLiteral("at the file's header"), [](QByteArray &b) { Put(b, kTextTableSlot, 0); }},
        {QStringLiteral("just past the end of the file"), [](QByteArray &b) { Put(b, kTextTableSlot, PastTheEnd(b)); }},
        {QStringLiteral("far past the end of the file"),
         [](QByteArray &b) { Put(b, kTextTableSlot, PastTheEnd(b) + 100000); }},
        {QStringLiteral("record a byte short of its count"), [](QByteArray &b) { Put(b, TextTable(b), 11); }},
        {QStringLiteral("record past the end of the file"),
         [](QByteArray &b) { Put(b, TextTable(b), int32_t(b.size() - TextTable(b) + 4)); }},
        {QStringLiteral("another kind of index"), [](QByteArray &b) { Put(b, TextTable(b) + 4, 1); }},
        {QStringLiteral("count one past its record"),
         [](QByteArray &b) { Put(b, TextTable(b) + 8, EntriesRoom(b, TextTable(b), 12, 4) + 1); }},
        {QStringLiteral("count past its record"), [](QByteArray &b) { Put(b, TextTable(b) + 8, 0x7FFFFFFF); }},
        {QStringLiteral("count negative"), [](QByteArray &b) { Put(b, TextTable(b) + 8, -1); }},
    };
}

// The ways the zoom table is damaged (0 and -1 are no table at all).
inline MapDamages ZoomTableDamages()
{
    using namespace DamagedMapFile;
    return {
        {QStringLiteral("count past its record"), [](QByteArray &b) { Put(b, ZoomTable(b) + 4, 0x7FFFFFFF); }},
        {QStringLiteral("count one past its record"),
         [](QByteArray &b) { Put(b, ZoomTable(b) + 4, EntriesRoom(b, ZoomTable(b), 8, 8) + 1); }},
        {QStringLiteral("count negative"), [](QByteArray &b) { Put(b, ZoomTable(b) + 4, -1); }},
        {QStringLiteral("just past the end of the file"), [](QByteArray &b) { Put(b, kZoomTableSlot, PastTheEnd(b)); }},
        {QStringLiteral("at -2"), [](QByteArray &b) { Put(b, kZoomTableSlot, -2); }},
    };
}

// The text and zoom tables of a good plan changed to the values just short
// of the damaged ones: a text table of its head alone (12 bytes, no text),
// no zoom table (0 and -1). Each must open as the plan itself does, whose
// tables hold as many entries as their records have room for.
inline MapDamages TablesThatFit()
{
    using namespace DamagedMapFile;
    return {
        {QStringLiteral("text table of its head alone"),
         [](QByteArray &b) {
             Put(b, TextTable(b), 12);
             Put(b, TextTable(b) + 8, 0);
         }},
        {QStringLiteral("no zoom table (0)"), [](QByteArray &b) { Put(b, kZoomTableSlot, 0); }},
        {QStringLiteral("no zoom table (-1)"), [](QByteArray &b) { Put(b, kZoomTableSlot, -1); }},
    };
}

// The damaged maps, from `good`: the bytes of a generated plan with a zoom
// table of its own (written without its style file, so the engine reads
// the table). A regression map that cannot be read comes back empty, for
// the test to fail on.
inline std::vector<DamagedMap> DamagedMaps(const QByteArray &good)
{
    using namespace DamagedMapFile;
    std::vector<DamagedMap> maps = {
        {QStringLiteral("regression cluster-grid-overflow"), Regression(QStringLiteral("cluster-grid-overflow"))},
        {QStringLiteral("regression place-box-beyond-32-bit-edge"),
         Regression(QStringLiteral("place-box-beyond-32-bit-edge"))},
    };
    const auto add = [&](const QString &where, const MapDamages &damages) {
        for (const auto &[what, damage] : damages) {
            QByteArray b = good;
            damage(b);
            maps.push_back({where + what, b});
        }
    };
    add(QStringLiteral("first layer: "), LayerDamages(0));
    add(QStringLiteral("zoom table: "), ZoomTableDamages());
    add(QStringLiteral("text table: "), TextTableDamages());
    return maps;
}

// The test town (miasto.map) in `dir` with its child map, linked as
// CENTRUM.MAP, replaced by `child`, or missing when it is null: the plain
// refusal a damaged map must equal. The child's style file goes, so that a
// plan there is read through its own zoom table. The town's child plan is
// kept whole as dobry.map, a good map to open after a refusal; its bytes
// are returned (the plan DamagedMaps damages).
inline QByteArray WriteTownWithChild(const QTemporaryDir &dir, const QByteArray *child)
{
    const MapGen::SceneResult town = WriteTestTown(dir, true);
    const QString childPath = QString::fromStdString(town.childPath);
    QByteArray good;
    QFile plan(childPath);
    if (plan.open(QIODevice::ReadOnly))
        good = plan.readAll();
    plan.close();
    for (const QFileInfo &f : QDir(dir.path()).entryInfoList({QStringLiteral("centrum.*")}, QDir::Files))
        QFile::remove(f.filePath());
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    };
    write(QStringLiteral("dobry.map"), good);
    if (child)
        write(QFileInfo(childPath).fileName(), *child);
    return good;
}

// The plain refusal first ("missing map", no bytes), then the town's child
// plan (WriteTownWithChild) damaged every way DamagedMaps knows: what every
// road that opens the child map is to refuse alike. Empty when the town
// could not be written.
inline std::vector<DamagedMap> MissingAndDamagedChildMaps()
{
    QByteArray good;
    {
        QTemporaryDir dir;
        good = WriteTownWithChild(dir, nullptr);
    }
    if (good.size() <= 1000)
        return {};
    std::vector<DamagedMap> maps = DamagedMaps(good);
    maps.insert(maps.begin(), {QStringLiteral("missing map"), QByteArray()});
    return maps;
}
