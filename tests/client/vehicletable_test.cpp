// The vehicle table: cell texts, icons and colours of an object's row, the
// model's contract (checked by QAbstractItemModelTester) and its batching of
// changes, and the row operations of the table.
#include "client/FleetTable.h"
#include "client/GlobalSettings.h"
#include "client/VehicleTableModel.h"
#include "common/TextUtil.h"
#include "records/DriverDatabase.h"
#include "records/PrvOrvelProperties.h"
#include "tests/support/QtPrinters.h"

#include <QAbstractItemModelTester>
#include <QFontMetrics>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <ostream>

namespace {

using C = CSGroupColControl;

// Seconds since 1970, used by the clock for live-data ages. kRecordTime below counts days instead.
constexpr int64_t kTableNow = 1'700'000'000; // seconds since 1970
// 2024-03-05 14:30:00 as a day-based date-time.
const double kRecordTime = TextUtil::ToDateTime(2024, 3, 5, 14, 30, 0, 0);

DeviceVariant Variant(char letter)
{
    DeviceVariant v;
    PrvOrvelProperties::SetTypeLetter(v, letter);
    return v;
}

// Finds the device variant by its numeric code, as stored for real units.
DeviceVariant VariantOfCode(uint32_t code)
{
    DeviceVariant v;
    PrvOrvelProperties::FindByCode(v, code);
    return v;
}

// An object with a record that has a GPS time and a fix.
ObjectDesc Moving()
{
    ObjectDesc o;
    o.Id = 7;
    o.Name = QStringLiteral("Bus Gdańsk");
    o.ExtName = QStringLiteral("GD-01");
    o.Rec.GPSTIME = kRecordTime;
    o.Rec.GPSSTATUS = 3;
    o.Rec.GPSSPEED = 54;
    o.Rec.CALCFUEL = 12.5;
    // With -128 the temperature column stays empty in the cases that keep it. Setting -5 makes the
    // cell show "-5".
    o.Rec.SENSORTEMP = -128;
    o.Rec.SENSORBIN = 1 << 5; // ignition on
    return o;
}

// Makes every column visible, so each of the ColumnCount texts is produced and can be checked.
CSGroupColControl AllColumns()
{
    CSGroupColControl columns;
    for (int c = 0; c < C::ColumnCount; ++c)
        CSGroupColControl::SetVisible(columns, c, true);
    return columns;
}

} // namespace

