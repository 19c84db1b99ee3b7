// Column widths that show headings and cells whole while the view has room:
// the rule on its own, then on a real table view; the columns the user sized
// kept, and the user's resizes told from the program's.
#include "common/ui/ColumnFit.h"
#include "tests/support/HeaderDrag.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPoint>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>


TEST(ColumnFitRule, WidthsWithinTheRoom)
{
    const struct
    {
        const char *legend;
        std::vector<int> needs, bases;
        int room, stretch;
        std::vector<int> widths;
        bool mayScroll = true;
    } cases[] = {
        {"all fit: each as wide as it needs", {30, 90, 60}, {20, 76, 54}, 400, -1, {30, 90, 60}},
        {"all fit: never below the base", {10, 0, 60}, {20, 76, 54}, 400, -1, {20, 76, 60}},
        {"all fit: the rest to the stretched column", {30, 90, 60}, {20, 20, 20}, 400, 1, {30, 310, 60}},
        {"short: the widest need is held, the short ones stay whole", {30, 80, 500}, {20, 20, 100}, 300, -1,
         {30, 80, 190}},
        {"short: two long ones share one limit", {30, 400, 500}, {20, 20, 20}, 330, -1, {30, 150, 150}},
        {"short: the limit never below the widest base", {30, 400, 500}, {20, 200, 20}, 330, -1, {30, 200, 200}},
        {"bases do not fit: the bases", {300, 300}, {200, 200}, 300, -1, {200, 200}},
        {"bases do not fit: short needs whole up to the widest base", {100, 40, 500}, {20, 20, 300}, 200, -1,
         {100, 40, 300}},
        {"no columns", {}, {}, 100, 0, {}},
        {"within the room: the bases when they alone do not fit", {100, 40, 500}, {20, 20, 300}, 200, -1,
         {20, 20, 300}, false},
        {"within the room: the limit may go below the widest base", {30, 400, 500}, {20, 200, 20}, 330, -1,
         {30, 200, 100}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        const std::vector<int> widths = ColumnFit::Widths(c.needs, c.bases, c.room, c.stretch, c.mayScroll);
        EXPECT_EQ(widths, c.widths);
    }
}

TEST(ColumnFitView, HeadingsAndCellsShowWholeWhileThereIsRoom)
{
    QStandardItemModel model(3, 3);
    model.setHorizontalHeaderLabels({QStringLiteral("Kierowca"), QStringLiteral("Do miejsce:"),
                                     QStringLiteral("Tankowanie")});
    model.setItem(0, 0, new QStandardItem(QStringLiteral("Zdzisław Wiśniewski")));
    model.setItem(1, 1, new QStandardItem(QStringLiteral("Warszawa, Aleje Jerozolimskie 123, Śródmieście Północne")));
    auto *bold = new QStandardItem(QStringLiteral("12.5 l."));
    QFont boldFont;
    boldFont.setBold(true);
    boldFont.setPointSize(20);
    bold->setFont(boldFont);
    model.setItem(2, 2, bold);

    QTableView view;
    view.setModel(&model);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int c = 0; c < 3; ++c)
        view.setColumnWidth(c, 20);
    const QFontMetrics metrics(view.font());
    const QFontMetrics headerMetrics(view.horizontalHeader()->font());
    const int padding = ColumnFit::Options().padding;

    // Wide: every text whole.
    view.show();
    view.resize(1400, 200);
    ColumnFit::Fit(&view, {20, 20, 20});
    EXPECT_GE(view.columnWidth(0), metrics.horizontalAdvance(QStringLiteral("Zdzisław Wiśniewski")) + padding);
    EXPECT_GE(view.columnWidth(0), headerMetrics.horizontalAdvance(QStringLiteral("Kierowca")) + padding);
    EXPECT_GE(view.columnWidth(1), metrics.horizontalAdvance(model.item(1, 1)->text()) + padding);
    EXPECT_GE(view.columnWidth(2), QFontMetrics(boldFont).horizontalAdvance(QStringLiteral("12.5 l.")) + padding);

    // Narrow: the place is held to a limit a little above the driver's
    // width and cut; the driver and the fuel stay whole.
    const int driver = view.columnWidth(0);
    const int fuel = view.columnWidth(2);
    view.resize(driver + fuel + driver + 10 + 2 * view.frameWidth() + view.verticalHeader()->width(), 200);
    ColumnFit::Fit(&view, {20, 20, 20});
    EXPECT_EQ(view.columnWidth(0), driver);
    EXPECT_EQ(view.columnWidth(2), fuel);
    EXPECT_LE(view.columnWidth(0) + view.columnWidth(1) + view.columnWidth(2), view.viewport()->width());

    // The room left goes to the stretched column, the columns fill the view
    // exactly, also with bases below the header's least section size.
    view.resize(1400, 200);
    view.horizontalHeader()->setMinimumSectionSize(30);
    ColumnFit::Options stretched;
    stretched.stretch = 1;
    ColumnFit::Fit(&view, {5, 5, 5}, stretched);
    EXPECT_EQ(view.columnWidth(0) + view.columnWidth(1) + view.columnWidth(2), view.viewport()->width());

    // A hidden column is left alone and takes no room.
    view.setColumnHidden(1, true);
    EXPECT_EQ(ColumnFit::ColumnNeed(&view, 1), 0);
}

