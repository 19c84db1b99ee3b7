#pragma once
// Chooser of one object or one group, used to add rows to the vehicle
// table. Two tabs, each a two-column grid of names (column 0 is the narrow
// fixed column, the names stand in column 1) with a search edit above it.
//
// Rows are counted as in the grid they stand for: row 0 is the header, data
// row r shows entry r - 1 of the id list kept by Fill. The grid widgets show
// the header as their horizontal header, so data row r is widget row r - 1.

#include "common/ui/LibDialog.h"
#include "records/CSObjectData.h"

#include <QList>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QWidget;

class TChooseObjForm : public LibDialog
{
public:
    // The tab chosen last: by the tabs, a search or a double click.
    enum Tab { ObjectsTab = 1, GroupsTab = 2 };

    explicit TChooseObjForm(QWidget *owner = nullptr);

    // Writes both headers and one row per id into each grid (at least one
    // data row, empty when the list is); names come from the object map and
    // from the global group dictionary.
    void Fill(const CSObjectData::ObjectMap &objects, const QList<int> &objectIds, const QList<int32_t> &groupIds);

    // Id of the current data row of each grid; -1 when the list is empty or
    // no data row is current.
    int GetSelectedObjectId() const;
    int GetSelectedGroupId() const;
    int ChosenTab() const { return m_chosenTab; }

    // Current row in grid terms (0 header, 1 first data row), -1 for none,
    // and the number of rows including the header.
    static int GridRow(const QTableWidget *grid);
    static int GridRowCount(const QTableWidget *grid);

    // Event handlers.
    void ObjStringGridDblClick();
    void GroupStringGridDblClick();
    void PageControlChange();
    void FormActivate();
    void TextEditChange();
    void Edit1Change();

    QPushButton *OkButton;
    QPushButton *CancelButton;
    QTabWidget *PageControl;
    QWidget *ObjTabSheet;
    QLabel *Find2Label;
    QLineEdit *TextEdit;
    QTableWidget *ObjStringGrid;
    QWidget *GroupTabSheet;
    QLabel *Find1Label;
    QLineEdit *Edit1;
    QTableWidget *GroupStringGrid;

protected:
    void showEvent(QShowEvent *event) override;

private:
    static void FillGrid(QTableWidget *grid, const QStringList &names);
    static int SelectedId(const QTableWidget *grid, const std::vector<int> &ids);

    std::vector<int> m_objectIds;
    std::vector<int> m_groupIds;
    int m_chosenTab = ObjectsTab;
};

// The chooser created at start-up (the table's add command makes its own).
extern TChooseObjForm *ChooseObjForm;
