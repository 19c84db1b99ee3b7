#include "records/DbRecData.h"

#include "common/SXMLParcer.h"
#include "common/TextUtil.h"
#include "records/ByteOrder.h"

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <unordered_map>
#include <vector>

using ByteOrder::ReadF64LE;
using ByteOrder::ReadI32LE;
using ByteOrder::ReadI64LE;

void DbRecData::AssignBinary(const unsigned char *b)
{
    // Every field the block carries is overwritten below; the three it lacks
    // go back to their defaults.
    RECDELETED = 0;
    POINTID = 0;
    if (!MSGDATA.isNull())
        MSGDATA = QString();

    RECID = ReadI64LE(b + OffRECID);
    OBJID = ReadI32LE(b + OffOBJID);
    RECTIME = ReadF64LE(b + OffRECTIME);
    RECNUMBER = ReadI32LE(b + OffRECNUMBER);
    USERDELETED = ReadI32LE(b + OffUSERDELETED);
    RECTYPE = ReadI32LE(b + OffRECTYPE);
    RECSTATE = ReadI32LE(b + OffRECSTATE);
    SENSORFUEL = ReadI32LE(b + OffSENSORFUEL);
    SENSORSUPPFUEL = ReadI32LE(b + OffSENSORSUPPFUEL);
    SENSORTEMP = ReadI32LE(b + OffSENSORTEMP);
    SENSORROTA = ReadI32LE(b + OffSENSORROTA);
    SENSORBIN = ReadI32LE(b + OffSENSORBIN);
    SENSORANALOG = ReadI32LE(b + OffSENSORANALOG);
    SENSORACC = ReadI32LE(b + OffSENSORACC);
    GPSTIME = ReadF64LE(b + OffGPSTIME);
    GPSSATNUM = ReadI32LE(b + OffGPSSATNUM);
    GPSDIR = ReadI32LE(b + OffGPSDIR);
    GPSSPEED = ReadI32LE(b + OffGPSSPEED);
    GPSSTATUS = ReadI32LE(b + OffGPSSTATUS);
    GPSLONGITUDE = ReadI32LE(b + OffGPSLONGITUDE);
    GPSLATITUDE = ReadI32LE(b + OffGPSLATITUDE);
    GPSALTITUDE = ReadI32LE(b + OffGPSALTITUDE);
    DRIVERKEY = ReadI32LE(b + OffDRIVERKEY);
    DRIVERID = ReadI32LE(b + OffDRIVERID);
    CANODOMETER = ReadI32LE(b + OffCANODOMETER);
    CANSPEED = ReadI32LE(b + OffCANSPEED);
    CANFUEL = ReadI32LE(b + OffCANFUEL);
    CALCFUEL = ReadF64LE(b + OffCALCFUEL);
    CALCDIST = ReadF64LE(b + OffCALCDIST);
    CALCFILLING = ReadF64LE(b + OffCALCFILLING);
    CALCODOMETER = ReadF64LE(b + OffCALCODOMETER);
    CALCDELETED = ReadI32LE(b + OffCALCDELETED);
}

qsizetype DbRecData::DecodeBlock(QByteArrayView block, std::vector<DbRecData> &out)
{
    const qsizetype n = block.size() / BlockSize;
    const auto *p = reinterpret_cast<const unsigned char *>(block.data());
    const size_t first = out.size();
    out.resize(first + size_t(n));
    DbRecData *dst = out.data() + first;
    for (qsizetype i = 0; i < n; ++i, p += BlockSize)
        dst[i].AssignBinary(p);
    return n;
}

