#include "common/ui/DesignSize.h"

#include "common/ui/TitleWidth.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace DesignSize {

namespace {

class Keeper : public QObject
{
public:
    Keeper(QWidget *window, QSize design, bool fixed)
        : QObject(window), m_window(window), m_design(design), m_fixed(fixed)
    {
        window->installEventFilter(this);
    }

    void Apply()
    {
        QWidget &w = *m_window;
        QLayout *layout = w.layout();
        const QSize size = layout ? m_design.expandedTo(layout->totalMinimumSize()) : m_design;
        if (size == m_set)
            return;
        m_set = size;
        if (m_fixed)
            w.setFixedSize(size);
        else
            w.setMinimumSize(size);
        // The title's width counts on top of the window's own; a window the
        // user sizes is besides held within its screen's work area, its
        // least size cut to the room the area has for it (ScreenFit::Keep).
        TitleWidth::Keep(&w, !m_fixed);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show))
            Apply();
        return false;
    }

private:
    QPointer<QWidget> m_window;
    QSize m_design;
    bool m_fixed;
    QSize m_set;
};

} // namespace

void Keep(QWidget *window, QSize design)
{
    if (!window)
        return;
    (new Keeper(window, design, true))->Apply();
}

void KeepLeast(QWidget *window, QSize design)
{
    if (!window)
        return;
    (new Keeper(window, design, false))->Apply();
}

QHBoxLayout *CentredButtons(std::initializer_list<QPushButton *> buttons, int spacing)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(spacing);
    row->addStretch(1);
    for (QPushButton *b : buttons) {
        b->setMinimumSize(75, 25);
        row->addWidget(b);
    }
    row->addStretch(1);
    return row;
}

} // namespace DesignSize
