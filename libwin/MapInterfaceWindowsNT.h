#pragma once
// The map view that draws with QPainter. It keeps an off-screen image of the
// map's static layers, builds that image in a worker thread (the drawing
// thread) layer by layer, and composes the window picture on every paint:
// the static image (shifted while the user drags), then the run-time layer
// (vehicles, traces), the highlighted run-time objects and their labels, the
// visible and marked points and the centre cross. Labels are collected in a
// MapTextDisplayList and drawn after the geometry.
//
// Build cycle: Rebuild starts the thread on a cleared image; the thread runs
// MakeImage (labels of highlighted objects, geometry pass, highlighted
// geometry, text pass, label drawing) and ends by asking for a repaint. Any
// change of map, zoom, centre or size first stops a running build: the abort
// flag is raised and the caller waits for the thread, so at most one drawing
// thread exists and it never sees the geometry change under it. Until a
// build has drawn 5 layers a paint shows the image of the last build that
// ran to its end, so the window never flashes a cleared image.
//
// Locks (both re-entrant for their holder):
//   build lock   held by the drawing thread for the whole build except the
//                moment between two layers; whoever changes what a build
//                reads (run-time objects, traces, markers, the visible point)
//                takes it around the change and so waits at most one layer;
//   drawing lock guards the off-screen image, the label list, the current
//                layer style and the painters; taken around each object,
//                label and layer set-up, and by Paint while it copies. What
//                the view keeps of its traces' marks from paint to paint
//                (the kept marks, the mark layer) is read and written only
//                by Paint's drawing of the run-time layer, under it.
// Order: build lock before drawing lock, never the reverse. StopDrawThread
// waits for the thread, so its caller must hold neither lock.
//
// The window is told to repaint through the invalidate handler given to
// Init, which may be called from the drawing thread: it must only post (for
// instance a queued QWidget::update), never paint or wait.

#include "libwin/MapGDIDrawing.h"
#include "libwin/MapInterface.h"
#include "libwin/MapMarkLayer.h"
#include "libwin/MapMarkSieve.h"
#include "libwin/MapTextDisplayList.h"

#include <QFont>
#include <QHash>
#include <QPoint>
#include <QImage>
#include <QPen>
#include <QBrush>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class MapGpsTrace;
class QPainter;

constexpr int MAP_MAX_FONT = 9;

class MapInterfaceWindowsNT : public MapInterface
{
public:
    using InvalidateHandler = std::function<void()>;

    MapInterfaceWindowsNT();
    ~MapInterfaceWindowsNT() override;

    // First binding to a window of the client rectangle's size; `invalidate`
    // asks the window for a paint (see above).
    void Init(const MapRect &client, InvalidateHandler invalidate);
    // Re-binding after a resize: a new image of the new size, then the zoom
    // is applied again and the image rebuilt.
    void SetOutput(const MapRect &client);
    // Composes the window picture into the painter at (0, 0).
    void Paint(QPainter &dc);
    bool IsInitialised() const { return m_initialised; }

    void Lock() override;
    void Unlock() override;
    void LockBuild() override;
    void UnlockBuild() override;
    void SetBaseFontHeight(int height) override;
    int GetBaseFontHeight() override;
    int Rebuild() override;
    int Repaint() override;
    void MakeImage() override;
    void StartDrawThread() override;
    void StopDrawThread() override;
    int GetLayersDrawn() override;
    void CreateFonts() override;
    void DrawObjectOn(QPainter *dc, const MapObjectStruct *obj) override;
    bool HighlightText(const MapText &text) override;
    void ZoomToBox(int x1, int y1, int x2, int y2) override;
    void GetHighlightPlaces(MapList<MapText> &texts, MapList<MapPoint> &points, MapList<Place> &places) override;

