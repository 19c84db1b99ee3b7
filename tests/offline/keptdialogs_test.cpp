// The dialogs a history window keeps and shows again, run through the
// window's own commands twice: a click on the first showing must not decide
// where the second one starts. Enter on the second showing is OK; it never
// presses "Czyść", which takes back the filter the user had set.
#include "offline/CSOfflineDlg.h"
#include "offline/FilterDlg.h"
#include "offline/ItineraryData.h"
#include "offline/RecordGridControl.h"
#include "offline/TraceOptionsDlg.h"
#include "tests/offline/RecordBlock.h"
#include "tests/support/DialogShowings.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <memory>

namespace {

struct KeptHistoryDialogs : ::testing::Test
{
    TestEnv::RegistrySandbox registry;
    TestEnv::KeptValue<TTraceOptionsForm *> keptTraceOptions{TraceOptionsForm};
    std::unique_ptr<TTraceOptionsForm> traceOptions = std::make_unique<TTraceOptionsForm>(nullptr);
    std::unique_ptr<TCSOfflineForm> window;
    TItineraryModule *module = nullptr;

    void SetUp() override
    {
        TraceOptionsForm = traceOptions.get();
        window = std::make_unique<TCSOfflineForm>(nullptr, nullptr);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        module = window->Module();
        // Ten records two minutes apart at 0, 10, .. 90 km/h.
        std::vector<RecordBlock::Rec> recs;
        for (int i = 0; i < 10; ++i)
            recs.push_back({.id = 100 + i, .local = RecordBlock::kStart + i * RecordBlock::kStep, .speed = 10 * i,
                            .lon = 19000000, .lat = 52000000});
        module->Privileges[0] = 0x80;
        module->AlarmDb.LoadBinary(RecordBlock::blockOf(recs));
        module->PeriodFrom = RecordBlock::kStart;
        module->PeriodTo = RecordBlock::kStart + 1.0 / 24;
        window->show();
        module->LoadData(QStringLiteral("Bus"));
    }
    void TearDown() override { window.reset(); }
};

} // namespace

TEST_F(KeptHistoryDialogs, EnterOnTheNextShowingIsOkNeverTheClickedButton)
{
    TFilterForm *filter = module->FilterDialog;
    struct Case
    {
        const char *legend;
        QDialog *dialog;
        std::function<void()> command;
        // What the user does on a showing before closing it with Escape.
        std::function<void()> firstShowing;
        const char *firstField;
        const char *okButton;
    };
    const Case cases[] = {
        {"record filter", filter, [&] { window->FilterSButtonClick(); },
         [&] {
             // "Czyść", then the speed filter set anew.
             DialogShowings::Click(filter->ClearButton);
             filter->SpeedEdit->setText(QStringLiteral("45"));
             filter->SpeedFilter->setChecked(true);
         },
         "DateFilterFrom", "OkButton"},
        {"trace options", traceOptions.get(), [&] { window->TraceOptionsMenuClick(); },
         [&] { DialogShowings::Click(traceOptions->AutoScale); }, "NoCaption", "Button1"},
    };
    // Two rounds, as a user goes back to the same dialog again and again.
    for (const Case &c : cases) {
        for (int round = 1; round <= 2; ++round) {
            DialogShowings::Run(c.dialog, c.command, [&] {
                c.firstShowing();
                DialogShowings::Key(c.dialog, Qt::Key_Escape);
            });
            const DialogShowings::Start next =
                DialogShowings::Run(c.dialog, c.command, [&] { DialogShowings::Key(c.dialog, Qt::Key_Return); });
            EXPECT_EQ(next.focus.toStdString(), c.firstField) << c.legend << ", round " << round;
            EXPECT_EQ(next.defaultButton.toStdString(), c.okButton) << c.legend << ", round " << round;
            EXPECT_EQ(c.dialog->result(), int(QDialog::Accepted)) << c.legend << ": Enter is OK";
        }
    }
    EXPECT_TRUE(filter->SpeedFilter->isChecked()) << "the filter the user set is kept";
    // Records 5 to 9 (50 to 90 km/h) pass it.
    EXPECT_EQ(window->RecordGridCtl()->RowCount() - 1, 5);
}
