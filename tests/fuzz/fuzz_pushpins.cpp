// The push-pin file. Checked: what a load reads, a save writes and a second
// load reads back the same (positions, texts, comments, category names),
// and reading never throws anything but the tokenizer's own error.
#include "common/SXMLParcer.h"
#include "libwin/MapPushpinDatabase.h"
#include "platform/CodePage.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QFile>
#include <QList>

#include <tuple>

namespace {

using Pin = std::tuple<int32_t, int32_t, QByteArray, QByteArray, QByteArray>;

QList<Pin> pins(const MapPushpinDatabase &db)
{
    QList<Pin> out;
    for (const MapPushpinRecord &r : db.records) {
        const QByteArray category = r.category >= 0 && r.category < db.GetCategoryCount()
            ? QByteArray(db.GetCategoryName(r.category)) : QByteArray();
        // The file's writer drops carriage returns from texts (its lines end
        // in CR LF); everything else must come back.
        // Texts are written in ISO 8859-2, so a character that code page
        // cannot hold comes back as '?'.
        auto text = [](const char *t) {
            const QByteArray latin2 = CodePage::toLatin2(CodePage::fromCp1250(QByteArray(t).replace('\r', QByteArray())));
            return CodePage::toCp1250(CodePage::fromLatin2(latin2));
        };
        out.append({r.lon, r.lat, text(r.text.c_str()), text(r.comment.c_str()), text(category.constData())});
    }
    return out;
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
    const QString copy = FuzzTempDir() + QStringLiteral("/pins-saved.xml");
    FUZZ_CHECK(first.Save(MapText(copy.toLocal8Bit().constData())));
    // A saved file whose only Polish-looking letters sit where code page
    // 1250 keeps "ą" and "Ą" (ISO 8859-2 "š" and "Ľ") reads as an older
    // code page 1250 file; such files are left out of the comparison.
    QFile saved(copy);
    const QByteArray bytes = saved.open(QIODevice::ReadOnly) ? saved.readAll() : QByteArray();
    if (bytes.contains('\xA5') || bytes.contains('\xB9'))
        return 0;
    MapPushpinDatabase second;
    second.Load(MapText(copy.toLocal8Bit().constData()), false);
    FUZZ_CHECK(pins(first) == pins(second));
    return 0;
}