    void DrawType2(int cluster, const MapObjectStruct *obj, bool highlighted, bool runtime) override;
    void DrawType7(int cluster, const MapObjectStruct *obj, bool highlighted, bool runtime) override;
    void DrawType4(int cluster, const MapObjectStruct *obj, bool highlighted, bool runtime) override;
    void DrawBoxObject(int cluster, const MapObjectStruct *obj, bool highlighted, bool runtime) override;
    void DrawType3(int cluster, const MapObjectStruct *obj, bool highlighted, bool runtime) override;
    void DrawType22(int cluster, const MapObjectStruct *obj, bool highlighted, bool runtime) override;
    void DrawType1(int cluster, const MapObjectStruct *obj, bool highlighted, bool runtime) override;
    void DrawType12(int cluster, const MapObjectStruct *obj, bool highlighted, bool runtime) override;
    void DrawType14(int cluster, const MapObjectStruct *obj, bool highlighted, bool runtime) override;
    void DrawType13(int cluster, const MapObjectStruct *obj, bool highlighted, bool runtime) override;
    void DrawType15(int cluster, const MapObjectStruct *obj, bool highlighted, bool runtime) override;
    void DrawType11(int cluster, const MapObjectStruct *obj, bool highlighted, bool runtime) override;
    void DrawType9(int cluster, const MapObjectStruct *obj, bool highlighted, bool runtime) override;

    // The widest line the view draws, in pixels, either way: wider than any
    // screen's line (the image's culling takes lines to be at most twice
    // kCullMargin wide); a wider pen of a map file draws as this one.
    static constexpr int kWidestLine = 1024;

    // Clusters of the current layer that meet the screen.
    struct ClusterRange
    {
        int rowFirst = 0, rowLast = 0, columnFirst = 0, columnLast = 0;
    };
    ClusterRange GetClusterRange();
    void CreateMapView();
    void DrawLayerTexts();
    // Has the texts of the layer's objects in view measured at once, before
    // their labels are placed one by one.
    void MeasureLayerTexts(int layer, const ClusterRange &range);
    int DrawLayer(int layer, const ClusterRange &range, bool runtime);
    void DrawTexts(bool paintTime);

    // A dashed polyline: the whole line in the base pen, dashes of length d
    // in the dash pen over it, the pattern carried across joints.
    static void DrawDashedPolyline(QPainter &dc, const MapPoint *points, int count, const QPen &dashPen,
                                   const QPen &basePen, int d);

    // Objects the last geometry pass drew (each once however many clusters
    // list it).
    int ObjectsDrawn() const { return m_objectsDrawn.load(); }
    // Point marks of line traces the paints put on the picture since the
    // view was made (the marks copied from the mark layer counted too).
    long long TraceMarksDrawn() const { return m_traceMarksDrawn.load(); }
    // Of those, the marks filled with a painter, onto the picture or into
    // the mark layer.
    long long TraceMarksFilled() const { return m_traceMarksFilled.load(); }
    // Points of line traces offered to the mark sieve since the view was
    // made.
    long long TraceMarksSieved() const { return m_traceMarksSieved.load(); }
    // Bytes the mark layer holds (0 while no trace's marks fit it).
    size_t MarkLayerBytes();
    // A copy of the off-screen image (taken under the drawing lock).
    QImage ImageCopy();
    // Which memory the image being built (or last built) lives in: QImage's
    // serial number of its data, which only new memory changes.
    qint64 ImageMemoryId();
    const QFont &Font(int index) const { return m_fonts[index]; }
    const MapTextDisplayList &Labels() const { return TextList; }

protected:
    // Drawing of the run-time objects and the visible point: the push-pin,
    // trace and marker pictures are drawn by the run-time layer's code.
    virtual void DrawVisiblePoint(QPainter &dc);

