/*
 * Implements the map panel on TPyxoMapView. Initialize builds the toolbar and control, four
 * dynamic layers, and the followed vehicle's point and label; most other calls return early until
 * it has run. Positions arrive in millionths of a degree and are converted with Degrees and Micro.
 * Markers live in m_markers by id and trace points in m_trace, each entry holding shared
 * references to the control objects it placed in a layer, so a layer can be emptied and refilled
 * from these lists. Most changes end in RedrawDynamic, which is held back while the display is
 * disabled, and place names come from distance queries on named layers of the control.
 */
#include "pyxo/VclMapPyxoFramePanel.h"

#include "mapui/MapPageControlPanelFactory.h"
#include "platform/CodePage.h"
#include "platform/Prompt.h"
#include "pyxo/VclMapPyxoControlBar.h"

#include <QVBoxLayout>

#include <stdexcept>

namespace {

// Example: 55200000 millionths give 55.2 degrees.
double Degrees(int32_t micro)
{
    return micro * 0.000001;
}

// Inverse of Degrees, so 23.9999999 degrees gives 23999999, not 24000000.
int32_t Micro(double degrees)
{
    return static_cast<int32_t>(degrees * 1000000.0); // truncates toward zero
}

// Creates a control object by name and casts it to the expected type; an unknown name or a
// different type both throw std::runtime_error, so callers never get a null object.
template <typename T>
std::shared_ptr<T> Create(const char *progId)
{
    auto object = std::dynamic_pointer_cast<T>(PyxoCreateObject(QString::fromLatin1(progId)));
    if (!object)
        throw std::runtime_error(std::string("cannot create ") + progId);
    return object;
}

// A null text becomes an empty string.
QString Text8(const char *text)
{
    // The program's 8-bit texts (code page 1250: the markers' vehicle names)
    // go to the control as wide strings.
    return CodePage::fromCp1250(text ? text : "");
}

} // namespace

// Any exception from creating or parenting the view, of any type, gives false; on success the view
// is deleted at once without being shown.
bool PyxoMapControlAvailable(QWidget *parent)
{
    try {
        auto *view = new TPyxoMapView;
        view->setParent(parent);
        delete view;
        return true;
    } catch (...) {
        return false;
    }
}

// Hands the factory a pair: the availability check and a creator that builds an uninitialized
// panel. An empty map file is not passed on, so Initialize falls back to loading the map by name.
void VclMapPyxoFramePanel::Register()
{
    MapPageControlPanelFactory::SetPyxoPanelCreator(
        {&PyxoMapControlAvailable, [](const QString &mapFile, const QString &imgDir) -> TMapFramePanelBase * {
             auto *panel = new VclMapPyxoFramePanel(nullptr);
             if (!mapFile.isEmpty())
                 panel->SetMapFile(mapFile);
             panel->SetImgDir(imgDir);
             return panel;
         }});
}

VclMapPyxoFramePanel::VclMapPyxoFramePanel(QWidget *owner)
    : TMapFramePanelBase(owner)
{
}

// Only an initialized panel has a view. The layers are emptied and the collection cleared before
// the view goes; deleting the view and toolbar, both child widgets, removes them from this panel's
// children, so the QWidget destructor does not delete them again.
VclMapPyxoFramePanel::~VclMapPyxoFramePanel()
{
    if (m_view) {
        m_visiblePointLayer->RemoveAll();
        m_markerLayer->RemoveAll();
        m_traceLayer->RemoveAll();
        m_labelLayer->RemoveAll();
        m_layers->Clear();
        delete m_view;
        m_view = nullptr;
        delete m_toolBar;
        m_toolBar = nullptr;
    }
}

// Each call makes a new symbol object, so the followed vehicle's label and every marker label have
// their own style map, keyed by member number.
std::shared_ptr<PyxoTextMarkerSymbol> VclMapPyxoFramePanel::NewLabelSymbol() const
{
    auto s = Create<PyxoTextMarkerSymbol>("PyxoAX.TextMarkerSymbol");
    s->Style.insert(8, 10.0);
    s->Style.insert(1, QVariant::fromValue<short>(1));
    s->Style.insert(10, 16777215);
    s->Style.insert(2, 1.0);
    s->Style.insert(3, QStringLiteral("Arial"));
    s->Style.insert(4, 0);
    s->Style.insert(5, 12);
    s->Style.insert(6, 1);
    s->Style.insert(7, -1);
    s->Style.insert(11, 1);
    s->Style.insert(12, 0);
    s->Style.insert(9, 0.0);
    return s;
}