namespace {

enum class Conv { Int, LongInt, Time, Float, Text };

struct Element
{
    QLatin1String name;
    Conv conv;
    int32_t DbRecDataBase::*i32 = nullptr;
    double DbRecDataBase::*f64 = nullptr;
};

#define INT_ELEMENT(f) {QLatin1String(#f), Conv::Int, &DbRecDataBase::f, nullptr}
#define TIME_ELEMENT(f) {QLatin1String(#f), Conv::Time, nullptr, &DbRecDataBase::f}
#define FLOAT_ELEMENT(f) {QLatin1String(#f), Conv::Float, nullptr, &DbRecDataBase::f}

const Element Elements[] = {
    {QLatin1String("RECID"), Conv::LongInt},
    INT_ELEMENT(OBJID), INT_ELEMENT(RECNUMBER), INT_ELEMENT(USERDELETED),
    INT_ELEMENT(RECDELETED), INT_ELEMENT(RECTYPE), INT_ELEMENT(RECSTATE),
    INT_ELEMENT(SENSORFUEL), INT_ELEMENT(SENSORSUPPFUEL), INT_ELEMENT(SENSORTEMP),
    INT_ELEMENT(SENSORROTA), INT_ELEMENT(SENSORBIN), INT_ELEMENT(SENSORANALOG),
    INT_ELEMENT(SENSORACC),
    INT_ELEMENT(GPSSATNUM), INT_ELEMENT(GPSDIR), INT_ELEMENT(GPSSPEED), INT_ELEMENT(GPSSTATUS),
    INT_ELEMENT(GPSLONGITUDE), INT_ELEMENT(GPSLATITUDE), INT_ELEMENT(GPSALTITUDE),
    INT_ELEMENT(DRIVERKEY), INT_ELEMENT(DRIVERID), INT_ELEMENT(CANODOMETER),
    INT_ELEMENT(CANSPEED), INT_ELEMENT(CANFUEL),
    TIME_ELEMENT(RECTIME), TIME_ELEMENT(GPSTIME),
    FLOAT_ELEMENT(CALCFUEL), FLOAT_ELEMENT(CALCDIST), FLOAT_ELEMENT(CALCFILLING),
    FLOAT_ELEMENT(CALCODOMETER),
    INT_ELEMENT(CALCDELETED), INT_ELEMENT(POINTID),
    {QLatin1String("MSGDATA"), Conv::Text},
};

#undef INT_ELEMENT
#undef TIME_ELEMENT
#undef FLOAT_ELEMENT

// Letters a to z upper-cased, as tag names are compared.
char upperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// The value of a hexadecimal digit, -1 for any other character.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    const char upper = upperAscii(c);
    return upper >= 'A' && upper <= 'F' ? upper - 'A' + 10 : -1;
}

// The element of the vocabulary with this name (any letter case); null for
// any other name. The names' lengths are known at compile time: most names
// are told apart by their length alone.
const Element *findElement(QByteArrayView name)
{
    for (const Element &e : Elements) {
        if (name.size() != e.name.size())
            continue;
        qsizetype i = 0;
        while (i < name.size() && upperAscii(name[i]) == e.name[i])
            ++i;
        if (i == name.size())
            return &e;
    }
    return nullptr;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Whether a '<' followed by c can open a tag: a name begins with a letter,
// '_', ':' or a character beyond ASCII. "a < b" or "Temp <5 C" hold none.
bool beginsName(char c)
{
    const auto u = static_cast<unsigned char>(c);
    const char upper = upperAscii(c);
    return (upper >= 'A' && upper <= 'Z') || c == '_' || c == ':' || u >= 0x80;
}

bool sameNameAt(QByteArrayView in, qsizetype at, QByteArrayView name)
{
    if (at + name.size() > in.size())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i)
        if (upperAscii(in[at + i]) != upperAscii(name[i]))
            return false;
    return true;
}

// Names compared as tags are: letters a to z in any case.
struct NameHash
{
    size_t operator()(QByteArrayView name) const
    {
        size_t h = 14695981039346656037u;
        for (const char c : name)
            h = (h ^ static_cast<unsigned char>(upperAscii(c))) * 1099511628211u;
        return h;
    }
};

struct SameName
{
    bool operator()(QByteArrayView a, QByteArrayView b) const { return a.size() == b.size() && sameNameAt(a, 0, b); }
};

// The elements open at a point of the text, outermost first, and how many
// of them bear each name: an end tag finds the element it closes, or finds
// that none is open, in time of its own, however deep the nesting (an end
// tag of no open element is not searched for through all of them).
class OpenElements
{
public:
    bool Empty() const { return m_open.empty(); }
    void Open(QByteArrayView name)
    {
        m_open.push_back(name);
        ++m_count[name];
    }
    // Closes the innermost element of this name and whatever was opened
    // inside it; nothing when none is open.
    void Close(QByteArrayView name)
    {
        const auto named = m_count.find(name);
        if (named == m_count.end() || named->second == 0)
            return;
        for (;;) {
            const QByteArrayView inner = m_open.back();
            m_open.pop_back();
            --m_count[inner];
            if (SameName()(inner, name))
                return;
        }
    }

private:
    std::vector<QByteArrayView> m_open;
    std::unordered_map<QByteArrayView, int, NameHash, SameName> m_count;
};

// Where the end tag "</name>" (any letter case, blanks before the '>')
// that begins at `at` ends (after its '>'); -1 when there is none there.
qsizetype endTagAt(QByteArrayView in, qsizetype at, QByteArrayView name)
{
    if (!sameNameAt(in, at + 2, name))
        return -1;
    qsizetype i = at + 2 + name.size();
    while (i < in.size() && isBlank(in[i]))
        ++i;
    return i < in.size() && in[i] == '>' ? i + 1 : -1;
}

