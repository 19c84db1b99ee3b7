// The main window's commands on one object (the table's current row): the
// row menu and its tool-bar twins, which hand the object to the feature that
// carries the command out (details, alarms, history, object data, device
// commands); the history window list; the table shown alone or beside the
// map. Handlers of features that have not joined the window yet do nothing,
// so their menus and buttons can already be bound.
#include "client/CSGroupDlg.h"

#include "client/BrowseDetailsDlg.h"
#include "client/CSGroupSettings.h"
#include "client/DeviceCommands.h"
#include "client/HistoryRequests.h"
#include "client/ObjectConfigWindows.h"
#include "client/GlobalSettings.h"
#include "client/ViewObjectAlarmsDlg.h"
#include "common/Translator.h"
#include "common/ui/ColumnFit.h"
#include "mapui/VclMapFramePanel.h"
#include "offline/CSOfflineDlg.h"
#include "records/CSObjectData.h"
#include "reports/ReportPrivateTimeDlg.h"
#include "reports/ReportRunner.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QTimer>

namespace {

constexpr int kStreetColumnWidth = 400;

} // namespace

int TCSGroupForm::CommandObjectId()
{
    return m_rowMenuBound ? m_rowMenuObjectId : GetRowObjectId(CurrentRow());
}

void TCSGroupForm::RowMenuShown()
{
    ++m_rowMenuShowings;
    m_rowMenuObjectId = m_rowMenuPrepared;
    m_rowMenuBound = true;
}

void TCSGroupForm::RowMenuHidden()
{
    // The menu hides before the item chosen from it is triggered: the
    // object is let go only after that item's handler has taken it, and
    // only if the menu has not been opened again meanwhile.
    const unsigned showing = m_rowMenuShowings;
    QTimer::singleShot(0, this, [this, showing] {
        if (showing == m_rowMenuShowings)
            m_rowMenuBound = false;
    });
}

// ---------------------------------------------------------------- row menu

void TCSGroupForm::ObjStringGridContextPopup(QObject *, QPoint pos, bool &Handled)
{
    // A right click on a data row selects it first, exactly as a left click.
    const QModelIndex index = ObjStringGrid->indexAt(pos);
    const int row = index.isValid() ? VehicleTableModel::GridRow(index.row()) : -1;
    if (row > 0) {
        ObjStringGrid->setCurrentIndex(index);
        ObjStringGridClick(ObjStringGrid);
    }

    // No menu on the header row, outside the cells or on a row without an object.
    const int id = RowObjectIds.value(row, -1);
    Handled = !RowObjectIds.contains(row) || id == 0 || id == -1;
    m_rowMenuPrepared = Handled ? -1 : id;
    if (Handled)
        return;

    const auto &objects = Store().GetObjects();
    const auto it = objects.find(id);
    const ObjectDesc object = it != objects.end() ? it->second : ObjectDesc();
    DeviceCommands::ApplyRowMenu(PopupMenu1, DeviceCommands::RowMenuRules(object, Privileges));
}

void TCSGroupForm::DetailsPopupMenuClick(QObject *)
{
    if (!SignedInOnce)
        return;
    const int id = CommandObjectId();
    if (BrowseDetailsForm) {
        BrowseDetailsForm->ShowObjectDetails(id);
    } else {
        TBrowseDetailsForm details(this);
        details.ShowObjectDetails(id);
    }
}

void TCSGroupForm::AlarmsPopupMenuClick(QObject *)
{
    ObjectAlarms::AlarmsCommand(SignedInOnce, CommandObjectId());
}

bool TCSGroupForm::SendAlarmConfirmation(int objectId, int64_t recordId, const QString &text, const QString &status)
{
    return ObjectAlarms::SendAlarmConfirmation(objectId, recordId, text, status);
}

void TCSGroupForm::SMSMenuClick(QObject *Sender)
{
    if (!Sender)
        return;
    if (const auto command = DeviceCommands::CommandOfItem(Sender->objectName()))
        DeviceCommands::Execute(*command, CommandObjectId(), this);
}

bool TCSGroupForm::SendDeviceCommand(int objectId, const CommandDesc &record)
{
    return DeviceCommands::SendDeviceCommand(objectId, record);
}

void TCSGroupForm::ObjectDataMenuClick(QObject *)
{
    if (!SignedInOnce)
        return;
    ObjectConfigWindows::EditObjectData(CommandObjectId());
}

void TCSGroupForm::InputsConfigPopupMenuClick(QObject *)
{
    ObjectConfigWindows::EditInputsConfig(CommandObjectId());
}

// ---------------------------------------------------------------- history

void TCSGroupForm::HistorySpeedButtonClick(QObject *)
{
    if (!SignedInOnce)
        return;
    History->HistoryCommand(CommandObjectId());
}

void TCSGroupForm::DriverHistroyMenuClick(QObject *)
{
    if (!SignedInOnce)
        return;
    // The driver of the row's vehicle, by id (the Driver column shows its
    // name, which another driver may share; the column may be hidden too).
    const int objectId = CommandObjectId();
    const int driverId = Store().HasObject(objectId) ? int(Store().GetObject(objectId).Rec.DRIVERID) : -1;
    History->DriverHistoryCommand(driverId);
}

