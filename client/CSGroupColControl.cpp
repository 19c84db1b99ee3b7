/*
 * Keeps the flags and both index tables in step: SetVisible changes one flag, then rebuilds every
 * entry of both tables from the two mapping rules below.
 */
#include "client/CSGroupColControl.h"

void CSGroupColControl::SetVisible(CSGroupColControl &columns, int logical, bool visible)
{
    // An index out of range leaves the flag and both tables unchanged.
    if (logical < 0 || logical >= ColumnCount)
        return;
    columns.Visible[logical] = visible;
    for (int c = 0; c < ColumnCount; ++c) {
        columns.LogicalToVisibleIndex[c] = LogicalToVisible(columns.Visible, c);
        columns.VisibleToLogicalIndex[c] = VisibleToLogical(columns.Visible, c);
    }
}

int CSGroupColControl::VisibleCount(const CSGroupColControl &columns)
{
    int n = 0;
    for (bool v : columns.Visible)
        n += v ? 1 : 0;
    return n;
}

int CSGroupColControl::LogicalToVisible(const std::array<bool, ColumnCount> &flags, int logical)
{
    if (logical < 0 || logical >= ColumnCount || !flags[logical])
        return -1;
    // For example, with columns 0, 2 and 5 visible, column 5 has two visible columns before it and
    // gets 2.
    int before = 0;
    for (int c = 0; c < logical; ++c)
        before += flags[c] ? 1 : 0;
    return before;
}

int CSGroupColControl::VisibleToLogical(const std::array<bool, ColumnCount> &flags, int visibleIndex)
{
    int seen = 0;
    for (int c = 0; c < ColumnCount; ++c) {
        if (!flags[c])
            continue;
        if (seen == visibleIndex)
            return c;
        ++seen;
    }
    // Reached past the last visible column, for a negative index, or when nothing is visible.
    return ColumnCount - 1;
}
