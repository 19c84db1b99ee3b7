#pragma once
// The abstract map back-end: a borderless panel that declares, as virtual
// operations, everything the rest of the client asks of a map. Three
// back-ends derive from it (the own engine, the map-control back-end and the
// plug-in back-end); the page container holds them and forwards to them.
//
// Every operation a back-end does not override keeps the default below, so a
// back-end implements only what its map can do. Points are geographic
// (x longitude, y latitude, millionths of a degree) unless an operation says
// they are pixels of the map surface.

#include "libwin/MapDefs.h"
#include "mapui/ViolateObjectStruct.h"

#include <QFrame>
#include <QString>

#include <functional>

class TMapFramePanelBase;

// Called by a back-end when it has finished initialising (Sender, panel).
using TInitializeFramePanelEvent = std::function<void(QObject *sender, TMapFramePanelBase *panel)>;

class TMapFramePanelBase : public QFrame
{
    Q_OBJECT

public:
    explicit TMapFramePanelBase(QWidget *owner = nullptr);
    ~TMapFramePanelBase() override;

    // Caption of the back-end's tab in the container.
    virtual QString GetMapPanelName() = 0;
    // Called each time the back-end's tab is entered. False: ready now (the
    // container fires its change event); true: the back-end calls onReady
    // itself once it is ready.
    virtual bool Initialize(QWidget *parent, TInitializeFramePanelEvent onReady) = 0;

    virtual bool SetGpsInScreen(MapPoint point);
    virtual bool GetGpsInScreen(MapPoint point, double fraction);
    virtual bool CheckInMapGps(MapPoint point);
    virtual bool IsOnMap(MapPoint point);
    virtual void SetCenterGps(MapPoint point, bool redraw) = 0;
    virtual MapPoint GetCenterGps();
    virtual MapPoint GetLeftTopGps();
    virtual MapPoint GetRightBottomGps();
    virtual void ZoomIn();
    virtual void ZoomMax();
    virtual void ZoomOut();
    virtual void ZoomMin();
    virtual void ViewArea(MapPoint a, MapPoint b);
    virtual void SetScale(int zoomLevel);
    virtual int GetScale();
    virtual bool IsMaxZoom();
    virtual bool IsMinZoom();
    virtual void SearchMapText(MapText text);
    virtual void SetVisiblePoint(MapPoint point);
    virtual void SetVisiblePointEnabled(bool enabled);
    virtual void SetIsVisiblePoint(bool visible);
    virtual bool GetVisiblePointEnabled();
    virtual bool GetIsVisiblePoint();
    virtual void SetVisiblePointText(const char *text);
    virtual void SetVisiblePointHint(const char *text, bool enabled);
    virtual void SetVisiblePointStyle(const char *picture, bool redraw);
    virtual const char *GetVisiblePointStyle();
    virtual bool LogTrace();
    virtual void LogTrace(bool on);
    virtual bool DisplayTrace();
    virtual void DisplayTrace(bool on);
    virtual void ClearTrace();
    // Asks for a file name with a dialog, then the named form below.
    virtual void SaveTraceToFile();
    virtual void ReadTraceFromFile();
    virtual void SaveTraceToFile(const MapText &fileName);
    virtual void ReadTraceFromFile(const MapText &fileName);
    virtual void AddPointToTrace(MapPoint point, const MapText &text, int id);
    virtual void SetTracePointType(int type);
    virtual void SetTracePointText(int id, const MapText &text);
    virtual void SetTracePointPosition(int id, MapPoint point);
    virtual void SetTracePointPicture(int id, const MapText &picture);
    virtual int GetNearestTracePoint(MapPoint pixel);
    virtual MapText GetTraceObjectPicture(int id);
    virtual void AddPointToTraceList(const ViolateObjectList &list);
    // Room for a trace of up to n points about to be handed over in slices
    // (after ClearTrace): the trace is then never moved while it grows.
    virtual void ReserveTrace(size_t n);
    virtual void ClearViolateObjects();
    virtual void AddViolateObject(MapPoint point, const MapText &text, int id);
    virtual void DelViolateObject(int id);
    virtual void SetViolateObjectType(int type);
    virtual void SetViolateObjectText(int id, const MapText &text);
    virtual void SetViolateObjectPoint(int id, MapPoint point);
    virtual int GetNearestViolateObject(MapPoint pixel);
    virtual void SetViolateObjectPicture(int id, const MapText &picture);
    virtual MapText GetViolateObjectPicture(int id);
    // Default: AddViolateObject then SetViolateObjectPicture for each entry.
    virtual void AddViolateObjectList(const ViolateObjectList &list);
    virtual void SetBestScale(MapPoint point);
    virtual void SetTheSameScale(MapPoint point);
    virtual MapPoint Gps2Screen(MapPoint point);
    virtual MapText GetMapName();
    virtual void DisableDisplay();
    virtual void EnableDisplay();
    virtual void MapRefresh();
    // Region, city and street joined by "," where more than one is known.
    virtual QString GetPointDesc(MapPoint point);
    virtual QString GetPointCity(MapPoint point);
    virtual QString GetPointStreet(MapPoint point);
    virtual QString GetPointRegion(MapPoint point);

protected:
    // Runs the trace file dialog; an empty text when the user cancels.
    QString AskTraceFileName(const QString &title);
};
