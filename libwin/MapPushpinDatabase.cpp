#include "libwin/MapPushpinDatabase.h"

#include "common/FileFailure.h"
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
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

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

// The key under which what was read from a file or written to it is
// remembered.
QString BaseKey(const QString &path)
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

// The file's code page. Its declaration says ISO 8859-2, but the older
// client, which shares the file, writes and reads its code page 1250 bytes
// under it, byte for byte: so this program writes code page 1250 too, and
// the older client reads every text as this program wrote it. A character
// code page 1250 lacks ("ė", "→", Cyrillic, ...) goes into a text as a
// numeric character reference, which this program reads back whole (the
// older client, which takes the low eight bits of a reference, cannot).
//
// The reader tells the two code pages apart by the bytes they place apart
// (LooksLikeCp1250). A file holding a byte from 0x80 to 0x9F, 0xA5 or 0xB9
// is code page 1250 for certain; code page 1250 places "ą", "Ą", "ś", "Ś",
// "ź", "Ź" there, so most Polish files tell. A file without them reads alike
// either way but for the signs at the bytes where ISO 8859-2 has its own
// letters ("±" is "ą" there, "¦" is "Ś", ...): in a file this program writes
// without a telling byte those signs of a text are written as references,
// so that no text reads back as another.

// Bytes at which code page 1250 and ISO 8859-2 hold different characters,
// and which code page 1250 alone writes for one of its letters or signs: a
// file holding one is code page 1250.
bool TellsCp1250(uchar byte)
{
    return (byte >= 0x80 && byte <= 0x9F) || byte == 0xA5 || byte == 0xB9;
}

// Bytes at which the two code pages differ and which tell nothing alone:
// the reader takes a file without a telling byte as ISO 8859-2.
bool Ambiguous(uchar byte)
{
    if (byte < 0xA0 || TellsCp1250(byte))
        return false;
    const char b = char(byte);
    return CodePage::fromCp1250(QByteArrayView(&b, 1)) != CodePage::fromLatin2(QByteArrayView(&b, 1));
}

// A file's bytes of the UTF-8 text of a whole file (see above). A text's
// characters are the code page 1250 byte or a numeric reference; in markup
// (comments, instructions, CDATA, tags), where no reader decodes a
// reference, always the byte: what stands there came from a file read, in
// one of the two code pages, whose characters code page 1250 holds all.
QByteArray ToFileBytes(const QByteArray &utf8)
{
    static const QHash<char32_t, char> cp1250 = [] {
        QHash<char32_t, char> t;
        for (int b = 0x80; b < 0x100; ++b) {
            const char byte = char(b);
            t.insert(CodePage::fromCp1250(QByteArrayView(&byte, 1)).at(0).unicode(), byte);
        }
        return t;
    }();
    const QList<uint> text = QString::fromUtf8(utf8).toUcs4();
    const auto encode = [&text](bool ambiguousAsReferences, bool *tells, bool *ambiguous) {
        QByteArray out;
        out.reserve(text.size() + text.size() / 8);
        // Where markup ends, while in it: "-->", "?>", "]]>", ">".
        const char *markupEnd = nullptr;
        const auto startsWith = [&text](qsizetype at, const char *ascii) {
            for (qsizetype i = 0; ascii[i]; ++i)
                if (at + i >= text.size() || text[at + i] != uint(uchar(ascii[i])))
                    return false;
            return true;
        };
        qsizetype i = 0;
        // Copies ASCII markup from i on; the next character is the one after.
        const auto copy = [&out, &i](const char *ascii) {
            out += ascii;
            i += qsizetype(std::strlen(ascii)) - 1;
        };
        for (; i < text.size(); ++i) {
            const char32_t c = text[i];
            if (!markupEnd && c == '<') {
                static const std::pair<const char *, const char *> kinds[] = {
                    {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}, {"<", ">"}};
                for (const auto &[open, close] : kinds)
                    if (startsWith(i, open)) {
                        markupEnd = close;
                        copy(open);
                        break;
                    }
                continue;
            }
            if (markupEnd && startsWith(i, markupEnd)) {
                copy(markupEnd);
                markupEnd = nullptr;
                continue;
            }
            if (c < 0x80) {
                out += char(c);
                continue;
            }
            const auto it = cp1250.constFind(c);
            if (it != cp1250.constEnd()) {
                const uchar byte = uchar(it.value());
                const bool vague = Ambiguous(byte);
                if (markupEnd || !vague || !ambiguousAsReferences) {
                    out += char(byte);
                    *tells = *tells || TellsCp1250(byte);
                    *ambiguous = *ambiguous || vague;
                    continue;
                }
            }
            out += "&#" + QByteArray::number(uint(c)) + ';';
        }
        return out;
    };
    bool tells = false, ambiguous = false;
    const QByteArray bytes = encode(false, &tells, &ambiguous);
    if (tells || !ambiguous)
        return bytes;
    tells = ambiguous = false;
    return encode(true, &tells, &ambiguous);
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

// Which code page a file's bytes are in (see above): code page 1250 when a
// byte tells it; in a file without one, the letters the two code pages place
// apart tell: a file whose Polish letters are mostly at the code page 1250
// places is read as code page 1250, any other as ISO 8859-2.
bool LooksLikeCp1250(const QByteArray &file)
{
    int cp1250 = 0, latin2 = 0;
    for (const char c : file) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 && byte <= 0x9F)
            return true;
        switch (byte) {
        case 0xA5: case 0xB9: ++cp1250; break;
        case 0xA1: case 0xA6: case 0xAC: case 0xB1: case 0xB6: case 0xBC: ++latin2; break;
        default: break;
        }
    }
    return cp1250 > latin2;
}

// The whole file taken to UTF-8, the push-pin texts' own encoding; numeric
// references then give their character in it.
QByteArray FileToUtf8(const QByteArray &bytes)
{
    return (LooksLikeCp1250(bytes) ? CodePage::fromCp1250(bytes) : CodePage::fromLatin2(bytes)).toUtf8();
}

// A text as the file gives it back: without the carriage returns the
// writer drops, a byte that is no UTF-8 as the replacement character.
QByteArray Written(const char *text)
{
    return QString::fromUtf8(QByteArray(text).replace('\r', QByteArray())).toUtf8();
}

