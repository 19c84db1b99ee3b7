#include "libwin/MapPushpinDatabase.h"

#include "common/SXMLParcer.h"
#include "common/Translator.h"
#include "libwin/MapPushpinManager.h"
#include "platform/CodePage.h"
#include "platform/Prompt.h"
#include "records/GeoCoord.h"

#include <QByteArray>
#include <QFile>
#include <QHash>

#include <array>
#include <climits>
#include <cstring>
#include <utility>

MapPushpinDatabase *MapGlobalPushpinDatabase = nullptr;

namespace {

std::function<void()> &LoadingNoticeShow()
{
    static std::function<void()> show;
    return show;
}

std::function<void()> &LoadingNoticeHide()
{
    static std::function<void()> hide;
    return hide;
}

// Shows the loading notice for as long as it lives, so that the notice goes
// away also when the reader throws.
class LoadingNotice
{
public:
    LoadingNotice()
    {
        if (LoadingNoticeShow())
            LoadingNoticeShow()();
    }
    ~LoadingNotice()
    {
        if (LoadingNoticeHide())
            LoadingNoticeHide()();
    }
    LoadingNotice(const LoadingNotice &) = delete;
    LoadingNotice &operator=(const LoadingNotice &) = delete;
};

QString PathOf(const MapText &fileName)
{
    return CodePage::fromCp1250(QByteArrayView(fileName.c_str(), fileName.Length()));
}

MapText ToMapText(const QByteArray &bytes)
{
    return MapText(bytes.constData(), int(bytes.size()));
}

// A decimal integer after optional leading blanks and one optional sign; the
// digits end at the first other character. No digits give 0; values beyond
// the 32-bit range stop at its ends.
int32_t ReadDecimal(const QByteArray &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > 1LL + INT_MAX)
            value = 1LL + INT_MAX;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        value = INT_MAX;
    return int32_t(value);
}

void AppendEscaped(QByteArray &out, const char *text)
{
    QByteArray buffer(qsizetype(5 * std::strlen(text) + 1), Qt::Uninitialized);
    out += XMLParcer::EscapeChars(buffer.data(), text);
}

// The file declares ISO 8859-2; push-pin texts are UTF-8 in memory. Every
// character ISO 8859-2 lacks (dashes, quotes, the ellipsis, the euro sign,
// guillemets, "ė", "²", "→", Cyrillic and Greek letters and the like) is
// written as a numeric character reference, so no text loses a character.
// So are "Ľ" and "š", whose ISO 8859-2 bytes (0xA5, 0xB9) are the code page
// 1250 places of "Ą" and "ą" (a file this program writes never looks like an
// older code page 1250 file, see LooksLikeCp1250), and the C1 control
// characters U+0080 to U+009F, whose bytes that test counts too.
QByteArray ToFileBytes(const QByteArray &utf8)
{
    static const QHash<char32_t, char> latin2 = [] {
        QHash<char32_t, char> t;
        for (int b = 0xA0; b < 0x100; ++b) {
            if (b == 0xA5 || b == 0xB9)
                continue;
            const char byte = char(b);
            const QString c = CodePage::fromLatin2(QByteArrayView(&byte, 1));
            if (c.size() == 1)
                t.insert(c.at(0).unicode(), byte);
        }
        return t;
    }();
    QByteArray out;
    out.reserve(utf8.size() + utf8.size() / 8);
    for (const char32_t c : QString::fromUtf8(utf8).toUcs4()) {
        if (c < 0x80) {
            out += char(c);
            continue;
        }
        const auto it = latin2.constFind(c);
        if (it != latin2.constEnd())
            out += it.value();
        else
            out += "&#" + QByteArray::number(uint(c)) + ';';
    }
    return out;
}

// A numeric character reference of the file as UTF-8: the character itself,
// or "?" for a number that names no character (a surrogate, or beyond
// U+10FFFF).
QByteArray ReferenceToUtf8(char32_t codePoint)
{
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return QByteArrayLiteral("?");
    return QString::fromUcs4(&codePoint, 1).toUtf8();
}

// Files written before the texts were converted hold code page 1250 bytes
// under the same declaration. The letters the two code pages place apart
// tell them: a file whose Polish letters are mostly at the code page 1250
// places is read as code page 1250, any other as ISO 8859-2.
bool LooksLikeCp1250(const QByteArray &file)
{
    int cp1250 = 0, latin2 = 0;
    for (const char c : file) {
        switch (static_cast<unsigned char>(c)) {
        case 0x8C: case 0x8F: case 0x9C: case 0x9F: case 0xA5: case 0xB9: ++cp1250; break;
        case 0xA1: case 0xA6: case 0xAC: case 0xB1: case 0xB6: case 0xBC: ++latin2; break;
        default: break;
        }
    }
    return cp1250 > latin2;
}

