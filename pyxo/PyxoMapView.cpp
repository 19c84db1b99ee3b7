/*
 * Implements a small in-memory map. PyxoCreateObject makes objects from a program-id string,
 * layers hold them under increasing ids, and a layer collection numbers layers from 1. PyxoMap
 * keeps a centre and zoom level that TPyxoMapView turns into pixels per degree; geographic and
 * screen positions convert through the widget's centre at that scale, in PointAt, Extent and
 * paintEvent alike. PyxoQuery scans one layer for point objects near its filter's point and copies
 * their fields into records.
 */
#include "pyxo/PyxoMapView.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr double kMetresPerDegree = 111320.0;

double DistanceMetres(double lon1, double lat1, double lon2, double lat2)
{
    // A degree of longitude shrinks by the cosine of the mean latitude. Example: at 60° the factor
    // is 0.5, so one degree east is about 55660 m while one degree north stays 111320 m.
    const double k = std::cos((lat1 + lat2) / 2 * M_PI / 180.0);
    const double dx = (lon2 - lon1) * k * kMetresPerDegree;
    const double dy = (lat2 - lat1) * kMetresPerDegree;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

PyxoRef PyxoCreateObject(const QString &progId)
{
    if (progId == QLatin1String("PyxoAX.PointObject"))
        return std::make_shared<PyxoPointObject>();
    if (progId == QLatin1String("PyxoAX.RasterMarkerSymbol"))
        return std::make_shared<PyxoRasterMarkerSymbol>();
    if (progId == QLatin1String("PyxoAX.SimpleMarkerSymbol"))
        return std::make_shared<PyxoSimpleMarkerSymbol>();
    if (progId == QLatin1String("PyxoAX.TextMarkerSymbol"))
        return std::make_shared<PyxoTextMarkerSymbol>();
    if (progId == QLatin1String("PyxoAX.TextObject"))
        return std::make_shared<PyxoTextObject>();
    return nullptr;
}

PyxoQuery::PyxoQuery(const PyxoLayer *layer)
    : m_layer(layer)
{
}

void PyxoQuery::Execute()
{
    m_hits.clear();
    m_pos = 0;
    // With no point in the filter, the hit list stays empty after the reset above.
    if (!m_filter->Point)
        return;
    for (const auto &[id, object] : m_layer->Objects) {
        auto *p = dynamic_cast<PyxoPointObject *>(object.get());
        // A point exactly at Distance still counts; objects that are not points, such as text
        // objects, are skipped.
        if (!p || DistanceMetres(p->Longitude, p->Latitude, m_filter->Point->Longitude, m_filter->Point->Latitude)
                      > m_filter->Distance)
            continue;
        auto record = std::make_shared<PyxoRecord>();
        record->Fields = p->Fields;
        m_hits.push_back(record);
    }
}

std::shared_ptr<PyxoRecord> PyxoQuery::Record() const
{
    return EndOfRecords() ? nullptr : m_hits[size_t(m_pos)];
}

int PyxoLayer::AddObject(const PyxoRef &object, int)
{
    // Ids come from a per-layer counter, so they follow insertion order; the second argument is
    // ignored.
    const int id = m_nextId++;
    Objects.emplace_back(id, object);
    return id;
}

int PyxoLayerCollection::Add(const std::shared_ptr<PyxoLayer> &layer)
{
    Layers.push_back(layer);
    // Returns the new layer's 1-based position, the numbering that FindLayer and Item use.
    return int(Layers.size());
}

int PyxoLayerCollection::FindLayer(const QString &name) const
{
    for (size_t i = 0; i < Layers.size(); ++i)
        if (!name.isEmpty() && Layers[i]->Name == name)
            return int(i) + 1;
    return 0;
}

std::shared_ptr<PyxoLayer> PyxoLayerCollection::Item(int index) const
{
    return index >= 1 && index <= int(Layers.size()) ? Layers[size_t(index - 1)] : nullptr;
}

std::shared_ptr<PyxoExtent> PyxoMap::Extent() const
{
    auto e = std::make_shared<PyxoExtent>();
    const double s = m_view->PixelsPerDegree();
    // Half the view's size in degrees. Example: at zoom 0 (25 pixels per degree), an 800x600 view
    // spans 32 by 24 degrees around the centre.
    const double halfW = m_view->width() / 2.0 / s, halfH = m_view->height() / 2.0 / s;
    e->West = CenterLongitude - halfW;
    e->East = CenterLongitude + halfW;
    e->South = CenterLatitude - halfH;
    e->North = CenterLatitude + halfH;
    return e;
}

void PyxoMap::Zoom(int step)
{
    // Zoom levels stay within 0 to 16, the same bounds that ZoomToFull and ZoomToDetail set
    // directly.
    ZoomLevel = std::clamp(ZoomLevel + step, 0, 16);
}

void PyxoMap::ZoomToFull()
{
    ZoomLevel = 0;
}

void PyxoMap::ZoomToDetail(short, short)
{
    ZoomLevel = 16;
}

std::shared_ptr<PyxoPointObject> PyxoMap::PointAt(int px, int py, int) const
{
    auto p = std::make_shared<PyxoPointObject>();
    const double s = m_view->PixelsPerDegree();
    p->Longitude = CenterLongitude + (px - m_view->width() / 2.0) / s;
    // Screen y grows downward and latitude upward, hence the subtraction; paintEvent's toScreen
    // does the reverse conversion.
    p->Latitude = CenterLatitude - (py - m_view->height() / 2.0) / s;
    return p;
}

void PyxoMap::CenterAt(const std::shared_ptr<PyxoPointObject> &p)
{
    if (!p)
        return;
    CenterLongitude = p->Longitude;
    CenterLatitude = p->Latitude;
}

TPyxoMapView::TPyxoMapView(QWidget *owner)
    : QWidget(owner), m_map(std::make_shared<PyxoMap>(this))
{
}

double TPyxoMapView::PixelsPerDegree() const
{
    // Scale doubles with each zoom level: 25 at level 0, and 25 × 65536 = 1638400 at level 16.
    return 25.0 * std::pow(2.0, m_map->ZoomLevel);
}

void TPyxoMapView::Redraw()
{
    ++Redraws;
    update();
}

void TPyxoMapView::RedrawDynamicLayers()
{
    ++DynamicRedraws;
    update();
}

void TPyxoMapView::AddPlaceLayer(const QString &name, const QString &field,
                                 const std::vector<std::pair<QString, std::pair<double, double>>> &places)
{
    auto layer = std::make_shared<PyxoLayer>();
    layer->Name = name;
    for (const auto &[text, where] : places) {
        auto p = std::make_shared<PyxoPointObject>();
        p->Longitude = where.first;
        p->Latitude = where.second;
        p->Fields.insert(field, text);
        // Each place becomes a point object carrying its text under field; the layer is named, so
        // paintEvent skips it.
        layer->AddObject(p, 1);
    }
    m_map->Layers()->Add(layer);
}

void TPyxoMapView::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing);
    g.fillRect(rect(), QColor(244, 240, 226));
    const double s = PixelsPerDegree();
    const auto toScreen = [&](double lon, double lat) {
        return QPointF(width() / 2.0 + (lon - m_map->CenterLongitude) * s, height() / 2.0 - (lat - m_map->CenterLatitude) * s);
    };
    for (const auto &layer : m_map->Layers()->Layers) {
        if (!layer->Name.isEmpty())
            continue; // place records are not drawn
        for (const auto &[id, object] : layer->Objects) {
            if (auto *p = dynamic_cast<PyxoPointObject *>(object.get())) {
                const QPointF at = toScreen(p->Longitude, p->Latitude);
                // A point with a simple marker symbol is drawn as a small blue dot; any other
                // symbol, or none, gives a 12-pixel red square centred on the point.
                if (dynamic_cast<PyxoSimpleMarkerSymbol *>(p->Symbol.get())) {
                    g.setPen(Qt::NoPen);
                    g.setBrush(QColor(30, 90, 200));
                    g.drawEllipse(at, 3, 3);
                } else {
                    g.setPen(QPen(Qt::black, 1));
                    g.setBrush(QColor(220, 60, 40));
                    g.drawRect(QRectF(at - QPointF(6, 6), QSizeF(12, 12)));
                }
            } else if (auto *t = dynamic_cast<PyxoTextObject *>(object.get())) {
                g.setPen(Qt::black);
                g.drawText(toScreen(t->Longitude, t->Latitude) + QPointF(9, -6), t->Text);
            }
        }
    }
    g.setPen(Qt::darkGray);
    g.drawText(QRect(6, 4, width() - 12, 18), Qt::AlignLeft, QStringLiteral("Pyxo: %1").arg(MapName));
}