// a-z folded to A-Z, as MapStrDiffNoCase compares.
QByteArray FoldAZ(QByteArray text)
{
    for (char &c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

QByteArray Escaped(const QByteArray &text)
{
    QByteArray out;
    AppendEscaped(out, text.constData());
    return out;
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

// One tag of a text as SXMLParcer steps through it, with its place.
struct ScannedTag
{
    enum Kind { Start, End, Other } kind = Other; // Other: a declaration, instruction or comment
    qsizetype begin = 0; // its '<'
    qsizetype end = 0;   // after its '>' (the text's end when it has none)
    QString name;        // upper-cased, up to its first blank
    bool selfClosing = false;
};

// The tags of a text in the reader's terms: each '<' begins a tag that ends
// at the next '>'; "<?" and "<!" begin one the reader passes over.
QList<ScannedTag> ScanTags(const QByteArray &utf8)
{
    QList<ScannedTag> tags;
    const qsizetype n = utf8.size();
    for (qsizetype i = utf8.indexOf('<'); i >= 0;) {
        ScannedTag tag;
        tag.begin = i;
        const qsizetype close = utf8.indexOf('>', i + 1);
        tag.end = close < 0 ? n : close + 1;
        const char next = i + 1 < n ? utf8.at(i + 1) : '\0';
        if (next != '?' && next != '!') {
            const bool endTag = next == '/';
            tag.kind = endTag ? ScannedTag::End : ScannedTag::Start;
            const qsizetype from = i + (endTag ? 2 : 1);
            const qsizetype to = close < 0 ? n : close;
            // Names and attributes in ASCII, as files hold them, are taken
            // apart byte by byte; any other goes the reader's way.
            qsizetype blank = from;
            bool ascii = true;
            for (; blank < to && ascii; ++blank) {
                const uchar c = uchar(utf8.at(blank));
                ascii = c < 0x80;
                if (c == ' ' || (c >= '\t' && c <= '\r'))
                    break;
            }
            if (ascii) {
                tag.name = QString::fromLatin1(FoldAZ(utf8.mid(from, blank - from)));
                tag.selfClosing = to > from && utf8.at(to - 1) == '/';
            } else {
                const QString upper = QString::fromUtf8(FoldAZ(utf8.mid(from, to - from)));
                tag.name = ElementName(upper);
                tag.selfClosing = SelfClosing(upper);
            }
        }
        tags.append(tag);
        i = close < 0 ? -1 : utf8.indexOf('<', close + 1);
    }
    return tags;
}

const char *const kFieldNames[] = {"LAT", "LON", "LAT_NUM", "LON_NUM", "TEXT", "COMMENT", "BITMAP", "CATEGORY"};

bool IsField(const QString &name)
{
    for (const char *f : kFieldNames)
        if (name == QLatin1String(f))
            return true;
    return false;
}

// A field element whose start tag is followed at once by its end tag: the
// reader takes the text between them.
struct FieldAt
{
    QString name;
    qsizetype begin = 0, contentBegin = 0, contentEnd = 0, end = 0;
};

QList<FieldAt> FieldsOf(const QList<ScannedTag> &tags)
{
    QList<FieldAt> fields;
    for (qsizetype i = 0; i + 1 < tags.size(); ++i) {
        const ScannedTag &open = tags.at(i), &close = tags.at(i + 1);
        if (open.kind == ScannedTag::Start && !open.selfClosing && IsField(open.name) && close.kind == ScannedTag::End
            && close.name == open.name)
            fields.append({open.name, open.begin, open.end, close.begin, close.end});
    }
    return fields;
}

// What a record element holds beyond the fields it is read for (elements,
// attributes and comments of other programs), for telling two records
// apart: the element without its own tags, its field elements and the
// blanks between them.
QByteArray ExtrasOf(const QByteArray &xml, const QList<ScannedTag> &tags)
{
    QByteArray out;
    qsizetype at = tags.isEmpty() ? 0 : tags.front().end;
    const qsizetype stop = tags.size() > 1 ? tags.back().begin : xml.size();
    for (const FieldAt &f : FieldsOf(tags)) {
        out += xml.mid(at, f.begin - at).trimmed();
        at = f.end;
    }
    if (at < stop)
        out += xml.mid(at, stop - at).trimmed();
    return out;
}

} // namespace

// What the push-pin file held for one record: its element as it stood, and
// what the reader took from it.
struct MapPushpinSource
{
    // The fields as a file gives them back (Written; the category name as
    // given, compared ignoring the case of a-z).
    struct Fields
    {
        int32_t lon = 0, lat = 0;
        QByteArray text, comment, category, bitmap;
    };
    QByteArray xml;    // "<pushpin>" to "</pushpin>", in UTF-8, references as they stood
    Fields read;
    QByteArray extras; // ExtrasOf(xml, its tags)
};

namespace {

bool SameFields(const MapPushpinSource::Fields &a, const MapPushpinSource::Fields &b)
{
    return a.lon == b.lon && a.lat == b.lat && a.text == b.text && a.comment == b.comment
        && FoldAZ(a.category) == FoldAZ(b.category) && a.bitmap == b.bitmap;
}

// One record as the reader takes it from the file, before it enters a
// database.
struct FilePin
{
    MapPushpinRecord record; // its category is set on entering; its source when read whole
    bool hasCategory = false;
    QByteArray category;     // UTF-8
    MapText bitmap;
    QByteArray after;        // what follows its end tag up to the next record (a whole file's)
};

MapPushpinSource::Fields FieldsRead(const FilePin &pin)
{
    return {pin.record.lon,
            pin.record.lat,
            Written(pin.record.text),
            Written(pin.record.comment),
            pin.hasCategory ? Written(pin.category.constData()) : QByteArray(),
            Written(pin.bitmap)};
}

// One record: from its <pushpin> start tag up to the next one (or the end
// of the file).
struct RecordRead
{
    bool kept = false;  // taken (see the header)
    bool sound = false; // its element is whole: closed, nothing in it damaged
    bool whole = true;  // nothing from its start tag on is damaged
    FilePin pin;
};

RecordRead ReadRecord(const QByteArray &utf8, QList<QString> &outer)
{
    RecordRead out;
    MapPushpinRecord &record = out.pin.record;
    MapText &bitmap = out.pin.bitmap;
    QByteArray &category = out.pin.category;
    bool &hasCategory = out.pin.hasCategory;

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
                if (justOpened && IsField(open.back()))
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
            else if (IsField(name))
                faulty = true; // a field holding elements
            open.removeLast();
            justOpened = false;
        }
    } catch (const XMLParcerError &) {
        faulty = faulty || !closed;
        whole = false;
    }
    out.sound = closed && !faulty && open.isEmpty();
    out.whole = whole && out.sound;
    out.kept = kept || out.sound;
    return out;
}

// The tags of a sound record's element: up to its first </pushpin> (the one
// the reader closed it with).
QList<ScannedTag> RecordTags(const QByteArray &chunk)
{
    QList<ScannedTag> tags = ScanTags(chunk);
    for (qsizetype i = 1; i < tags.size(); ++i)
        if (tags.at(i).kind == ScannedTag::End && tags.at(i).name == QLatin1String("PUSHPIN")) {
            tags.resize(i + 1);
            break;
        }
    return tags;
}

} // namespace

