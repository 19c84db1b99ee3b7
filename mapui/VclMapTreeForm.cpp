/*
 * Builds the map tree dialog and turns a chosen node into an opened map path. Each showing calls
 * FormActivate, which rebuilds the tree only when the main map's name has changed, ignoring letter
 * case. The rebuild walks child links recursively through AddChildMaps, using m_onPath as a guard
 * against cycles. Every node stores an index into nodeNames, and NodeName reads that index back. A
 * double-click or OK collects the names from the chosen node up to the root into chosenPath and
 * hands them to the map manager.
 */
#include "mapui/VclMapTreeForm.h"

#include "common/Translator.h"
#include "common/ui/DialogFocus.h"
#include "common/ui/ScreenFit.h"
#include "common/ui/TitleWidth.h"
#include "libwin/MapManager.h"
#include "platform/CodePage.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TVclMapTreeForm::TVclMapTreeForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("VclMapTreeForm"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(Translate(QStringLiteral("Libmap*VclMapTreeForm*Caption"), QStringLiteral("Drzewo map")));
    resize(281, 327);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    MapTree = new QTreeWidget(GroupBox1);
    MapTree->setObjectName(QStringLiteral("MapTree"));
    MapTree->setHeaderHidden(true);
    MapTree->setIndentation(19);
    MapTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    (new QVBoxLayout(GroupBox1))->addWidget(MapTree);

    CloseButton =
        new QPushButton(Translate(QStringLiteral("Libmap*VclMapTreeForm*CloseButton*Caption"), QStringLiteral("OK")), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setDefault(true);
    CancelButton = new QPushButton(
        Translate(QStringLiteral("Libmap*VclMapTreeForm*CancelButton*Caption"), QStringLiteral("Anuluj")), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CloseButton);
    buttons->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addLayout(buttons);

    connect(CloseButton, &QPushButton::clicked, this, &TVclMapTreeForm::CloseButtonClick);
    // Cancel ends with result 2, while a choice or OK ends with 1, so the owner can tell the two
    // apart.
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(2); });
    connect(MapTree, &QTreeWidget::itemDoubleClicked, this, [this] { MapTreeDblClick(); });
    DialogFocus::ResetOnEveryShowing(this, MapTree, CloseButton);
    TitleWidth::Keep(this);
    // Centred on the screen, its frame in the work area, at every opening.
    ScreenFit::CentreAtEveryShowing(this);
}

void TVclMapTreeForm::showEvent(QShowEvent *event)
{
    // FormActivate runs before the base showEvent, so the tree is already up to date when the
    // dialog appears.
    FormActivate();
    QDialog::showEvent(event);
}

QTreeWidgetItem *TVclMapTreeForm::NewNode(const MapText &name)
{
    nodeNames.push_back(name);
    auto *node = new QTreeWidgetItem;
    node->setText(0, CodePage::fromCp1250(mapManager->GetMapTitle(name).c_str()));
    // The item stores its index in nodeNames rather than the name itself; for example, the third
    // node created stores 2.
    node->setData(0, Qt::UserRole, int(nodeNames.size()) - 1);
    return node;
}

MapText TVclMapTreeForm::NodeName(const QTreeWidgetItem *node) const
{
    const int index = node->data(0, Qt::UserRole).toInt();
    // An index outside nodeNames yields an empty name instead of an out-of-range read.
    if (index < 0 || index >= int(nodeNames.size()))
        return MapText();
    return *MapListAdvance(nodeNames.begin(), index);
}

void TVclMapTreeForm::FormActivate()
{
    if (!mapManager)
        return;
    const MapText main = mapManager->GetMainMap();
    if (!MapStrDiffNoCase(main.c_str(), builtFor.c_str()))
        return;
    // The tree, nodeNames and chosenPath are cleared together, so node indexes restart at 0 and
    // match only the new items.
    MapTree->clear();
    chosenPath.clear();
    nodeNames.clear();
    QTreeWidgetItem *root = NewNode(main);
    MapTree->addTopLevelItem(root);
    m_onPath.clear();
    AddChildMaps(main, root);
    // Sorting moves items but not their stored indexes, so NodeName still finds each item's own
    // name.
    MapTree->sortItems(0, Qt::AscendingOrder);
    builtFor = main;
}

void TVclMapTreeForm::AddChildMaps(const MapText &name, QTreeWidgetItem *node)
{
    // A map already on the way down from the root is not opened again: its
    // node stays a leaf, which ends a cycle of child links.
    for (const MapText &above : m_onPath)
        if (!MapStrDiffNoCase(above.c_str(), name.c_str()))
            return;
    m_onPath.push_back(name);
    MapList<MapText> children;
    mapManager->GetChildMapNames(children, name);
    for (const MapText &child : children) {
        QTreeWidgetItem *childNode = NewNode(child);
        node->addChild(childNode);
        AddChildMaps(child, childNode);
    }
    // Popping here means only ancestors block a map; the same map can still appear again in a
    // sibling branch.
    m_onPath.pop_back();
}

void TVclMapTreeForm::MapTreeDblClick()
{
    QTreeWidgetItem *selected = MapTree->currentItem();
    // The current item may be set while unselected; only a selected item counts as a choice.
    if (!selected || !selected->isSelected())
        return;
    chosenPath.clear();
    for (QTreeWidgetItem *n = selected; n; n = n->parent())
        chosenPath.push_front(NodeName(n));
    if (mapManager)
        mapManager->OpenMapPath(chosenPath);
    done(1);
}

void TVclMapTreeForm::CloseButtonClick()
{
    // With nothing chosen, OK just closes.
    MapTreeDblClick();
    // After a choice, MapTreeDblClick's done(1) has already hidden the dialog, so this check keeps
    // done from being called a second time.
    if (isVisible())
        done(1);
}