// A model that gives only a face (a bare QFont made bold, as the vehicle
// table's does) has its texts drawn in the view's font made bold: the view's
// size and family, not the application's. They are measured so too, cells,
// headings and the font a growth watch measures in.
TEST(ColumnFitView, ACellsBareFontTakesTheRestFromTheView)
{
    QFont bareBold;
    bareBold.setBold(true);
    QStandardItemModel model(1, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("Kierowca"), QStringLiteral("Miasto")});
    model.setHeaderData(0, Qt::Horizontal, bareBold, Qt::FontRole);
    auto *name = new QStandardItem(QStringLiteral("Dostawczak Kraków"));
    name->setFont(bareBold);
    model.setItem(0, 0, name);
    model.setItem(0, 1, new QStandardItem(QStringLiteral("Warszawa,Śródmieście")));

    QTableView view;
    view.setModel(&model);
    QFont large = view.font();
    large.setPixelSize(3 * QFontMetrics(view.font()).height());
    view.setFont(large);
    QFont drawn = large;
    drawn.setBold(true);
    // What the delegate and the header draw with.
    ASSERT_EQ(bareBold.resolve(view.font()), drawn);
    ASSERT_EQ(bareBold.resolve(view.horizontalHeader()->font()).pixelSize(), large.pixelSize());

    const ColumnFit::Options plain;
    EXPECT_GE(ColumnFit::ColumnNeed(&view, 0, plain),
              QFontMetrics(drawn).horizontalAdvance(name->text()) + plain.padding);
    EXPECT_EQ(ColumnFit::TextFont(&view, 0, plain), drawn);
    ColumnFit::Options headingsOnly;
    headingsOnly.maxRows = 0;
    EXPECT_GE(ColumnFit::ColumnNeed(&view, 0, headingsOnly),
              QFontMetrics(drawn).horizontalAdvance(QStringLiteral("Kierowca")));
    // A cell without a font of its own: the view's.
    EXPECT_GE(ColumnFit::ColumnNeed(&view, 1, plain),
              QFontMetrics(large).horizontalAdvance(QStringLiteral("Warszawa,Śródmieście")) + plain.padding);
}

