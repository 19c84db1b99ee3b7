// The main window's commands on the vehicle table's contents (which objects
// it shows, and the subscription that follows them), the markers' names
// button and the table's double click. The commands themselves live in
// TableContents; this file hands them the window.
#include "client/CSGroupDlg.h"

#include "client/ChooseObjDlg.h"
#include "connection/CSConnection.h"
#include "records/DriverDatabase.h"

#include <QLineEdit>
#include <QTableView>

// ---------------------------------------------------------------- the window as the commands' table

TCSGroupForm::ContentsTable::ContentsTable(TCSGroupForm &form) : m_form(form) {}
bool TCSGroupForm::ContentsTable::SignedInOnce() const { return m_form.SignedInOnce; }
int TCSGroupForm::ContentsTable::ShownObjectCount() const { return m_form.ShownObjectCount; }
void TCSGroupForm::ContentsTable::SetShownObjectCount(int count) { m_form.ShownObjectCount = count; }
void TCSGroupForm::ContentsTable::SetSelectedObjectId(int id) { m_form.SelectedObjectId = id; }
QMap<int, int> &TCSGroupForm::ContentsTable::RowObjectIds() { return m_form.RowObjectIds; }
int TCSGroupForm::ContentsTable::RowCount() const { return m_form.RowCount(); }
void TCSGroupForm::ContentsTable::SetRowCount(int rows) { m_form.SetRowCount(rows); }
int TCSGroupForm::ContentsTable::CurrentRow() const { return m_form.CurrentRow(); }
void TCSGroupForm::ContentsTable::SetCurrentRow(int row) { m_form.SetCurrentRow(row); }
void TCSGroupForm::ContentsTable::SetCell(int logical, int row, const QString &text) { m_form.SetCell(logical, row, text); }
void TCSGroupForm::ContentsTable::ShowObjectCount(int count) { m_form.ObjNum->setText(QString::number(count)); }
void TCSGroupForm::ContentsTable::AddObjectRow(int id, bool rebuildMarkers) { m_form.AddObjectRow(id, rebuildMarkers); }
void TCSGroupForm::ContentsTable::FillObjectRow(int id) { m_form.FillObjectRow(id); }
void TCSGroupForm::ContentsTable::RefreshObject(int id) { m_form.RefreshObject(id); }
void TCSGroupForm::ContentsTable::OnSubscribeAnswer(const QString &answer) { m_form.OnSubscribeAnswer(answer); }
void TCSGroupForm::ContentsTable::ParseObjectList(CSObjectData::ObjectMap &objects, QList<int> &ids,
                                                  const QString &answer)
{
    m_form.ParseObjectList(objects, ids, answer);
}
void TCSGroupForm::ContentsTable::ObjStringGridClick() { m_form.ObjStringGridClick(m_form.ObjStringGrid); }

// ---------------------------------------------------------------- commands

void TCSGroupForm::BuildTableContents()
{
    m_contentsTable = std::make_unique<ContentsTable>(*this);
    m_tableContents = std::make_unique<TableContents>(*m_contentsTable, Markers, CSConnection::Instance(), [] {
        if (CSConnection *connection = CSConnection::Instance())
            connection->WaitForAnswer();
    });
}

void TCSGroupForm::AddSpeedButtonClick(QObject *)
{
    m_tableContents->AddSpeedButtonClick([this] {
        TableContents::Choice choice;
        TChooseObjForm chooser(this);
        QList<int> ids;
        Store().GetObjectIds(ids);
        chooser.Fill(Store().GetObjects(), ids, GroupDictionary.GetIdList());
        if (chooser.exec() != QDialog::Accepted)
            return choice;
        if (chooser.ChosenTab() == TChooseObjForm::GroupsTab) {
            choice.kind = TableContents::Choice::Group;
            choice.id = chooser.GetSelectedGroupId();
        } else {
            choice.kind = TableContents::Choice::Object;
            choice.id = chooser.GetSelectedObjectId();
        }
        if (choice.id < 0)
            choice.kind = TableContents::Choice::Nothing;
        return choice;
    });
    FlushTable();
    FitTableColumns();
}

void TCSGroupForm::DeleteSpeedButtonClick(QObject *)
{
    m_tableContents->DeleteSpeedButtonClick();
    FlushTable();
    DropSelectionOfEmptyTable();
    FitTableColumns();
}

void TCSGroupForm::AddAllMenuClick(QObject *)
{
    m_tableContents->AddAllMenuClick();
    FlushTable();
    FitTableColumns();
}

void TCSGroupForm::AddAlarmObjects()
{
    m_tableContents->AddAlarmObjects();
    FlushTable();
    FitTableColumns();
}

void TCSGroupForm::DeleteAllSpeedButtonClick(QObject *)
{
    m_tableContents->DeleteAllSpeedButtonClick();
    FlushTable();
    DropSelectionOfEmptyTable();
    FitTableColumns();
}

void TCSGroupForm::ShowAllObjectsSpeedButtonClick(QObject *)
{
    m_tableContents->ShowAllObjectsSpeedButtonClick();
}

void TCSGroupForm::ObjectListRefreshMenuClick(QObject *)
{
    m_tableContents->ObjectListRefreshMenuClick();
    FlushTable();
    DropSelectionOfEmptyTable();
    FitTableColumns();
}

void TCSGroupForm::GetAllGPRSCarsClick(QObject *)
{
    m_tableContents->GetAllGPRSCarsClick();
    FlushTable();
    FitTableColumns();
}

void TCSGroupForm::ShowCarNamesSBClick(QObject *)
{
    Markers.ToggleNamesOnMap(CurrentRow(), GetRowObjectId(CurrentRow()));
}

void TCSGroupForm::ObjStringGridDblClick(QObject *)
{
    // A double click on a data row (the header row is the view's header, see
    // HeaderDoubleClicked) opens the details of the current row.
    DetailsPopupMenuClick(ObjStringGrid);
}

void TCSGroupForm::HeaderDoubleClicked(int visibleColumn)
{
    const TableHelpers::DoubleClick click = TableHelpers::DoubleClickAction(Columns, 0, visibleColumn);
    if (click.action != TableHelpers::DoubleClick::Sort)
        return;
    Store().SortByColumn(click.logicalColumn, NowSeconds());
    // The selected object stays the current row at its new place: the row
    // refreshes below take the current row's object for the one on the map
    // as the big icon with its trace, and another object there would get
    // the big icon and its points added to the selected one's trace, while
    // the selected one, its marker taken off, were shown nowhere.
    if (Store().HasObject(SelectedObjectId) && Store().GetObject(SelectedObjectId).Row > 0)
        SetCurrentRow(Store().GetObject(SelectedObjectId).Row);
    TableHelpers::RebuildRowMap(RowObjectIds, Store(), RowCount(), [this](int id) { RefreshObject(id); });
    FlushTable();
    FitTableColumns();
}
