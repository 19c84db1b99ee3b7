// The layer style file: how element order and carried values fill the
// layer, visibility and width tables, and what a damaged or odd file does.
#include "libwin/MapXMLLayerControl.h"
#include "tools/mapgen/MapGen.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

class LyrTest : public ::testing::Test
{
protected:
    // Writes <dir>/<lyrName> and loads it for the map <dir>/<mapName>.
    std::unique_ptr<MapXMLLayerControl> Load(const std::string &text, const char *mapName = "plan.map",
                                             const char *lyrName = "plan.LYR")
    {
        QFile f(m_dir.path() + "/" + lyrName);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.data(), qint64(text.size()));
        f.close();
        auto c = std::make_unique<MapXMLLayerControl>();
        m_loaded = c->Load(MapText((m_dir.path() + "/" + mapName).toUtf8().constData()));
        return c;
    }

    QTemporaryDir m_dir;
    bool m_loaded = false;
};

TEST_F(LyrTest, LayersFillSlotsByPositionOrNum)
{
    auto c = Load("<LAYER><NAME>A</NAME><ABR>a</ABR></LAYER>"
                  "<LAYER><NAME>B</NAME><ABR>b</ABR></LAYER>"
                  "<LAYER><NUM>7</NUM><NAME>C</NAME><ABR>c</ABR></LAYER>"
                  "<LAYER><NAME>D</NAME></LAYER>");
    EXPECT_TRUE(m_loaded);
    EXPECT_STREQ(c->layers[0].name.c_str(), "A");
    EXPECT_STREQ(c->layers[1].name.c_str(), "B");
    EXPECT_STREQ(c->layers[7].name.c_str(), "C");
    EXPECT_EQ(c->layers[7].number, 7);
    // The fourth LAYER element takes slot 3 (the counter, not the last NUM).
    EXPECT_STREQ(c->layers[3].name.c_str(), "D");
    EXPECT_STREQ(c->layers[2].name.c_str(), "");
}

TEST_F(LyrTest, StyleValuesAndWhatCarriesOver)
{
    auto c = Load("<layer><NUM>0</NUM><FONT>VERYSMALLBOLD</FONT><SMALLFONT>SMALL</SMALLFONT>"
                  "<SMALLFONTSCALE>4</SMALLFONTSCALE><TEXTCOLOR>RGB(1,2,3)</TEXTCOLOR><TEXTBK>RGB(0,0,0)</TEXTBK>"
                  "<PENCOLOR>RGB(255,0,0)</PENCOLOR><TEXTCENTER></TEXTCENTER><TOUPPER></TOUPPER>"
                  "<SCALETEXT>6</SCALETEXT><TEXT_NUM>3</TEXT_NUM><POINTTYPE>STOP</POINTTYPE>"
                  "<BRUSHCOLOR>RGB(0,128,0)</BRUSHCOLOR><SMALLPENCOLOR>RGB(9,9,9)</SMALLPENCOLOR></layer>"
                  "<LAYER><NUM>1</NUM><FONT>BOLD</FONT><PENWIDTH>3</PENWIDTH></LAYER>"
                  "<LAYER><NUM>2</NUM><FONT>bold</FONT></LAYER>");
    const MapXMLLayer &a = c->layers[0], &b = c->layers[1];
    EXPECT_EQ(a.FONT, 6);
    EXPECT_EQ(a.SMALLFONT, 3);
    EXPECT_EQ(a.SMALLFONTSCALE, 4);
    EXPECT_EQ(a.TEXTCOLOR, 0x030201);
    EXPECT_EQ(a.TEXTBK, 0);
    EXPECT_EQ(a.TEXTBORDER, 0xFFFFFF);
    EXPECT_TRUE(a.TEXTCENTER);
    EXPECT_TRUE(a.TOUPPER);
    EXPECT_EQ(a.SCALETEXT, 6);
    EXPECT_EQ(a.TEXT_NUM, 3);
    EXPECT_STREQ(a.POINTTYPE.c_str(), "STOP");
    EXPECT_EQ(a.pen, (MapPenStyle{0, 1, 255}));                // PENWIDTH 0 with a colour
    EXPECT_EQ(a.smallPen, (MapPenStyle{0, 1, 0x090909}));
    EXPECT_EQ(a.brush, (MapBrushStyle{1, 0x008000, 0x008000}));
    // The next layer keeps SMALLFONT and SMALLFONTSCALE; text colours and
    // TEXTCENTER are reset at the end of each layer, the rest at its start.
    EXPECT_EQ(b.FONT, 1);
    EXPECT_EQ(b.SMALLFONT, 3);
    EXPECT_EQ(b.SMALLFONTSCALE, 4);
    EXPECT_EQ(b.TEXTCOLOR, 0);
    EXPECT_EQ(b.TEXTBK, 0xFFFFFF);
    EXPECT_FALSE(b.TEXTCENTER);
    EXPECT_FALSE(b.TOUPPER);
    EXPECT_EQ(b.SCALETEXT, -1);
    EXPECT_STREQ(b.POINTTYPE.c_str(), "");
    EXPECT_EQ(b.pen, (MapPenStyle{3, 1, 0}));
    EXPECT_EQ(b.brush, MapBrushStyle());
    // A font name in lower case is not a name: read as the number 0.
    EXPECT_EQ(c->layers[2].FONT, 0);
    // PENWIDTH 0 and no PENCOLOR: no pen.
    EXPECT_EQ(c->layers[2].pen, MapPenStyle());
}

