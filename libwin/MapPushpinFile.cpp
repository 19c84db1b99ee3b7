#include "libwin/MapPushpinFile.h"

#include "common/SXMLParcer.h"
#include "platform/CodePage.h"
#include "records/GeoCoord.h"

#include <QByteArray>
#include <QChar>
#include <QHash>
#include <QLatin1StringView>
#include <QList>
#include <QSet>
#include <QString>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace MapPushpinFile {

MapText ToMapText(const QByteArray &bytes)
{
    return MapText(bytes.constData(), int(bytes.size()));
}

namespace {

void AppendEscaped(QByteArray &out, const char *text)
{
    QByteArray buffer(qsizetype(5 * std::strlen(text) + 1), Qt::Uninitialized);
    out += XMLParcer::EscapeChars(buffer.data(), text);
}

} // namespace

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

namespace {

// Bytes code page 1250 alone writes for one of its characters: the signs
// from 0x80 to 0x9F (dashes, quotes, the euro sign, "Ś", "ś", "Ź", "ź",
// ...), where ISO 8859-2 has only control codes, and "Ą" and "ą", where
// ISO 8859-2 has the Slovak "Ľ" and "š". A file holding one is code page
// 1250.
bool TellsCp1250(uchar byte)
{
    return (byte >= 0x80 && byte <= 0x9F) || byte == 0xA5 || byte == 0xB9;
}

// The code point each byte stands for in code page 1250, and back: the
// byte of each character code page 1250 holds (0 for one it lacks; every
// such character lies below U+2200).
struct Cp1250Table
{
    std::array<char32_t, 256> character{};
    std::array<uchar, 0x2200> byte{};

