// The record grid: its colour rules as a table, the selected row's number
// as drawn, the texts and columns of a filled grid, and a long history
// filling the model without one widget or string per row.
#include "offline/ItineraryData.h"
#include "offline/RecordGridControl.h"
#include "offline/RecordTrackDatabase.h"
#include "records/PrvOrvelProperties.h"
#include "records/RecordType.h"
#include "tests/offline/RecordBlock.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QTableView>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using RecordGridColours::Facts;
using RecordGridColours::CellStyle;
using RecordGridColours::White;
using RecordGridColours::Black;
using RecordGridColours::Red;
using RecordGridColours::Blue;
using RecordGridColours::SkyBlue;
using RecordGridColours::Silver;
using RecordGridColours::Purple;
using RecordGridColours::Lime;
using RecordGridColours::Yellow;
using RecordGridColours::Aqua;
using RecordGridColours::Gray;
using RecordGridColours::ButtonFace;
using RecordBlock::Rec;

// Baseline facts for a record kind: its category from RecordType's table and the ignition on,
// other fields at the Facts defaults, so each case changes only what it tests.
Facts factsOf(int kind)
{
    Facts f;
    f.kind = kind;
    f.category = RecordType::CategoryOf(kind);
    f.ignitionOn = true;
    return f;
}

// One row of the colour table: the cell to style (facts, column, selection, fillings value) and
// the style CellStyle must return for it.
struct ColourCase
{
    const char *legend;
    Facts facts;
    int column;
    bool selected;
    int fillingsValue;
    QColor brush;
    QColor font;
    bool bold, italic, strikeOut, showText, breakMark;
};

// Takes the facts by value, applies the change to that copy and returns it, so cases can start
// from one baseline without touching each other.
Facts with(Facts f, void (*change)(Facts &))
{
    change(f);
    return f;
}

