#pragma once
// Visibility and order of the vehicle table's 13 logical columns. Every cell
// of the table is addressed by logical column; the grid shows the visible
// logical columns in logical order, so grid column i holds the (i+1)-th
// visible logical column.
//
// Invariant after every change: LogicalToVisibleIndex[c] is the number of
// visible columns before c for a visible c, -1 for a hidden one;
// VisibleToLogicalIndex[i] is the logical column of the (i+1)-th visible
// column, and 12 at or past the number of visible columns.

#include <array>

struct CSGroupColControl
{
    enum Column {
        AlarmIcon, LinkIcon, InputsIcon, Name, Driver, Group, GpsTime,
        Speed, Fuel, Temperature, ExtIdent, City, Street,
        ColumnCount
    };

    std::array<bool, ColumnCount> Visible{};
    std::array<int, ColumnCount> LogicalToVisibleIndex{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::array<int, ColumnCount> VisibleToLogicalIndex{12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12};

    // Sets the flag and recomputes both index tables.
    static void SetVisible(CSGroupColControl &columns, int logical, bool visible);
    static int VisibleCount(const CSGroupColControl &columns);
    // The two rules of the invariant.
    static int LogicalToVisible(const std::array<bool, ColumnCount> &flags, int logical);
    static int VisibleToLogical(const std::array<bool, ColumnCount> &flags, int visibleIndex);
};
