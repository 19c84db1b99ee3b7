// Every dialog of the client as wide as its title: the frame's title bar
// shows the title, " — " and the program's name beside the icon and the
// buttons, and a small dialog must leave room for all of it. The dialogs
// come up as they are made, with their own (Polish) titles. And every
// dialog shows its texts whole at the size it opens with, on every page,
// in Polish and with a language file whose texts are longer.
//
// ORVEL_FORM_SHOTS=<folder> keeps a picture of each.
#include "client/BrowseDetailsDlg.h"
#include "client/CSGroupColumnsDlg.h"
#include "client/CheckAlarmDlg.h"
#include "client/ChooseGroupDlg.h"
#include "client/ChooseObjDlg.h"
#include "client/ChooseObjectDlg.h"
#include "client/InputMapVisualizerDlg.h"
#include "client/ViewObjDataDlg.h"
#include "client/ViewObjectAlarmsDlg.h"
#include "common/ui/ChooseDateForm.h"
#include "common/ui/ComPortConfigForm.h"
#include "common/ui/EnterStringForm.h"
#include "common/ui/VclPrinterSelectForm.h"
#include "common/ui/VclSmsMonitorObjectForm.h"
#include "connection/ui/ConnProgressForm.h"
#include "connection/ui/LoginAnsForm.h"
#include "connection/ui/OrvelLoginForm.h"
#include "mapui/VclMapDisplaySettingsForm.h"
#include "mapui/VclMapInformationForm.h"
#include "mapui/VclMapPushPinForm.h"
#include "mapui/VclMapSearchDestForm.h"
#include "mapui/VclMapSearchTextForm.h"
#include "mapui/VclMapSelectPlanForm.h"
#include "mapui/VclMapSetVisiblePushPinsForm.h"
#include "mapui/VclMapTreeForm.h"
#include "offline/FileOpenDlg.h"
#include "offline/FilterDlg.h"
#include "offline/GenerProgressDlg.h"
#include "offline/TraceOptionsDlg.h"
#include "offline/TraceViewDlg.h"
#include "reports/DestinationsPointDlg.h"
#include "reports/RepChooseDriverDlg.h"
#include "reports/RepChooseObjectsDlg.h"
#include "reports/ReportPrivateTimeDlg.h"
#include "tests/support/CutTexts.h"
#include "tests/support/LanguageFile.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"

#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

template <typename Form>
std::function<std::unique_ptr<QWidget>()> make()
{
    return [] { return std::make_unique<Form>(); };
}

using ClientDialog = CutTexts::Dialog;

// Every dialog of the client, as it is made.
const std::vector<ClientDialog> &Dialogs()
{
    static const std::vector<ClientDialog> dialogs = {
        {"ChooseObjForm", make<TChooseObjForm>()},
        {"ChooseGroupForm", make<TChooseGroupForm>()},
        {"ChooseObjectForm", make<TChooseObjectForm>()},
        {"BrowseDetailsForm", make<TBrowseDetailsForm>()},
        {"ViewObjDataForm", make<TViewObjDataForm>()},
        {"CSGroupColumnsForm", make<TCSGroupColumnsForm>()},
        {"CheckAlarmForm", make<TCheckAlarmForm>()},
        {"ViewObjectAlarmsForm", make<TViewObjectAlarmsForm>()},
        {"InputMapVisualizerForm", make<TInputMapVisualizerForm>()},
        {"ChooseDateForm", make<TChooseDateForm>()},
        {"ComPortConfigForm", make<TComPortConfigForm>()},
        {"EnterStringForm", make<TEnterStringForm>()},
        {"VclPrinterSelectForm", make<TVclPrinterSelectForm>()},
        {"VclSmsMonitorObjectForm", make<TVclSmsMonitorObjectForm>()},
        {"OrvelLoginForm", make<TOrvelLoginForm>()},
        {"LoginAnsForm", make<TLoginAnsForm>()},
        {"ConnProgressForm", make<TConnProgressForm>()},
        {"VclMapPushPinForm", make<TVclMapPushPinForm>()},
        {"VclPushpinImportForm", make<TVclPushpinImportForm>()},
        {"VclMapDisplaySettingsForm", make<TVclMapDisplaySettingsForm>()},
        {"VclMapInformationForm", make<TVclMapInformationForm>()},
        {"VclMapSearchDestForm", make<TVclMapSearchDestForm>()},
        {"VclMapSearchTextForm", make<TVclMapSearchTextForm>()},
        {"VclMapSelectPlanForm", make<TVclMapSelectPlanForm>()},
        {"VclMapSetVisiblePushPinsForm", make<TVclMapSetVisiblePushPinsForm>()},
        {"VclMapTreeForm", make<TVclMapTreeForm>()},
        {"FileOpenForm", make<TFileOpenForm>()},
        {"FilterForm", make<TFilterForm>()},
        {"GenerProgressForm", make<TGenerProgressForm>()},
        {"TraceOptionsForm", make<TTraceOptionsForm>()},
        {"TraceViewForm", make<TTraceViewForm>()},
        {"DestinationForm", make<TDestinationForm>()},
        {"RepChooseDriverForm", make<TRepChooseDriverForm>()},
        {"RepChooseObjectsForm", make<TRepChooseObjectsForm>()},
        {"ReportPrivateTimeForm", make<TReportPrivateTimeForm>()},
    };
    return dialogs;
}