// A kept column (a width the user set) has its base whatever its texts
// need, narrower or wider, with room to spare or short of it; the others
// fit around it as before.
TEST(ColumnFitView, KeptColumnsHaveTheirBase)
{
    QStandardItemModel model(2, 3);
    model.setHorizontalHeaderLabels({QStringLiteral("Nazwa"), QStringLiteral("Czas GPS"), QStringLiteral("Miasto")});
    model.setItem(0, 0, new QStandardItem(QStringLiteral("Ciężarówka Gdańsk 12")));
    model.setItem(0, 1, new QStandardItem(QStringLiteral("2026-12-13 01:11:16")));
    model.setItem(1, 2, new QStandardItem(QStringLiteral("Warszawa,Żoliborz Marymont-Ruda")));
    QTableView view;
    view.setModel(&model);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.horizontalHeader()->setMinimumSectionSize(4);
    view.show();
    const QFontMetrics metrics(view.font());
    const int padding = ColumnFit::Options().padding;
    const int nameNeed = metrics.horizontalAdvance(QStringLiteral("Ciężarówka Gdańsk 12")) + padding;
    const int cityNeed = metrics.horizontalAdvance(model.item(1, 2)->text()) + padding;

    const struct
    {
        const char *legend;
        int viewWidth;
        std::vector<int> bases;
        std::vector<bool> kept;
        bool mayScroll;
    } cases[] = {
        {"wide, the name narrowed", 1400, {40, 20, 20}, {true}, true},
        {"wide, the name widened", 1400, {nameNeed + 90, 20, 20}, {true, false, false}, true},
        {"wide, name and time narrowed", 1400, {40, 30, 20}, {true, true}, false},
        {"short, the name narrowed", 260, {40, 20, 20}, {true}, false},
        {"short, the city narrowed", 260, {20, 20, 50}, {false, false, true}, true},
        {"short of room even for the kept widths", 120, {300, 20, 20}, {true}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        view.resize(c.viewWidth, 200);
        QApplication::processEvents();
        for (int column = 0; column < 3; ++column)
            view.setColumnWidth(column, 100);
        ColumnFit::Options options;
        options.kept = c.kept;
        options.mayScroll = c.mayScroll;
        const ColumnFit::Fitted fitted = ColumnFit::Fit(&view, c.bases, options);
        std::vector<int> free;
        for (size_t column = 0; column < 3; ++column) {
            const bool kept = column < c.kept.size() && c.kept[column];
            if (kept) {
                EXPECT_EQ(view.columnWidth(int(column)), c.bases[column]) << "column " << column;
                EXPECT_EQ(fitted.needs[column], 0) << "column " << column << ": not measured";
            } else {
                EXPECT_GE(view.columnWidth(int(column)), c.bases[column]) << "column " << column;
                free.push_back(int(column));
            }
        }
        // The columns not kept fit the room the kept ones leave, as they
        // would beside columns of those widths.
        std::vector<int> needs = fitted.needs, bases = c.bases;
        const std::vector<int> expected = ColumnFit::Widths(needs, bases, fitted.room, -1, c.mayScroll);
        for (int column : free)
            EXPECT_EQ(view.columnWidth(column), expected[size_t(column)]) << "column " << column;
    }
    // With room, a column not kept reads whole beside a narrowed one.
    view.resize(1400, 200);
    ColumnFit::Options options;
    options.kept = {true};
    ColumnFit::Fit(&view, {40, 20, 20}, options);
    EXPECT_GE(view.columnWidth(2), cityNeed);
    EXPECT_LT(view.columnWidth(0), nameNeed);
    // Nor does a kept column take the room left over.
    options.stretch = 0;
    ColumnFit::Fit(&view, {40, 20, 20}, options);
    EXPECT_EQ(view.columnWidth(0), 40);
}

namespace {

// Columns of a watch in the view's font, each with a width (that the fit
// found its texts needed).
std::vector<ColumnFit::GrowthWatch::Column> WatchedColumns(const QFont &font, const std::vector<int> &widths,
                                                          int extra)
{
    std::vector<ColumnFit::GrowthWatch::Column> columns;
    for (int width : widths)
        columns.push_back({font, width, width, extra});
    return columns;
}

} // namespace

TEST(ColumnFitGrowthWatch, TextsThatOutgrowTheirColumnWhileThereIsRoom)
{
    const QFont font;
    const QFontMetrics metrics(font);
    constexpr int padding = 6, slack = 2;
    const auto need = [&](const char *text) { return metrics.horizontalAdvance(QString::fromUtf8(text)) + padding; };
    const int city = need("Warszawa,Żoliborz");
    const struct
    {
        const char *legend;
        std::vector<int> widths;
        int room;
        int userColumn, userWidth; // a column the user resized after the fit (-1: none)
        int column;
        const char *text;
        bool outgrown;
    } cases[] = {
        {"as wide as the column", {city, 100}, 400, -1, 0, 0, "Warszawa,Żoliborz", false},
        {"narrower", {city, 100}, 400, -1, 0, 0, "Łódź", false},
        {"empty", {city, 100}, 400, -1, 0, 0, "", false},
        {"wider", {city, 100}, 400, -1, 0, 0, "Warszawa,Żoliborz Marymont-Ruda", true},
        {"a little wider than the slack", {city - slack - 2, 100}, 400, -1, 0, 0, "Warszawa,Żoliborz", true},
        {"wider, in the column of another width", {city, 60}, 400, -1, 0, 1, "Warszawa,Żoliborz", true},
        {"wider, letters outside the advance table", {city, 100}, 400, -1, 0, 0, "Москва,Хорошёво-Мнёвники", true},
        {"narrower, letters outside the advance table", {city, 100}, 400, -1, 0, 0, "Москва", false},
        {"wider, the columns fill the room", {city, 100}, city + 100, -1, 0, 0, "Warszawa,Żoliborz Marymont-Ruda",
         false},
        {"wider, a column the user widened fills the room", {city, 100}, 400, 1, 400 - city, 0,
         "Warszawa,Żoliborz Marymont-Ruda", false},
        {"as wide as the fit saw, the column narrowed by the user", {city, 100}, 400, 0, 40, 0,
         "Warszawa,Żoliborz", false},
        {"wider than the fit saw, the column narrowed by the user", {city, 100}, 400, 0, 40, 0,
         "Warszawa,Żoliborz Marymont-Ruda", false},
        {"wider, letters outside the advance table, the column narrowed by the user", {city, 100}, 400, 0, 40, 0,
         "Москва,Хорошёво-Мнёвники", false},
        {"wider, in another column than the one narrowed by the user", {city, 100}, 400, 0, 40, 1,
         "Warszawa,Żoliborz Marymont-Ruda", true},
        {"as wide as the column the user widened", {city, 100}, 400, 0, need("Warszawa,Żoliborz Marymont-Ruda"), 0,
         "Warszawa,Żoliborz Marymont-Ruda", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        ColumnFit::GrowthWatch watch;
        watch.Arm(WatchedColumns(font, c.widths, padding), c.room, slack);
        if (c.userColumn >= 0)
            watch.SetWidth(c.userColumn, c.userWidth);
        watch.Check(c.column, QString::fromUtf8(c.text));
        EXPECT_EQ(watch.Outgrown(), c.outgrown);
        // Once a text has outgrown its column nothing more is looked at
        // until the next fit.
        if (c.outgrown) {
            EXPECT_FALSE(watch.Watching());
        }
    }
}

TEST(ColumnFitGrowthWatch, KeptColumnsTakeEveryText)
{
    const QFont font;
    const QString longer = QStringLiteral("Warszawa,Żoliborz Marymont-Ruda");
    std::vector<ColumnFit::GrowthWatch::Column> columns = WatchedColumns(font, {40, 40}, 6);
    columns[0].kept = true;
    ColumnFit::GrowthWatch watch;
    watch.Arm(columns, 400);
    ASSERT_TRUE(watch.Watching());
    watch.Check(0, longer);
    watch.Check(0, QStringLiteral("Москва,Хорошёво-Мнёвники"));
    EXPECT_FALSE(watch.Outgrown()) << "no fit widens a kept column";
    watch.Check(1, longer);
    EXPECT_TRUE(watch.Outgrown()) << "the column beside it is watched";

    // Kept also when the next fit arms the watch anew.
    watch.Arm(columns, 400);
    watch.Check(0, longer + longer);
    EXPECT_FALSE(watch.Outgrown());
}

TEST(ColumnFitGrowthWatch, AFitThatCouldNotWidenIsNotAskedAgainForTheSameText)
{
    const QFont font;
    const QFontMetrics metrics(font);
    const QString longer = QStringLiteral("Warszawa,Żoliborz Marymont-Ruda");
    const QString longest = longer + QStringLiteral(" Północ");
    ColumnFit::GrowthWatch watch;
    watch.Arm(WatchedColumns(font, {60, 60}, 6), 400);
    watch.Check(0, longer);
    ASSERT_TRUE(watch.Outgrown());

    // The fit that followed left the column as it was (it measures the
    // head of a long table only, and this text lay past it): the same
    // text, written again, does not bring it back; a wider one does.
    watch.Arm(WatchedColumns(font, {60, 60}, 6), 400);
    EXPECT_TRUE(watch.Watching());
    watch.Check(0, longer);
    EXPECT_FALSE(watch.Outgrown());
    watch.Check(0, longest);
    EXPECT_TRUE(watch.Outgrown());

    // New columns: nothing is watched until their first fit.
    watch.Disarm();
    EXPECT_FALSE(watch.Watching());
    watch.Check(0, longest + longest);
    EXPECT_FALSE(watch.Outgrown());
    EXPECT_GT(metrics.horizontalAdvance(longer) + 6, 60);
}

// The resizes the user makes on a header (a drag of a section's border) are
// told from those the program makes, also from a program's resize that runs
// while the user's button is down on the header. A double click on a border
// is no resize of the user's: the column is handed back to the program.
TEST(ColumnFitUserResizes, TheUsersResizesAndTheProgramsApart)
{
    QStandardItemModel model(2, 3);
    model.setHorizontalHeaderLabels({QStringLiteral("Nazwa"), QStringLiteral("Czas GPS"), QStringLiteral("Miasto")});
    model.setItem(0, 1, new QStandardItem(QStringLiteral("2026-12-13 01:11:16")));
    QTableView view;
    view.setModel(&model);
    view.resize(600, 200);
    for (int column = 0; column < 3; ++column)
        view.setColumnWidth(column, 100);
    view.show();
    QApplication::processEvents();
    QHeaderView *header = view.horizontalHeader();
    std::vector<std::pair<int, int>> reported;
    std::vector<int> handedBack;
    auto *resizes = new ColumnFit::UserResizes(
        header, [&](int section, int width) { reported.push_back({section, width}); },
        [&](int section) { handedBack.push_back(section); });

    // The program's resizes are not the user's.
    view.setColumnWidth(0, 90);
    header->resizeSection(1, 110);
    EXPECT_TRUE(reported.empty());

    // A drag: each step the user's, the last one the width it left.
    HeaderDrag::DragSectionTo(header, 0, 50);
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), std::make_pair(0, 50));
    EXPECT_EQ(view.columnWidth(0), 50);
    EXPECT_TRUE(handedBack.empty());

    // A double click on a border: the column fits its texts and is the
    // program's again; nothing of it is the user's.
    reported.clear();
    HeaderDrag::DoubleClickBorder(header, 1);
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(handedBack, std::vector<int>{1});
    EXPECT_NE(view.columnWidth(1), 110);

    // Under a press on a heading the program resizes in its own scope (a
    // fit a double click on a heading brings): not the user's; without it,
    // it would count as the user's.
    reported.clear();
    const QMetaObject::Connection program = QObject::connect(header, &QHeaderView::sectionPressed, [&] {
        const ColumnFit::UserResizes::ProgramSizing fitting(resizes);
        header->resizeSection(2, 140);
    });
    const QPoint heading(header->sectionViewportPosition(2) + header->sectionSize(2) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, heading);
    EXPECT_EQ(view.columnWidth(2), 140);
    EXPECT_TRUE(reported.empty());
    QObject::disconnect(program);
    QObject::connect(header, &QHeaderView::sectionPressed, [&] { header->resizeSection(2, 150); });
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, heading);
    ASSERT_EQ(reported.size(), 1u) << "a resize under the press, outside the program's scope";

    // After the release the program's resizes are its own again, also
    // under a right button held on the header (its context menu may take
    // the release).
    reported.clear();
    header->resizeSection(2, 160);
    QTest::mousePress(header->viewport(), Qt::RightButton, {}, heading);
    header->resizeSection(2, 170);
    QTest::mouseRelease(header->viewport(), Qt::RightButton, {}, heading);
    EXPECT_TRUE(reported.empty());
}