TEST(VehicleCells, RowTexts)
{
    DriverDatabase drivers;
    // Driver 4 and group 2 are the ones the cases name. Driver 77 is deliberately absent.
    drivers.LoadXml(QByteArrayLiteral("<DRIVER><ROW><DRIVERID>4</DRIVERID><DRIVERNAME>Jan Kowal</DRIVERNAME></ROW></DRIVER>"));
    GroupDatabase groups;
    groups.LoadXml(QByteArrayLiteral("<GROUP><ROW><GROUPID>2</GROUPID><GROUPNAME>Północ</GROUPNAME></ROW></GROUP>"));

    struct Case
    {
        const char *legend;
        std::function<void(ObjectDesc &, VehicleCells::TimeFormat &)> change;
        // Columns not listed must come out empty. The loop compares all of them.
        std::vector<std::pair<int, QString>> expected; // the other columns stay empty
    };
    // With GPSTIME 1.0 the record counts as having no GPS time. Only the name, group and
    // identifier appear, and driver 4 is not shown.
    const Case cases[] = {
        {"record with a GPS time",
         [](ObjectDesc &o, VehicleCells::TimeFormat &) { o.Rec.DRIVERID = 4; o.GroupId = 2; },
         {{C::Name, "Bus Gdańsk"}, {C::Driver, "Jan Kowal"}, {C::Group, "Północ"}, {C::GpsTime, "2024-03-05 14:30:00"},
          {C::Speed, "54"}, {C::Fuel, "12.5"}, {C::ExtIdent, "GD-01"}}},
        {"record without a GPS time: name, group and identifier only",
         [](ObjectDesc &o, VehicleCells::TimeFormat &) { o.Rec.GPSTIME = 1.0; o.GroupId = 2; o.Rec.DRIVERID = 4; },
         {{C::Name, "Bus Gdańsk"}, {C::Group, "Północ"}, {C::ExtIdent, "GD-01"}}},
        {"a driver missing from the dictionary; a temperature",
         [](ObjectDesc &o, VehicleCells::TimeFormat &) { o.Rec.DRIVERID = 77; o.Rec.SENSORTEMP = -5; },
         {{C::Name, "Bus Gdańsk"}, {C::Driver, "ID-77"}, {C::GpsTime, "2024-03-05 14:30:00"}, {C::Speed, "54"},
          {C::Fuel, "12.5"}, {C::Temperature, "-5"}, {C::ExtIdent, "GD-01"}}},
        {"corrected time, short form on the same day; no driver reads \"?\"",
         [](ObjectDesc &o, VehicleCells::TimeFormat &f) {
             // A correction of 2/24 day is two hours, so 14:30:00 shows as 16:30:00.
             f.correctionDays = 2.0 / 24;
             f.shortFormat = true;
             // Now is 0.1 day (2 h 24 min) after the record, the same day, so the short form shows
             // the time alone.
             f.now = kRecordTime + 0.1;
             o.Rec.CALCFUEL = 100;
         },
         {{C::Name, "Bus Gdańsk"}, {C::Driver, "?"}, {C::GpsTime, "16:30:00"}, {C::Speed, "54"}, {C::Fuel, "100"}, {C::ExtIdent, "GD-01"}}},
        {"short form on another day, own date format",
         [](ObjectDesc &o, VehicleCells::TimeFormat &f) {
             f.shortFormat = true;
             // Three days later the short form shows the date alone, written in the given format.
             f.now = kRecordTime + 3;
             f.dateFormat = QStringLiteral("dd.mm.yyyy");
             // A third prints with 15 significant digits, while 100 prints with no decimal part.
             o.Rec.CALCFUEL = 1.0 / 3;
         },
         {{C::Name, "Bus Gdańsk"}, {C::Driver, "?"}, {C::GpsTime, "05.03.2024"}, {C::Speed, "54"}, {C::Fuel, "0.333333333333333"},
          {C::ExtIdent, "GD-01"}}},
    };
    for (const Case &c : cases) {
        ObjectDesc o = Moving();
        VehicleCells::TimeFormat format;
        // The default "now" is the record's own time, and a case may override it in change.
        format.now = kRecordTime;
        c.change(o, format);
        VehicleCells::RowTexts expected;
        for (const auto &[column, text] : c.expected)
            expected[column] = text;
        const VehicleCells::RowTexts texts = VehicleCells::ObjectRowTexts(o, format, drivers, groups);
        // Each column is compared, so text in a column a case did not list also fails.
        for (int column = 0; column < C::ColumnCount; ++column)
            EXPECT_EQ(texts[column], expected[column]) << c.legend << ", column " << column;
    }
}

