#include "libwin/MapGDIDrawing.h"

#include <QFile>
#include <QPainter>
#include <QPaintDevice>
#include <QPen>
#include <QTransform>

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

namespace {

// Whether the pen draws through the painter's quick thin-line path (one
// pixel or less): such lines cost little whatever their length.
bool ThinPen(double width)
{
    return width <= 1.0;
}

} // namespace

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

void MapGDIDrawing::StrokeWide(QPainter &dc, int n, const MapPoint *points, const QColor &colour, double width,
                               bool roundCaps)
{
    // The painter strokes a wide anti-aliased polyline by filling its
    // outline, at a cost that grows much faster than the line's length: a
    // street across the screen took a millisecond. The same shape is the
    // polyline's segments with flat ends (which the painter draws quickly
    // one by one) and a disc of the line's width at every joint, and at both
    // ends for round caps. Only opaque lines: overlapping parts of a
    // translucent one would show darker.
    const QPaintDevice *device = dc.device();
    const int margin = int(std::ceil(width)) + 4;
    const int right = (device ? device->width() : 0) + margin, bottom = (device ? device->height() : 0) + margin;
    const MapPoint *pts = points;
    int count = n;
    bool inside = device != nullptr;
    for (int i = 0; i < n && inside; ++i)
        inside = points[i].x >= -margin && points[i].x <= right && points[i].y >= -margin && points[i].y <= bottom;
    if (!inside && device) {
        MapClipPolyline(points, n, -margin, -margin, right, bottom, m_clipped, m_runs);
        if (m_runs.empty())
            return;
    } else {
        m_runs.assign(1, 0);
        m_clipped.assign(points, points + n);
    }
    pts = m_clipped.data();
    count = int(m_clipped.size());
    const double radius = width / 2;
    // Discs up to kWidestKeptDisc are kept as pictures, one per colour and
    // size; a wider one (a line no plan draws, from a damaged style) is
    // drawn as the painter's disc at each joint: the kept pictures' memory
    // stays small whatever widths a file gives.
    const bool keptDisc = radius <= kWidestKeptDisc;
    static const QImage noDisc;
    const QImage &disc = keptDisc ? Disc(colour, radius) : noDisc;
    // Horizontal and vertical pieces (most streets of a plan) are filled as
    // rectangles with their edge rows' coverage, the pixels the painter's
    // anti-aliased line gives, without its scan conversion.
    const bool axisAligned = dc.testRenderHint(QPainter::Antialiasing) && dc.transform().type() == QTransform::TxNone
                             && width == std::floor(width) && width <= 64;
    const int k = (disc.width() - 1) / 2;
    for (size_t r = 0; r < m_runs.size(); ++r) {
        const int first = m_runs[r];
        const int end = r + 1 < m_runs.size() ? m_runs[r + 1] : count;
        // Consecutive segments on one straight line are one segment: no
        // joint shows between them. The joints left get a disc.
        m_lines.clear();
        m_joints.clear();
        m_fullRects.clear();
        m_edgeRects.clear();
        int start = first;
        while (start + 1 < end && pts[start + 1] == pts[start])
            ++start;
        for (int i = start + 1; i < end;) {
            MapPoint a = pts[start], b = pts[i];
            int j = i + 1;
            for (; j < end; ++j) {
                const MapPoint c = pts[j];
                if (c == b)
                    continue;
                const int64_t ux = int64_t(b.x) - a.x, uy = int64_t(b.y) - a.y;
                const int64_t vx = int64_t(c.x) - b.x, vy = int64_t(c.y) - b.y;
                if (ux * vy - uy * vx != 0 || ux * vx + uy * vy < 0)
                    break;
                b = c;
            }
            if (!(axisAligned && AxisRects(a, b, width, m_fullRects, m_edgeRects)))
                m_lines.emplace_back(a.x, a.y, b.x, b.y);
            if (j < end)
                m_joints.push_back(b);
            start = j - 1;
            while (start + 1 < end && pts[start + 1] == pts[start])
                ++start;
            i = start + 1;
        }
        if (!m_lines.empty()) {
            dc.setPen(Pen(colour, width, Qt::FlatCap, Qt::RoundJoin));
            dc.setBrush(Qt::NoBrush);
            dc.drawLines(m_lines.data(), int(m_lines.size()));
        }
        if (!m_fullRects.empty()) {
            // Whole-pixel rectangles: the same pixels unsmoothed, filled
            // much faster.
            SetSmoothing(dc, false);
            for (const QRect &rect : m_fullRects)
                dc.fillRect(rect, colour);
            QColor edge = colour;
            edge.setAlpha(colour.alpha() * 127 / 255); // half a pixel covered, as the painter rounds it
            for (const QRect &rect : m_edgeRects)
                dc.fillRect(rect, edge);
            SetSmoothing(dc, true);
        }
        if (roundCaps) {
            m_joints.push_back(pts[first]);
            if (!(pts[end - 1] == pts[first]))
                m_joints.push_back(pts[end - 1]);
        }
        if (keptDisc) {
            for (const MapPoint &p : m_joints)
                dc.drawImage(QPoint(p.x - k, p.y - k), disc);
        } else if (!m_joints.empty()) {
            dc.save();
            dc.setPen(Qt::NoPen);
            dc.setBrush(colour);
            for (const MapPoint &p : m_joints)
                dc.drawEllipse(QPointF(p.x, p.y), radius, radius);
            dc.restore();
        }
    }
}

