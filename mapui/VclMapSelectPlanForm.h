#pragma once
// A modal chooser of one name out of a list: the detailed plans under the
// map centre, or the map texts a search found. The owner sets the names
// (SetPlans), and for map texts their character set (SetCharset), runs the
// dialog and reads `selectedIndex` after a result of 1.

#include "libwin/MapDefs.h"

#include <QDialog>

class QGroupBox;
class QListWidget;
class QPushButton;

class TVclMapSelectPlanForm : public QDialog
{
    Q_OBJECT

public:
    explicit TVclMapSelectPlanForm(QWidget *owner = nullptr);

    MapList<MapText> names;
    int selectedIndex = 0;
    int charset = 0;

    void SetPlans(const MapList<MapText> &plans);
    void SetCharset(int value);
    void FormActivate();
    void OkButtonClick();
    void ListBoxDblClick();

    QPushButton *OkButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QListWidget *ListBox = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};