    QPainter *Target(bool runtime) const { return runtime ? m_paintDC : m_memDC; }
    void LoadLayerStyle(int layer);
    void ResetLayerStyle();
    void StoreClusterGeometry(int layer);
    // Projects the retained vertices of a polyline or area into the point
    // buffer; returns their number.
    int ProjectThinned(const MapObjectStruct *obj, int first, int count, bool keepAll);
    void AddLabel(QPainter &dc, const MapPoint *anchors, int count, const MapObjectStruct *obj, bool highlighted,
                  bool beside);
    void AddLineLabel(QPainter &dc, int n, const MapObjectStruct *obj, bool highlighted);
    // Whether the label list would take a label of the object now.
    bool LabelWanted(const MapObjectStruct *obj) const;
    std::vector<MapPoint> m_labelPoints; // a line's visible parts (label candidates)
    std::vector<int> m_labelRuns;
    void SelectFont(QPainter *dc, int index);
    void SelectAreaStyle(int index, bool highlighted, bool runtime);
    uint32_t GetFillColor(int index, bool highlighted);
    uint32_t GetOutlineColor(int index, bool highlighted);
    int GetOutlineWidth(int index, bool highlighted);
    // Line widths in pixels as the drawing takes them from a map file: the
    // layer's pen width (else the object's pen's) and the layer's added
    // width at this zoom, held within kWidestLine.
    static int LineWidth(int64_t width);
    int LayerLineWidth(int32_t penWidth) const;
    uint32_t GetLineColor();
    uint32_t Blend(uint32_t colour) const;
    void DrawLine(const MapObjectStruct *obj, int n, int kind, int width, bool segment, bool runtime);
    // Whether an object of the static layers lies wholly outside the plane
    // box (for a label: its anchor does), so it leaves no mark on the image.
    // Kinds that can reach beyond their box are never outside.
    struct ViewBox
    {
        MapPoint lo, hi;           // lines, areas, boxes
        MapPoint pointLo, pointHi; // points and labels at a point
    };
    bool OutsideView(const MapObjectStruct *obj, const ViewBox &box) const;
    // The plane box an object of the image must meet: the view grown by a
    // margin wider than half of any line drawn, and for points wider than
    // half of a point picture.
    ViewBox CullBox() const;
    // The map-unit size of 5 pixels, the same wherever the view lies (also
    // beside a plan at an edge of the 32-bit units).
    MapPoint FivePixels() const;
    static constexpr int kCullMargin = 32;      // pixels
    static constexpr int kPointCullMargin = 64; // pixels
    void FlushRoadInners();
    void DrawThreadProc();
    // At the end of a build that was not asked to stop: its image is the
    // view's image (whole: also the last whole picture).
    void BuildEnded(bool whole);
    // A point object's disc, plain and highlighted, with room for its pen.
    static constexpr int kPointMargin = 2;
    QImage m_pointPictures[2];
    // The fonts' ids in the program's label-picture cache (MapLabelPictures).
    int m_fontIds[MAP_MAX_FONT] = {};
    void AddTraceLabels(QPainter &dc, const MapObjectStruct *obj, int above, int font, int32_t bk);
    // A line trace's point marks: framed squares, or circles (the trace
    // point style).
    void DrawTraceSquares(QPainter &dc, const MapObjectStruct *obj, int n, bool inPass);
    void DrawTraceCircles(QPainter &dc, const MapObjectStruct *obj, int n);
    // The squares of the trace being drawn that show (reused from paint to
    // paint, under the drawing lock like all drawing state).
    struct TraceMark
    {
        int index;
        MapPoint at;
    };
    MapMarkSieve m_markSieve;
    std::vector<TraceMark> m_marks;
    // What the drawing of one trace's squares keeps from paint to paint
    // (see DrawKeptTraceSquares): the marks that show, for the view, the
    // trace's state and the packed objects they were worked out for.
    struct TraceMarkView
    {
        const MapModule *module = nullptr;
        int32_t zoom = 0, fitShift = 0;
        MapPoint origin{0, 0};
        QRect device; // the painter's device pixels
        bool operator==(const TraceMarkView &) const = default;
    };
    struct TraceMarks
    {
        const MapGpsTrace *trace = nullptr; // which trace: compared, never read through
        uint64_t revision = 0;              // MapGpsTrace::Revision
        TraceMarkView view;
        std::vector<int32_t> ids; // its packed objects, as the pass draws them
        std::vector<int> counts;  // their points
        MapKeptMarks marks;
        bool drawn = false;       // by the paint in progress
        bool layered = false;     // the mark layer holds exactly `marks`
        uint64_t copied = 0;      // the paint that copied the mark layer
    };
    // Traces drawn by the last paint; one not drawn by a paint is dropped at
    // its end (hidden, or gone).
    std::vector<std::unique_ptr<TraceMarks>> m_traceMarks;
    // The marks of one of them, filled in once and copied by each paint; it
    // holds no memory while no trace's marks fit it.
    MapMarkLayer m_markLayer;
    const TraceMarks *m_layerOwner = nullptr; // whose marks it holds
    uint64_t m_paintSerial = 0;     // paints that drew the run-time layer
    std::vector<size_t> m_partsAt;  // a trace's packed objects' places in the pass
    // Draws the squares of one of a trace's packed objects from what the view
    // keeps for the trace; false when the pass does not draw the trace's
    // packed objects in their order (they are then drawn afresh).
    bool DrawKeptTraceSquares(QPainter &dc, const MapObjectStruct *obj, const QRect &device);
    TraceMarks &TraceMarksOf(const MapGpsTrace &trace);
    // At the end of a paint that drew the run-time layer: what is kept for
    // traces it did not draw goes, and the mark layer with it.
    void EndTraceMarkPaint();
    void ReleaseMarkLayer();
    // While a run-time layer is drawn at paint time (on the window's thread,
    // under the drawing lock): its objects in the order they are drawn, and
    // the position of the one being drawn. A build of the image leaves them
    // alone.
    const std::vector<int32_t> *m_runtimeObjects = nullptr;
    size_t m_runtimeAt = 0;
    class RuntimePass
    {
    public:
        // objects null: not a run-time pass.
        RuntimePass(MapInterfaceWindowsNT &view, const std::vector<int32_t> *objects)
            : m_view(view), m_set(objects != nullptr)
        {
            if (m_set)
                m_view.m_runtimeObjects = objects;
        }
        ~RuntimePass()
        {
            if (m_set)
                m_view.m_runtimeObjects = nullptr;
        }
        RuntimePass(const RuntimePass &) = delete;
        RuntimePass &operator=(const RuntimePass &) = delete;

