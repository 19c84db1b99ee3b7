#include "common/ui/ColumnFit.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>

#include <algorithm>
#include <numeric>

namespace ColumnFit {

namespace {

// The sum of the widths with every need held to limit.
long long SumAt(const std::vector<int> &needs, const std::vector<int> &bases, int limit)
{
    long long sum = 0;
    for (size_t i = 0; i < needs.size(); ++i)
        sum += std::max(bases[i], std::min(needs[i], limit));
    return sum;
}

} // namespace

std::vector<int> Widths(const std::vector<int> &needs, const std::vector<int> &bases, int room, int stretch,
                        bool mayScroll)
{
    const size_t n = std::min(needs.size(), bases.size());
    std::vector<int> need(needs.begin(), needs.begin() + long(n));
    std::vector<int> base(bases.begin(), bases.begin() + long(n));
    for (int &b : base)
        b = std::max(0, b);
    std::vector<int> widths(n);
    const int widest = n ? *std::max_element(need.begin(), need.end()) : 0;
    if (SumAt(need, base, widest) <= room) {
        for (size_t i = 0; i < n; ++i)
            widths[i] = std::max(base[i], need[i]);
        const long long used = std::accumulate(widths.begin(), widths.end(), 0LL);
        if (stretch >= 0 && size_t(stretch) < n && used < room)
            widths[size_t(stretch)] += int(room - used);
        return widths;
    }
    // The largest common limit that fits (the sum grows with the limit), but
    // never below the widest base: a column that needs less than that shows
    // whole, also when the view has to scroll.
    if (!mayScroll && SumAt(need, base, 0) > room)
        return base;
    int low = mayScroll && n ? *std::max_element(base.begin(), base.end()) : 0;
    int high = widest;
    while (low < high) {
        const int mid = low + (high - low + 1) / 2;
        if (SumAt(need, base, mid) <= room)
            low = mid;
        else
            high = mid - 1;
    }
    for (size_t i = 0; i < n; ++i)
        widths[i] = std::max(base[i], std::min(need[i], low));
    return widths;
}

int ColumnNeed(const QTableView *view, int column, const Options &options)
{
    const QAbstractItemModel *model = view->model();
    if (!model || view->isColumnHidden(column))
        return 0;
    QFont viewFont = view->font();
    if (options.bold)
        viewFont.setBold(true);
    const QFontMetrics viewMetrics(viewFont);
    int widest = 0;
    const auto measure = [&](const QVariant &text, const QVariant &font, const QFontMetrics &fallback) {
        const QString s = text.toString();
        if (s.isEmpty())
            return;
        if (font.canConvert<QFont>()) {
            const QFont f = font.value<QFont>();
            if (f != viewFont) {
                widest = std::max(widest, QFontMetrics(f).horizontalAdvance(s));
                return;
            }
        }
        widest = std::max(widest, fallback.horizontalAdvance(s));
    };
    // The heading: drawn bold while its section is highlighted (a selected
    // row highlights them all), within the header's margins.
    int heading = 0;
    const QHeaderView *header = view->horizontalHeader();
    const QString title = model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    if (options.header && header && !header->isHidden() && !title.isEmpty()) {
        QFont font = header->font();
        const QVariant own = model->headerData(column, Qt::Horizontal, Qt::FontRole);
        if (own.canConvert<QFont>())
            font = own.value<QFont>();
        if (header->highlightSections())
            font.setBold(true);
        heading = QFontMetrics(font).horizontalAdvance(title)
            + 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 2;
    }
    const int rows = std::min(model->rowCount(), std::max(0, options.maxRows));
    for (int row = 0; row < rows; ++row) {
        if (view->isRowHidden(row))
            continue;
        const QModelIndex index = model->index(row, column);
        measure(index.data(Qt::DisplayRole), index.data(Qt::FontRole), viewMetrics);
    }
    const int extra = size_t(column) < options.extra.size() ? options.extra[size_t(column)] : 0;
    return std::max(heading, widest > 0 ? widest + options.padding + extra : 0);
}

void Fit(QTableView *view, const std::vector<int> &bases, const Options &options)
{
    const QAbstractItemModel *model = view->model();
    if (!model)
        return;
    const int columns = model->columnCount();
    std::vector<int> needs(size_t(columns), 0);
    std::vector<int> base(size_t(columns), 0);
    for (int c = 0; c < columns; ++c) {
        if (view->isColumnHidden(c))
            continue;
        needs[size_t(c)] = ColumnNeed(view, c, options);
        // The header never makes a section narrower than its minimum.
        base[size_t(c)] = std::max(view->horizontalHeader()->minimumSectionSize(),
                                   size_t(c) < bases.size() ? bases[size_t(c)] : view->columnWidth(c));
    }
    // The room: the viewport's width, less the vertical scroll bar when the
    // rows will not fit (the viewport may not have been laid out yet).
    int room = view->viewport()->width();
    const QScrollBar *vertical = view->verticalScrollBar();
    if (view->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && vertical && !vertical->isVisible()
        && view->verticalHeader()->length() > view->viewport()->height())
        room -= view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    const std::vector<int> widths = Widths(needs, base, room, options.stretch, options.mayScroll);
    for (int c = 0; c < columns; ++c)
        if (!view->isColumnHidden(c) && view->columnWidth(c) != widths[size_t(c)])
            view->setColumnWidth(c, widths[size_t(c)]);
}

} // namespace ColumnFit
