// The user-object categories dialog grows with its window: its grid takes
// the room and the category names read whole, "Kategoria domyślna." first,
// at the default size and maximised.
#include "libwin/MapPushpinDatabase.h"
#include "mapui/PushpinMapHost.h"
#include "mapui/VclMapSetVisiblePushPinsForm.h"
#include "tests/support/CutTexts.h"

#include <QApplication>
#include <QImage>
#include <QFontMetrics>
#include <QScreen>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

// A map that shows every category; nothing else is asked of it here.
class CategoriesMap : public TPushpinMapHost
{
public:
    int32_t FindPushpinAtScreen(MapPoint) override { return -1; }
    MapPoint ScreenToGps(MapPoint s) override { return s; }
    MapPushpinRecord *GetPushpinRecord(int32_t) override { return nullptr; }
    void DeletePushpinRecord(int) override {}
    void UpdatePushpinRecord(int) override {}
    bool AddPushpin(const MapPushpinRecord &) override { return false; }
    bool IsPushpinCategoryVisible(int) override { return true; }
    void SetPushpinCategoryVisible(int, bool) override {}
    void HidePushpins() override {}
    void ShowPushpins() override {}
    bool GetShowPushpins() override { return true; }
    void SetShowPushpins(bool) override {}
    void Refresh() override {}
};

class CategoriesDialogSize : public ::testing::Test
{
protected:
    // The global database is put back after each case by the shared test
    // main (tests/support/KeptMapState.h).
    void SetUp() override { MapGlobalPushpinDatabase = &database; }

    MapPushpinDatabase database;
    CategoriesMap map;
};

// Whether every name of column 0 fits its column, and the columns the
// grid's width.
void ExpectNamesWhole(const QTableWidget *grid, const char *legend)
{
    const QFontMetrics metrics(grid->font());
    for (int row = 1; row < grid->rowCount(); ++row) {
        const QString name = grid->item(row, 0)->text();
        EXPECT_LE(metrics.horizontalAdvance(name) + 4, grid->columnWidth(0)) << legend << ": " << name.toStdString();
    }
    const int columns = grid->columnWidth(0) + grid->columnWidth(1) + grid->columnWidth(2);
    EXPECT_LE(columns, grid->viewport()->width()) << legend;
    EXPECT_GE(columns, grid->viewport()->width() - 2) << legend;
}

} // namespace

TEST_F(CategoriesDialogSize, GridGrowsAndNamesReadWholeAtDefaultSizeAndMaximised)
{
    database.GetCategoryIndex("Sklep");
    database.GetCategoryIndex("Stacja paliw całodobowa");
    TVclMapSetVisiblePushPinsForm form;
    form.MapManager = &map;
    form.show();
    QApplication::processEvents();
    ASSERT_EQ(form.StringGrid->item(1, 0)->text(), QStringLiteral("Kategoria domyślna."));
    ExpectNamesWhole(form.StringGrid, "default size");
    const QSize defaultGrid = form.StringGrid->size();

    form.showMaximized();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    form.resize(screen.size());   // what a window manager does with the maximised window
    QApplication::processEvents();
    EXPECT_GT(form.StringGrid->width(), defaultGrid.width() + 200);
    EXPECT_GT(form.StringGrid->height(), defaultGrid.height() + 200);
    ExpectNamesWhole(form.StringGrid, "maximised");

    // Shown again at the default size after a maximised showing.
    form.hide();
    form.showNormal();
    form.resize(409, 352);
    QApplication::processEvents();
    ExpectNamesWhole(form.StringGrid, "default size again");
}

// The "Wid." column's check mark is drawn square in its cell (a cell is
// wider than high; a mark stretched to it reads as a dash).
TEST_F(CategoriesDialogSize, CheckMarkIsSquare)
{
    database.GetCategoryIndex("Sklep");
    TVclMapSetVisiblePushPinsForm form;
    form.MapManager = &map;
    form.show();
    QApplication::processEvents();
    QTableWidget *grid = form.StringGrid;
    ASSERT_EQ(grid->item(1, 2)->text(), QStringLiteral("1"));
    grid->clearSelection();
    grid->setCurrentIndex(QModelIndex());
    const QRect cell = grid->visualRect(grid->model()->index(1, 2));
    ASSERT_GT(cell.width(), cell.height() + 4) << "a cell wider than high";
    const QImage image = grid->viewport()->grab(cell).toImage();
    QRect mark;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 96)
                mark |= QRect(x, y, 1, 1);
    ASSERT_FALSE(mark.isEmpty()) << "no mark drawn";
    CutTexts::SaveShot(form, QStringLiteral("categories"));
    // The mark's own shape (a short and a long stroke) is a little taller
    // than wide in a square.
    const double proportion = double(mark.width()) / mark.height();
    EXPECT_GE(proportion, 0.75) << mark.width() << "x" << mark.height() << " in " << cell.width() << "x"
                                << cell.height();
    EXPECT_LE(proportion, 1.25) << mark.width() << "x" << mark.height() << " in " << cell.width() << "x"
                                << cell.height();
    EXPECT_GE(mark.height(), cell.height() / 2) << "a mark one can see";
}
