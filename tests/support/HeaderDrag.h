#pragma once
// A user's drag of a header section's border, as the header receives it:
// a press on the section's right edge, two moves with the button held and
// a release; and a double click on the border. The header is to be shown
// and laid out.
#include <QHeaderView>
#include <QPoint>
#include <QTest>

namespace HeaderDrag {

// Drags the right edge of the section at visual index section until the
// section is width pixels wide.
inline void DragSectionTo(QHeaderView *header, int section, int width)
{
    QWidget *viewport = header->viewport();
    const int y = viewport->height() / 2;
    const int edge = header->sectionViewportPosition(section) + header->sectionSize(section) - 1;
    const int delta = width - header->sectionSize(section);
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(edge, y));
    QTest::mouseMove(viewport, QPoint(edge + delta / 2, y));
    QTest::mouseMove(viewport, QPoint(edge + delta, y));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(edge + delta, y));
}

// Double-clicks the right edge of the section at visual index section as
// the platform hands a double click to the header: a press and a release,
// then a second press followed by the double click, and its release. A hand
// is never quite still: with jitter, the mouse moves that many pixels right
// with the button down after each press.
inline void DoubleClickBorder(QHeaderView *header, int section, int jitter = 0)
{
    QWidget *viewport = header->viewport();
    const QPoint edge(header->sectionViewportPosition(section) + header->sectionSize(section) - 1,
                      viewport->height() / 2);
    const QPoint moved = edge + QPoint(jitter, 0);
    QTest::mousePress(viewport, Qt::LeftButton, {}, edge);
    if (jitter != 0)
        QTest::mouseMove(viewport, moved);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, moved);
    QTest::mousePress(viewport, Qt::LeftButton, {}, moved);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, moved);
    if (jitter != 0)
        QTest::mouseMove(viewport, moved + QPoint(jitter, 0));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, moved + QPoint(jitter, 0));
}

} // namespace HeaderDrag