// A push-pin file as read: the records it holds whole and, for a whole
// file, what stands around them (UTF-8, references as they stood).
struct MapPushpinDatabase::FileImage
{
    bool whole = true;   // every record and the frame around them read whole
    QList<FilePin> pins; // the records taken, in file order, duplicates included
    QByteArray head;     // before the first record (or before the tail when there is none)
    QByteArray tail;     // from the end tag that closes what holds the records on
    bool framed = true;  // head and tail can hold records between them
};

namespace {

using FileImage = MapPushpinDatabase::FileImage;

// Reads a push-pin file's bytes. What comes before the first record, and
// after each record's end tag, is the file's frame (declarations,
// <pushpins>): read for its balance, and kept as it stands.
std::shared_ptr<const FileImage> ReadFileImage(const QByteArray &bytes)
{
    auto image = std::make_shared<FileImage>();
    const QByteArray utf8 = FileToUtf8(bytes);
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
        const QByteArray chunk = utf8.mid(starts[i], end - starts[i]);
        RecordRead read = ReadRecord(chunk, outer);
        if (!read.whole)
            whole = false;
        if (!read.kept)
            continue;
        if (read.sound) {
            const QList<ScannedTag> tags = RecordTags(chunk);
            const qsizetype recordEnd = tags.isEmpty() ? chunk.size() : tags.back().end;
            auto source = std::make_shared<MapPushpinSource>();
            source->xml = chunk.left(recordEnd);
            source->read = FieldsRead(read.pin);
            source->extras = ExtrasOf(source->xml, tags);
            read.pin.record.source = std::move(source);
            read.pin.after = chunk.mid(recordEnd);
        }
        image->pins.append(read.pin);
    }
    // A file without a single element (an empty one included: the writer
    // always writes its frame) is no push-pin file as saved.
    image->whole = whole && outer.isEmpty() && anyElement;
    if (!image->whole) {
        // Its frame is not written back: the damaged bytes are in their copy.
        for (FilePin &pin : image->pins)
            pin.after.clear();
        return image;
    }
    // The tail: where new records cannot go, from the first end tag after
    // the last record that closes an element opened before it (</pushpins>).
    const QByteArray &last = image->pins.isEmpty() ? utf8 : image->pins.back().after;
    qsizetype tailAt = last.size();
    QList<QString> open;
    for (const ScannedTag &tag : ScanTags(last)) {
        if (tag.kind == ScannedTag::Start && !tag.selfClosing) {
            open.append(tag.name);
        } else if (tag.kind == ScannedTag::End) {
            if (image->pins.isEmpty() ? open.size() == 1 : open.isEmpty() || open.back() != tag.name) {
                tailAt = tag.begin;
                break;
            }
            if (!open.isEmpty())
                open.removeLast();
        }
    }
    if (image->pins.isEmpty()) {
        // Without a record and without an end tag that closes what would
        // hold them (a root written "<pushpins/>"), there is no place for
        // records: the file is written in the writer's own frame.
        image->framed = tailAt < last.size();
        image->head = utf8.left(tailAt);
        image->tail = utf8.mid(tailAt);
    } else {
        image->head = utf8.left(starts.front());
        image->tail = image->pins.back().after.mid(tailAt);
        image->pins.back().after.truncate(tailAt);
    }
    return image;
}

// Copies a file's bytes beside it under the first free of name + suffix,
// name + suffix + "-2", ... "-100" (see the header); returns the copy's
// path, empty when none could be made.
QString KeepCopyBeside(const QString &path, const QByteArray &bytes, const QString &suffix)
{
    constexpr int kMaxCopies = 100;
    QStringList names;
    for (int n = 1; n <= kMaxCopies; ++n)
        names << path + suffix + (n == 1 ? QString() : QStringLiteral("-%1").arg(n));
    return ReplacedFile::keepCopy(path, bytes, names);
}

QString KeepDamagedCopy(const QString &path, const QByteArray &bytes)
{
    return KeepCopyBeside(path, bytes, QStringLiteral(".damaged"));
}

// ---------------------------------------------------------------- writing

// One field's element on a line of its own, as the writer lays it out.
void AppendLine(QByteArray &xml, const char *name, const QByteArray &value)
{
    xml += " <";
    xml += name;
    xml += '>';
    xml += value;
    xml += "</";
    xml += name;
    xml += ">\r\n";
}

QByteArray LatitudeText(const MapPushpinSource::Fields &f)
{
    return GeoCoord::FormatLatitude(MapPoint(f.lon, f.lat)).toUtf8();
}

QByteArray LongitudeText(const MapPushpinSource::Fields &f)
{
    return GeoCoord::FormatLongitude(MapPoint(f.lon, f.lat)).toUtf8();
}

// A record element in the writer's layout (UTF-8; ToFileBytes makes the
// file's bytes of it).
QByteArray FreshRecordXml(const MapPushpinSource::Fields &f)
{
    QByteArray xml = "<pushpin>\r\n";
    AppendLine(xml, "bitmap", Escaped(f.bitmap));
    AppendLine(xml, "lat", LatitudeText(f));
    AppendLine(xml, "lon", LongitudeText(f));
    AppendLine(xml, "lat_num", QByteArray::number(f.lat));
    AppendLine(xml, "lon_num", QByteArray::number(f.lon));
    AppendLine(xml, "text", Escaped(f.text));
    AppendLine(xml, "comment", Escaped(f.comment));
    AppendLine(xml, "category", Escaped(f.category));
    xml += "</pushpin>";
    return xml;
}

// The fields a record element read back gives, when the reader takes it
// whole.
std::optional<MapPushpinSource::Fields> FieldsReadBack(const QByteArray &xml)
{
    QList<QString> outer;
    const RecordRead read = ReadRecord(xml, outer);
    if (!read.sound)
        return std::nullopt;
    return FieldsRead(read.pin);
}

