#pragma once
// The texts the vehicle table cuts as its delegate draws them: in the
// table's font, bold or italic as the cell's style has it, with the room
// the table's fit keeps beside a text. A column the user never sized is to
// show every text whole while the table has room for it; only where the
// columns together fill the table may one be cut.
#include "client/CSGroupDlg.h"

#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStringList>
#include <QTableView>

#include <set>
#include <string>

namespace VehicleTableCuts {

// The room beside a text that the table's fit keeps in every column.
constexpr int kPadding = 6;

// What the table's columns cut of their texts while the table has room:
// one finding per column (its logical number, its width, its widest text
// and the width that text needs), empty when nothing is cut but where the
// columns fill the table. Columns in userSized (logical numbers) keep the
// width the user gave them and are not looked at.
inline std::string Find(TCSGroupForm &form, const std::set<int> &userSized = {})
{
    QTableView *grid = form.ObjStringGrid;
    const QHeaderView *header = grid->horizontalHeader();
    int columns = 0;
    for (int i = 0; i < header->count(); ++i)
        columns += grid->columnWidth(i);
    const int room = grid->viewport()->width();
    QStringList found;
    for (int i = 0; i < header->count(); ++i) {
        const int logical = form.Columns.VisibleToLogicalIndex[i];
        if (userSized.count(logical))
            continue;
        int need = 0;
        QString widest;
        for (int row = 1; row < form.RowCount(); ++row) {
            const QString text = form.GetCell(logical, row);
            if (text.isEmpty())
                continue;
            const VehicleCells::CellStyle style = form.Model().StyleAt(form.Model().index(row - 1, i), false);
            QFont font = grid->font();
            font.setBold(style.bold);
            font.setItalic(style.italic);
            const int width = QFontMetrics(font).horizontalAdvance(text) + kPadding;
            if (width > need) {
                need = width;
                widest = text;
            }
        }
        if (need > grid->columnWidth(i) && columns < room)
            found << QStringLiteral("column %1 of %2 px cuts \"%3\" (%4 px) while the columns take %5 of the "
                                    "table's %6")
                         .arg(logical)
                         .arg(grid->columnWidth(i))
                         .arg(widest)
                         .arg(need)
                         .arg(columns)
                         .arg(room);
    }
    return found.join(QStringLiteral("; ")).toStdString();
}

} // namespace VehicleTableCuts