// A language file whose texts are longer than the Polish ones: every
// caption of the dialogs' labels, check boxes, radio buttons, buttons and
// frames (the "..." buttons and the units kept as they are).
const char16_t kLongerTexts[] =
    u"OrvelClient*ChooseObjForm*Find2Label*Caption := Search for an object:\n"
    u"OrvelClient*ChooseObjForm*Find1Label*Caption := Search for a group:\n"
    u"OrvelClient*ChooseObjForm*OkButton*Caption := Choose\n"
    u"OrvelClient*ChooseObjForm*CancelButton*Caption := Cancel choice\n"
    u"OrvelClient*ChooseGroupForm*OkButton*Caption := Choose group\n"
    u"OrvelClient*ChooseGroupForm*CancelButton*Caption := Cancel choice\n"
    u"OrvelClient*ChooseObjectForm*Label1*Caption := Vehicle or object:\n"
    u"OrvelClient*ChooseObjectForm*OkButton*Caption := Choose object\n"
    u"OrvelClient*ChooseObjectForm*CancelButton*Caption := Cancel choice\n"
    u"OrvelClient*BrowseDetailsForm*DescriptionLabel*Caption := Description of the record:\n"
    u"OrvelClient*BrowseDetailsForm*ChangeButton*Caption := Change description\n"
    u"OrvelClient*BrowseDetailsForm*OkButton*Caption := Close window\n"
    u"OrvelClient*ViewObjDataForm*NameL*Caption := Name of the object:\n"
    u"OrvelClient*ViewObjDataForm*SerialNumL*Caption := Serial number of the device:\n"
    u"OrvelClient*ViewObjDataForm*GroupL*Caption := Group of vehicles:\n"
    u"OrvelClient*ViewObjDataForm*Label1*Caption := Firmware version:\n"
    u"OrvelClient*ViewObjDataForm*ParamsG*Caption :=  Parameters of the vehicle \n"
    u"OrvelClient*ViewObjDataForm*PhoneL*Caption := Telephone number:\n"
    u"OrvelClient*ViewObjDataForm*ObjectTypeL*Caption := Type of the object:\n"
    u"OrvelClient*ViewObjDataForm*TankSizeL*Caption := Capacity of the fuel tanks:\n"
    u"OrvelClient*ViewObjDataForm*InfoL*Caption := Additional information about the object:\n"
    u"OrvelClient*ViewObjDataForm*OkButton*Caption := Close window\n"
    u"OrvelClient*CSGroupColumnsForm*CheckBox1*Caption := Alarm state\n"
    u"OrvelClient*CSGroupColumnsForm*CheckBox2*Caption := GPRS connection\n"
    u"OrvelClient*CSGroupColumnsForm*CheckBox3*Caption := Additional digital inputs\n"
    u"OrvelClient*CSGroupColumnsForm*CheckBox4*Caption := Name of the vehicle\n"
    u"OrvelClient*CSGroupColumnsForm*CheckBox9*Caption := Name of the driver\n"
    u"OrvelClient*CSGroupColumnsForm*CheckBox10*Caption := Group of vehicles\n"
    u"OrvelClient*CSGroupColumnsForm*CheckBox5*Caption := Time of the position\n"
    u"OrvelClient*CSGroupColumnsForm*CheckBox6*Caption := Current speed\n"
    u"OrvelClient*CSGroupColumnsForm*CheckBox7*Caption := Level of the fuel\n"
    u"OrvelClient*CSGroupColumnsForm*CheckBox11*Caption := Temperature sensors\n"
    u"OrvelClient*CSGroupColumnsForm*ExtIdentCheckBox*Caption := Name in the external system\n"
    u"OrvelClient*CSGroupColumnsForm*CheckBox8*Caption := Nearest city or town\n"
    u"OrvelClient*CSGroupColumnsForm*DateFormatLabel*Caption := Format of the date and the time (yyyy-mm-dd hh:nn:ss):\n"
    u"OrvelClient*CSGroupColumnsForm*ShortFormatCheckBox*Caption := Shortened format of the date and of the time\n"
    u"OrvelClient*CSGroupColumnsForm*OkButton*Caption := Apply columns\n"
    u"OrvelClient*CSGroupColumnsForm*CalcelButton*Caption := Cancel changes\n"
    u"OrvelClient*CheckAlarmForm*AlarmTextLabel*Caption := Text of the alarm's confirmation\n"
    u"OrvelClient*CheckAlarmForm*AlarmStatusGroupBox*Caption := Status of the confirmation of the alarm\n"
    u"OrvelClient*CheckAlarmForm*RealRadioButton*Caption := Real alarm - an attempted theft, a broken window, and the like.\n"
    u"OrvelClient*CheckAlarmForm*FalseAlarm1RadioButton*Caption := False alarm - a patrol was sent out or the police were called.\n"
    u"OrvelClient*CheckAlarmForm*FalseAlarm2RadioButton*Caption := False alarm - a telephone call to the customer\n"
    u"OrvelClient*CheckAlarmForm*FalseAlarm3RadioButton*Caption := False alarm - a telephone call from the customer\n"
    u"OrvelClient*CheckAlarmForm*OtherRadioButton*Caption := Some other reason\n"
    u"OrvelClient*CheckAlarmForm*OkButton*Caption := Confirm the alarm\n"
    u"OrvelClient*CheckAlarmForm*CancelButton*Caption := Cancel confirmation\n"
    u"OrvelClient*ViewObjectAlarmsForm*ConfirmButton*Caption := Confirm the alarm\n"
    u"OrvelClient*ViewObjectAlarmsForm*CancelButton*Caption := Close the list\n"
    u"OrvelClient*InputMapVisualizerForm*CheckBoxIconsType*Caption := Large icons with the active inputs marked on them\n"
    u"OrvelClient*InputMapVisualizerForm*InputDescriptionLabel*Caption := The state of the two inputs given below will be marked on the map\n"
    u"OrvelClient*InputMapVisualizerForm*Input1Label*Caption := First input to be shown:\n"
    u"OrvelClient*InputMapVisualizerForm*Input2Label*Caption := Second input to be shown:\n"
    u"OrvelClient*InputMapVisualizerForm*OKButton*Caption := Show on the map\n"
    u"OrvelClient*InputMapVisualizerForm*CancelButton*Caption := Cancel changes\n"
    u"Libdlg*ChooseDateForm*GroupBox1*Caption := Choice of the date\n"
    u"Libdlg*ChooseDateForm*Label1*Caption := Year of the date\n"
    u"Libdlg*ChooseDateForm*Label2*Caption := Month of the year\n"
    u"Libdlg*ChooseDateForm*Button1*Caption := Accept date\n"
    u"Libdlg*ChooseDateForm*Button2*Caption := Cancel choice\n"
    u"Libdlg*ChooseDateForm*Button3*Caption := Clear the date\n"
    u"Libdlg*ComPortConfigForm*GroupBox1*Caption := Serial connection\n"
    u"Libdlg*ComPortConfigForm*Label1*Caption := Port name:\n"
    u"Libdlg*ComPortConfigForm*OkButton*Caption := Accept\n"
    u"Libdlg*ComPortConfigForm*CancelButton*Caption := Cancel choice\n"
    u"Libdlg*EnterStringForm*DescriptionLabel*Caption := Enter the data to be sent\n"
    u"Libdlg*EnterStringForm*OkButton*Caption := Accept\n"
    u"Libdlg*EnterStringForm*CancelButton*Caption := Cancel entry\n"
    u"Libdlg*VclPrinterSelectForm*Label1*Caption := Choose the printer to print on\n"
    u"Libdlg*VclPrinterSelectForm*OkButton*Caption := Print here\n"
    u"Libdlg*VclPrinterSelectForm*CancelButton*Caption := Cancel printing\n"
    u"Libdlg*VclSmsMonitorObjectForm*SmsNumLabel*Caption := Number of the text messages\n"
    u"Libdlg*VclSmsMonitorObjectForm*FrequencyLabel*Caption := Frequency of the messages\n"
    u"Libdlg*VclSmsMonitorObjectForm*Label1*Caption := times 30 seconds\n"
    u"Libdlg*VclSmsMonitorObjectForm*OkButton*Caption := Start monitoring\n"
    u"Libdlg*VclSmsMonitorObjectForm*CancelButton*Caption := Cancel monitoring\n"
    u"OrvelClient*OrvelLoginForm*CompanyL*Caption := Name of the company:\n"
    u"OrvelClient*OrvelLoginForm*UserL*Caption := Name of the user:\n"
    u"OrvelClient*OrvelLoginForm*PasswdL*Caption := Password of the user:\n"
    u"OrvelClient*OrvelLoginForm*CSavePasswd*Caption := Remember the password on this computer\n"
    u"OrvelClient*OrvelLoginForm*OkButton*Caption := Sign in\n"
    u"OrvelClient*OrvelLoginForm*CancelButton*Caption := Cancel signing in\n"
    u"OrvelClient*LoginAnsForm*LoginStatusPanel*Caption := Status of the signing in\n"
    u"OrvelClient*LoginAnsForm*InfoLabel*Caption := Additional information from the server:\n"
    u"OrvelClient*LoginAnsForm*OkButton*Caption := Close window\n"
    u"OrvelClient*ConnProgressForm*Label2*Caption := Speed of the data transfer at the moment:\n"
    u"OrvelClient*ConnProgressForm*Label5*Caption := Amount of the data transferred so far:\n"
    u"OrvelClient*ConnProgressForm*Label4*Caption := Amount of the data still to be transferred:\n"
    u"OrvelClient*ConnProgressForm*StopB*Caption := Stop the transfer\n"
    u"Libmap*VclMapPushPinForm*DeleteButton*Caption := Delete the object\n"
    u"Libmap*VclMapPushPinForm*OkButton*Caption := Save the object\n"
    u"Libmap*VclMapPushPinForm*CancelButton*Caption := Cancel changes\n"
    u"Libmap*VclMapPushPinForm*LongitiudeLabel*Caption := Longitude of the object\n"
    u"Libmap*VclMapPushPinForm*LatitudeLabel*Caption := Latitude of the object\n"
    u"Libmap*VclMapPushPinForm*DescLabel*Caption := Description on the map\n"
    u"Libmap*VclMapPushPinForm*CategoryLabel*Caption := Category of the object\n"
    u"Libmap*VclMapPushPinForm*DetailsLabel*Caption := Detailed description of the object\n"
    u"Libmap*VclMapDisplaySettingsForm*GroupBox2*Caption := Display of the geographical coordinates\n"
    u"Libmap*VclMapDisplaySettingsForm*DisplayPlusCheck*Caption := +/- or the letters N-S, W-E\n"
    u"Libmap*VclMapDisplaySettingsForm*GroupBox1*Caption := Display of the map\n"
    u"Libmap*VclMapDisplaySettingsForm*Label1*Caption := Size of the map's font:\n"
    u"Libmap*VclMapDisplaySettingsForm*CCross*Caption := A cross in the middle of the map\n"
    u"Libmap*VclMapDisplaySettingsForm*CFontBk*Caption := A white background behind the texts\n"
    u"Libmap*VclMapDisplaySettingsForm*Label2*Caption := Colours of the trace:\n"
    u"Libmap*VclMapDisplaySettingsForm*GroupBox3*Caption := Colours of the map\n"
    u"Libmap*VclMapDisplaySettingsForm*Button1*Caption := Apply settings\n"
    u"Libmap*VclMapDisplaySettingsForm*Button2*Caption := Cancel changes\n"
    u"Libmap*VclMapInformationForm*MainPanel*Caption := Loading the user's objects onto the map, please wait...\n"
    u"Libmap*VclMapSearchDestForm*CountryLabel*Caption := Name of the country\n"
    u"Libmap*VclMapSearchDestForm*CityLabel*Caption := City or town\n"
    u"Libmap*VclMapSearchDestForm*StreetLabel*Caption := Name of the street\n"
    u"Libmap*VclMapSearchDestForm*BuildingLabel*Caption := Number of the house\n"
    u"Libmap*VclMapSearchDestForm*BuildingLabel1*Caption := Name of the building\n"
    u"Libmap*VclMapSearchDestForm*PoiLabel*Caption := Point of interest\n"
    u"Libmap*VclMapSearchDestForm*SearchButton*Caption := Search for the address\n"
    u"Libmap*VclMapSearchDestForm*InsertPositionLabel*Caption := Enter the position in the following form:\n"
    u"Libmap*VclMapSearchDestForm*LatitiudeLabel*Caption := Geographical latitude of the place\n"
    u"Libmap*VclMapSearchDestForm*LongtiudeLabel*Caption := Geographical longitude of the place\n"
    u"Libmap*VclMapSearchDestForm*ScaleLabel*Caption := Zoom level of the map:\n"
    u"Libmap*VclMapSearchDestForm*TextLabel*Caption := Text to search for on the map\n"
    u"Libmap*VclMapSearchDestForm*OkButton*Caption := Go to the place\n"
    u"Libmap*VclMapSearchDestForm*CancelButton*Caption := Cancel search\n"
    u"Libmap*VclMapSearchTextForm*ChooselButton*Caption := Choose the object\n"
    u"Libmap*VclMapSearchTextForm*ViewButton*Caption := Browse the objects\n"
    u"Libmap*VclMapSearchTextForm*CancelButton*Caption := Cancel search\n"
    u"Libmap*VclMapSelectPlanForm*OkButton*Caption := Open the plan\n"
    u"Libmap*VclMapSelectPlanForm*CancelButton*Caption := Cancel choice\n"
    u"Libmap*VclMapSetVisiblePushPinsForm*OK*Caption := Apply settings\n"
    u"Libmap*VclMapSetVisiblePushPinsForm*CancelButton*Caption := Cancel changes\n"
    u"Libmap*VclMapSetVisiblePushPinsForm*PuhspinNumLabel*Caption := Number of the user's objects defined on the map:\n"
    u"Libmap*VclMapSetVisiblePushPinsForm*CDisplayAll*Caption := Show the user's objects on the map\n"
    u"Libmap*VclMapSetVisiblePushPinsForm*UAMButton*Caption := Import a UAM file\n"
    u"Libmap*VclMapTreeForm*CloseButton*Caption := Open the map\n"
    u"Libmap*VclMapTreeForm*CancelButton*Caption := Cancel choice\n"
    u"OrvelClient*FileOpenForm*DayGroupBox*Caption := Data of the object from the database \n"
    u"OrvelClient*FileOpenForm*DaysGroupBox*Caption := Data of the object from the database \n"
    u"OrvelClient*FileOpenForm*GroupBox1*Caption := Data of the object from the database \n"
    u"OrvelClient*FileOpenForm*ObjectDayLabel*Caption := Vehicle or object:\n"
    u"OrvelClient*FileOpenForm*ObjectDaysLabel*Caption := Vehicle or object:\n"
    u"OrvelClient*FileOpenForm*Label1*Caption := Vehicle or object:\n"
    u"OrvelClient*FileOpenForm*DateLabel*Caption := Data of one single day only:\n"
    u"OrvelClient*FileOpenForm*LengthLabel*Caption := The data of the last\n"
    u"OrvelClient*FileOpenForm*DayLabel*Caption := days up to today.\n"
    u"OrvelClient*FileOpenForm*Label4*Caption := Data of the whole month\n"
    u"OrvelClient*FileOpenForm*Label5*Caption := of the year\n"
    u"OrvelClient*FileOpenForm*Label6*Caption := and the month\n"
    u"OrvelClient*FileOpenForm*ExtraMonthCheckBox*Caption := and the month before it as well\n"
    u"OrvelClient*FileOpenForm*OkButton*Caption := Open the data\n"
    u"OrvelClient*FileOpenForm*CancelButton*Caption := Cancel opening\n"
    u"OrvelClient*FilterForm*DateFilterFrom*Caption := Date filter from the day\n"
    u"OrvelClient*FilterForm*DateFilterTo*Caption := Date filter up to the day\n"
    u"OrvelClient*FilterForm*SpeedFilter*Caption := Speed of the vehicle\n"
    u"OrvelClient*FilterForm*BreakCheckBox*Caption := Stops longer than \n"
    u"OrvelClient*FilterForm*FillingsCheckBox*Caption := Fillings of the tank\n"
    u"OrvelClient*FilterForm*AlarmsCheckBox*Caption := Records of alarms\n"
    u"OrvelClient*FilterForm*WarningCheckBox*Caption := Records of warnings\n"
    u"OrvelClient*FilterForm*OutOfTraceCheckBox*Caption := Outside the planned route\n"
    u"OrvelClient*FilterForm*InputsCheckBox*Caption := Changes of the inputs\n"
    u"OrvelClient*FilterForm*NotInputCB*Caption := No inputs at all\n"
    u"OrvelClient*FilterForm*EventsCheckBox*Caption := Events of the device\n"
    u"OrvelClient*FilterForm*HoursOfDayCheckBox*Caption := Hours of the day\n"
    u"OrvelClient*FilterForm*FromLabel*Caption := from hour\n"
    u"OrvelClient*FilterForm*ToLabel*Caption := up to hour\n"
    u"OrvelClient*FilterForm*DriversCheckBox*Caption := Drivers of the vehicle\n"
    u"OrvelClient*FilterForm*DayOfWeekCheckBox*Caption := Only the chosen days of the week\n"
    u"OrvelClient*FilterForm*D1C*Caption := On every Monday\n"
    u"OrvelClient*FilterForm*D2C*Caption := On every Tuesday\n"
    u"OrvelClient*FilterForm*D3C*Caption := On every Wednesday\n"
    u"OrvelClient*FilterForm*D4C*Caption := On every Thursday\n"
    u"OrvelClient*FilterForm*D5C*Caption := On every Friday\n"
    u"OrvelClient*FilterForm*D6C*Caption := On every Saturday\n"
    u"OrvelClient*FilterForm*D7C*Caption := On every Sunday\n"
    u"OrvelClient*FilterForm*MaxSpeedFilter*Caption := Maximum speed    V\n"
    u"OrvelClient*FilterForm*OnlyNotDeletedCheckBox*Caption := Only the records not deleted\n"
    u"OrvelClient*FilterForm*OnlyValidPositionCheckBox*Caption := Only the records with a valid position\n"
    u"OrvelClient*FilterForm*OkButton*Caption := Apply the filter\n"
    u"OrvelClient*FilterForm*ClearButton*Caption := Clear the filter\n"
    u"OrvelClient*GenerProgressForm*ProgressLabel*Caption := Generating the data of the history, please wait...\n"
    u"OrvelClient*TraceOptionsForm*OproinsRadioGroup*Caption :=  Caption beside the points \n"
    u"OrvelClient*TraceOptionsForm*NoCaption*Caption := no caption at all\n"
    u"OrvelClient*TraceOptionsForm*DateCaption*Caption := date and time of the record\n"
    u"OrvelClient*TraceOptionsForm*TimeCaption*Caption := time of the record\n"
    u"OrvelClient*TraceOptionsForm*Number*Caption := number of the record\n"
    u"OrvelClient*TraceOptionsForm*AutoScale*Caption := automatic change of the map's scale\n"
    u"OrvelClient*TraceOptionsForm*AnimationDelay*Caption := Animation delay\n"
    u"OrvelClient*TraceOptionsForm*MsLabel*Caption := milliseconds\n"
    u"OrvelClient*TraceOptionsForm*Button1*Caption := Apply options\n"
    u"OrvelClient*TraceViewForm*FromNameLabel*Caption := From the place\n"
    u"OrvelClient*TraceViewForm*ToNameLabel*Caption := To the place:\n"
    u"OrvelClient*TraceViewForm*WorkingTimeLabel*Caption := Working time (with the engine running):\n"
    u"OrvelClient*TraceViewForm*TimeTotalLabel*Caption := Time from the start to the end of the trip\n"
    u"OrvelClient*TraceViewForm*DistanceLabel*Caption := Distance travelled\n"
    u"OrvelClient*TraceViewForm*AvgSpeedLabel*Caption := Average speed on the trip\n"
    u"OrvelClient*TraceViewForm*OkButton*Caption := Close window\n"
    u"OrvelClient*TraceViewForm*SetFilterButton*Caption := Set the date filter to the trip\n"
    u"OrvelClient*TraceViewForm*ClearFilterButton*Caption := Clear the date filter\n"
    u"OrvelClient*DestinationForm*OkButton*Caption := Save the rules\n"
    u"OrvelClient*DestinationForm*SetDefaultButton*Caption := Default rules\n"
    u"OrvelClient*DestinationForm*CancelButton*Caption := Cancel changes\n"
    u"OrvelClient*DestinationForm*DigitalInputsGroupBox*Caption := Digital inputs of the device\n"
    u"OrvelClient*DestinationForm*DigitalInputs1Label*Caption := Off/Alarm/Warning\n"
    u"OrvelClient*DestinationForm*DigitalInputs2Label*Caption := Off/Alarm/Warning\n"
    u"OrvelClient*DestinationForm*DigitalInputs3Label*Caption := Off/Alarm/Warning\n"
    u"OrvelClient*DestinationForm*SpeedGroupBox*Caption := Speed of the vehicle\n"
    u"OrvelClient*DestinationForm*SpeedLabel*Caption := Maximum permitted speed\n"
    u"OrvelClient*DestinationForm*SpeedAlarmWarningOffLabel*Caption := Off/Alarm/Warning\n"
    u"OrvelClient*DestinationForm*SmsEmailGroupBox*Caption := Notifications sent out\n"
    u"OrvelClient*DestinationForm*AlarmLabel*Caption := Alarms\n"
    u"OrvelClient*DestinationForm*WarningLabel*Caption := Warnings\n"
    u"OrvelClient*DestinationForm*SmsLabel*Caption := SMS number:\n"
    u"OrvelClient*DestinationForm*EmailLabel*Caption := E-mail address:\n"
    u"OrvelClient*DestinationForm*AddButton*Caption := Add a point\n"
    u"OrvelClient*DestinationForm*DeleteButton*Caption := Delete the point\n"
    u"OrvelClient*DestinationForm*ChangeButton*Caption := Change the point\n"
    u"OrvelClient*DestinationForm*KmLabel*Caption := kilometres\n"
    u"OrvelClient*DestinationForm*PointName*Caption := Name of the point:\n"
    u"Vuredivu*Input*Attack := Attack (panic button)\n"
    u"Vuredivu*Input*Doors := Mechanical (the doors)\n"
    u"Vuredivu*Input*Add- := Additional input -\n"
    u"Vuredivu*Input*Add+ := Additional input +\n"
    u"Vuredivu*Input*Power := External power supply\n"
    u"Vuredivu*Input*Ingnition := Ignition switch\n"
    u"Vuredivu*Input*Engine := Engine running\n"
    u"Vuredivu*Input*Kidnapper := Kidnapper alarm\n"
    u"Vuredivu*Input*Trailer := Trailer attached\n"
    u"Vuredivu*Input*Carrier := Cargo compartment\n"
    u"Vuredivu*Input*Roaming := Roaming abroad\n"
    u"Vuredivu*Input*PrivateDrive := Private driving\n"
    u"Vuredivu*Input*Accumulator := Backup accumulator\n"
    u"Vuredivu*Input*Output0 := Blocking of the engine\n"
    u"Vuredivu*Input*Output1 := Output channel 1\n"
    u"Vuredivu*Input*Output2 := Output channel 2\n"
    u"Vuredivu*Input*Armed := Alarm system armed\n"
    u"Vuredivu*Input*Authorization := Authorisation of the driver\n"
    u"Vuredivu*Input*Towing := Towing detected\n"
    u"Vuredivu*Input*Accident := Accident detected\n"
    u"Vuredivu*Input*GpsPower := Failure of the GPS power supply\n"
    u"Vuredivu*Input*GpsAntena := Failure of the GPS antenna\n"
    u"Vuredivu*Input*Accelometer := Failure of the acceleration sensor\n"
    u"Libmap*Info*Distance := Distance:\n"
    u"Libmap*Info*Center := Centre of the map:\n"
    u"OrvelClient*RepChooseDriverForm*Label1*Caption := Drivers to report on:\n"
    u"OrvelClient*RepChooseDriverForm*Label3*Caption := From the day:\n"
    u"OrvelClient*RepChooseDriverForm*Label4*Caption := Up to the day:\n"
    u"OrvelClient*RepChooseDriverForm*Label5*Caption := Output .csv file:\n"
    u"OrvelClient*RepChooseDriverForm*Button1*Caption := Create the report\n"
    u"OrvelClient*RepChooseDriverForm*Button2*Caption := Cancel the report\n"
    u"OrvelClient*RepChooseObjectsForm*Label1*Caption := Vehicles to report on:\n"
    u"OrvelClient*RepChooseObjectsForm*Label2*Caption := Groups of vehicles:\n"
    u"OrvelClient*RepChooseObjectsForm*Label3*Caption := From the day:\n"
    u"OrvelClient*RepChooseObjectsForm*Label4*Caption := Up to the day:\n"
    u"OrvelClient*RepChooseObjectsForm*Label5*Caption := Output .csv file:\n"
    u"OrvelClient*RepChooseObjectsForm*Button1*Caption := Create the report\n"
    u"OrvelClient*RepChooseObjectsForm*Button2*Caption := Cancel the report\n"
    u"OrvelClient*ReportPrivateTimeForm*GroupBox1*Caption := Parameters of the calculation\n"
    u"OrvelClient*ReportPrivateTimeForm*PrivateEndLabel*Caption := The private hours end (in the morning) at the hour\n"
    u"OrvelClient*ReportPrivateTimeForm*PrivateStartLabel*Caption := The private hours begin (in the afternoon) at the hour\n"
    u"OrvelClient*ReportPrivateTimeForm*BeforeAfterWeekDaysCheckBox*Caption := Count the private hours only before and after a day off work\n"
    u"OrvelClient*ReportPrivateTimeForm*DaysOffLabel*Caption := Days off work\n"
    u"OrvelClient*ReportPrivateTimeForm*DeleteButton*Caption := Add a day\n"
    u"OrvelClient*ReportPrivateTimeForm*AddButton*Caption := Delete the day\n"
    u"OrvelClient*ReportPrivateTimeForm*OkButton*Caption := Create the report\n"
    u"OrvelClient*ReportPrivateTimeForm*CancelButton*Caption := Cancel the report\n";

TEST(DialogTitles, EveryDialogIsAsWideAsItsTitle)
{
    TestEnv::RegistrySandbox registry;
    ScriptedPrompt prompt;
    for (const ClientDialog &d : Dialogs()) {
        SCOPED_TRACE(d.name);
        const std::unique_ptr<QWidget> window = d.create();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_EQ(CutTexts::CutTitle(*window).toStdString(), "");
        CutTexts::SaveShot(*window, QStringLiteral("title-") + QLatin1String(d.name));
        window->hide();
    }
    EXPECT_EQ(prompt.count(), 0);
}

TEST(DialogTexts, EveryDialogShowsItsTextsWhole)
{
    TestEnv::RegistrySandbox registry;
    ScriptedPrompt prompt;
    EXPECT_EQ(CutTexts::FindInEveryDialog(Dialogs(), "polish").join(u'\n').toStdString(), "");
    {
        LanguageFile language(QString::fromUtf16(kLongerTexts));
        ASSERT_TRUE(language.loaded());
        EXPECT_EQ(CutTexts::FindInEveryDialog(Dialogs(), "longer").join(u'\n').toStdString(), "");
    }
    EXPECT_EQ(prompt.count(), 0);
}

} // namespace