    private:
        MapInterfaceWindowsNT &m_view;
        bool m_set;
    };
    // Whether the run-time object of that id is drawn later in this pass.
    bool DrawnLaterInThisPass(int32_t id) const;
    QImage m_noPicture;

    MapGDIDrawing m_gdi;
    std::atomic<int> m_layersDrawn{0};
    std::atomic<int> m_objectsDrawn{0};
    std::atomic<long long> m_traceMarksDrawn{0};
    std::atomic<long long> m_traceMarksFilled{0};
    std::atomic<long long> m_traceMarksSieved{0};
    MapTextStyle m_textStyle;
    QPainter *m_paintDC = nullptr; // the paint in progress (run-time objects)
    QPainter *m_memDC = nullptr;   // the build in progress (static image)
    // The view's two images of the static layers, both of the view's size
    // (drawing lock): the one the build in progress (or the last build)
    // draws into, and the picture of the last build that ran to its end
    // before it. A build that runs to its end leaves its picture in m_image;
    // the next build swaps the two and draws into the older one.
    QImage m_image;
    QImage m_lastWhole;
    bool m_hasLastWhole = false;   // m_lastWhole holds such a picture
    bool m_imageComplete = false;  // m_image is the picture of a build that ran to its end
    bool m_imageWhole = false;     // m_image is all its build drew
    QFont m_fonts[MAP_MAX_FONT];
    MapTextDisplayList TextList;
    MapTextLookup m_textLookup;
    bool m_textPass = false;
    int active_font = 0;
    int m_baseFontHeight = 15;
    bool m_initialised = false;
    bool m_rebuilt = false;        // MakeImage waits for the first Rebuild
    MapBitVector m_labelGrid;      // one bit per 15 x 15 screen cell (push-pins)
    std::vector<MapPoint> m_points; // projected points of one object; grows
    MapPoint m_fivePixels{0, 0};   // map-unit size of 5 pixels (vertex thinning)
    QPen m_curPen;
    QBrush m_curBrush;
    std::recursive_mutex m_drawLock;
    std::recursive_mutex m_buildLock;
    std::thread DrawThreadHandle;
    InvalidateHandler m_invalidate;

    // Road inner lines of the layer being drawn wait until every casing of
    // the layer is down, so crossings of one layer's roads read cleanly.
    struct RoadInner
    {
        size_t first;
        int count;
        uint32_t colour;
        int width;
        bool centreLine;
    };
    std::vector<RoadInner> m_roadInners;
    std::vector<MapPoint> m_roadPoints;
};