// The character a reference at in[at] ('&') stands for, appended as UTF-8:
// "&#NNN;", "&#xHHH;" (a character a document can hold) or one of the five
// the XML language names ("&lt;", "&gt;", "&amp;", "&quot;", "&apos;").
// Returns the position after its ';', or -1 when no such reference stands
// there (a bare '&', as a sender that writes texts unescaped sends it).
qsizetype appendReference(QByteArrayView in, qsizetype at, QByteArray &out)
{
    constexpr qsizetype Longest = 32; // "&#x10FFFF;", with leading zeros
    const qsizetype semicolon = in.sliced(at, qMin(Longest, in.size() - at)).indexOf(';');
    if (semicolon < 0)
        return -1;
    const QByteArrayView body = in.sliced(at + 1, semicolon - 1);
    const qsizetype after = at + semicolon + 1;
    if (body.startsWith('#')) {
        const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
        const QByteArrayView digits = body.sliced(hex ? 2 : 1);
        if (digits.isEmpty())
            return -1;
        char32_t code = 0;
        for (const char c : digits) {
            const int d = hexDigit(c);
            if (d < 0 || (!hex && d > 9))
                return -1;
            code = code * (hex ? 16 : 10) + char32_t(d);
            if (code > 0x10FFFF)
                return -1;
        }
        if (!XMLParcer::IsXmlChar(code))
            return -1;
        out += QString::fromUcs4(&code, 1).toUtf8();
        return after;
    }
    static const struct
    {
        const char *name;
        char c;
    } named[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto &n : named) {
        if (body == QByteArrayView(n.name)) {
            out += n.c;
            return after;
        }
    }
    return -1;
}

// What a field's text was found to hold beginnings of that never end: once
// a section, a comment or an instruction is found never to end, none after
// it in the record ends either, so the text is not searched again for each.
struct NeverEnds
{
    bool cdata = false, comment = false, instruction = false;
};

// The text of a field whose start tag ends at `from`, as an XML reader finds
// it: all that stands up to the field's own first end tag (its name in any
// letter case) that is markup, not inside a CDATA section, a comment or a
// processing instruction. Everything in it is text, a '<' and whatever looks
// like a tag included, but for what a document writes for a text's
// characters: references (above) and CDATA sections, which give their
// characters, and comments and instructions, which give none. What only
// begins like one of them (a bare '&', a section, comment or instruction
// that never ends) is text as it stands.
// The characters go to `out`; returns the position after the end tag's '>',
// or -1 when the field has none (the record is cut short).
qsizetype fieldText(QByteArrayView in, qsizetype from, QByteArrayView name, QByteArray &out, NeverEnds &never)
{
    static constexpr QByteArrayView CDataOpen("<![CDATA["), CDataClose("]]>");
    static constexpr QByteArrayView CommentOpen("<!--"), CommentClose("-->");
    static constexpr QByteArrayView InstructionOpen("<?"), InstructionClose("?>");
    // The position after the close of what opens at `at`, its characters
    // added when `keep`; -1 when it never closes (and none later does).
    const auto skip = [&](qsizetype at, QByteArrayView open, QByteArrayView close, bool &neverEnds, bool keep) {
        if (neverEnds)
            return qsizetype(-1);
        const qsizetype end = in.indexOf(close, at + open.size());
        if (end < 0) {
            neverEnds = true;
            return qsizetype(-1);
        }
        if (keep)
            out += in.sliced(at + open.size(), end - at - open.size());
        return end + close.size();
    };
    qsizetype i = from;
    while (i < in.size()) {
        qsizetype special = i;
        while (special < in.size() && in[special] != '&' && in[special] != '<')
            ++special;
        out += in.sliced(i, special - i);
        i = special;
        if (i == in.size())
            break;
        if (in[i] == '&') {
            const qsizetype after = appendReference(in, i, out);
            if (after < 0)
                out += in[i++];
            else
                i = after;
            continue;
        }
        const QByteArrayView rest = in.sliced(i);
        qsizetype after = -1;
        if (rest.startsWith("</")) {
            if ((after = endTagAt(in, i, name)) >= 0)
                return after;
        } else if (rest.startsWith(CDataOpen)) {
            after = skip(i, CDataOpen, CDataClose, never.cdata, true);
        } else if (rest.startsWith(CommentOpen)) {
            after = skip(i, CommentOpen, CommentClose, never.comment, false);
        } else if (rest.startsWith(InstructionOpen)) {
            after = skip(i, InstructionOpen, InstructionClose, never.instruction, false);
        }
        if (after >= 0)
            i = after;
        else
            out += in[i++];
    }
    return -1;
}

} // namespace