// The element the record was read from, with the texts of the fields that
// changed since replaced in each of their elements (or, for a field it
// lacks, or with `addAlways`, its element added before its end tag, where
// the reader takes it last), everything else as it stood; empty when the
// reader would not give the fields back from that.
QByteArray PatchedRecordXml(const MapPushpinSource &source, const MapPushpinSource::Fields &now, bool addAlways)
{
    const QByteArray &xml = source.xml;
    const QList<ScannedTag> tags = ScanTags(xml);
    if (tags.size() < 2)
        return QByteArray();
    const QList<FieldAt> fields = FieldsOf(tags);
    struct Edit
    {
        qsizetype begin, end;
        QByteArray text;
    };
    QList<Edit> edits;
    QByteArray added;
    const auto lastOf = [&fields](const QString &name) -> const FieldAt * {
        for (qsizetype i = fields.size(); i-- > 0;)
            if (fields.at(i).name == name)
                return &fields.at(i);
        return nullptr;
    };
    const MapPushpinSource::Fields &read = source.read;
    const auto set = [&](const char *lower, const QByteArray &value) {
        const QString name = QString::fromLatin1(lower).toUpper();
        for (const FieldAt &f : fields)
            if (f.name == name)
                edits.append({f.contentBegin, f.contentEnd, value});
        if (addAlways || !lastOf(name))
            AppendLine(added, lower, value);
    };
    if (now.bitmap != read.bitmap)
        set("bitmap", Escaped(now.bitmap));
    if (now.lon != read.lon || now.lat != read.lat) {
        // Every coordinate element says the new place; a number comes last,
        // as the texts read back at most their whole degrees.
        for (const FieldAt &f : fields) {
            if (f.name == QLatin1String("LAT"))
                edits.append({f.contentBegin, f.contentEnd, LatitudeText(now)});
            else if (f.name == QLatin1String("LON"))
                edits.append({f.contentBegin, f.contentEnd, LongitudeText(now)});
            else if (f.name == QLatin1String("LAT_NUM"))
                edits.append({f.contentBegin, f.contentEnd, QByteArray::number(now.lat)});
            else if (f.name == QLatin1String("LON_NUM"))
                edits.append({f.contentBegin, f.contentEnd, QByteArray::number(now.lon)});
        }
        const auto lastNumber = [&](const char *text, const char *number) {
            const FieldAt *a = lastOf(QLatin1String(text)), *b = lastOf(QLatin1String(number));
            return b && (!a || a->begin < b->begin);
        };
        if (addAlways || !lastNumber("LAT", "LAT_NUM"))
            AppendLine(added, "lat_num", QByteArray::number(now.lat));
        if (addAlways || !lastNumber("LON", "LON_NUM"))
            AppendLine(added, "lon_num", QByteArray::number(now.lon));
    }
    if (now.text != read.text)
        set("text", Escaped(now.text));
    if (now.comment != read.comment)
        set("comment", Escaped(now.comment));
    if (FoldAZ(now.category) != FoldAZ(read.category))
        set("category", Escaped(now.category));

    std::sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) { return a.begin > b.begin; });
    QByteArray patched = xml;
    patched.insert(tags.back().begin, added);
    for (const Edit &e : edits)
        patched.replace(e.begin, e.end - e.begin, e.text);
    const std::optional<MapPushpinSource::Fields> back = FieldsReadBack(patched);
    if (!back || !SameFields(*back, now))
        return QByteArray();
    return patched;
}

// ---------------------------------------------------------------- merging

// A record on one side of a save, with its category's name.
struct SidePin
{
    MapPushpinRecord record;
    QByteArray category; // Written
};

// The records and category bitmaps of one side of a save: this database,
// the file as last read or written, the file on disk now.
struct Side
{
    QList<SidePin> pins;
    QHash<QByteArray, qsizetype> byKey;    // the first record of each key (PinKey)
    QHash<QByteArray, QByteArray> bitmaps; // by category name folded: its bitmap name (Written)
    // The first record read from each element of a file: a record moved or
    // renamed since still stands for the element it was read from.
    QHash<const MapPushpinSource *, qsizetype> bySource;

    const SidePin *find(const QByteArray &key) const
    {
        const auto it = byKey.constFind(key);
        return it == byKey.constEnd() ? nullptr : &pins.at(*it);
    }
    const SidePin *findSource(const MapPushpinSource *source) const
    {
        const auto it = source ? bySource.constFind(source) : bySource.constEnd();
        return it == bySource.constEnd() ? nullptr : &pins.at(*it);
    }
};

// Records Add takes for the same: the same position, texts equal ignoring
// the case of a-z.
QByteArray PinKey(const MapPushpinRecord &r)
{
    return QByteArray::number(r.lon) + ',' + QByteArray::number(r.lat) + ',' + FoldAZ(Written(r.text));
}

// The same key as Add compares (FindRecord): the text up to its first NUL,
// a-z folded, as MapStrDiffNoCase compares it.
QByteArray AddKey(const MapPushpinRecord &r)
{
    return QByteArray::number(r.lon) + ',' + QByteArray::number(r.lat) + ',' + FoldAZ(QByteArray(r.text.c_str()));
}

// The whole record alike: position, texts, category, the parts of other
// programs.
bool SameRecord(const SidePin *a, const SidePin *b)
{
    if (!a || !b)
        return a == b;
    const MapPushpinRecord &x = a->record, &y = b->record;
    const QByteArray none;
    return x.lon == y.lon && x.lat == y.lat && Written(x.text) == Written(y.text)
        && Written(x.comment) == Written(y.comment) && FoldAZ(a->category) == FoldAZ(b->category)
        && (x.source ? x.source->extras : none) == (y.source ? y.source->extras : none);
}

// A category name as MapStrDiffNoCase compares it: up to its first NUL, a-z
// folded.
QByteArray CategoryKey(const char *name)
{
    return FoldAZ(QByteArray(name));
}

// The category names of a database by index and by name, so that a save or
// a read looks each up once instead of walking the list for every record
// (a file may hold thousands of records and of categories).
class CategoryTable
{
public:
    explicit CategoryTable(const MapPushpinDatabase &db)
    {
        for (const MapText &name : db.categories) {
            const int index = int(m_names.size());
            m_names.push_back(name.c_str());
            const QByteArray key = CategoryKey(name.c_str());
            if (!m_byName.contains(key))
                m_byName.insert(key, index);
        }
    }
    // The name at an index (Written); empty outside the list.
    QByteArray name(int category) const
    {
        return category >= 0 && category < int(m_names.size()) ? Written(m_names[size_t(category)]) : QByteArray();
    }
    // Index of the first category named so (GetCategoryIndex's rule); -1
    // when there is none.
    int find(const QByteArray &name) const { return m_byName.value(CategoryKey(name.constData()), -1); }
    // The same, appending an unknown name to the database as
    // GetCategoryIndex does.
    int findOrAdd(MapPushpinDatabase &db, const QByteArray &name)
    {
        const int found = find(name);
        if (found >= 0)
            return found;
        const int index = db.GetCategoryCount();
        db.categories.push_back(ToMapText(name));
        m_names.push_back(db.categories.back().c_str());
        m_byName.insert(CategoryKey(name.constData()), index);
        return index;
    }

private:
    std::vector<const char *> m_names; // the database's own texts
    QHash<QByteArray, int> m_byName;
};