void AppendElement(QByteArray &out, const char *name, const QByteArray &value)
{
    out += " <";
    out += name;
    out += '>';
    out += value;
    out += "</";
    out += name;
    out += ">\r\n";
}

void AppendEscapedElement(QByteArray &out, const char *name, const char *text)
{
    QByteArray escaped;
    AppendEscaped(escaped, text);
    AppendElement(out, name, escaped);
}

} // namespace

MapPushpinDatabase::MapPushpinDatabase() : categories{MapText()} {}

void MapPushpinDatabase::SetLoadingNotice(std::function<void()> show, std::function<void()> hide)
{
    LoadingNoticeShow() = std::move(show);
    LoadingNoticeHide() = std::move(hide);
}

bool MapPushpinDatabase::Add(const MapPushpinRecord &record)
{
    for (const MapPushpinRecord &r : records)
        if (r.lon == record.lon && r.lat == record.lat && !MapStrDiffNoCase(r.text, record.text))
            return false;
    records.push_back(record);
    return true;
}

void MapPushpinDatabase::Delete(int index)
{
    MAP_ASSERT(index >= 0 && index < GetRecordCount(), __FILE__);
    records.erase(MapListAdvance(records.begin(), index));
}

MapPushpinRecord &MapPushpinDatabase::GetRecord(int index)
{
    MAP_ASSERT(index >= 0 && index < GetRecordCount(), __FILE__);
    return *MapListAdvance(records.begin(), index);
}

void MapPushpinDatabase::Clear()
{
    records.clear();
    categories.clear();
    RebuildMaps();
}

void MapPushpinDatabase::RebuildMaps()
{
    // Every map keeps one object per record by its index: after a change in
    // bulk each rebuilds its list from the database, so none acts on a
    // record that moved or is gone.
    if (this == MapGlobalPushpinDatabase)
        MapPushpinManager::RefreshAll();
}

const char *MapPushpinDatabase::GetCategoryName(int index) const
{
    MAP_ASSERT(index >= 0 && index < GetCategoryCount(), __FILE__);
    return MapListAdvance(categories.begin(), index)->c_str();
}

int MapPushpinDatabase::GetCategoryIndex(const MapText &name)
{
    int index = 0;
    for (const MapText &c : categories) {
        if (!MapStrDiffNoCase(c, name))
            return index;
        ++index;
    }
    categories.push_back(name);
    return index;
}

MapText MapPushpinDatabase::GetCategoryBitmap(int index) const
{
    if (index < 0 || index >= kBitmapCount)
        return MapText();
    std::lock_guard<std::mutex> lock(bitmaps_lock);
    return bitmaps[size_t(index)];
}

void MapPushpinDatabase::SetCategoryBitmap(int index, const MapText &name)
{
    if (index < 0 || index >= kBitmapCount)
        return;
    // The name is copied before the lock is taken and the old one freed
    // after it is released: drawing threads wait only for the swap.
    MapText copy(name);
    {
        std::lock_guard<std::mutex> lock(bitmaps_lock);
        std::swap(bitmaps[size_t(index)], copy);
    }
}