// Returns false on a second call and leaves the first view in place. The map file set beforehand
// is loaded if there is one; otherwise the map is loaded by name.
bool VclMapPyxoFramePanel::Initialize(QWidget *, TInitializeFramePanelEvent onReady)
{
    if (m_view)
        return false;
    // The toolbar and the control fill this panel (which fills its tab).
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolBar = new TVclMapPyxoControlBar(this);
    m_toolBar->SetFramePanel(this);
    layout->addWidget(m_toolBar);
    m_view = new TPyxoMapView(this);
    layout->addWidget(m_view, 1);
    if (!m_mapFile.isEmpty())
        m_view->LoadMap(m_mapFile);
    else
        m_view->LoadMapByName(QStringLiteral("Lietuva"));
    m_view->CurrentTool = 4;
    m_map = m_view->get_Map();
    m_layers = m_map->Layers();

    // All four panel layers are dynamic; after setup the panel only asks for RedrawDynamicLayers,
    // except zooming and centring, which call Redraw.
    const auto newLayer = [this] {
        auto layer = m_layers->NewLayer();
        layer->Dynamic = true;
        return layer;
    };
    m_traceLayer = newLayer();
    m_markerLayer = newLayer();
    m_visiblePointLayer = newLayer();
    m_layers->Add(m_traceLayer);
    m_layers->Add(m_markerLayer);
    m_layers->Add(m_visiblePointLayer);
    m_labelLayer = newLayer();
    m_layers->Add(m_labelLayer);

    // The followed vehicle starts as car_rr.gif, 32 by 32, under m_imgDir; its point and label
    // share the followed-vehicle layer and are moved together by SetVisiblePoint.
    m_vpPoint = Create<PyxoPointObject>("PyxoAX.PointObject");
    m_vpRaster = Create<PyxoRasterMarkerSymbol>("PyxoAX.RasterMarkerSymbol");
    m_vpRaster->PictureFile = m_imgDir + QStringLiteral("\\car_rr.gif");
    m_vpRaster->Width = 32;
    m_vpRaster->Height = 32;
    m_vpPoint->Symbol = m_vpRaster;
    m_visiblePointLayer->AddObject(m_vpPoint, 1);
    m_vpTextSymbol = NewLabelSymbol();
    m_vpText = Create<PyxoTextObject>("PyxoAX.TextObject");
    m_vpText->Symbol = m_vpTextSymbol;
    m_visiblePointLayer->AddObject(m_vpText, 1);
    m_view->show();

    // onReady runs only once the control, layers and objects exist, with this panel for both
    // arguments.
    m_displayEnabled = true;
    if (onReady)
        onReady(this, this);
    return true;
}

// True when the point lies in the central part of the current extent that keeps ratio of its width
// and height. Example: West 20, East 30 and ratio 0.9 give a margin of 0.5 each side, so
// longitudes 20.5 to 29.5 count as inside.
bool VclMapPyxoFramePanel::GetGpsInScreen(MapPoint point, double ratio)
{
    if (!m_view)
        return false;
    const auto e = m_map->Extent();
    const double across = (e->East - e->West) * (1 - ratio) / 2;
    const double up = (e->North - e->South) * (1 - ratio) / 2;
    const double lon = Degrees(point.x), lat = Degrees(point.y);
    return e->West + across <= lon && lon <= e->East - across && e->South + up <= lat && lat <= e->North - up;
}

// Recentres only when the point falls outside the central 90% of the view and returns whether it
// did; also false before Initialize.
bool VclMapPyxoFramePanel::SetGpsInScreen(MapPoint point)
{
    if (!m_view || GetGpsInScreen(point, 0.9))
        return false;
    SetCenterGps(point, true);
    return true;
}

