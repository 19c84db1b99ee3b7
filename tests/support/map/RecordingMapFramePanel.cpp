/*
 * Implements the recording map-panel double. Each overridden operation formats its name and
 * arguments through the ArgText overloads into one line of Calls. Only the centre, the scale and
 * the visible-point style are kept, so their getters answer what was set last. Linking this file
 * replaces the panel creator during static initialization, so every TMapFramePanel an owner
 * creates is a recording one. MapCalls gives a test the lines of such a panel and reports a
 * failure for any other panel.
 */
#include "tests/support/map/RecordingMapFramePanel.h"

#include <gtest/gtest.h>

#include <QPalette>

namespace {

// Each ArgText overload turns one argument type into the text placed between the commas of a
// recorded line. An argument type with no overload here makes the Record call fail to compile.
QString ArgText(int v) { return QString::number(v); }
QString ArgText(unsigned v) { return QString::number(v); }
// Booleans are recorded as 1 or 0, so a redraw flag of true ends the line
// SetCenterGps(19946110,52131942,1).
QString ArgText(bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); }
QString ArgText(const QString &v) { return v; }
// A null C string is recorded as empty text, the same as an empty one. Bytes above 127 are kept
// one for one as Latin-1 characters.
QString ArgText(const char *v) { return QString::fromLatin1(v ? v : ""); }
QString ArgText(const MapText &v) { return QString::fromLatin1(v.c_str()); }
// A point is recorded as x,y, so it adds two comma-separated numbers to the line, not one.
QString ArgText(MapPoint v) { return QString::number(v.x) + QLatin1Char(',') + QString::number(v.y); }
QString ArgText(Qt::Edge v)
{
    switch (v) {
    case Qt::LeftEdge: return QStringLiteral("left");
    case Qt::RightEdge: return QStringLiteral("right");
    case Qt::BottomEdge: return QStringLiteral("bottom");
    case Qt::TopEdge: return QStringLiteral("top");
    }
    // Any edge value outside the four cases above is recorded as empty text.
    return QString();
}

} // namespace

// Record builds name(a,b,...) from the arguments in order, and name() when there are none, as
// Refresh records. The fold expression appends each argument's text from left to right.
template <typename... Args>
void TRecordingMapFramePanel::Record(const char *name, const Args &...args)
{
    QStringList parts;
    (parts.append(ArgText(args)), ...);
    Calls.append(QString::fromLatin1(name) + QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')'));
}

TRecordingMapFramePanel::TRecordingMapFramePanel(QWidget *owner)
    : TMapFramePanel(owner)
{
    // The double draws nothing itself, so the grey window colour fills the panel. The 16x16
    // minimum stops a layout from shrinking it to nothing.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(p);
    setMinimumSize(16, 16);
}

TRecordingMapFramePanel::~TRecordingMapFramePanel() = default;

void TRecordingMapFramePanel::AddPopupMenuItem(const QString &caption, TPopupHandler handler, int tag)
{
    // The handler itself cannot be written out, so only whether one was given is recorded, as 1 or
    // 0.
    Record("AddPopupMenuItem", caption, bool(handler), tag);
}

void TRecordingMapFramePanel::SetButtonsAlign(Qt::Edge side) { Record("SetButtonsAlign", side); }
void TRecordingMapFramePanel::SetVisibleBars(int bars) { Record("SetVisibleBars", bars); }
void TRecordingMapFramePanel::SetGeodecodeServer(const QString &host, int port) { Record("SetGeodecodeServer", host, port); }
void TRecordingMapFramePanel::SetNavigationServer(const QString &host, int port) { Record("SetNavigationServer", host, port); }
void TRecordingMapFramePanel::SetMapPath(const MapText &folder) { Record("SetMapPath", folder); }
void TRecordingMapFramePanel::SetMainMap(const MapText &file) { Record("SetMainMap", file); }
// The menu bar pointer is left out of the line; only the index is recorded.
void TRecordingMapFramePanel::AddMenuItems(QMenuBar *, int index) { Record("AddMenuItems", index); }
void TRecordingMapFramePanel::Refresh() { Record("Refresh"); }
void TRecordingMapFramePanel::SetIdHint(int id, const QString &hint) { Record("SetIdHint", id, hint); }
void TRecordingMapFramePanel::GoToChildMap() { Record("GoToChildMap"); }

void TRecordingMapFramePanel::SetVisiblePointBgkColors(int index, unsigned colour, unsigned frameColour)
{
    Record("SetVisiblePointBgkColors", index, colour, frameColour);
}

QString TRecordingMapFramePanel::GetMapPanelName() { return QStringLiteral("Ostrel"); }

bool TRecordingMapFramePanel::Initialize(QWidget *, TInitializeFramePanelEvent)
{
    Record("Initialize");
    return false; // the own engine is always ready at once
}

bool TRecordingMapFramePanel::SetGpsInScreen(MapPoint point)
{
    Record("SetGpsInScreen", point);
    return true;
}

// Unlike SetGpsInScreen, this query records nothing and answers true for any point.
bool TRecordingMapFramePanel::GetGpsInScreen(MapPoint, double)
{
    return true;
}

bool TRecordingMapFramePanel::CheckInMapGps(MapPoint point)
{
    Record("CheckInMapGps", point);
    // CheckInMapGps answers false for every point, after recording the point.
    return false;
}

