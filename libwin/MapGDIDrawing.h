#pragma once
// Anti-aliased lines, roads, filled polygons, alpha boxes and colour-keyed
// pictures of the map view, drawn with any QPainter (the view's off-screen
// QImage during a build, the window's paint image at paint time).
//
// The line and polygon calls set the pen, brush and anti-aliasing they need
// and leave them set (a map draws thousands of objects in a row, most of
// them alike); whoever draws with the painter afterwards sets its own. Points
// are copied into one reusable array first (grown on demand, never shrunk),
// so drawing allocates nothing once the array is large enough.
//
// One MapGDIDrawing belongs to one view and is used under that view's
// drawing lock; it is not shared between threads.

#include "libwin/MapDefs.h"

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QLineF>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

class QPainter;

// The parts of a polyline inside the rectangle [left, right] x [top, bottom]:
// each contiguous run of visible pieces goes to `points`, and `runs` gets
// the index in `points` where each run starts. Both are cleared first.
void MapClipPolyline(const MapPoint *pts, int n, int left, int top, int right, int bottom,
                     std::vector<MapPoint> &points, std::vector<int> &runs);

// A Windows colour value (0x00BBGGRR, red in the low byte) as a QColor.
inline QColor MapColor(uint32_t colorref, int alpha = 255)
{
    return QColor(int(colorref & 0xFF), int((colorref >> 8) & 0xFF), int((colorref >> 16) & 0xFF), alpha);
}

// Windows colour value from its three channels (RGB(r, g, b)).
constexpr uint32_t MapRGB(int r, int g, int b)
{
    return uint32_t(r & 0xFF) | (uint32_t(g & 0xFF) << 8) | (uint32_t(b & 0xFF) << 16);
}

// Picture resources of the program live under this prefix by name
// (":/bitmaps/PUSH_PIN"); the client's vehicle pictures share it.
QString MapPictureResourcePath(const QString &name);
// Loads a picture resource of the program by name, letter case ignored; a
// null image when none. Besides the map's pictures the resources hold the
// map toolbar's glyphs MTB_0 to MTB_16 (42 x 21: the normal 21 x 21 image
// and beside it the one for a disabled button).
QImage MapLoadPictureResource(const QString &name);

class MapGDIDrawing
{
public:
    MapGDIDrawing();
    MapGDIDrawing(const MapGDIDrawing &) = delete;
    MapGDIDrawing &operator=(const MapGDIDrawing &) = delete;

    // The widest radius of a disc kept as a picture (see Disc): wider lines
    // draw theirs each time.
    static constexpr double kWidestKeptDisc = 64;

    // One polyline: colour with alpha, width, round caps and joins, smoothed.
    void DrawLine(int n, const MapPoint *points, QPainter &dc, uint32_t colour, int alpha, double width);
    // With border > 0: the polyline in the border colour at width w (flat
    // caps), then in the inner colour at width w - border (round caps);
    // border 0 gives a plain line of width w. Smoothed.
    void DrawRoad(int n, const MapPoint *points, QPainter &dc, uint32_t borderColour, uint32_t innerColour,
                  int width, int border);
    // DrawRoad, then a 1-pixel line of the centre colour (flat caps).
    void DrawRoadWithCentreLine(int n, const MapPoint *points, QPainter &dc, uint32_t borderColour,
                                uint32_t innerColour, uint32_t centreColour, int width, int border);
    // The polygon filled (even-odd) with the fill colour and, when the
    // outline colour differs, outlined at the width. Not smoothed.
    void FillPolygon(int n, const MapPoint *points, QPainter &dc, uint32_t outlineColour, uint32_t fillColour,
                     int width);
    // The rectangle (x, y, w, h) filled with the colour at that alpha, then
    // framed with an opaque 2-pixel pen (not smoothed). Where the painter
    // draws whole pixels (DrawsWholePixels) the frame is filled as rectangles
    // of the very pixels the pen covers: a stroked frame takes the painter's
    // general stroker, thousands of times a paint for a long trace.
    void FillFrame(QPainter &dc, int alpha, uint32_t fillColour, uint32_t frameColour, int x, int y, int w, int h);
    // FillFrame for a painter that DrawsWholePixels, with smoothing off (a
    // smoothed fill over the device's edge may leave a pixel short of its
    // colour).
    static void FillFrameAsRects(QPainter &dc, int alpha, uint32_t fillColour, uint32_t frameColour, int x, int y,
                                 int w, int h);
    // The pixels of FillFrame's box: the frame's four bands (they overlap
    // at the corners) and the inside the fill shows in (empty below 3 x 3).
    // The frame reaches a pixel beyond the box on every side but at its two
    // left corners.
    static void FrameRects(int x, int y, int w, int h, QRect bands[4], QRect &inside);
    // The rectangles FillFrameAsRects fills for a box with an opaque fill,
    // in their order: two in the frame colour, then the inside (empty below
    // 3 x 3) in the fill colour.
    static void OpaqueFrameRects(int x, int y, int w, int h, QRect &frameBox, QRect &frameLeft, QRect &inside);
    // Whether the painter maps points to its device by whole pixels only and
    // paints over what is there (source over): then frames are drawn as
    // rectangles. `device` gets the device's pixels in the painter's
    // coordinates.
    static bool DrawsWholePixels(const QPainter &dc, QRect &device);
    // The picture resource of that name, centred on (x, y) at its own size,
    // the colour of its pixel (1, 1) transparent. Pictures are decoded once
    // and kept; an unknown name is kept as an empty picture that draws
    // nothing.
    void DrawPicture(QPainter &dc, int x, int y, const QString &name);
    // Grows the point array to at least n points.
    void ReservePoints(int n);