// The map's point at the widget centre serves as the carrier for the new position, and CenterAt
// then moves the map. The redraw argument is not read: the full map is redrawn every time.
void VclMapPyxoFramePanel::SetCenterGps(MapPoint point, bool)
{
    if (!m_view)
        return;
    auto p = m_map->PointAt(width() / 2, height() / 2, 0);
    p->Longitude = Degrees(point.x);
    p->Latitude = Degrees(point.y);
    m_map->CenterAt(p);
    m_view->Redraw();
}

// Before Initialize the centre is (0, 0).
MapPoint VclMapPyxoFramePanel::GetCenterGps()
{
    if (!m_view)
        return MapPoint(0, 0);
    auto p = m_map->PointAt(width() / 2, height() / 2, 0);
    return MapPoint(Micro(p->Longitude), Micro(p->Latitude));
}

// Shared tail of ZoomOut, ZoomMax and ZoomMin, which check m_view before calling it. When
// following, the vehicle is brought back into view both before and after the full redraw.
void VclMapPyxoFramePanel::ZoomDone()
{
    if (m_follow)
        SetGpsInScreen(m_visiblePoint);
    m_view->Redraw();
    if (m_follow)
        SetGpsInScreen(m_visiblePoint);
}

// Same steps as ZoomDone after Zoom(1), but each step first records a label in position; a
// std::exception from any step is shown in an error prompt with the last label reached, and other
// exception types are not caught here.
void VclMapPyxoFramePanel::ZoomIn()
{
    if (!m_view)
        return;
    QString position;
    const auto at = [&](int step) { position = QStringLiteral("pyxo\\VclMapPyxoFramePanel:%1").arg(step); };
    try {
        at(190);
        m_map->Zoom(1);
        at(193);
        if (m_follow) {
            at(195);
            SetGpsInScreen(m_visiblePoint);
            at(197);
        }
        m_view->Redraw();
        at(200);
        if (m_follow) {
            at(202);
            SetGpsInScreen(m_visiblePoint);
        }
        at(205);
    } catch (const std::exception &e) {
        Prompt::message(Prompt::Icon::Error, QStringLiteral("Exception"),
                        QStringLiteral("Exception: ") + QString::fromLocal8Bit(e.what()) + QStringLiteral(", line: ") + position);
    }
}

void VclMapPyxoFramePanel::ZoomOut()
{
    if (!m_view)
        return;
    m_map->Zoom(-1);
    ZoomDone();
}

void VclMapPyxoFramePanel::ZoomMax()
{
    if (!m_view)
        return;
    m_map->ZoomToDetail(2, 2);
    ZoomDone();
}

void VclMapPyxoFramePanel::ZoomMin()
{
    if (!m_view)
        return;
    m_map->ZoomToFull();
    ZoomDone();
}

// The point is stored even before Initialize, so SetVisiblePointEnabled and SetIsVisiblePoint can
// reapply it later. Point and label always get the same position.
void VclMapPyxoFramePanel::SetVisiblePoint(MapPoint point)
{
    m_visiblePoint = point;
    if (!m_view)
        return;
    m_vpPoint->Longitude = m_vpText->Longitude = Degrees(point.x);
    m_vpPoint->Latitude = m_vpText->Latitude = Degrees(point.y);
    if (m_follow)
        SetGpsInScreen(point);
    RedrawDynamic();
}

// Turning following on reapplies the stored point at once, recentring if it is out of view;
// turning it off leaves the map where it is.
void VclMapPyxoFramePanel::SetVisiblePointEnabled(bool enabled)
{
    m_follow = enabled;
    if (enabled)
        SetVisiblePoint(m_visiblePoint);
}

// The layer is rebuilt only when the flag changes and a view exists: hiding empties it, and
// showing puts the point back before the label. The stored point is reapplied in every case.
void VclMapPyxoFramePanel::SetIsVisiblePoint(bool visible)
{
    if (visible != m_isVisiblePoint && m_view) {
        m_visiblePointLayer->RemoveAll();
        if (visible) {
            m_visiblePointLayer->AddObject(m_vpPoint, 1);
            m_visiblePointLayer->AddObject(m_vpText, 1);
        }
    }
    m_isVisiblePoint = visible;
    SetVisiblePoint(m_visiblePoint);
}