    Cp1250Table()
    {
        for (int b = 0; b < 0x100; ++b) {
            const char c = char(b);
            const char32_t u = b < 0x80 ? char32_t(b) : CodePage::fromCp1250(QByteArrayView(&c, 1)).at(0).unicode();
            character[size_t(b)] = u;
            if (u < byte.size())
                byte[u] = uchar(b);
        }
    }
    // The byte of a character, or -1 when code page 1250 lacks it.
    int of(char32_t u) const { return u < 0x80 ? int(u) : u < byte.size() && byte[u] ? byte[u] : -1; }
};

const Cp1250Table &Cp1250()
{
    static const Cp1250Table table;
    return table;
}

// The next character of UTF-8 text at i (i moved past it); a byte that
// begins no whole sequence is U+FFFD, one byte long.
char32_t NextCharacter(QByteArrayView utf8, qsizetype &i)
{
    const auto at = [&utf8](qsizetype k) { return uchar(utf8.at(k)); };
    const uchar lead = at(i);
    int length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    if (lead >= 0xF5)
        length = 0;
    char32_t u = length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    if (length == 0 || i + length > utf8.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < length; ++k) {
        const uchar c = at(i + k);
        if ((c & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        u = (u << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((length == 3 && u < 0x800) || (length == 4 && (u < 0x10000 || u > 0x10FFFF)) || (u >= 0xD800 && u <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += length;
    return u;
}

// Whether the bytes read the same in both code pages: none from 0x80 up at
// which they hold different characters.
bool ReadsAlikeInBothCodePages(const QByteArray &bytes)
{
    static const std::array<bool, 256> differs = [] {
        std::array<bool, 256> d{};
        for (int b = 0x80; b < 0x100; ++b) {
            const char c = char(b);
            d[size_t(b)] = CodePage::fromCp1250(QByteArrayView(&c, 1)) != CodePage::fromLatin2(QByteArrayView(&c, 1));
        }
        return d;
    }();
    for (const char c : bytes)
        if (differs[uchar(c)])
            return false;
    return true;
}

} // namespace

const QByteArray TellingComment = QByteArrayLiteral("<!-- Windows-1250 \xE2\x80\x93 strona kodowa tekst\xC3\xB3w tego pliku -->");

bool HeldByCp1250(QByteArrayView utf8)
{
    const Cp1250Table &table = Cp1250();
    for (qsizetype i = 0; i < utf8.size();) {
        if (uchar(utf8.at(i)) < 0x80) {
            ++i;
            continue;
        }
        if (table.of(NextCharacter(utf8, i)) < 0)
            return false;
    }
    return true;
}

QString AsOlderClientReads(const QString &text)
{
    const Cp1250Table &table = Cp1250();
    QString out;
    for (const char32_t u : text.toUcs4()) {
        const int byte = table.of(u);
        const char32_t read = byte >= 0 ? u : table.character[u & 0xFF];
        if (byte >= 0 || (u & 0xFF) != 0)
            out += QString::fromUcs4(&read, 1);
    }
    return out;
}

QByteArray ToFileBytes(const QByteArray &utf8)
{
    return ToFileBytes(QList<QByteArray>{utf8});
}

QByteArray ToFileBytes(const QList<QByteArray> &pieces)
{
    const Cp1250Table &table = Cp1250();
    // A character takes at most as many bytes in the file as in UTF-8 but
    // for a reference ("&#1114111;", ten bytes for at least two): written
    // into one buffer that grows only for those.
    qsizetype size = 0;
    for (const QByteArray &piece : pieces)
        size += piece.size();
    QByteArray out(size, Qt::Uninitialized);
    char *to = out.data();
    qsizetype o = 0;
    for (const QByteArray &piece : pieces) {
        const qsizetype n = piece.size();
        const char *data = piece.constData();
        for (qsizetype i = 0; i < n;) {
            const uchar c = uchar(data[i]);
            if (c < 0x80) {
                to[o++] = char(c);
                ++i;
                continue;
            }
            const qsizetype from = i;
            const char32_t u = NextCharacter(piece, i);
            const int byte = table.of(u);
            if (byte >= 0) {
                to[o++] = char(byte);
                continue;
            }
            const QByteArray reference = "&#" + QByteArray::number(uint(u)) + ';';
            const qsizetype grows = reference.size() - (i - from);
            if (grows > 0) {
                out.resize(out.size() + grows);
                to = out.data();
            }
            std::memcpy(to + o, reference.constData(), size_t(reference.size()));
            o += reference.size();
        }
    }
    out.truncate(o);
    if (LooksLikeCp1250(out) || ReadsAlikeInBothCodePages(out))
        return out;
    // The bytes alone would read as ISO 8859-2: the comment's dash tells.
    const QByteArray comment = ToFileBytes(TellingComment);
    qsizetype at = 0;
    if (out.startsWith("<?xml")) {
        const qsizetype end = out.indexOf("?>");
        at = end < 0 ? 0 : end + 2;
    }
    return out.left(at) + (at > 0 ? "\r\n" : "") + comment + (at > 0 ? "" : "\r\n") + out.mid(at);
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

bool LooksLikeCp1250(const QByteArray &file)
{
    for (const char c : file)
        if (TellsCp1250(uchar(c)))
            return true;
    return false;
}

// The whole file taken to UTF-8, the push-pin texts' own encoding; numeric
// references then give their character in it.
QByteArray FileToUtf8(const QByteArray &bytes)
{
    // Each byte's character in UTF-8, per code page, made once: a file of
    // tens of thousands of records goes through here at every reading.
    struct Table
    {
        std::array<std::array<char, 4>, 256> utf8{}; // length first, then the bytes
        explicit Table(QString (*decode)(QByteArrayView))
        {
            for (int b = 0; b < 0x100; ++b) {
                const char c = char(b);
                const QByteArray u = decode(QByteArrayView(&c, 1)).toUtf8();
                utf8[size_t(b)][0] = char(u.size());
                for (qsizetype k = 0; k < u.size() && k < 3; ++k)
                    utf8[size_t(b)][size_t(k + 1)] = u.at(k);
            }
        }
    };
    static const Table cp1250(&CodePage::fromCp1250), latin2(&CodePage::fromLatin2);
    const Table &table = LooksLikeCp1250(bytes) ? cp1250 : latin2;
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 8);
    const char *data = bytes.constData();
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        qsizetype run = i;
        while (run < n && uchar(data[run]) < 0x80)
            ++run;
        if (run > i) {
            out.append(data + i, run - i);
            i = run;
            continue;
        }
        const std::array<char, 4> &u = table.utf8[uchar(data[i++])];
        out.append(u.data() + 1, u[0]);
    }
    return out;
}

// A text as the file gives it back: without the carriage returns the
// writer drops, a byte that is no UTF-8 as the replacement character.
QByteArray Written(const char *text)
{
    const QByteArrayView view(text);
    if (!view.contains('\r') && view.isValidUtf8())
        return view.toByteArray();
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

// The text with the '<' and '>' inside each comment, CDATA section and
// processing instruction made blanks, at the same places: the tag readers
// then pass over each whole, as an XML reader does, and a "<pushpin>" or a
// field commented out (or quoted in a section) is no record and no field.
// One that never closes is left as it stands (text, as the tokenizer takes
// it). A "<!" of anything else (a document type) ends at its first '>'.
QByteArray WithMarkupQuoted(const QByteArray &utf8)
{
    struct Kind
    {
        QByteArrayView open, close;
    };
    static constexpr Kind kinds[] = {{"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
    QByteArray out = utf8; // shared until a blank is made
    const qsizetype n = utf8.size();
    for (qsizetype at = utf8.indexOf('<'); at >= 0 && at + 1 < n; at = utf8.indexOf('<', at + 1)) {
        const char next = utf8.at(at + 1);
        if (next != '!' && next != '?')
            continue;
        const QByteArrayView rest = QByteArrayView(utf8).sliced(at);
        const Kind *kind = nullptr;
        for (const Kind &k : kinds)
            if (rest.startsWith(k.open)) {
                kind = &k;
                break;
            }
        if (!kind) {
            const qsizetype end = utf8.indexOf('>', at + 2);
            if (end < 0)
                break;
            at = end;
            continue;
        }
        const qsizetype end = utf8.indexOf(kind->close, at + kind->open.size());
        if (end < 0)
            continue; // never closes: text as it stands
        const qsizetype last = end + kind->close.size() - 1; // its '>'
        for (qsizetype k = at + 1; k < last; ++k) {
            const char c = utf8.at(k);
            if (c == '<' || c == '>')
                out.data()[k] = ' ';
        }
        at = last;
    }
    return out;
}

// Where each record starts: every "<pushpin>" start tag, in any letter case,
// that is markup (not inside a comment, a CDATA section or an instruction).
QList<qsizetype> RecordStarts(const QByteArray &text)
{
    static const char startTag[] = "<pushpin>";
    constexpr qsizetype length = sizeof startTag - 1;
    QList<qsizetype> starts;
    const QByteArray utf8 = WithMarkupQuoted(text);
    const char *data = utf8.constData();
    const qsizetype n = utf8.size();
    for (qsizetype at = utf8.indexOf('<'); at >= 0 && at + length <= n; at = utf8.indexOf('<', at + 1)) {
        qsizetype k = 1;
        for (; k < length; ++k) {
            const char c = data[at + k];
            if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != startTag[k])
                break;
        }
        if (k == length) {
            starts.append(at);
            at += length - 1;
        }
    }
    return starts;
}

// The tags of a text in the reader's terms: each '<' begins a tag that ends
// at the next '>'; "<?" and "<!" begin one the reader passes over.
namespace {

// An ASCII tag name, a-z folded: the names of a push-pin file's elements
// from one table, so that stepping through a file of thousands of records
// makes no new text for them.
QString AsciiName(QByteArrayView name)
{
    static const QList<QString> known = {
        QStringLiteral("PUSHPIN"),  QStringLiteral("PUSHPINS"), QStringLiteral("BITMAP"),   QStringLiteral("LAT"),
        QStringLiteral("LON"),      QStringLiteral("LAT_NUM"),  QStringLiteral("LON_NUM"),  QStringLiteral("TEXT"),
        QStringLiteral("COMMENT"),  QStringLiteral("CATEGORY"),
    };
    char folded[16];
    if (name.size() <= qsizetype(sizeof folded)) {
        for (qsizetype k = 0; k < name.size(); ++k) {
            const char c = name.at(k);
            folded[k] = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        }
        const QLatin1StringView view(folded, name.size());
        for (const QString &k : known)
            if (k == view)
                return k;
    }
    return QString::fromLatin1(FoldAZ(name.toByteArray()));
}

} // namespace

QList<ScannedTag> ScanTags(const QByteArray &text)
{
    const QByteArray utf8 = WithMarkupQuoted(text);
    QList<ScannedTag> tags;
    tags.reserve(24);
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
                tag.name = AsciiName(QByteArrayView(utf8).sliced(from, blank - from));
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

namespace {

const char *const kFieldNames[] = {"LAT", "LON", "LAT_NUM", "LON_NUM", "TEXT", "COMMENT", "BITMAP", "CATEGORY"};

} // namespace

bool IsField(const QString &name)
{
    for (const char *f : kFieldNames)
        if (name == QLatin1String(f))
            return true;
    return false;
}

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
    const QByteArrayView text(xml);
    qsizetype at = tags.isEmpty() ? 0 : tags.front().end;
    const qsizetype stop = tags.size() > 1 ? tags.back().begin : xml.size();
    for (const FieldAt &f : FieldsOf(tags)) {
        out += text.sliced(at, f.begin - at).trimmed();
        at = f.end;
    }
    if (at < stop)
        out += text.sliced(at, stop - at).trimmed();
    return out;
}

bool SameFields(const MapPushpinSource::Fields &a, const MapPushpinSource::Fields &b)
{
    return a.lon == b.lon && a.lat == b.lat && a.text == b.text && a.comment == b.comment
        && FoldAZ(a.category) == FoldAZ(b.category) && a.bitmap == b.bitmap;
}

MapPushpinSource::Fields FieldsRead(const FilePin &pin)
{
    return {pin.record.lon,
            pin.record.lat,
            Written(pin.record.text),
            Written(pin.record.comment),
            pin.hasCategory ? Written(pin.category.constData()) : QByteArray(),
            Written(pin.bitmap)};
}

namespace {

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
    parser.SetText(WithMarkupQuoted(utf8));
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

// Reads a push-pin file's bytes. What comes before the first record, and
// after each record's end tag, is the file's frame (declarations,
// <pushpins>): read for its balance, and kept as it stands.
namespace {

// The records of earlier images by the text they were read from, so that a
// file read again (the one just written, the one read before) parses only
// the records that are new in it: a record whose whole text up to the next
// record is the same reads the same.
class ReadBefore
{
public:
    explicit ReadBefore(const QList<const Image *> &images)
    {
        for (const Image *image : images)
            if (image && image->whole)
                for (const FilePin &pin : image->pins)
                    if (pin.clean) {
                        // Each element's candidates in a chain, the last
                        // read first: one look-up entry per text, not one
                        // allocation per record.
                        int &first = m_first[qHash(QByteArrayView(pin.record.source->xml))];
                        m_pins.push_back({&pin, first});
                        first = int(m_pins.size());
                    }
        m_left = m_pins.size();
    }
    bool isEmpty() const { return m_left == 0; }
    // The record read earlier from the same text, each at most once (a
    // record standing twice is two records); none when there is none.
    const FilePin *take(QByteArrayView chunk)
    {
        // Candidates by the element up to its first end tag, then the whole
        // text compared.
        static const QByteArrayView endTag("</pushpin>");
        const qsizetype end = chunk.indexOf(endTag);
        if (end < 0)
            return nullptr;
        const QByteArrayView element = chunk.first(end + endTag.size());
        const QByteArrayView after = chunk.sliced(element.size());
        const auto first = m_first.find(qHash(element));
        if (first == m_first.end())
            return nullptr;
        // Taken ones leave the chain, so that many alike are each found at once.
        for (int *link = &*first; *link != 0; link = &m_pins[size_t(*link - 1)].next) {
            Candidate &candidate = m_pins[size_t(*link - 1)];
            const FilePin *pin = candidate.pin;
            if (QByteArrayView(pin->record.source->xml) == element && QByteArrayView(pin->after) == after) {
                *link = candidate.next;
                --m_left;
                return pin;
            }
        }
        return nullptr;
    }

private:
    struct Candidate
    {
        const FilePin *pin;
        int next; // the one read before it with the same hash, from 1; 0 ends
    };
    QHash<size_t, int> m_first; // by the element's hash: its last candidate, from 1
    std::vector<Candidate> m_pins;
    size_t m_left = 0; // candidates not taken yet
};

} // namespace

std::shared_ptr<const Image> Read(const QByteArray &bytes, const QList<const Image *> &readBefore)
{
    ReadBefore before(readBefore);
    auto image = std::make_shared<Image>();
    const QByteArray utf8 = FileToUtf8(bytes);
    const QList<qsizetype> starts = RecordStarts(utf8);
    QList<QString> outer; // the frame's elements open at this point
    bool whole = true;
    bool anyElement = !starts.isEmpty();
    {
        SXMLParcer frame;
        frame.SetReferenceDecoder(&ReferenceToUtf8);
        frame.SetText(WithMarkupQuoted(starts.isEmpty() ? utf8 : utf8.left(starts.front())));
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
    image->pins.reserve(starts.size());
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const qsizetype end = i + 1 < starts.size() ? starts[i + 1] : utf8.size();
        if (!before.isEmpty()) {
            // Read before from the very same text: nothing of it touches
            // the frame, so it reads the same wherever it stands.
            if (const FilePin *was = before.take(QByteArrayView(utf8).sliced(starts[i], end - starts[i]))) {
                image->pins.append(*was);
                continue;
            }
        }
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
            read.pin.clean = read.whole && !read.pin.after.contains('<');
        }
        image->pins.append(std::move(read.pin));
    }
    // A file without a single element (an empty one included: the writer
    // always writes its frame) is no push-pin file as saved.
    image->whole = whole && outer.isEmpty() && anyElement;
    if (!image->whole) {
        // Its frame is not written back: the damaged bytes are in their copy.
        for (FilePin &pin : image->pins) {
            pin.after.clear();
            pin.clean = false;
        }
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
        // The last record's text runs into the tail.
        image->pins.back().clean = false;
    }
    return image;
}

namespace {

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

} // namespace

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

QByteArray ReadableDocument(const QByteArray &fileBytes)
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

QList<QByteArray> FreshDocument(const QList<QByteArray> &elements)
{
    static const QByteArray head = QByteArrayLiteral("<?xml version=\"1.0\" encoding =\"iso8859-2\"?>\r\n"
                                                     "<?xml-stylesheet type=\"text/xsl\" href=\"pushpins.xsl\"?>\r\n"
                                                     "<pushpins>\r\n");
    static const QByteArray lineEnd = QByteArrayLiteral("\r\n"), tail = QByteArrayLiteral("</pushpins>\r\n");
    QList<QByteArray> out;
    out.reserve(2 * elements.size() + 2);
    out << head;
    for (const QByteArray &xml : elements)
        out << xml << lineEnd;
    out << tail;
    return out;
}

QList<QByteArray> FramedDocument(const Image &frame, const QList<QByteArray> &elements,
                                const QList<const MapPushpinSource *> &sources)
{
    QSet<const MapPushpinSource *> kept;
    for (const MapPushpinSource *source : sources)
        if (source)
            kept.insert(source);
    QList<QByteArray> runs{QByteArray()}; // runs[0] follows the head
    QHash<const MapPushpinSource *, qsizetype> runOf;
    qsizetype last = 0;
    for (const FilePin &pin : frame.pins) {
        const MapPushpinSource *source = pin.record.source.get();
        if (kept.contains(source) && !runOf.contains(source)) {
            last = runs.size();
            runOf.insert(source, last);
            runs.append(pin.after);
        } else {
            runs[last] += pin.after;
        }
    }
    // Pieces of the texts read, not copies: ToFileBytes puts them into
    // the file's one buffer.
    QList<QByteArray> out;
    out.reserve(2 * elements.size() + 3);
    out << WithOwnDeclaration(frame.head) << runs.front();
    static const QByteArray lineEnd = QByteArrayLiteral("\r\n");
    for (qsizetype i = 0; i < elements.size(); ++i) {
        out << elements.at(i);
        const qsizetype run = runOf.value(sources.value(i), -1);
        out << (run >= 0 ? runs.at(run) : lineEnd);
    }
    out << frame.tail;
    return out;
}

} // namespace MapPushpinFile
