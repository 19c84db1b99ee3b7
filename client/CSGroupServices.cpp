// The main window's commands that hand work to other parts: the column
// chooser, the input visualisation on the map, the GPS emulation menu, the
// fleet-management web pages and the built-in alarm-rule editors.
#include "client/CSGroupDlg.h"

#include "client/CSGroupColumnsDlg.h"
#include "client/CSGroupSettings.h"
#include "client/CSGroupTexts.h"
#include "client/Deployment.h"
#include "client/FleetPages.h"
#include "client/GlobalSettings.h"
#include "client/HistoryRequests.h"
#include "client/InputMapVisualizerDlg.h"
#include "client/ServerWrites.h"
#include "common/Exception.h"
#include "common/ShownSettings.h"
#include "common/WinRegistry.h"
#include "common/ui/ColumnFit.h"
#include "common/ui/ComPortConfigForm.h"
#include "common/ui/WwwForm.h"
#include "connection/CSConnection.h"
#include "connection/DataConnection.h"
#include "mapui/MapPageControlPanelFactory.h"
#include "offline/CSOfflineDlg.h"
#include "offline/ItineraryData.h"
#include "platform/Prompt.h"
#include "platform/RegistryHive.h"
#include "records/VclGpsEmulateThread.h"
#include "reports/DestinationsPointDlg.h"

#include <QByteArray>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QTableView>

#include <memory>

namespace {

const QString kEmulateGpsPort = QStringLiteral("EmulateGpsPort");

// The global instance of a start-up form, or one made for this call.
template <typename Form>
Form *formOrOwn(Form *global, std::unique_ptr<Form> &own, QWidget *owner)
{
    if (global)
        return global;
    own = std::make_unique<Form>(owner);
    return own.get();
}

void openPage(const QString &address)
{
    try {
        OpenBrowserWindow(address);
    } catch (const Exception &e) {
        Prompt::showException(e.Message());
    }
}

} // namespace

// ---------------------------------------------------------------- column chooser

void TCSGroupForm::SelectColumnsSBClick(QObject *)
{
    QHeaderView *header = ObjStringGrid->horizontalHeader();
    // The widths as they are now are kept, whatever the dialog's result.
    CSGroupSettings::WriteColumnWidths(ClientRegistryKey, ColumnWidthsToStore());

    std::unique_ptr<TCSGroupColumnsForm> own;
    TCSGroupColumnsForm *dialog = formOrOwn(CSGroupColumnsForm, own, this);
    const auto boxes = dialog->ColumnBoxes();
    for (const auto &[logical, box] : boxes)
        box->setChecked(Columns.Visible[logical]);
    dialog->TimeFormatString->setCurrentText(TimeFormatString);
    dialog->DateFormatString->setCurrentText(DateFormatString);
    dialog->ShortFormatCheckBox->setChecked(ShortFormatString);
    if (dialog->exec() != 1)
        return;

    // The street column keeps its state: it has no box.
    for (const auto &[logical, box] : boxes)
        CSGroupColControl::SetVisible(Columns, logical, box->isChecked());
    ApplyColumns();
    const ColumnFit::UserResizes::ProgramSizing sizing(m_userResizes);
    for (int i = 0; i < CSGroupColControl::VisibleCount(Columns); ++i) {
        const int logical = Columns.VisibleToLogicalIndex[i];
        const QFontMetrics metrics = header->fontMetrics();
        header->resizeSection(i, CSGroupSettings::ReadColumnWidth(
                                     ClientRegistryKey, logical,
                                     CSGroupSettings::BuiltInColumnWidth(
                                         logical, CSGroupSettings::ChooserColumnWidth[logical], &metrics)));
    }
    for (int logical = 0; logical < CSGroupColControl::Street; ++logical)
        SetCell(logical, 0, CSGroupSettings::ColumnHeaderText(logical));

    TimeFormatString = dialog->TimeFormatString->currentText();
    DateFormatString = dialog->DateFormatString->currentText();
    ShortFormatString = dialog->ShortFormatCheckBox->isChecked();
    CSGroupSettings::WriteColumnChoice(m_columnChoice, ClientRegistryKey, Columns, TimeFormatString,
                                       DateFormatString, ShortFormatString);

    for (const auto &[id, object] : Store().GetObjects())
        if (object.Row != -1)
            RefreshObject(id);
    FlushTable();
    FitTableColumns();
    ObjStringGrid->viewport()->update();
}

// ---------------------------------------------------------------- inputs on the map

void TCSGroupForm::InputsOnMapMenuClick(QObject *)
{
    std::unique_ptr<TInputMapVisualizerForm> own;
    TInputMapVisualizerForm *dialog = formOrOwn(InputMapVisualizerForm, own, this);
    dialog->exec();
    // Whatever the result (OK may have changed the three values, Cancel left
    // them as they are): the markers, the selected object's big icon and
    // every open history window follow the values in use.
    ShareMapInputSettings();
    RebuildMarkers();
    ObjStringGridClick(ObjStringGrid);
    for (TCSOfflineForm *window : History->Windows())
        if (TItineraryModule *module = window->Module())
            module->MapInputSettingsChanged();
}

// ---------------------------------------------------------------- GPS emulation