Side SideOf(const MapPushpinDatabase &db)
{
    Side side;
    const CategoryTable categories(db);
    side.pins.reserve(qsizetype(db.records.size()));
    for (const MapPushpinRecord &r : db.records)
        side.pins.append({r, categories.name(r.category)});
    // The first of each key: Add keeps no second, a file read gives none.
    for (qsizetype i = side.pins.size(); i-- > 0;) {
        side.byKey.insert(PinKey(side.pins.at(i).record), i);
        if (const MapPushpinSource *source = side.pins.at(i).record.source.get())
            side.bySource.insert(source, i);
    }
    int c = 0;
    for (const MapText &category : db.categories) {
        const QByteArray name = FoldAZ(Written(category.c_str()));
        if (!side.bitmaps.contains(name))
            side.bitmaps.insert(name, Written(db.GetCategoryBitmap(c)));
        ++c;
    }
    return side;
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
        // nothing to read and nothing to keep; a save finds whatever another
        // program puts there meanwhile.
        if (!file.open(QIODevice::ReadOnly)) {
            bases.insert(BaseKey(path), FileBase());
            return;
        }
        bytes = file.readAll();
    }
    const std::shared_ptr<const FileImage> image = ReadFileImage(bytes);
    TakeRecords(*image);
    FileBase base;
    base.exists = true;
    base.bytes = bytes;
    base.image = image;
    if (image->whole) {
        bases.insert(BaseKey(path), base);
        return;
    }
    const QString copy = KeepDamagedCopy(path, bytes);
    base.damaged = true;
    base.copy = copy;
    bases.insert(BaseKey(path), base);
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

void MapPushpinDatabase::TakeRecords(const FileImage &image)
{
    // Add's rule and GetCategoryIndex's through one look-up each, so that a
    // file is read in time in proportion to its size.
    CategoryTable categoryTable(*this);
    QHash<QByteArray, MapList<MapPushpinRecord>::iterator> held;
    held.reserve(qsizetype(records.size()) + image.pins.size());
    for (auto it = records.begin(); it != records.end(); ++it) {
        const QByteArray key = AddKey(*it);
        if (!held.contains(key))
            held.insert(key, it);
    }
    for (const FilePin &pin : image.pins) {
        MapPushpinRecord record = pin.record;
        if (pin.hasCategory)
            record.category = categoryTable.findOrAdd(*this, pin.category);
        const QByteArray key = AddKey(record);
        const auto found = held.constFind(key);
        if (found == held.constEnd()) {
            records.push_back(record);
            held.insert(key, std::prev(records.end()));
        } else if (record.source) {
            // The same record read again stands for this file's element
            // from now on, so that a save puts back what followed it.
            MapPushpinRecord &kept = *found.value();
            const SidePin mine{kept, categoryTable.name(kept.category)};
            const SidePin read{record, categoryTable.name(record.category)};
            if (SameRecord(&mine, &read))
                kept.source = record.source;
        }
        // Also for a duplicate: the last record of a category names its
        // bitmap, an empty one included.
        SetCategoryBitmap(record.category, pin.bitmap);
    }
}