TEST(VehicleCells, LinkIconByUnitAndAgeOfLiveData)
{
    struct Case
    {
        const char *legend;
        DeviceVariant variant;
        bool signedIn;
        int age; // seconds
        bool gprs;
        int icon;
    };
    // The legends call code 1030200 a GPRS unit and 1030100 an SMS unit.
    const DeviceVariant gprsUnit = VariantOfCode(1030200);
    // The age steps read off the cases: up to 15 s gives 2, 16–29 gives 3, 30–45 gives 4, 46 gives
    // 5, 60 gives 6, 86 gives 7, 90 gives 8 and 106–119 gives 9. At 120 s it gives 11 with the
    // GPRS flag and 10 without. Not signed in gives 13 and a unit of neither kind gives 14. SMS
    // units give 12 at any age.
    const Case cases[] = {
        {"not signed in, GPRS unit", gprsUnit, false, 0, true, 13},
        {"not signed in, SMS unit", Variant('S'), false, 0, true, 13},
        {"unit of neither kind", DeviceVariant(), true, 0, true, 14},
        {"SMS unit", Variant('S'), true, 0, true, 12},
        {"SMS unit by its code", VariantOfCode(1030100), true, 500, false, 12},
        {"15 s", gprsUnit, true, 15, false, 2},  {"16 s", gprsUnit, true, 16, false, 3},
        {"29 s", gprsUnit, true, 29, false, 3},  {"30 s", gprsUnit, true, 30, false, 4},
        {"45 s", gprsUnit, true, 45, false, 4},  {"46 s", gprsUnit, true, 46, false, 5},
        {"60 s", gprsUnit, true, 60, false, 6},  {"86 s", gprsUnit, true, 86, false, 7},
        {"90 s", gprsUnit, true, 90, false, 8},  {"106 s", gprsUnit, true, 106, false, 9},
        {"119 s", gprsUnit, true, 119, false, 9},
        {"120 s with GPRS", gprsUnit, true, 120, true, 11},
        {"120 s without GPRS", gprsUnit, true, 120, false, 10},
        {"letter G on the unknown row", Variant('G'), true, 10, false, 2},
    };
    for (const Case &c : cases) {
        ObjectDesc o;
        o.Variant = c.variant;
        // The age is measured against the same kMarkersNow-style fixed time passed to LinkIcon.
        o.LiveTime = int(kTableNow - c.age);
        o.Gprs = c.gprs;
        EXPECT_EQ(VehicleCells::LinkIcon(o, c.signedIn, kTableNow), c.icon) << c.legend;
    }
}

TEST(VehicleCells, AlarmAndInputIcons)
{
    struct AlarmCase { const char *legend; int64_t checked, alarm, sms, warning; int icon; };
    // Any alarm id newer than the checked one gives 10, even when messages are also newer. A newer
    // SMS or warning alone gives 11, and otherwise 2. The 3'000'000'000 case would fail if the ids
    // were cut to 32 bits.
    const AlarmCase alarms[] = {
        {"nothing unconfirmed", 5, 5, 5, 5, 2},
        {"warning pending", 5, 5, 0, 7, 11},
        {"received SMS pending", 5, 0, 6, 0, 11},
        {"alarm pending beats messages", 5, 6, 9, 9, 10},
        {"ids above 2^31 compare as 64-bit", 3'000'000'000, 3'000'000'001, 0, 0, 10},
    };
    for (const AlarmCase &c : alarms) {
        ObjectDesc o;
        o.LastCheckedRec = c.checked;
        o.LastAlarmRec = c.alarm;
        o.LastSmsRec = c.sms;
        o.LastWarningRec = c.warning;
        EXPECT_EQ(VehicleCells::AlarmIcon(o), c.icon) << c.legend;
    }

    // GPRS-1.23 has input 3 but none of 1, 2 and 8; GPRS-7.00 none of them.
    struct InputCase { const char *legend; uint32_t code; int bits; bool gpsTime; int icon; };
    // A lit input counts only if the unit's variant has it and the record has a GPS time. That
    // gives 14, and otherwise -1.
    const InputCase inputs[] = {
        {"supported input 3 on", 1230200, 1 << 3, true, 14},
        {"inputs 1 and 2 on, not supported", 1230200, (1 << 1) | (1 << 2), true, -1},
        {"supported input on, no GPS time", 1230200, 1 << 3, false, -1},
        {"unit without those inputs", 7000200, 0xFFFF, true, -1},
        {"input 1 on a unit that has it", 6000200, 1 << 1, true, 14},
    };
    for (const InputCase &c : inputs) {
        ObjectDesc o = Moving();
        o.Variant = VariantOfCode(c.code);
        o.Rec.SENSORBIN = c.bits;
        if (!c.gpsTime)
            o.Rec.GPSTIME = 0;
        EXPECT_EQ(VehicleCells::InputsIcon(o), c.icon) << c.legend;
    }
}

