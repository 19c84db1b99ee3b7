// The view's drawing thread, the build of the off-screen image and the paint
// that composes the window picture. The drawing of each object kind is in
// MapInterfaceWindowsNTDraw.cpp.
#include "libwin/MapInterfaceWindowsNT.h"

#include "libwin/MapLabelPictures.h"

#include "common/SysUtil.h"
#include "platform/CodePage.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_set>
#include <utility>

namespace {

// Ends the build's painter on the off-screen image under the drawing lock
// however the build ends (an exception from a damaged map included).
class BuildPainter
{
public:
    // Begins painting only on a non-null image (WhiteImage gives a null one for a width or height
    // of 0). The slot, the caller's pointer (m_memDC in MakeImage), points at the painter only
    // while it is active, so drawing code that gets a null painter draws nothing. It is set under
    // the drawing lock so code reading the slot under that lock sees either no painter or an
    // active one.
    BuildPainter(std::recursive_mutex &lock, QImage &image, QPainter *&slot) : m_lock(lock), m_slot(slot)
    {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        if (!image.isNull())
            m_painter.begin(&image);
        m_slot = m_painter.isActive() ? &m_painter : nullptr;
    }
    // Clears the slot before the painter ends, both under the drawing lock, so code that reads the
    // slot under the lock never finds a painter that has ended. Running in the destructor covers a
    // build that leaves by an exception.
    ~BuildPainter()
    {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        m_slot = nullptr;
        if (m_painter.isActive())
            m_painter.end();
    }

private:
    std::recursive_mutex &m_lock;
    // A reference to the caller's pointer, which this object sets while it paints and clears when
    // it stops.
    QPainter *&m_slot;
    QPainter m_painter;
};

// The view's off-screen image before anything is drawn on it.
QImage WhiteImage(int width, int height)
{
    // Negative sizes are raised to 0, which gives a null image that BuildPainter will not paint
    // on. White is also what Paint fills its own picture with, so an image with nothing drawn on
    // it matches an empty view.
    QImage image(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Builds a statistics key from a layer's key and a suffix, for example the layer key followed by
// "\Obj" for the count of drawn objects.
QString Key(const QString &layerKey, const char *suffix)
{
    return layerKey + QLatin1String(suffix);
}

} // namespace

MapInterfaceWindowsNT::MapInterfaceWindowsNT()
{
    // The lookup reads the module each time it is called, so it follows a change of module. It
    // gives an empty MapText while the view has no module.
    m_textLookup = [this](int id) {
        MapModule *module = screen_info.map_module;
        return module ? module->GetText(id) : MapText();
    };
}

MapInterfaceWindowsNT::~MapInterfaceWindowsNT()
{
    // The drawing thread runs DrawThreadProc on this object, so it has to be stopped and joined
    // before any member goes away.
    StopDrawThread();
}

// Rebuild, Repaint, StartDrawThread, SetOutput and Paint all return early until this has run. The
// client rectangle's right and bottom are taken as the width and height. With m_hasLastWhole
// false, Paint shows m_image until a build has completed.
void MapInterfaceWindowsNT::Init(const MapRect &client, InvalidateHandler invalidate)
{
    m_initialised = true;
    {
        std::lock_guard<std::recursive_mutex> g(m_drawLock);
        m_image = WhiteImage(client.right, client.bottom);
        m_lastWhole = WhiteImage(client.right, client.bottom);
        m_hasLastWhole = false;
        m_imageComplete = false;
        m_imageWhole = false;
    }
    screen_info.width = client.right;
    screen_info.height = client.bottom;
    screen_info.highlight_box = false;
    screen_info.marked_point = MapPoint(0, 0);
    screen_info.marked_picture_point = MapPoint(0, 0);
    m_invalidate = std::move(invalidate);
    CreateFonts();
    IsThread = false;
    m_abort = false;
}

// Does nothing before Init. The drawing thread is stopped first because a build paints into
// m_image, which is replaced here when the size changes.
void MapInterfaceWindowsNT::SetOutput(const MapRect &client)
{
    if (!m_initialised)
        return;
    StopDrawThread();
    {
        // The view's two images get the new size; at the same size they
        // stay, and the rebuild below clears the one it draws into.
        std::lock_guard<std::recursive_mutex> g(m_drawLock);
        const QSize size(std::max(client.right, 0), std::max(client.bottom, 0));
        if (m_image.size() != size) {
            // Until the rebuild has drawn 5 layers the window shows the
            // last whole picture as it was, at the top left of the new size.
            QImage last = WhiteImage(size.width(), size.height());
            // The newest whole picture is m_image if its build completed, otherwise the older
            // m_lastWhole if there is one. It is copied unscaled at the top left, and the rest of
            // the new size stays white.
            if (m_imageComplete || m_hasLastWhole) {
                QPainter p(&last);
                p.drawImage(QPoint(0, 0), m_imageComplete ? m_image : m_lastWhole);
            }
            // Stays true once set: either source above counts as a whole picture.
            m_hasLastWhole = m_hasLastWhole || m_imageComplete;
            m_lastWhole = std::move(last);
            m_image = WhiteImage(size.width(), size.height());
            m_imageComplete = false;
            m_imageWhole = false;
            // With no layers drawn and no whole image, Paint shows m_lastWhole until the new build
            // reaches 5 layers.
            m_layersDrawn = 0;
        }
    }
    screen_info.width = client.right;
    screen_info.height = client.bottom;
    // Re-applies the current zoom at the new size with a redraw, so the geometry is worked out
    // again for the new screen and a build is asked for.
    SetZoom(screen_info.zoom, true);
}

// Exposes the recursive drawing lock, which guards the images, the painters and the per-layer
// state in screen_info.
void MapInterfaceWindowsNT::Lock()
{
    m_drawLock.lock();
}

void MapInterfaceWindowsNT::Unlock()
{
    m_drawLock.unlock();
}

// The build lock is held by the drawing thread for the whole build. It is released only for a
// moment between layers, in CreateMapView and DrawLayerTexts.
void MapInterfaceWindowsNT::LockBuild()
{
    m_buildLock.lock();
}

void MapInterfaceWindowsNT::UnlockBuild()
{
    m_buildLock.unlock();
}

// The build reads the fonts, so the drawing thread is stopped before they change. Each style gives
// a cell height of the base height plus its offset, at least 4, and a pixel size of that cell over
// 1.215, at least 3. For example, a base of 13 with offset 0 gives a cell of 13 and a pixel size
// of round(10.7) = 11. A base of 3 with offset -2 gives a cell of 4 and a pixel size of 3.
void MapInterfaceWindowsNT::CreateFonts()
{
    StopDrawThread();
    // Heights are cell heights (ascent plus descent); the pixel size of a
    // Verdana-like face is about 1/1.215 of its cell.
    struct FontStyle { int add; int weight; bool italic; };
    // Per font index: the offset added to the base height, the weight and italic. Index 1 is the
    // font of highlighted labels and index 7 the font of the visible point's text (see MakeImage
    // and DrawVisiblePoint).
    static const FontStyle styles[MAP_MAX_FONT] = {
        {0, 400, false},  {1, 700, false},  {-1, 400, true},  {-1, 400, false}, {-2, 400, false},
        {-2, 400, false}, {-2, 700, false}, {-1, 590, false}, {4, 700, false},
    };
    for (int i = 0; i < MAP_MAX_FONT; ++i) {
        QFont f(QStringLiteral("Verdana"));
        f.setStyleHint(QFont::SansSerif);
        const int cell = std::max(m_baseFontHeight + styles[i].add, 4);
        f.setPixelSize(std::max(int(std::lround(cell / 1.215)), 3));
        f.setWeight(QFont::Weight(styles[i].weight));
        f.setItalic(styles[i].italic);
        m_fonts[i] = f;
        // The shared label cache keys its pictures by this id, so labels made in the old font are
        // not reused for the new one.
        m_fontIds[i] = MapLabelPictures::Shared().FontId(f);
    }
}

// Labels change size with the font, so the fonts are made again and the view is rebuilt.
void MapInterfaceWindowsNT::SetBaseFontHeight(int height)
{
    m_baseFontHeight = height;
    CreateFonts();
    Rebuild();
}

int MapInterfaceWindowsNT::GetBaseFontHeight()
{
    return m_baseFontHeight;
}

// Read atomically because the drawing thread adds to the count while other threads read it.
int MapInterfaceWindowsNT::GetLayersDrawn()
{
    return m_layersDrawn.load();
}

// Needs a module; every caller has one. It writes the cluster size and grid of the layer into
// screen_info, which GetClusterRange and the cluster index in DrawLayer read.
void MapInterfaceWindowsNT::StoreClusterGeometry(int layer)
{
    MapModule *module = screen_info.map_module;
    screen_info.cluster_size = module->GetClusterSize(layer);
    const MapPoint grid = module->GetClusterGrid(layer);
    screen_info.cluster_x = grid.x;
    screen_info.cluster_y = grid.y;
}

// Returns 0 before Init or without a module, and 1 otherwise, even when StartDrawThread only puts
// the build off because the display is suspended. TakeArea refreshes the area record the geometry
// is worked out from.
int MapInterfaceWindowsNT::Rebuild()
{
    if (!m_initialised)
        return 0;
    StopDrawThread();
    MapModule *module = screen_info.map_module;
    if (!module)
        return 0;
    TakeArea(*module);
    if (module->LayerNum() > 0)
        StoreClusterGeometry(0);
    // The image is cleared when the build starts (StartDrawThread).
    m_rebuilt = true;
    StartDrawThread();
    return 1;
}

int MapInterfaceWindowsNT::Repaint()
{
    if (!m_initialised)
        return 0;
    // While a build is running and has drawn fewer than 5 layers, Paint would still show the last
    // whole picture, so no repaint is asked for. MakeImage clears IsThread before its closing
    // Repaint so that its own call is not turned away here.
    if (IsThread.load() && m_layersDrawn.load() < 5)
        return 0;
    // While the display is suspended, the repaint is only recorded in m_pendingRepaint.
    if (stop_display_counter.load() > 0) {
        m_pendingRepaint = true;
        return 0;
    }
    m_pendingRepaint = false;
    // Calls the handler given to Init, if there is one; an empty handler asks for nothing.
    if (m_invalidate)
        m_invalidate();
    return 1;
}

// Needs Init and a module. While the display is suspended no thread is started: a running build is
// stopped, drawing becomes due if a rebuild was asked for, and m_pendingRebuild records that a
// build is still owed.
void MapInterfaceWindowsNT::StartDrawThread()
{
    if (!m_initialised || !screen_info.map_module)
        return;
    if (stop_display_counter.load() > 0) {
        StopDrawThread();
        if (m_rebuilt)
            m_drawingDue = true;
        m_pendingRebuild = true;
        return;
    }
    StopDrawThread();
    if (m_rebuilt) {
        // Every build starts from a white image, also one that takes up a
        // build stopped half way: drawn over a part of the map, the edges
        // and label halos of that part would come out twice as dark. Paints
        // show the last whole picture meanwhile (see Paint). The picture of
        // a build that ran to its end becomes the last whole one, and the
        // build draws into the other image: the two are kept for the view's
        // size, no build takes a new one.
        std::lock_guard<std::recursive_mutex> g(m_drawLock);
        // Example: build A ran to its end, so its picture becomes m_lastWhole and the older whole
        // picture becomes the image the new build clears and draws into. If A was stopped half
        // way, m_image stays the target and m_lastWhole keeps the older whole picture.
        if (m_imageComplete) {
            std::swap(m_image, m_lastWhole);
            m_hasLastWhole = true;
            m_imageComplete = false;
        }
        m_image.fill(Qt::white);
        m_layersDrawn = 0;
        m_imageWhole = false;
        m_drawingDue = true;
        // Counted only for builds that clear the image, so a KeptModule can tell whether a build
        // has touched the picture since it was kept.
        ++m_buildsStarted;
    }
    // Set before the thread exists, so StopDrawThread, Repaint and Paint treat the build as
    // running from this moment on.
    IsThread = true;
    DrawThreadHandle = std::thread([this] { DrawThreadProc(); });
    MAP_ASSERT(DrawThreadHandle.joinable(), "MapInterfaceWindowsNT");
}

// m_abort is set only while the thread still runs. The build checks it before each layer and
// before each object, and the join waits for that check. It is cleared afterwards so the next
// build is not stopped at once.
void MapInterfaceWindowsNT::StopDrawThread()
{
    if (DrawThreadHandle.joinable()) {
        if (IsThread.load())
            m_abort = true;
        DrawThreadHandle.join();
    }
    MAP_ASSERT(!IsThread.load(), "MapInterfaceWindowsNT");
    m_abort = false;
}

// Records its own id for OnDrawThread and holds the build lock for the whole build. A MapException
// or any other std::exception ends the build through BuildEnded(false): the image counts as whole
// but not complete, so the next build does not turn it into the last whole picture, and drawing is
// no longer due.
void MapInterfaceWindowsNT::DrawThreadProc()
{
    m_drawThread = std::this_thread::get_id();
    LockBuild();
    IsThread = true;
    try {
        MakeImage();
    } catch (const MapException &) {
        // A damaged map block ends the build; the image stays as far as it
        // was drawn and no repaint is asked for. No other build will draw
        // more of it: it is the view's image now.
        BuildEnded(false);
    } catch (const std::exception &) {
        BuildEnded(false);
    }
    // Cleared on every way out, including after an exception.
    IsThread = false;
    UnlockBuild();
    m_drawThread = std::thread::id();
}

// An aborted build changes nothing here, so it leaves drawing due and the image not whole, and
// Paint keeps showing the last whole picture. Otherwise m_imageWhole lets Paint show m_image
// whatever its layer count, and whole marks it as complete, so the next build moves it into
// m_lastWhole.
void MapInterfaceWindowsNT::BuildEnded(bool whole)
{
    if (m_abort.load())
        return;
    std::lock_guard<std::recursive_mutex> g(m_drawLock);
    m_imageComplete = whole;
    m_imageWhole = true;
    m_drawingDue = false;
}

// Copied under the drawing lock, so the caller gets a picture the build cannot change while it is
// being read.
QImage MapInterfaceWindowsNT::ImageCopy()
{
    std::lock_guard<std::recursive_mutex> g(m_drawLock);
    return m_image.copy();
}

// Keeps only the upper half of QImage's cache key, so the value stays the same while the image is
// drawn on and differs once m_image is swapped or replaced.
qint64 MapInterfaceWindowsNT::ImageMemoryId()
{
    std::lock_guard<std::recursive_mutex> g(m_drawLock);
    return m_image.cacheKey() >> 32; // the low half counts the changes
}

// Puts back the same defaults MapScreenInfo starts with, and the text style, so nothing of the
// last layer or paint carries over.
void MapInterfaceWindowsNT::ResetLayerStyle()
{
    screen_info.layer_pen = MapPenStyle();
    screen_info.layer_brush = MapBrushStyle();
    screen_info.layer_add_width = 0;
    screen_info.layer_text_color = 0;
    screen_info.layer_text_bk = 0xFFFFFF;
    screen_info.layer_style = MapXMLLayer();
    m_textStyle = MapTextStyle();
}

uint32_t MapInterfaceWindowsNT::Blend(uint32_t colour) const
{
    return SysUtil::BlendToGray(colour, screen_info.color_factor);
}

// Taken under the drawing lock because Paint draws run-time layers on the window's thread with the
// same screen_info fields. The added width depends on the zoom. Every colour of the layer, the
// text colours and its XML style's pens and brush is blended toward grey by color_factor.
void MapInterfaceWindowsNT::LoadLayerStyle(int layer)
{
    std::lock_guard<std::recursive_mutex> g(m_drawLock);
    MapModule *module = screen_info.map_module;
    screen_info.layer_pen = module->GetLayerPen(layer);
    screen_info.layer_brush = module->GetLayerBrush(layer);
    screen_info.layer_add_width = module->GetLayerAddWidth(layer, screen_info.zoom);
    screen_info.layer_text_color = int32_t(Blend(uint32_t(module->GetLayerTextColor(layer))));
    screen_info.layer_text_bk = int32_t(Blend(uint32_t(module->GetLayerTextBkColor(layer))));
    screen_info.layer_style = module->GetLayerStyle(layer);
    MapXMLLayer &s = screen_info.layer_style;
    s.pen.color = int32_t(Blend(uint32_t(s.pen.color)));
    s.smallPen.color = int32_t(Blend(uint32_t(s.smallPen.color)));
    s.brush.color = int32_t(Blend(uint32_t(s.brush.color)));
    screen_info.layer_brush.color = int32_t(Blend(uint32_t(screen_info.layer_brush.color)));
    screen_info.layer_brush.color2 = int32_t(Blend(uint32_t(screen_info.layer_brush.color2)));
    screen_info.layer_pen.color = int32_t(Blend(uint32_t(screen_info.layer_pen.color)));
}

// An index outside the font table falls back to font 0. With no painter, for example while the
// build image is null, nothing is selected.
void MapInterfaceWindowsNT::SelectFont(QPainter *dc, int index)
{
    if (index < 0 || index >= MAP_MAX_FONT)
        index = 0;
    if (dc)
        dc->setFont(m_fonts[index]);
}

// Works out which cluster rows and columns cover the screen from the map units at its two corners.
// Rows are counted opposite to map y. Example: ny=10, sy=100, min.y=0, a.y=250, b.y=480 gives r0=2
// and r1=4, raised to 5 because 400<480, so rows 5 to 8.
MapInterfaceWindowsNT::ClusterRange MapInterfaceWindowsNT::GetClusterRange()
{
    const MapPoint a = screen_info.ScreenToMap(MapPoint(0, 0));
    const MapPoint b = screen_info.ScreenToMap(MapPoint(screen_info.width, screen_info.height));
    const MapPoint min = screen_info.map_min;
    // A cluster size of 0 is treated as 1, so the divisions below never divide by zero.
    const double sx = std::max(screen_info.cluster_size.x, 1), sy = std::max(screen_info.cluster_size.y, 1);
    const int64_t nx = screen_info.cluster_x, ny = screen_info.cluster_y;
    // In 64 bits until the range is held within the grid: a screen far off
    // a plan (or a damaged area record) puts its edges billions of clusters
    // away, whose differences with the counts no int holds. The quotients
    // themselves are within 2^33 (a difference of two 32-bit values over a
    // size of at least 1).
    auto whole = [](double v) { return int64_t(std::trunc(v)); };

    const int64_t r0 = whole((double(a.y) - min.y) / sy);
    int64_t r1 = whole((double(b.y) - min.y) / sy);
    // Rounds up only when the quotient was truncated; an exact multiple keeps its value.
    if (double(r1) * sy < double(b.y) - min.y)
        r1 += 1;
    int64_t rowFirst = ny - r1, rowLast = ny - r0;
    int64_t columnFirst = whole((double(a.x) - min.x) / sx);
    // For clusters wider than 200 map units, one more column to the left is scanned.
    if (sx > 200)
        columnFirst -= 1;
    int64_t columnLast = whole((double(b.x) - min.x) / sx);
    if (double(columnLast) * sx < double(b.x) - min.x)
        columnLast += 1;

    // The last index is held at the grid's last. A first index at or past the last one starts
    // again at 0; for example, with nx=4 and columnFirst 7, all columns 0 to 3 are scanned.
    // Negatives are raised to 0 below.
    if (columnLast >= nx - 1)
        columnLast = nx - 1;
    if (columnFirst >= nx - 1)
        columnFirst = 0;
    if (rowLast >= ny - 1)
        rowLast = ny - 1;
    if (rowFirst >= ny - 1)
        rowFirst = 0;
    ClusterRange r;
    r.rowFirst = int(std::max<int64_t>(rowFirst, 0));
    r.rowLast = int(std::max<int64_t>(rowLast, 0));
    r.columnFirst = int(std::max<int64_t>(columnFirst, 0));
    r.columnLast = int(std::max<int64_t>(columnLast, 0));
    return r;
}

// Steps in order: labels of the highlighted file objects first, so they win places; then every
// layer (CreateMapView); then the highlighted objects again over all layers, with their road inner
// lines; then the layer labels and the label list, unless the build was aborted, a layer limit is
// on or texts are off. Returns at once unless Rebuild asked for a build.
void MapInterfaceWindowsNT::MakeImage()
{
    MapModule *module = screen_info.map_module;
    if (!m_initialised || !module || !m_rebuilt)
        return;
    m_statistics.StartTiming(QStringLiteral("MakeImage"));
    {
        // The painter ends when this block closes, before BuildEnded and the repaint, so the
        // finished image is no longer being painted on when it is shown.
        BuildPainter painter(m_drawLock, m_image, m_memDC);
        {
            std::lock_guard<std::recursive_mutex> g(m_drawLock);
            TextList.SetEnabled(m_showTexts);
            TextList.Reset();
            ResetLayerStyle();
            // Inner lines left by a build that ended early belong to that
            // build's positions.
            m_roadInners.clear();
            m_roadPoints.clear();
            // Labels of the highlighted map objects are placed first, so
            // they win over every other label.
            m_textPass = true;
            // Run-time objects are left out here; Paint draws the highlighted ones at paint time.
            for (int id : screen_info.highlighted) {
                if (MapIsRuntimeId(id))
                    continue;
                active_font = 1;
                SelectFont(m_memDC, 1);
                MapRecordPtr rec = module->GetObjectAt(id);
                if (rec)
                    DrawObject(0, rec.as<MapObjectStruct>(), true, false);
            }
            m_textPass = false;
        }
        CreateMapView();
        {
            std::lock_guard<std::recursive_mutex> g(m_drawLock);
            ResetLayerStyle();
            for (int id : screen_info.highlighted) {
                MapRecordPtr rec = module->GetObjectAt(id);
                if (rec)
                    DrawObject(0, rec.as<MapObjectStruct>(), true, false);
            }
            // The highlighted roads' inner lines, over their casings.
            FlushRoadInners();
        }
        if (!m_abort.load() && !m_layerLimitOn && m_showTexts) {
            m_textPass = true;
            DrawLayerTexts();
            DrawTexts(false);
            m_textPass = false;
        }
    }
    // BuildEnded does nothing if the build was aborted. IsThread is cleared first so Repaint does
    // not turn the call away while fewer than 5 layers were drawn.
    BuildEnded(true);
    IsThread = false;
    if (!m_abort.load())
        Repaint();
    m_statistics.StopTiming(QStringLiteral("MakeImage"));
}

// Records the map box and the centre in the statistics, resets the layer and object counters, and
// draws the layers either from the visible list, with per-layer statistics, or all of them while
// that list is still unknown.
void MapInterfaceWindowsNT::CreateMapView()
{
    MapModule *module = screen_info.map_module;
    m_statistics.StartTiming(QStringLiteral("CreateMapView"));
    const QString cv = QStringLiteral("CV");
    m_statistics.SetTextValue(cv + "\\min_x", QString::number(screen_info.map_min.x));
    m_statistics.SetTextValue(cv + "\\min_y", QString::number(screen_info.map_min.y));
    m_statistics.SetTextValue(cv + "\\max_x", QString::number(screen_info.map_max.x));
    m_statistics.SetTextValue(cv + "\\max_y", QString::number(screen_info.map_max.y));
    m_statistics.SetTextValue(cv + "\\screen_center_x", QString::number(screen_info.center_pixels.x));
    m_statistics.SetTextValue(cv + "\\screen_center_y", QString::number(screen_info.center_pixels.y));

    m_textPass = false;
    m_layersDrawn = 0;
    m_objectsDrawn = 0;
    {
        std::lock_guard<std::recursive_mutex> g(m_drawLock);
        m_drawn.Resize(m_drawn.Size());
        // The map-unit size of 5 pixels is taken once per build, under the lock, from the zoom the
        // build was started with.
        m_fivePixels = FivePixels();
    }

    // position is the index in the visible list and is compared with the layer limit; layer is the
    // module's layer. Kind 2 layers are not drawn into the image: Paint draws them as run-time
    // layers. A layer beyond the limit is not counted in m_layersDrawn. The build lock is given up
    // after every layer, drawn or not.
    auto drawOne = [&](int position, int layer, bool withStatistics) {
        QString key;
        if (withStatistics) {
            key = QStringLiteral("CV\\") + CodePage::fromCp1250(module->GetLayerName(layer).c_str());
            m_statistics.StartTiming(key);
        }
        int kind = 0;
        {
            std::lock_guard<std::recursive_mutex> g(m_drawLock);
            kind = module->GetLayerKind(layer);
            // A style file may name a font the view does not have: font 0.
            active_font = module->GetLayerFont(layer);
            if (active_font < 0 || active_font >= MAP_MAX_FONT)
                active_font = 0;
            SelectFont(m_memDC, active_font);
        }
        if (kind != 2) {
            ClusterRange range;
            {
                std::lock_guard<std::recursive_mutex> g(m_drawLock);
                StoreClusterGeometry(layer);
                range = GetClusterRange();
            }
            if (!m_layerLimitOn || m_layerLimit >= position) {
                if (withStatistics) {
                    m_statistics.SetTextValue(Key(key, "\\i_min"), QString::number(range.rowFirst));
                    m_statistics.SetTextValue(Key(key, "\\i_max"), QString::number(range.rowLast));
                    m_statistics.SetTextValue(Key(key, "\\j_min"), QString::number(range.columnFirst));
                    m_statistics.SetTextValue(Key(key, "\\j_max"), QString::number(range.columnLast));
                    const MapPoint o = module->GetClusterOrigin(layer, range.columnFirst, range.rowFirst);
                    m_statistics.SetTextValue(Key(key, "\\left_cluster_point_x"), QString::number(o.x));
                    m_statistics.SetTextValue(Key(key, "\\left_cluster_point_y"), QString::number(o.y));
                }
                const int n = DrawLayer(layer, range, false);
                m_objectsDrawn.fetch_add(n);
                if (withStatistics)
                    m_statistics.SetTextValue(Key(key, "\\Obj"), QString::number(n));
                m_layersDrawn.fetch_add(1);
            }
        }
        // Between layers whoever waits for the build lock gets it.
        UnlockBuild();
        std::this_thread::yield();
        LockBuild();
        if (withStatistics)
            m_statistics.StopTiming(key);
    };

    // A count of -1 means the zoom has not worked out the visible layers yet. The loop runs over
    // its own copy of the list.
    if (screen_info.visible_layer_count != -1) {
        const std::vector<int> layers = screen_info.visible_layers;
        for (size_t i = 0; i < layers.size(); ++i) {
            // Checked before each layer. The path over all layers relies on DrawLayer's check
            // before each object instead.
            if (m_abort.load())
                return;
            drawOne(int(i), layers[i], true);
        }
    } else {
        const int count = module->LayerNum();
        for (int l = 0; l < count; ++l)
            drawOne(l, l, false);
    }
    m_statistics.StopTiming(QStringLiteral("CreateMapView"));
}

// Draws the objects of the given clusters, row by row. Cluster indices past the layer's count are
// skipped. A file object seen before in this build is passed over, file objects outside the cull
// box are skipped, and in a run-time pass pushpins are skipped while show_pushpins is off. On
// abort, the road lines waiting to be flushed are dropped and 0 is returned.
int MapInterfaceWindowsNT::DrawLayer(int layer, const ClusterRange &range, bool runtime)
{
    if (!m_initialised)
        return 0;
    MapModule *module = screen_info.map_module;
    LoadLayerStyle(layer);
    int drawn = 0;
    std::vector<int32_t> objects;
    const ViewBox cull = CullBox();
    int clusters = 0;
    {
        std::lock_guard<std::recursive_mutex> g(m_drawLock);
        clusters = module->GetClusterNum(layer);
    }
    for (int row = range.rowFirst; row <= range.rowLast; ++row)
        for (int column = range.columnFirst; column <= range.columnLast; ++column) {
            int cluster = 0;
            {
                std::lock_guard<std::recursive_mutex> g(m_drawLock);
                cluster = row * screen_info.cluster_x + column;
                if (cluster >= clusters)
                    continue;
                objects.clear();
                module->GetClusterObjects(layer, cluster, objects);
            }
            // At paint time a trace's marks look ahead to the objects of
            // this pass still to come (see DrawTraceSquares).
            RuntimePass pass(*this, runtime ? &objects : nullptr);
            for (size_t at = 0; at < objects.size(); ++at) {
                const int32_t address = objects[at];
                // An object listed in several clusters is drawn once: the
                // repeats are passed over before their record is read (the
                // drawn-object bits are the drawing thread's own).
                const bool fileObject = !runtime && !MapIsRuntimeId(address);
                // One bit per 4 bytes of the map file: for example, an object at address 1000 uses
                // bit 250. Addresses beyond the bit vector are drawn without this check.
                const int bit = address / 4;
                if (fileObject && bit < m_drawn.Size() * 8) {
                    if (m_drawn.Get(bit))
                        continue;
                    m_drawn.Set(bit);
                }
                // The lock is taken per object rather than per cluster, so Paint can get in
                // between objects.
                std::lock_guard<std::recursive_mutex> g(m_drawLock);
                if (runtime)
                    m_runtimeAt = at;
                if (m_abort.load()) {
                    m_roadInners.clear();
                    m_roadPoints.clear();
                    return 0;
                }
                MapRecordPtr rec = module->GetObjectAt(address);
                if (!rec)
                    continue;
                const auto *obj = rec.as<MapObjectStruct>();
                if (runtime) {
                    if (MapObjectTypeOf(obj) == MAP_OBJECT_PUSHPIN && !screen_info.show_pushpins)
                        continue;
                } else if (fileObject && OutsideView(obj, cull)) {
                    continue;
                }
                DrawObject(cluster, obj, false, runtime);
                ++drawn;
            }
        }
    // After the whole layer, the inner lines of its roads are drawn over all of its casings.
    std::lock_guard<std::recursive_mutex> g(m_drawLock);
    FlushRoadInners();
    return drawn;
}

// Two map-unit boxes around the screen: lo/hi widened by kCullMargin pixels for shapes, and
// pointLo/pointHi widened by kPointCullMargin for points and area label points. Screen edges
// beyond the 32-bit units are held at the edge of that range.
MapInterfaceWindowsNT::ViewBox MapInterfaceWindowsNT::CullBox() const
{
    return {screen_info.ScreenToMap(MapPoint(-kCullMargin, -kCullMargin)),
            screen_info.ScreenToMap(MapPoint(screen_info.width + kCullMargin, screen_info.height + kCullMargin)),
            screen_info.ScreenToMap(MapPoint(-kPointCullMargin, -kPointCullMargin)),
            screen_info.ScreenToMap(MapPoint(screen_info.width + kPointCullMargin,
                                             screen_info.height + kPointCullMargin))};
}

// Example: where a pixel covers 8 map units, the result is (40, 40). Working from the exact
// difference, then clamping, keeps a deep zoom or a far edge from wrapping.
MapPoint MapInterfaceWindowsNT::FivePixels() const
{
    const MapPoint64 a = screen_info.ScreenToMapExact(MapPoint(5, 5));
    const MapPoint64 b = screen_info.ScreenToMapExact(MapPoint(0, 0));
    return MapClamp32(MapPoint64{a.x - b.x, a.y - b.y});
}

// Returns true only when the object's bounding box lies wholly past one side of the box. Polylines
// and areas take the box of their points, read as 8-byte steps from the layout offset. An object
// with no points is never skipped.
bool MapInterfaceWindowsNT::OutsideView(const MapObjectStruct *obj, const ViewBox &box) const
{
    const MapPoint lo = box.lo, hi = box.hi;
    auto outside = [&](MapPoint a, MapPoint b) { return b.x < lo.x || a.x > hi.x || b.y < lo.y || a.y > hi.y; };
    auto pointsOutside = [&](int first) {
        const int n = MapObjectPointCount(obj);
        if (n == 0)
            return false;
        const char *p = reinterpret_cast<const char *>(obj) + first;
        MapPoint a = MapReadPoint(p, 0), b = a;
        for (int i = 1; i < n; ++i) {
            const MapPoint q = MapReadPoint(p, 8 * i);
            a.x = std::min(a.x, q.x);
            a.y = std::min(a.y, q.y);
            b.x = std::max(b.x, q.x);
            b.y = std::max(b.y, q.y);
        }
        return outside(a, b);
    };
    switch (MapObjectTypeOf(obj)) {
    case MAP_OBJECT_POLYLINE:
        return pointsOutside(MapObjectLayout::PolylinePoints);
    case MAP_OBJECT_AREA:
        // An area's label sits at its label point, wherever that lies.
        if (m_textPass) {
            const MapPoint p = MapReadPoint(obj, MapObjectLayout::AreaRefX);
            return p.x < box.pointLo.x || p.x > box.pointHi.x || p.y < box.pointLo.y || p.y > box.pointHi.y;
        }
        return pointsOutside(MapObjectLayout::AreaPoints);
    case MAP_OBJECT_SEGMENT:
    // Two corner points, in either order, are sorted into a box before the test.
    case MAP_OBJECT_ELLIPSE: {
        const MapPoint a = MapReadPoint(obj, 12), b = MapReadPoint(obj, 20);
        return outside(MapPoint(std::min(a.x, b.x), std::min(a.y, b.y)), MapPoint(std::max(a.x, b.x), std::max(a.y, b.y)));
    }
    case MAP_OBJECT_POINT: {
        const MapPoint p = MapReadPoint(obj, 12);
        return p.x < box.pointLo.x || p.x > box.pointHi.x || p.y < box.pointLo.y || p.y > box.pointHi.y;
    }
    default:
        // Text boxes, pictures and frames are few and may reach further
        // than their point or box: always drawn.
        return false;
    }
}

// Gathers, under the drawing lock, the distinct texts of the layer's visible file objects in the
// given clusters and measures them all at once in the shared label cache, in the painter's current
// font, outside the lock. Returns without measuring when there is no painter, when the label list
// is off or on abort.
void MapInterfaceWindowsNT::MeasureLayerTexts(int layer, const ClusterRange &range)
{
    // The texts as the label list measures them: the text of each object the
    // text pass may label, in the font of the layer's labels.
    MapModule *module = screen_info.map_module;
    const ViewBox cull = CullBox();
    std::unordered_set<int32_t> seen;
    std::vector<QString> texts;
    std::vector<int32_t> objects;
    int fontId = 0;
    {
        std::lock_guard<std::recursive_mutex> g(m_drawLock);
        if (!m_memDC || !TextList.IsEnabled())
            return;
        fontId = MapLabelPictures::Shared().FontId(m_memDC->font());
        const int clusters = module->GetClusterNum(layer);
        for (int row = range.rowFirst; row <= range.rowLast; ++row)
            for (int column = range.columnFirst; column <= range.columnLast; ++column) {
                const int cluster = row * screen_info.cluster_x + column;
                if (cluster >= clusters)
                    continue;
                objects.clear();
                module->GetClusterObjects(layer, cluster, objects);
                for (int32_t address : objects) {
                    if (m_abort.load())
                        return;
                    if (MapIsRuntimeId(address))
                        continue;
                    MapRecordPtr rec = module->GetObjectAt(address);
                    if (!rec)
                        continue;
                    const auto *obj = rec.as<MapObjectStruct>();
                    const int32_t textId = MapReadInt32(obj, MapObjectLayout::Text);
                    // Text ids 0 and -1 carry no label. A text shared by several objects is
                    // measured once.
                    if (textId == 0 || textId == -1 || seen.count(textId) || OutsideView(obj, cull))
                        continue;
                    seen.insert(textId);
                    MapLabelStyle style;
                    style.upper = m_textStyle.TOUPPER;
                    // Pushpin texts are marked as UTF-8; the others are not.
                    style.utf8 = MapObjectTypeOf(obj) == MAP_OBJECT_PUSHPIN;
                    QString shown = MapLabelString(m_textLookup(textId), style);
                    if (style.upper)
                        shown = shown.toUpper();
                    texts.push_back(std::move(shown));
                }
            }
    }
    MapLabelPictures::Shared().MeasureMany(texts, fontId);
}

// Sorts the visible layers by their text order. emplace keeps the first layer for each order: if
// layers 3 and 7 share an order, only layer 3 gets a label pass. Each layer is drawn again in the
// text pass MakeImage set.
void MapInterfaceWindowsNT::DrawLayerTexts()
{
    MapModule *module = screen_info.map_module;
    std::map<int, int> order; // text order -> layer; the first layer of an order wins
    {
        std::lock_guard<std::recursive_mutex> g(m_drawLock);
        m_drawn.Resize(m_drawn.Size());
        m_fivePixels = FivePixels();
        for (int l : screen_info.visible_layers)
            order.emplace(module->GetLayerTextNum(l), l);
    }
    for (const auto &entry : order) {
        if (m_abort.load())
            break;
        const int layer = entry.second;
        int kind = 0;
        {
            std::lock_guard<std::recursive_mutex> g(m_drawLock);
            kind = module->GetLayerKind(layer);
            m_textStyle = module->GetLayerTextStyle(layer);
            active_font = module->GetLayerFont(layer);
            // Below the style's small-font scale, the layer's small font is used.
            if (screen_info.zoom < m_textStyle.SMALLFONTSCALE)
                active_font = m_textStyle.SMALLFONT;
            if (active_font < 0 || active_font >= MAP_MAX_FONT)
                active_font = 0;
            SelectFont(m_memDC, active_font);
        }
        if (kind == 2)
            continue;
        ClusterRange range;
        {
            std::lock_guard<std::recursive_mutex> g(m_drawLock);
            StoreClusterGeometry(layer);
            range = GetClusterRange();
        }
        // Here the limit is compared with the layer number, not with its position in the visible
        // list.
        if (module->IsLayerTextVisible(layer, screen_info.zoom) && (!m_layerLimitOn || m_layerLimit >= layer)) {
            MeasureLayerTexts(layer, range);
            DrawLayer(layer, range, false);
        }
        UnlockBuild();
        std::this_thread::yield();
        LockBuild();
    }
}

// Puts the collected labels on the paint painter at paint time, otherwise on the build painter.
// The pictures of every label are asked for first in one call; labels is indexed in the same order
// as TextList.
void MapInterfaceWindowsNT::DrawTexts(bool paintTime)
{
    if (!m_initialised)
        return;
    std::lock_guard<std::recursive_mutex> g(m_drawLock);
    QPainter *dc = paintTime ? m_paintDC : m_memDC;
    if (!dc)
        return;
    // A label without a background stands out by a white halo over any map
    // colour; the label's picture is made once per text, font and colour and
    // kept for every view of the program. Those not kept yet are drawn
    // together before the labels are put on the image.
    std::vector<MapLabelPictures::Wanted> wanted;
    wanted.reserve(size_t(TextList.Count()));
    for (int i = 0; i < TextList.Count(); ++i) {
        int font = TextList.Font(i);
        if (font < 0 || font >= MAP_MAX_FONT)
            font = 0;
        wanted.push_back({MapLabelString(TextList.Text(i), TextList.Style(i)), m_fontIds[font],
                          uint32_t(TextList.TextColour(i)), TextList.BkColour(i) == 0});
    }
    const std::vector<MapLabelPictures::PicturePtr> labels = MapLabelPictures::Shared().GetMany(wanted);
    dc->save();
    for (int i = 0; i < TextList.Count(); ++i) {
        if (m_abort.load())
            break;
        const MapRect r = TextList.Rect(i);
        const int32_t border = TextList.Style(i).border;
        // A border colour other than white is drawn as a box 1 pixel wider at the left and top and
        // 2 pixels wider at the right and bottom than the label's rectangle.
        if (border != 0xFFFFFF) {
            dc->fillRect(QRect(r.left - 1, r.top - 1, r.right - r.left + 3, r.bottom - r.top + 2),
                         MapColor(uint32_t(border)));
        }
        const int32_t bk = TextList.BkColour(i);
        const MapLabelPictures::PicturePtr &label = labels[size_t(i)];
        // Centres the picture in the label's rectangle: a rectangle 100 pixels wide with a label
        // 60 wide puts it 20 pixels in. The picture's origin places the baseline at the
        // rectangle's top plus the ascent.
        const int x = r.left + ((r.right - r.left) - label->width) / 2;
        const int baseline = r.top + label->ascent;
        if (bk != 0)
            dc->fillRect(QRect(x, r.top, label->width, label->height), MapColor(uint32_t(bk)));
        dc->drawImage(QPoint(x - label->origin.x(), baseline - label->origin.y()), label->image);
    }
    dc->restore();
}

// Composes the window picture in a temporary image of at least 1 by 1, then copies it to the
// target in one piece.
void MapInterfaceWindowsNT::Paint(QPainter &target)
{
    if (!m_initialised)
        return;
    const int width = screen_info.width, height = screen_info.height;
    QImage temp(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    QPainter tp(&temp);
    {
        // Until the build in progress has drawn 5 layers, and after a build
        // stopped before that, the window shows the last whole picture,
        // never the cleared image.
        std::lock_guard<std::recursive_mutex> g(m_drawLock);
        // Shows the build's image once it is whole or has 5 layers, or when there is no whole
        // picture to show instead.
        const bool buildShown = m_imageWhole || m_layersDrawn.load() >= 5 || !m_hasLastWhole;
        temp.fill(Qt::white);
        tp.drawImage(QPoint(-screen_info.drag_offset.x, -screen_info.drag_offset.y),
                     buildShown ? m_image : m_lastWhole);
    }
    MapModule *module = screen_info.map_module;
    // While the map is being dragged, only the shifted image is shown: no run-time objects,
    // visible point or cross.
    if (screen_info.drag_offset == MapPoint(0, 0)) {
        // Run-time objects are drawn only when no build is running, so the paint does not share
        // the per-layer state with the drawing thread.
        if (!m_layerLimitOn && !IsThread.load() && module) {
            std::lock_guard<std::recursive_mutex> g(m_drawLock);
            try {
                // The label grid has cells squared entries: for a width of 800, cells is 54 and
                // the grid 2916.
                const int cells = width / 15 + 1;
                m_labelGrid.Resize(cells * cells);
                ResetLayerStyle();
                m_textPass = false;
                TextList.SetEnabled(m_showTexts);
                TextList.Reset();
                m_paintDC = &tp;
                ++m_paintSerial;
                // The drawing of the run-time objects leaves its pens and
                // hints set; the points and the cross below start afresh.
                tp.save();
                const int layers = module->LayerNum();
                auto drawHighlightedRuntime = [&] {
                    for (int id : screen_info.highlighted) {
                        if (!MapIsRuntimeId(id))
                            continue;
                        MapRecordPtr rec = module->GetObjectAt(id);
                        if (rec)
                            DrawObject(0, rec.as<MapObjectStruct>(), true, true);
                    }
                };
                auto runtimeLayers = [&] {
                    for (int l = 0; l < layers; ++l) {
                        if (module->GetLayerKind(l) != 2)
                            continue;
                        StoreClusterGeometry(l);
                        DrawLayer(l, GetClusterRange(), true);
                    }
                };
                // Same order as the build: labels of the highlighted run-time objects first, then
                // the kind 2 layers in font 0, the highlighted run-time objects in font 1, and
                // finally the labels of the run-time layers in a second pass over them, put on
                // this painter.
                if (m_showTexts) {
                    m_textPass = true;
                    active_font = 1;
                    SelectFont(m_paintDC, 1);
                    drawHighlightedRuntime();
                    m_textPass = false;
                }
                active_font = 0;
                SelectFont(m_paintDC, 0);
                runtimeLayers();
                active_font = 1;
                SelectFont(m_paintDC, 1);
                drawHighlightedRuntime();
                if (m_showTexts) {
                    m_labelGrid.Resize(cells * cells);
                    m_textPass = true;
                    runtimeLayers();
                    DrawTexts(true);
                    m_textPass = false;
                }
            } catch (const MapException &) {
                m_textPass = false;
            }
            // Runs also after an exception, before the painter's state is put back.
            EndTraceMarkPaint();
            tp.restore();
            m_paintDC = nullptr;
        }
        std::lock_guard<std::recursive_mutex> g(m_drawLock);
        // The visible point and the cross are drawn after the run-time objects, so they lie on
        // top.
        DrawVisiblePoint(tp);
        if (screen_info.center_cross) {
            tp.setPen(QPen(MapColor(MapRGB(255, 0, 0)), 1));
            tp.drawLine(width / 2, 0, width / 2, height);
            tp.drawLine(0, height / 2, width, height / 2);
        }
    }
    tp.end();
    target.drawImage(QPoint(0, 0), temp);
}

// Draws the marked cross and the visible point straight on the paint painter, never on the build
// image. A marked point of (0,0) means there is none.
void MapInterfaceWindowsNT::DrawVisiblePoint(QPainter &dc)
{
    if (!screen_info.map_module)
        return;
    if (!(screen_info.marked_picture_point == MapPoint(0, 0))) {
        const MapPoint c = screen_info.MapToScreen(screen_info.marked_picture_point);
        dc.save();
        // XOR with white inverts the pixels under the cross, so it shows over any map colour. Each
        // arm reaches 20 pixels from the point and is 3 pixels wide.
        dc.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        dc.setPen(QPen(Qt::white, 3));
        dc.drawLine(c.x - 20, c.y, c.x + 20, c.y);
        dc.drawLine(c.x, c.y - 20, c.x, c.y + 20);
        dc.restore();
    }
    if (!screen_info.show_visible_point)
        return;
    // The visible point is geographic: it goes through map units to screen pixels.
    const MapPoint p = screen_info.MapToScreen(GpsToMap(screen_info.visible_point));
    // A picture name that names no picture draws the label over a small box
    // in place of the picture.
    const QImage &picture = m_gdi.Picture(CodePage::fromCp1250(screen_info.visible_point_style));
    const int w = picture.isNull() ? 10 : picture.width();
    const int h = picture.isNull() ? 10 : picture.height();
    const int alpha = screen_info.visible_point_colors[0];
    // A first colour of 0 draws no frame. Otherwise its low byte is the frame's alpha, and the two
    // other colours are passed to FillFrame.
    if (alpha != 0)
        m_gdi.FillFrame(dc, alpha & 0xFF, uint32_t(screen_info.visible_point_colors[1]),
                        uint32_t(screen_info.visible_point_colors[2]), p.x - w / 2, p.y - h / 2, w, h);
    if (picture.isNull()) {
        dc.save();
        dc.setPen(QPen(Qt::black, 1));
        dc.setBrush(QColor(255, 0, 0));
        dc.drawRect(QRect(p.x - w / 2, p.y - h / 2, w, h));
        dc.restore();
    } else {
        dc.drawImage(QPoint(p.x - w / 2, p.y - h / 2), picture);
    }
    if (screen_info.visible_point_text[0]) {
        const QString text = CodePage::fromCp1250(screen_info.visible_point_text);
        dc.save();
        dc.setFont(m_fonts[7]);
        const QRect r = dc.fontMetrics().boundingRect(text);
        // The text box is centred under the point, starting a quarter of the picture's height
        // below its centre, 1 pixel wider on each side than the text.
        const QRect box(p.x - r.width() / 2 - 1, p.y + h / 4, r.width() + 2, r.height());
        dc.fillRect(box, MapColor(MapRGB(150, 150, 150)));
        dc.setPen(Qt::black);
        dc.drawText(box, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, text);
        dc.restore();
    }
}

// Draws the base line segment by segment, then dashes d pixels long that alternate between drawn
// and not drawn. The dash phase carries across segment ends, in r (the part of a dash still to go)
// and carry, so a dash may bend round a corner.
void MapInterfaceWindowsNT::DrawDashedPolyline(QPainter &dc, const MapPoint *points, int count, const QPen &dashPen,
                                               const QPen &basePen, int d)
{
    bool carry = false, draw = true;
    double r = 0.0;
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, true);
    // Pieces wholly off the device leave no mark: a railway runs far past
    // the screen at a close zoom. The base line is wide: its segments are
    // drawn with flat ends and a disc at each end, the same shape as a
    // round-capped line, which the painter draws much faster.
    const QPaintDevice *device = dc.device();
    // The margin is the wider pen rounded up plus 4, so a piece just off the edge that a wide pen
    // still reaches into is drawn. Without a device nothing counts as off it.
    const int margin = int(std::ceil(std::max(basePen.widthF(), dashPen.widthF()))) + 4;
    const int right = (device ? device->width() : 0) + margin, bottom = (device ? device->height() : 0) + margin;
    auto offDevice = [&](MapPoint a, MapPoint b) {
        return device && (std::max(a.x, b.x) < -margin || std::min(a.x, b.x) > right || std::max(a.y, b.y) < -margin
                          || std::min(a.y, b.y) > bottom);
    };
    // The flat line with two discs is used only for an opaque, solid, round-capped pen wider than
    // 1: with a translucent colour the discs and the line would overlap and show darker.
    const bool wideBase = basePen.widthF() > 1 && basePen.color().alpha() == 255 && basePen.capStyle() == Qt::RoundCap
                          && basePen.style() == Qt::SolidLine;
    QPen baseFlat = basePen;
    baseFlat.setCapStyle(Qt::FlatCap);
    const QBrush baseDisc(basePen.color());
    const double radius = basePen.widthF() / 2;
    for (int s = 0; s + 1 < count; ++s) {
        const MapPoint p0 = points[s], p1 = points[s + 1];
        // Zero-length segments are skipped before m is worked out, so the steps ux and uy below
        // never divide by zero.
        if (p0 == p1)
            continue;
        const bool skip = offDevice(p0, p1);
        // An off-device piece draws neither base nor dashes, but its length still moves the dash
        // phase on, so dashes further on stay in step.
        if (skip) {
        } else if (wideBase) {
            dc.setPen(baseFlat);
            dc.drawLine(QLineF(p0.x, p0.y, p1.x, p1.y));
            dc.setPen(Qt::NoPen);
            dc.setBrush(baseDisc);
            dc.drawEllipse(QPointF(p0.x, p0.y), radius, radius);
            dc.drawEllipse(QPointF(p1.x, p1.y), radius, radius);
            dc.setBrush(Qt::NoBrush);
        } else {
            dc.setPen(basePen);
            dc.drawLine(p0.x, p0.y, p1.x, p1.y);
        }
        dc.setPen(dashPen);
        const double dx = double(p1.x) - p0.x, dy = double(p1.y) - p0.y;
        const double m = std::sqrt(dx * dx + dy * dy) / d;
        // A segment shorter than one dash does not toggle per step. Its length is taken off what
        // is left of the current dash, and the state switches when that runs out. Drawn, it is
        // drawn whole.
        if (m < 1) {
            if (carry) {
                r -= m;
                if (r < 0) {
                    r += 1;
                    draw = !draw;
                }
            } else {
                r = 1 - m;
                carry = true;
            }
            if (draw && !skip)
                dc.drawLine(p0.x, p0.y, p1.x, p1.y);
            continue;
        }
        const double ux = dx / m, uy = dy / m;
        // The part of a dash carried in from the last segment becomes a pixel offset along this
        // segment.
        const int ox = int(std::trunc(ux * r)), oy = int(std::trunc(uy * r));
        MapPoint current = p0;
        for (int k = 0;; ++k) {
            MapPoint e;
            if (carry) {
                // The first end finishes the carried dash. The toggle here and the one below
                // cancel, so it keeps the carried state.
                e = MapPoint(p0.x + ox, p0.y + oy);
                draw = !draw;
                carry = false;
            } else {
                e = MapPoint(int(std::trunc(p0.x + k * ux + ox)), int(std::trunc(p0.y + k * uy + oy)));
            }
            bool last = false;
            // A step past p1 on either axis ends the segment at p1. The overshoot, in dash lengths
            // and halved, becomes the carry for the next segment.
            if ((e.x > p1.x && ux > 0) || (e.x < p1.x && ux <= 0) || (e.y > p1.y && uy > 0) || (e.y < p1.y && uy <= 0)) {
                double sum = 0;
                if (ux != 0)
                    sum += (e.x - p1.x) / ux;
                if (uy != 0)
                    sum += (e.y - p1.y) / uy;
                r = 0.5 * sum;
                e = p1;
                carry = true;
                last = true;
            }
            draw = !draw;
            if (draw && !skip)
                dc.drawLine(current.x, current.y, e.x, e.y);
            current = e;
            // The step count is also capped at a million per segment.
            if (last || k > 1000000)
                break;
        }
    }
    dc.restore();
}