void TCSGroupForm::GpsEmulationStartMenuClick(QObject *)
{
    GpsEmulation->Disable();
    const QString port = WinRegistry::ReadString(ClientRegistryKey, kEmulateGpsPort, QString());
    bool opened = false;
    if (!port.isEmpty()) {
        GpsEmulation->PortName(port);
        opened = GpsEmulation->OpenPort();
    }
    GpsEmulation->Enable();
    if (!opened)
        GpsEmulation->ClosePort();
    CSGroupMenuRules::ApplyGpsEmulationPort(MenuState, opened);
    ApplyMenuState();
    if (!opened)
        Prompt::message(Prompt::Icon::Warning, CSGroupTexts::Text("Error", "Błąd"),
                        CSGroupTexts::Text("GpsEmulationError", "Błąd otwarcia portu do emulacji GPS"));
}

void TCSGroupForm::GpsEmulationStopMenuClick(QObject *)
{
    GpsEmulation->Disable();
    GpsEmulation->ClosePort();
    CSGroupMenuRules::ApplyGpsEmulationPort(MenuState, false);
    ApplyMenuState();
}

void TCSGroupForm::ConfigureGsmEmulationMenuClick(QObject *)
{
    GpsEmulationStopMenuClick(this);
    TComPortConfigForm dialog(this);
    dialog.PortComboBox->setCurrentText(WinRegistry::ReadString(ClientRegistryKey, kEmulateGpsPort, QStringLiteral("COM1")));
    ShownSettings shown;
    shown.Shown(ClientRegistryKey, kEmulateGpsPort, RegistryHive::Value::fromString(dialog.PortComboBox->currentText()));
    dialog.exec();
    // Whatever the result: the name shown is the port from now on (unless
    // another program stored one while the dialog was open, and the user
    // left the name as shown).
    shown.Write(ClientRegistryKey, kEmulateGpsPort, RegistryHive::Value::fromString(dialog.PortComboBox->currentText()));
}

// ---------------------------------------------------------------- fleet-management pages

void TCSGroupForm::FleetManagmentMenuClick(QObject *)
{
    openPage(FleetPages::CompanyAddress(Deployment::FleetManagementSite, Login.Company(), Login.User(), Login.Password()));
}

void TCSGroupForm::VehcileFleetManagmentClick(QObject *)
{
    // The row's object by its id; -1 for a row whose object the store does
    // not hold.
    const int rowId = CommandObjectId();
    const int id = Store().HasObject(rowId) ? rowId : -1;
    openPage(FleetPages::VehicleAddress(Deployment::FleetManagementSite, Login.Company(), Login.User(),
                                        Login.Password(), id));
}

// ---------------------------------------------------------------- alarm rules

namespace {

// Reads the rules through read, lets the editor change them (load puts the
// answer into it, caption names what is edited) and writes them back through
// write when the editor closes with OK after a change. A failed read shows
// the communication error. The write is the editor's OK: a failed or refused
// write is told and keeps the editor open with every edit, for another OK
// or for Cancel.
void EditRules(QWidget *owner, const std::function<bool(CSConnection &)> &read,
               const std::function<void(TDestinationForm &, const QByteArray &)> &load, const QString &caption,
               const std::function<bool(CSConnection &, const QString &)> &write)
{
    CSConnection *connection = CSConnection::Instance();
    QByteArray answer;
    // Not signed in: nothing is queued, and the same box tells it.
    if (!connection || connection->Request([&] { return read(*connection); }, answer)
                           != CSConnection::RequestResult::Answered) {
        CSConnection::ShowCommunicationError();
        return;
    }
    std::unique_ptr<TDestinationForm> own;
    TDestinationForm *editor = formOrOwn(DestinationForm, own, owner);
    // The answer's bytes as they came: decoded as text first, bytes that are
    // no UTF-8 would become replacement characters that a changed OK writes
    // back over the server's names. The editor's reader refuses them.
    load(*editor, DataConnection::TextPart(answer));
    editor->setWindowTitle(CSGroupTexts::Text("AlarmsAndDestinationPoints", "Alarmy i dopuszczalny obszar pracy:")
                           + QLatin1Char(' ') + caption);
    editor->SetSaver([&write](const QString &rules) {
        return ServerWrites::Save([&](CSConnection &c) { return write(c, rules); });
    });
    // The editor is shared: its saver goes with this editing.
    const std::unique_ptr<TDestinationForm, void (*)(TDestinationForm *)> saverSet(
        editor, [](TDestinationForm *e) { e->SetSaver(nullptr); });
    editor->exec();
}

} // namespace

void TCSGroupForm::AlarmsConfigPopupMenuClick(QObject *)
{
    const int id = CommandObjectId();
    if (id < 0)
        return;
    if (CSConnection *connection = CSConnection::Instance())
        connection->LoadObjectInputs(id);
    const MapPoint centre = MapPage ? MapPage->GetCenterGps() : MapPoint();
    const int scale = MapPage ? MapPage->GetScale() : 1;
    const ObjectDesc &object = Store().GetObject(id);
    EditRules(
        this, [id](CSConnection &c) { return c.GetObjectConfig(id); },
        [&](TDestinationForm &editor, const QByteArray &answer) {
            editor.LoadConfig(id, answer, object.Variant, centre, scale, object);
        },
        object.Name, [id](CSConnection &c, const QString &rules) { return c.SetObjectConfig(id, rules, QString()); });
}

void TCSGroupForm::EditCompanyAlarmsMenuClick(QObject *)
{
    const MapPoint centre = MapPage ? MapPage->GetCenterGps() : MapPoint();
    const int scale = MapPage ? MapPage->GetScale() : 1;
    EditRules(
        this, [](CSConnection &c) { return c.GetCompanyConfig(); },
        [&](TDestinationForm &editor, const QByteArray &answer) { editor.LoadCompanyConfig(answer, centre, scale); },
        Login.Company(), [](CSConnection &c, const QString &rules) { return c.SetCompanyConfig(rules, QString()); });
}
