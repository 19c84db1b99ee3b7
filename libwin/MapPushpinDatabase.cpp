#include "libwin/MapPushpinDatabase.h"

#include "common/SXMLParcer.h"
#include "common/Translator.h"
#include "libwin/MapPushpinManager.h"
#include "platform/CodePage.h"
#include "platform/Prompt.h"
#include "platform/ReplacedFile.h"
#include "records/GeoCoord.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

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
    return QString::fromUtf8(fileName.c_str(), fileName.Length());
}

// The key under which a file read damaged is remembered.
QString DamagedKey(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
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

// value: UTF-8, already escaped; it goes into the file as ToFileBytes makes it.
void AppendElement(QByteArray &out, const char *name, const QByteArray &value)
{
    out += " <";
    out += name;
    out += '>';
    out += ToFileBytes(value);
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

// The name an element is closed by: the tag's name up to its first blank
// (attributes are not read).
QString ElementName(const QString &tag)
{
    qsizetype end = 0;
    while (end < tag.size() && !tag.at(end).isSpace())
        ++end;
    return tag.left(end);
}

bool SelfClosing(const QString &tag)
{
    return tag.endsWith(QLatin1Char('/'));
}

// Where each record starts: every "<pushpin>" start tag, in any letter case.
QList<qsizetype> RecordStarts(const QByteArray &utf8)
{
    static const QByteArray startTag = QByteArrayLiteral("<pushpin>");
    const QByteArray lower = utf8.toLower(); // a-z only: the offsets stay
    QList<qsizetype> starts;
    for (qsizetype at = lower.indexOf(startTag); at >= 0; at = lower.indexOf(startTag, at + startTag.size()))
        starts.append(at);
    return starts;
}

// Copies the damaged file's bytes beside it (see the header); returns the
// copy's path, empty when none could be made.
QString KeepDamagedCopy(const QString &path, const QByteArray &bytes)
{
    constexpr int kMaxCopies = 100;
    QStringList names;
    for (int n = 1; n <= kMaxCopies; ++n)
        names << path + (n == 1 ? QStringLiteral(".damaged") : QStringLiteral(".damaged-%1").arg(n));
    return ReplacedFile::keepCopy(path, bytes, names);
}

} // namespace

MapPushpinDatabase::MapPushpinDatabase() : categories{MapText()} {}

void MapPushpinDatabase::SetLoadingNotice(std::function<void()> show, std::function<void()> hide)
{
    LoadingNoticeShow() = std::move(show);
    LoadingNoticeHide() = std::move(hide);
}

int MapPushpinDatabase::FileTextBytes(const MapText &text)
{
    const QByteArray bytes = QByteArray(text.c_str(), text.Length()).replace('\r', QByteArray());
    return int(QString::fromUtf8(bytes).toUtf8().size());
}

bool MapPushpinDatabase::FitsFile(const MapText &text)
{
    return FileTextBytes(text) <= kMaxTextBytes;
}

int MapPushpinDatabase::FindRecord(int32_t lon, int32_t lat, const MapText &text, int except) const
{
    int index = 0;
    for (const MapPushpinRecord &r : records) {
        if (index != except && r.lon == lon && r.lat == lat && !MapStrDiffNoCase(r.text, text))
            return index;
        ++index;
    }
    return -1;
}

bool MapPushpinDatabase::Add(const MapPushpinRecord &record)
{
    if (FindRecord(record.lon, record.lat, record.text) >= 0)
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

    // The maps are rebuilt however the reading ends.
    struct Rebuild
    {
        MapPushpinDatabase *db;
        ~Rebuild() { db->RebuildMaps(); }
    } rebuild{this};
    LoadingNotice notice;
    const QString path = PathOf(fileName);
    QByteArray bytes;
    {
        QFile file(path);
        // A file that cannot be opened (none yet, at the first start) holds
        // nothing to read and nothing to keep.
        if (!file.open(QIODevice::ReadOnly)) {
            damaged_reads.remove(DamagedKey(path));
            return;
        }
        bytes = file.readAll();
    }
    // The whole file is taken to UTF-8 first, the push-pin texts' own
    // encoding; numeric references then give their character in it.
    const QByteArray utf8 = (LooksLikeCp1250(bytes) ? CodePage::fromCp1250(bytes) : CodePage::fromLatin2(bytes)).toUtf8();
    if (ReadRecords(utf8)) {
        damaged_reads.remove(DamagedKey(path));
        return;
    }
    const QString copy = KeepDamagedCopy(path, bytes);
    damaged_reads.insert(DamagedKey(path), DamagedRead{copy, bytes});
    if (copy.isEmpty())
        throw XMLParcerError(Translate(QStringLiteral("Libmap*Pushpin*DamagedNoCopy"),
                                       QStringLiteral("Plik obiektów użytkownika %1 jest uszkodzony. Wczytano obiekty "
                                                      "zapisane w całości; kopii pliku nie udało się zachować, więc "
                                                      "nie zostanie on zastąpiony."))
                                 .arg(path));
    throw XMLParcerError(Translate(QStringLiteral("Libmap*Pushpin*Damaged"),
                                   QStringLiteral("Plik obiektów użytkownika %1 jest uszkodzony. Wczytano obiekty "
                                                  "zapisane w całości; kopię pliku zachowano jako %2."))
                             .arg(path, copy));
}

// Adds the records the file holds whole; false when anything in it is
// damaged. What comes before the first record, and after each record's end
// tag, is the file's frame (declarations, <pushpins>): read for its
// balance only.
bool MapPushpinDatabase::ReadRecords(const QByteArray &utf8)
{
    const QList<qsizetype> starts = RecordStarts(utf8);
    QList<QString> outer; // the frame's elements open at this point
    bool whole = true;
    bool anyElement = !starts.isEmpty();
    {
        SXMLParcer frame;
        frame.SetReferenceDecoder(&ReferenceToUtf8);
        frame.SetText(starts.isEmpty() ? utf8 : utf8.left(starts.front()));
        try {
            for (frame.NextTag(); frame.TokenKind != SXMLParcer::EndOfInput; frame.NextTag()) {
                anyElement = true;
                const QString name = ElementName(frame.TagName);
                if (!frame.LastTagComplete())
                    whole = false;
                else if (frame.TokenKind == SXMLParcer::StartTag && !SelfClosing(frame.TagName))
                    outer.append(name);
                else if (frame.TokenKind == SXMLParcer::EndTag && !outer.isEmpty() && outer.back() == name)
                    outer.removeLast();
                else if (frame.TokenKind == SXMLParcer::EndTag)
                    whole = false;
            }
        } catch (const XMLParcerError &) {
            whole = false;
        }
    }
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const qsizetype end = i + 1 < starts.size() ? starts[i + 1] : utf8.size();
        if (!ReadRecord(utf8.mid(starts[i], end - starts[i]), outer))
            whole = false;
    }
    // A file without a single element (an empty one included: the writer
    // always writes its frame) is no push-pin file as saved.
    return whole && outer.isEmpty() && anyElement;
}

