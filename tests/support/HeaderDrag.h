#pragma once
// A user's drag of a header section's border, as the header receives it:
// a press on the section's right edge, two moves with the button held and
// a release; and a double click on that edge. The header is to be shown and
// laid out. Sections are named by their logical index (which is the visual
// one where the user has moved none).
#include <QHeaderView>
#include <QPoint>
#include <QTest>

namespace HeaderDrag {

// Drags the right edge of the section until it is width pixels wide.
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

// A user's double click on the right edge of the section: a click, then
// the double click and its release, as the header receives them.
inline void DoubleClickBorder(QHeaderView *header, int section)
{
    QWidget *viewport = header->viewport();
    const QPoint edge(header->sectionViewportPosition(section) + header->sectionSize(section) - 1,
                      viewport->height() / 2);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, edge);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, edge);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, edge);
}

} // namespace HeaderDrag