    int PointCapacity() const { return int(m_points.size()); }
    // Bytes of the disc pictures kept for wide lines (see Disc).
    qsizetype KeptDiscBytes() const;
    // The colour-keyed picture as DrawPicture draws it (null when unknown).
    const QImage &Picture(const QString &name);

private:
    const QPoint *CopyPoints(int n, const MapPoint *points);
    // Strokes the polyline with the painter's pen, only its parts near the
    // device: the stroker's cost grows with the whole path, and map lines
    // often run far past the screen.
    void StrokeVisible(QPainter &dc, int n, const MapPoint *points, double width);
    // The polyline in that colour, width and cap style (round joins), its
    // parts near the device only.
    void Stroke(QPainter &dc, int n, const MapPoint *points, const QColor &colour, double width,
                Qt::PenCapStyle cap);
    void StrokeWide(QPainter &dc, int n, const MapPoint *points, const QColor &colour, double width,
                    bool roundCaps);
    // A horizontal or vertical piece of an anti-aliased line of whole-pixel
    // width as rectangles: those wholly covered, and the half-covered edge
    // rows of an odd width; false (nothing added) for any other piece.
    static bool AxisRects(MapPoint a, MapPoint b, double width, std::vector<QRect> &full, std::vector<QRect> &edges);

    std::vector<QPoint> m_points;
    std::vector<MapPoint> m_clipped;
    std::vector<int> m_runs;
    std::vector<QLineF> m_lines;
    std::vector<QRect> m_fullRects, m_edgeRects;
    std::vector<MapPoint> m_joints;
    // Anti-aliased discs by colour and radius (in 1/64 pixel), for the joints
    // and round ends of wide lines, up to a radius of kWidestKeptDisc pixels.
    const QImage &Disc(const QColor &colour, double radius);
    std::map<std::pair<QRgb, int>, QImage> m_discs;
    std::map<QString, QImage> m_pictures;

    // The painter takes a brush it already holds (the very object) without
    // work, and a pen or brush made anew costs an allocation; a plan draws
    // thousands of objects in a row in a few colours. So the pens and the
    // fill brush last handed out are kept and handed out again while alike,
    // and the smoothing is set only when it changes (the painter works a
    // change of hints out anew even when it changes nothing).
    const QPen &Pen(const QColor &colour, double width, Qt::PenCapStyle cap, Qt::PenJoinStyle join);
    const QBrush &FillBrush(const QColor &colour);
    static void SetSmoothing(QPainter &dc, bool on);
    struct KeptPen
    {
        QPen pen;
        QColor colour;
        double width = -1;
        Qt::PenCapStyle cap = Qt::FlatCap;
        Qt::PenJoinStyle join = Qt::RoundJoin;
    };
    // A road takes two pens in turn (border and inner), a road with a
    // centre line three, an outlined polygon one more.
    std::array<KeptPen, 4> m_pens;
    size_t m_nextPen = 0;
    QBrush m_fillBrush;
    QColor m_fillColour;
    bool m_hasFillBrush = false;
};