TEST_F(LyrTest, AddedWidthsSumFromTheirZoomLevels)
{
    auto c = Load("<LAYER><NUM>4</NUM><ADDLAYERWIDTH>5</ADDLAYERWIDTH><ADDLAYERWIDTH>10</ADDLAYERWIDTH>"
                  "<ADDLAYERWIDTH>-1</ADDLAYERWIDTH></LAYER>");
    struct Case { int zoom, width; };
    for (const Case &k : {Case{0, 0}, Case{4, 0}, Case{5, 1}, Case{9, 1}, Case{10, 2}, Case{149, 2}})
        EXPECT_EQ(c->addWidth[4][k.zoom], k.width) << k.zoom;
}

TEST_F(LyrTest, VisibilityAndNamedListsMatchAbbreviations)
{
    auto c = Load("<CITY>M</CITY>"
                  "<LAYER><NUM>0</NUM><ABR>M</ABR></LAYER>"
                  "<LAYER><NUM>1</NUM><ABR>ul</ABR></LAYER>"
                  "<LAYER><NUM>2</NUM><ABR>UL</ABR></LAYER>"
                  "<S><NUM>3</NUM><L>ul</L><L>nothing</L></S>"
                  "<S><NUM>8</NUM><L>M</L></S>"
                  "<CITY>M</CITY><STREET>UL</STREET><REGION>x</REGION><H>m</H><CITY></CITY>");
    EXPECT_EQ(c->visible[1][3], 1);
    EXPECT_EQ(c->visible[2][3], 1) << "an L matching two layers marks both";
    EXPECT_EQ(c->visible[0][3], 0);
    EXPECT_EQ(c->visible[0][8], 1);
    int marked = 0;
    for (auto &row : c->visible)
        for (uint8_t v : row)
            marked += v;
    EXPECT_EQ(marked, 3) << "an L matching no layer changes nothing";
    // The CITY before layer 0's LAYER element added nothing; the later one
    // adds 0, and the empty CITY every slot whose abbreviation is empty.
    ASSERT_EQ(c->cityLayers.size(), 1u + 147u);
    EXPECT_EQ(c->cityLayers.front(), 0);
    EXPECT_EQ(c->cityLayers.back(), 149);
    EXPECT_EQ(c->streetLayers, (MapList<int>{1, 2}));
    EXPECT_TRUE(c->regionLayers.empty());
    EXPECT_EQ(c->hintLayers, (MapList<int>{0}));
}

TEST_F(LyrTest, CharacterSetAndPushpinScale)
{
    struct Case { const char *text; int charset; };
    const Case cases[] = {
        {"EASTEUROPE_CHARSET", 238}, {"RUSSIAN_CHARSET", 204}, {"BALTIC_CHARSET", 186}, {"ANSI_CHARSET", 0},
        {"DEFAULT_CHARSET", 1},      {"easteurope_charset", 1}, {"OTHER", 1},
    };
    for (const Case &k : cases) {
        auto c = Load(std::string("<LAYER></LAYER><MAP_FONT_CHAR_SET>") + k.text
                      + "</MAP_FONT_CHAR_SET><MAP_PUSHPIN_SCALE>7</MAP_PUSHPIN_SCALE>");
        EXPECT_EQ(c->fontCharSet, k.charset) << k.text;
        EXPECT_EQ(c->pushpinScale, 7);
    }
}