// Built when the test runs: the record-kind table is made at static
// initialisation in another unit.
std::vector<ColourCase> colourCases()
{
    // Drain cases pass -3 litres as the fillings value; a value of 0 stands for a drain under a
    // litre and draws like an ordinary cell.
    return {
    {"data record, speed column", factsOf(0), 2, false, 0, White, Black, true, false, false, true, false},
    {"data record, distance column is italic", factsOf(0), 3, false, 0, White, Black, false, true, false, true, false},
    {"time record with ignition off", with(factsOf(0), [](Facts &f) { f.ignitionOn = false; }), 1, false, 0, SkyBlue,
     Black, false, false, false, true, false},
    {"index column keeps button face and bold", with(factsOf(0), [](Facts &f) { f.ignitionOn = false; }), 0, false, 0,
     ButtonFace, Black, true, false, false, true, false},
    {"event", factsOf(1), 1, false, 0, Silver, Black, false, false, false, true, false},
    {"service event hides its values", factsOf(2), 2, false, 0, Purple, White, true, false, false, false, false},
    {"service event shows its time", factsOf(2), 1, false, 0, Purple, White, false, false, false, true, false},
    {"message sent", factsOf(9), 1, false, 0, Lime, White, false, false, false, true, false},
    {"SMS with a recorder", with(factsOf(4), [](Facts &f) { f.hasRecorder = true; }), 1, false, 0, Yellow, Black,
     false, false, false, true, false},
    {"SMS without a recorder", factsOf(4), 1, false, 0, White, Black, false, false, false, true, false},
    {"warning", with(factsOf(0), [](Facts &f) { f.warning = true; }), 1, false, 0, Yellow, Black, false, false, false,
     true, false},
    {"GPRS monitoring", factsOf(14), 1, false, 0, Yellow, Black, false, false, false, true, false},
    {"recorder order error", factsOf(16), 1, false, 0, Purple, White, false, false, false, true, false},
    {"wrong record time", factsOf(17), 1, false, 0, White, Red, false, false, true, true, false},
    {"hard alarm", with(factsOf(0), [](Facts &f) { f.alarm = true; }), 1, false, 0, Red, White, false, false, false,
     true, false},
    {"soft alarm (input 3)", with(factsOf(0), [](Facts &f) { f.alarm = f.input3 = true; }), 1, false, 0, Aqua, Black,
     false, false, false, true, false},
    {"soft alarm (input 2)", with(factsOf(0), [](Facts &f) { f.alarm = f.input2 = true; }), 1, false, 0, Aqua, Black,
     false, false, false, true, false},
    {"out of order with a recorder", with(factsOf(0), [](Facts &f) { f.outOfOrder = f.hasRecorder = true; }), 1, false,
     0, White, Gray, false, false, false, true, false},
    {"out of order without a recorder", with(factsOf(0), [](Facts &f) { f.outOfOrder = true; }), 1, false, 0, White,
     Black, false, false, false, true, false},
    {"invalid position", with(factsOf(0), [](Facts &f) { f.positionValid = false; }), 1, false, 0, White, Red, false,
     false, false, true, false},
    {"invalid position on a hard alarm keeps white", with(factsOf(0), [](Facts &f) { f.alarm = true; f.positionValid = false; }),
     1, false, 0, Red, White, false, false, false, true, false},
    {"invalid position leaves the index column", with(factsOf(0), [](Facts &f) { f.positionValid = false; }), 0, false,
     0, ButtonFace, Black, true, false, false, true, false},
    {"deleted strikes every column", with(factsOf(0), [](Facts &f) { f.deleted = true; }), 0, false, 0, ButtonFace,
     Black, true, false, true, true, false},
    {"selected", with(factsOf(0), [](Facts &f) { f.alarm = true; }), 1, true, 0, Blue, White, false, false, false, true,
     false},
    {"selected index column keeps its heading colours", factsOf(0), 0, true, 0, ButtonFace, Black, true, false, false,
     true, false},
    {"selected deleted alarm's index column", with(factsOf(0), [](Facts &f) { f.alarm = f.deleted = true; }), 0, true, 0,
     ButtonFace, Black, true, false, true, true, false},
    {"drain of 3 litres", factsOf(0), 5, false, -3, Red, White, true, false, false, true, false},
    {"drain under a litre", factsOf(0), 5, false, 0, White, Black, true, false, false, true, false},
    {"drain on the fillings column 6", factsOf(0), 6, false, -3, Red, White, true, false, false, true, false},
    {"break row date column", factsOf(27), 1, false, 0, ButtonFace, Black, false, false, false, false, true},
    {"break row index column is blank", factsOf(27), 0, false, 0, ButtonFace, Black, false, false, false, false, false},
    {"selected break row", factsOf(27), 2, true, 0, Blue, White, false, false, false, false, false},
    };
}

TEST(RecordGridColours, RulesTable)
{
    for (const ColourCase &c : colourCases()) {
        SCOPED_TRACE(c.legend);
        // CellStyle is told where the fillings column is. The case on column 6 moves it there,
        // showing that the drain colouring follows that argument rather than a fixed column 5.
        const int fillingsColumn = c.column == 6 ? 6 : 5;
        const RecordGridColours::Style s = CellStyle(c.facts, c.column, fillingsColumn, c.selected, c.fillingsValue);
        EXPECT_EQ(s.brush, c.brush);
        EXPECT_EQ(s.font, c.font);
        EXPECT_EQ(s.bold, c.bold);
        EXPECT_EQ(s.italic, c.italic);
        EXPECT_EQ(s.strikeOut, c.strikeOut);
        EXPECT_EQ(s.showText, c.showText);
        EXPECT_EQ(s.breakMark, c.breakMark);
    }
}