void VclMapPyxoFramePanel::SetVisiblePointText(const char *text)
{
    if (m_view)
        m_vpText->Text = Text8(text);
}

// Matched on a prefix: any style starting with RED_CAR or YELLOW_CAR, or whose first 12 bytes are
// GREEN_CAR_ plus a heading, e.g. GREEN_CAR_NE gives car_ne.gif. Anything else, the empty style
// included, gives car_rr.gif.
QString VclMapPyxoFramePanel::StyleFile(const QByteArray &style)
{
    if (style.left(7) == "RED_CAR")
        return QStringLiteral("car_rr.gif");
    if (style.left(10) == "YELLOW_CAR")
        return QStringLiteral("car_yy.gif");
    static const char *const headings[] = {"NN", "NE", "EE", "SE", "SS", "SW", "WW", "NW", "00"};
    for (const char *h : headings)
        if (style.left(12) == QByteArray("GREEN_CAR_") + h)
            return QStringLiteral("car_%1.gif").arg(QString::fromLatin1(h).toLower());
    return QStringLiteral("car_rr.gif");
}

// Unlike StyleFile, names must match whole: G_CAR_SW gives g_car_sw.gif, plain G_CAR gives
// g_car.gif, and any other name gives r_car.gif.
QString VclMapPyxoFramePanel::PictureFile(const QByteArray &picture)
{
    if (picture == "R_CAR")
        return QStringLiteral("r_car.gif");
    if (picture == "Y_CAR")
        return QStringLiteral("y_car.gif");
    static const char *const headings[] = {"NN", "NE", "EE", "SE", "SS", "SW", "WW", "NW"};
    for (const char *h : headings)
        if (picture == QByteArray("G_CAR_") + h)
            return QStringLiteral("g_car_%1.gif").arg(QString::fromLatin1(h).toLower());
    if (picture == "G_CAR")
        return QStringLiteral("g_car.gif");
    return QStringLiteral("r_car.gif");
}

// A null style counts as empty and so selects car_rr.gif.
void VclMapPyxoFramePanel::SetVisiblePointStyle(const char *style, bool redraw)
{
    if (!m_view)
        return;
    m_vpRaster->PictureFile = m_imgDir + QLatin1Char('\\') + StyleFile(QByteArray(style ? style : ""));
    if (redraw)
        RedrawDynamic();
}

// The flag is kept even before Initialize. The layer is refilled from m_trace in order, so hiding
// the trace and showing it again loses no points.
void VclMapPyxoFramePanel::DisplayTrace(bool on)
{
    m_displayTrace = on;
    if (!m_view)
        return;
    m_traceLayer->RemoveAll();
    if (on)
        for (const DispStruct &d : m_trace)
            m_traceLayer->AddObject(d.PointObject, 1);
    RedrawDynamic();
}

// m_trace is only filled while a view exists, so returning early leaves nothing behind.
void VclMapPyxoFramePanel::ClearTrace()
{
    if (!m_view)
        return;
    m_traceLayer->RemoveAll();
    m_trace.clear();
    RedrawDynamic();
}

// Text and id are not used. Nothing is recorded while LogTrace is off; otherwise the point is kept
// in m_trace even while the trace is hidden, so DisplayTrace(true) can show it later. Each point
// gets its own simple marker symbol of size 5.
void VclMapPyxoFramePanel::AddPointToTrace(MapPoint point, const MapText &, int)
{
    if (!m_view || !m_logTrace)
        return;
    DispStruct d;
    d.SimpleMarkerSymbol = Create<PyxoSimpleMarkerSymbol>("PyxoAX.SimpleMarkerSymbol");
    d.SimpleMarkerSymbol->Style = 1;
    d.SimpleMarkerSymbol->Size = 5.0;
    d.PointObject = Create<PyxoPointObject>("PyxoAX.PointObject");
    d.PointObject->Longitude = Degrees(point.x);
    d.PointObject->Latitude = Degrees(point.y);
    d.PointObject->Symbol = d.SimpleMarkerSymbol;
    d.Position = point;
    m_trace.push_back(d);
    if (m_displayTrace) {
        m_traceLayer->AddObject(d.PointObject, 1);
        RedrawDynamic();
    }
}

