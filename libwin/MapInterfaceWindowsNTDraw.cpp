// How the view draws the objects of a map file: lines, roads and railways,
// areas, points, boxes, text boxes, child-map frames and bitmaps; the style
// selection that turns a layer's style and an object's palette entry into
// pens, brushes, widths and colours; and the highlighting of a map text.
//
// Every operation draws into the build's painter, or the paint's painter for
// run-time objects, and during the text pass only hands label requests to
// the label list. They run under the view's drawing lock (the build lock
// around a whole build), on the drawing thread or in the window's paint.
#include "libwin/MapInterfaceWindowsNT.h"

#include "libwin/MapGpsTrace.h"
#include "libwin/MapPath.h"
#include "libwin/MapPushpinDatabase.h"
#include "libwin/MapWindowsDIB.h"
#include "platform/CodePage.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr uint32_t kRoadBorder = MapRGB(120, 120, 120);

MapPenStyle DefaultPen()
{
    MapPenStyle p;
    p.width = 1;
    return p;
}

bool IsRailway(int kind, bool segment)
{
    switch (kind) {
    case 27: return !segment; // a segment of kind 27 is drawn as a road
    case 28: case 32: case 75: case 203: return true;
    default: return false;
    }
}

} // namespace

// ------------------------------------------------------------ style selection

// The palette of a damaged map may be shorter than an object's style index:
// such an object is drawn with an empty pen and brush instead of failing.
static MapPenStyle PalettePen(MapModule *module, int index)
{
    return index < module->GetPaletteCount() ? module->GetPalettePen(index) : DefaultPen();
}

static MapBrushStyle PaletteBrush(MapModule *module, int index)
{
    return index < module->GetPaletteCount() ? module->GetPaletteBrush(index) : MapBrushStyle();
}

static bool IsNone(const MapPenStyle &p)
{
    return p.width == 0 && p.kind == 0 && p.color == 0;
}

static bool IsNone(const MapBrushStyle &b)
{
    return b.kind == 0 && b.color == 0 && b.color2 == 0;
}

// A width in pixels from a map file (a pen's, with the layer's added width
// at this zoom), held within kWidestLine either way: a file may give any
// 32-bit width, and the sums below, the painter's pens and the drawing's
// memory stay those of a screen's lines.
int MapInterfaceWindowsNT::LineWidth(int64_t width)
{
    return int(std::clamp<int64_t>(width, -kWidestLine, kWidestLine));
}

int MapInterfaceWindowsNT::LayerLineWidth(int32_t penWidth) const
{
    return LineWidth(int64_t(screen_info.layer_pen.width ? screen_info.layer_pen.width : penWidth)
                     + screen_info.layer_add_width);
}

void MapInterfaceWindowsNT::SelectAreaStyle(int index, bool highlighted, bool)
{
    MapModule *module = screen_info.map_module;
    MapPenStyle pen = PalettePen(module, index);
    pen.color = int32_t(Blend(uint32_t(pen.color)));
    if (!IsNone(screen_info.layer_pen))
        pen = screen_info.layer_pen;
    MapBrushStyle brush = PaletteBrush(module, index);
    brush.color = int32_t(Blend(uint32_t(brush.color)));
    brush.color2 = int32_t(Blend(uint32_t(brush.color2)));
    if (!IsNone(screen_info.layer_brush))
        brush = screen_info.layer_brush;
    int w = LayerLineWidth(PalettePen(module, index).width);
    uint32_t fill;
    if (!highlighted && m_layerLimitOn)
        fill = MapRGB(255, 255, 255);
    else if (brush.kind == 1 || brush.kind == 70)
        fill = uint32_t(brush.color2);
    else
        fill = uint32_t(brush.color);
    m_curBrush = QBrush(MapColor(fill));
    if (highlighted)
        w = w * 2 + 2;
    const uint32_t outline = (highlighted && m_layerLimitOn) ? MapRGB(255, 0, 0) : uint32_t(pen.color);
    // Width 0 is the thinnest line the device draws, one pixel.
    m_curPen = QPen(MapColor(outline), std::max(w, 0));
}

uint32_t MapInterfaceWindowsNT::GetFillColor(int index, bool highlighted)
{
    if (!highlighted && m_layerLimitOn)
        return MapRGB(254, 254, 254);
    if (!IsNone(screen_info.layer_brush))
        return uint32_t(screen_info.layer_brush.color);
    const MapBrushStyle b = PaletteBrush(screen_info.map_module, index);
    return Blend(uint32_t((b.kind == 1 || b.kind == 70) ? b.color2 : b.color));
}

uint32_t MapInterfaceWindowsNT::GetOutlineColor(int index, bool highlighted)
{
    if (highlighted && m_layerLimitOn)
        return MapRGB(255, 0, 0);
    if (!IsNone(screen_info.layer_pen))
        return uint32_t(screen_info.layer_pen.color);
    return Blend(uint32_t(PalettePen(screen_info.map_module, index).color));
}

int MapInterfaceWindowsNT::GetOutlineWidth(int index, bool highlighted)
{
    int w = LayerLineWidth(PalettePen(screen_info.map_module, index).width);
    if (highlighted)
        w = w * 2 + 2;
    return w;
}

uint32_t MapInterfaceWindowsNT::GetLineColor()
{
    const int32_t small = screen_info.layer_style.smallPen.color;
    return uint32_t(small != 0 ? small : screen_info.layer_pen.color);
}

// ------------------------------------------------------------ shared helpers

int MapInterfaceWindowsNT::ProjectThinned(const MapObjectStruct *obj, int, int count, bool keepAll)
{
    // The buffer grows with the object: a map file allows up to 65,535
    // points per object, more than a fixed buffer would hold.
    if (int(m_points.size()) < count)
        m_points.resize(size_t(count));
    int n = 0;
    const MapScreenInfo::Projection project(screen_info);
    MapPoint last = MapObjectPoint(obj, 0);
    m_points[size_t(n++)] = project(last);
    for (int i = 1; i < count; ++i) {
        const MapPoint p = MapObjectPoint(obj, i);
        // In 64 bits: the points of a damaged object may lie further apart
        // than 32 bits hold.
        if (keepAll || i == count - 1 || std::abs(int64_t(p.x) - last.x) >= m_fivePixels.x
            || std::abs(int64_t(p.y) - last.y) >= m_fivePixels.y) {
            m_points[size_t(n++)] = project(p);
            last = p;
        }
    }
    return n;
}

