/*
 * Reads a map's layer style file into the layer table, the per-zoom visibility and extra-width
 * tables and the city, street, region and hint lists. Load pulls tags one at a time from
 * SXMLParcer, tracks which elements are open with OpenElements so a cut file can be refused, and
 * keeps working values that each start tag sets and each LAYER end tag copies into a slot. CITY,
 * REGION, STREET, H and L find layers through abbreviations, so they match only slots filled by
 * LAYER ends read before them. Load throws MapStyleFileError for a damaged file and returns false,
 * without throwing, when no style file exists.
 */
#include "libwin/MapXMLLayerControl.h"

#include "common/SXMLParcer.h"
#include "libwin/MapPath.h"

#include <QFileInfo>
#include <QHash>

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

// Copies the nine text settings one by one, so the answer never carries the pen, brush or zoom
// fields.
MapTextStyle MapXMLLayer::TextStyle() const
{
    MapTextStyle s;
    s.SMALLFONT = SMALLFONT;
    s.SMALLFONTSCALE = SMALLFONTSCALE;
    s.FONT = FONT;
    s.TEXT_NUM = TEXT_NUM;
    s.TEXTCOLOR = TEXTCOLOR;
    s.TEXTBK = TEXTBK;
    s.TEXTBORDER = TEXTBORDER;
    s.TEXTCENTER = TEXTCENTER;
    s.TOUPPER = TOUPPER;
    return s;
}

MapXMLLayerControl::MapXMLLayerControl()
{
    // Load only sets or adds to these entries, so these zeros are the value of every layer and
    // zoom level the file never names.
    std::memset(visible, 0, sizeof(visible));
    std::memset(addWidth, 0, sizeof(addWidth));
}

MapXMLLayerControl::~MapXMLLayerControl() = default;

// Drops the last three characters and appends "LYR": "ROADS.MAP" becomes "ROADS.LYR" and "abc"
// becomes "LYR".
MapText MapXMLLayerControl::StyleFileName(const MapText &mapFileName)
{
    const int n = mapFileName.Length();
    if (n < 3)
        return MapText();
    return MapText(mapFileName.c_str(), n - 3) + "LYR";
}

namespace {

// Decimal number at the start of the text (after blanks, with a sign); 0
// when there is none. Values beyond int32 are clamped.
int32_t Number(const QByteArray &text)
{
    // Digits are added only while v is at most INT32_MAX, so v cannot overflow int64.
    // "-2147483648" reads exactly as INT32_MIN, "99999999999" clamps to INT32_MAX, and a text with
    // no digits gives 0.
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (v <= INT32_MAX)
            v = v * 10 + (text[i] - '0');
    if (negative)
        v = -v;
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return int32_t(v);
}

// The match is exact and case-sensitive, and the index is the position in the list, so "BOLD"
// gives 1 and "BIGBOLD" 8. Any other text is read as a number, so "3" gives 3 and "bold" gives 0.
int32_t FontNumber(const QByteArray &text)
{
    static const char *const names[] = {"NORMAL", "BOLD", "ITALIC", "SMALL", "VERYSMALL",
                                        "VERYSMALLITALIC", "VERYSMALLBOLD", "SMALLBOLD", "BIGBOLD"};
    for (int i = 0; i < 9; ++i)
        if (text == names[i])
            return i;
    return Number(text);
}

// "RGB(r,g,b)" as a COLORREF; the parts that do not match count as 0.
int32_t Colour(const QByteArray &text)
{
    int r = 0, g = 0, b = 0;
    // sscanf stops at the first mismatch and leaves the rest at 0, and %i also takes hex and
    // octal. "RGB(255,0,0)" gives 255 and "RGB(0,0,255)" gives 0xFF0000.
    std::sscanf(text.constData(), "RGB(%i,%i,%i)", &r, &g, &b);
    return int32_t(uint32_t(r) + 256u * uint32_t(g) + 65536u * uint32_t(b));
}

// Guards both the layer slot and, for L and ADDLAYERWIDTH, the zoom index: only 0..149 pass.
bool InTable(int32_t num)
{
    return num >= 0 && num < MAX_LAYER;
}

// The elements open at the point the reader has come to, innermost last. An
// end tag closes its element and whatever was left open inside it; an end
// tag of no open element closes nothing. A count per name finds an end tag's
// element without searching, so the work stays linear in the file.
class OpenElements
{
public:
    void Start(const QString &tag)
    {
        // A tag such as "NAME/" opens nothing, so it never needs an end tag.
        if (tag.endsWith(QLatin1Char('/'))) // <NAME/>: closed at once
            return;
        const QString name = Name(tag);
        m_open.push_back(name);
        ++m_count[name];
    }
    void End(const QString &tag)
    {
        const QString name = Name(tag);
        auto it = m_count.find(name);
        // An end tag with no open element of its name leaves the stack as it is. When one is open,
        // the loop below stops at it, since the count proves it is on the stack. With LAYER and
        // TEXTCENTER open, "</LAYER>" pops TEXTCENTER, then LAYER.
        if (it == m_count.end() || *it == 0)
            return;
        for (;;) {
            const QString closed = m_open.back();
            m_open.pop_back();
            --m_count[closed];
            if (closed == name)
                return;
        }
    }
    bool AllClosed() const { return m_open.empty(); }

private:
    // The element's name: the tag up to its first blank (attributes are not
    // read).
    static QString Name(const QString &tag)
    {
        // "LAYER id=1" gives "LAYER", so start and end tags compare by bare name.
        qsizetype n = 0;
        while (n < tag.size() && !tag[n].isSpace())
            ++n;
        return tag.left(n);
    }
    std::vector<QString> m_open;
    QHash<QString, int> m_count;
};

} // namespace

