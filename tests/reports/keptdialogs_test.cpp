// The report dialogs the client keeps and shows again (the private-time
// days, the alarm-rules editor), each shown the way its command shows it,
// twice: "Usuń" clicked on the first showing, Enter on the second. Enter
// must remove nothing more: it is OK.
#include "reports/DestinationsPointDlg.h"
#include "reports/ReportPrivateTimeDlg.h"

#include "records/CSObjectData.h"
#include "records/PrvOrvelProperties.h"
#include "tests/support/DialogShowings.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"

#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// 2026-11-07, a Saturday, as a day-based date.
constexpr double kSaturday = 46333;

const QByteArray kTwoPoints =
    "<CONFIG><ITEMS><OBJID>104</OBJID><CHECK><ALARM><POINT><NAME>Baza</NAME><X>21070000</X><Y>52190000</Y>"
    "<D>-500</D></POINT><POINT><NAME>Klient</NAME><X>21080000</X><Y>52200000</Y><D>-500</D></POINT></ALARM>"
    "</CHECK></ITEMS></CONFIG>";

} // namespace

TEST(KeptReportDialogs, EnterAfterAClickOnUsunRemovesNothingMore)
{
    TestEnv::RegistrySandbox registry;
    ScriptedPrompt prompt;

    TReportPrivateTimeForm privateTime;
    const auto showDays = [&] {
        // As the private-time report does before every showing: the
        // weekend of the period.
        privateTime.SetPeriod(kSaturday, kSaturday + 2);
        privateTime.DayListBox->setCurrentRow(0);
        privateTime.exec();
    };
    prompt.enqueue(Prompt::Answer::Yes);
    DialogShowings::Run(&privateTime, showDays, [&] {
        DialogShowings::Click(privateTime.AddButton);
        DialogShowings::Key(&privateTime, Qt::Key_Escape);
    });
    ASSERT_EQ(prompt.count(), 1) << "Usuń asks first";
    const DialogShowings::Start second =
        DialogShowings::Run(&privateTime, showDays, [&] { DialogShowings::Key(&privateTime, Qt::Key_Return); });
    EXPECT_EQ(prompt.count(), 1) << "Enter asked to remove a day";
    EXPECT_EQ(privateTime.PrivateTime.D.size(), 2);
    EXPECT_EQ(privateTime.result(), int(QDialog::Accepted)) << "Enter is OK";
    EXPECT_EQ(second.focus.toStdString(), "MorningCSpinEdit");
    EXPECT_EQ(second.defaultButton.toStdString(), "OkButton");

    // The rules editor: after a click on "Usuń" Enter must not delete the
    // next point; it is "Ok" of an editing that starts afresh.
    TDestinationForm rules;
    DeviceVariant unit;
    PrvOrvelProperties::FindByCode(unit, 1200200);
    ObjectDesc object;
    const auto editRules = [&] {
        rules.LoadConfig(104, kTwoPoints, unit, MapPoint(21000000, 52200000), 5, object);
        rules.exec();
    };
    DialogShowings::Run(&rules, editRules, [&] {
        QTabBar *pages = rules.AlarmConfigPageControl->tabBar();
        QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(1).center());
        QTest::mouseClick(rules.StringGrid->viewport(), Qt::LeftButton, {},
                          rules.StringGrid->visualRect(rules.StringGrid->model()->index(0, 1)).center());
        DialogShowings::Click(rules.DeleteButton);
        EXPECT_EQ(rules.Points().size(), 1);
        prompt.enqueue(Prompt::Answer::Yes); // close without saving
        DialogShowings::Key(&rules, Qt::Key_Escape);
    });
    const DialogShowings::Start again = DialogShowings::Run(&rules, editRules, [&] {
        DialogShowings::Key(&rules, Qt::Key_Return);
        EXPECT_EQ(rules.Points().size(), 2) << "Enter deleted a point";
    });
    EXPECT_EQ(again.focusWidget, rules.NonRadioButtonBit[0]) << again.focus.toStdString();
    EXPECT_EQ(again.defaultButton.toStdString(), "OkButton");
    EXPECT_EQ(rules.result(), int(QDialog::Accepted)) << "Enter is OK";
}