void MapInterfaceWindowsNT::AddLabel(QPainter &dc, const MapPoint *anchors, int count, const MapObjectStruct *obj,
                                     bool highlighted, bool beside)
{
    const int32_t textId = MapReadInt32(obj, MapObjectLayout::Text);
    // Address 0 is the file's header and -1 no text: such objects have no label.
    if (textId == 0 || textId == -1)
        return;
    MapLabelStyle style;
    style.centre = m_textStyle.TEXTCENTER;
    style.upper = m_textStyle.TOUPPER;
    style.border = m_textStyle.TEXTBORDER;
    style.utf8 = MapObjectTypeOf(obj) == MAP_OBJECT_PUSHPIN;
    const MapRect clip{0, 0, screen_info.width, screen_info.height};
    int font = active_font;
    if (font < 0 || font >= MAP_MAX_FONT)
        font = 0;
    TextList.AddText(dc, anchors, count, textId, &m_textLookup, clip, screen_info.layer_text_color,
                     screen_info.layer_text_bk, style, highlighted, beside, font, nullptr, false);
}

bool MapInterfaceWindowsNT::LabelWanted(const MapObjectStruct *obj) const
{
    // What the label list would refuse anyway, known before the object's
    // points are projected and clipped: a street drawn as many objects of
    // one name is labelled by the first that fits.
    const int32_t textId = MapReadInt32(obj, MapObjectLayout::Text);
    return textId != 0 && textId != -1 && TextList.IsEnabled() && TextList.Count() < MapTextDisplayList::kMaxLabels
           && !TextList.HasObject(textId);
}

void MapInterfaceWindowsNT::AddLineLabel(QPainter &dc, int n, const MapObjectStruct *obj, bool highlighted)
{
    // A line's label sits on one of its segments. Long segments of a plan
    // reach far past the screen, so the candidates are the parts of the line
    // on the screen, each run of contiguous visible parts on its own. A line
    // wholly on the screen is its own one run.
    const int width = screen_info.width, height = screen_info.height;
    bool inside = true;
    for (int i = 0; i < n && inside; ++i)
        inside = m_points[size_t(i)].x >= 0 && m_points[size_t(i)].x <= width && m_points[size_t(i)].y >= 0
                 && m_points[size_t(i)].y <= height;
    if (inside) {
        if (n >= 2)
            AddLabel(dc, m_points.data(), n, obj, highlighted, true);
        return;
    }
    MapClipPolyline(m_points.data(), n, 0, 0, width, height, m_labelPoints, m_labelRuns);
    for (size_t r = 0; r < m_labelRuns.size(); ++r) {
        const int first = m_labelRuns[r];
        const int end = r + 1 < m_labelRuns.size() ? m_labelRuns[r + 1] : int(m_labelPoints.size());
        if (end - first >= 2)
            AddLabel(dc, m_labelPoints.data() + first, end - first, obj, highlighted, true);
    }
}

void MapInterfaceWindowsNT::FlushRoadInners()
{
    QPainter *dc = m_memDC;
    if (dc) {
        for (const RoadInner &r : m_roadInners) {
            const MapPoint *pts = m_roadPoints.data() + r.first;
            m_gdi.DrawRoad(r.count, pts, *dc, r.colour, r.colour, r.width, 0);
            if (r.centreLine)
                m_gdi.DrawLine(r.count, pts, *dc, kRoadBorder, 255, 1.0);
        }
    }
    m_roadInners.clear();
    m_roadPoints.clear();
}

