/*
 * Builds one checkable tool button per requested TMapControlBarBtn and keeps the buttons and their
 * values in two lists indexed alike, so index i in one names the same button in the other.
 * SetButtons rebuilds both lists. SetAlign and every resize call SetSize, which places the visible
 * buttons side by side or stacks them down a side. A click goes through ButtonClick, which springs
 * a non-latching button back before ButtonPressed gets its value.
 */
#include "mapui/VclMapFrameControlBarBase.h"

#include <QIcon>
#include <QResizeEvent>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

TVclMapFrameControlBarBase::TVclMapFrameControlBarBase(QWidget *owner)
    : QFrame(owner)
{
    setFrameShape(QFrame::NoFrame);
    setLineWidth(0);
    setAutoFillBackground(true);
    setFixedHeight(25);
}

TVclMapFrameControlBarBase::~TVclMapFrameControlBarBase()
{
    // The buttons are deleted here, before QFrame's destructor runs, and the value list is emptied
    // with them.
    FreeButtons();
}

void TVclMapFrameControlBarBase::FreeButtons()
{
    for (QToolButton *b : m_buttons)
        delete b;
    // m_values is cleared together with m_buttons so that the two lists stay the same length and
    // Down and ButtonClick find matching indexes.
    m_buttons.clear();
    m_values.clear();
}

void TVclMapFrameControlBarBase::SetButtons(const QList<TMapControlBarBtn> &values)
{
    FreeButtons();
    int x = 0;
    for (TMapControlBarBtn v : values) {
        m_present << v;
        m_values.append(v);
        auto *b = new QToolButton(this);
        b->setVisible(true);
        b->setEnabled(true);
        // A first placement, one after another at the minimum width; SetSize below lays the
        // buttons out again for the bar's real size and alignment.
        b->setGeometry(x, 0, m_minWidth, m_minHeight);
        x += m_minWidth;
        b->setIcon(MapControlBarGlyph(v));
        b->setIconSize(QSize(21, 21));
        b->setAutoRaise(true);
        b->setCheckable(true);
        b->setFocusPolicy(Qt::NoFocus);
        // The lambda holds the button itself, and ButtonClick looks up its index from it, so no
        // index has to be stored with the connection.
        connect(b, &QToolButton::clicked, this, [this, b] { ButtonClick(b); });
        m_buttons.push_back(b);
    }
    SetSize(width(), height());
}

void TVclMapFrameControlBarBase::Down(TMapControlBarBtn value, bool down)
{
    // Every button carrying the value is set, so a value listed twice keeps all its buttons alike.
    for (int i = 0; i < ButtonNum(); ++i)
        if (m_values.at(i) == value)
            m_buttons[size_t(i)]->setChecked(down);
}

bool TVclMapFrameControlBarBase::Down(TMapControlBarBtn value) const
{
    // Only the first button with the value is asked; an absent value answers false.
    const qsizetype i = m_values.indexOf(value);
    return i >= 0 && m_buttons[size_t(i)]->isChecked();
}

void TVclMapFrameControlBarBase::ButtonClick(QToolButton *sender)
{
    int i = 0;
    while (i < ButtonNum() && m_buttons[size_t(i)] != sender)
        ++i;
    // A sender that is not among the current buttons ends the click with no effect.
    if (i == ButtonNum())
        return;
    const TMapControlBarBtn v = m_values.at(i);
    // The click toggled the button; the others than the latching ones
    // spring back.
    if (!m_latching.Contains(v))
        Down(v, !sender->isChecked());
    ButtonPressed(v);
}

int TVclMapFrameControlBarBase::VisibleButtons() const
{
    return int(std::count_if(m_buttons.begin(), m_buttons.end(), [](QToolButton *b) { return !b->isHidden(); }));
}

QSize TVclMapFrameControlBarBase::minimumSizeHint() const
{
    const int k = VisibleButtons();
    const int button = TMapControlBar::ButtonSize;
    if (m_align == TMapControlBar::alLeft || m_align == TMapControlBar::alRight)
        return QSize(button, k > 0 ? k * button + (k - 1) * 2 : 0);
    return QSize(k * button, button);
}

void TVclMapFrameControlBarBase::SetAlign(int align)
{
    m_align = align;
    // Along the top or the bottom the bar is a button high; on a side it is
    // a button wide and its buttons stack at their own size, not at the
    // length the last layout along the bar gave them.
    const int button = TMapControlBar::ButtonSize;
    if (align == TMapControlBar::alLeft || align == TMapControlBar::alRight) {
        // On a side SetSize stacks the buttons m_extent high, so it is reset here to one button.
        m_extent = button;
        setMinimumSize(button, 0);
        setMaximumSize(button, QWIDGETSIZE_MAX);
    } else {
        setMinimumSize(0, button);
        setMaximumSize(QWIDGETSIZE_MAX, button);
    }
    // Makes the owning layout read the new minimum size hint.
    updateGeometry();
    SetSize(width(), height());
}

void TVclMapFrameControlBarBase::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    SetSize(event->size().width(), event->size().height());
}

void TVclMapFrameControlBarBase::SetSize(int width, int height)
{
    // The bar is widened to a larger width but never narrowed here.
    if (width > this->width())
        resize(width, this->height());
    // At least one, so the division by k below never divides by zero when every button is hidden.
    const int k = std::max(VisibleButtons(), 1);
    if (m_align == TMapControlBar::alLeft || m_align == TMapControlBar::alRight) {
        int top = 0;
        for (QToolButton *b : m_buttons) {
            if (b->isHidden())
                continue;
            // A stacked button takes the bar's full width; each next one starts m_extent + 2
            // lower.
            b->setGeometry(0, top, this->width(), m_extent);
            top += m_extent + 2;
        }
        return;
    }
    width = std::max(width, k * m_minWidth);
    // Example: width 100 and 3 visible buttons give m_extent 33 and m 99; the leftover 1 pixel
    // goes to TMapBarCellWidths with the count and the extent.
    m_extent = width / k;
    const int m = k * m_extent;
    // Undocked, the leftover is dropped, so the cells come out of equal width.
    if (m_align == TMapControlBar::alNone)
        width = m;
    TMapBarCellWidths widths(k, m_extent, width - m);
    int x = 0;
    for (QToolButton *b : m_buttons) {
        if (b->isHidden()) {
            // A hidden button is parked just past the right edge, where it takes no cell.
            b->setGeometry(this->width() + 1, 0, m_extent, this->height());
            continue;
        }
        const int w = widths.Next();
        b->setGeometry(x, 0, w, this->height());
        x += w;
    }
    (void)height; // the height sets no minimum
}