bool MapGDIDrawing::AxisRects(MapPoint a, MapPoint b, double width, std::vector<QRect> &full,
                              std::vector<QRect> &edges)
{
    // A flat-ended line of whole-pixel width w on whole-pixel ends covers
    // [x0, x1] x [y - w/2, y + w/2] (or its transpose): whole pixels along
    // it, and across it whole rows, with a half-covered row on each side
    // when w is odd.
    const bool horizontal = a.y == b.y, vertical = a.x == b.x;
    if (horizontal == vertical)
        return false; // slanted, or a single point
    const int w = int(width);
    const int half = w / 2;
    const bool odd = (w & 1) != 0;
    if (horizontal) {
        const int x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
        const int top = a.y - half;
        full.emplace_back(x0, top, x1 - x0, odd ? w - 1 : w);
        if (odd) {
            edges.emplace_back(x0, top - 1, x1 - x0, 1);
            edges.emplace_back(x0, top + w - 1, x1 - x0, 1);
        }
    } else {
        const int y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
        const int left = a.x - half;
        full.emplace_back(left, y0, odd ? w - 1 : w, y1 - y0);
        if (odd) {
            edges.emplace_back(left - 1, y0, 1, y1 - y0);
            edges.emplace_back(left + w - 1, y0, 1, y1 - y0);
        }
    }
    return true;
}

qsizetype MapGDIDrawing::KeptDiscBytes() const
{
    qsizetype bytes = 0;
    for (const auto &[key, disc] : m_discs)
        bytes += disc.sizeInBytes();
    return bytes;
}

const QImage &MapGDIDrawing::Disc(const QColor &colour, double radius)
{
    // A disc centred on a whole pixel, drawn once per colour and size: the
    // same pixels as the painter's own anti-aliased disc at any whole-pixel
    // position.
    const auto key = std::make_pair(colour.rgba(), int(std::lround(radius * 64)));
    auto it = m_discs.find(key);
    if (it != m_discs.end())
        return it->second;
    const int k = int(std::ceil(radius)) + 1;
    QImage disc(2 * k + 1, 2 * k + 1, QImage::Format_ARGB32_Premultiplied);
    disc.fill(Qt::transparent);
    QPainter p(&disc);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QPointF(k, k), radius, radius);
    p.end();
    if (m_discs.size() > 256)
        m_discs.clear();
    return m_discs.emplace(key, disc).first->second;
}

void MapGDIDrawing::Stroke(QPainter &dc, int n, const MapPoint *points, const QColor &colour, double width,
                           Qt::PenCapStyle cap)
{
    if (ThinPen(width) || colour.alpha() != 255) {
        dc.setPen(Pen(colour, width, cap, Qt::RoundJoin));
        dc.setBrush(Qt::NoBrush);
        StrokeVisible(dc, n, points, width);
        return;
    }
    StrokeWide(dc, n, points, colour, width, cap == Qt::RoundCap);
}

const QPen &MapGDIDrawing::Pen(const QColor &colour, double width, Qt::PenCapStyle cap, Qt::PenJoinStyle join)
{
    for (const KeptPen &kept : m_pens)
        if (kept.width == width && kept.cap == cap && kept.join == join && kept.colour == colour)
            return kept.pen;
    KeptPen &slot = m_pens[m_nextPen];
    m_nextPen = (m_nextPen + 1) % m_pens.size();
    slot.pen = QPen(colour, width, Qt::SolidLine, cap, join);
    slot.colour = colour;
    slot.width = width;
    slot.cap = cap;
    slot.join = join;
    return slot.pen;
}

const QBrush &MapGDIDrawing::FillBrush(const QColor &colour)
{
    if (!m_hasFillBrush || m_fillColour != colour) {
        m_fillBrush = QBrush(colour);
        m_fillColour = colour;
        m_hasFillBrush = true;
    }
    return m_fillBrush;
}

void MapGDIDrawing::SetSmoothing(QPainter &dc, bool on)
{
    if (dc.testRenderHint(QPainter::Antialiasing) != on)
        dc.setRenderHint(QPainter::Antialiasing, on);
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
    SetSmoothing(dc, true);
    Stroke(dc, n, points, MapColor(colour, alpha), width, Qt::RoundCap);
}

