/*
 * Puts a map file module and objects added at run time behind one module interface. The file's
 * layers keep their indexes. Two run-time layers follow them: index m_fileLayers lists the static
 * objects and the next index lists the dynamic ones. Calls about file layers pass through to the
 * file module. Calls about run-time layers are answered from map_object_list, whose ids carry
 * MAP_COMBINED_MODULE_MASK, so an address given to GetObjectAt or GetText is sent to whichever
 * side handed it out. The palette starts as a copy of the file's and can grow.
 */
#include "libwin/MapCombinedModule.h"

#include <algorithm>
#include <cmath>

MapCombinedModule::MapCombinedModule(MapDynamicModule *fileModule) : file_module(fileModule)
{
    MAP_ASSERT(fileModule != nullptr, "MapCombinedModule");
    // The file's layer count is read once; every layer index is split on this value.
    m_fileLayers = file_module->LayerNum();
    const int count = file_module->GetPaletteCount();
    // The file's entries are copied in order, so a palette index from the file names the same pen
    // and brush here.
    for (int i = 0; i < count; ++i)
        palette.Append(file_module->GetPalettePen(i), file_module->GetPaletteBrush(i));
}

MapCombinedModule::~MapCombinedModule()
{
    // Every added object must be removed first. RemoveObject only drops the entries; the
    // MapObjectStruct itself is not deleted here.
    MAP_ASSERT(map_object_list.size() == 0, "MapCombinedModule");
}

int32_t MapCombinedModule::AddObject(MapObjectStruct *object, const MapText &text, bool dynamic)
{
    MAP_ASSERT(object != nullptr, "MapCombinedModule");
    // The counter only grows, so each id is new: the fifth object gets 4 with the mask bits set.
    // The object's text reference is set to its own id, so GetText(id) returns the text stored
    // with it.
    const int32_t id = int32_t(uint32_t(object_counter) | MAP_COMBINED_MODULE_MASK);
    object->text = id;
    map_object_list[id] = Object{id, object, text};
    ++object_counter;
    (dynamic ? dynamic_layer_obj : static_layer_obj).push_back(id);
    return id;
}

void MapCombinedModule::RemoveObject(int32_t _object)
{
    // An id that is not listed changes nothing; it is taken out of both layer lists.
    MAP_ASSERT((uint32_t(_object) & MAP_COMBINED_MODULE_MASK) != 0, "MapCombinedModule");
    map_object_list.erase(_object);
    static_layer_obj.erase(std::remove(static_layer_obj.begin(), static_layer_obj.end(), _object),
                           static_layer_obj.end());
    dynamic_layer_obj.erase(std::remove(dynamic_layer_obj.begin(), dynamic_layer_obj.end(), _object),
                            dynamic_layer_obj.end());
}

int32_t MapCombinedModule::FindNearestObject(MapPoint p)
{
    return FindNearestObject(MapFrame{}, MapPoint64{p.x, p.y});
}

int32_t MapCombinedModule::FindNearestObject(const MapFrame &frame, MapPoint64 at)
{
    // Only run-time objects are searched. The result is -1 when none is listed or none is ever
    // near.
    int32_t best = -1;
    double bestKey = 0;
    for (const auto &entry : map_object_list) {
        const MapPoint d = MapObjectDistanceIn(entry.second.object, frame, at);
        // A negative distance means "never near" (an empty trace): such an
        // object must not hide a push-pin under the mouse.
        if (d.x < 0 || d.y < 0)
            continue;
        // Squared distances compare like distances without a square root, and doubles keep the
        // squares from overflowing int: d=(3,4) gives 25 and beats d=(6,0) with 36. On a tie the
        // object met first is kept.
        const double key = double(d.x) * d.x + double(d.y) * d.y;
        if (best == -1 || key < bestKey) {
            best = entry.first;
            bestKey = key;
        }
    }
    return best;
}

int32_t MapCombinedModule::GetFirstObject()
{
    // The first object in the container's iteration order, or -1 when none is listed.
    return map_object_list.empty() ? -1 : map_object_list.begin()->first;
}

const std::vector<int32_t> &MapCombinedModule::RuntimeLayer(int _layer) const
{
    // Exactly m_fileLayers selects the static list; any other index selects the dynamic list.
    return _layer == m_fileLayers ? static_layer_obj : dynamic_layer_obj;
}

MapXMLLayerControl *MapCombinedModule::GetLayerControl()
{
    return file_module->GetLayerControl();
}

const MapAreaStruct *MapCombinedModule::GetArea()
{
    return file_module->GetArea();
}