namespace {

// What a save writes and, once written, does to the database: each record
// to write, this database's own (by its index) or one another program
// saved; the category bitmap names taken in; what to tell.
struct SavePlan
{
    struct Item
    {
        int ours = -1;                   // this database's record at that index (-1: none)
        std::optional<SidePin> theirs;   // in its place, or after the list
        std::shared_ptr<const MapPushpinSource> source; // the element to write it from
    };
    QList<Item> items;
    QHash<QByteArray, QByteArray> bitmaps; // by category name folded
    bool listChanged = false;
    int added = 0, removed = 0, changed = 0, bitmapsTaken = 0;
    int keptChanged = 0; // changed here, deleted there: kept
    int keptTheirs = 0;  // deleted here, changed there: kept
    int conflicts = 0;   // changed on both sides: this program's kept
};

// Takes in what the other program changed in the file since the base
// (three-way, by whole record, see the header). Without theirs, the list
// as it is. A damaged file removes nothing: a record it lacks may be one
// the damage took.
//
// A record is known by its key (PinKey), and a record of this database
// read from the base file also by the element it was read from: moved or
// renamed here, it is still that record of the base, so that the other
// program's change to it meets this one's (both kept in one version, the
// other's in the copy beside the file) and its deletion there is told,
// instead of the record standing twice or its deletion passing unseen. The
// other program's own moves and renames have no such trace in its file:
// they read as a deletion and an addition.
SavePlan PlanSave(const MapPushpinDatabase &db, const Side &ours, const Side *base, const Side *theirs, bool theirsWhole)
{
    SavePlan plan;
    // The keys of the other program's records that a record moved or
    // renamed here stands for.
    QSet<QByteArray> claimed;
    QSet<const SidePin *> claimedBase;
    for (qsizetype i = 0; i < ours.pins.size(); ++i) {
        const SidePin &m = ours.pins.at(i);
        SavePlan::Item item;
        item.ours = int(i);
        item.source = m.record.source;
        const QByteArray key = PinKey(m.record);
        if (!theirs || ours.byKey.value(key) != i) {
            plan.items.append(item);
            continue;
        }
        const SidePin *b = base->find(key);
        const SidePin *t = theirs->find(key);
        if (!b && !SameRecord(&m, t)) {
            // Read from the base file under another key, which no record
            // here holds any more: moved or renamed here.
            const SidePin *was = base->findSource(m.record.source.get());
            if (was && !claimedBase.contains(was) && !ours.find(PinKey(was->record))) {
                claimedBase.insert(was);
                const QByteArray wasKey = PinKey(was->record);
                const SidePin *there = theirs->find(wasKey);
                if (!there && !theirsWhole)
                    there = was; // nothing known of it
                const bool changedThere = there && !SameRecord(there, was);
                if (changedThere)
                    claimed.insert(wasKey); // this one stays, not both
                if (t || changedThere)
                    ++plan.conflicts; // changed there too, or made there at the new key
                else if (!there)
                    ++plan.keptChanged; // deleted there
                plan.items.append(item);
                continue;
            }
        }
        if (!t && !theirsWhole)
            t = b; // nothing known of it
        if (SameRecord(&m, t)) {
            if (t && t->record.source)
                item.source = t->record.source; // what follows it there stays after it
        } else if (SameRecord(t, b)) {
            // Changed here only (or made here).
        } else if (SameRecord(&m, b)) {
            plan.listChanged = true;
            if (!t) {
                ++plan.removed;
                continue;
            }
            ++plan.changed;
            item.theirs = *t;
            item.source = t->record.source;
        } else if (!t) {
            ++plan.keptChanged;
        } else {
            ++plan.conflicts;
        }
        plan.items.append(item);
    }
    if (!theirs)
        return plan;
    for (const SidePin &t : theirs->pins) {
        const QByteArray key = PinKey(t.record);
        if (ours.find(key) || theirs->find(key) != &t || claimed.contains(key))
            continue;
        const SidePin *b = base->find(key);
        if (SameRecord(&t, b))
            continue; // deleted here
        if (b)
            ++plan.keptTheirs;
        else
            ++plan.added;
        plan.listChanged = true;
        SavePlan::Item item;
        item.theirs = t;
        item.source = t.record.source;
        plan.items.append(item);
    }
    const CategoryTable categories(db);
    for (auto it = theirs->bitmaps.constBegin(); it != theirs->bitmaps.constEnd(); ++it) {
        const int here = categories.find(it.key());
        if (here < 0) {
            plan.bitmaps.insert(it.key(), it.value()); // a category new here comes with its picture
            continue;
        }
        const QByteArray before = base->bitmaps.value(it.key());
        const QByteArray mine = Written(db.GetCategoryBitmap(here));
        if (!theirsWhole || it.value() == before || it.value() == mine)
            continue;
        if (mine == before) {
            plan.bitmaps.insert(it.key(), it.value());
            ++plan.bitmapsTaken;
        } else {
            ++plan.conflicts; // changed on both sides: this program's stays
        }
    }
    return plan;
}

// The file's head with this program's declaration: the bytes are this
// program's (code page 1250 under the declaration the file has always had).
QByteArray WithOwnDeclaration(const QByteArray &head)
{
    static const QByteArray declaration = "<?xml version=\"1.0\" encoding =\"iso8859-2\"?>";
    if (head.startsWith("<?xml") && head.size() > 5 && QChar::isSpace(uchar(head.at(5)))) {
        const qsizetype end = head.indexOf("?>");
        if (end >= 0)
            return declaration + head.mid(end + 2);
    }
    return declaration + "\r\n" + head;
}

// Makes the list what was written: records the other program removed go,
// those it changed are replaced in place, those it added (with their
// categories) come last, and category pictures it changed are taken; the
// maps are rebuilt when anything of that changed.
void TakePlan(MapPushpinDatabase &db, const SavePlan &plan)
{
    std::vector<MapList<MapPushpinRecord>::iterator> at;
    for (auto it = db.records.begin(); it != db.records.end(); ++it)
        at.push_back(it);
    std::vector<bool> stays(at.size(), false);
    CategoryTable categories(db);
    const auto taken = [&db, &categories](const SidePin &pin) {
        MapPushpinRecord r = pin.record;
        r.category = categories.findOrAdd(db, pin.category);
        return r;
    };
    for (const SavePlan::Item &item : plan.items) {
        if (item.ours < 0)
            continue;
        stays[size_t(item.ours)] = true;
        if (item.theirs)
            *at[size_t(item.ours)] = taken(*item.theirs);
    }
    for (size_t i = 0; i < at.size(); ++i)
        if (!stays[i])
            db.records.erase(at[i]);
    for (const SavePlan::Item &item : plan.items)
        if (item.ours < 0 && item.theirs)
            db.records.push_back(taken(*item.theirs));
    for (auto it = plan.bitmaps.constBegin(); it != plan.bitmaps.constEnd(); ++it) {
        const int category = categories.find(it.key());
        if (category >= 0)
            db.SetCategoryBitmap(category, ToMapText(it.value()));
    }
    if (plan.listChanged || !plan.bitmaps.isEmpty())
        db.RebuildMaps();
}

// What the user learns of a save that met another program's file.
QString SaveNotice(const QString &path, const SavePlan &plan, const QString &damagedCopy, const QString &conflictCopy,
                   int partsLost)
{
    QStringList told;
    if (plan.added + plan.removed + plan.changed + plan.bitmapsTaken + plan.keptChanged + plan.keptTheirs
            + plan.conflicts
        > 0 || !damagedCopy.isEmpty())
        told << Translate(QStringLiteral("Libmap*Pushpin*OtherProgram"),
                          QStringLiteral("Plik obiektów użytkownika %1 zapisał w międzyczasie inny program; jego "
                                         "zmiany dołączono do zapisanych."))
                    .arg(path);
    if (plan.added + plan.removed + plan.changed > 0)
        told << Translate(QStringLiteral("Libmap*Pushpin*TakenIn"),
                          QStringLiteral("Obiekty dodane: %1, usunięte: %2, zmienione: %3."))
                    .arg(plan.added)
                    .arg(plan.removed)
                    .arg(plan.changed);
    if (plan.bitmapsTaken > 0)
        told << Translate(QStringLiteral("Libmap*Pushpin*BitmapsTakenIn"), QStringLiteral("Zmienione obrazki kategorii: %1."))
                    .arg(plan.bitmapsTaken);
    if (plan.keptTheirs > 0)
        told << Translate(QStringLiteral("Libmap*Pushpin*KeptTheirs"),
                          QStringLiteral("Obiekty usunięte tutaj, a zmienione w innym programie, pozostają w jego "
                                         "wersji: %1."))
                    .arg(plan.keptTheirs);
    if (plan.keptChanged > 0)
        told << Translate(QStringLiteral("Libmap*Pushpin*KeptOurs"),
                          QStringLiteral("Obiekty zmienione tutaj, a usunięte w innym programie, pozostają: %1."))
                    .arg(plan.keptChanged);
    if (plan.conflicts > 0)
        told << Translate(QStringLiteral("Libmap*Pushpin*Conflicts"),
                          QStringLiteral("Obiekty zmienione w obu programach: %1; zapisano wersję z tego programu, a "
                                         "plik zapisany przez inny program zachowano jako %2."))
                    .arg(plan.conflicts)
                    .arg(conflictCopy);
    if (!damagedCopy.isEmpty())
        told << Translate(QStringLiteral("Libmap*Pushpin*OtherDamaged"),
                          QStringLiteral("Jego plik był uszkodzony: dołączono obiekty zapisane w nim w całości, a "
                                         "kopię pliku zachowano jako %1."))
                    .arg(damagedCopy);
    if (partsLost > 0)
        told << Translate(QStringLiteral("Libmap*Pushpin*PartsLost"),
                          QStringLiteral("Obiekty, których części zapisane przez inny program nie dały się zachować "
                                         "po zmianie: %1."))
                    .arg(partsLost);
    return told.join(QStringLiteral("\n\n"));
}

} // namespace

