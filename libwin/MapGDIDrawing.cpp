#include "libwin/MapGDIDrawing.h"

#include <QFile>
#include <QPainter>
#include <QPaintDevice>
#include <QPen>

#include <cmath>

// The picture resources are compiled into this static library; nothing else
// refers to their object file, so they are registered by hand once.
static void RegisterMapPictures()
{
    static const bool once = [] {
        Q_INIT_RESOURCE(MapPictures);
        return true;
    }();
    (void)once;
}

QString MapPictureResourcePath(const QString &name)
{
    RegisterMapPictures();
    return QStringLiteral(":/bitmaps/") + name;
}

QImage MapLoadPictureResource(const QString &name)
{
    if (name.isEmpty())
        return QImage();
    // Picture names match without regard to letter case ("mtb_3" is MTB_3);
    // the resources are stored under their upper-case names.
    for (const QString &candidate : {name, name.toUpper()}) {
        const QString path = MapPictureResourcePath(candidate);
        if (QFile::exists(path))
            return QImage(path);
    }
    return QImage();
}

namespace {

// Restores the painter's state when a drawing helper returns.
class PainterStateGuard
{
public:
    explicit PainterStateGuard(QPainter &p) : m_p(p) { m_p.save(); }
    ~PainterStateGuard() { m_p.restore(); }

private:
    QPainter &m_p;
};

} // namespace

