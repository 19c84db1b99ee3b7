// The push-pin file. Checked: what a load reads, a save writes and a second
// load reads back whole and the same (positions, texts, comments, category
// names and bitmaps, byte for byte but for the carriage returns the writer
// drops), also when the first file was damaged; the texts read are
// well-formed UTF-8 whatever the file holds; reading never throws anything
// but the tokenizer's own error, and when it tells of damage the file's
// bytes are in the copy it names, the file itself unchanged.
#include "common/SXMLParcer.h"
#include "libwin/MapPushpinDatabase.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QFile>
#include <QList>

#include <tuple>

namespace {

using Pin = std::tuple<int32_t, int32_t, QByteArray, QByteArray, QByteArray, QByteArray>;

QByteArray CategoryName(const MapPushpinDatabase &db, int category)
{
    return category >= 0 && category < db.GetCategoryCount() ? QByteArray(db.GetCategoryName(category)) : QByteArray();
}

QList<Pin> pins(const MapPushpinDatabase &db)
{
    QList<Pin> out;
    for (const MapPushpinRecord &r : db.records)
        out.append({r.lon, r.lat, QByteArray(r.text.c_str()), QByteArray(r.comment.c_str()),
                    CategoryName(db, r.category), QByteArray(db.GetCategoryBitmap(r.category).c_str())});
    return out;
}

// The file's writer drops carriage returns from texts (its lines end in CR
// LF); the database as it will read back is built without them, through the
// same Add and category look-up as loading.
void WithoutCarriageReturns(MapPushpinDatabase &from, MapPushpinDatabase &to)
{
    auto strip = [](const char *t) {
        const QByteArray b = QByteArray(t).replace('\r', QByteArray());
        return MapText(b.constData(), int(b.size()));
    };
    for (const MapPushpinRecord &r : from.records) {
        MapPushpinRecord copy = r;
        copy.text = strip(r.text);
        copy.comment = strip(r.comment);
        copy.category = to.GetCategoryIndex(strip(CategoryName(from, r.category).constData()));
        to.Add(copy);
        to.SetCategoryBitmap(copy.category, strip(from.GetCategoryBitmap(r.category)));
    }
}

QByteArray FuzzReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool IsUtf8(const char *text)
{
    const QByteArray bytes(text);
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSetUp();
    const QString path = FuzzWriteFile(QStringLiteral("pins.xml"),
                                       QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString copyPath = path + QStringLiteral(".damaged");
    QFile::remove(copyPath);
    MapPushpinDatabase first;
    try {
        first.Load(MapText(path.toUtf8().constData()), false);
        FUZZ_CHECK(!QFile::exists(copyPath));
    } catch (const XMLParcerError &e) {
        // The records held whole stay; they must still round-trip.
        FUZZ_CHECK(e.Message().contains(copyPath));
        FUZZ_CHECK(FuzzReadFile(copyPath) == input);
        QFile::remove(copyPath);
    }
    FUZZ_CHECK(FuzzReadFile(path) == input);
    for (const MapPushpinRecord &r : first.records)
        FUZZ_CHECK(IsUtf8(r.text) && IsUtf8(r.comment) && IsUtf8(CategoryName(first, r.category).constData()));
    const QString copy = FuzzTempDir() + QStringLiteral("/pins-saved.xml");
    FUZZ_CHECK(first.Save(MapText(copy.toUtf8().constData())));
    MapPushpinDatabase expected;
    WithoutCarriageReturns(first, expected);
    MapPushpinDatabase second;
    second.Load(MapText(copy.toUtf8().constData()), false); // whole: it throws nothing
    // Every text comes back exactly, characters ISO 8859-2 lacks included.
    FUZZ_CHECK(pins(expected) == pins(second));
    return 0;
}
