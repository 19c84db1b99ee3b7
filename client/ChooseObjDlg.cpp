/*
 * Two-tab dialog for picking either an object or a group: each tab is a search line over a name
 * grid. Fill loads both grids together with id vectors whose order matches the rows, and
 * SelectedId turns the current row back into an id. Rows are handled in 1-based grid terms, and
 * rowName, makeCurrent, GridRow and GridRowCount convert to widget rows by subtracting or adding
 * one. Typing in a search line moves to the first name not below the text, and double-clicking
 * closes with result 1. m_chosenTab records which tab the last search, tab change or double click
 * concerned.
 */
#include "client/ChooseObjDlg.h"

#include "common/Translator.h"
#include "common/ui/DesignSize.h"
#include "platform/CodePage.h"
#include "records/DriverDatabase.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

TChooseObjForm *ChooseObjForm = nullptr;

namespace {

QString text(const char *key, const char *polish)
{
    return Translate(QStringLiteral("OrvelClient*ChooseObjForm*") + QLatin1String(key), QString::fromUtf8(polish));
}

QTableWidget *makeGrid(QWidget *parent, const char *name)
{
    // One name grid: whole-row single selection, no editing, no row numbers, a 12-pixel column 0
    // and a name column stretched to the remaining width.
    auto *g = new QTableWidget(parent);
    g->setObjectName(QLatin1String(name));
    g->setColumnCount(2);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->setVisible(false);
    g->verticalHeader()->setDefaultSectionSize(18);
    g->horizontalHeader()->setStretchLastSection(true);
    g->setColumnWidth(0, 12);
    return g;
}

// A page: "Szukaj:" and the search field above the grid, which fills the
// rest.
void layOutPage(QWidget *page, QLabel *label, QLineEdit *search, QTableWidget *grid)
{
    auto *layout = new QGridLayout(page);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->setVerticalSpacing(5);
    layout->addWidget(label, 0, 0);
    layout->addWidget(search, 0, 1);
    layout->addWidget(grid, 1, 0, 1, 2);
}

// Name of data row r (1-based) of a grid.
QString rowName(const QTableWidget *grid, int r)
{
    // Widget row r - 1; a row with no item, such as one past the end, reads as an empty name.
    const QTableWidgetItem *item = grid->item(r - 1, 1);
    return item ? item->text() : QString();
}

void makeCurrent(QTableWidget *grid, int r)
{
    // Makes column 1 of data row r (widget row r - 1) current and scrolls it into view.
    grid->setCurrentCell(r - 1, 1);
    grid->scrollToItem(grid->item(r - 1, 1));
}

} // namespace