// A double click on a column's border gives the column what its texts need
// as the view's fits measure them (bold, the padding, a picture before the
// text), never less than the base the fit gives it, whatever the room; a
// column without texts keeps its base. A width the user had dragged is
// dropped, also one the first click's hand dragged a pixel or two, and the
// column follows its texts at the next fit; a drag afterwards is the user's
// again.
TEST(ColumnFitUserWidths, ADoubleClickOnABorderFitsTheTextsAndHandsTheColumnBack)
{
    const QString name = QStringLiteral("Zdzisław Wiśniewski");
    const QString place = QStringLiteral("Warszawa, Aleje Jerozolimskie 123");
    QStandardItemModel model(2, 4);
    model.setHorizontalHeaderLabels({QStringLiteral("Nr"), QStringLiteral("Kierowca"), QStringLiteral("Do miejsce:"),
                                     QString()});
    model.setItem(0, 0, new QStandardItem(QStringLiteral("7")));
    model.setItem(0, 1, new QStandardItem(name));
    model.setItem(1, 2, new QStandardItem(place));
    QTableView view;
    view.setModel(&model);
    view.resize(1000, 200);
    view.show();
    QApplication::processEvents();
    QHeaderView *header = view.horizontalHeader();
    // Drawn bold, 7 pixels of padding, a picture of 19 before a place.
    ColumnFit::Options options;
    options.bold = true;
    options.padding = 7;
    options.extra = {0, 0, 19, 0};
    const std::vector<int> bases{60, 40, 70, 20};
    auto *widths = new ColumnFit::UserWidths(header);
    widths->Fit(&view, bases, options);
    QFont font = view.font();
    font.setBold(true);
    const QFontMetrics bold(font);

    const struct
    {
        const char *legend;
        int column;
        int jitter; // pixels the hand moves on each press
        int width;
    } cases[] = {
        {"a name", 1, 0, bold.horizontalAdvance(name) + 7},
        {"a place after its picture, a hand that moves", 2, 2, bold.horizontalAdvance(place) + 7 + 19},
        {"a short number: the base", 0, 1, 60},
        {"no texts: the base (the header's least)", 3, 2, std::max(20, header->minimumSectionSize())},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        HeaderDrag::DragSectionTo(header, c.column, 30);
        widths->Fit(&view, bases, options);
        ASSERT_EQ(view.columnWidth(c.column), 30) << "dragged";
        HeaderDrag::DoubleClickBorder(header, c.column, c.jitter);
        EXPECT_EQ(view.columnWidth(c.column), c.width);
        widths->Fit(&view, bases, options);
        EXPECT_EQ(view.columnWidth(c.column), c.width) << "fitted again";
    }

    // Longer texts: the columns double-clicked follow them.
    const QString longer = name + QStringLiteral(" z Żyrardowa");
    model.setItem(1, 1, new QStandardItem(longer));
    widths->Fit(&view, bases, options);
    EXPECT_EQ(view.columnWidth(1), bold.horizontalAdvance(longer) + 7);

    // Where the room cuts the texts, a double click shows them whole.
    view.resize(300, 200);
    QApplication::processEvents();
    widths->Fit(&view, bases, options);
    ASSERT_LT(view.columnWidth(2), bold.horizontalAdvance(place) + 7 + 19) << "the room cuts the place";
    HeaderDrag::DoubleClickBorder(header, 2);
    EXPECT_EQ(view.columnWidth(2), bold.horizontalAdvance(place) + 7 + 19);

    // A drag after the double click is the user's again.
    HeaderDrag::DragSectionTo(header, 1, 45);
    model.setItem(0, 1, new QStandardItem(longer + longer));
    widths->Fit(&view, bases, options);
    EXPECT_EQ(view.columnWidth(1), 45);
}

// The least width a double click gives a column (the base of the program's
// fit) stays with its column as columns before it come and go.
TEST(ColumnFitUserResizes, TheLeastWidthOfADoubleClickStaysWithItsColumn)
{
    QStandardItemModel model(1, 3);
    model.setHorizontalHeaderLabels({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    QTableView view;
    view.setModel(&model);
    view.resize(600, 200);
    view.show();
    QApplication::processEvents();
    QHeaderView *header = view.horizontalHeader();
    auto *resizes = new ColumnFit::UserResizes(header, {});
    resizes->Fit(&view, {90, 40, 60}, {});
    ASSERT_EQ(view.columnWidth(1), 40);

    model.removeColumn(0);
    header->resizeSection(0, 120);
    HeaderDrag::DoubleClickBorder(header, 0);
    EXPECT_EQ(view.columnWidth(0), 40) << "\"B\" after the column before it went";

    model.insertColumn(0);
    header->resizeSection(1, 120);
    HeaderDrag::DoubleClickBorder(header, 1);
    EXPECT_EQ(view.columnWidth(1), 40) << "\"B\" after a column came before it";
}