QByteArray MapPushpinDatabase::ReadableDocument(const QByteArray &fileBytes)
{
    static const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const QByteArray utf8 = FileToUtf8(fileBytes);
    if (utf8.startsWith("<?xml") && utf8.size() > 5 && QChar::isSpace(uchar(utf8.at(5)))) {
        const qsizetype end = utf8.indexOf("?>");
        if (end >= 0)
            return declaration + utf8.mid(end + 2);
    }
    return declaration + "\r\n" + utf8;
}

bool MapPushpinDatabase::SaveFailed(const QString &path, const QString &reason)
{
    last_save.error = FileFailure::FailureText(path, false, reason);
    return false;
}

bool MapPushpinDatabase::Save(const MapText &fileName)
{
    last_save = SaveReport();
    if (fileName.Length() == 0)
        return true;
    const QString path = PathOf(fileName);

    // A record whose text the reader would not take back whole is not
    // written: the next Load would stop at it.
    const CategoryTable categoryTable(*this);
    for (const MapPushpinRecord &r : records)
        if (!FitsFile(r.text) || !FitsFile(r.comment) || !FitsFile(categoryTable.name(r.category).constData())
            || !FitsFile(GetCategoryBitmap(r.category)))
            return SaveFailed(path, Translate(QStringLiteral("Libmap*Pushpin*TooLong"),
                                              QStringLiteral("tekst, komentarz, kategoria lub obrazek obiektu „%1” "
                                                             "mają więcej niż %2 bajtów, których nie dałoby się "
                                                             "odczytać z pliku."))
                                        .arg(QString::fromUtf8(r.text.c_str()).left(40))
                                        .arg(kMaxTextBytes));

    const auto known = bases.constFind(BaseKey(path));
    const std::optional<FileBase> base =
        known == bases.constEnd() ? std::nullopt : std::optional<FileBase>(*known);
    // After a damaged read the file's bytes are in their copy; without a
    // copy the file is not replaced.
    if (base && base->damaged && base->copy.isEmpty())
        return SaveFailed(path, Translate(QStringLiteral("Libmap*Pushpin*DamagedKept"),
                                          QStringLiteral("plik odczytano jako uszkodzony, a jego kopii nie udało się "
                                                         "zachować, więc nie zostanie on zastąpiony.")));
    if (QFileInfo(path).isSymLink()) {
        last_save.error = FileFailure::FailureText(path, true, QString());
        return false;
    }

    // What stands at the name: none, or its bytes; an error when it cannot
    // be read.
    struct OnDisk
    {
        bool exists = false;
        QByteArray bytes;
        QString error;
        bool operator==(const OnDisk &) const = default;
    };
    const auto onDisk = [&path] {
        OnDisk disk;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            disk.exists = true;
            disk.bytes = file.readAll();
            if (file.error() != QFileDevice::NoError)
                disk.error = file.errorString();
        } else if (QFileInfo::exists(path)) {
            disk.error = file.errorString();
        }
        return disk;
    };

    // Another program may save between the look at the file and the new
    // file taking its name: what stands there is read again before, and
    // the save begins anew when it changed.
    constexpr int kAttempts = 3;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const OnDisk disk = onDisk();
        if (!disk.error.isEmpty())
            return SaveFailed(path, Translate(QStringLiteral("Libmap*Pushpin*CannotReadBack"),
                                              QStringLiteral("nie można odczytać pliku, by przejąć to, co zapisał w "
                                                             "nim inny program: %1"))
                                        .arg(disk.error));
        // The other program's file, when it is not what this database last
        // read or wrote; an empty one holds nothing to take in.
        const bool changed = base && disk.exists && !disk.bytes.isEmpty() && !(base->exists && disk.bytes == base->bytes);
        std::shared_ptr<const FileImage> theirsImage;
        const auto framing = [](const FileImage *image) { return image && image->whole && image->framed ? image : nullptr; };
        const FileImage *frame = framing(base ? base->image.get() : nullptr);
        QString damagedCopy, conflictCopy;
        Side ours = SideOf(*this), baseSide, theirs;
        SavePlan plan;
        if (changed) {
            theirsImage = ReadFileImage(disk.bytes);
            if (theirsImage->whole) {
                frame = framing(theirsImage.get());
            } else {
                damagedCopy = KeepDamagedCopy(path, disk.bytes);
                if (damagedCopy.isEmpty())
                    return SaveFailed(path, Translate(QStringLiteral("Libmap*Pushpin*ForeignDamagedKept"),
                                                      QStringLiteral("inny program zapisał w nim uszkodzony plik, "
                                                                     "a jego kopii nie udało się zachować, więc nie "
                                                                     "zostanie on zastąpiony.")));
            }
            MapPushpinDatabase before, now;
            if (base->image)
                before.TakeRecords(*base->image);
            now.TakeRecords(*theirsImage);
            baseSide = SideOf(before);
            theirs = SideOf(now);
            plan = PlanSave(*this, ours, &baseSide, &theirs, theirsImage->whole);
            if (plan.conflicts > 0) {
                conflictCopy = KeepCopyBeside(path, disk.bytes, QStringLiteral(".conflict"));
                if (conflictCopy.isEmpty())
                    return SaveFailed(path, Translate(QStringLiteral("Libmap*Pushpin*ConflictNotKept"),
                                                      QStringLiteral("obiekty zmienione także w innym programie nie "
                                                                     "dały się zachować w kopii jego pliku, więc "
                                                                     "plik nie zostanie zastąpiony.")));
            }
        } else {
            plan = PlanSave(*this, ours, nullptr, nullptr, true);
        }

        // The records in the order they are written, with their categories'
        // names and bitmap names as they will be here.
        QList<SidePin> written;
        QList<QByteArray> elements;
        int partsLost = 0;
        for (const SavePlan::Item &item : plan.items) {
            SidePin pin = item.theirs ? *item.theirs : ours.pins.at(item.ours);
            pin.record.source = item.source;
            const QByteArray folded = FoldAZ(pin.category);
            QByteArray bitmap;
            if (plan.bitmaps.contains(folded))
                bitmap = plan.bitmaps.value(folded);
            else if (item.theirs)
                bitmap = Written(GetCategoryBitmap(categoryTable.find(pin.category)));
            else
                bitmap = Written(GetCategoryBitmap(pin.record.category));
            const MapPushpinSource::Fields now{pin.record.lon, pin.record.lat, Written(pin.record.text),
                                               Written(pin.record.comment), pin.category, bitmap};
            QByteArray xml;
            if (const MapPushpinSource *source = pin.record.source.get()) {
                // A field the reader also takes from an element the edit
                // cannot reach (one holding a comment) is given once more
                // at the end.
                if (SameFields(now, source->read)) {
                    xml = source->xml;
                } else {
                    xml = PatchedRecordXml(*source, now, false);
                    if (xml.isEmpty())
                        xml = PatchedRecordXml(*source, now, true);
                }
                if (xml.isEmpty() && !source->extras.isEmpty())
                    ++partsLost;
            }
            if (xml.isEmpty()) {
                xml = FreshRecordXml(now);
                pin.record.source.reset();
            }
            written.append(pin);
            elements.append(xml);
        }
        // The frame as the file read last, or the other program's file,
        // holds it; what followed a record no longer written follows the
        // record before it.
        QByteArray out;
        if (frame) {
            QSet<const MapPushpinSource *> kept;
            for (const SidePin &pin : written)
                if (pin.record.source)
                    kept.insert(pin.record.source.get());
            QList<QByteArray> runs{QByteArray()}; // runs[0] follows the head
            QHash<const MapPushpinSource *, qsizetype> runOf;
            qsizetype last = 0;
            for (const FilePin &pin : frame->pins) {
                const MapPushpinSource *source = pin.record.source.get();
                if (kept.contains(source) && !runOf.contains(source)) {
                    last = runs.size();
                    runOf.insert(source, last);
                    runs.append(pin.after);
                } else {
                    runs[last] += pin.after;
                }
            }
            out = WithOwnDeclaration(frame->head) + runs.front();
            for (qsizetype i = 0; i < written.size(); ++i) {
                out += elements.at(i);
                const qsizetype run = runOf.value(written.at(i).record.source.get(), -1);
                out += run >= 0 ? runs.at(run) : QByteArray("\r\n");
            }
            out += frame->tail;
        } else {
            out = "<?xml version=\"1.0\" encoding =\"iso8859-2\"?>\r\n"
                  "<?xml-stylesheet type=\"text/xsl\" href=\"pushpins.xsl\"?>\r\n"
                  "<pushpins>\r\n";
            for (const QByteArray &xml : elements)
                out += xml + "\r\n";
            out += "</pushpins>\r\n";
        }
        out = ToFileBytes(out);

        // The file stays as it was until the new one is whole on disk. What
        // stands at the name then goes to ".old": always, but for an empty
        // file (it holds nothing worth the earlier ".old") and a damaged
        // one, whose bytes are in their copy, ".old" being the last good
        // file.
        ReplacedFile file(path, ReplacedFile::NewFile::Private);
        if (changed && !theirsImage->whole)
            file.keepReplacedUnlessItHoldsAny(QStringLiteral(".old"), {disk.bytes, QByteArray()});
        else if (base && base->damaged)
            file.keepReplacedUnlessItHoldsAny(QStringLiteral(".old"), {base->bytes, QByteArray()});
        else
            file.keepReplacedUnlessItHolds(QStringLiteral(".old"), QByteArray());
        if (!file.open() || file.write(out) != out.size()) {
            last_save.error = FileFailure::FailureText(file);
            return false;
        }
        if (onDisk() != disk) {
            file.cancel();
            continue;
        }
        if (!file.commit()) {
            last_save.error = FileFailure::FailureText(file);
            return false;
        }
        TakePlan(*this, plan);
        // The records stand for their elements in the file as written: the
        // next save compares with that.
        const std::shared_ptr<const FileImage> image = ReadFileImage(out);
        if (image->pins.size() == qsizetype(records.size())) {
            qsizetype i = 0;
            for (MapPushpinRecord &r : records) {
                const MapPushpinRecord &read = image->pins.at(i++).record;
                if (PinKey(read) == PinKey(r))
                    r.source = read.source;
            }
        }
        FileBase saved;
        saved.exists = true;
        saved.bytes = out;
        saved.image = image;
        bases.insert(BaseKey(path), saved);
        last_save.notice = SaveNotice(path, plan, damagedCopy, conflictCopy, partsLost);
        return true;
    }
    return SaveFailed(path, Translate(QStringLiteral("Libmap*Pushpin*KeptChanging"),
                                      QStringLiteral("inny program zapisywał ten plik przez cały czas zapisu; "
                                                     "spróbuj ponownie.")));
}