TEST_F(LyrTest, NumbersOutsideTheTablesAreIgnored)
{
    // Slot and zoom numbers of 150 and more (or below 0) would write outside
    // the 150 x 150 tables: those elements are skipped, the rest is read.
    auto c = Load("<LAYER><NUM>150</NUM><NAME>far</NAME><ADDLAYERWIDTH>0</ADDLAYERWIDTH></LAYER>"
                  "<LAYER><NUM>-3</NUM><NAME>negative</NAME></LAYER>"
                  "<LAYER><NUM>1</NUM><NAME>ok</NAME><ABR>OK</ABR></LAYER>"
                  "<S><NUM>1000</NUM><L>OK</L></S><S><NUM>149</NUM><L>OK</L></S>"
                  "<LAYER><NUM>99999999999</NUM><NAME>huge</NAME></LAYER>");
    EXPECT_TRUE(m_loaded);
    EXPECT_STREQ(c->layers[1].name.c_str(), "ok");
    EXPECT_EQ(c->visible[1][149], 1);
    for (const MapXMLLayer &l : c->layers) {
        EXPECT_STRNE(l.name.c_str(), "far");
        EXPECT_STRNE(l.name.c_str(), "negative");
        EXPECT_STRNE(l.name.c_str(), "huge");
    }
}

TEST_F(LyrTest, MissingShortOrBrokenFiles)
{
    // No style file beside the map.
    MapXMLLayerControl none;
    EXPECT_FALSE(none.Load(MapText((m_dir.path() + "/missing.map").toUtf8().constData())));
    // A name shorter than three characters has no style file name.
    EXPECT_FALSE(none.Load(MapText("ab")));
    EXPECT_STREQ(MapXMLLayerControl::StyleFileName(MapText("ab")).c_str(), "");
    EXPECT_STREQ(MapXMLLayerControl::StyleFileName(MapText("C:\\mapy\\plan.map")).c_str(), "C:\\mapy\\plan.LYR");
    // A file without LAYER elements is not loaded.
    Load("<CITY>X</CITY>");
    EXPECT_FALSE(m_loaded);
}

// A file that cannot be read whole would load without its zoom-level lists
// (they come last) and the map would draw nothing at any zoom: it is refused.
TEST_F(LyrTest, DamagedFilesAreRefused)
{
    const std::string layers = "<LAYER><NUM>0</NUM><NAME>first</NAME><ABR>a</ABR></LAYER>"
                               "<LAYER><NUM>1</NUM><NAME>second</NAME><ABR>b</ABR></LAYER>";
    const std::string whole = layers + "<SCALE><NUM>3</NUM><L>a</L><L>b</L></SCALE>";
    struct Case { const char *legend; std::string text; };
    const Case cases[] = {
        {"a tag over 256 characters", layers + "<" + std::string(300, 'X') + "><SCALE><NUM>3</NUM><L>a</L></SCALE>"},
        {"a text over 10000 characters", layers + "<NAME>" + std::string(10001, 'x') + "</NAME>"},
        {"a character reference over 20 characters", layers + "<NAME>&#" + std::string(30, '1') + ";</NAME>"},
        {"cut inside a start tag", whole.substr(0, whole.find("<L>b") + 2)},
        {"cut inside an end tag", whole.substr(0, whole.size() - 3)},
        {"cut inside an element's text", whole.substr(0, whole.find("<L>b") + 4)},
        {"cut right after a start tag", whole.substr(0, whole.find("<L>b") + 3)},
        {"cut between two elements inside an enclosing one", "<LAYERS>" + whole},
        {"an end tag of an element never opened closes nothing", "<LAYERS>" + whole + "</LAYER>"},
        {"empty", ""},
        {"only a declaration", "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n"},
        {"cut inside the declaration", "<?xml version=\"1.0\""},
    };
    for (const Case &c : cases) {
        QFile f(m_dir.path() + "/plan.LYR");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.text.data(), qint64(c.text.size()));
        f.close();
        MapXMLLayerControl control;
        try {
            control.Load(MapText((m_dir.path() + "/plan.map").toUtf8().constData()));
            ADD_FAILURE() << c.legend << ": loaded";
        } catch (const MapStyleFileError &e) {
            EXPECT_STREQ(e.styleFile.c_str(), (m_dir.path() + "/plan.LYR").toUtf8().constData()) << c.legend;
            EXPECT_NE(std::string(e.message).find("layer style file"), std::string::npos) << c.legend;
        }
    }
    // The whole file, and one cut between two elements that all are closed,
    // still load; so does a file with a root, a presence element without
    // its end tag (closed by its layer's) and one written as <NAME/>.
    auto c = Load(whole);
    EXPECT_TRUE(m_loaded);
    EXPECT_EQ(c->visible[1][3], 1);
    Load(whole.substr(0, whole.find("<SCALE>")));
    EXPECT_TRUE(m_loaded);
    c = Load("<?xml version=\"1.0\"?><!-- style --><LAYERS version=\"1\"><LAYER><NAME>a</NAME><TEXTCENTER>"
             "</LAYER><LAYER><EXTRA/><NAME>b</NAME></LAYER></LAYERS>\r\n");
    EXPECT_TRUE(m_loaded);
    EXPECT_TRUE(c->layers[0].TEXTCENTER);
    EXPECT_STREQ(c->layers[1].name.c_str(), "b");
}

