#pragma once
// The module the map view draws: one map file's module (owned) with two
// run-time layers appended after the file's N layers, which hold what the
// program adds while it runs (user objects, vehicle markers, traces, a
// planned route):
//   layer N      "static dynamic", kind 0;
//   layer N + 1  "dynamic", kind 2 (drawn at paint time over the image).
// Every operation on a file layer, or with an id or text id without the
// MAP_COMBINED_MODULE_MASK bits, is answered by the file module; the same on
// a run-time layer, or with a masked id, from the lists here. Run-time ids
// are object_counter | 0xF0000000, never reused, so as signed numbers they
// ascend in order of addition; an object's text id is its own id. A masked
// id or text id this module never handed out is no run-time object's: it
// comes from the file (a damaged text field or object list, or an address
// past 256 MB), and the file module answers for it as for any other
// address (refusing it, or the empty text); asking for one it handed out
// and that was removed since is the caller's error (an assertion).
//
// Whoever adds an object keeps its record and frees it after removing it;
// every object must be removed before the module is destroyed.
//
// No lock of its own: the map manager changes the run-time objects only while
// the view's drawing thread is stopped or under the view's build lock.

#include "libwin/MapInterface.h"
#include "libwin/MapDynamicModule.h"
#include "libwin/MapModule.h"

#include <map>
#include <memory>
#include <vector>

class MapCombinedModule : public MapModule
{
public:
    struct Object
    {
        int32_t id = 0;
        MapObjectStruct *object = nullptr; // not owned
        MapText text;
    };

    explicit MapCombinedModule(MapDynamicModule *fileModule);
    ~MapCombinedModule() override;
    MapCombinedModule(const MapCombinedModule &) = delete;
    MapCombinedModule &operator=(const MapCombinedModule &) = delete;

    // Adds a run-time object (its record's text field receives the id) to
    // the "dynamic" layer, or to "static dynamic" without the flag; the id.
    int32_t AddObject(MapObjectStruct *object, const MapText &text, bool dynamic);
    // Removes a run-time object; its record is not freed.
    void RemoveObject(int32_t id);
    // The run-time object nearest to a map point (the oldest on a tie), -1
    // when there is none; the same measured in a frame from its point `at`.
    int32_t FindNearestObject(MapPoint p);
    int32_t FindNearestObject(const MapFrame &frame, MapPoint64 at);
    // The oldest run-time object still present, -1 when there is none.
    int32_t GetFirstObject();
    MapDynamicModule *FileModule() const { return file_module.get(); }
    int RuntimeObjectCount() const { return int(map_object_list.size()); }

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
    int AddPaletteStyle(const MapPenStyle &pen, const MapBrushStyle &brush) override;
    MapText GetText(int32_t address) override;
    int32_t FindText(const MapText &text) override;
    int32_t FindFirstObject(int32_t textAddress, int layer) override;
    int32_t FindNextObject() override;
    void FindTexts(MapList<MapText> &result, const MapText &part) override;
    const char *GetDescription() override;
    MapText GetFileName() override;
    int32_t GetFileSize() override;
    int GetPushpinScale() override;

private:
    int FileLayers() const { return m_fileLayers; }
    const std::vector<int32_t> &RuntimeLayer(int _layer) const;
    // The id was handed out to a run-time object (whether still held or not).
    bool HandedOut(int32_t id) const;

    std::unique_ptr<MapDynamicModule> file_module;
    int m_fileLayers = 0;
    MapPalette palette;
    std::map<int32_t, Object> map_object_list;
    std::vector<int32_t> static_layer_obj;
    std::vector<int32_t> dynamic_layer_obj;
    int32_t object_counter = 0;
    int32_t find_layer = -1;
    int32_t find_text = 0;
};