namespace {

QString SaveErrorText(const MapText &fileName, const QString &reason)
{
    return FileFailure::WithReason(Translate(QStringLiteral("Libmap*ModifiedPuspin*SaveError"),
                                             QStringLiteral("Nie można zapisać obiektów użytkownika do pliku %1"))
                                       .arg(PathOf(fileName)),
                                   reason);
}

} // namespace

bool MapPushpinDatabase::SaveAndTell(const MapText &fileName, const QString &errorCaption)
{
    if (!Save(fileName)) {
        Prompt::message(Prompt::Icon::Error, errorCaption, SaveErrorText(fileName, last_save.error));
        return false;
    }
    if (!last_save.notice.isEmpty())
        Prompt::message(Prompt::Icon::Information, QString(), last_save.notice);
    return true;
}

bool MapPushpinDatabase::SaveIfModified()
{
    return SaveIfModified(Asked::Anytime);
}

bool MapPushpinDatabase::SaveIfModifiedBeforeClose()
{
    return SaveIfModified(Asked::AtClose);
}

bool MapPushpinDatabase::SaveIfModified(Asked asked)
{
    if (!modified || file_name.Length() == 0)
        return true;
    const QString question =
        Translate(QStringLiteral("Libmap*ModifiedPuspin*Save"), QStringLiteral("Zmodyfikowano obiekty użytkownika. Zapisać?"));
    if (!Prompt::askYesNo(QString(), question))
        return true;
    if (Save(file_name)) {
        modified = false;
        if (!last_save.notice.isEmpty())
            Prompt::message(Prompt::Icon::Information, QString(), last_save.notice);
        return true;
    }
    const QString error = SaveErrorText(file_name, last_save.error);
    if (asked == Asked::Anytime) {
        Prompt::message(Prompt::Icon::Error, QString(), error);
        return false;
    }
    // Closing now would lose the changes: the program stays unless the
    // user lets them go.
    Prompt::Request request;
    request.icon = Prompt::Icon::Error;
    request.buttons = Prompt::Buttons::YesNo;
    request.defaultAnswer = Prompt::Answer::Yes;
    request.text = error + QStringLiteral("\n\n")
                 + Translate(QStringLiteral("Libmap*ModifiedPuspin*StayOpen"),
                             QStringLiteral("Pozostawić program otwarty, aby spróbować zapisać je ponownie? "
                                            "Zamknięcie go teraz utraci zmiany obiektów użytkownika."));
    return Prompt::show(request) != Prompt::Answer::Yes;
}
