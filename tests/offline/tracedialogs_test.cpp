// Trace options (registry values in and out, animation delay), trip view
// texts and the progress window's design.
#include "common/ui/TitleWidth.h"
#include "offline/GenerProgressDlg.h"
#include "offline/TraceOptionsDlg.h"
#include "offline/TraceViewDlg.h"

#include "common/TextUtil.h"
#include "common/WinRegistry.h"
#include "records/TrackDatabase.h"
#include "tests/offline/ChartFixture.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

using ChartFixture::kEngine;
using ChartFixture::tripAnswer;

namespace {

// Each case writes both registry values before building the form, so the constructor reads them.
// Caption 7 is outside 0 to 3 and still lands on NumberCaption. TraceAutoZoom values 1 and 5 both
// check AutoScale, and 0 leaves it clear.
TEST(TraceOptions, RegistryValuesChooseTheButtons)
{
    struct Case
    {
        int caption;
        int autoZoom;
        HistoryTrace::CaptionKind kind;
        bool autoScale;
    } cases[] = {
        {0, 0, HistoryTrace::NoCaption, false},
        {1, 1, HistoryTrace::DateCaption, true},
        {2, 0, HistoryTrace::TimeCaption, false},
        {3, 5, HistoryTrace::NumberCaption, true},
        {7, 0, HistoryTrace::NumberCaption, false},   // unknown: the design state
    };
    for (const Case &c : cases) {
        // A new sandbox for each case, so no value from the previous iteration reaches the next
        // form's constructor.
        TestEnv::RegistrySandbox sandbox;
        WinRegistry::WriteInteger(ChartFixture::kClientKey, "TraceCaption", c.caption);
        WinRegistry::WriteInteger(ChartFixture::kClientKey, "TraceAutoZoom", c.autoZoom);
        // The delay goes in by pointer. AnimEdit shows its current value, 75, whatever the
        // registry holds.
        int delay = 75;
        TTraceOptionsForm form(nullptr, &delay);
        EXPECT_EQ(form.CaptionKind(), c.kind) << c.caption;
        EXPECT_EQ(form.AutoScale->isChecked(), c.autoScale) << c.caption;
        EXPECT_EQ(form.AnimEdit->text(), "75");
    }
}

TEST(TraceOptions, OkStoresTheSettingsAndTheDelay)
{
    TestEnv::RegistrySandbox sandbox;
    // Caption 7 opens the form on NumberCaption, so pressing OK without changes stores 3, the
    // value that chooses NumberCaption in the table above.
    WinRegistry::WriteInteger(ChartFixture::kClientKey, "TraceCaption", 7);
    int delay = 50;
    TTraceOptionsForm form(nullptr, &delay);
    // Text with trailing letters: the test expects 120 both in the registry string and in the int
    // the pointer names.
    form.AnimEdit->setText("120ms");
    // The click accepts the dialog as well as storing the values; the handler is called directly
    // below.
    form.Button1->click();
    EXPECT_EQ(WinRegistry::ReadInteger(ChartFixture::kClientKey, "TraceCaption", -1), 3);
    EXPECT_EQ(WinRegistry::ReadInteger(ChartFixture::kClientKey, "TraceAutoZoom", -1), 0);
    EXPECT_EQ(WinRegistry::ReadString(ChartFixture::kClientKey, "AnimationDelay", ""), "120");
    EXPECT_EQ(delay, 120);
    EXPECT_EQ(form.result(), QDialog::Accepted);

    form.DateCaption->setChecked(true);
    form.AutoScale->setChecked(true);
    form.AnimEdit->setText("abc");
    // Called directly with a null sender on the same, already accepted form; it still writes all
    // three values.
    form.Button1Click(nullptr);
    EXPECT_EQ(WinRegistry::ReadInteger(ChartFixture::kClientKey, "TraceCaption", -1), 1);
    EXPECT_EQ(WinRegistry::ReadInteger(ChartFixture::kClientKey, "TraceAutoZoom", -1), 1);
    // Text with no leading digits gives 0, both stored as "0" and written back through the
    // pointer.
    EXPECT_EQ(WinRegistry::ReadString(ChartFixture::kClientKey, "AnimationDelay", ""), "0");
    EXPECT_EQ(delay, 0);
}

TEST(TraceOptions, UncheckingWithoutOkChangesTheButtonsButNotTheRegistry)
{
    TestEnv::RegistrySandbox sandbox;
    WinRegistry::WriteInteger(ChartFixture::kClientKey, "TraceAutoZoom", 1);
    // Built without a delay pointer, since only the check box and the registry are under test.
    TTraceOptionsForm form;
    form.AutoScale->setChecked(false);
    // Rejecting keeps the check box as the user left it and writes nothing, so the registry still
    // holds 1.
    form.reject();
    EXPECT_FALSE(form.AutoScale->isChecked());
    EXPECT_EQ(WinRegistry::ReadInteger(ChartFixture::kClientKey, "TraceAutoZoom", -1), 1);
}

TEST(TripView, ShowsPlacesTimesAndAverageSpeed)
{
    TestEnv::RegistrySandbox sandbox;
    TrackDatabase tracks;
    // Trip 0: 10:00 to 11:30 local with an hour of correction, 12.5 km; the
    // drive time is the trip's duration, so a 15-minute trip gives 900 s.
    ChartFixture::Seg a{9 * 60, 9 * 60 + 15, kEngine, 12.5, 0, 0, 7, "Kraków", "Wieliczka"};
    // Trip 1 runs from 10:00 to 11:30, which is 90 minutes, the 5400 s total time checked below.
    ChartFixture::Seg b{10 * 60, 11 * 60 + 30, kEngine, 30, 0, 0, 7, "Wieliczka", "Bochnia"};
    // Trip 2 starts and ends in the same minute. With zero duration the speed field is left empty
    // and the working time reads "0 h".
    ChartFixture::Seg c{12 * 60, 12 * 60, kEngine, 4, 0, 0, 7, "Bochnia", "Bochnia"};
    tracks.LoadBinary(tripAnswer({a, b, c}));
    ASSERT_EQ(tracks.GetTripCount(), 3);

    TTraceViewForm view;
    // Times are fractions of a day, so one hour is 1/24. Passed as the correction, it moves
    // segment a's 9:00 start to the 10:00 shown in EFromTime.
    const double hour = 1.0 / 24;
    view.ShowTrip(tracks, 0, hour);
    EXPECT_EQ(view.EFromName->text(), "Kraków");
    EXPECT_EQ(view.EToName->text(), "Wieliczka");
    EXPECT_EQ(view.EFromTime->text(), TextUtil::DateTimeToStr(ChartFixture::kDay + 10 * hour));
    EXPECT_EQ(view.EDistance->text(), "12.5");
    EXPECT_EQ(view.EWorkingTime->text(), TextUtil::DurationText(900));
    // 12.5 km in 900 s, a quarter of an hour, gives 12.5 × 4 = 50 km/h, printed with one decimal
    // and the unit.
    EXPECT_EQ(view.ESpeed->text(), "50.0 km/h");

    view.ShowTrip(tracks, 1, hour);
    EXPECT_EQ(view.ETotalTime->text(), TextUtil::DurationText(5400));

    view.ShowTrip(tracks, 2, 0);
    EXPECT_EQ(view.ESpeed->text(), "");
    EXPECT_EQ(view.EWorkingTime->text(), "0 h");
}

// Member pointers let one loop click each of the three buttons in turn.
TEST(TripView, ButtonsCloseWithTheirResults)
{
    struct Case
    {
        QPushButton *TTraceViewForm::*button;
        int result;
    } cases[] = {
        {&TTraceViewForm::OkButton, TTraceViewForm::ResultOk},
        {&TTraceViewForm::SetFilterButton, TTraceViewForm::ResultRetry},
        {&TTraceViewForm::ClearFilterButton, TTraceViewForm::ResultCancel},
    };
    for (const Case &c : cases) {
        // A new view for each case, so no earlier click's result carries over.
        TTraceViewForm view;
        (view.*c.button)->click();
        EXPECT_EQ(view.result(), c.result);
    }
    // The close box ends with ResultCancel, the same result as ClearFilterButton.
    TTraceViewForm view;
    view.reject();   // the close box
    EXPECT_EQ(view.result(), TTraceViewForm::ResultCancel);
    EXPECT_EQ(view.SetFilterButton->text(), "Ustaw filtr na trasę");
    EXPECT_EQ(view.windowTitle(), "Szczegóły trasy");
}

TEST(GenerProgress, DesignOfTheProgressWindow)
{
    TGenerProgressForm form;
    EXPECT_EQ(form.windowTitle(), "Informacja...");
    // The design's size, wider only as far as the title needs.
    EXPECT_EQ(form.size(), QSize(std::max(320, TitleWidth::Needed(form)), 120));
    EXPECT_EQ(form.ProgressLabel->text(), "Generacja danych...");
    EXPECT_EQ(form.ProgressBar->minimum(), 0);
    EXPECT_EQ(form.ProgressBar->maximum(), 100);
    EXPECT_EQ(form.ProgressBar->value(), 50);
    // The panel sits 4 pixels in from every edge of the 320 × 120 design: 320 − 2×4 = 312 and 120
    // − 2×4 = 112.
    EXPECT_EQ(form.Panel1->geometry(), QRect(4, 4, 312, 112));
}

} // namespace