// A grid on a module's database, as the history window wires it.
struct GridFixture
{
    // Members are built in declaration order: the module before the hub that takes its address,
    // and the view before the grid placed on it.
    TItineraryModule module{nullptr};
    QTableView view;
    RecordGridControl grid{&view};
    RecordTrackDatabase hub{&module};
    // The grid is registered with the hub before any test loads data or calls Refresh.
    GridFixture() { hub.RegisterControl(&grid); }
};

TEST(RecordGrid, ColumnsAndTextsOfAFilledGrid)
{
    struct Case
    {
        bool temperature;
        int columns;
        int fillingsColumn;
    };
    // Without a temperature sensor there are six columns with fillings last at 5. With one there
    // are seven: temperature takes column 5 and fillings moves to 6.
    for (const Case c : {Case{false, 6, 5}, Case{true, 7, 6}}) {
        GridFixture f;
        // A variant with or without a temperature sensor.
        DeviceVariant v;
        // The variant starts as the unknown one and takes the first properties row whose
        // temperature support matches the case; if none matches, the unknown variant stays.
        PrvOrvelProperties::GetUnknownIndex(v);
        for (int row = 0; row < PrvOrvelProperties::RowCount; ++row) {
            DeviceVariant candidate;
            candidate.index = row;
            if (PrvOrvelProperties::HasTemperature(candidate) == c.temperature) {
                v = candidate;
                break;
            }
        }
        f.module.Variant = v;
        f.module.AlarmDb.LoadBinary(RecordBlock::blockOf({
            Rec{.id = 1, .local = 40000.25, .speed = 42, .temp = 7},
            Rec{.id = 2, .local = 40000.252, .kind = 9, .speed = 50},
            Rec{.id = 3, .local = 40000.254, .speed = 10, .status = 1},
        }));
        f.grid.Refresh();
        // The tester checks the model's consistency; Warning mode reports breaches as warnings
        // instead of stopping the test.
        QAbstractItemModelTester tester(f.grid.Model(), QAbstractItemModelTester::FailureReportingMode::Warning);
        RecordGridModel *m = f.grid.Model();
        EXPECT_EQ(m->columnCount(), c.columns);
        EXPECT_EQ(m->FillingsColumn(), c.fillingsColumn);
        EXPECT_EQ(m->headerData(c.fillingsColumn, Qt::Horizontal).toString(), QStringLiteral("Tankowanie"));
        EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Data"));
        // Grid rows count one heading row above the records: three records give four rows.
        // CellText row 1 is the first record, whose index cell reads 0.
        ASSERT_EQ(f.grid.RowCount(), 4);
        EXPECT_EQ(m->CellText(1, 0), QStringLiteral("0"));
        EXPECT_EQ(m->CellText(1, 2), QStringLiteral("42"));
        // Distance is written with three decimals.
        EXPECT_EQ(m->CellText(1, 3), QStringLiteral("0.000"));
        EXPECT_EQ(m->CellText(1, c.fillingsColumn), QString());
        if (c.temperature) {
            EXPECT_EQ(m->CellText(1, 5), QStringLiteral("7"));
        }
        // Without a valid position the speed reads 0.
        EXPECT_EQ(m->CellText(3, 2), QStringLiteral("0"));
    }
}

TEST(RecordGrid, NothingPassingTheFilterShowsOnePlaceholderRow)
{
    GridFixture f;
    f.module.AlarmDb.LoadBinary(RecordBlock::blockOf({Rec{.id = 1, .local = 40000.25, .speed = 3}}));
    // A minimum speed of 100 lets the single 3 km/h record fail, so below the heading the grid
    // shows one empty row, and choosing it gives -1, no record.
    f.module.AlarmDb.SetFilterMinSpeed(100);
    f.grid.Refresh();
    EXPECT_EQ(f.grid.RowCount(), 2);
    EXPECT_EQ(f.grid.Model()->CellText(1, 0), QString());
    f.grid.SetCurrentRow(1);
    EXPECT_EQ(f.grid.CurrentRecordIndex(), -1);
}