bool MapXMLLayerControl::Load(const MapText &mapFileName)
{
    // Only these three scalars return to their defaults here; the tables and lists keep what they
    // already hold.
    loaded = false;
    fontCharSet = 1;
    pushpinScale = 0;

    const MapText styleName = StyleFileName(mapFileName);
    if (styleName.Length() == 0)
        return false;

    // Working values, carried from element to element.
    int32_t num = 0;
    // Counts LAYER start tags, so the first LAYER gets slot 0. A NUM of 5 in the first LAYER does
    // not move the counter, so a second LAYER without NUM still gets slot 1.
    int32_t layerCounter = -1;
    MapText NAME, ABR, POINTTYPE;
    int32_t FONT = 0, TEXT_NUM = 0, PENWIDTH = 0, PENCOLOR = 0, BRUSHCOLOR = 0, SMALLPENCOLOR = 0, TEXTCOLOR = 0;
    // SMALLFONT and SMALLFONTSCALE are reset by no LAYER start or end, so a value set in one layer
    // carries into the layers after it.
    int32_t SMALLFONT = 0, SMALLFONTSCALE = -1, SCALETEXT = -1, ADDLAYERWIDTH = -1;
    int32_t TEXTBK = 0xFFFFFF, TEXTBORDER = 0xFFFFFF;
    bool TEXTCENTER = false, TOUPPER = false;

    // Appends every slot whose abbreviation matches, ignoring letter case, in slot order. An
    // element repeated in the file adds its slots again.
    auto addMatching = [this](MapList<int> &list, const MapText &abr) {
        for (int j = 0; j < MAX_LAYER; ++j)
            if (!MapStrDiffNoCase(layers[size_t(j)].abbreviation, abr))
                list.push_back(j);
    };

    // A file cut short (inside a tag, inside an element's text, between two
    // elements, or before its first one) would load without what follows the
    // cut, the zoom-level lists among it: a file is read whole only when it
    // holds an element and every element it opens is closed at its end.
    static const char *const cutShort = "damaged layer style file: it ends inside a tag";
    const QString stylePath = MapPathLocal(styleName);
    // A missing style file is not damage: the map opens from the map file alone.
    if (!QFileInfo::exists(stylePath))
        return false;
    OpenElements elements;
    bool anyElement = false;
    SXMLParcer parser;
    parser.OpenFile(stylePath);
    try {
        while (parser.NextTag() != 1) {
            // A tag the file's end cuts off would be read as a shorter tag, so it stops the whole
            // load.
            if (!parser.LastTagComplete())
                throw MapStyleFileError(cutShort, styleName, __LINE__);
            const QString &tag = parser.TagName;
            anyElement = true;
            // Open elements are tracked before the value is applied, so even an unknown tag counts
            // toward the check at the end.
            if (parser.TokenKind == SXMLParcer::EndTag)
                elements.End(tag);
            else
                elements.Start(tag);
            if (parser.TokenKind == SXMLParcer::EndTag) {
                // A slot is written only at a LAYER end and only for a NUM inside the table. The
                // resets below still run for an ignored layer.
                if (tag == QLatin1String("LAYER") && InTable(num)) {
                    MapXMLLayer &l = layers[size_t(num)];
                    l.number = num;
                    l.name = NAME;
                    l.abbreviation = ABR;
                    l.SMALLFONT = SMALLFONT;
                    l.SMALLFONTSCALE = SMALLFONTSCALE;
                    l.FONT = FONT;
                    l.TEXT_NUM = TEXT_NUM;
                    l.TEXTCOLOR = TEXTCOLOR;
                    l.TEXTBK = TEXTBK;
                    l.TEXTBORDER = TEXTBORDER;
                    l.TEXTCENTER = TEXTCENTER;
                    l.TOUPPER = TOUPPER;
                    l.SCALETEXT = SCALETEXT;
                    l.POINTTYPE = POINTTYPE;
                    // The pen is empty only when both width and colour are 0: PENWIDTH 2 with
                    // PENCOLOR 255 gives {2, 1, 255}. The small pen shares PENWIDTH.
                    l.pen = (PENWIDTH != 0 || PENCOLOR != 0) ? MapPenStyle{PENWIDTH, 1, PENCOLOR} : MapPenStyle{};
                    l.smallPen = SMALLPENCOLOR != 0 ? MapPenStyle{PENWIDTH, 1, SMALLPENCOLOR} : MapPenStyle{};
                    l.brush = BRUSHCOLOR != 0 ? MapBrushStyle{1, BRUSHCOLOR, BRUSHCOLOR} : MapBrushStyle{};
                }
                // These four values are reset at the LAYER end instead of at its start, so values
                // set outside any LAYER reach the next layer.
                if (tag == QLatin1String("LAYER")) {
                    TEXTCOLOR = 0;
                    TEXTBK = 0xFFFFFF;
                    TEXTBORDER = 0xFFFFFF;
                    TEXTCENTER = false;
                }
                continue;
            }
            // Only start tags get this far. The element's text is taken as raw bytes for both the
            // numbers and the names.
            const QByteArray text = parser.TagTextBytes();
            const MapText mapText(text.constData(), int(text.size()));
            // The first LAYER start marks the file as loaded, even if no slot is ever written.
            if (tag == QLatin1String("LAYER")) {
                loaded = true;
                num = ++layerCounter;
                FONT = TEXT_NUM = PENCOLOR = PENWIDTH = BRUSHCOLOR = 0;
                NAME = ABR = POINTTYPE = MapText();
                SCALETEXT = -1;
                ADDLAYERWIDTH = -1;
                TOUPPER = TEXTCENTER = false;
                SMALLPENCOLOR = 0;
            } else if (tag == QLatin1String("CITY")) {
                addMatching(cityLayers, mapText);
            } else if (tag == QLatin1String("REGION")) {
                addMatching(regionLayers, mapText);
            } else if (tag == QLatin1String("STREET")) {
                addMatching(streetLayers, mapText);
            } else if (tag == QLatin1String("NAME")) {
                NAME = mapText;
            } else if (tag == QLatin1String("POINTTYPE")) {
                POINTTYPE = mapText;
            } else if (tag == QLatin1String("ABR")) {
                ABR = mapText;
            } else if (tag == QLatin1String("NUM")) {
                // NUM is both the slot of the current LAYER and the zoom level of later L
                // elements, since SCALE is not handled on its own. In
                // "<SCALE><NUM>10</NUM><L>DR</L>", the DR slots become visible at zoom 10.
                num = Number(text);
            } else if (tag == QLatin1String("FONT")) {
                FONT = FontNumber(text);
            } else if (tag == QLatin1String("SMALLFONT")) {
                SMALLFONT = FontNumber(text);
            } else if (tag == QLatin1String("SMALLFONTSCALE")) {
                SMALLFONTSCALE = Number(text);
            } else if (tag == QLatin1String("SCALETEXT")) {
                SCALETEXT = Number(text);
            } else if (tag == QLatin1String("PENWIDTH")) {
                PENWIDTH = Number(text);
            } else if (tag == QLatin1String("TEXT_NUM")) {
                TEXT_NUM = Number(text);
            } else if (tag == QLatin1String("ADDLAYERWIDTH")) {
                ADDLAYERWIDTH = Number(text);
                // Uses the current num, so NUM must come before ADDLAYERWIDTH in its LAYER. A
                // value of 12 adds 1 to zooms 12 to 149, and repeated elements add up. A value of
                // 150 or more changes nothing.
                if (ADDLAYERWIDTH >= 0 && InTable(num))
                    for (int z = ADDLAYERWIDTH; z < MAX_SCALE; ++z)
                        ++addWidth[num][z];
            } else if (tag == QLatin1String("BRUSHCOLOR")) {
                BRUSHCOLOR = Colour(text);
            } else if (tag == QLatin1String("PENCOLOR")) {
                PENCOLOR = Colour(text);
            } else if (tag == QLatin1String("SMALLPENCOLOR")) {
                SMALLPENCOLOR = Colour(text);
            } else if (tag == QLatin1String("TEXTCOLOR")) {
                TEXTCOLOR = Colour(text);
            } else if (tag == QLatin1String("TEXTBORDER")) {
                TEXTBORDER = Colour(text);
            } else if (tag == QLatin1String("TEXTBK")) {
                TEXTBK = Colour(text);
            } else if (tag == QLatin1String("TEXTCENTER")) {
                // Presence alone sets the flag; the element's text is not read.
                TEXTCENTER = true;
            } else if (tag == QLatin1String("TOUPPER")) {
                TOUPPER = true;
            } else if (tag == QLatin1String("MAP_FONT_CHAR_SET")) {
                // An unknown name keeps the value already held.
                if (text == "DEFAULT_CHARSET")
                    fontCharSet = 1;
                else if (text == "EASTEUROPE_CHARSET")
                    fontCharSet = 238;
                else if (text == "RUSSIAN_CHARSET")
                    fontCharSet = 204;
                else if (text == "BALTIC_CHARSET")
                    fontCharSet = 186;
                else if (text == "ANSI_CHARSET")
                    fontCharSet = 0;
            } else if (tag == QLatin1String("MAP_PUSHPIN_SCALE")) {
                pushpinScale = Number(text);
            } else if (tag == QLatin1String("L")) {
                // Marks the zoom level num visible for every slot with a matching abbreviation.
                if (InTable(num))
                    for (int j = 0; j < MAX_LAYER; ++j)
                        if (!MapStrDiffNoCase(layers[size_t(j)].abbreviation, mapText))
                            visible[j][num] = 1;
            } else if (tag == QLatin1String("H")) {
                addMatching(hintLayers, mapText);
            }
        }
    } catch (const XMLParcerError &) {
        // A tag or text past the reader's limits: the rest of the file, the
        // zoom-level lists among it, cannot be read.
        throw MapStyleFileError("damaged layer style file: a tag or a text is too long", styleName, __LINE__);
    }
    // A file with no element, or one whose elements are not all closed at its end, was cut short.
    if (!anyElement || !elements.AllClosed())
        throw MapStyleFileError(cutShort, styleName, __LINE__);
    // A file with elements but no LAYER returns false, yet its lists, charset and push-pin scale
    // stay applied.
    return loaded;
}