void MapPushpinDatabase::Load(const MapText &fileName, bool remember)
{
    if (fileName.Length() == 0)
        return;
    if (remember)
        file_name = fileName;

    // The maps are rebuilt however the reading ends: the records read
    // before a fault stay in the database.
    struct Rebuild
    {
        MapPushpinDatabase *db;
        ~Rebuild() { db->RebuildMaps(); }
    } rebuild{this};
    LoadingNotice notice;
    // The whole file is taken to UTF-8 first, the push-pin texts' own
    // encoding; numeric references then give their character in it.
    QByteArray bytes;
    {
        QFile file(PathOf(fileName));
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    bytes = (LooksLikeCp1250(bytes) ? CodePage::fromCp1250(bytes) : CodePage::fromLatin2(bytes)).toUtf8();
    SXMLParcer parser;
    parser.SetReferenceDecoder(&ReferenceToUtf8);
    parser.SetText(bytes);

    // A file cut short (inside a tag, inside a text, or before every element
    // it opens is closed) is damaged: told like a malformed one, with the
    // whole records read before the cut kept and nothing of the cut one.
    static const char *const cutShort = "damaged push-pin file: it is cut short";
    int open = 0;
    bool anyElement = false;
    MapPushpinRecord record;
    MapText bitmap;
    for (parser.NextTag(); parser.TokenKind != SXMLParcer::EndOfInput; parser.NextTag()) {
        if (!parser.LastTagComplete())
            throw XMLParcerError(QString::fromLatin1(cutShort));
        anyElement = true;
        const QString &tag = parser.TagName;
        if (parser.TokenKind == SXMLParcer::StartTag && !tag.endsWith(QLatin1Char('/')))
            ++open;
        else if (parser.TokenKind == SXMLParcer::EndTag && open > 0)
            --open;
        if (parser.TokenKind == SXMLParcer::EndTag) {
            if (tag == QLatin1String("PUSHPIN")) {
                Add(record);
                // Also for a duplicate: the last record of a category names
                // its bitmap, an empty one included.
                SetCategoryBitmap(record.category, bitmap);
            }
            continue;
        }
        const QByteArray text = parser.TagTextBytes();
        if (tag == QLatin1String("PUSHPIN")) {
            record = MapPushpinRecord();
            bitmap = MapText();
        } else if (tag == QLatin1String("LAT")) {
            int value = record.lat;
            GeoCoord::ParseDegrees(QString::fromUtf8(text), value);
            record.lat = value;
        } else if (tag == QLatin1String("LON")) {
            int value = record.lon;
            GeoCoord::ParseDegrees(QString::fromUtf8(text), value);
            record.lon = value;
        } else if (tag == QLatin1String("LAT_NUM")) {
            record.lat = ReadDecimal(text);
        } else if (tag == QLatin1String("LON_NUM")) {
            record.lon = ReadDecimal(text);
        } else if (tag == QLatin1String("TEXT")) {
            record.text = ToMapText(text);
        } else if (tag == QLatin1String("COMMENT")) {
            record.comment = ToMapText(text);
        } else if (tag == QLatin1String("BITMAP")) {
            // Bitmap names are file names, kept in code page 1250 like the
            // map engine's other paths.
            bitmap = ToMapText(CodePage::toCp1250(QString::fromUtf8(text)));
        } else if (tag == QLatin1String("CATEGORY")) {
            record.category = GetCategoryIndex(ToMapText(text));
        }
    }
    if (open > 0 || (!anyElement && !bytes.isEmpty()))
        throw XMLParcerError(QString::fromLatin1(cutShort));
}

bool MapPushpinDatabase::Save(const MapText &fileName)
{
    if (fileName.Length() == 0)
        return true;

    const QString path = PathOf(fileName);
    const QString oldPath = path + QLatin1String(".old");
    const QString tempPath = path + QLatin1String(".tmp");

    QByteArray out;
    out += "<?xml version=\"1.0\" encoding =\"iso8859-2\"?>\r\n";
    out += "<?xml-stylesheet type=\"text/xsl\" href=\"pushpins.xsl\"?>\r\n";
    out += "<pushpins>\r\n";
    for (const MapPushpinRecord &r : records) {
        const MapPoint point(r.lon, r.lat);
        // A record may name a category the list no longer has (after Clear);
        // it is written with the empty name rather than not at all.
        const char *category = r.category >= 0 && r.category < GetCategoryCount() ? GetCategoryName(r.category) : "";
        out += "<pushpin>\r\n";
        AppendEscapedElement(out, "bitmap", CodePage::fromCp1250(GetCategoryBitmap(r.category).c_str()).toUtf8());
        AppendElement(out, "lat", GeoCoord::FormatLatitude(point).toUtf8());
        AppendElement(out, "lon", GeoCoord::FormatLongitude(point).toUtf8());
        AppendElement(out, "lat_num", QByteArray::number(r.lat));
        AppendElement(out, "lon_num", QByteArray::number(r.lon));
        AppendEscapedElement(out, "text", r.text);
        AppendEscapedElement(out, "comment", r.comment);
        AppendEscapedElement(out, "category", category);
        out += "</pushpin>\r\n";
    }
    out += "</pushpins>\r\n";

    // The new contents go to a temporary file first: a write that fails part
    // way leaves the old file as it was.
    QFile file(tempPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = ToFileBytes(out);
    const bool written = file.write(bytes) == bytes.size();
    const bool flushed = file.flush();
    file.close();
    if (!written || !flushed || file.error() != QFileDevice::NoError) {
        QFile::remove(tempPath);
        return false;
    }
    // A first save has no previous file to keep.
    QFile::remove(oldPath);
    QFile::rename(path, oldPath);
    if (!QFile::rename(tempPath, path)) {
        QFile::rename(oldPath, path);
        QFile::remove(tempPath);
        return false;
    }
    return true;
}

void MapPushpinDatabase::SaveIfModified()
{
    if (!modified || file_name.Length() == 0)
        return;
    const QString question =
        Translate(QStringLiteral("Libmap*ModifiedPuspin*Save"), QStringLiteral("Zmodyfikowano obiekty użytkownika. Zapisać?"));
    if (!Prompt::askYesNo(QString(), question))
        return;
    if (!Save(file_name)) {
        Prompt::message(Prompt::Icon::Error, QString(),
                        Translate(QStringLiteral("Libmap*ModifiedPuspin*SaveError"),
                                  QStringLiteral("Nie można zapisać obiektów użytkownika do pliku %1"))
                            .arg(PathOf(file_name)));
        return;
    }
    modified = false;
}
