#include "mapui/VclMapPanel.h"

#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>

#include <utility>

// ---------------------------------------------------------------- TMapBitmap

TMapBitmap::TMapBitmap(QWidget *owner) : QWidget(owner)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

TMapBitmap::~TMapBitmap() = default;

void TMapBitmap::SetMapInterface(MapInterfaceWindowsNT *view)
{
    m_view = view;
    m_bound = false;
}

void TMapBitmap::Bind()
{
    if (!m_view || m_bound)
        return;
    // The drawing thread asks for a repaint through a queued call, so it
    // never paints or waits itself.
    const MapRect client{0, 0, std::max(1, width()), std::max(1, height())};
    if (!m_view->IsInitialised())
        m_view->Init(client, InvalidateHandler());
    m_view->SetOutput(client);
    m_bound = true;
}

void TMapBitmap::PaintMap(QPainter &dc)
{
    if (!m_view)
        return;
    Bind();
    // While a build has drawn fewer than 5 layers the previous picture stays,
    // with its run-time layers, which the view draws only between builds.
    // A drag shows no run-time layers: the view's last whole picture then
    // follows the mouse also while a build starts.
    const bool dragged = !(m_view->screen_info.drag_offset == MapPoint(0, 0));
    if (!(m_view->IsDrawThreadRunning() && m_view->GetLayersDrawn() < 5) || dragged || m_picture.size() != size()) {
        QImage picture(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
        picture.fill(palette().color(QPalette::Button));
        QPainter p(&picture);
        m_view->Paint(p);
        p.end();
        m_picture = picture;
    }
    dc.drawImage(QPoint(0, 0), m_picture);
}

MapInterfaceWindowsNT::InvalidateHandler TMapBitmap::InvalidateHandler()
{
    // Called from the drawing thread: only posts. The call carries nothing
    // of ours across threads (Qt drops it if the window goes first).
    QPointer<TMapBitmap> self(this);
    return [self] {
        if (self)
            QMetaObject::invokeMethod(self.data(), "update", Qt::QueuedConnection);
    };
}

QImage TMapBitmap::CopyBitmap()
{
    QImage image(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    image.fill(Qt::white);
    if (m_view) {
        Bind();
        QPainter p(&image);
        m_view->Paint(p);
    }
    return image;
}

QRect TMapBitmap::HintFace(int x, int y, const QString &text) const
{
    const QSize s = fontMetrics().size(Qt::TextSingleLine, text);
    return QRect(QPoint(x + 6, y - s.height() - 6), QPoint(x + s.width() + 8 - 1, y - 4 - 1));
}

void TMapBitmap::paintEvent(QPaintEvent *)
{
    QPainter dc(this);
    if (!m_view)
        return;
    PaintMap(dc);
    if (!m_rubberRect.isNull() || !m_rubberLine.isNull()) {
        dc.save();
        dc.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        dc.setPen(QPen(Qt::white, 3, Qt::DotLine));
        dc.setBrush(Qt::NoBrush);
        if (!m_rubberRect.isNull())
            dc.drawRect(m_rubberRect.normalized());
        if (!m_rubberLine.isNull())
            dc.drawLine(m_rubberLine);
        dc.restore();
    }
    if (!m_hint.isEmpty()) {
        const int x = m_hintAt.x(), y = m_hintAt.y();
        const QSize s = fontMetrics().size(Qt::TextSingleLine, m_hint);
        const int w = s.width(), h = s.height();
        dc.setPen(QPen(Qt::black, 1));
        dc.setBrush(Qt::black);
        dc.drawRect(QRect(QPoint(x + 8, y - h - 4), QPoint(x + w + 10 - 1, y - 1 - 1)));
        dc.setBrush(QColor(128, 128, 128));
        dc.drawRect(QRect(QPoint(x + 5, y - h - 7), QPoint(x + w + 7 - 1, y - 5 - 1)));
        dc.setBrush(QColor(255, 251, 240));
        dc.drawRect(HintFace(x, y, m_hint));
        dc.drawText(QRect(x + 6, y - h - 6, w + 2, h), Qt::AlignLeft | Qt::AlignTop, m_hint);
    }
}

void TMapBitmap::SetRubberRect(const QRect &rect)
{
    m_rubberRect = rect;
    update();
}

void TMapBitmap::SetRubberLine(const QLine &line)
{
    m_rubberLine = line;
    update();
}

void TMapBitmap::ClearRubber()
{
    m_rubberRect = QRect();
    m_rubberLine = QLine();
    update();
}

void TMapBitmap::DisplayHint(int x, int y, const QString &text)
{
    m_hint = text;
    m_hintAt = QPoint(x, y);
    update();
}

void TMapBitmap::mousePressEvent(QMouseEvent *e)
{
    if (OnMouseDown)
        OnMouseDown(e->button(), e->modifiers(), int(e->position().x()), int(e->position().y()));
}

void TMapBitmap::mouseMoveEvent(QMouseEvent *e)
{
    if (OnMouseMove)
        OnMouseMove(e->modifiers(), int(e->position().x()), int(e->position().y()));
}

void TMapBitmap::mouseReleaseEvent(QMouseEvent *e)
{
    if (OnMouseUp)
        OnMouseUp(e->button(), e->modifiers(), int(e->position().x()), int(e->position().y()));
}

void TMapBitmap::leaveEvent(QEvent *e)
{
    QWidget::leaveEvent(e);
    if (OnMouseLeave)
        OnMouseLeave();
}

// ---------------------------------------------------------------- TMapPanel

namespace {
TMapPanel::ViewCreator &ViewCreatorSlot()
{
    static TMapPanel::ViewCreator creator;
    return creator;
}

std::unique_ptr<MapInterfaceWindowsNT> NewView()
{
    return ViewCreatorSlot() ? ViewCreatorSlot()() : std::make_unique<MapInterfaceWindowsNT>();
}
} // namespace

TMapPanel::ViewCreator TMapPanel::SetViewCreator(ViewCreator creator)
{
    std::swap(creator, ViewCreatorSlot());
    return creator;
}

TMapPanel::TMapPanel(QWidget *owner) : QFrame(owner), m_view(NewView())
{
    m_bitmap = new TMapBitmap(this);
    // The view is bound at once, so that a map opened before the first
    // paint already has its screen; the first paint binds it to the
    // bitmap's real size.
    m_bitmap->resize(330, 250);
    m_view->Init(MapRect{0, 0, m_bitmap->width(), m_bitmap->height()}, m_bitmap->InvalidateHandler());
    m_bitmap->SetMapInterface(m_view.get());
    m_bitmap->OnMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
        if (OnMapClick)
            OnMapClick(m_bitmap, b, s, x, y);
    };
    m_bitmap->OnMouseMove = [this](Qt::KeyboardModifiers s, int x, int y) {
        if (OnMapMove)
            OnMapMove(m_bitmap, s, x, y);
    };
    m_bitmap->OnMouseUp = [this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
        if (OnMapUp)
            OnMapUp(m_bitmap, b, s, x, y);
    };
    m_bitmap->OnMouseLeave = [this] {
        if (OnMapLeave)
            OnMapLeave(m_bitmap);
    };
    m_horz = new QScrollBar(Qt::Horizontal, this);
    m_vert = new QScrollBar(Qt::Vertical, this);
    for (QScrollBar *bar : {m_horz, m_vert}) {
        bar->setFocusPolicy(Qt::NoFocus);
        bar->setRange(0, kRange);
        bar->setValue(kRange / 2);
        connect(bar, &QScrollBar::valueChanged, this, [this] { OnScrollMapPanel(); });
    }
    SetScrollBarChange(1);
    resize(350, 300);
}

TMapPanel::~TMapPanel()
{
    m_view->StopDrawThread();
    m_bitmap->SetMapInterface(nullptr);
}

void TMapPanel::SetCenterX(int x)
{
    m_updating = true;
    m_horz->setValue(x);
    m_updating = false;
}

void TMapPanel::SetCenterY(int y)
{
    m_updating = true;
    m_vert->setValue(y);
    m_updating = false;
}

int TMapPanel::GetCenterX() const
{
    return m_horz->value();
}

int TMapPanel::GetCenterY() const
{
    return m_vert->value();
}

void TMapPanel::PSetVisible(bool on)
{
    setVisible(on);
    m_horz->setVisible(on && m_visibleBars);
    m_vert->setVisible(on && m_visibleBars);
}

void TMapPanel::SetScrollBarChange(int n)
{
    for (QScrollBar *bar : {m_horz, m_vert}) {
        bar->setPageStep(n);
        bar->setSingleStep(int(n * 1.5));
    }
}

void TMapPanel::OnScrollMapPanel()
{
    if (OnMapScroll && !m_updating)
        OnMapScroll(this, m_horz->value(), m_vert->value());
}

QSize TMapPanel::minimumSizeHint() const
{
    // A strip of map across; down, a map that shows something: a vehicle's
    // marker (24 px) with as much map above and below it, where it stands
    // among its streets. A map lower than that is a stripe nobody reads.
    constexpr int kLeastMapWidth = 16;
    constexpr int kMarker = 24;
    constexpr int kLeastMapHeight = 3 * kMarker;
    if (!m_visibleBars)
        return QSize(10 + kLeastMapWidth, 10 + kLeastMapHeight);
    // As OnResizeMapPanel lays them out: the bars 2 pixels from the map.
    return QSize(2 * m_margin + m_vert->sizeHint().width() + 2 + kLeastMapWidth,
                 2 * m_margin + m_horz->sizeHint().height() + 2 + kLeastMapHeight);
}

void TMapPanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    OnResizeMapPanel();
}

