#pragma once
// The layer style file of a map ("LYR" file).
//
// A map file carries only geometry, layer names, a font index per layer and
// a zoom table. How a layer looks (fonts, colours, pen widths, from which
// zoom level its texts show, the extra width of its lines when zoomed in),
// which layers are drawn at each zoom level, which layers answer the city,
// street and region questions and which give hints all come from an optional
// XML file next to the map: the map file name with its last three characters
// replaced by "LYR" (found ignoring letter case, see MapPath.h). The module of
// the map reads it once when the map is opened; without it the module answers
// from the map file alone.
//
// Layout, as the reader takes it (element names in any letter case, texts
// case-sensitive, values carried from element to element):
//
//   <LAYER><NUM>3</NUM><NAME>Drogi</NAME><ABR>DR</ABR>
//          <FONT>BOLD</FONT><PENWIDTH>2</PENWIDTH><PENCOLOR>RGB(255,0,0)</PENCOLOR>
//          <ADDLAYERWIDTH>12</ADDLAYERWIDTH><SCALETEXT>10</SCALETEXT></LAYER>
//   <SCALE><NUM>10</NUM><L>DR</L><L>PARK</L></SCALE>      zoom level 10 shows DR, PARK
//   <CITY>MIASTA</CITY><STREET>DR</STREET><REGION>WOJ</REGION><H>DR</H>
//   <MAP_FONT_CHAR_SET>EASTEUROPE_CHARSET</MAP_FONT_CHAR_SET>
//   <MAP_PUSHPIN_SCALE>12</MAP_PUSHPIN_SCALE>
//
// NUM picks the layer slot of the following LAYER end (a LAYER without NUM
// takes the next slot) and the zoom level of the following L elements. A NUM
// outside 0..149 does not fit the tables: the L, ADDLAYERWIDTH and LAYER end
// elements that meet it are ignored.
//
// A damaged file is refused rather than half read (its zoom-level lists come
// last, so a half-read file would draw nothing at any zoom): a tokenizer error
// (a tag over 256 or a text over 10000 characters, a character reference over
// 20), a file that ends inside a tag, one that ends before every element it
// opened is closed (cut inside an element's text or between two elements) and
// one that holds no element at all (empty, or cut before its first element)
// make Load throw MapStyleFileError, and the map is not opened. An end tag
// closes the elements left open inside its own, so a presence element such
// as <TEXTCENTER> may go without its end tag inside a LAYER.

#include "libwin/MapDefs.h"
#include "libwin/MapObject.h"

#include <array>
#include <cstdint>

// A style file that cannot be read whole; `message` says why.
class MapStyleFileError : public MapException
{
public:
    MapStyleFileError(const char *reason, const MapText &file, int line)
        : MapException(reason, "MapXMLLayerControl", line), styleFile(file) {}
    MapText styleFile; // the style file's engine name
};

constexpr int MAX_LAYER = 150;
constexpr int MAX_SCALE = 150;

// The nine text settings of a layer, as the module answers them.
struct MapTextStyle
{
    int32_t SMALLFONT = 0;
    int32_t SMALLFONTSCALE = -1;
    int32_t FONT = 0;
    int32_t TEXT_NUM = 0;
    int32_t TEXTCOLOR = 0;
    int32_t TEXTBK = 0;
    int32_t TEXTBORDER = 0xFFFFFF;
    bool TEXTCENTER = false;
    bool TOUPPER = false;
};

// One layer's style. A slot that no LAYER element fills keeps these values
// (number, fonts, text order 0, flags false).
struct MapXMLLayer
{
    int32_t number = 0;
    MapText name;             // NAME
    MapText abbreviation;     // ABR, the key other elements name the layer by
    int32_t SMALLFONT = 0;    // font index used below SMALLFONTSCALE
    int32_t SMALLFONTSCALE = -1;
    int32_t FONT = 0;         // font index 0..8
    int32_t TEXT_NUM = 0;     // text order: layers are labelled in ascending order
    int32_t TEXTCOLOR = 0;
    int32_t TEXTBK = 0;
    int32_t TEXTBORDER = 0xFFFFFF;
    bool TEXTCENTER = false;
    bool TOUPPER = false;
    MapPenStyle pen;          // (PENWIDTH, 1, PENCOLOR) or none
    MapPenStyle smallPen;     // (PENWIDTH, 1, SMALLPENCOLOR) or none
    MapBrushStyle brush;      // (1, BRUSHCOLOR, BRUSHCOLOR) or none
    int32_t SCALETEXT = 0;    // lowest zoom level showing the layer's texts
    MapText POINTTYPE;        // picture of the layer's point objects

    MapTextStyle TextStyle() const;
};

class MapXMLLayerControl
{
public:
    MapXMLLayerControl();
    ~MapXMLLayerControl();

    // Reads the style file of the map file name (see above); returns loaded.
    // Throws MapStyleFileError for a damaged file.
    bool Load(const MapText &mapFileName);

    // The style file name of a map file name: its last three characters
    // replaced by "LYR"; empty for a name shorter than three characters.
    static MapText StyleFileName(const MapText &mapFileName);

    std::array<MapXMLLayer, MAX_LAYER> layers;
    uint8_t visible[MAX_LAYER][MAX_SCALE];     // [layer][zoom]: 1 when drawn
    int32_t addWidth[MAX_LAYER][MAX_SCALE];    // [layer][zoom]: extra pen width
    bool loaded = false;
    int32_t fontCharSet = 1;                   // MAP_FONT_CHAR_SET
    MapList<int> hintLayers;                   // H
    MapList<int> streetLayers;                 // STREET
    MapList<int> cityLayers;                   // CITY
    MapList<int> regionLayers;                 // REGION
    int32_t pushpinScale = 0;                  // MAP_PUSHPIN_SCALE
};