// Each entry goes through AddPointToTrace, so each point that is shown triggers its own redraw.
void VclMapPyxoFramePanel::AddPointToTraceList(const ViolateObjectList &list)
{
    for (const ViolateObjectStruct &e : list)
        AddPointToTrace(e.Point, e.Text, e.Id);
}

// The marker list is emptied even before Initialize.
void VclMapPyxoFramePanel::ClearViolateObjects()
{
    m_markers.clear();
    if (!m_view)
        return;
    m_markerLayer->RemoveAll();
    m_labelLayer->RemoveAll();
    RedrawDynamic();
}

// Creates the marker on the first call for an id and updates its text and position on every call,
// then redraws.
void VclMapPyxoFramePanel::AddViolateObject(MapPoint point, const MapText &text, int id)
{
    if (!m_view)
        return;
    auto it = m_markers.find(id);
    // An entry counts as missing when the id is unknown or its ObjectId is still -1; operator[]
    // then makes it, and the iterator is looked up again because it was end(). Position keeps only
    // the first position given.
    if (it == m_markers.end() || it->second.ObjectId == -1) {
        DispStruct &d = m_markers[id];
        d.PointObject = Create<PyxoPointObject>("PyxoAX.PointObject");
        d.RasterMarkerSymbol = Create<PyxoRasterMarkerSymbol>("PyxoAX.RasterMarkerSymbol");
        d.RasterMarkerSymbol->PictureFile = m_imgDir + QStringLiteral("\\r_car.gif");
        d.RasterMarkerSymbol->Width = 32;
        d.RasterMarkerSymbol->Height = 32;
        d.PointObject->Symbol = d.RasterMarkerSymbol;
        d.ObjectId = m_markerLayer->AddObject(d.PointObject, 1);
        d.Position = point;
        d.TextMarkerSymbol = NewLabelSymbol();
        d.TextObject = Create<PyxoTextObject>("PyxoAX.TextObject");
        d.TextObject->Symbol = d.TextMarkerSymbol;
        m_labelLayer->AddObject(d.TextObject, 1);
        it = m_markers.find(id);
    }
    DispStruct &d = it->second;
    d.TextObject->Text = Text8(text.c_str());
    d.TextObject->Longitude = d.PointObject->Longitude = Degrees(point.x);
    d.TextObject->Latitude = d.PointObject->Latitude = Degrees(point.y);
    RedrawDynamic();
}

// Works before Initialize too, but only for a marker that already has a label. Nothing is redrawn,
// so the new text shows at the next redraw.
void VclMapPyxoFramePanel::SetViolateObjectText(int id, const MapText &text)
{
    auto it = m_markers.find(id);
    if (it == m_markers.end() || !it->second.TextObject)
        return;
    it->second.Text = Text8(text.c_str());
    it->second.TextObject->Text = it->second.Text;
}

// Moves point and label together; Position is left as it was and nothing is redrawn.
void VclMapPyxoFramePanel::SetViolateObjectPoint(int id, MapPoint point)
{
    auto it = m_markers.find(id);
    if (it == m_markers.end() || !it->second.PointObject)
        return;
    DispStruct &d = it->second;
    d.TextObject->Longitude = d.PointObject->Longitude = Degrees(point.x);
    d.TextObject->Latitude = d.PointObject->Latitude = Degrees(point.y);
}

// For an unknown id the marker is first made at (0, 0) with empty text, which also redraws.
// PictureName keeps the given name for GetViolateObjectPicture.
void VclMapPyxoFramePanel::SetViolateObjectPicture(int id, const MapText &picture)
{
    if (!m_view)
        return;
    auto it = m_markers.find(id);
    if (it == m_markers.end() || it->second.ObjectId == -1) {
        AddViolateObject(MapPoint(0, 0), MapText(), id);
        it = m_markers.find(id);
    }
    DispStruct &d = it->second;
    d.RasterMarkerSymbol->PictureFile = m_imgDir + QLatin1Char('\\') + PictureFile(QByteArray(picture.c_str()));
    d.PictureName = Text8(picture.c_str());
}

