#pragma once
// The map surface of the own-engine panel.
//
// TMapBitmap shows the map: it paints through the GDI map view, binding the
// view to its size on the first paint, and keeps its previous picture while
// a build has drawn fewer than 5 layers. What the user is doing with the
// mouse (a rubber-band rectangle or line, a hint box) is an overlay that the
// paint event draws over the map, so removing it is a plain repaint.
//
// TMapPanel owns the view and hosts the bitmap between two scroll bars. It
// turns the bitmap's mouse events and the bars' moves into its own events,
// rebinds the view's output on every resize, and lets its owner move the
// bars without hearing its own scroll event.

#include "libwin/MapInterfaceWindowsNT.h"

#include <QFrame>
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

class QScrollBar;

class TMapBitmap : public QWidget
{
    Q_OBJECT

public:
    explicit TMapBitmap(QWidget *owner = nullptr);
    ~TMapBitmap() override;

    void SetMapInterface(MapInterfaceWindowsNT *view);
    MapInterfaceWindowsNT *GetMapInterface() const { return m_view; }
    bool IsBound() const { return m_bound; }
    // What the view calls (from any thread) to ask this control for a paint.
    MapInterfaceWindowsNT::InvalidateHandler InvalidateHandler();

    // Paints the map (not the overlay) into an image of the control's size.
    QImage CopyBitmap();
    // Composes the map picture as the paint event does, without overlay.
    void PaintMap(QPainter &dc);

    // Overlay shapes, in the control's pixels; an empty rectangle or a null
    // line removes the shape.
    void SetRubberRect(const QRect &rect);
    void SetRubberLine(const QLine &line);
    void ClearRubber();
    QRect RubberRect() const { return m_rubberRect; }
    QLine RubberLine() const { return m_rubberLine; }
    // A framed hint box above and to the right of (x, y); an empty text
    // removes it.
    void DisplayHint(int x, int y, const QString &text);
    QString HintText() const { return m_hint; }
    // The face rectangle of a hint box of this text at (x, y).
    QRect HintFace(int x, int y, const QString &text) const;

    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int, int)> OnMouseDown;
    std::function<void(Qt::KeyboardModifiers, int, int)> OnMouseMove;
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int, int)> OnMouseUp;
    // The mouse has left the control.
    std::function<void()> OnMouseLeave;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void Bind();

    MapInterfaceWindowsNT *m_view = nullptr;
    bool m_bound = false;
    QImage m_picture; // the last picture shown (kept while a build starts)
    QRect m_rubberRect;
    QLine m_rubberLine;
    QString m_hint;
    QPoint m_hintAt;
};

class TMapPanel : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kRange = 10000000;

    explicit TMapPanel(QWidget *owner = nullptr);
    ~TMapPanel() override;

    // Every surface makes its view here; tests install a creator that makes
    // a view whose drawing they can hold.
    using ViewCreator = std::function<std::unique_ptr<MapInterfaceWindowsNT>()>;
    static ViewCreator SetViewCreator(ViewCreator creator);

    MapInterfaceWindowsNT *GetMapInterface() const { return m_view.get(); }
    TMapBitmap *MapBitmap() const { return m_bitmap; }
    QScrollBar *HorzBar() const { return m_horz; }
    QScrollBar *VertBar() const { return m_vert; }

    void SetCenterX(int x);
    void SetCenterY(int y);
    int GetCenterX() const;
    int GetCenterY() const;
    bool PGetVisible() const { return isVisible(); }
    void PSetVisible(bool on);
    void SetVisibleBars(bool on) { m_visibleBars = on; }
    bool GetVisibleBars() const { return m_visibleBars; }
    void SetScrollBarChange(int n);

    std::function<void(QObject *sender, int x, int y)> OnMapScroll;
    std::function<void(QObject *sender, Qt::MouseButton, Qt::KeyboardModifiers, int, int)> OnMapClick;
    std::function<void(QObject *sender, Qt::KeyboardModifiers, int, int)> OnMapMove;
    std::function<void(QObject *sender, Qt::MouseButton, Qt::KeyboardModifiers, int, int)> OnMapUp;
    // The mouse has left the map.
    std::function<void(QObject *sender)> OnMapLeave;
    // After the view has been bound to a new size of the bitmap.
    std::function<void()> OnMapResize;

    // A map of some use inside the margins and, when shown, the scroll bars.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void OnScrollMapPanel();
    void OnResizeMapPanel();

    bool m_visibleBars = true;
    TMapBitmap *m_bitmap;
    std::unique_ptr<MapInterfaceWindowsNT> m_view;
    int m_margin = 10;
    QScrollBar *m_horz;
    QScrollBar *m_vert;
    bool m_updating = false;
};
