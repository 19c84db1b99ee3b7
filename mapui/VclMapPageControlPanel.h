#pragma once
// The one object through which the main window and the history windows talk
// to the map: a borderless panel holding one or more map back-ends. With one
// back-end it fills the container; from the second on a tab widget shows one
// tab per back-end, captioned with its GetMapPanelName.
//
// Every operation goes by a fixed rule to the active back-end, to the first
// back-end, to every back-end in order, or from the last to the first until
// one gives a non-empty answer. With no back-end to ask, operations do
// nothing or give a fixed value (see each group below).
//
// The container does not own the back-ends: its subclass, the factory,
// creates and frees them.

#include "libwin/MapDefs.h"
#include "mapui/VclMapFramePanelBase.h"
#include "mapui/ViolateObjectStruct.h"

#include <QFrame>
#include <QList>
#include <QString>

#include <functional>

class QTabWidget;

class VclMapPageControlPanel : public QFrame
{
    Q_OBJECT

public:
    using TChangeEvent = std::function<void(QObject *sender)>;

    explicit VclMapPageControlPanel(QWidget *owner = nullptr);
    ~VclMapPageControlPanel() override;

    // Handed to a back-end's Initialize when its tab is entered.
    TInitializeFramePanelEvent OnInitializeFramePanel;
    // Fired after a tab change when the new back-end was ready at once.
    TChangeEvent OnChange;

    void AddPanel(TMapFramePanelBase *panel);
    TMapFramePanelBase *GetActivePanel() const;
    // The tab widget's change handler (runs when the user selects a tab).
    void PageControlChange();

    // To the active back-end.
    void SetScale(int zoomLevel);
    int GetScale();                                  // 1 without a back-end
    void SetCenterGps(MapPoint point, bool redraw);
    MapPoint GetCenterGps();                         // (0, 0) without a back-end
    bool GetGpsInScreen(MapPoint point, double fraction); // true without a back-end
    int GetNearestViolateObject(MapPoint pixel);     // -1 without a back-end
    void MapRefresh();

    // To the first back-end of the list.
    QString GetVisiblePointStyle();                  // empty without a back-end
    int GetNearestTracePoint(MapPoint pixel);        // -1 without a back-end

    // From the last back-end to the first; the first non-empty trimmed answer.
    QString GetPointCity(MapPoint point);
    QString GetPointStreet(MapPoint point);

    // To every back-end, in the order of addition.
    void ClearViolateObjects();
    void AddViolateObject(MapPoint point, const MapText &text, int id);
    void AddViolateObjectList(const ViolateObjectList &list);
    void DelViolateObject(int id);
    void SetViolateObjectPoint(int id, MapPoint point);
    void SetViolateObjectType(int type);
    void SetViolateObjectPicture(int id, const MapText &picture);
    void DisplayTrace(bool on);
    void LogTrace(bool on);
    void ClearTrace();
    void AddPointToTrace(MapPoint point, const MapText &text, int id);
    void AddPointToTraceList(const ViolateObjectList &list);
    void ReserveTrace(size_t n);
    void SetVisiblePoint(MapPoint point);
    void SetIsVisiblePoint(bool visible);
    void SetVisiblePointHint(const char *text, bool enabled);
    void SetVisiblePointText(const char *text);
    void SetVisiblePointStyle(const char *picture, bool redraw);
    void SetBestScale(MapPoint point);
    void DisableDisplay();
    void EnableDisplay();

    // Read-only views for owners and tests.
    int PanelCount() const { return m_panels.size(); }
    TMapFramePanelBase *Panel(int i) const { return m_panels.value(i); }
    QTabWidget *PageControl() const { return m_pageControl; }

private:
    TMapFramePanelBase *FirstPanel() const;
    void AddSheet(TMapFramePanelBase *panel);
    template <typename F>
    void ForEach(F f);
    template <typename F>
    QString LastToFirst(F f);

    QTabWidget *m_pageControl = nullptr;
    QList<TMapFramePanelBase *> m_panels;
    int m_previousPageIndex = 0;
};