bool MapCombinedModule::IsLayerVisible(int _layer, int zoom)
{
    // With no file layers the run-time layers never show.
    if (_layer < m_fileLayers)
        return file_module->IsLayerVisible(_layer, zoom);
    // The run-time layers show wherever some layer of the file shows.
    for (int l = 0; l < m_fileLayers; ++l)
        if (file_module->IsLayerVisible(l, zoom))
            return true;
    return false;
}

bool MapCombinedModule::IsLayerTextVisible(int _layer, int zoom)
{
    return _layer < m_fileLayers ? file_module->IsLayerTextVisible(_layer, zoom) : true;
}

int32_t MapCombinedModule::GetLayerTextColor(int _layer)
{
    return _layer < m_fileLayers ? file_module->GetLayerTextColor(_layer) : 0;
}

int32_t MapCombinedModule::GetLayerTextBkColor(int _layer)
{
    return _layer < m_fileLayers ? file_module->GetLayerTextBkColor(_layer) : 0;
}

int MapCombinedModule::LayerNum()
{
    // With 12 file layers, 0 to 11 are the file's, 12 is static and 13 is dynamic.
    return m_fileLayers + 2;
}

int MapCombinedModule::GetClusterNum(int _layer)
{
    // Each run-time layer is a single cluster, and the cluster index is not looked at for it.
    return _layer < m_fileLayers ? file_module->GetClusterNum(_layer) : 1;
}

int MapCombinedModule::GetLayerKind(int _layer)
{
    if (_layer < m_fileLayers)
        return file_module->GetLayerKind(_layer);
    return _layer == m_fileLayers ? 0 : 2;
}

int MapCombinedModule::GetLayerFont(int _layer)
{
    return _layer < m_fileLayers ? file_module->GetLayerFont(_layer) : 0;
}

int MapCombinedModule::GetLayerTextNum(int _layer)
{
    return _layer < m_fileLayers ? file_module->GetLayerTextNum(_layer) : 0;
}

MapTextStyle MapCombinedModule::GetLayerTextStyle(int _layer)
{
    return _layer < m_fileLayers ? file_module->GetLayerTextStyle(_layer) : MapTextStyle();
}

MapPenStyle MapCombinedModule::GetLayerPen(int _layer)
{
    return _layer < m_fileLayers ? file_module->GetLayerPen(_layer) : MapPenStyle();
}

MapBrushStyle MapCombinedModule::GetLayerBrush(int _layer)
{
    return _layer < m_fileLayers ? file_module->GetLayerBrush(_layer) : MapBrushStyle();
}

int MapCombinedModule::GetLayerAddWidth(int _layer, int zoom)
{
    return _layer < m_fileLayers ? file_module->GetLayerAddWidth(_layer, zoom) : 0;
}

MapText MapCombinedModule::GetLayerName(int _layer)
{
    if (_layer < m_fileLayers)
        return file_module->GetLayerName(_layer);
    return MapText(_layer == m_fileLayers ? "static dynamic" : "dynamic");
}

MapXMLLayer MapCombinedModule::GetLayerStyle(int _layer)
{
    return _layer < m_fileLayers ? file_module->GetLayerStyle(_layer) : MapXMLLayer();
}

int MapCombinedModule::GetObjectNum(int _layer, int _cluster)
{
    if (_layer < m_fileLayers)
        return file_module->GetObjectNum(_layer, _cluster);
    return int(RuntimeLayer(_layer).size());
}

MapPoint MapCombinedModule::GetClusterGrid(int _layer)
{
    return _layer < m_fileLayers ? file_module->GetClusterGrid(_layer) : MapPoint(1, 1);
}

MapRecordPtr MapCombinedModule::GetObject(int _layer, int _cluster, int _object)
{
    if (_layer < m_fileLayers)
        return file_module->GetObject(_layer, _cluster, _object);
    // For a run-time layer, the index in the layer's list gives the id, and the id gives the
    // record.
    return GetObjectAt(GetObjectAddress(_layer, _cluster, _object));
}

int32_t MapCombinedModule::GetObjectAddress(int _layer, int _cluster, int _object)
{
    if (_layer < m_fileLayers)
        return file_module->GetObjectAddress(_layer, _cluster, _object);
    if (_layer == m_fileLayers) {
        // The object index must lie within the layer's list.
        MAP_ASSERT(size_t(_object) < static_layer_obj.size(), "MapCombinedModule");
        return static_layer_obj[size_t(_object)];
    }
    MAP_ASSERT(size_t(_object) < dynamic_layer_obj.size(), "MapCombinedModule");
    return dynamic_layer_obj[size_t(_object)];
}