void TMapPanel::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    OnResizeMapPanel();
}

void TMapPanel::OnResizeMapPanel()
{
    // The view holds still while the bitmap takes its new size; the rebuild
    // at that size (or the build stopped, when the view is not bound yet)
    // starts at the end of the pause.
    m_view->StopDisplay();
    const int w = width(), h = height(), m = m_margin;
    if (m_visibleBars) {
        const int hh = m_horz->sizeHint().height();
        const int vw = m_vert->sizeHint().width();
        m_horz->setGeometry(m, h - hh - m, std::max(0, w - 2 * m - vw - 2), hh);
        m_vert->setGeometry(w - m - vw, m, vw, std::max(0, h - 2 * m - hh - 2));
        m_bitmap->setGeometry(m_horz->x(), m_vert->y(), m_horz->width(), m_vert->height());
    } else {
        m_bitmap->setGeometry(5, 5, std::max(1, w - 10), std::max(1, h - 10));
    }
    m_horz->setVisible(m_visibleBars);
    m_vert->setVisible(m_visibleBars);
    if (m_view->IsInitialised())
        m_view->SetOutput(MapRect{0, 0, std::max(1, m_bitmap->width()), std::max(1, m_bitmap->height())});
    m_view->StartDisplay();
    if (OnMapResize)
        OnMapResize();
}
