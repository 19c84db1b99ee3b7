// The dialogs the client makes once and shows again, each shown as its
// command shows it, twice: a button other than OK clicked on the first
// showing must not decide where the second one starts. The second starts at
// the dialog's first field, with OK for Enter (none where Enter presses no
// button by design).
#include "client/BrowseDetailsDlg.h"
#include "client/CSGroupColumnsDlg.h"
#include "client/CheckAlarmDlg.h"
#include "client/ChooseGroupDlg.h"
#include "client/InputMapVisualizerDlg.h"
#include "client/ViewObjectAlarmsDlg.h"
#include "records/DriverDatabase.h"
#include "tests/support/DialogShowings.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"

#include <QCheckBox>
#include <QFrame>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <functional>

TEST(KeptClientDialogs, EachShowingStartsAtTheFirstFieldWithOkForEnter)
{
    TestEnv::RegistrySandbox registry;
    ScriptedPrompt prompt;
    TestEnv::KeptValue<GroupDatabase> keptGroups{GroupDictionary};
    GroupDictionary.LoadXml(QByteArrayLiteral(
        "<GROUP><ROW><GROUPID>7</GROUPID><GROUPNAME>Żurawie</GROUPNAME></ROW></GROUP>"));

    TCheckAlarmForm check;
    TViewObjectAlarmsForm alarms;
    TChooseGroupForm groups;
    TCSGroupColumnsForm columns;
    TInputMapVisualizerForm inputs;
    TBrowseDetailsForm details;

    struct Case
    {
        const char *legend;
        QDialog *dialog;
        std::function<void()> command;
        QWidget *firstClick;  // clicked on the first showing, then Escape
        QWidget *firstField;
        QPushButton *okButton;  // null: Enter presses no button here
    };
    const Case cases[] = {
        {"alarm confirmation", &check, [&] { check.ShowModal(); }, check.CancelButton, check.Memo, nullptr},
        {"object's alarms", &alarms,
         [&] {
             alarms.LoadAlarmList(QByteArrayLiteral("<LIST></LIST>"), 1);
             alarms.exec();
         },
         alarms.CancelButton, alarms.StringGrid, nullptr},
        {"group chooser", &groups, [&] { groups.ChooseGroup(); }, groups.CancelButton, groups.GroupListBox,
         groups.OkButton},
        {"table columns", &columns, [&] { columns.exec(); }, columns.CalcelButton, columns.CheckBox1,
         columns.OkButton},
        {"inputs on the map", &inputs, [&] { inputs.exec(); }, inputs.CancelButton, inputs.CheckBoxIconsType,
         inputs.OKButton},
        {"record details", &details,
         [&] {
             details.SetDetailsPanel(new QFrame);
             details.exec();
             details.ClearDetailsPanel();
         },
         details.DetailsScrollBox, details.OkButton, details.OkButton},
    };
    for (const Case &c : cases) {
        DialogShowings::Run(c.dialog, c.command, [&] {
            DialogShowings::Click(c.firstClick);
            if (c.dialog->isVisible())
                DialogShowings::Key(c.dialog, Qt::Key_Escape);
        });
        const DialogShowings::Start second = DialogShowings::Run(c.dialog, c.command, [&] {
            DialogShowings::Key(c.dialog, c.okButton ? Qt::Key_Return : Qt::Key_Escape);
        });
        EXPECT_EQ(second.focusWidget, c.firstField)
            << c.legend << ": the focus was on " << second.focus.toStdString();
        EXPECT_EQ(second.defaultButton, c.okButton ? c.okButton->objectName() : QString()) << c.legend;
        if (c.okButton) {
            EXPECT_EQ(c.dialog->result(), 1) << c.legend << ": Enter is OK";
        }
    }
}
