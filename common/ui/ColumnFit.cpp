#include "common/ui/ColumnFit.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>

#include <algorithm>
#include <cmath>
#include <limits>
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

// The font of cells without one of their own.
QFont ViewFont(const QTableView *view, const Options &options)
{
    QFont font = view->font();
    if (options.bold)
        font.setBold(true);
    return font;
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
    const QFont viewFont = ViewFont(view, options);
    const QFontMetrics viewMetrics(viewFont);
    int widest = 0;
    const auto measure = [&](const QVariant &text, const QVariant &font, const QFontMetrics &fallback) {
        const QString s = text.toString();
        if (s.isEmpty())
            return;
        if (font.canConvert<QFont>()) {
            // What a cell's font does not set (a bold face given as a bare
            // QFont) comes from the view's, as the delegate draws it.
            const QFont f = font.value<QFont>().resolve(view->font());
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
            font = own.value<QFont>().resolve(header->font());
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

QFont TextFont(const QTableView *view, int column, const Options &options)
{
    const QFont viewFont = ViewFont(view, options);
    const QAbstractItemModel *model = view->model();
    if (!model || model->rowCount() == 0)
        return viewFont;
    const QVariant own = model->index(0, column).data(Qt::FontRole);
    return own.canConvert<QFont>() ? own.value<QFont>().resolve(view->font()) : viewFont;
}

Fitted Fit(QTableView *view, const std::vector<int> &bases, const Options &options)
{
    const QAbstractItemModel *model = view->model();
    if (!model)
        return {};
    const int columns = model->columnCount();
    std::vector<int> needs(size_t(columns), 0);
    std::vector<int> base(size_t(columns), 0);
    for (int c = 0; c < columns; ++c) {
        if (view->isColumnHidden(c))
            continue;
        needs[size_t(c)] = options.Kept(c) ? 0 : ColumnNeed(view, c, options);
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
    // A kept column takes no room left over either.
    std::vector<int> widths = options.whole
        ? Widths(needs, base, std::numeric_limits<int>::max())
        : Widths(needs, base, room, options.Kept(options.stretch) ? -1 : options.stretch, options.mayScroll);
    for (int c = 0; c < columns; ++c)
        if (!view->isColumnHidden(c) && view->columnWidth(c) != widths[size_t(c)])
            view->setColumnWidth(c, widths[size_t(c)]);
    return Fitted{std::move(needs), std::move(widths), room};
}

// ---------------------------------------------------------------- growth watch

int GrowthWatch::FaceOf(const QFont &font)
{
    for (size_t i = 0; i < m_faces.size(); ++i)
        if (m_faces[i].font == font)
            return int(i);
    Face face;
    face.font = font;
    face.metrics = QFontMetrics(font);
    const QFontMetricsF exact(font);
    for (int c = 0; c < kTableSize; ++c)
        face.advance[size_t(c)] = int(std::lround(exact.horizontalAdvance(QChar(c)) * kUnit));
    m_faces.push_back(std::move(face));
    return int(m_faces.size()) - 1;
}

void GrowthWatch::Arm(const std::vector<Column> &columns, int room, int slack)
{
    // A text that outgrew a column and that the fit did not see (a row it
    // does not measure) is not to bring the same fit back.
    const bool same = m_armed && columns.size() == m_columns.size();
    // The advance tables of fonts no longer used go now and then (the
    // view's font changed); every column takes its face anew below.
    if (m_faces.size() > 8)
        m_faces.clear();
    std::vector<Watched> watched(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
        Watched &w = watched[i];
        w.face = FaceOf(columns[i].font);
        w.width = columns[i].width;
        w.extra = columns[i].extra;
        w.need = std::max(columns[i].need, same ? m_columns[i].outgrownNeed : 0);
        w.limit = columns[i].kept ? kKeptLimit : std::max(w.width, w.need);
    }
    m_columns = std::move(watched);
    m_room = room;
    m_slack = std::max(0, slack);
    m_armed = true;
    m_outgrown = false;
    Update();
}

void GrowthWatch::Arm(const QTableView *view, const Fitted &fitted, const Options &options, int slack)
{
    std::vector<Column> columns(std::min(fitted.needs.size(), fitted.widths.size()));
    for (size_t c = 0; c < columns.size(); ++c) {
        columns[c].font = TextFont(view, int(c), options);
        columns[c].width = fitted.widths[c];
        columns[c].need = fitted.needs[c];
        columns[c].extra = options.padding + (c < options.extra.size() ? options.extra[c] : 0);
        columns[c].kept = options.Kept(int(c));
    }
    Arm(columns, fitted.room, slack);
}

void GrowthWatch::Disarm()
{
    m_armed = false;
    m_outgrown = false;
    m_columns.clear();
    Update();
}

void GrowthWatch::SetWidth(int column, int width)
{
    if (!m_armed || column < 0 || size_t(column) >= m_columns.size())
        return;
    // The user's width stays whatever the column's texts need: none of
    // them brings a fit.
    Watched &w = m_columns[size_t(column)];
    w.width = width;
    w.limit = kKeptLimit;
    Update();
}

void GrowthWatch::Update()
{
    long long used = 0;
    for (const Watched &w : m_columns)
        used += w.width;
    m_watching = m_armed && !m_outgrown && used < m_room;
}

void GrowthWatch::Check(int column, const QString &text)
{
    if (!m_watching || column < 0 || size_t(column) >= m_columns.size() || text.isEmpty())
        return;
    Watched &w = m_columns[size_t(column)];
    const Face &face = m_faces[size_t(w.face)];
    // The sum of the characters' advances (no kerning), in 1/64 pixel.
    long long estimate = 0;
    bool known = true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= kTableSize) {
            known = false;
            break;
        }
        estimate += face.advance[u];
    }
    if (known && estimate <= ((long long)w.limit + m_slack - w.extra) * kUnit)
        return;
    const int need = face.metrics.horizontalAdvance(text) + w.extra;
    if (need <= w.limit)
        return;
    w.outgrownNeed = std::max(w.outgrownNeed, need);
    m_outgrown = true;
    m_watching = false;
}

// ---------------------------------------------------------------- the user's widths

UserResizes::UserResizes(QHeaderView *header, std::function<void(int section, int width)> sized,
                         std::function<void(int section)> handedBack)
    : QObject(header), m_header(header), m_sized(std::move(sized)), m_handedBack(std::move(handedBack))
{
    // The header takes its mouse on its viewport.
    header->viewport()->installEventFilter(this);
    connect(header, &QHeaderView::sectionResized, this, [this](int section, int, int width) {
        if (m_pressed && m_program == 0 && m_sized)
            m_sized(section, width);
    });
    // The view fits a column to its texts as the default delegate draws
    // them; the fit below measures them as the view's own fits do.
    if (auto *view = qobject_cast<QTableView *>(header->parentWidget()))
        disconnect(header, &QHeaderView::sectionHandleDoubleClicked, view, nullptr);
    connect(header, &QHeaderView::sectionHandleDoubleClicked, this, [this](int section) { FitToTexts(section); });
}

Fitted UserResizes::Fit(QTableView *view, const std::vector<int> &bases, const Options &options)
{
    // A column the user sized keeps the least width it had before, the
    // base of a fit that was the program's.
    std::vector<int> least(m_least);
    least.resize(std::max(least.size(), bases.size()), 0);
    for (size_t c = 0; c < bases.size(); ++c)
        if (!options.Kept(int(c)))
            least[c] = bases[c];
    return FitWithLeast(view, bases, options, std::move(least));
}

Fitted UserResizes::FitWithLeast(QTableView *view, const std::vector<int> &bases, const Options &options,
                                 std::vector<int> least)
{
    FollowColumns(view->model());
    m_options = options;
    m_least = std::move(least);
    const ProgramSizing fitting(this);
    return ColumnFit::Fit(view, bases, options);
}

void UserResizes::FollowColumns(QAbstractItemModel *model)
{
    if (model == m_model)
        return;
    for (const QMetaObject::Connection &c : m_modelConnections)
        disconnect(c);
    m_modelConnections.clear();
    m_model = model;
    if (!model)
        return;
    // The least widths stay with their columns as columns come and go (the
    // vehicle table's chooser shows and hides them one by one).
    m_modelConnections = {
        connect(model, &QAbstractItemModel::columnsInserted, this,
                [this](const QModelIndex &parent, int first, int last) {
                    if (!parent.isValid() && first >= 0 && size_t(first) <= m_least.size())
                        m_least.insert(m_least.begin() + first, size_t(last - first + 1), 0);
                }),
        connect(model, &QAbstractItemModel::columnsRemoved, this,
                [this](const QModelIndex &parent, int first, int last) {
                    if (parent.isValid() || first < 0 || size_t(first) >= m_least.size())
                        return;
                    m_least.erase(m_least.begin() + first,
                                  m_least.begin() + long(std::min(m_least.size(), size_t(last) + 1)));
                }),
        connect(model, &QAbstractItemModel::modelReset, this, [this] { m_least.clear(); }),
        connect(model, &QAbstractItemModel::columnsMoved, this, [this] { m_least.clear(); }),
    };
}

void UserResizes::FitToTexts(int section)
{
    auto *view = qobject_cast<QTableView *>(m_header->parentWidget());
    if (!view || section < 0)
        return;
    // The texts whole, also where the room would cut them (the view
    // scrolls), and never below the base the view's fit starts it from; a
    // column without texts (pictures, blanks) keeps its width.
    const int least = size_t(section) < m_least.size() ? m_least[size_t(section)] : 0;
    const int width = std::max(ColumnNeed(view, section, m_options), least);
    m_fittedByClick = true;
    const ProgramSizing fitting(this);
    if (width > 0)
        view->setColumnWidth(section, std::max(width, m_header->minimumSectionSize()));
    if (m_handedBack)
        m_handedBack(section);
}

bool UserResizes::eventFilter(QObject *watched, QEvent *event)
{
    // The header sizes its sections under the left button only.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            m_pressed = true;
        break;
    case QEvent::MouseMove:
        // A release that went elsewhere ends the press at the next move.
        m_pressed = static_cast<QMouseEvent *>(event)->buttons().testFlag(Qt::LeftButton);
        // The second press of a double click on a border started a drag
        // from the width before the fit: it moves nothing.
        if (m_fittedByClick && m_pressed)
            return true;
        m_fittedByClick = false;
        break;
    case QEvent::MouseButtonRelease:
        m_pressed = static_cast<QMouseEvent *>(event)->buttons().testFlag(Qt::LeftButton);
        m_fittedByClick = m_fittedByClick && m_pressed;
        break;
    case QEvent::Hide:
        m_pressed = false;
        m_fittedByClick = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

UserWidths::UserWidths(QHeaderView *header)
    : UserResizes(
          header,
          [this](int section, int width) {
              if (section < 0)
                  return;
              if (size_t(section) >= m_widths.size())
                  m_widths.resize(size_t(section) + 1, 0);
              m_widths[size_t(section)] = width;
          },
          [this](int section) {
              if (section >= 0 && size_t(section) < m_widths.size())
                  m_widths[size_t(section)] = 0;
          })
{
}

Fitted UserWidths::Fit(QTableView *view, std::vector<int> bases, Options options)
{
    const size_t columns = size_t(std::max(0, view->model() ? view->model()->columnCount() : 0));
    // A double click gives a column at least the base the view's fit gives
    // a column the user did not size (a width the user set is no base).
    std::vector<int> least = bases;
    if (bases.size() < columns) {
        const size_t given = bases.size();
        bases.resize(columns);
        least.resize(columns, 0);
        for (size_t c = given; c < columns; ++c) {
            bases[c] = view->columnWidth(int(c));
            least[c] = c < m_widths.size() && m_widths[c] > 0 ? 0 : bases[c];
        }
    }
    options.kept.resize(std::max(options.kept.size(), bases.size()), false);
    for (size_t c = 0; c < bases.size() && c < m_widths.size(); ++c)
        if (m_widths[c] > 0) {
            bases[c] = m_widths[c];
            options.kept[c] = true;
        }
    return FitWithLeast(view, bases, options, std::move(least));
}

} // namespace ColumnFit