bool MapCombinedModule::HandedOut(int32_t id) const
{
    // The id is one this module made if all mask bits are set and the rest is below the counter.
    // With a counter of 3, the ids 0, 1 and 2 with the mask qualify and 3 does not. Any other
    // address belongs to the file module.
    return (uint32_t(id) & MAP_COMBINED_MODULE_MASK) == MAP_COMBINED_MODULE_MASK
           && (uint32_t(id) & ~MAP_COMBINED_MODULE_MASK) < uint32_t(object_counter);
}

MapRecordPtr MapCombinedModule::GetObjectAt(int32_t address)
{
    if (!HandedOut(address))
        return file_module->GetObjectAt(address);
    auto it = map_object_list.find(address);
    // An id that was handed out and then removed trips this assert.
    MAP_ASSERT(it != map_object_list.end(), "MapCombinedModule");
    return MapRecordPtr(it->second.object);
}

void MapCombinedModule::GetClusterObjects(int _layer, int _cluster, std::vector<int32_t> &objects)
{
    if (_layer < m_fileLayers) {
        file_module->GetClusterObjects(_layer, _cluster, objects);
        return;
    }
    const std::vector<int32_t> &ids = RuntimeLayer(_layer);
    // The ids go in front of whatever the caller's vector already holds; the vector is not
    // cleared.
    objects.insert(objects.begin(), ids.begin(), ids.end());
}

MapPenStyle MapCombinedModule::GetPalettePen(int index)
{
    return palette.GetPen(index);
}

MapBrushStyle MapCombinedModule::GetPaletteBrush(int index)
{
    return palette.GetBrush(index);
}

int MapCombinedModule::GetPaletteCount()
{
    return palette.GetCount();
}

int MapCombinedModule::AddPaletteStyle(const MapPenStyle &pen, const MapBrushStyle &brush)
{
    return palette.Add(pen, brush);
}

MapText MapCombinedModule::GetText(int32_t address)
{
    if (!HandedOut(address))
        return file_module->GetText(address);
    auto it = map_object_list.find(address);
    MAP_ASSERT(it != map_object_list.end(), "MapCombinedModule");
    return it->second.text;
}

int32_t MapCombinedModule::FindText(const MapText &text)
{
    // A run-time text hides an equal text of the file.
    for (const auto &entry : map_object_list)
        if (!MapStrDiffNoCase(entry.second.text, text))
            return entry.first;
    return file_module->FindText(text);
}

int32_t MapCombinedModule::FindFirstObject(int32_t textAddress, int layer)
{
    // The layer and text are kept for FindNextObject. A run-time text belongs to one object, which
    // is returned only while it is still listed.
    find_layer = layer;
    find_text = textAddress;
    if (MapIsRuntimeId(textAddress))
        return map_object_list.count(textAddress) ? textAddress : -1;
    if (layer >= m_fileLayers)
        return -1;
    const int32_t found = file_module->FindFirstObject(textAddress, layer);
    if (found != -1)
        return found;
    // After the file search is exhausted, moving find_layer past the file's layers makes
    // FindNextObject stop without asking the file module again.
    if (layer < 0)
        find_layer = m_fileLayers; // the run-time layers hold no file texts
    return -1;
}

int32_t MapCombinedModule::FindNextObject()
{
    // A run-time text's only object was already given by FindFirstObject.
    if (MapIsRuntimeId(find_text))
        return -1;
    if (find_layer >= m_fileLayers)
        return -1;
    const int32_t found = file_module->FindNextObject();
    if (found != -1)
        return found;
    if (find_layer < 0)
        find_layer = m_fileLayers;
    return -1;
}

void MapCombinedModule::FindTexts(MapList<MapText> &result, const MapText &part)
{
    // Only the file's texts are searched; run-time texts are not added to the result.
    file_module->FindTexts(result, part);
}

const char *MapCombinedModule::GetDescription()
{
    return file_module->GetDescription();
}

MapText MapCombinedModule::GetFileName()
{
    return file_module->GetFileName();
}

int32_t MapCombinedModule::GetFileSize()
{
    return file_module->GetFileSize();
}

int MapCombinedModule::GetPushpinScale()
{
    return file_module->GetPushpinScale();
}

// Negative indexes and the two run-time layers are not fixed.
bool MapCombinedModule::IsLayerFixed(int _layer)
{
    // The file's layers; the run-time layers change as objects come and go.
    return _layer >= 0 && _layer < m_fileLayers;
}
