// The push-pin file. Checked: what a load reads, a save writes and a second
// load reads back the same (positions, texts, comments, category names and
// bitmaps, byte for byte but for the carriage returns the writer drops),
// the texts read are well-formed UTF-8 whatever the file holds, and reading
// never throws anything but the tokenizer's own error.
#include "common/SXMLParcer.h"
#include "libwin/MapPushpinDatabase.h"
#include "tests/fuzz/FuzzSupport.h"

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
    MapPushpinDatabase first;
    try {
        first.Load(MapText(path.toLocal8Bit().constData()), false);
    } catch (const XMLParcerError &) {
        // The records before the fault stay; they must still round-trip.
    }
    for (const MapPushpinRecord &r : first.records)
        FUZZ_CHECK(IsUtf8(r.text) && IsUtf8(r.comment) && IsUtf8(CategoryName(first, r.category).constData()));
    const QString copy = FuzzTempDir() + QStringLiteral("/pins-saved.xml");
    FUZZ_CHECK(first.Save(MapText(copy.toLocal8Bit().constData())));
    MapPushpinDatabase expected;
    WithoutCarriageReturns(first, expected);
    MapPushpinDatabase second;
    second.Load(MapText(copy.toLocal8Bit().constData()), false);
    // Every text comes back exactly, characters ISO 8859-2 lacks included.
    FUZZ_CHECK(pins(expected) == pins(second));
    return 0;
}
