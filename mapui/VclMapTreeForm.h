#pragma once
// The tree of maps below the main map. Each node names one map (its title
// shown, its file name kept in `nodeNames`); choosing a node opens that map
// with the chain of maps above it as its parents, so going up again works.
// The tree is built once per main map: showing it again for the same main
// map (in any letter case) keeps it as it was.
//
// Child links are followed without a depth limit, but never into a map that
// is already on the way from the root: a plan set whose links lead back to
// an ancestor shows that ancestor once more as a leaf and stops there.

#include "libwin/MapDefs.h"

#include <QDialog>

class MapManager;
class QGroupBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TVclMapTreeForm : public QDialog
{
    Q_OBJECT

public:
    explicit TVclMapTreeForm(QWidget *owner = nullptr);

    MapManager *mapManager = nullptr; // set by the owner before every showing
    MapList<MapText> nodeNames;       // one entry per node; a node's data is its index here
    MapList<MapText> chosenPath;      // root map first, chosen map last
    MapText builtFor;

    void FormActivate();
    void AddChildMaps(const MapText &name, QTreeWidgetItem *node);
    void MapTreeDblClick();
    void CloseButtonClick();

    QPushButton *CloseButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QTreeWidget *MapTree = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QTreeWidgetItem *NewNode(const MapText &name);
    MapText NodeName(const QTreeWidgetItem *node) const;
    MapList<MapText> m_onPath; // the maps from the root down to the one being expanded
};