TEST(VehicleCells, Colours)
{
    const QColor black(Qt::black), red(255, 0, 0), silver(0xC0, 0xC0, 0xC0), white(Qt::white), blue(0, 0, 255);
    struct Case
    {
        const char *legend;
        int column;
        std::function<void(ObjectDesc &)> change;
        bool known;
        bool selected;
        QColor text;
        QColor background;
        bool bold, italic;
    };
    const auto none = [](ObjectDesc &) {};
    // The defaults are black on white, and the name is bold. RECSTATE 0x800 turns the name red,
    // but not without a GPS time. No fix turns the GPS time red. For the driver, bit 11 alone
    // gives silver and bit 11 with the ignition bit gives red. Speed and temperature are italic
    // even with no object. Selection gives white on blue, though red text stays red.
    const Case cases[] = {
        {"name: bold", C::Name, none, true, false, black, white, true, false},
        {"name off route", C::Name, [](ObjectDesc &o) { o.Rec.RECSTATE = 0x800; }, true, false, red, white, true, false},
        {"name off route without GPS time", C::Name, [](ObjectDesc &o) { o.Rec.RECSTATE = 0x400; o.Rec.GPSTIME = 0; },
         true, false, black, white, true, false},
        {"GPS time without a fix", C::GpsTime, [](ObjectDesc &o) { o.Rec.GPSSTATUS = 1; }, true, false, red, white, false,
         false},
        {"GPS time, row without object", C::GpsTime, none, false, false, black, white, false, false},
        {"driver, ignition off", C::Driver, [](ObjectDesc &o) { o.Rec.SENSORBIN = 1 << 11; }, true, false, silver, white,
         false, false},
        {"driver, private drive", C::Driver, [](ObjectDesc &o) { o.Rec.SENSORBIN |= 1 << 11; }, true, false, red, white,
         false, false},
        {"driver, ordinary drive", C::Driver, none, true, false, black, white, false, false},
        {"speed in italics", C::Speed, none, true, false, black, white, false, true},
        {"temperature in italics, no object", C::Temperature, none, false, false, black, white, false, true},
        {"selected", C::Group, none, true, true, white, blue, false, false},
        {"selected, red stays red", C::GpsTime, [](ObjectDesc &o) { o.Rec.GPSSTATUS = 0; }, true, true, red, blue, false,
         false},
    };
    for (const Case &c : cases) {
        ObjectDesc o = Moving();
        c.change(o);
        // Passing nullptr stands for a row with no object behind it.
        const VehicleCells::CellStyle s = VehicleCells::DataCellStyle(c.column, c.known ? &o : nullptr, c.selected);
        EXPECT_EQ(s.text, c.text) << c.legend;
        EXPECT_EQ(s.background, c.background) << c.legend;
        EXPECT_EQ(s.bold, c.bold) << c.legend;
        EXPECT_EQ(s.italic, c.italic) << c.legend;
    }
}

TEST(VehicleCells, IconSquareCentredInTheCell)
{
    // The side is the smaller dimension less 4, centred with truncation. For 20×17 that is 13, at
    // x=(20−13)/2=3 and y=(17−13)/2=2. The same rule gives 16 at 2,22 for 20×60 and a width of 0,
    // not negative, for 3×3.
    EXPECT_EQ(VehicleCells::IconRect(QRect(0, 0, 20, 17)), QRect(3, 2, 13, 13));
    EXPECT_EQ(VehicleCells::IconRect(QRect(100, 40, 100, 17)), QRect(143, 42, 13, 13));
    EXPECT_EQ(VehicleCells::IconRect(QRect(0, 0, 20, 60)), QRect(2, 22, 16, 16));
    EXPECT_EQ(VehicleCells::IconRect(QRect(0, 0, 3, 3)).width(), 0);
}

// ---------------------------------------------------------------- the model and the table

class VehicleTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::GpsTimeCorrection = 0;
        // Fixed clocks, one in seconds and one in days, make ages and short time forms repeatable.
        table.SetClock({[] { return kTableNow; }, [] { return kRecordTime; }});
        table.Columns = AllColumns();
        table.ApplyColumns();
        // The table starts with two rows. Row 0 is not a data row, since the model's row 0 is grid
        // row 1, and row 1 is the empty data row. Neither holds an object.
        table.RowObjectIds[0] = -1;
        table.RowObjectIds[1] = -1;
    }

    ObjectDesc &Add(int id, const QString &name)
    {
        ObjectDesc &o = store.GetOrCreateObject(id);
        o.Name = name;
        return o;
    }

    CSObjectData store;
    FleetTable table{store};
    // Constructed last, after the table it watches. Fatal mode aborts on the first contract breach
    // the model makes.
    QAbstractItemModelTester tester{&table.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(VehicleTable, AddObjectRowUsesTheEmptyRowFirst)
{
    Add(17, QStringLiteral("Ciągnik"));
    Add(18, QStringLiteral("Koparka"));
    EXPECT_EQ(table.RowCount(), 2);

    // The first object takes the empty row 1 instead of adding a row.
    table.AddObjectRow(17, false);
    EXPECT_EQ(table.RowCount(), 2);
    EXPECT_EQ(store.GetObject(17).Row, 1);
    EXPECT_EQ(table.GetCell(C::Name, 1), "Ciągnik");

    table.AddObjectRow(18, false);
    EXPECT_EQ(table.RowCount(), 3);
    EXPECT_EQ(table.RowObjectIds.value(2), 18);
    EXPECT_EQ(table.ShownObjectCount, 2);

    // Already shown, not stored, negative: nothing.
    for (int id : {17, 99, -1})
        table.AddObjectRow(id, false);
    EXPECT_EQ(table.RowCount(), 3);
    EXPECT_EQ(table.ShownObjectCount, 2);
    EXPECT_FALSE(store.HasObject(99));
}

TEST_F(VehicleTable, FillObjectRowWritesCellsAndTrace)
{
    ObjectDesc &o = Add(5, QStringLiteral("Bus"));
    o.Rec = Moving().Rec;
    o.Rec.GPSLONGITUDE = 21000000;
    o.Rec.GPSLATITUDE = 52200000;
    table.AddObjectRow(5, false);
    table.FillObjectRow(5);
    EXPECT_EQ(table.GetCell(C::Speed, 1), "54");
    EXPECT_EQ(table.GetCell(C::GpsTime, 1), "2024-03-05 14:30:00");
    // Each fill adds the record's position to the object's trace.
    EXPECT_EQ(o.Trace.size(), 1u);

    // A record without GPS time: only name, group and identifier; the trace
    // gains its position (normally 0, 0).
    o.Rec = DbRecData();
    table.FillObjectRow(5);
    EXPECT_EQ(table.GetCell(C::Speed, 1), QString());
    EXPECT_EQ(table.GetCell(C::Name, 1), "Bus");
    EXPECT_EQ(o.Trace.back(), MapPoint(0, 0));

    // The model shows the object's icons.
    const QModelIndex alarm = table.Model().index(0, 0);
    // The model's row 0 is grid row 1. Column 0 carries the alarm icon, 2 here since no newer
    // alarm or message ids are set, and the object id.
    EXPECT_EQ(alarm.data(VehicleTableModel::IconRole).toInt(), 2);
    EXPECT_EQ(alarm.data(VehicleTableModel::ObjectIdRole).toInt(), 5);
}

TEST_F(VehicleTable, HiddenCityColumnIsNotAskedOfTheMap)
{
    struct CountingTable : FleetTable
    {
        using FleetTable::FleetTable;
        int asked = 0;
        // Counts lookups so the test can tell whether the city column asked the map.
        QString PointCity(const MapPoint &) override { ++asked; return QStringLiteral("Warszawa"); }
    } counting(store);
    counting.Columns = AllColumns();
    counting.ApplyColumns();
    ObjectDesc &o = Add(5, QStringLiteral("Bus"));
    o.Rec = Moving().Rec;
    counting.AddObjectRow(5, false);

    counting.FillObjectRow(5);
    EXPECT_EQ(counting.asked, 1);
    EXPECT_EQ(o.City, "Warszawa");
    EXPECT_EQ(counting.GetCell(C::City, 1), "Warszawa");

    CSGroupColControl::SetVisible(counting.Columns, C::City, false);
    counting.ApplyColumns();
    o.City = QStringLiteral("old");
    // With the city column hidden, filling neither asks the map nor touches the object's City.
    counting.FillObjectRow(5);
    EXPECT_EQ(counting.asked, 1);
    EXPECT_EQ(o.City, "old");
}

TEST_F(VehicleTable, ChangedRowsAreAnnouncedOneRangeAtATime)
{
    for (int id = 1; id <= 10; ++id) {
        Add(id, QStringLiteral("Pojazd %1").arg(id));
        table.AddObjectRow(id, false);
    }
    // Drains the announcements from adding the rows, so the spies see only the refreshes.
    table.FlushTable();
    QSignalSpy changed(&table.Model(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&table.Model(), &QAbstractItemModel::modelReset);

    // Grid rows 2, 3, 4 and 8, one of them twice.
    for (int id : {2, 3, 4, 3, 8})
        table.RefreshObject(id);
    table.FlushTable();
    // Grid rows 2–4 are model rows 1–3 and merge into one range, with the repeat of 3 announced
    // once. Grid row 8 is model row 7, announced alone. Each range spans every column.
    ASSERT_EQ(changed.count(), 2);
    const auto range = [&](int i) {
        const auto args = changed.at(i);
        return std::make_pair(args.at(0).toModelIndex(), args.at(1).toModelIndex());
    };
    EXPECT_EQ(range(0).first.row(), 1);
    EXPECT_EQ(range(0).second.row(), 3);
    EXPECT_EQ(range(0).second.column(), C::ColumnCount - 1);
    EXPECT_EQ(range(1).first.row(), 7);
    EXPECT_EQ(range(1).second.row(), 7);

    // Nothing changed, nothing announced; writes made outside a batch are
    // announced when control returns to the event loop.
    table.FlushTable();
    EXPECT_EQ(changed.count(), 2);
    table.RefreshObject(10);
    // A write outside a batch is announced only once the event loop runs.
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 3);

    // The aging link icons: one announcement for the whole column.
    table.Model().RepaintColumn(C::LinkIcon);
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(range(3).first.row(), 0);
    EXPECT_EQ(range(3).second.row(), 9);
    EXPECT_EQ(reset.count(), 0);
}

TEST_F(VehicleTable, ChangedTextsOutgrowingTheirColumnsAskForOneFitPerBatch)
{
    for (int id = 1; id <= 20; ++id) {
        Add(id, QStringLiteral("Pojazd %1").arg(id));
        table.AddObjectRow(id, false);
        table.SetCell(C::City, table.RowCount() - 1, QStringLiteral("Warszawa,Żoliborz"));
    }
    table.FlushTable();
    const int visible = CSGroupColControl::VisibleCount(table.Columns);
    const int city = table.Columns.LogicalToVisibleIndex[C::City];
    // After a fit that left every column 40 pixels wide (the city column
    // held to that by a short room, knowing what its texts need) and room
    // for more since.
    const QFont font;
    // The need adds the same 6 that each column entry carries.
    const int cityNeed = QFontMetrics(font).horizontalAdvance(QStringLiteral("Warszawa,Żoliborz")) + 6;
    const auto arm = [&] {
        std::vector<ColumnFit::GrowthWatch::Column> columns(size_t(visible), {font, 40, 0, 6});
        columns[size_t(city)].need = cityNeed;
        // The room is 200 pixels more than the 40 pixels each visible column takes.
        table.Model().FitWatch().Arm(columns, visible * 40 + 200);
    };
    arm();
    QSignalSpy asked(&table.Model(), &VehicleTableModel::TextsOutgrewColumns);

    // Texts written again unchanged, and changed ones that fit: nothing.
    for (int row = 1; row <= 20; ++row) {
        table.SetCell(C::City, row, QStringLiteral("Warszawa,Żoliborz"));
        table.SetCell(C::Speed, row, QString::number(row));
    }
    table.FlushTable();
    EXPECT_EQ(asked.count(), 0);

    // A batch in which many texts outgrow their columns: one ask.
    for (int row = 1; row <= 20; ++row) {
        table.SetCell(C::City, row, QStringLiteral("Warszawa,Żoliborz Marymont-Ruda"));
        table.SetCell(C::Driver, row, QStringLiteral("Zdzisław Wiśniewski"));
    }
    // However many texts grow past their columns in one batch, a single TextsOutgrewColumns is
    // emitted.
    table.FlushTable();
    EXPECT_EQ(asked.count(), 1);

    // The columns changed: nothing is asked until the next fit.
    CSGroupColControl::SetVisible(table.Columns, C::Street, false);
    // Changing the columns disarms the watch, so the longer text below asks nothing.
    table.ApplyColumns();
    table.SetCell(C::City, 1, QStringLiteral("Warszawa,Żoliborz Marymont-Ruda Północ"));
    table.FlushTable();
    EXPECT_EQ(asked.count(), 1);
}

TEST_F(VehicleTable, ColumnsComeAndGoWithoutDisturbingTheOthers)
{
    Add(1, QStringLiteral("Bus"));
    table.AddObjectRow(1, false);
    table.SetCell(C::Speed, 1, QStringLiteral("50"));
    table.SetCell(C::Speed, 0, QStringLiteral("V"));
    QSignalSpy removed(&table.Model(), &QAbstractItemModel::columnsRemoved);
    QSignalSpy inserted(&table.Model(), &QAbstractItemModel::columnsInserted);

    CSGroupColControl::SetVisible(table.Columns, C::Driver, false);
    CSGroupColControl::SetVisible(table.Columns, C::Street, false);
    // One columnsRemoved per hidden column. The stored texts are kept and read back by logical
    // column.
    table.ApplyColumns();
    EXPECT_EQ(removed.count(), 2);
    EXPECT_EQ(table.Model().columnCount(), C::ColumnCount - 2);
    EXPECT_EQ(table.GetCell(C::Speed, 1), "50");
    EXPECT_EQ(table.GetCell(C::Speed, 0), "V");
    // The grid column of speed moved one to the left.
    EXPECT_EQ(table.Model().index(0, C::Speed - 1).data().toString(), "50");
    // Hidden columns take no writes.
    table.SetCell(C::Driver, 1, QStringLiteral("Jan"));
    EXPECT_EQ(table.GetCell(C::Driver, 1), QString());

    CSGroupColControl::SetVisible(table.Columns, C::Driver, true);
    table.ApplyColumns();
    // Showing the driver again inserts one column, whose header maps back to the logical driver
    // column.
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(table.Model().headerData(C::Driver, Qt::Horizontal, VehicleTableModel::LogicalColumnRole).toInt(),
              int(C::Driver));
    EXPECT_EQ(table.GetCell(C::Speed, 1), "50");
}

TEST_F(VehicleTable, RowsShrinkToOneEmptyDataRow)
{
    for (int id = 1; id <= 4; ++id) {
        Add(id, QStringLiteral("P%1").arg(id));
        table.AddObjectRow(id, false);
    }
    EXPECT_EQ(table.RowCount(), 5);
    // Shrinking to 3 keeps rows 0–2 with their texts. Row 3's text is gone.
    table.SetRowCount(3);
    EXPECT_EQ(table.RowCount(), 3);
    EXPECT_EQ(table.GetCell(C::Name, 2), "P2");
    EXPECT_EQ(table.GetCell(C::Name, 3), QString());
    table.SetRowCount(0);
    // Asking for 0 rows leaves 2: row 0 and one empty data row.
    EXPECT_EQ(table.RowCount(), 2);
    // Rows past the end: nothing written, nothing read.
    table.SetCell(C::Name, 5, QStringLiteral("x"));
    EXPECT_EQ(table.GetCell(C::Name, 5), QString());
}

TEST_F(VehicleTable, RowObjectIdOfAnUnknownRowIsRecordedAsZero)
{
    EXPECT_EQ(table.GetRowObjectId(1), -1);
    // An unknown row reads as 0 and leaves an entry of 0, so value() no longer returns its default
    // of -5.
    EXPECT_EQ(table.GetRowObjectId(40), 0);
    EXPECT_EQ(table.RowObjectIds.value(40, -5), 0);
}
