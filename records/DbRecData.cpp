#include "records/DbRecData.h"

#include "common/SXMLParcer.h"
#include "common/TextUtil.h"
#include "records/ByteOrder.h"

#include <string>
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

// The names' lengths are known at compile time: most names are told apart
// by their length alone.
const Element *findElement(const QString &name)
{
    for (const Element &e : Elements)
        if (name.size() == e.name.size() && name == e.name)
            return &e;
    return nullptr;
}

// The element's name in a tag's text: up to the first blank (attributes
// follow it).
QStringView elementName(QStringView tag)
{
    qsizetype end = 0;
    while (end < tag.size() && !tag[end].isSpace())
        ++end;
    return tag.left(end);
}

} // namespace

bool DbRecData::ReadXml(const QByteArray &text)
{
    // The tokenizer upper-cases tag names, so elements match in any letter
    // case; wrappers (REC_DATA or any other) and unknown elements are passed
    // over, whatever their depth.
    try {
        SXMLParcer parser;
        parser.SetText(text);
        // A record cut short (inside a tag, inside a value, or before its
        // elements are closed) is not read as if it were whole: the reading
        // ends with false, and a value the cut may have shortened is not
        // stored. The elements still open are kept by name: a '<' inside a
        // text ("Temp <5 C", "a < b", "linia 1<BR>linia 2") ends that text
        // there, and what the tokenizer then takes for a tag is no element
        // of the record. An end tag closes its own element and whatever was
        // opened inside it; a stray tag that holds an end tag
        // ("<5 C</MSGDATA>", or "</2</MSGDATA>" from "1</2") closes that
        // element.
        //
        // The open elements' names (attributes left out), outermost first;
        // the slots past `depth` keep their storage for the next element (a
        // record holds a few dozen).
        std::vector<std::u16string> open;
        size_t depth = 0;
        const auto close = [&](QStringView tag) {
            const QStringView name = elementName(tag);
            for (size_t i = depth; i-- > 0;) {
                if (QStringView(open[i]) == name) {
                    depth = i;
                    return true;
                }
            }
            return false;
        };
        for (parser.NextTag(); parser.TokenKind != SXMLParcer::EndOfInput; parser.NextTag()) {
            if (!parser.LastTagComplete())
                return false;
            const QString &name = parser.TagName;
            // The end tag a stray tag holds, closing its element.
            const auto closesInside = [&] {
                const qsizetype endTag = name.lastIndexOf(QLatin1String("</"));
                return endTag >= 0 && close(QStringView(name).mid(endTag + 2));
            };
            if (parser.TokenKind != SXMLParcer::StartTag) {
                if (!close(name))
                    closesInside(); // an end tag of no open element is passed over
                continue;
            }
            if (closesInside())
                continue;
            if (name.endsWith(QLatin1Char('/')))
                continue; // <NAME/>: empty and closed at once
            if (depth == open.size())
                open.emplace_back();
            const QStringView bare = elementName(name);
            open[depth++].assign(reinterpret_cast<const char16_t *>(bare.utf16()), size_t(bare.size()));
            if (!parser.LastTextComplete())
                return false;
            const Element *e = findElement(name);
            if (!e)
                continue;
            const QString &value = parser.TagText;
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
        if (depth > 0)
            return false;
    } catch (...) {
        // A conversion refused or a tokenizer limit: keep what was stored.
        return false;
    }
    return true;
}
