#include "mapui/VclMapFramePanel.h"

#include <QPalette>

namespace {

QString ArgText(int v) { return QString::number(v); }
QString ArgText(unsigned v) { return QString::number(v); }
QString ArgText(bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); }
QString ArgText(const QString &v) { return v; }
QString ArgText(const char *v) { return QString::fromLatin1(v ? v : ""); }
QString ArgText(const MapText &v) { return QString::fromLatin1(v.c_str()); }
QString ArgText(MapPoint v) { return QString::number(v.x) + QLatin1Char(',') + QString::number(v.y); }
QString ArgText(Qt::Edge v)
{
    switch (v) {
    case Qt::LeftEdge: return QStringLiteral("left");
    case Qt::RightEdge: return QStringLiteral("right");
    case Qt::BottomEdge: return QStringLiteral("bottom");
    case Qt::TopEdge: return QStringLiteral("top");
    }
    return QString();
}

} // namespace

template <typename... Args>
void TMapFramePanel::Record(const char *name, const Args &...args)
{
    QStringList parts;
    (parts.append(ArgText(args)), ...);
    Calls.append(QString::fromLatin1(name) + QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')'));
}

TMapFramePanel::TMapFramePanel(QWidget *owner)
    : TMapFramePanelBase(owner)
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(p);
    setMinimumSize(16, 16);
}

TMapFramePanel::~TMapFramePanel() = default;

void TMapFramePanel::AddPopupMenuItem(const QString &caption, TPopupHandler handler, int tag)
{
    Record("AddPopupMenuItem", caption, bool(handler), tag);
}

void TMapFramePanel::SetButtonsAlign(Qt::Edge side) { Record("SetButtonsAlign", side); }
void TMapFramePanel::SetVisibleBars(int bars) { Record("SetVisibleBars", bars); }
void TMapFramePanel::SetGeodecodeServer(const QString &host, int port) { Record("SetGeodecodeServer", host, port); }
void TMapFramePanel::SetNavigationServer(const QString &host, int port) { Record("SetNavigationServer", host, port); }
void TMapFramePanel::SetMapPath(const MapText &folder) { Record("SetMapPath", folder); }
void TMapFramePanel::SetMainMap(const MapText &file) { Record("SetMainMap", file); }
void TMapFramePanel::AddMenuItems(QMenuBar *, int index) { Record("AddMenuItems", index); }
void TMapFramePanel::Refresh() { Record("Refresh"); }
void TMapFramePanel::SetIdHint(int id, const QString &hint) { Record("SetIdHint", id, hint); }
void TMapFramePanel::GoToChildMap() { Record("GoToChildMap"); }

void TMapFramePanel::SetVisiblePointBgkColors(int index, unsigned colour, unsigned frameColour)
{
    Record("SetVisiblePointBgkColors", index, colour, frameColour);
}

QString TMapFramePanel::GetMapPanelName() { return QStringLiteral("Ostrel"); }

bool TMapFramePanel::Initialize(QWidget *, TInitializeFramePanelEvent)
{
    Record("Initialize");
    return false; // the own engine is always ready at once
}

bool TMapFramePanel::SetGpsInScreen(MapPoint point)
{
    Record("SetGpsInScreen", point);
    return true;
}

bool TMapFramePanel::GetGpsInScreen(MapPoint, double)
{
    return true;
}

bool TMapFramePanel::CheckInMapGps(MapPoint point)
{
    Record("CheckInMapGps", point);
    return false;
}

void TMapFramePanel::SetCenterGps(MapPoint point, bool redraw)
{
    Record("SetCenterGps", point, redraw);
    m_center = point;
}

MapPoint TMapFramePanel::GetCenterGps() { return m_center; }
void TMapFramePanel::ZoomIn() { Record("ZoomIn"); }
void TMapFramePanel::ZoomMax() { Record("ZoomMax"); }
void TMapFramePanel::ZoomOut() { Record("ZoomOut"); }
void TMapFramePanel::ZoomMin() { Record("ZoomMin"); }
void TMapFramePanel::ViewArea(MapPoint a, MapPoint b) { Record("ViewArea", a, b); }

void TMapFramePanel::SetScale(int zoomLevel)
{
    Record("SetScale", zoomLevel);
    m_scale = zoomLevel;
}

int TMapFramePanel::GetScale() { return m_scale; }
void TMapFramePanel::SetVisiblePoint(MapPoint point) { Record("SetVisiblePoint", point); }
void TMapFramePanel::SetVisiblePointEnabled(bool enabled) { Record("SetVisiblePointEnabled", enabled); }
void TMapFramePanel::SetIsVisiblePoint(bool visible) { Record("SetIsVisiblePoint", visible); }
void TMapFramePanel::SetVisiblePointText(const char *text) { Record("SetVisiblePointText", text); }
void TMapFramePanel::SetVisiblePointHint(const char *text, bool enabled) { Record("SetVisiblePointHint", text, enabled); }

void TMapFramePanel::SetVisiblePointStyle(const char *picture, bool redraw)
{
    Record("SetVisiblePointStyle", picture, redraw);
    m_visiblePointStyle = picture ? QByteArray(picture) : QByteArray();
}

const char *TMapFramePanel::GetVisiblePointStyle() { return m_visiblePointStyle.constData(); }
void TMapFramePanel::LogTrace(bool on) { Record("LogTrace", on); }
void TMapFramePanel::DisplayTrace(bool on) { Record("DisplayTrace", on); }
void TMapFramePanel::ClearTrace() { Record("ClearTrace"); }
void TMapFramePanel::AddPointToTrace(MapPoint point, const MapText &text, int id) { Record("AddPointToTrace", point, text, id); }
void TMapFramePanel::SetTracePointType(int type) { Record("SetTracePointType", type); }
void TMapFramePanel::SetTracePointPicture(int id, const MapText &picture) { Record("SetTracePointPicture", id, picture); }

void TMapFramePanel::AddPointToTraceList(const ViolateObjectList &list)
{
    Record("AddPointToTraceList", int(list.size()));
}

void TMapFramePanel::ClearViolateObjects() { Record("ClearViolateObjects"); }
void TMapFramePanel::AddViolateObject(MapPoint point, const MapText &text, int id) { Record("AddViolateObject", point, text, id); }
void TMapFramePanel::DelViolateObject(int id) { Record("DelViolateObject", id); }
void TMapFramePanel::SetViolateObjectType(int type) { Record("SetViolateObjectType", type); }
void TMapFramePanel::SetViolateObjectPoint(int id, MapPoint point) { Record("SetViolateObjectPoint", id, point); }
void TMapFramePanel::SetViolateObjectPicture(int id, const MapText &picture) { Record("SetViolateObjectPicture", id, picture); }
void TMapFramePanel::SetBestScale(MapPoint point) { Record("SetBestScale", point); }
void TMapFramePanel::DisableDisplay() { Record("DisableDisplay"); }
void TMapFramePanel::EnableDisplay() { Record("EnableDisplay"); }
void TMapFramePanel::MapRefresh() { Record("MapRefresh"); }