bool DbRecData::ReadXml(const QByteArray &text)
{
    // Tags are found by their names in any letter case; wrappers (REC_DATA
    // or any other) and unknown elements are passed over, whatever their
    // depth. The elements of the vocabulary hold texts: each one's text is
    // all that stands up to its own first end tag, so that a tag or a '<'
    // inside a text ("Status <OBJID>12", "a < b", "x<y</REC_DATA>") is text,
    // never an element of the record or the end of one. That end tag is
    // markup, as an XML reader finds it: one inside a CDATA section, a
    // comment or a processing instruction of the text is theirs. The message
    // too ends at its first end tag: the server writes a '<' of a text as a
    // reference, so that tag is never text it sent, and what follows it is
    // the record again (a second MSGDATA, whose later value wins, and the
    // fields between the two).
    //
    // A record cut short (inside a tag, inside a text, or before its
    // elements are closed) is not read as if it were whole: the reading ends
    // with false, and a text the cut reached is not stored.
    const QByteArrayView in(text);
    // The open elements' names (attributes left out).
    OpenElements open;
    NeverEnds never;
    try {
        qsizetype pos = 0;
        while ((pos = in.indexOf('<', pos)) >= 0) {
            const QByteArrayView rest = in.sliced(pos);
            if (rest.size() == 1)
                return false; // cut after a '<'
            // Declarations, processing instructions, comments and sections
            // between the elements.
            if (rest[1] == '?' || rest[1] == '!') {
                // Each ends after its opening ("<!-->" opens a comment).
                const bool comment = rest.startsWith("<!--"), cdata = rest.startsWith("<![CDATA[");
                const QByteArrayView close = comment ? QByteArrayView("-->")
                                             : cdata ? QByteArrayView("]]>")
                                             : rest[1] == '?' ? QByteArrayView("?>")
                                                              : QByteArrayView(">");
                const qsizetype end = in.indexOf(close, pos + (comment ? 4 : cdata ? 9 : 2));
                if (end < 0)
                    return false;
                pos = end + close.size();
                continue;
            }
            const bool endTag = rest[1] == '/';
            const qsizetype nameAt = pos + (endTag ? 2 : 1);
            if (nameAt >= in.size())
                return false;
            if (!beginsName(in[nameAt])) {
                ++pos; // a '<' in the text of a wrapper
                continue;
            }
            // The tag up to its '>'; a '<' before it shows that this one was
            // text (the next '<' is looked at next).
            qsizetype close = nameAt;
            while (close < in.size() && in[close] != '>' && in[close] != '<')
                ++close;
            if (close == in.size())
                return false; // cut inside a tag
            if (in[close] == '<') {
                pos = close;
                continue;
            }
            if (close - nameAt > SXMLParcer::MaxTagSize)
                return false;
            QByteArrayView inner = in.sliced(nameAt, close - nameAt);
            pos = close + 1;
            const bool empty = !endTag && inner.endsWith('/');
            if (empty)
                inner.chop(1);
            qsizetype nameEnd = 0;
            while (nameEnd < inner.size() && !isBlank(inner[nameEnd]))
                ++nameEnd;
            const QByteArrayView name = inner.first(nameEnd);
            const bool attributes = !inner.sliced(nameEnd).trimmed().isEmpty();

            if (endTag) {
                // An end tag closes its own element and whatever was opened
                // inside it; one of no open element is passed over.
                open.Close(name);
                continue;
            }
            if (empty)
                continue; // <NAME/>: empty and closed at once
            const Element *e = findElement(name);
            if (!e) {
                open.Open(name);
                continue;
            }
            QByteArray bytes;
            const qsizetype after = fieldText(in, pos, name, bytes, never);
            if (after < 0)
                return false; // cut inside the text
            pos = after;
            if (attributes)
                continue; // no element of the record, its text passed over
            if (bytes.size() > SXMLParcer::MaxTagText)
                return false;
            // A zero-width no-break space at the text's start is a character
            // of the text, not a byte order mark to drop.
            QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
            const QString value = utf8.decode(bytes);
            switch (e->conv) {
            case Conv::Int:
                this->*(e->i32) = TextUtil::ToInt(value);
                break;
            case Conv::LongInt:
                RECID = TextUtil::ToLongInt(value);
                break;
            case Conv::Time:
                this->*(e->f64) = TextUtil::ParseDateTime(value);
                break;
            case Conv::Float:
                this->*(e->f64) = TextUtil::ToFloat(value);
                break;
            case Conv::Text:
                MSGDATA = value;
                break;
            }
        }
    } catch (...) {
        // A conversion refused: keep what was stored.
        return false;
    }
    return open.Empty();
}
