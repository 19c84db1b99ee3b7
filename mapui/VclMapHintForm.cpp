/*
 * Builds the hint window as a frameless, top-most tool-tip widget whose only child is a centred,
 * bold, black-on-cream framed label that fills it with no margins.
 */
#include "mapui/VclMapHintForm.h"

#include <QLabel>
#include <QVBoxLayout>

TVclMapHintForm::TVclMapHintForm(QWidget *owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("VclMapHintForm"));
    resize(131, 19);
    Panel1 = new QLabel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Panel1->setLineWidth(1);
    Panel1->setAlignment(Qt::AlignCenter);
    // Without auto-fill, the label would not paint the palette's Window colour behind its text.
    Panel1->setAutoFillBackground(true);
    QPalette p = Panel1->palette();
    p.setColor(QPalette::Window, QColor(0xff, 0xff, 0xe1)); // the system's cream hint colour
    p.setColor(QPalette::WindowText, Qt::black);
    Panel1->setPalette(p);
    QFont f = Panel1->font();
    f.setBold(true);
    Panel1->setFont(f);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel1);
}