static bool ClipSegment(MapPoint &a, MapPoint &b, int left, int top, int right, int bottom)
{
    // Liang-Barsky.
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {double(a.x) - left, double(right) - a.x, double(a.y) - top, double(bottom) - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const MapPoint start(int(std::lround(a.x + t0 * dx)), int(std::lround(a.y + t0 * dy)));
    const MapPoint end(int(std::lround(a.x + t1 * dx)), int(std::lround(a.y + t1 * dy)));
    a = start;
    b = end;
    return true;
}

void MapClipPolyline(const MapPoint *pts, int n, int left, int top, int right, int bottom,
                     std::vector<MapPoint> &points, std::vector<int> &runs)
{
    points.clear();
    runs.clear();
    for (int i = 0; i + 1 < n; ++i) {
        MapPoint a = pts[i], b = pts[i + 1];
        if (!ClipSegment(a, b, left, top, right, bottom))
            continue;
        if (points.empty() || !(points.back() == a) || runs.empty()) {
            runs.push_back(int(points.size()));
            points.push_back(a);
        }
        points.push_back(b);
    }
}

MapGDIDrawing::MapGDIDrawing() = default;

void MapGDIDrawing::StrokeVisible(QPainter &dc, int n, const MapPoint *points, double width)
{
    const QPaintDevice *device = dc.device();
    const int margin = int(std::ceil(width)) + 4;
    const int right = (device ? device->width() : 0) + margin, bottom = (device ? device->height() : 0) + margin;
    bool inside = device != nullptr;
    for (int i = 0; i < n && inside; ++i)
        inside = points[i].x >= -margin && points[i].x <= right && points[i].y >= -margin && points[i].y <= bottom;
    if (inside || !device) {
        dc.drawPolyline(CopyPoints(n, points), n);
        return;
    }
    MapClipPolyline(points, n, -margin, -margin, right, bottom, m_clipped, m_runs);
    for (size_t r = 0; r < m_runs.size(); ++r) {
        const int first = m_runs[r];
        const int end = r + 1 < m_runs.size() ? m_runs[r + 1] : int(m_clipped.size());
        dc.drawPolyline(CopyPoints(end - first, m_clipped.data() + first), end - first);
    }
}

void MapGDIDrawing::ReservePoints(int n)
{
    if (n > int(m_points.size()))
        m_points.assign(size_t(n), QPoint(0, 0));
}

const QPoint *MapGDIDrawing::CopyPoints(int n, const MapPoint *points)
{
    ReservePoints(n);
    for (int i = 0; i < n; ++i)
        m_points[size_t(i)] = QPoint(points[i].x, points[i].y);
    return m_points.data();
}

void MapGDIDrawing::DrawLine(int n, const MapPoint *points, QPainter &dc, uint32_t colour, int alpha, double width)
{
    if (n < 1)
        return;
    PainterStateGuard guard(dc);
    dc.setRenderHint(QPainter::Antialiasing, true);
    dc.setPen(QPen(MapColor(colour, alpha), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    dc.setBrush(Qt::NoBrush);
    StrokeVisible(dc, n, points, width);
}

void MapGDIDrawing::DrawRoad(int n, const MapPoint *points, QPainter &dc, uint32_t borderColour,
                             uint32_t innerColour, int width, int border)
{
    if (n < 1)
        return;
    PainterStateGuard guard(dc);
    dc.setRenderHint(QPainter::Antialiasing, true);
    dc.setBrush(Qt::NoBrush);
    if (border > 0) {
        dc.setPen(QPen(MapColor(borderColour), width, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
        StrokeVisible(dc, n, points, width);
    }
    dc.setPen(QPen(MapColor(innerColour), width - border, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    StrokeVisible(dc, n, points, width);
}

void MapGDIDrawing::DrawRoadWithCentreLine(int n, const MapPoint *points, QPainter &dc, uint32_t borderColour,
                                           uint32_t innerColour, uint32_t centreColour, int width, int border)
{
    if (n < 1)
        return;
    DrawRoad(n, points, dc, borderColour, innerColour, width, border);
    PainterStateGuard guard(dc);
    dc.setRenderHint(QPainter::Antialiasing, true);
    dc.setBrush(Qt::NoBrush);
    dc.setPen(QPen(MapColor(centreColour), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    StrokeVisible(dc, n, points, 1.0);
}

void MapGDIDrawing::FillPolygon(int n, const MapPoint *points, QPainter &dc, uint32_t outlineColour,
                                uint32_t fillColour, int width)
{
    if (n < 1)
        return;
    const QPoint *pts = CopyPoints(n, points);
    PainterStateGuard guard(dc);
    dc.setRenderHint(QPainter::Antialiasing, false);
    dc.setBrush(MapColor(fillColour));
    if (outlineColour != fillColour)
        dc.setPen(QPen(MapColor(outlineColour), width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    else
        dc.setPen(Qt::NoPen);
    dc.drawPolygon(pts, n, Qt::OddEvenFill);
}

void MapGDIDrawing::FillFrame(QPainter &dc, int alpha, uint32_t fillColour, uint32_t frameColour, int x, int y,
                              int w, int h)
{
    PainterStateGuard guard(dc);
    dc.setRenderHint(QPainter::Antialiasing, false);
    dc.fillRect(QRect(x, y, w, h), MapColor(fillColour, alpha & 0xFF));
    dc.setBrush(Qt::NoBrush);
    dc.setPen(QPen(MapColor(frameColour), 2.0));
    dc.drawRect(QRect(x, y, w, h));
}

const QImage &MapGDIDrawing::Picture(const QString &name)
{
    auto it = m_pictures.find(name);
    if (it != m_pictures.end())
        return it->second;
    QImage picture = MapLoadPictureResource(name);
    if (!picture.isNull()) {
        // The colour of pixel (1, 1) is the picture's transparent colour;
        // opaque black when the picture is too small to have that pixel.
        picture = picture.convertToFormat(QImage::Format_ARGB32);
        const QRgb key = picture.valid(1, 1) ? picture.pixel(1, 1) : qRgba(0, 0, 0, 255);
        for (int y = 0; y < picture.height(); ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                if (line[x] == key)
                    line[x] = qRgba(0, 0, 0, 0);
        }
        picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    return m_pictures.emplace(name, picture).first->second;
}

void MapGDIDrawing::DrawPicture(QPainter &dc, int x, int y, const QString &name)
{
    const QImage &picture = Picture(name);
    if (picture.isNull())
        return;
    const int w = picture.width(), h = picture.height();
    dc.drawImage(QRect(x - w / 2, y - h / 2, w, h), picture, QRect(0, 0, w, h));
}