void TRecordingMapFramePanel::SetCenterGps(MapPoint point, bool redraw)
{
    Record("SetCenterGps", point, redraw);
    // The centre is recorded and also kept, so GetCenterGps returns the last point set, or 0,0
    // before any.
    m_center = point;
}

MapPoint TRecordingMapFramePanel::GetCenterGps() { return m_center; }
void TRecordingMapFramePanel::ZoomIn() { Record("ZoomIn"); }
void TRecordingMapFramePanel::ZoomMax() { Record("ZoomMax"); }
void TRecordingMapFramePanel::ZoomOut() { Record("ZoomOut"); }
void TRecordingMapFramePanel::ZoomMin() { Record("ZoomMin"); }
void TRecordingMapFramePanel::ViewArea(MapPoint a, MapPoint b) { Record("ViewArea", a, b); }

void TRecordingMapFramePanel::SetScale(int zoomLevel)
{
    Record("SetScale", zoomLevel);
    // GetScale returns the last zoom level set, or 0 before any.
    m_scale = zoomLevel;
}

int TRecordingMapFramePanel::GetScale() { return m_scale; }
void TRecordingMapFramePanel::SetVisiblePoint(MapPoint point) { Record("SetVisiblePoint", point); }
void TRecordingMapFramePanel::SetVisiblePointEnabled(bool enabled) { Record("SetVisiblePointEnabled", enabled); }
void TRecordingMapFramePanel::SetIsVisiblePoint(bool visible) { Record("SetIsVisiblePoint", visible); }
void TRecordingMapFramePanel::SetVisiblePointText(const char *text) { Record("SetVisiblePointText", text); }
void TRecordingMapFramePanel::SetVisiblePointHint(const char *text, bool enabled) { Record("SetVisiblePointHint", text, enabled); }

void TRecordingMapFramePanel::SetVisiblePointStyle(const char *picture, bool redraw)
{
    Record("SetVisiblePointStyle", picture, redraw);
    // The style text is copied, so the caller's buffer need not outlive the call. A null picture
    // clears the kept style. The pointer GetVisiblePointStyle returns is valid only until the next
    // call here.
    m_visiblePointStyle = picture ? QByteArray(picture) : QByteArray();
}

const char *TRecordingMapFramePanel::GetVisiblePointStyle() { return m_visiblePointStyle.constData(); }
void TRecordingMapFramePanel::LogTrace(bool on) { Record("LogTrace", on); }
void TRecordingMapFramePanel::DisplayTrace(bool on) { Record("DisplayTrace", on); }
void TRecordingMapFramePanel::ClearTrace() { Record("ClearTrace"); }
void TRecordingMapFramePanel::AddPointToTrace(MapPoint point, const MapText &text, int id) { Record("AddPointToTrace", point, text, id); }
void TRecordingMapFramePanel::SetTracePointType(int type) { Record("SetTracePointType", type); }
void TRecordingMapFramePanel::SetTracePointPicture(int id, const MapText &picture) { Record("SetTracePointPicture", id, picture); }

void TRecordingMapFramePanel::AddPointToTraceList(const ViolateObjectList &list)
{
    // Only the number of entries is recorded, not the entries themselves.
    Record("AddPointToTraceList", int(list.size()));
}

void TRecordingMapFramePanel::ClearViolateObjects() { Record("ClearViolateObjects"); }
void TRecordingMapFramePanel::AddViolateObject(MapPoint point, const MapText &text, int id) { Record("AddViolateObject", point, text, id); }
void TRecordingMapFramePanel::DelViolateObject(int id) { Record("DelViolateObject", id); }
void TRecordingMapFramePanel::SetViolateObjectType(int type) { Record("SetViolateObjectType", type); }
void TRecordingMapFramePanel::SetViolateObjectPoint(int id, MapPoint point) { Record("SetViolateObjectPoint", id, point); }
void TRecordingMapFramePanel::SetViolateObjectPicture(int id, const MapText &picture) { Record("SetViolateObjectPicture", id, picture); }
void TRecordingMapFramePanel::SetBestScale(MapPoint point) { Record("SetBestScale", point); }
void TRecordingMapFramePanel::DisableDisplay() { Record("DisableDisplay"); }
void TRecordingMapFramePanel::EnableDisplay() { Record("EnableDisplay"); }
void TRecordingMapFramePanel::MapRefresh() { Record("MapRefresh"); }

QStringList &MapCalls(TMapFramePanel *panel)
{
    // A test gets the double's own list, so it can also clear the list between steps.
    if (auto *recording = dynamic_cast<TRecordingMapFramePanel *>(panel))
        return recording->Calls;
    // For a real panel this adds a non-fatal gtest failure and returns one shared static list,
    // emptied on every such call. The test therefore goes on against an empty list.
    ADD_FAILURE() << "not a recording map panel";
    static QStringList none;
    none.clear();
    return none;
}

// Linking the double makes it the panel every owner creates.
static const bool installed = [] {
    // This runs once, while the program starts. From then on the creator hook builds a recording
    // double for each owner, until RealMapPanels swaps it out for its lifetime.
    TMapFramePanel::SetCreator([](QWidget *owner) { return new TRecordingMapFramePanel(owner); });
    return true;
}();