// The line of a polyline or segment in the point buffer, by line kind.
void MapInterfaceWindowsNT::DrawLine(const MapObjectStruct *, int n, int kind, int w, bool segment, bool runtime)
{
    QPainter *dc = Target(runtime);
    if (!dc || n < 1)
        return;
    const MapPoint *pts = m_points.data();
    if (IsRailway(kind, segment)) {
        static const QPen base(MapColor(MapRGB(130, 130, 130)), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        static const QPen dash(MapColor(MapRGB(255, 255, 255)), 1, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
        DrawDashedPolyline(*dc, pts, n, dash, base, 20);
        return;
    }
    const uint32_t inner = uint32_t(screen_info.layer_pen.color);
    const bool bordered = kind == 192 ? w >= 3 : (kind != 14 && w >= 2);
    if (!bordered) {
        const uint32_t c = GetLineColor();
        m_gdi.DrawRoad(n, pts, *dc, c, c, w, 0);
        return;
    }
    const bool centre = kind == 192;
    if (runtime) {
        if (centre)
            m_gdi.DrawRoadWithCentreLine(n, pts, *dc, kRoadBorder, inner, kRoadBorder, w + 2, 2);
        else
            m_gdi.DrawRoad(n, pts, *dc, kRoadBorder, inner, w + 2, 2);
        return;
    }
    // Casing now, inner line when the layer's casings are all down.
    m_gdi.DrawLine(n, pts, *dc, kRoadBorder, 255, w + 2);
    m_roadInners.push_back({m_roadPoints.size(), n, inner, w, centre});
    m_roadPoints.insert(m_roadPoints.end(), pts, pts + n);
}

// ------------------------------------------------------------ object kinds

void MapInterfaceWindowsNT::DrawType2(int, const MapObjectStruct *obj, bool highlighted, bool runtime)
{
    QPainter *dc = Target(runtime);
    if (!m_initialised || !dc)
        return;
    const int count = MapObjectPointCount(obj);
    if (count == 0)
        return;
    if (m_textPass && !LabelWanted(obj))
        return;
    const int n = ProjectThinned(obj, 0, count, false);
    if (m_textPass) {
        AddLineLabel(*dc, n, obj, highlighted);
        return;
    }
    const MapPenStyle pen = PalettePen(screen_info.map_module, MapReadUInt16(obj, MapObjectLayout::Style));
    DrawLine(obj, n, pen.kind, LayerLineWidth(pen.width), false, runtime);
}

void MapInterfaceWindowsNT::DrawType7(int, const MapObjectStruct *obj, bool highlighted, bool runtime)
{
    QPainter *dc = Target(runtime);
    if (!m_initialised || !dc)
        return;
    if (m_points.size() < 2)
        m_points.resize(2);
    m_points[0] = screen_info.MapToScreen(MapReadPoint(obj, 12));
    m_points[1] = screen_info.MapToScreen(MapReadPoint(obj, 20));
    if (m_textPass) {
        AddLineLabel(*dc, 2, obj, highlighted);
        return;
    }
    const MapPenStyle pen = PalettePen(screen_info.map_module, MapReadUInt16(obj, MapObjectLayout::Style));
    int w = LayerLineWidth(pen.width);
    if (pen.kind == 192)
        w = LineWidth(pen.width);
    DrawLine(obj, 2, pen.kind, w, true, runtime);
}

void MapInterfaceWindowsNT::DrawType3(int, const MapObjectStruct *obj, bool highlighted, bool runtime)
{
    QPainter *dc = Target(runtime);
    if (!m_initialised || !dc)
        return;
    if (m_textPass) {
        const MapPoint p = screen_info.MapToScreen(MapReadPoint(obj, MapObjectLayout::AreaRefX));
        const MapPoint anchors[2] = {{p.x - 1, p.y - 14}, {p.x + 1, p.y - 12}};
        AddLabel(*dc, anchors, 2, obj, highlighted, false);
        return;
    }
    const int count = MapObjectPointCount(obj);
    const int n = count > 0 ? ProjectThinned(obj, 0, count, highlighted) : 0;
    if (n == 0)
        return;
    const int index = MapReadUInt16(obj, MapObjectLayout::Style);
    const uint32_t f = GetFillColor(index, highlighted);
    const uint32_t o = GetOutlineColor(index, highlighted);
    const int w = GetOutlineWidth(index, highlighted);
    if (PaletteBrush(screen_info.map_module, index).kind != 0) {
        // The last stored point repeats the first; the polygon closes itself.
        if (n - 1 >= 1)
            m_gdi.FillPolygon(n - 1, m_points.data(), *dc, o, f, w);
    } else {
        m_gdi.DrawRoad(n, m_points.data(), *dc, o, o, w, 0);
    }
}

void MapInterfaceWindowsNT::DrawType4(int, const MapObjectStruct *obj, bool highlighted, bool runtime)
{
    QPainter *dc = Target(runtime);
    if (!m_initialised || !dc)
        return;
    const MapPoint p = screen_info.MapToScreen(MapReadPoint(obj, 12));
    if (m_textPass) {
        const MapPoint anchors[2] = {{p.x - 2, p.y - 15}, {p.x + 2, p.y - 11}};
        AddLabel(*dc, anchors, 2, obj, highlighted, false);
        return;
    }
    const MapText &picture = screen_info.layer_style.POINTTYPE;
    if (picture.Length() > 0) {
        m_gdi.DrawPicture(*dc, p.x - 2, p.y - 2, CodePage::fromCp1250(picture.c_str()));
        return;
    }
    // The small disc is alike at every whole-pixel position: drawn once,
    // then copied.
    QImage &dot = m_pointPictures[highlighted ? 1 : 0];
    if (dot.isNull()) {
        dot = QImage(4 + 2 * kPointMargin, 4 + 2 * kPointMargin, QImage::Format_ARGB32_Premultiplied);
        dot.fill(Qt::transparent);
        QPainter q(&dot);
        q.setRenderHint(QPainter::Antialiasing, true);
        q.setPen(QPen(MapColor(MapRGB(80, 80, 80)), 1));
        q.setBrush(MapColor(highlighted ? MapRGB(200, 0, 0) : MapRGB(80, 80, 80)));
        q.drawEllipse(QRect(kPointMargin, kPointMargin, 4, 4));
    }
    dc->drawImage(QPoint(p.x - 2 - kPointMargin, p.y - 2 - kPointMargin), dot);
}

static QRect BoxRect(const MapScreenInfo &si, const MapObjectStruct *obj)
{
    const MapPoint a = si.MapToScreen(MapReadPoint(obj, 12));
    const MapPoint b = si.MapToScreen(MapReadPoint(obj, 20));
    return QRect(QPoint(std::min(a.x, b.x), std::min(a.y, b.y)), QPoint(std::max(a.x, b.x) - 1, std::max(a.y, b.y) - 1));
}

void MapInterfaceWindowsNT::DrawType1(int, const MapObjectStruct *obj, bool highlighted, bool runtime)
{
    if (!m_initialised || runtime || m_textPass || !m_memDC)
        return;
    SelectAreaStyle(MapReadUInt16(obj, MapObjectLayout::Style), highlighted, false);
    m_memDC->save();
    m_memDC->setRenderHint(QPainter::Antialiasing, true);
    m_memDC->setPen(m_curPen);
    m_memDC->setBrush(m_curBrush);
    m_memDC->drawEllipse(BoxRect(screen_info, obj));
    m_memDC->restore();
}

void MapInterfaceWindowsNT::DrawBoxObject(int, const MapObjectStruct *obj, bool highlighted, bool runtime)
{
    if (!m_initialised || runtime || m_textPass || !m_memDC)
        return;
    SelectAreaStyle(MapReadUInt16(obj, MapObjectLayout::Style), highlighted, false);
    m_memDC->save();
    m_memDC->setRenderHint(QPainter::Antialiasing, false);
    m_memDC->setPen(m_curPen);
    m_memDC->setBrush(m_curBrush);
    m_memDC->drawRect(BoxRect(screen_info, obj));
    m_memDC->restore();
}

void MapInterfaceWindowsNT::DrawType9(int, const MapObjectStruct *obj, bool, bool runtime)
{
    if (!m_initialised || runtime || m_textPass || !m_memDC)
        return;
    const QRect box = BoxRect(screen_info, obj);
    const QString text = CodePage::fromCp1250(reinterpret_cast<const char *>(obj) + MapObjectLayout::TextBoxText);
    m_memDC->save();
    SelectFont(m_memDC, 0);
    m_memDC->setPen(Qt::black);
    const QFontMetrics m = m_memDC->fontMetrics();
    const int x = box.left() + (box.width() - m.horizontalAdvance(text)) / 2;
    m_memDC->drawText(x, box.top() + m.ascent(), text);
    m_memDC->restore();
}

void MapInterfaceWindowsNT::DrawType22(int, const MapObjectStruct *obj, bool, bool runtime)
{
    if (!m_initialised || runtime || m_textPass || !m_memDC)
        return;
    const MapPoint a = screen_info.MapToScreen(MapReadPoint(obj, 12));
    const MapPoint b = screen_info.MapToScreen(MapReadPoint(obj, 20));
    const QPoint frame[5] = {{a.x, a.y}, {a.x, b.y}, {b.x, b.y}, {b.x, a.y}, {a.x, a.y}};
    m_memDC->save();
    m_memDC->setRenderHint(QPainter::Antialiasing, false);
    m_memDC->setPen(QPen(Qt::black, 1, Qt::DashLine));
    m_memDC->drawPolyline(frame, 5);
    m_memDC->restore();
}

void MapInterfaceWindowsNT::DrawType12(int, const MapObjectStruct *obj, bool, bool runtime)
{
    QPainter *dc = Target(runtime);
    if (!m_initialised || !dc || m_textPass)
        return;
    const char *name = reinterpret_cast<const char *>(obj) + MapObjectLayout::BitmapName;
    // The picture is read and decoded once, by the process-wide cache, not
    // at every build. A bitmap file that cannot be read leaves only this
    // object's picture out; the rest of the map is drawn.
    const auto dib = MapWindowsDIBCache::Global().FindOrLoad(name);
    if (!dib || !dib->IsLoaded())
        return;
    const MapPoint p = screen_info.MapToScreen(MapReadPoint(obj, 12));
    int w = MapReadInt32(obj, MapObjectLayout::BitmapWidth);
    int h = MapReadInt32(obj, MapObjectLayout::BitmapHeight);
    if (w == 0 && h == 0)
        w = h = -1;
    const int flags = reinterpret_cast<const unsigned char *>(obj)[MapObjectLayout::BitmapFlags] & 3;
    dib->Draw(*dc, flags, p.x, p.y, w, h);
}

void MapInterfaceWindowsNT::DrawType14(int, const MapObjectStruct *obj, bool, bool runtime)
{
    if (!m_initialised || runtime || m_textPass || !m_memDC)
        return;
    const char *name = reinterpret_cast<const char *>(obj) + MapObjectLayout::BitmapName;
    const QImage picture = MapLoadPictureResource(CodePage::fromCp1250(name));
    if (picture.isNull())
        return;
    const MapPoint p = screen_info.MapToScreen(MapReadPoint(obj, 12));
    const int w = MapReadInt32(obj, MapObjectLayout::BitmapWidth);
    const int h = MapReadInt32(obj, MapObjectLayout::BitmapHeight);
    if (w <= 0 || h <= 0)
        return;
    m_memDC->drawImage(QPoint(p.x, p.y), picture, QRect(0, 0, w, h));
}

// Push-pins, traces and vehicle markers belong to the run-time layer's
// drawing; the map file's own kinds never use these operations.
// ---------------------------------------------------------------- run-time objects

void MapInterfaceWindowsNT::DrawType11(int, const MapObjectStruct *obj, bool highlighted, bool runtime)
{
    QPainter *dc = Target(runtime);
    if (!m_initialised || !dc)
        return;
    const MapPoint p = screen_info.MapToScreen(MapReadPoint(obj, 12));
    if (runtime) {
        if (p.x < 0 || p.y < 0 || p.x > screen_info.width || p.y > screen_info.height)
            return;
        // One push-pin per 15 x 15 cell in one paint: the first one drawn.
        const int cell = ((p.x / 15) * screen_info.width) / 15 + p.y / 15;
        if (cell < m_labelGrid.Size() * 8) {
            if (m_labelGrid.Get(cell))
                return;
            m_labelGrid.Set(cell);
        }
    }
    const int scale = screen_info.map_module ? screen_info.map_module->GetPushpinScale() : 0;
    const bool small = screen_info.zoom < scale;
    if (m_textPass) {
        if (small)
            return;
        const MapPoint anchors[2] = {{p.x, p.y - m_baseFontHeight}, {p.x, p.y}};
        AddLabel(*dc, anchors, 2, obj, highlighted, false);
        return;
    }
    const int category = MapReadInt32(obj, 24);
    if (MapGlobalPushpinDatabase) {
        // The user chose the picture: its name is a UTF-8 file name, not
        // one of the map's own.
        const MapText bitmap = MapGlobalPushpinDatabase->GetCategoryBitmap(category);
        if (bitmap.Length() > 0) {
            const auto dib = MapWindowsDIBCache::Global().FindOrLoad(bitmap.c_str(), MapWindowsDIBCache::Name::Utf8);
            if (dib && dib->IsLoaded()) {
                dib->Draw(*dc, MapWindowsDIB::Centred | MapWindowsDIB::WhiteTransparent, p.x, p.y, -1, -1);
                return;
            }
        }
    }
    m_gdi.DrawPicture(*dc, p.x, p.y, small ? QStringLiteral("SMALL_PUSHPIN") : QStringLiteral("PUSH_PIN"));
}

// Labels of a trace's points: every point's own text, shown even while the
// map's texts are off.
void MapInterfaceWindowsNT::AddTraceLabels(QPainter &dc, const MapObjectStruct *obj, int above, int font, int32_t bk)
{
    const MapGpsTrace::PackedPrefix *prefix = MapGpsTrace::PrefixOf(obj);
    if (!prefix)
        return;
    const auto &points = prefix->trace->Points();
    const int n = MapObjectPointCount(obj);
    MAP_ASSERT(prefix->first >= 0 && size_t(prefix->first) + size_t(n) <= points.size(), "MapInterfaceWindowsNT");
    if (!prefix->trace->HasTexts())
        return; // a followed vehicle's long trace: nothing to look through
    const MapRect clip{0, 0, screen_info.width, screen_info.height};
    MapLabelStyle style;
    style.centre = m_textStyle.TEXTCENTER;
    style.upper = m_textStyle.TOUPPER;
    style.border = m_textStyle.TEXTBORDER;
    for (int i = 0; i < n; ++i) {
        const MapTracePoint &tp = points[size_t(prefix->first + i)];
        if (tp.text.Length() == 0)
            continue;
        const MapPoint p = screen_info.MapToScreen(MapObjectPoint(obj, i));
        const MapPoint anchors[2] = {{p.x, p.y - above - m_baseFontHeight}, {p.x, p.y}};
        TextList.AddText(dc, anchors, 2, -1, &m_textLookup, clip, screen_info.layer_text_color, bk, style, false,
                         false, font, tp.text.c_str(), true);
    }
}

void MapInterfaceWindowsNT::DrawType13(int, const MapObjectStruct *obj, bool highlighted, bool runtime)
{
    QPainter *dc = Target(runtime);
    if (!m_initialised || !dc)
        return;
    SelectAreaStyle(obj->style, highlighted, runtime);
    if (m_textPass) {
        AddTraceLabels(*dc, obj, 3, 0, screen_info.layer_text_bk);
        return;
    }
    const int n = MapObjectPointCount(obj);
    const int mode = MapReadUInt16(obj, 12);
    if (mode == 1 || mode == 3) {
        std::vector<MapPoint> line(size_t(std::max(n, 0)));
        for (int i = 0; i < n; ++i)
            line[size_t(i)] = screen_info.MapToScreen(MapObjectPoint(obj, i));
        if (n >= 2)
            m_gdi.DrawLine(n, line.data(), *dc, MapRGB(10, 10, 255), 150, 4);
        if (mode == 3)
            return;
    }
    if (screen_info.trace_point_style != 0)
        DrawTraceCircles(*dc, obj, n);
    else
        DrawTraceSquares(*dc, obj, n, runtime && !highlighted);
}

namespace {

// A line trace's point mark: the 6 x 6 framed box whose top-left corner is
// the point. The pixels it touches around its point, and those its frame
// paints opaquely (a mark with an opaque fill paints all it touches).
struct TraceSquare
{
    static constexpr int kSide = 6;
    MapMarkSieve::Shape touched, frame;
};

const TraceSquare &TraceSquareShape()
{
    static const TraceSquare shape = [] {
        TraceSquare s;
        QRect bands[4], inside;
        MapGDIDrawing::FrameRects(0, 0, TraceSquare::kSide, TraceSquare::kSide, bands, inside);
        QRect box = inside;
        for (const QRect &band : bands)
            box |= band;
        MAP_ASSERT(box.width() <= MapMarkSieve::kBox && box.height() <= MapMarkSieve::kBox, "MapInterfaceWindowsNT");
        s.touched.left = s.frame.left = box.left();
        s.touched.top = s.frame.top = box.top();
        const auto add = [&box](MapMarkSieve::Shape &to, const QRect &r) {
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    to.rows[y - box.top()] |= uint8_t(1u << (x - box.left()));
        };
        for (const QRect &band : bands) {
            add(s.touched, band);
            add(s.frame, band);
        }
        add(s.touched, inside);
        return s;
    }();
    return shape;
}

struct MarkColours
{
    int alpha;
    uint32_t fill, frame;
};

// Point i's own colours when it has a background colour, else a red box
// with a black frame. A trace none of whose points has colours of its own
// (the followed vehicle's) is not looked through point by point.
MarkColours ColoursOf(const MapGpsTrace::PackedPrefix *prefix, int i)
{
    if (prefix && prefix->trace->HasOwnColours()) {
        const MapTracePoint &tp = prefix->trace->Points()[size_t(prefix->first + i)];
        if (tp.bk_color != 0)
            return {tp.bk_alpha & 0xFF, tp.bk_color, tp.frame_color};
    }
    return {255, MapRGB(255, 0, 0), MapRGB(0, 0, 0)};
}

} // namespace

bool MapInterfaceWindowsNT::DrawnLaterInThisPass(int32_t id) const
{
    if (!m_runtimeObjects || id == -1 || m_runtimeAt >= m_runtimeObjects->size())
        return false;
    const auto later = m_runtimeObjects->begin() + std::ptrdiff_t(m_runtimeAt) + 1;
    return std::find(later, m_runtimeObjects->end(), id) != m_runtimeObjects->end();
}

void MapInterfaceWindowsNT::DrawTraceSquares(QPainter &dc, const MapObjectStruct *obj, int n, bool inPass)
{
    const MapGpsTrace::PackedPrefix *prefix = MapGpsTrace::PrefixOf(obj);
    constexpr int side = TraceSquare::kSide;
    QRect device;
    if (!MapGDIDrawing::DrawsWholePixels(dc, device)) {
        for (int i = 0; i < n; ++i) {
            const MapPoint p = screen_info.MapToScreen(MapObjectPoint(obj, i));
            const MarkColours c = ColoursOf(prefix, i);
            m_gdi.FillFrame(dc, c.alpha, c.fill, c.frame, p.x, p.y, side, side);
        }
        m_traceMarksDrawn.fetch_add(std::max(n, 0));
        m_traceMarksFilled.fetch_add(std::max(n, 0));
        return;
    }
    const bool smooth = dc.testRenderHint(QPainter::Antialiasing);
    dc.setRenderHint(QPainter::Antialiasing, false);
    if (inPass && DrawKeptTraceSquares(dc, obj, device)) {
        dc.setRenderHint(QPainter::Antialiasing, smooth);
        return;
    }
    // A long trace lies over itself: from the last point back, a mark that
    // later marks cover wholly is left out, and the rest are drawn in their
    // order, which gives the same pixels as drawing every mark.
    const TraceSquare &square = TraceSquareShape();
    const MapScreenInfo::Projection project(screen_info);
    m_markSieve.Begin(device.x(), device.y(), device.width(), device.height(), square.touched);
    m_marks.clear();
    long long offered = 0;
    const auto paints = [&](const MapGpsTrace::PackedPrefix *of, int i) -> const MapMarkSieve::Shape & {
        return ColoursOf(of, i).alpha == 255 ? square.touched : square.frame;
    };
    // A trace longer than one packed object holds is drawn as several, one
    // after another in the same pass: the marks of the later ones, drawn
    // later, cover this one's first (they are offered to the sieve without
    // being drawn here).
    if (inPass && prefix) {
        const MapGpsTrace &trace = *prefix->trace;
        int self = trace.PackedCount();
        while (--self >= 0 && trace.Packed(self) != obj) {
        }
        bool later = self >= 0;
        for (int k = self + 1; later && k < trace.PackedCount(); ++k)
            later = DrawnLaterInThisPass(trace.ObjectId(k));
        for (int k = trace.PackedCount() - 1; later && k > self; --k) {
            const MapObjectStruct *part = trace.Packed(k);
            const MapGpsTrace::PackedPrefix *of = MapGpsTrace::PrefixOf(part);
            offered += MapObjectPointCount(part);
            for (int i = MapObjectPointCount(part) - 1; i >= 0; --i) {
                const MapPoint p = project(MapGpsTrace::PackedPoint(part, i));
                if (m_markSieve.MayShow(p))
                    m_markSieve.Take(p, paints(of, i));
            }
        }
    }
    offered += std::max(n, 0);
    for (int i = n - 1; i >= 0; --i) {
        const MapPoint p = project(MapGpsTrace::PackedPoint(obj, i));
        if (!m_markSieve.MayShow(p))
            continue;
        if (m_markSieve.Take(p, paints(prefix, i)))
            m_marks.push_back({i, p});
    }
    m_markSieve.End();
    for (auto mark = m_marks.rbegin(); mark != m_marks.rend(); ++mark) {
        const MarkColours c = ColoursOf(prefix, mark->index);
        MapGDIDrawing::FillFrameAsRects(dc, c.alpha, c.fill, c.frame, mark->at.x, mark->at.y, side, side);
    }
    dc.setRenderHint(QPainter::Antialiasing, smooth);
    m_traceMarksDrawn.fetch_add(static_cast<long long>(m_marks.size()));
    m_traceMarksFilled.fetch_add(static_cast<long long>(m_marks.size()));
    m_traceMarksSieved.fetch_add(offered);
}

namespace {

// Whether the painter draws onto a 32-bit picture with nothing that could
// make a copy of the mark layer differ from the marks filled in turn: no
// clipping, full opacity (source over and whole pixels are DrawsWholePixels'
// part).
bool TakesMarkLayer(const QPainter &dc)
{
    const QPaintDevice *target = dc.device();
    if (!target || target->devType() != QInternal::Image || dc.hasClipping() || dc.opacity() != 1.0)
        return false;
    const QImage::Format format = static_cast<const QImage *>(target)->format();
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
}

} // namespace

// The marks of a followed vehicle's trace, kept from paint to paint of this
// view. While the view, the trace's revision and its packed objects stay,
// a paint offers the sieve only the points added since and the marks that
// showed before (see MapKeptMarks for why that keeps the same marks); the
// whole trace counts as one sequence, its packed objects one after another,
// so the first packed object's marks are worked out together with those of
// the later ones that cover them. Anything else (the view moved, zoomed or
// resized, the trace trimmed, cleared or recoloured, a packed object
// rebuilt, added or missing from the pass) works the marks out afresh.
//
// When every mark that shows is opaque and nothing else is drawn between
// the trace's packed objects, the marks go into the view's mark layer once
// and the paint copies it where the first packed object is drawn; only the
// marks of points added since are filled, into the layer over the rest.
bool MapInterfaceWindowsNT::DrawKeptTraceSquares(QPainter &dc, const MapObjectStruct *obj, const QRect &device)
{
    const MapGpsTrace::PackedPrefix *prefix = MapGpsTrace::PrefixOf(obj);
    if (!prefix || !m_runtimeObjects)
        return false;
    const MapGpsTrace &trace = *prefix->trace;
    const int parts = trace.PackedCount();
    // Where the pass draws each packed object: each after the one before.
    m_partsAt.clear();
    int self = -1;
    bool together = true; // one right after another
    for (int k = 0; k < parts; ++k) {
        const int32_t id = trace.ObjectId(k);
        const auto found = std::find(m_runtimeObjects->begin(), m_runtimeObjects->end(), id);
        if (id == -1 || found == m_runtimeObjects->end())
            return false;
        const size_t at = size_t(found - m_runtimeObjects->begin());
        if (k > 0 && at <= m_partsAt.back())
            return false;
        together = together && (k == 0 || at == m_partsAt.back() + 1);
        m_partsAt.push_back(at);
        if (trace.Packed(k) == obj)
            self = k;
    }
    if (self < 0 || m_partsAt[size_t(self)] != m_runtimeAt)
        return false;

    TraceMarks &kept = TraceMarksOf(trace);
    kept.drawn = true;
    const TraceMarkView view{screen_info.map_module, screen_info.zoom, screen_info.fit_shift, screen_info.origin,
                             device};
    bool fresh = kept.revision != trace.Revision() || !(kept.view == view) || kept.ids.size() != size_t(parts);
    for (int k = 0; !fresh && k < parts; ++k) {
        const int count = MapObjectPointCount(trace.Packed(k));
        fresh = kept.ids[size_t(k)] != trace.ObjectId(k) ||
                (k + 1 < parts ? count != kept.counts[size_t(k)] : count < kept.counts[size_t(k)]);
    }
    const int lastCount = MapObjectPointCount(trace.Packed(parts - 1));
    const bool grown = fresh || lastCount > kept.counts.back();
    if (grown) {
        const TraceSquare &square = TraceSquareShape();
        const MapScreenInfo::Projection project(screen_info);
        if (fresh)
            kept.layered = false;
        kept.marks.Begin(m_markSieve, fresh, device.x(), device.y(), device.width(), device.height(), square.touched,
                         square.touched, square.frame);
        const auto offer = [&](int k, int from) {
            const MapObjectStruct *part = trace.Packed(k);
            const MapGpsTrace::PackedPrefix *of = MapGpsTrace::PrefixOf(part);
            for (int i = MapObjectPointCount(part) - 1; i >= from; --i)
                kept.marks.Offer({project(MapGpsTrace::PackedPoint(part, i)), k, i, ColoursOf(of, i).alpha == 255});
        };
        if (fresh) {
            for (int k = parts - 1; k >= 0; --k)
                offer(k, 0);
        } else {
            offer(parts - 1, kept.counts.back());
        }
        kept.marks.End();
        m_traceMarksSieved.fetch_add(kept.marks.Offered());
        kept.revision = trace.Revision();
        kept.view = view;
        kept.ids.resize(size_t(parts));
        kept.counts.resize(size_t(parts));
        for (int k = 0; k < parts; ++k) {
            kept.ids[size_t(k)] = trace.ObjectId(k);
            kept.counts[size_t(k)] = MapObjectPointCount(trace.Packed(k));
        }
    }
    const std::vector<MapKeptMarks::Mark> &marks = kept.marks.Kept();
    constexpr int side = TraceSquare::kSide;

    const int mode = MapReadUInt16(obj, 12);
    const bool layer = together && (mode == 0 || parts == 1) && !marks.empty() && kept.marks.TranslucentKept() == 0 &&
                       (!m_layerOwner || m_layerOwner == &kept) && TakesMarkLayer(dc);
    if (layer && self > 0 && kept.copied == m_paintSerial)
        return true; // the first packed object's copy of the layer drew these
    if (layer && self == 0) {
        long long filled = 0;
        const auto fill = [&](auto from, auto to) {
            for (auto m = from; m != to; ++m) {
                const MarkColours c = ColoursOf(MapGpsTrace::PrefixOf(trace.Packed(m->part)), m->index);
                m_markLayer.FillFrame(c.fill, c.frame, m->at.x - device.x(), m->at.y - device.y(), side, side);
                ++filled;
            }
        };
        if (m_layerOwner == &kept && kept.layered && m_markLayer.Size() == device.size()) {
            if (grown) // the new marks over the rest, in their order
                fill(marks.rend() - std::ptrdiff_t(kept.marks.NewlyKept()), marks.rend());
        } else {
            m_markLayer.Reset(device.size());
            fill(marks.rbegin(), marks.rend());
            m_layerOwner = &kept;
            kept.layered = true;
        }
        m_markLayer.Draw(dc, device.topLeft());
        kept.copied = m_paintSerial;
        m_traceMarksDrawn.fetch_add(static_cast<long long>(marks.size()));
        m_traceMarksFilled.fetch_add(filled);
        return true;
    }
    // Filled onto the paint: this packed object's marks, in their order.
    if (grown || !layer) {
        kept.layered = false;
        if (m_layerOwner == &kept)
            ReleaseMarkLayer();
    }
    long long drawn = 0;
    for (auto m = marks.rbegin(); m != marks.rend(); ++m) {
        if (m->part != self)
            continue;
        const MarkColours c = ColoursOf(prefix, m->index);
        MapGDIDrawing::FillFrameAsRects(dc, c.alpha, c.fill, c.frame, m->at.x, m->at.y, side, side);
        ++drawn;
    }
    m_traceMarksDrawn.fetch_add(drawn);
    m_traceMarksFilled.fetch_add(drawn);
    return true;
}

MapInterfaceWindowsNT::TraceMarks &MapInterfaceWindowsNT::TraceMarksOf(const MapGpsTrace &trace)
{
    for (const std::unique_ptr<TraceMarks> &kept : m_traceMarks)
        if (kept->trace == &trace)
            return *kept;
    m_traceMarks.push_back(std::make_unique<TraceMarks>());
    m_traceMarks.back()->trace = &trace;
    return *m_traceMarks.back();
}

void MapInterfaceWindowsNT::EndTraceMarkPaint()
{
    std::erase_if(m_traceMarks, [this](const std::unique_ptr<TraceMarks> &kept) {
        if (kept->drawn)
            return false;
        if (m_layerOwner == kept.get())
            ReleaseMarkLayer();
        return true;
    });
    for (const std::unique_ptr<TraceMarks> &kept : m_traceMarks)
        kept->drawn = false;
}

size_t MapInterfaceWindowsNT::MarkLayerBytes()
{
    std::lock_guard<std::recursive_mutex> g(m_drawLock);
    return m_markLayer.Bytes();
}

void MapInterfaceWindowsNT::ReleaseMarkLayer()
{
    m_markLayer.Release();
    m_layerOwner = nullptr;
}

void MapInterfaceWindowsNT::DrawTraceCircles(QPainter &dc, const MapObjectStruct *obj, int n)
{
    // Circles of radius 3 in the trace's pen and brush; one wholly off the
    // device (its pen and smoothing included, generously) is left out.
    QRect device;
    const bool cull = MapGDIDrawing::DrawsWholePixels(dc, device);
    const int reach = 3 + int(std::ceil(m_curPen.widthF())) + 2;
    const QRect around = device.adjusted(-reach, -reach, reach, reach);
    long long drawn = 0;
    dc.save();
    dc.setPen(m_curPen);
    dc.setBrush(m_curBrush);
    for (int i = 0; i < n; ++i) {
        const MapPoint p = screen_info.MapToScreen(MapObjectPoint(obj, i));
        if (cull && !around.contains(p.x, p.y))
            continue;
        dc.drawEllipse(QRect(p.x - 3, p.y - 3, 6, 6));
        ++drawn;
    }
    dc.restore();
    m_traceMarksDrawn.fetch_add(drawn);
}

void MapInterfaceWindowsNT::DrawType15(int, const MapObjectStruct *obj, bool highlighted, bool runtime)
{
    QPainter *dc = Target(runtime);
    if (!m_initialised || !dc)
        return;
    SelectAreaStyle(obj->style, highlighted, runtime);
    if (m_textPass) {
        AddTraceLabels(*dc, obj, 0, 7, MapRGB(150, 150, 150));
        return;
    }
    const int n = MapObjectPointCount(obj);
    const int mode = MapReadUInt16(obj, 12);
    const MapGpsTrace::PackedPrefix *prefix = MapGpsTrace::PrefixOf(obj);
    MapPoint last(-1000, -1000);
    for (int i = 0; i < n; ++i) {
        const MapPoint p = screen_info.MapToScreen(MapObjectPoint(obj, i));
        if (p.x < 0 || p.y < 0 || p.x > screen_info.width || p.y > screen_info.height)
            continue;
        if (std::abs(p.x - last.x) <= 9 && std::abs(p.y - last.y) <= 9)
            continue;
        last = p;
        const MapTracePoint *tp = prefix ? &prefix->trace->Points()[size_t(prefix->first + i)] : nullptr;
        QString name;
        switch (mode) {
        case 0: name = QStringLiteral("MAP_TRACE"); break;
        case 1: name = QStringLiteral("MAP_SMALL_TRACE"); break;
        case 2: name = tp ? CodePage::fromCp1250(tp->picture.c_str()) : QString(); break;
        default: name.clear(); break;
        }
        const QImage &picture = name.isEmpty() ? m_noPicture : m_gdi.Picture(name);
        if (picture.isNull()) {
            dc->save();
            dc->setPen(m_curPen);
            dc->setBrush(m_curBrush);
            dc->drawRect(QRect(p.x - 3, p.y - 3, 6, 6));
            dc->restore();
            continue;
        }
        const int w = picture.width(), h = picture.height();
        if (mode == 2 && tp && tp->bk_alpha != 0)
            m_gdi.FillFrame(*dc, tp->bk_alpha & 0xFF, tp->bk_color, tp->frame_color, p.x - w / 2, p.y - h / 2, w, h);
        dc->drawImage(QPoint(p.x - w / 2, p.y - h / 2), picture);
    }
}

void MapInterfaceWindowsNT::DrawObjectOn(QPainter *dc, const MapObjectStruct *obj)
{
    std::lock_guard<std::recursive_mutex> g(m_drawLock);
    QPainter *saved = m_paintDC;
    const MapPenStyle savedPen = screen_info.layer_pen;
    m_paintDC = dc;
    screen_info.layer_pen = MapPenStyle{1, 1, 0};
    const bool savedPass = m_textPass;
    m_textPass = false;
    DrawObject(0, obj, true, true);
    m_textPass = savedPass;
    screen_info.layer_pen = savedPen;
    m_paintDC = saved;
}

// ------------------------------------------------------------ highlighting

bool MapInterfaceWindowsNT::HighlightText(const MapText &text)
{
    MapModule *module = screen_info.map_module;
    if (!module)
        return true;
    StopDrawThread();
    screen_info.highlighted.clear();
    screen_info.highlight_box = false;
    if (text.Length() == 0) {
        SetMarkedPointGps(0, 0);
        StopDrawThread();
        Rebuild();
        return true;
    }
    MapPoint lo(0, 0), hi(0, 0);
    try {
        const int32_t t = module->FindText(text);
        if (t == -1) {
            // The highlight is gone: the image is drawn again without it.
            Rebuild();
            return false;
        }
        int32_t o = module->FindFirstObject(t, -1);
        if (o != -1)
            screen_info.highlight_box = true;
        bool first = true;
        while (o != -1) {
            MapRecordPtr rec = module->GetObjectAt(o);
            if (rec) {
                screen_info.highlighted.push_back(o);
                const MapPoint mn = MapObjectMinPoint(rec.as<MapObjectStruct>());
                const MapPoint mx = MapObjectMaxPoint(rec.as<MapObjectStruct>());
                if (first) {
                    lo = mn;
                    hi = mx;
                    first = false;
                } else {
                    lo = MapPoint(std::min(lo.x, mn.x), std::min(lo.y, mn.y));
                    hi = MapPoint(std::max(hi.x, mx.x), std::max(hi.y, mx.y));
                }
            }
            o = module->FindNextObject();
        }
    } catch (const MapException &) {
        screen_info.highlighted.clear();
        screen_info.highlight_box = false;
        Rebuild();
        return false;
    }
    if (screen_info.highlighted.empty()) {
        // The text exists but no object carries it: nothing to fit.
        Rebuild();
        return true;
    }
    screen_info.marked_point = MapPoint(int((int64_t(lo.x) + hi.x) / 2), int((int64_t(lo.y) + hi.y) / 2));
    ZoomToBox(lo.x, lo.y, hi.x, hi.y);
    return true;
}

void MapInterfaceWindowsNT::ZoomToBox(int x1, int y1, int x2, int y2)
{
    if (x1 == x2 && y1 == y2) {
        SetZoom(6, true);
    } else {
        const double s = 1.1 * std::max(std::fabs(double(x2) - x1), std::fabs(double(y2) - y1));
        const double e = double(std::min(screen_info.map_extent.x, screen_info.map_extent.y));
        const double l = std::log2(std::fabs(e / s));
        SetZoom(std::isfinite(l) ? int(std::trunc(l)) : 0, true);
    }
    SetCenterMap(int((int64_t(x1) + x2) / 2), int((int64_t(y1) + y2) / 2), true);
}
