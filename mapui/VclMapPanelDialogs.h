#pragma once
// The dialogs of the own-engine map panel and the commands that show them:
// destination search, route planning, the user-object dialog and the
// user-object categories. The panel creates one TMapPanelDialogs in its
// constructor and forwards its menu, toolbar and popup commands to it; the
// dialogs live as long as the panel.
//
// Everything acts on the panel's map manager; the route dialog draws into
// the manager's navigation trace.

#include "libwin/MapDefs.h"
#include "libwin/MapInterface.h"
#include "mapui/PushpinMapHost.h"
#include "mapui/VclMapNavigationForm.h"

#include <QString>

#include <memory>

class MapManager;
class QWidget;
class TMapFramePanelBase;
class TVclMapPushPinForm;
class TVclMapSearchDestForm;
class TVclMapSearchTextForm;
class TVclMapSetVisiblePushPinsForm;
class TVclMapDisplaySettingsForm;
class TVclMapSelectPlanForm;
class TVclMapTreeForm;

class TMapPanelDialogs
{
public:
    TMapPanelDialogs(QWidget *owner, TMapFramePanelBase *panel, MapManager *manager);
    ~TMapPanelDialogs();
    TMapPanelDialogs(const TMapPanelDialogs &) = delete;
    TMapPanelDialogs &operator=(const TMapPanelDialogs &) = delete;

    TVclMapSearchDestForm *SearchDestForm() const { return m_searchDest; }
    TVclMapNavigationForm *NavigationForm() const { return m_navigation; }
    TVclMapPushPinForm *PushPinForm() const { return m_pushPin; }
    TVclMapSetVisiblePushPinsForm *CategoriesForm() const { return m_categories; }
    TVclMapSearchTextForm *SearchTextForm() const { return m_searchText; }
    TVclMapSelectPlanForm *SelectPlanForm() const { return m_selectPlan; }
    TVclMapTreeForm *MapTreeForm() const { return m_mapTree; }
    TVclMapDisplaySettingsForm *DisplaySettingsForm() const { return m_displaySettings; }

    void SetGeodecodeServer(const QString &host, int port);
    void SetNavigationServer(const QString &host, int port);
    bool HasNavigationServer() const;

    // The destination search, modal, then the map goes where it says.
    void SearchDestination();
    // The places of a highlighted map text, when there are several: the
    // user picks one (the map centres on it at zoom 8) or views them all
    // (the map then draws only its top layers until one is clicked).
    void ShowFoundPlaces(const MapList<MapInterface::Place> &places, const MapText &text);
    // The route dialog without waiting / modal.
    void SearchRoute();
    void ShowNavigationForm();
    // The route dialog without waiting, with the point under a pixel added.
    void PopupAddNavigationPoint(MapPoint pixel);
    // The user-object command at a pixel / at the centre of the view.
    void PopupPushPin(MapPoint pixel);
    void PutPushPin();
    // The categories dialog, modal.
    void PushPinCategoryForm();

private:
    class NavigationHost;

    TMapFramePanelBase *m_panel;
    MapManager *m_manager;
    std::unique_ptr<NavigationHost> m_navHost;
    PushpinHostOf<MapManager> m_pushpins;
    TVclMapSearchDestForm *m_searchDest = nullptr;
    TVclMapNavigationForm *m_navigation = nullptr;
    TVclMapPushPinForm *m_pushPin = nullptr;
    TVclMapSetVisiblePushPinsForm *m_categories = nullptr;
    TVclMapSearchTextForm *m_searchText = nullptr;
    TVclMapSelectPlanForm *m_selectPlan = nullptr;
    TVclMapTreeForm *m_mapTree = nullptr;
    TVclMapDisplaySettingsForm *m_displaySettings = nullptr;
};