void MapGDIDrawing::DrawRoad(int n, const MapPoint *points, QPainter &dc, uint32_t borderColour,
                             uint32_t innerColour, int width, int border)
{
    if (n < 1)
        return;
    SetSmoothing(dc, true);
    if (border > 0)
        Stroke(dc, n, points, MapColor(borderColour), width, Qt::FlatCap);
    Stroke(dc, n, points, MapColor(innerColour), width - border, Qt::RoundCap);
}

void MapGDIDrawing::DrawRoadWithCentreLine(int n, const MapPoint *points, QPainter &dc, uint32_t borderColour,
                                           uint32_t innerColour, uint32_t centreColour, int width, int border)
{
    if (n < 1)
        return;
    DrawRoad(n, points, dc, borderColour, innerColour, width, border);
    SetSmoothing(dc, true);
    Stroke(dc, n, points, MapColor(centreColour), 1.0, Qt::FlatCap);
}

void MapGDIDrawing::FillPolygon(int n, const MapPoint *points, QPainter &dc, uint32_t outlineColour,
                                uint32_t fillColour, int width)
{
    if (n < 1)
        return;
    const QPoint *pts = CopyPoints(n, points);
    SetSmoothing(dc, false);
    dc.setBrush(FillBrush(MapColor(fillColour)));
    if (outlineColour != fillColour)
        dc.setPen(Pen(MapColor(outlineColour), width, Qt::SquareCap, Qt::MiterJoin));
    else
        dc.setPen(Qt::NoPen);
    dc.drawPolygon(pts, n, Qt::OddEvenFill);
}

void MapGDIDrawing::FrameRects(int x, int y, int w, int h, QRect bands[4], QRect &inside)
{
    // A 2-pixel pen along the box's edges, not smoothed: the rows above and
    // below it from x to x + w, the columns beside it from y to y + h - 1,
    // and one more pixel in from each edge. The corner pixels left of the
    // box, (x - 1, y - 1) and (x - 1, y + h), stay as they were.
    bands[0] = QRect(x, y - 1, w + 1, 2);
    bands[1] = QRect(x, y + h - 1, w + 1, 2);
    bands[2] = QRect(x - 1, y, 2, h);
    bands[3] = QRect(x + w - 1, y, 2, h);
    inside = QRect(x + 1, y + 1, w - 2, h - 2);
}

void MapGDIDrawing::OpaqueFrameRects(int x, int y, int w, int h, QRect &frameBox, QRect &frameLeft, QRect &inside)
{
    // Three rectangles: the box of the top and bottom bands (the inside
    // included), the column left of it, then the inside over it.
    QRect bands[4];
    FrameRects(x, y, w, h, bands, inside);
    frameBox = bands[0].united(bands[1]);
    frameLeft = QRect(bands[2].left(), bands[2].top(), 1, bands[2].height());
}

bool MapGDIDrawing::DrawsWholePixels(const QPainter &dc, QRect &device)
{
    const QPaintDevice *target = dc.device();
    if (!target || dc.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QTransform t = dc.deviceTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()))
        return false;
    device = QRect(-int(t.dx()), -int(t.dy()), target->width(), target->height());
    return true;
}

void MapGDIDrawing::FillFrameAsRects(QPainter &dc, int alpha, uint32_t fillColour, uint32_t frameColour, int x,
                                     int y, int w, int h)
{
    const QColor frame = MapColor(frameColour), fill = MapColor(fillColour, alpha & 0xFF);
    QRect inside;
    if (fill.alpha() == 255) {
        QRect box, left;
        OpaqueFrameRects(x, y, w, h, box, left, inside);
        dc.fillRect(box, frame);
        dc.fillRect(left, frame);
        if (!inside.isEmpty())
            dc.fillRect(inside, fill);
        return;
    }
    // Only the inside shows the fill (blended once with what is beneath):
    // the frame covers the rest of the box opaquely.
    QRect bands[4];
    FrameRects(x, y, w, h, bands, inside);
    if (!inside.isEmpty())
        dc.fillRect(inside, fill);
    for (const QRect &band : bands)
        dc.fillRect(band, frame);
}

void MapGDIDrawing::FillFrame(QPainter &dc, int alpha, uint32_t fillColour, uint32_t frameColour, int x, int y,
                              int w, int h)
{
    QRect device;
    if (w > 0 && h > 0 && DrawsWholePixels(dc, device)) {
        const bool smooth = dc.testRenderHint(QPainter::Antialiasing);
        if (smooth)
            dc.setRenderHint(QPainter::Antialiasing, false);
        FillFrameAsRects(dc, alpha, fillColour, frameColour, x, y, w, h);
        if (smooth)
            dc.setRenderHint(QPainter::Antialiasing, true);
        return;
    }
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
