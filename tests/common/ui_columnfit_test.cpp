// Column widths that show headings and cells whole while the view has room:
// the rule on its own, then on a real table view.
#include "common/ui/ColumnFit.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>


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
