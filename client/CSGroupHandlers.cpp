// Handlers of the main window whose commands are not wired yet: each does
// nothing until its feature lands, so the menus and buttons can already be
// bound. Group by feature so each one can move to its own file.
#include "client/CSGroupDlg.h"

// Table contents.
void TCSGroupForm::ShowNamesSpeedButtonClick(QObject *) {}
void TCSGroupForm::SelectColumnsSBClick(QObject *) {}

// Markers and the input visualisation.
void TCSGroupForm::InputsOnMapMenuClick(QObject *) {}

// Details, alarms, history, object data.
void TCSGroupForm::DetailsPopupMenuClick(QObject *) {}
void TCSGroupForm::AlarmsPopupMenuClick(QObject *) {}
void TCSGroupForm::HistorySpeedButtonClick(QObject *) {}
void TCSGroupForm::DriverHistroyMenuClick(QObject *) {}
void TCSGroupForm::ObjectDataMenuClick(QObject *) {}
void TCSGroupForm::InputsConfigPopupMenuClick(QObject *) {}

// Device commands, GPS emulation, fleet management, alarm rules.
void TCSGroupForm::SMSMenuClick(QObject *) {}
void TCSGroupForm::GpsEmulationStartMenuClick(QObject *) {}
void TCSGroupForm::GpsEmulationStopMenuClick(QObject *) {}
void TCSGroupForm::ConfigureGsmEmulationMenuClick(QObject *) {}
void TCSGroupForm::FleetManagmentMenuClick(QObject *) {}
void TCSGroupForm::VehcileFleetManagmentClick(QObject *) {}
void TCSGroupForm::AlarmsConfigPopupMenuClick(QObject *) {}
void TCSGroupForm::EditCompanyAlarmsMenuClick(QObject *) {}

// Server reports.
void TCSGroupForm::GeneralReportMenuClick(QObject *) {}
void TCSGroupForm::DriversReportClick(QObject *) {}
void TCSGroupForm::BasicDaysDistanceReportClick(QObject *) {}
void TCSGroupForm::FullDaysDistanceReportClick(QObject *) {}
void TCSGroupForm::VehicleRepClickClick(QObject *) {}
void TCSGroupForm::SpeedWarningsMenuClick(QObject *) {}
void TCSGroupForm::DestPointsMenuClick(QObject *) {}
void TCSGroupForm::FillingsMenuClick(QObject *) {}
void TCSGroupForm::PrivateTimeRepMenuClick(QObject *) {}