// One record: from its <pushpin> start tag up to the next one (or the end of
// the file). Adds the record when it is kept (see the header); false when
// anything from its start tag on is damaged.
bool MapPushpinDatabase::ReadRecord(const QByteArray &utf8, QList<QString> &outer)
{
    MapPushpinRecord record;
    MapText bitmap;
    QByteArray category;
    bool hasCategory = false;

    QList<QString> open;     // the record's elements open at this point
    QByteArray pendingText;  // the text after the last start tag
    bool justOpened = false; // the last step was the start tag of open.back()
    bool faulty = false;     // something in the record before this point is damaged
    bool kept = false;       // the record's last field is whole: kept whatever follows
    bool closed = false;     // its end tag came
    bool whole = true;

    const auto applyField = [&](const QString &name, const QByteArray &text) {
        if (name == QLatin1String("LAT")) {
            int value = record.lat;
            GeoCoord::ParseDegrees(QString::fromUtf8(text), value);
            record.lat = value;
        } else if (name == QLatin1String("LON")) {
            int value = record.lon;
            GeoCoord::ParseDegrees(QString::fromUtf8(text), value);
            record.lon = value;
        } else if (name == QLatin1String("LAT_NUM")) {
            record.lat = ReadDecimal(text);
        } else if (name == QLatin1String("LON_NUM")) {
            record.lon = ReadDecimal(text);
        } else if (name == QLatin1String("TEXT")) {
            record.text = ToMapText(text);
        } else if (name == QLatin1String("COMMENT")) {
            record.comment = ToMapText(text);
        } else if (name == QLatin1String("BITMAP")) {
            bitmap = ToMapText(text);
        } else if (name == QLatin1String("CATEGORY")) {
            category = text;
            hasCategory = true;
            if (!faulty)
                kept = true;
        }
    };
    const auto isField = [](const QString &name) {
        static const char *const fields[] = {"LAT", "LON", "LAT_NUM", "LON_NUM", "TEXT", "COMMENT", "BITMAP", "CATEGORY"};
        for (const char *f : fields)
            if (name == QLatin1String(f))
                return true;
        return false;
    };

    SXMLParcer parser;
    parser.SetReferenceDecoder(&ReferenceToUtf8);
    parser.SetText(utf8);
    try {
        parser.NextTag(); // the <pushpin> the record starts with
        for (parser.NextTag(); parser.TokenKind != SXMLParcer::EndOfInput; parser.NextTag()) {
            const QString name = ElementName(parser.TagName);
            const bool start = parser.TokenKind == SXMLParcer::StartTag;
            if (!parser.LastTagComplete()) {
                // The input ends inside this tag: after the record's end
                // tag only the frame is damaged.
                whole = false;
                faulty = faulty || !closed;
                break;
            }
            if (closed) {
                // After the record: the frame (</pushpins>) or stray tags.
                if (start && !SelfClosing(parser.TagName))
                    outer.append(name);
                else if (!start && !outer.isEmpty() && outer.back() == name)
                    outer.removeLast();
                else if (!start)
                    whole = false;
                continue;
            }
            if (start) {
                if (SelfClosing(parser.TagName)) {
                    justOpened = false;
                    continue;
                }
                if (justOpened && isField(open.back()))
                    faulty = true; // a field's text ends at a tag that is not its end
                open.append(name);
                pendingText = parser.TagTextBytes();
                justOpened = true;
                continue;
            }
            if (open.isEmpty() && name == QLatin1String("PUSHPIN")) {
                closed = true;
                continue;
            }
            if (open.isEmpty() || open.back() != name) {
                faulty = true; // an end tag of an element not open here
                if (name == QLatin1String("PUSHPIN")) {
                    closed = true;
                    open.clear();
                }
                justOpened = false;
                continue;
            }
            if (justOpened)
                applyField(name, pendingText);
            else if (isField(name))
                faulty = true; // a field holding elements
            open.removeLast();
            justOpened = false;
        }
    } catch (const XMLParcerError &) {
        faulty = faulty || !closed;
        whole = false;
    }
    if (!closed || faulty || !open.isEmpty())
        whole = false;
    if (kept || (closed && !faulty && open.isEmpty())) {
        if (hasCategory)
            record.category = GetCategoryIndex(ToMapText(category));
        Add(record);
        // Also for a duplicate: the last record of a category names its
        // bitmap, an empty one included.
        SetCategoryBitmap(record.category, bitmap);
    }
    return whole;
}

