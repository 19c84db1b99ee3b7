#pragma once
// A user's drag of a header section's border, as the header receives it:
// a press on the section's right edge, two moves with the button held and
// a release. The header is to be shown and laid out.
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

} // namespace HeaderDrag