// Empty for an unknown id or a marker with no picture set; otherwise the stored name converted
// back to code page 1250.
MapText VclMapPyxoFramePanel::GetViolateObjectPicture(int id)
{
    auto it = m_markers.find(id);
    if (it == m_markers.end())
        return MapText();
    const QByteArray name = CodePage::toCp1250(it->second.PictureName);
    return MapText(name.constData(), int(name.size()));
}

// The layers offer no single-object removal, so both are emptied and refilled from m_markers in
// key order, and each ObjectId is replaced by the id the layer returns. Nothing is redrawn.
void VclMapPyxoFramePanel::DelViolateObject(int id)
{
    auto it = m_markers.find(id);
    if (it == m_markers.end() || it->second.ObjectId == -1 || !m_view)
        return;
    m_markerLayer->RemoveAll();
    m_labelLayer->RemoveAll();
    m_markers.erase(it);
    // The map keeps ascending ids: the remaining markers go back in order.
    for (auto &[key, d] : m_markers) {
        d.ObjectId = m_markerLayer->AddObject(d.PointObject, 1);
        m_labelLayer->AddObject(d.TextObject, 1);
    }
}

// Redraws at once so changes made while the display was off appear.
void VclMapPyxoFramePanel::EnableDisplay()
{
    m_displayEnabled = true;
    RedrawDynamic();
}

// Unlike RedrawDynamic, this redraws even while the display is disabled.
void VclMapPyxoFramePanel::MapRefresh()
{
    if (m_view)
        m_view->RedrawDynamicLayers();
}

void VclMapPyxoFramePanel::RedrawDynamic()
{
    if (m_view && m_displayEnabled)
        m_view->RedrawDynamicLayers();
}

// Needs Initialize to have run, since only it sets m_layers; the callers check m_view. FindLayer
// is 1-based with 0 for none, and that index goes straight to Item. Distance is in metres. At most
// `most` records are read, and a record with an empty field still uses one up: with most 5 and
// values A, empty, B the result is "A, B".
QString VclMapPyxoFramePanel::QueryLayerText(const QString &layerName, const QString &field, MapPoint point,
                                             double distance, int most)
{
    const int index = m_layers->FindLayer(layerName);
    if (index <= 0)
        return QString();
    auto layer = m_layers->Item(index);
    auto query = layer->Query();
    auto filter = query->Filter();
    auto p = Create<PyxoPointObject>("PyxoAX.PointObject");
    p->Longitude = Degrees(point.x);
    p->Latitude = Degrees(point.y);
    filter->SetPoint(p);
    filter->Distance = distance;
    query->Execute();
    QString result;
    for (int n = 0; n < most && !query->EndOfRecords(); ++n) {
        const QString value = query->Record()->Field(field);
        if (!value.isEmpty())
            result += (result.isEmpty() ? QString() : QStringLiteral(", ")) + value;
        query->Next();
    }
    return result;
}

// Tries the three city layers in order with radii of 5, 10 and 30 km, reading one record each; the
// first non-empty answer wins.
QString VclMapPyxoFramePanel::GetPointCity(MapPoint point)
{
    if (!m_view)
        return QString();
    const QString field = QStringLiteral("Pavadinim");
    QString r = QueryLayerText(QStringLiteral("Small cities"), field, point, 5000, 1);
    if (r.isEmpty())
        r = QueryLayerText(QStringLiteral("Cities"), field, point, 10000, 1);
    if (r.isEmpty())
        r = QueryLayerText(QStringLiteral("Principal cities"), field, point, 30000, 1);
    return r;
}

// Up to five street names within 100 m, joined by commas.
QString VclMapPyxoFramePanel::GetPointStreet(MapPoint point)
{
    return m_view ? QueryLayerText(QStringLiteral("Streets"), QStringLiteral("Pavadinim"), point, 100, 5) : QString();
}

// One region name within 15 m.
QString VclMapPyxoFramePanel::GetPointRegion(MapPoint point)
{
    return m_view ? QueryLayerText(QStringLiteral("Regions"), QStringLiteral("Pavadinim"), point, 15, 1) : QString();
}
