// The record filter dialog: which records pass for each setting the user
// can tick (through a real record database), the "Czyść" button, the
// character filter of the numeric edits, the date values, and the input
// names of an object.
#include "offline/AlarmInterbaseDatabase.h"
#include "offline/FilterDlg.h"
#include "records/CSObjectData.h"
#include "records/DeviceInputs.h"
#include "tests/offline/RecordBlock.h"
#include "tests/support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>

#include <functional>

namespace {

using RecordBlock::Rec;

using RecordBlock::kMonday;
using RecordBlock::kMinute;

// Ids 1..7, five minutes apart from Monday 17:00 (no break records).
std::vector<Rec> fixture()
{
    // Monday 17:00 as a day fraction. Only record 2's inputs (0x28) have bit 3 set, which the
    // input-3 cases rely on. Record 1's 0x20 does not.
    const double t = kMonday + 17.0 / 24.0;
    // Each record differs in one field the filter looks at: kind 1 on 3, deleted on 4, status 1 on
    // 5 (the record the valid-position filter drops), state 0x1 on 6 (alarm) and 0x2 on 7
    // (warning).
    return {
        Rec{.id = 1, .local = t, .speed = 10, .inputs = 0x20},
        Rec{.id = 2, .local = t + 5 * kMinute, .speed = 50, .inputs = 0x28},
        Rec{.id = 3, .local = t + 10 * kMinute, .kind = 1, .speed = 90},
        Rec{.id = 4, .local = t + 15 * kMinute, .speed = 30, .deleted = 1},
        Rec{.id = 5, .local = t + 20 * kMinute, .speed = 0, .status = 1},
        Rec{.id = 6, .local = t + 25 * kMinute, .state = 0x1, .speed = 70},
        Rec{.id = 7, .local = t + 30 * kMinute, .state = 0x2, .speed = 20},
    };
}

// Starts from First each time, so it can be called again after a new filter. It collects the RECID
// of each record the current filter lets through, in database order.
std::vector<int> passing(AlarmInterbaseDatabase &db)
{
    std::vector<int> ids;
    for (db.First(); !db.Eof(); db.Move(1))
        ids.push_back(int(db.GetRecordCurrent().RECID));
    return ids;
}

struct FilterCase
{
    const char *legend;
    std::function<void(TFilterForm &)> set;
    // Expected RECIDs in the order the database yields them.
    std::vector<int> ids;
};

TEST(FilterDialog, EachTickedSettingReachesTheRecordDatabase)
{
    TestEnv::RegistrySandbox registry;
    const double t = kMonday + 17.0 / 24.0;
    const std::vector<FilterCase> cases = {
        {"nothing ticked", [](TFilterForm &) {}, {1, 2, 3, 4, 5, 6, 7}},
        {"values without their check box filter nothing",
         [](TFilterForm &f) {
             // The speed is typed but its box is left unticked. NotInputCB only inverts the input
             // filter, which is off here.
             f.SpeedEdit->setText(QStringLiteral("60"));
             f.NotInputCB->setChecked(true);
         },
         {1, 2, 3, 4, 5, 6, 7}},
        {"date from",
         [t](TFilterForm &f) {
             // From 17:12 keeps the records at 17:15 and later. Record 4 passes though deleted,
             // because that filter is not ticked.
             f.SetFrom(t + 12 * kMinute);
             f.DateFilterFrom->setChecked(true);
         },
         {4, 5, 6, 7}},
        {"date to",
         [t](TFilterForm &f) {
             // Up to 17:12 keeps 17:00, 17:05 and 17:10.
             f.SetTo(t + 12 * kMinute);
             f.DateFilterTo->setChecked(true);
         },
         {1, 2, 3}},
        {"minimum speed reads the leading digits",
         [](TFilterForm &f) {
             // "60.5" is read as 60. Of the speeds 10, 50, 90, 30, 0, 70 and 20, only 90 (id 3)
             // and 70 (id 6) pass.
             f.SpeedEdit->setText(QStringLiteral("60.5"));
             f.SpeedFilter->setChecked(true);
         },
         {3, 6}},
        {"maximum speed",
         [](TFilterForm &f) {
             // Speed 20 (id 7) passes, so the maximum itself is allowed, along with 10 and 0.
             f.MaxSpeedEdit->setText(QStringLiteral("20"));
             f.MaxSpeedFilter->setChecked(true);
         },
         {1, 5, 7}},
        {"record kind 1, the second item",
         [](TFilterForm &f) {
             f.EventsCheckBox->setChecked(true);
             f.Events->setCurrentIndex(1);
         },
         {3}},
        {"input 3 on",
         [](TFilterForm &f) {
             f.InputsCheckBox->setChecked(true);
             // Item 3 tests bit 3 of the inputs, set only in record 2's 0x28.
             f.Inputs->setCurrentIndex(3);
         },
         {2}},
        {"input 3 off",
         [](TFilterForm &f) {
             f.InputsCheckBox->setChecked(true);
             // With the inversion, every record whose bit 3 is clear passes.
             f.NotInputCB->setChecked(true);
             f.Inputs->setCurrentIndex(3);
         },
         {1, 3, 4, 5, 6, 7}},
        {"alarms", [](TFilterForm &f) { f.AlarmsCheckBox->setChecked(true); }, {6}},
        {"warnings", [](TFilterForm &f) { f.WarningCheckBox->setChecked(true); }, {7}},
        {"only not deleted", [](TFilterForm &f) { f.OnlyNotDeletedCheckBox->setChecked(true); }, {1, 2, 3, 5, 6, 7}},
        {"only valid position", [](TFilterForm &f) { f.OnlyValidPositionCheckBox->setChecked(true); },
         {1, 2, 3, 4, 6, 7}},
        // The window's ends are outside it: the record at 17:00 too.
        {"hours of day 17:00 to 17:12",
         [](TFilterForm &f) {
             // 17:05 and 17:10 lie strictly inside the window; the record at 17:00 sits on its
             // start and is dropped.
             f.HoursOfDayFromP->setTime(QTime(17, 0));
             f.HoursOfDayToP->setTime(QTime(17, 12));
             f.HoursOfDayCheckBox->setChecked(true);
         },
         {2, 3}},
        {"hours of day 16:55 to 17:10",
         [](TFilterForm &f) {
             // 17:00 and 17:05 pass; 17:10 sits on the window's end and is dropped.
             f.HoursOfDayFromP->setTime(QTime(16, 55));
             f.HoursOfDayToP->setTime(QTime(17, 10));
             f.HoursOfDayCheckBox->setChecked(true);
         },
         {1, 2}},
        {"days of week without Monday",
         [](TFilterForm &f) {
             f.DayOfWeekCheckBox->setChecked(true);
             // Every fixture record falls on a Monday, and D1C is Monday's box (next case), so
             // ticking only D2C lets nothing through.
             f.D2C->setChecked(true);
         },
         {}},
        {"days of week with Monday",
         [](TFilterForm &f) {
             f.DayOfWeekCheckBox->setChecked(true);
             f.D1C->setChecked(true);
         },
         {1, 2, 3, 4, 5, 6, 7}},
        {"a ticked driver box without a driver filters nothing",
         [](TFilterForm &f) { f.DriversCheckBox->setChecked(true); }, {1, 2, 3, 4, 5, 6, 7}},
    };
    // One database serves every case, each filtered through a new dialog. The Monday case returns
    // everything after the case that returned nothing, so ApplyFilter replaces the earlier filter
    // rather than adding to it.
    AlarmInterbaseDatabase db;
    db.LoadBinary(RecordBlock::blockOf(fixture()));
    for (const FilterCase &c : cases) {
        SCOPED_TRACE(c.legend);
        TFilterForm dialog;
        c.set(dialog);
        dialog.ApplyFilter(db);
        EXPECT_EQ(passing(db), c.ids);
    }
}

TEST(FilterDialog, ClearUnticksTheCommonFiltersOnly)
{
    TFilterForm f;
    for (QCheckBox *box : f.findChildren<QCheckBox *>())
        box->setChecked(true);
    // Every box, hidden ones included, was ticked. Nine are cleared and eight kept.
    f.ClearButtonClick();
    for (QCheckBox *box : {f.DateFilterFrom, f.DateFilterTo, f.SpeedFilter, f.BreakCheckBox, f.FillingsCheckBox,
                           f.DayOfWeekCheckBox, f.HoursOfDayCheckBox, f.EventsCheckBox, f.InputsCheckBox})
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    for (QCheckBox *box : {f.MaxSpeedFilter, f.NotInputCB, f.AlarmsCheckBox, f.WarningCheckBox, f.OutOfTraceCheckBox,
                           f.DriversCheckBox, f.OnlyNotDeletedCheckBox, f.OnlyValidPositionCheckBox})
        EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
    // The days are disabled, not cleared; ticking again brings them back.
    EXPECT_FALSE(f.D3C->isEnabled());
    // Clearing the day-of-week box disables the day boxes but keeps their ticks.
    EXPECT_TRUE(f.D3C->isChecked());
    f.DayOfWeekCheckBox->setChecked(true);
    EXPECT_TRUE(f.D3C->isEnabled());
    // One flag per day, all 1 because every day box was ticked above.
    EXPECT_EQ(f.GetWeekdays(), (std::array<unsigned char, 7>{1, 1, 1, 1, 1, 1, 1}));
}

TEST(FilterDialog, NumericEditsKeepDigitsPointsAndCommas)
{
    TFilterForm f;
    f.SpeedEdit->setText(QStringLiteral("12"));
    f.SpeedEdit->setCursorPosition(1);
    // The x is refused where the cursor stands; the text and the cursor position stay as they
    // were.
    f.SpeedEdit->insert(QStringLiteral("x"));
    EXPECT_EQ(f.SpeedEdit->text(), QStringLiteral("12"));
    EXPECT_EQ(f.SpeedEdit->cursorPosition(), 1);
    // setText is filtered too: the letters go and the comma stays.
    f.BreakEdit->setText(QStringLiteral("1ab,5"));
    EXPECT_EQ(f.BreakEdit->text(), QStringLiteral("1,5"));
    // An empty text reads as 0 rather than failing.
    EXPECT_EQ(FilterDlg::LeadingNumber(QStringLiteral("")), 0);
    EXPECT_DOUBLE_EQ(FilterDlg::LeadingDecimal(QStringLiteral("1.5")), 1.5);
    // A comma and a point both serve as the decimal separator; a lone point reads as 0.
    EXPECT_DOUBLE_EQ(FilterDlg::LeadingDecimal(QStringLiteral("2,5")), 2.5);
    EXPECT_DOUBLE_EQ(FilterDlg::LeadingDecimal(QStringLiteral(".")), 0.0);
}

// The least break as the user types it into its box, a decimal comma as
// well as a point, in either language of the program: the records whose
// break to the next one is at least that many hours pass, and the box (and
// the settings read from it) keep the text as typed.
TEST(FilterDialog, LeastBreakReadsTheTextAsTheBoxKeepsIt)
{
    TestEnv::RegistrySandbox registry;
    // Monday 08:00. The ids below, with the gaps listed, give each case its worked threshold.
    const double t = kMonday + 8.0 / 24.0;
    // The break after each record: 10, 30, 60, 75, 89, 90 and 120 minutes.
    const std::vector<Rec> records = {
        Rec{.id = 1, .local = t},
        Rec{.id = 2, .local = t + 10 * kMinute},
        Rec{.id = 3, .local = t + 40 * kMinute},
        Rec{.id = 4, .local = t + 100 * kMinute},
        Rec{.id = 5, .local = t + 175 * kMinute},
        Rec{.id = 6, .local = t + 264 * kMinute},
        Rec{.id = 7, .local = t + 354 * kMinute},
        Rec{.id = 8, .local = t + 474 * kMinute},
    };
    AlarmInterbaseDatabase db;
    db.LoadBinary(RecordBlock::blockOf(records));
    // Unlike passing(), it leaves out records of type 27, so only the loaded records' ids are
    // compared.
    const auto records_ = [&db] {
        std::vector<int> ids;
        for (db.First(); !db.Eof(); db.Move(1))
            if (db.GetRecordTypeCurrent() != 27)
                ids.push_back(int(db.GetRecordCurrent().RECID));
        return ids;
    };

    struct Case
    {
        const char *typed;
        const char *kept;     // what the box holds after typing
        // With 1,5 (90 minutes) only the breaks of 90 and 120 qualify (ids 6 and 7). With 1,49
        // (89.4) the 89-minute break of id 5 falls short. With ,6 (36) only the 10 and 30 minute
        // breaks are too short. "1,5,3" reads as 1.5. "1h30" becomes 130 hours, which no break
        // reaches. A lone comma reads as 0.
        std::vector<int> ids; // records whose break is long enough
    } cases[] = {
        // The first and the last record always pass.
        {"1,5", "1,5", {1, 6, 7, 8}},
        {"1.5", "1.5", {1, 6, 7, 8}},
        {"1,25", "1,25", {1, 4, 5, 6, 7, 8}},
        {"1,49", "1,49", {1, 6, 7, 8}},
        {",6", ",6", {1, 3, 4, 5, 6, 7, 8}},
        {"2", "2", {1, 7, 8}},
        {"2,0", "2,0", {1, 7, 8}},
        {"1,5,3", "1,5,3", {1, 6, 7, 8}},
        {"1h30", "130", {1, 8}},
        {",", ",", {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    // The default locale is process-wide, so it is saved here and restored after the loop to keep
    // it from reaching later tests.
    const QLocale before;
    for (const char *language : {"pl_PL", "en_US"}) {
        // A comma-decimal and a point-decimal language share the same expectations, so the reading
        // must not depend on the locale.
        QLocale::setDefault(QLocale(QLatin1String(language)));
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << language << ": " << c.typed);
            TFilterForm dialog;
            // Shown and focused so that keyClicks goes through the edit as typing would, each key
            // passing the character filter. This is why "1h30" is kept as "130".
            dialog.show();
            dialog.BreakCheckBox->setChecked(true);
            dialog.BreakEdit->setFocus();
            QTest::keyClicks(dialog.BreakEdit, QString::fromUtf8(c.typed));
            dialog.ApplyFilter(db);
            EXPECT_EQ(records_(), c.ids);
            EXPECT_EQ(dialog.BreakEdit->text(), QString::fromUtf8(c.kept));
            // The settings keep the box's text as typed, not a number parsed from it.
            EXPECT_EQ(dialog.GetSettings().breakText, QString::fromUtf8(c.kept));
        }
    }
    QLocale::setDefault(before);
}

TEST(FilterDialog, DateValuesAndDefaults)
{
    TFilterForm f;
    // The whole day of the date picker plus the time of the time picker.
    f.FromDate->setDate(QDate(2009, 7, 6));
    f.FromTime->setTime(QTime(8, 30));
    // This expectation makes 6 July 2009 the day of kMonday. 8:30 is 8.5/24 of a day.
    EXPECT_DOUBLE_EQ(f.GetFrom(), kMonday + 8.5 / 24.0);
    // 0.9999999 of a day is about 9 ms before midnight. The date stays the 6th, so the value is
    // not rounded up into the next day.
    f.SetTo(kMonday + 0.9999999);
    EXPECT_EQ(f.ToDate->date(), QDate(2009, 7, 6));
    EXPECT_EQ(f.ToTime->time().toString(QStringLiteral("HH:mm:ss")), QStringLiteral("23:59:59"));
    // Default hours-of-day window: 16:00 to 21:00, as fractions of a day.
    EXPECT_DOUBLE_EQ(f.GetHoursFrom(), 16.0 / 24.0);
    EXPECT_DOUBLE_EQ(f.GetHoursTo(), 21.0 / 24.0);
    EXPECT_EQ(f.Events->count(), 35);
    // -1 while the events box is unticked, whatever item is showing. It gives the item index once
    // the box is ticked.
    EXPECT_EQ(f.GetEventIndex(), -1);
    f.EventsCheckBox->setChecked(true);
    EXPECT_EQ(f.GetEventIndex(), 0);
    EXPECT_FALSE(f.Panel12->isVisibleTo(&f));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(f.Inputs->itemText(i), DeviceInputs::GetInputName(i));
}

TEST(FilterDialog, InputNamesOfAnObject)
{
    // Object 4711 lives in the shared ObjectDataStore, and SetObject below finds it there by that
    // number.
    ObjectDesc &object = ObjectDataStore.GetOrCreateObject(4711);
    object.InputNames = {QStringLiteral("Drzwi"), QString(), QStringLiteral("Pompa"), QStringLiteral("Klapa"),
                         QStringLiteral("Dźwig")};
    EXPECT_EQ(FilterDlg::GetInputName(object, 0), QStringLiteral("Drzwi"));
    // GetInputName returns the object's own entry even when it is empty. Past the list's five
    // entries it falls back to the default name.
    EXPECT_EQ(FilterDlg::GetInputName(object, 1), QString());
    EXPECT_EQ(FilterDlg::GetInputName(object, 7), DeviceInputs::GetInputName(7));
    TFilterForm f;
    f.SetObject(4711);
    EXPECT_EQ(f.Inputs->itemText(0), QStringLiteral("Drzwi"));
    // The combo, unlike GetInputName, shows the default name where the object's entry is empty.
    EXPECT_EQ(f.Inputs->itemText(1), DeviceInputs::GetInputName(1));
    EXPECT_EQ(f.Inputs->itemText(4), QStringLiteral("Dźwig"));
    EXPECT_EQ(f.Inputs->itemText(5), DeviceInputs::GetInputName(5));
    // After SetObject the first input is the one selected.
    EXPECT_EQ(f.GetInputIndex(), 0);
}

} // namespace
