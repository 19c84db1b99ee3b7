#pragma once
// An item of a menu found as a user finds it: by its caption; and a popup
// opened and an item chosen as a user does it, with the mouse.
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTest>

namespace MenuItems {

// The first item of menu whose caption is caption; nullptr when none is.
inline QAction *Captioned(const QMenu *menu, const QString &caption)
{
    for (QAction *a : menu->actions())
        if (a->text() == caption)
            return a;
    return nullptr;
}

// A right click on a cell of a row of a view's model, as the window system
// gives it: the press and release, then the context menu event.
inline void RightClickRow(QAbstractItemView *view, int modelRow, int column = 1)
{
    const QModelIndex index = view->model()->index(modelRow, column);
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    QTest::mousePress(view->viewport(), Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(view->viewport(), Qt::RightButton, Qt::NoModifier, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
}

// An item of an open popup clicked with the mouse (a disabled one does
// nothing, as for the user); the popup is closed afterwards. False when the
// popup is not open.
inline bool ClickItem(QMenu *menu, QAction *item)
{
    if (!menu->isVisible() || !item)
        return false;
    // The item may close the window the popup belongs to.
    const QPointer<QMenu> open(menu);
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(item).center());
    if (open)
        open->close();
    return true;
}

// The item of an open popup with that caption, clicked; false when the
// popup is not open or has no such item.
inline bool Choose(QMenu *menu, const QString &caption)
{
    return ClickItem(menu, Captioned(menu, caption));
}

} // namespace MenuItems
