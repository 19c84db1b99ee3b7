// The vehicle table's columns widen to their headings and texts while the
// table has room: the city of a position reads whole once the table panel
// is wide enough, and the columns never grow past the table's width.
#include "client/CSGroupDlg.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

constexpr int kFirstTableObject = 9301;
const QString kLongCity = QStringLiteral("Warszawa,Żoliborz Marymont-Ruda");

int ColumnsWidth(const QTableView *view)
{
    int sum = 0;
    for (int i = 0; i < view->horizontalHeader()->count(); ++i)
        sum += view->columnWidth(i);
    return sum;
}

} // namespace

TEST(VehicleTableFit, CityReadsWholeWhileTheTableHasRoom)
{
    TestEnv::RegistrySandbox registry;
    TCSGroupForm form;
    form.ShownOnce = true;   // no sign-in: the table is filled here
    form.SignedInOnce = true;
    // A window wider than this screen, with room beside the map side for
    // the wider table panel below.
    form.setWindowState(Qt::WindowNoState);
    form.resize(1400, 700);
    form.show();
    form.Panel3->show();
    for (int i = 0; i < 3; ++i) {
        const int id = kFirstTableObject + i;
        ObjectDesc &object = ObjectDataStore.GetOrCreateObject(id);
        object.Name = QStringLiteral("Ciężarówka %1").arg(i);
        object.Row = -1;
        form.AddObjectRow(id, false);
        form.SetCell(CSGroupColControl::City, object.Row, i == 1 ? kLongCity : QStringLiteral("Łódź"));
    }
    form.FlushTable();
    QApplication::processEvents();
    const int cityColumn = form.Columns.LogicalToVisibleIndex[CSGroupColControl::City];
    ASSERT_GE(cityColumn, 0);
    const int cityNeed = QFontMetrics(form.ObjStringGrid->font()).horizontalAdvance(kLongCity) + 2;

    // Beside the map: wider where the table has room, never past it.
    const int before = form.ObjStringGrid->columnWidth(cityColumn);
    const bool fittedBefore = ColumnsWidth(form.ObjStringGrid) <= form.ObjStringGrid->viewport()->width();
    form.FitTableColumns();
    EXPECT_GE(form.ObjStringGrid->columnWidth(cityColumn), before);
    if (fittedBefore) {
        EXPECT_LE(ColumnsWidth(form.ObjStringGrid), form.ObjStringGrid->viewport()->width());
    }

    // A wider table panel: the city reads whole.
    form.SetTablePanelWidth(std::min(700, form.width() - 60));
    QApplication::processEvents();
    EXPECT_GE(form.ObjStringGrid->columnWidth(cityColumn), cityNeed)
        << "table " << form.ObjStringGrid->viewport()->width() << ", columns " << ColumnsWidth(form.ObjStringGrid);
    EXPECT_LE(ColumnsWidth(form.ObjStringGrid), form.ObjStringGrid->viewport()->width());

    form.hide();
    for (int i = 0; i < 3; ++i)
        ObjectDataStore.GetObjects().erase(kFirstTableObject + i);
}