void TCSGroupForm::ShowHistory(int objectId, double from, double to)
{
    History->ShowHistory(objectId, from, to);
}

TCSOfflineForm *TCSGroupForm::GetOrCreateHistoryWindow(int objectId)
{
    return History->GetOrCreateHistoryWindow(objectId);
}

TCSOfflineForm *TCSGroupForm::FindHistoryWindow(int objectId) const
{
    return History->FindHistoryWindow(objectId);
}

void TCSGroupForm::RemoveHistoryWindow(TCSOfflineForm *window)
{
    History->RemoveHistoryWindow(window);
}

void TCSGroupForm::WindowMenuItemClick(QObject *Sender)
{
    History->WindowMenuItemClick(Sender);
}

bool TCSGroupForm::SetRecordDelStatus(qint64 recordId, int status)
{
    return History->SetRecordDelStatus(recordId, status);
}

void TCSGroupForm::HistoryWindowCountChanged(int count)
{
    CSGroupMenuRules::ApplyHistoryWindowCount(MenuState, count);
    ApplyMenuState();
    for (TCSOfflineForm *window : History->Windows())
        connect(window, &TCSOfflineForm::Closing, this, &TCSGroupForm::RemoveHistoryWindow, Qt::UniqueConnection);
}

// ---------------------------------------------------------------- table alone or beside the map

void TCSGroupForm::ShowNamesSpeedButtonClick(QObject *)
{
    using C = CSGroupColControl;
    if (!Panel2->isHidden()) {
        // The table alone, with the street beside the city.
        SavedTableWidth = TablePanelWidth();
        Panel2->hide();
        Splitter1->hide();
        Panel1->setMinimumWidth(0);
        Panel1->setMaximumWidth(QWIDGETSIZE_MAX);
        if (auto *row = qobject_cast<QBoxLayout *>(Panel3->layout()))
            row->setStretchFactor(Panel1, 1);
        if (MapPanel)
            MapPanel->GoToChildMap();
        C::SetVisible(Columns, C::Street, true);
        ApplyColumns();
        SetCell(C::City, 0, Translate(QStringLiteral("OrvelClient*CSGroupForm*City"), QStringLiteral("Miasto")));
        SetCell(C::Street, 0, Translate(QStringLiteral("OrvelClient*CSGroupForm*Street"), QStringLiteral("Ulica")));
        const ColumnFit::UserResizes::ProgramSizing sizing(m_userResizes);
        ObjStringGrid->horizontalHeader()->resizeSection(Columns.LogicalToVisibleIndex[C::Street], kStreetColumnWidth);
    } else {
        if (auto *row = qobject_cast<QBoxLayout *>(Panel3->layout()))
            row->setStretchFactor(Panel1, 0);
        Panel2->show();
        Splitter1->show();
        C::SetVisible(Columns, C::Street, false);
        ApplyColumns();
        SetTablePanelWidth(SavedTableWidth);
    }
    for (int row = 0; row < RowCount(); ++row)
        RefreshObject(RowObjectIds.value(row, -1));
    FlushTable();
    FitTableColumns();
}

// ---------------------------------------------------------------- not joined yet

// Server reports (reports/ReportRunner.h runs them).
namespace {
ReportRunner reportRunner()
{
    ReportRunner::Context context;
    context.gpsTimeCorrection = GpsTimeCorrection;
    context.privateTime = ReportPrivateTimeForm;
    return ReportRunner(context);
}
} // namespace

void TCSGroupForm::RunReport(const QString &reportType, const QString &stylesheet)
{
    reportRunner().RunReport(reportType, stylesheet);
}

void TCSGroupForm::RunGeneralReport(const QString &stylesheet)
{
    reportRunner().RunGeneralReport(stylesheet);
}

void TCSGroupForm::GeneralReportMenuClick(QObject *) { reportRunner().GeneralReportCommand(); }
void TCSGroupForm::DriversReportClick(QObject *) { reportRunner().RunDriversReport(); }
void TCSGroupForm::BasicDaysDistanceReportClick(QObject *) { RunReport(QStringLiteral("DAYS"), QStringLiteral("report12.xsl")); }
void TCSGroupForm::FullDaysDistanceReportClick(QObject *) { RunReport(QStringLiteral("DAYS"), QStringLiteral("report05.xsl")); }
void TCSGroupForm::VehicleRepClickClick(QObject *) { RunReport(QStringLiteral("VEHICLES"), QStringLiteral("report07.xsl")); }
void TCSGroupForm::SpeedWarningsMenuClick(QObject *) { RunReport(QStringLiteral("SPEED_WARNINGS"), QStringLiteral("report09.xsl")); }
void TCSGroupForm::DestPointsMenuClick(QObject *) { RunReport(QStringLiteral("POINT_WARNINGS"), QStringLiteral("report11.xsl")); }
void TCSGroupForm::FillingsMenuClick(QObject *) { RunReport(QStringLiteral("FILLINGS"), QStringLiteral("report06.xsl")); }
void TCSGroupForm::PrivateTimeRepMenuClick(QObject *) { reportRunner().RunPrivateTimeReport(); }
