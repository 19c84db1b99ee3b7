#pragma once
// An item of a menu found as a user finds it: by its caption.
#include <QAction>
#include <QMenu>
#include <QString>

namespace MenuItems {

// The first item of menu whose caption is caption; nullptr when none is.
inline QAction *Captioned(const QMenu *menu, const QString &caption)
{
    for (QAction *a : menu->actions())
        if (a->text() == caption)
            return a;
    return nullptr;
}

} // namespace MenuItems
