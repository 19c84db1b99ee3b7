#include "mapui/VclMapFrameControlBarBase.h"

#include <QIcon>
#include <QResizeEvent>
#include <QToolButton>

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
    FreeButtons();
}

void TVclMapFrameControlBarBase::FreeButtons()
{
    for (QToolButton *b : m_buttons)
        delete b;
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
        b->setGeometry(x, 0, m_minWidth, m_minHeight);
        x += m_minWidth;
        b->setIcon(MapControlBarGlyph(v));
        b->setIconSize(QSize(21, 21));
        b->setAutoRaise(true);
        b->setCheckable(true);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, [this, b] { ButtonClick(b); });
        m_buttons.push_back(b);
    }
    SetSize(width(), height());
}

void TVclMapFrameControlBarBase::Down(TMapControlBarBtn value, bool down)
{
    for (int i = 0; i < ButtonNum(); ++i)
        if (m_values.at(i) == value)
            m_buttons[size_t(i)]->setChecked(down);
}

bool TVclMapFrameControlBarBase::Down(TMapControlBarBtn value) const
{
    const qsizetype i = m_values.indexOf(value);
    return i >= 0 && m_buttons[size_t(i)]->isChecked();
}

void TVclMapFrameControlBarBase::ButtonClick(QToolButton *sender)
{
    int i = 0;
    while (i < ButtonNum() && m_buttons[size_t(i)] != sender)
        ++i;
    if (i == ButtonNum())
        return;
    const TMapControlBarBtn v = m_values.at(i);
    // The click toggled the button; the others than the latching ones
    // spring back.
    if (!m_latching.Contains(v))
        Down(v, !sender->isChecked());
    ButtonPressed(v);
}

void TVclMapFrameControlBarBase::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    SetSize(event->size().width(), event->size().height());
}

void TVclMapFrameControlBarBase::SetSize(int width, int height)
{
    if (width > this->width())
        resize(width, this->height());
    int k = 0;
    for (QToolButton *b : m_buttons)
        if (!b->isHidden())
            ++k;
    k = std::max(k, 1);
    if (m_align == TMapControlBar::alLeft || m_align == TMapControlBar::alRight) {
        int top = 0;
        for (QToolButton *b : m_buttons) {
            if (b->isHidden())
                continue;
            b->setGeometry(0, top, this->width(), m_extent);
            top += m_extent + 2;
        }
        return;
    }
    width = std::max(width, k * m_minWidth);
    m_extent = width / k;
    const int m = k * m_extent;
    if (m_align == TMapControlBar::alNone)
        width = m;
    TMapBarCellWidths widths(k, m_extent, width - m);
    int x = 0;
    for (QToolButton *b : m_buttons) {
        if (b->isHidden()) {
            b->setGeometry(this->width() + 1, 0, m_extent, this->height());
            continue;
        }
        const int w = widths.Next();
        b->setGeometry(x, 0, w, this->height());
        x += w;
    }
    (void)height; // the height sets no minimum
}
