#pragma once
#include "libwin/MapModule.h"

// A module over one map file and its optional layer style file.
//
// Opening reads the header ("MAP", XOR of the 128 header bytes 0), the
// descriptor (size 36), the area record, the layer table and the palette,
// then the layer style file, and checks the text table and (without a style
// file) the zoom table, which are read again later. A file that is not a
// map, or whose tables do not fit the file, is refused: the constructor
// throws MapException with the failed check ("MAP", "sum == 0",
// "desc->size == 36", a table's check, or the reader's message) and nothing
// of the module is left behind. The layers' records, clusters, objects and
// texts are checked as they are read.
class MapDynamicModule : public MapModule
{
public:
    explicit MapDynamicModule(const MapText &fileName);
    ~MapDynamicModule() override;
    MapDynamicModule(const MapDynamicModule &) = delete;
    MapDynamicModule &operator=(const MapDynamicModule &) = delete;

    MapXMLLayerControl *GetLayerControl() override;
    const MapAreaStruct *GetArea() override;
    bool IsLayerVisible(int _layer, int zoom) override;
    bool IsLayerTextVisible(int _layer, int zoom) override;
    int32_t GetLayerTextColor(int _layer) override;
    int32_t GetLayerTextBkColor(int _layer) override;
    int LayerNum() override;
    int GetClusterNum(int _layer) override;
    bool IsLayerFixed(int _layer) override;
    int GetLayerKind(int _layer) override;
    int GetLayerFont(int _layer) override;
    int GetLayerTextNum(int _layer) override;
    MapTextStyle GetLayerTextStyle(int _layer) override;
    MapPenStyle GetLayerPen(int _layer) override;
    MapBrushStyle GetLayerBrush(int _layer) override;
    int GetLayerAddWidth(int _layer, int zoom) override;
    MapText GetLayerName(int _layer) override;
    MapXMLLayer GetLayerStyle(int _layer) override;
    int GetObjectNum(int _layer, int _cluster) override;
    MapPoint GetClusterGrid(int _layer) override;
    MapRecordPtr GetObject(int _layer, int _cluster, int _object) override;
    int32_t GetObjectAddress(int _layer, int _cluster, int _object) override;
    MapRecordPtr GetObjectAt(int32_t address) override;
    void GetClusterObjects(int _layer, int _cluster, std::vector<int32_t> &objects) override;
    MapPenStyle GetPalettePen(int index) override;
    MapBrushStyle GetPaletteBrush(int index) override;
    int GetPaletteCount() override;
    MapText GetText(int32_t address) override;
    int32_t FindText(const MapText &text) override;
    int32_t FindFirstObject(int32_t textAddress, int layer) override;
    int32_t FindNextObject() override;
    void FindTexts(MapList<MapText> &result, const MapText &part) override;
    const char *GetDescription() override;
    MapText GetFileName() override;
    int32_t GetFileSize() override;
    int GetPushpinScale() override;

    // The descriptor as read from the file.
    const MapDynamicModuleDesc &Descriptor() const { return map_description; }
    // The text table's entries, the addresses of the map's text records in
    // the table's order. The table was checked to fit the file as the map
    // opened; the records it names are read, and checked, one by one by
    // the searches.
    std::vector<int32_t> TextAddresses();

private:
    // A layer descriptor or a cluster record, checked to hold its fields.
    MapRecordPtr LayerRecord(int _layer);
    MapRecordPtr ClusterRecord(int _layer, int _cluster);
    MapRecordPtr Record(int32_t address, int minimumSize, const char *check);
    // The zoom table (a null record when the map has none) and the text
    // table, checked to hold the entries they count.
    MapRecordPtr ZoomTable();
    MapRecordPtr TextTable();

    MapData map_data;
    int32_t find_first = 0;
    int32_t find_position = 0;
    int32_t find_layer = -1;
    int32_t layer_num = 0;
    std::vector<int32_t> map_layer_desc;
    MapPalette palette;
    char description[128] = {};
    MapAreaStruct area;
    MapDynamicModuleDesc map_description;
    MapXMLLayerControl layer_control;
};