// WCAG contrast ratio of two colours (1 to 21).
double contrast(const QColor &a, const QColor &b)
{
    // Each sRGB channel is linearised, by straight division up to 0.03928 and the power curve
    // above, then weighted 0.2126, 0.7152 and 0.0722. Equal colours give 1, black on white 21.
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The 0.05 added to both luminances keeps the ratio finite when one colour is black.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(RecordGrid, SelectedRowNumberReadsAgainstItsBackground)
{
    // Drawn on screen: the index cell of the selected row, its background
    // taken beside the text and its text the pixel that differs most.
    GridFixture f;
    std::vector<Rec> recs;
    for (int i = 0; i < 12; ++i)
        recs.push_back(Rec{.id = i + 1, .local = 40000.25 + i * 0.001, .speed = 40, .lon = 19000000, .lat = 52000000});
    f.module.AlarmDb.LoadBinary(RecordBlock::blockOf(recs));
    f.view.resize(400, 300);
    f.view.show();
    f.grid.Refresh();
    // Grid row 8 is record 7 because of the heading row, which is why model row 7 is the cell
    // looked up below.
    f.grid.SetCurrentRow(8);   // record 7: one digit, drawn bold
    // Events are processed so the selection and painting are done before the viewport is grabbed.
    QCoreApplication::processEvents();
    const QRect cell = f.view.visualRect(f.grid.Model()->index(7, 0));
    ASSERT_FALSE(cell.isEmpty());
    const QImage picture = f.view.viewport()->grab().toImage();
    const QColor background = picture.pixelColor(cell.right() - 1, cell.top() + 1);
    QColor text = background;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x < cell.right(); ++x)
            if (contrast(picture.pixelColor(x, y), background) > contrast(text, background))
                text = picture.pixelColor(x, y);
    // The text colour is the cell's pixel of highest contrast against the background, and 4.5 is
    // the least ratio accepted.
    EXPECT_GE(contrast(text, background), 4.5) << "text " << text.name().toStdString() << " on "
                                               << background.name().toStdString();
}

TEST(RecordGrid, LongHistoryFillsTheModelWithoutPerRowWidgets)
{
    // 650000 records ten seconds apart, with speeds cycling 0 to 89 and longitudes over a thousand
    // values.
    constexpr int kRecords = 650000;
    std::vector<Rec> recs(kRecords);
    for (int i = 0; i < kRecords; ++i)
        recs[size_t(i)] = Rec{.id = i + 1, .local = 40000.0 + i * (10.0 / 86400.0), .speed = i % 90,
                              .lon = 19000000 + i % 1000, .lat = 52000000};
    GridFixture f;
    f.module.AlarmDb.LoadBinary(RecordBlock::blockOf(recs));
    // Widgets under the view are counted before Refresh and again after. An equal count and no
    // index widget on the last row show the rows come from the model alone.
    const int widgetsBefore = int(f.view.findChildren<QWidget *>().size());
    f.grid.Refresh();
    EXPECT_EQ(f.grid.RowCount(), kRecords + 1);
    EXPECT_EQ(f.grid.Model()->rowCount(), kRecords);
    // The row index table has as many entries as the grid has rows, 650001 with the heading.
    EXPECT_EQ(f.grid.Model()->RowIndexTable().size(), size_t(kRecords) + 1);
    EXPECT_EQ(int(f.view.findChildren<QWidget *>().size()), widgetsBefore);
    EXPECT_EQ(f.view.indexWidget(f.grid.Model()->index(kRecords - 1, 1)), nullptr);
    // The last grid row, 650000, shows index 649999, the records being numbered from 0.
    EXPECT_EQ(f.grid.Model()->CellText(kRecords, 0), QString::number(kRecords - 1));
    f.grid.SetCurrentRow(kRecords);
    // Selecting that last row maps back to record index 649999.
    EXPECT_EQ(f.grid.CurrentRecordIndex(), kRecords - 1);
}

} // namespace
