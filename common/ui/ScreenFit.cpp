#include "common/ui/ScreenFit.h"

#include "common/ui/TitleWidth.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace ScreenFit {

namespace {

// A scroll area as large as its contents wherever it is given the room.
class Scroller : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override
    {
        const QWidget *contents = widget();
        if (!contents)
            return QScrollArea::sizeHint();
        return Framed(contents->sizeHint().expandedTo(Least(*contents)));
    }

    QSize minimumSizeHint() const override
    {
        const QWidget *contents = widget();
        if (!contents)
            return QScrollArea::minimumSizeHint();
        return Framed(Least(*contents));
    }

protected:
    // The contents' needs changed (a text, a row added): the window's layout
    // asks for the area's hints anew.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }

private:
    static QSize Least(const QWidget &contents)
    {
        return contents.minimumSizeHint().expandedTo(contents.minimumSize());
    }

    QSize Framed(QSize size) const
    {
        const int frame = 2 * frameWidth();
        return size + QSize(frame, frame);
    }
};

QMargins HandleFrame(const QWidget &window)
{
    const QWindow *handle = window.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

} // namespace

QRect Area(const QWidget &window)
{
    const QScreen *screen = window.screen();
    // Qt centres a dialog that is not on the screen yet (and not placed by
    // its code) over its parent window, or without one on the screen of the
    // mouse pointer.
    const QWindow *shown = window.windowHandle();
    if ((!shown || !shown->isVisible()) && !window.testAttribute(Qt::WA_Moved)
        && qobject_cast<const QDialog *>(&window)) {
        if (const QWidget *parent = window.parentWidget())
            screen = parent->window()->screen();
        else if (QGuiApplication::primaryScreen() && QGuiApplication::primaryScreen()->virtualSiblings().size() > 1)
            if (const QScreen *pointer = QGuiApplication::screenAt(QCursor::pos()))
                screen = pointer;
    }
    return screen ? screen->availableGeometry() : QRect();
}

QMargins Frame(const QWidget &window)
{
    if (!window.isWindow() || window.windowFlags().testFlag(Qt::FramelessWindowHint))
        return QMargins();
    // The window's own, once the window system has framed it; a window shown
    // without one (no window manager) has none.
    const QMargins own = HandleFrame(window);
    if (!own.isNull())
        return own;
    if (const QWindow *handle = window.windowHandle(); handle && handle->isExposed())
        return QMargins();
    // As the program's other framed windows have it.
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        if (other == &window || !other->isVisible() || other->windowFlags().testFlag(Qt::FramelessWindowHint))
            continue;
        const QMargins seen = HandleFrame(*other);
        if (!seen.isNull())
            return seen;
    }
    // A title bar as high as its font needs and a thin border.
    const QFontMetrics title(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    const int bar = std::max(window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window), title.height());
    constexpr int kBorder = 4;
    return QMargins(kBorder, bar + 2 * kBorder, kBorder, kBorder);
}

QSize Room(const QWidget &window)
{
    const QRect area = Area(window);
    if (area.isEmpty())
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return area.size().shrunkBy(Frame(window)).expandedTo(QSize(1, 1));
}

void Keep(QWidget *window)
{
    TitleWidth::Keep(window, true);
}

QScrollArea *Scrolled(QWidget *contents, QWidget *parent)
{
    auto *area = new Scroller(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    // The background of the page the area sits on, not a view's.
    area->setBackgroundRole(QPalette::Window);
    area->viewport()->setAutoFillBackground(false);
    contents->setAutoFillBackground(false);
    area->setWidget(contents);
    contents->installEventFilter(area);
    return area;
}

} // namespace ScreenFit