// The first difference between two loaded controls; empty when they hold
// the same.
std::string LyrDifference(const MapXMLLayerControl &a, const MapXMLLayerControl &b)
{
    for (int i = 0; i < MAX_LAYER; ++i) {
        const MapXMLLayer &x = a.layers[size_t(i)], &y = b.layers[size_t(i)];
        const bool same = x.number == y.number && x.name == y.name && x.abbreviation == y.abbreviation
            && x.SMALLFONT == y.SMALLFONT && x.SMALLFONTSCALE == y.SMALLFONTSCALE && x.FONT == y.FONT
            && x.TEXT_NUM == y.TEXT_NUM && x.TEXTCOLOR == y.TEXTCOLOR && x.TEXTBK == y.TEXTBK
            && x.TEXTBORDER == y.TEXTBORDER && x.TEXTCENTER == y.TEXTCENTER && x.TOUPPER == y.TOUPPER
            && x.pen == y.pen && x.smallPen == y.smallPen && x.brush == y.brush && x.SCALETEXT == y.SCALETEXT
            && x.POINTTYPE == y.POINTTYPE;
        if (!same)
            return "layer " + std::to_string(i);
    }
    if (std::memcmp(a.visible, b.visible, sizeof a.visible) != 0)
        return "zoom levels";
    if (std::memcmp(a.addWidth, b.addWidth, sizeof a.addWidth) != 0)
        return "added widths";
    if (a.loaded != b.loaded || a.fontCharSet != b.fontCharSet || a.pushpinScale != b.pushpinScale)
        return "flags";
    if (a.hintLayers != b.hintLayers || a.streetLayers != b.streetLayers || a.cityLayers != b.cityLayers
        || a.regionLayers != b.regionLayers)
        return "layer lists";
    return std::string();
}

// The demo town's style file cut at every byte before its end: each cut is
// refused, or (past its last element) loads exactly what the whole file does.
TEST_F(LyrTest, EveryCutOfARealStyleFileIsRefusedOrLosesNothing)
{
    MapGen::SceneOptions o;
    const MapGen::SceneResult town = MapGen::WriteDemoTown((m_dir.path() + "/miasto.map").toStdString(), o);
    QFile f(QString::fromStdString(town.lyrPath));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::string whole = f.readAll().toStdString();
    f.close();
    ASSERT_GT(whole.size(), 1000u);
    const auto reference = Load(whole);
    ASSERT_TRUE(m_loaded);

    // The file is cut shorter and shorter in place.
    const QString lyr = m_dir.path() + "/plan.LYR";
    int refused = 0, accepted = 0;
    for (size_t cut = whole.size(); cut-- > 0;) {
        ASSERT_TRUE(QFile::resize(lyr, qint64(cut)));
        try {
            MapXMLLayerControl control;
            control.Load(MapText((m_dir.path() + "/plan.map").toUtf8().constData()));
            ++accepted;
            const std::string difference = LyrDifference(control, *reference);
            EXPECT_TRUE(difference.empty()) << "cut at " << cut << " loads but loses " << difference;
        } catch (const MapStyleFileError &e) {
            ++refused;
            EXPECT_STREQ(e.message, "damaged layer style file: it ends inside a tag") << "cut at " << cut;
        }
    }
    // Only the line end after the last element may go.
    EXPECT_LE(accepted, 2) << refused << " refused";
}

TEST_F(LyrTest, StyleFileFoundIgnoringLetterCase)
{
    // The map is named in capitals, the style file on disk in lower case.
    auto c = Load("<LAYER><NAME>x</NAME></LAYER>", "PLAN.MAP", "plan.lyr");
    EXPECT_TRUE(m_loaded);
    EXPECT_STREQ(c->layers[0].name.c_str(), "x");
}

} // namespace
