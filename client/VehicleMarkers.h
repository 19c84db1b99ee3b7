#pragma once
// The vehicle markers of the main window's maps. Every object shown in the
// vehicle table, except the selected one, is one marker in the map page (the
// container of map back-ends), which hands each marker operation on to all
// of its back-ends. The selected object is drawn as the big followed icon
// instead (SelectedObject.h).
//
// The manager keeps no list of markers: they live inside the back-ends, and
// Rebuild is the way to bring all of them in line with the store and the
// table. It starts without page or panel and with names off; the map set-up
// hands it the page and the own-engine panel (MapSetup.h). Until then every
// operation does nothing.
//
// Marker pictures are resources of the program under /bitmaps, named as
// GetIconName builds them (see client/markers/make_markers.py for the set).
// GUI thread only.

#include "mapui/ViolateObjectStruct.h"
#include "records/CSObjectData.h"

#include <QString>

#include <cstdint>
#include <functional>

class TMapFramePanel;
class VclMapPageControlPanel;

namespace VehicleMarkers {

// Resource path of a map picture: ":/bitmaps/" + name.
QString PicturePath(const QString &name);

// Whether the program carries a picture of that name. The one place that
// decides it, for the marker names and anything else that asks the map for
// a picture by name.
bool PictureExists(const QString &name);

// The marker picture of object id under the given clock (seconds since 1970
// UTC) and icon settings; an empty name for a negative id. A raised ("_3D")
// name that the program has no picture for falls back to the plain name.
QString IconName(int id, const ObjectDesc &object, int64_t now, int iconType, int input1, int input2);

// Map texts (labels, hints) are 8-bit Windows-1250, like every text the map
// library keeps.
MapText ToMapText(const QString &text);

} // namespace VehicleMarkers

class ViolateObjectManager
{
public:
    using Clock = std::function<int64_t()>;

    explicit ViolateObjectManager(CSObjectData &store = ObjectDataStore);

    // Not owned. Set by the map set-up; null until then.
    void SetMapPage(VclMapPageControlPanel *page) { m_page = page; }
    void SetMapPanel(TMapFramePanel *panel) { m_panel = panel; }
    VclMapPageControlPanel *MapPage() const { return m_page; }
    TMapFramePanel *MapPanel() const { return m_panel; }
    CSObjectData &Store() const { return m_store; }

    // Seconds since 1970 UTC used for live ages; the system clock unless a
    // test sets another.
    void SetClock(Clock clock);
    int64_t Now() const { return m_clock(); }

    bool ShowNames() const { return m_showNames; }
    void ToggleNames() { m_showNames = !m_showNames; }

    // Moves the object's marker and refreshes its picture.
    void MoveObject(int id, int longitude, int latitude);
    // Adds the object's marker at its record's position (the label when
    // names are on), sets its picture and its hint on the own-engine panel.
    void PlaceObject(const ObjectDesc &object);
    void RemoveObject(int id);
    // Replaces every marker: one per object with a table row other than
    // currentRow, at its last fixed position when it has one.
    void Rebuild(int currentRow);
    // The picture name of the object's marker (the process-wide icon
    // settings apply); empty for a negative id.
    QString GetIconName(int id);
    void RefreshIcon(int id);

    // The names button of the tool bar: toggles the labels, rebuilds the
    // markers and sets the followed point's label to the selected object's
    // name when names are now on and the current row has an object (an id
    // that is not negative), else clears it.
    void ToggleNamesOnMap(int currentRow, int currentRowObjectId);

private:
    CSObjectData &m_store;
    VclMapPageControlPanel *m_page = nullptr;
    TMapFramePanel *m_panel = nullptr;
    bool m_showNames = false;
    Clock m_clock;
};