TChooseObjForm::TChooseObjForm(QWidget *owner)
    : LibDialog(owner, QSize(354, 370), QString(), Placement::MainWindowCenter)
{
    setObjectName(QStringLiteral("ChooseObjForm"));
    setWindowTitle(text("Caption", "Wybierz obiekt lub grupę"));

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));

    ObjTabSheet = new QWidget;
    ObjTabSheet->setObjectName(QStringLiteral("ObjTabSheet"));
    Find2Label = new QLabel(text("Find2Label*Caption", "Szukaj:"), ObjTabSheet);
    Find2Label->setObjectName(QStringLiteral("Find2Label"));
    TextEdit = new QLineEdit(ObjTabSheet);
    TextEdit->setObjectName(QStringLiteral("TextEdit"));
    ObjStringGrid = makeGrid(ObjTabSheet, "ObjStringGrid");
    layOutPage(ObjTabSheet, Find2Label, TextEdit, ObjStringGrid);
    PageControl->addTab(ObjTabSheet, text("ObjTabSheet*Caption", "Obiekty"));

    GroupTabSheet = new QWidget;
    GroupTabSheet->setObjectName(QStringLiteral("GroupTabSheet"));
    Find1Label = new QLabel(text("Find1Label*Caption", "Szukaj:"), GroupTabSheet);
    Find1Label->setObjectName(QStringLiteral("Find1Label"));
    Edit1 = new QLineEdit(GroupTabSheet);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    GroupStringGrid = makeGrid(GroupTabSheet, "GroupStringGrid");
    layOutPage(GroupTabSheet, Find1Label, Edit1, GroupStringGrid);
    PageControl->addTab(GroupTabSheet, text("GroupTabSheet*Caption", "Grupy"));
    PageControl->setCurrentIndex(0);

    OkButton = new QPushButton(text("OkButton*Caption", "OK"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    CancelButton = new QPushButton(text("CancelButton*Caption", "Anuluj"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    // The pages fill the window (wider than designed for a long title); the
    // two buttons stay centred below them.
    QHBoxLayout *buttons = DesignSize::CentredButtons({OkButton, CancelButton}, 11);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 9);
    layout->setSpacing(10);
    layout->addWidget(PageControl, 1);
    layout->addLayout(buttons);
    connect(OkButton, &QPushButton::clicked, this, [this] { done(1); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(2); });

    // Until Fill runs, each grid already holds one empty data row and both id vectors are empty,
    // so the selection getters return -1.
    FillGrid(ObjStringGrid, {});
    FillGrid(GroupStringGrid, {});

    // Double-clicking any cell ends the dialog with result 1 for that grid's tab; both search
    // lines react on every keystroke.
    connect(ObjStringGrid, &QTableWidget::cellDoubleClicked, this, [this] { ObjStringGridDblClick(); });
    connect(GroupStringGrid, &QTableWidget::cellDoubleClicked, this, [this] { GroupStringGridDblClick(); });
    connect(PageControl, &QTabWidget::currentChanged, this, [this] { PageControlChange(); });
    connect(TextEdit, &QLineEdit::textChanged, this, [this] { TextEditChange(); });
    connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
}

void TChooseObjForm::FillGrid(QTableWidget *grid, const QStringList &names)
{
    // clearContents deletes the old cell items but keeps the row count and header items; the
    // headers are then replaced.
    grid->clearContents();
    grid->setHorizontalHeaderItem(0, new QTableWidgetItem(QString()));
    grid->setHorizontalHeaderItem(1, new QTableWidgetItem(text("ObjectName", "Nazwa")));
    // A grid keeps one data row even for an empty list.
    const int rows = std::max<int>(int(names.size()), 1);
    grid->setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        auto *fixed = new QTableWidgetItem;
        // Column 0 cells are enabled but not selectable, so only the name cells in column 1 can be
        // selected.
        fixed->setFlags(Qt::ItemIsEnabled);
        grid->setItem(r, 0, fixed);
        auto *name = new QTableWidgetItem(r < names.size() ? names[r] : QString());
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid->setItem(r, 1, name);
    }
    // The first data row is current after every fill.
    makeCurrent(grid, 1);
}

void TChooseObjForm::Fill(const CSObjectData::ObjectMap &objects, const QList<int> &objectIds,
                          const QList<int32_t> &groupIds)
{
    QStringList objectNames;
    // The ids are stored in the same order the names are appended, so data row r always maps back
    // to entry r - 1.
    m_objectIds.assign(objectIds.begin(), objectIds.end());
    for (int id : objectIds) {
        const auto it = objects.find(id);
        // An object id missing from the map still gets a row with an empty name, keeping later
        // rows aligned with their ids.
        objectNames << (it != objects.end() ? it->second.Name : QString());
    }
    QStringList groupNames;
    m_groupIds.assign(groupIds.begin(), groupIds.end());
    for (int32_t id : groupIds)
        groupNames << GroupDictionary[id].name;
    FillGrid(ObjStringGrid, objectNames);
    FillGrid(GroupStringGrid, groupNames);
}

int TChooseObjForm::GridRow(const QTableWidget *grid)
{
    const int r = grid->currentRow();
    // Example: widget row 0 is grid row 1; no current row gives -1.
    return r < 0 ? -1 : r + 1;
}

int TChooseObjForm::GridRowCount(const QTableWidget *grid)
{
    // Counts the header row too: a grid with three data rows gives 4.
    return grid->rowCount() + 1;
}

int TChooseObjForm::SelectedId(const QTableWidget *grid, const std::vector<int> &ids)
{
    const int r = GridRow(grid);
    // Example: with the placeholder row of an empty list current, r is 1 and ids is empty, so the
    // result is -1.
    if (r < 1 || r - 1 >= int(ids.size()))
        return -1;
    return ids[size_t(r - 1)];
}

int TChooseObjForm::GetSelectedObjectId() const
{
    return SelectedId(ObjStringGrid, m_objectIds);
}

int TChooseObjForm::GetSelectedGroupId() const
{
    return SelectedId(GroupStringGrid, m_groupIds);
}

void TChooseObjForm::ObjStringGridDblClick()
{
    // The chosen tab comes from the grid that was clicked, and the dialog ends as if OK was
    // pressed.
    m_chosenTab = ObjectsTab;
    done(1);
}

void TChooseObjForm::GroupStringGridDblClick()
{
    m_chosenTab = GroupsTab;
    done(1);
}

void TChooseObjForm::PageControlChange()
{
    // Follows the visible page, so ChosenTab reflects the tab the user switched to last.
    m_chosenTab = PageControl->currentWidget() == GroupTabSheet ? GroupsTab : ObjectsTab;
}

void TChooseObjForm::FormActivate()
{
    TextEdit->setFocus();
}

void TChooseObjForm::showEvent(QShowEvent *event)
{
    LibDialog::showEvent(event);
    // Focus goes to the object search after the base class has handled the show, so typing starts
    // an object search at once.
    FormActivate();
}

// Object names are listed in the locale's order, so the search compares the
// same way: the first name not below the typed text, else the last row.
void TChooseObjForm::TextEditChange()
{
    const QString typed = TextEdit->text();
    const int rows = GridRowCount(ObjStringGrid);
    // The default is the last data row: with three names, rows is 4, and a text above every name
    // lands on row 3.
    int found = rows - 1;
    for (int r = 1; r < rows; ++r) {
        // Stops at the first name that compares equal or greater; this finds the nearest name only
        // while the grid is in CompareNames order.
        if (CSObjectData::CompareNames(rowName(ObjStringGrid, r), typed) >= 0) {
            found = r;
            break;
        }
    }
    makeCurrent(ObjStringGrid, found);
    // Typing makes objects the remembered tab even when the page itself is not switched.
    m_chosenTab = ObjectsTab;
}

// The group search compares upper-cased names by their code page 1250 bytes,
// so letters such as Ł and Ś order differently than in the object search.
void TChooseObjForm::Edit1Change()
{
    const QByteArray typed = CodePage::toCp1250(Edit1->text().toUpper());
    const int rows = GridRowCount(GroupStringGrid);
    int found = rows - 1;
    for (int r = 1; r < rows; ++r) {
        // QByteArray comparison is lexicographic by byte, so the upper-cased typed bytes are
        // matched against each upper-cased name's bytes.
        if (CodePage::toCp1250(rowName(GroupStringGrid, r).toUpper()) >= typed) {
            found = r;
            break;
        }
    }
    makeCurrent(GroupStringGrid, found);
    // Typing makes groups the remembered tab even when the page itself is not switched.
    m_chosenTab = GroupsTab;
}