bool MapPushpinDatabase::Save(const MapText &fileName)
{
    if (fileName.Length() == 0)
        return true;

    // A record whose text the reader would not take back whole is not
    // written: the next Load would stop at it.
    const auto categoryName = [this](int category) {
        // A record may name a category the list no longer has (after
        // Clear); it is written with the empty name rather than not at all.
        return category >= 0 && category < GetCategoryCount() ? MapText(GetCategoryName(category)) : MapText();
    };
    for (const MapPushpinRecord &r : records)
        if (!FitsFile(r.text) || !FitsFile(r.comment) || !FitsFile(categoryName(r.category))
            || !FitsFile(GetCategoryBitmap(r.category)))
            return false;

    const QString path = PathOf(fileName);
    // After a damaged read the file's bytes are in their copy; without a
    // copy the file is not replaced.
    const auto damaged = damaged_reads.constFind(DamagedKey(path));
    const bool readDamaged = damaged != damaged_reads.constEnd();
    if (readDamaged && damaged->copy.isEmpty())
        return false;

    QByteArray out;
    out += "<?xml version=\"1.0\" encoding =\"iso8859-2\"?>\r\n";
    out += "<?xml-stylesheet type=\"text/xsl\" href=\"pushpins.xsl\"?>\r\n";
    out += "<pushpins>\r\n";
    for (const MapPushpinRecord &r : records) {
        const MapPoint point(r.lon, r.lat);
        out += "<pushpin>\r\n";
        AppendEscapedElement(out, "bitmap", GetCategoryBitmap(r.category));
        AppendElement(out, "lat", GeoCoord::FormatLatitude(point).toUtf8());
        AppendElement(out, "lon", GeoCoord::FormatLongitude(point).toUtf8());
        AppendElement(out, "lat_num", QByteArray::number(r.lat));
        AppendElement(out, "lon_num", QByteArray::number(r.lon));
        AppendEscapedElement(out, "text", r.text);
        AppendEscapedElement(out, "comment", r.comment);
        AppendEscapedElement(out, "category", categoryName(r.category));
        out += "</pushpin>\r\n";
    }
    out += "</pushpins>\r\n";

    // The file stays as it was until the new one is whole on disk. What
    // stands at the name then goes to ".old": after a whole read (or none)
    // always, and after a damaged read when it is no longer the file read
    // (restored by hand, saved by another instance), the damaged bytes
    // being in their copy and ".old" the last good file. An empty file
    // holds nothing worth the earlier ".old".
    ReplacedFile file(path, ReplacedFile::NewFile::Private);
    if (readDamaged)
        file.keepReplacedUnlessItHoldsAny(QStringLiteral(".old"), {damaged->bytes, QByteArray()});
    else
        file.keepReplacedUnlessItHolds(QStringLiteral(".old"), QByteArray());
    if (!file.open() || file.write(out) != out.size() || !file.commit())
        return false;
    damaged_reads.remove(DamagedKey(path));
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
