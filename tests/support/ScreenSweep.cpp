#include "tests/support/ScreenSweep.h"

#include "common/WinRegistry.h"
#include "tests/support/CutTexts.h"
#include "tests/support/HeaderDrag.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SavedGeometry.h"
#include "tests/support/SettledWindow.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WithinScreen.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QTreeView>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

namespace ScreenSweep {

namespace {

// A size or rectangle as the findings print it.
template <class Value>
QString Text(const Value &v)
{
    return QString::fromStdString(::testing::PrintToString(v));
}

// A splitter's panes as the findings print them.
QString Sizes(const QList<int> &sizes)
{
    QStringList texts;
    for (const int size : sizes)
        texts << QString::number(size);
    return texts.join(QStringLiteral(", "));
}

// The parts of a compound widget, which Qt places itself: a view's
// viewport, headers and cell widgets, a spin box's or a combo box's edit,
// a tab bar's scroll buttons, a text edit's page.
bool PartOfCompound(const QWidget &widget, const QWidget &window)
{
    for (const QWidget *p = widget.parentWidget(); p && p != &window; p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView *>(p) || qobject_cast<const QAbstractSpinBox *>(p)
            || qobject_cast<const QComboBox *>(p) || qobject_cast<const QTabBar *>(p)
            || qobject_cast<const QAbstractSlider *>(p) || qobject_cast<const QCalendarWidget *>(p)
            || qobject_cast<const QTextEdit *>(p) || qobject_cast<const QPlainTextEdit *>(p)
            || qobject_cast<const QLineEdit *>(p))
            return true;
    return false;
}

// A pane that the user closed by dragging a splitter to its end: it takes
// what is in it along (the splitter moves it out of its sight).
bool InClosedPane(const QWidget &widget, const QWidget &window)
{
    for (const QWidget *w = &widget; w && w != &window; w = w->parentWidget()) {
        const auto *splitter = qobject_cast<const QSplitter *>(w->parentWidget());
        const int pane = splitter ? splitter->indexOf(const_cast<QWidget *>(w)) : -1;
        if (pane >= 0 && splitter->sizes().value(pane) == 0)
            return true;
    }
    return false;
}

// The scroll area whose contents the widget is, or null.
const QScrollArea *ScrolledBy(const QWidget &widget)
{
    const QWidget *viewport = widget.parentWidget();
    const auto *area = viewport ? qobject_cast<const QScrollArea *>(viewport->parentWidget()) : nullptr;
    return area && area->widget() == &widget ? area : nullptr;
}

// The widgets the layout places (those of its inner layouts too).
void LaidOut(const QLayout *layout, QList<QWidget *> &widgets)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *w = item->widget())
            widgets << w;
        else if (const QLayout *inner = item->layout())
            LaidOut(inner, widgets);
    }
}

// The widgets of the window that a check looks at: shown, its own (not a
// window of their own), not parts of a compound widget.
QList<QWidget *> Shown(const QWidget &window)
{
    QList<QWidget *> shown;
    for (QWidget *w : window.findChildren<QWidget *>())
        if (w->window() == &window && w->isVisibleTo(&window) && !PartOfCompound(*w, window))
            shown << w;
    return shown;
}

// The bars the user drags to share a window between two panes: a
// splitter's handles and any widget that shows a splitter's cursor.
QList<QWidget *> SplitterBars(const QWidget &window)
{
    QList<QWidget *> bars;
    for (QWidget *w : Shown(window)) {
        if (!w->testAttribute(Qt::WA_SetCursor))
            continue;
        const Qt::CursorShape shape = w->cursor().shape();
        if (shape == Qt::SplitHCursor || shape == Qt::SplitVCursor)
            bars << w;
    }
    return bars;
}

QString BarName(const QWidget &bar)
{
    if (const auto *splitter = qobject_cast<const QSplitter *>(bar.parentWidget()))
        for (int i = 1; i < splitter->count(); ++i)
            if (splitter->handle(i) == &bar)
                return QStringLiteral("%1's bar %2").arg(WidgetPath(*splitter)).arg(i);
    return WidgetPath(bar);
}

QHeaderView *ColumnsHeader(QAbstractItemView *view)
{
    if (auto *table = qobject_cast<QTableView *>(view))
        return table->horizontalHeader();
    if (auto *tree = qobject_cast<QTreeView *>(view))
        return tree->header();
    return nullptr;
}

// The grids shown in the window with their columns' headers.
QList<QAbstractItemView *> Grids(const QWidget &window)
{
    QList<QAbstractItemView *> grids;
    for (QWidget *w : Shown(window))
        if (auto *view = qobject_cast<QAbstractItemView *>(w))
            if (ColumnsHeader(view) && !InClosedPane(*view, window))
                grids << view;
    return grids;
}

// Waits until no shown widget of the window moves or changes size between
// two looks (up to 3 s): the room a drag gives or takes reaches the nested
// splitters and panels over several rounds of layout requests, which take a
// while in a slow (sanitized) build; the user sees where they end.
void LaidOut(const QWidget &window)
{
    QList<QRect> last;
    int same = 0;
    TestEnv::waitFor(
        [&] {
            QList<QRect> now;
            for (const QWidget *w : Shown(window))
                now << QRect(w->mapTo(&window, QPoint(0, 0)), w->size());
            same = now == last ? same + 1 : 0;
            last = now;
            QTest::qWait(20);
            return same >= 2;
        },
        3000);
}

// Waits as a window opens until it is shown, taken on and framed by the
// window manager in the state it opens in, and still.
void SettledAsOpened(QWidget &window)
{
    (void)QTest::qWaitForWindowExposed(&window, 5000);
    SettledWindow::Settled(window, window.isMaximized());
}

// Whether contents of the window scroll (a window that keeps itself within
// its screen, ScreenFit::Keep, gives what the screen lacks to them).
bool HasScrolledContents(const QWidget &window)
{
    for (const QWidget *w : Shown(window))
        if (ScrolledBy(*w))
            return true;
    return false;
}

// The least size of the window's contents as its layout lays them out.
QSize LayoutLeast(const QWidget &window)
{
    const QLayout *layout = window.layout();
    if (!layout || layout->sizeConstraint() == QLayout::SetNoConstraint
        || layout->sizeConstraint() == QLayout::SetMaximumSize)
        return QSize(0, 0);
    return layout->totalMinimumSize();
}

} // namespace

QString WidgetPath(const QWidget &widget)
{
    QStringList names;
    for (const QWidget *w = &widget; w && !w->isWindow(); w = w->parentWidget()) {
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            names.prepend(w->objectName());
        else if (w == &widget)
            names.prepend(QString::fromLatin1(w->metaObject()->className()));
    }
    return names.join(QLatin1Char('/'));
}

QStringList FrameFindings(const QWidget &window)
{
    QStringList found;
    const QRect area = window.screen()->availableGeometry();
    if (window.isMaximized()) {
        // Maximised, the frame is the window manager's alone (and Qt may
        // still hold the margins of the normal frame): the window's own
        // area counts.
        if (!area.contains(window.geometry()))
            found << QStringLiteral("maximised to %1, outside the work area %2").arg(Text(window.geometry()), Text(area));
    } else {
        found << WithinScreen::FrameOutside(window);
    }
    // The least size the user can give the window, and the one its layout
    // needs: below the layout's the contents are squeezed (cut, drawn over
    // each other), and the user can drag the window down to the first.
    // A window that keeps itself within its screen lets its contents
    // scroll instead.
    const bool scrolls = HasScrolledContents(window);
    const QSize layout = LayoutLeast(window);
    const QSize least = window.minimumSize();
    const QSize most = window.maximumSize();
    if (!scrolls
        && ((least.width() < layout.width() && most.width() > least.width())
            || (least.height() < layout.height() && most.height() > least.height())))
        found << QStringLiteral("least size %1 below its layout's %2").arg(Text(least), Text(layout));
    found << WithinScreen::LeastOutside(window, !scrolls);
    found.removeAll(QString());
    return found;
}

QStringList PanelFindings(const QWidget &window)
{
    QStringList found;
    const QList<QWidget *> shown = Shown(window);
    for (const QWidget *w : shown) {
        if (InClosedPane(*w, window))
            continue;
        const QWidget *parent = w->parentWidget();
        if (const QScrollArea *area = ScrolledBy(*w)) {
            // Contents scroll: every part of them can be brought into view
            // unless the area does not scroll that way.
            const QSize view = area->viewport()->size();
            if (w->width() > view.width() && area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
                found << QStringLiteral("%1 of %2 px in %3, which does not scroll sideways, %4 px wide")
                             .arg(WidgetPath(*w))
                             .arg(w->width())
                             .arg(WidgetPath(*area))
                             .arg(view.width());
            if (w->height() > view.height() && area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
                found << QStringLiteral("%1 of %2 px in %3, which does not scroll down, %4 px high")
                             .arg(WidgetPath(*w))
                             .arg(w->height())
                             .arg(WidgetPath(*area))
                             .arg(view.height());
            continue;
        }
        if (!parent->rect().contains(w->geometry()))
            found << QStringLiteral("%1 at %2 outside %3 of %4")
                         .arg(WidgetPath(*w), Text(w->geometry()), parent == &window ? QStringLiteral("the window")
                                                                                    : WidgetPath(*parent),
                              Text(parent->size()));
    }
    // What a layout places beside each other, each in a room of its own.
    QList<const QWidget *> withLayouts(shown.begin(), shown.end());
    withLayouts << &window;
    for (const QWidget *w : withLayouts) {
        const QLayout *layout = w->layout();
        if (!layout || InClosedPane(*w, window))
            continue;
        QList<QWidget *> placed;
        LaidOut(layout, placed);
        placed.erase(std::remove_if(placed.begin(), placed.end(),
                                    [&](const QWidget *p) { return !p->isVisibleTo(&window) || p->geometry().isEmpty(); }),
                     placed.end());
        for (int i = 0; i < placed.size(); ++i)
            for (int j = i + 1; j < placed.size(); ++j)
                if (placed[i]->geometry().intersects(placed[j]->geometry()))
                    found << QStringLiteral("%1 at %2 over %3 at %4")
                                 .arg(WidgetPath(*placed[j]), Text(placed[j]->geometry()), WidgetPath(*placed[i]),
                                      Text(placed[i]->geometry()));
    }
    return found;
}

QStringList ColumnFindings(const QWidget &window, const std::function<bool(const QString &, int)> &narrowed,
                           const std::function<QString(const QString &, int)> &remark)
{
    QStringList found;
    for (QAbstractItemView *view : Grids(window)) {
        const QString grid = WidgetPath(*view);
        for (const QString &cut : CutTexts::CutAsDrawn(
                 *view, [&](int column) { return narrowed && narrowed(grid, column); },
                 [&](int column) { return remark ? remark(grid, column) : QString(); }))
            found << grid + QStringLiteral(": ") + cut;
    }
    return found;
}

Sweep::Sweep(QString screen, QString placementKey) : m_screen(std::move(screen)), m_placementKey(std::move(placementKey))
{
}

void Sweep::Add(const QString &action, const QStringList &what)
{
    for (const QString &w : what)
        m_findings.push_back({m_window->name, m_screen, action, w});
}

void Sweep::Check(QWidget &window, const QString &action)
{
    m_actions << action;
    QCoreApplication::sendPostedEvents();
    Add(action, FrameFindings(window));
    Add(action, PanelFindings(window));

    QStringList buttons;
    for (const Button &b : m_buttons) {
        QAbstractButton *button = b.button;
        if (!button || InClosedPane(*button, window))
            continue;
        if (!button->isVisibleTo(&window)) {
            buttons << QStringLiteral("%1 no longer shown").arg(b.name);
            continue;
        }
        if (button->isEnabled() != b.enabled)
            buttons << QStringLiteral("%1 %2").arg(b.name, b.enabled ? QStringLiteral("disabled") : QStringLiteral("enabled"));
        const QSize least = button->sizeHint().boundedTo(QSize(8, 8));
        if (button->width() < least.width() || button->height() < least.height())
            buttons << QStringLiteral("%1 squeezed to %2").arg(b.name, Text(button->size()));
        // Whole in every widget round it up to the window; inside contents
        // that scroll, whole in them and their scroll area large enough to
        // show it.
        QRect r = button->rect();
        for (const QWidget *w = button;; w = w->parentWidget()) {
            if (!w->rect().contains(r)) {
                buttons << QStringLiteral("%1 cut by %2: %3 of %4 shown")
                               .arg(b.name, w == &window ? QStringLiteral("the window") : WidgetPath(*w),
                                    Text(w->rect().intersected(r).size()), Text(button->size()));
                break;
            }
            if (w == &window)
                break;
            if (const QScrollArea *area = ScrolledBy(*w)) {
                const QRect viewport = area->viewport()->geometry();
                r = QRect(viewport.topLeft(), button->size().boundedTo(viewport.size().expandedTo(QSize(1, 1))));
                if (viewport.width() < button->width() || viewport.height() < button->height()) {
                    buttons << QStringLiteral("%1 larger than %2's view of %3")
                                   .arg(b.name, WidgetPath(*area), Text(viewport.size()));
                    break;
                }
                w = area;
            }
            r.translate(w->pos());
        }
    }
    Add(action, buttons);
    for (const auto &check : m_checks)
        Add(action, check(window));
    const auto key = [](const QString &grid, int column) { return QStringLiteral("%1/%2").arg(grid).arg(column); };
    Add(action, ColumnFindings(
                    window, [&](const QString &grid, int column) { return m_narrowed.contains(key(grid, column)); },
                    [&](const QString &grid, int column) {
                        return m_doubleClicked.contains(key(grid, column))
                                   ? QStringLiteral(" (its border double-clicked before)")
                                   : QString();
                    }));
}

void Sweep::Opening(QWidget &window, const QString &action, bool everyAction)
{
    SettledAsOpened(window);

    TakeButtons(window);
    Check(window, action);
    if (!m_largerSplits.empty())
        Add(action, SplitFindings(window));
    if (m_window->centredOnScreen && !window.isMaximized() && window.screen()) {
        const QRect area = window.screen()->availableGeometry();
        const QRect frame = WithinScreen::Frame(window);
        const QPoint off = frame.center() - area.center();
        if (frame.width() <= area.width() && frame.height() <= area.height()
            && (std::abs(off.x()) > 2 || std::abs(off.y()) > 2))
            Add(action, {QStringLiteral("frame %1 not centred in the work area %2")
                             .arg(Text(frame), Text(area))});
    }

    const bool maximisable = (window.windowFlags() & Qt::WindowMaximizeButtonHint)
                             && window.minimumSize() != window.maximumSize();
    const QString again = everyAction ? QString() : action + QStringLiteral(", ");
    if (maximisable) {
        SettledWindow::Maximise(window);
        Check(window, again + QStringLiteral("maximised"));
        if (everyAction && m_depth == Depth::Every)
            DragSplitters(window, QStringLiteral(" while maximised"));
        SettledWindow::Restore(window);
        Check(window, again + QStringLiteral("restored"));
    }
    if (everyAction)
        AtItsLeast(window);
    if (everyAction && m_depth == Depth::Every) {
        MinimisedAndRestored(window);
        DragSplitters(window, QString());
        DragColumns(window);
    }
    if (everyAction)
        Arranged(window);
}

void Sweep::TakeButtons(QWidget &window)
{
    m_buttons.clear();
    for (QWidget *w : Shown(window))
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            if (!InClosedPane(*button, window)) {
                const QString text = button->text().remove(QLatin1Char('&'));
                m_buttons.push_back({button,
                                     text.isEmpty() ? WidgetPath(*button) : WidgetPath(*button) + QStringLiteral(" \"%1\"").arg(text),
                                     button->isEnabled()});
            }
}

void Sweep::Arranged(QWidget &window)
{
    // Each arrangement from the window as it opened: its buttons are what
    // the arrangement shows.
    for (const Window::Arrangement &arrangement : m_window->arrangements) {
        const std::function<void()> back = arrangement.arrange(window);
        LaidOut(window);
        TakeButtons(window);
        Check(window, arrangement.name);
        AtItsLeast(window, arrangement.name);
        if (back)
            back();
        LaidOut(window);
        TakeButtons(window);
    }
}

void Sweep::AtItsLeast(QWidget &window, const QString &when)
{
    // As small as the user can drag it: its least size, asked of the window
    // manager (which holds the window to the least size it is told); then
    // back to the size it had.
    const QSize least = window.minimumSize();
    if (window.isMaximized() || least == window.maximumSize())
        return;
    const QSize before = window.size();
    const auto sized = [&](QSize size) {
        if (!SettledWindow::Resize(window, size))
            ADD_FAILURE() << "not still at " << size.width() << "x" << size.height() << ": "
                          << SettledWindow::Disagreement(window).toStdString();
        LaidOut(window);
    };
    sized(least);
    Check(window, when.isEmpty() ? QStringLiteral("at its least size") : when + QStringLiteral(", at its least size"));
    sized(before);
}

void Sweep::MinimisedAndRestored(QWidget &window)
{
    if (!(window.windowFlags() & Qt::WindowMinimizeButtonHint) || window.isMaximized())
        return;
    SettledWindow::Minimise(window);
    SettledWindow::Restore(window);
    LaidOut(window);
    Check(window, QStringLiteral("minimised and restored"));
}

QStringList Sweep::SplitFindings(const QWidget &window) const
{
    // Each pane keeps the share of its splitter's room the larger screen
    // left it, as far as every pane keeps its least size.
    QStringList found;
    for (const QSplitter *splitter : window.findChildren<QSplitter *>()) {
        const auto left = m_largerSplits.find(splitter->objectName());
        if (left == m_largerSplits.end() || !splitter->isVisibleTo(&window) || left->second.size() != splitter->count())
            continue;
        const QList<int> sizes = splitter->sizes();
        QList<int> shown;
        long long room = 0;
        long long shares = 0;
        for (int i = 0; i < splitter->count(); ++i)
            if (!splitter->widget(i)->isHidden() && left->second[i] > 0) {
                shown << i;
                room += sizes[i];
                shares += left->second[i];
            }
        if (shown.size() < 2 || shares <= 0)
            continue;
        // The shares, a pane below its least size held at it and the rest
        // shared among the others. With less room than the larger screen
        // left, the larger panes give up room first: each pane keeps its
        // size up to a level all panes above come down to.
        const bool less = room < shares;
        std::map<int, double> expected;
        std::map<int, bool> held;
        for (bool again = true; again;) {
            again = false;
            double free = double(room);
            double freeShares = 0;
            for (const int i : shown) {
                if (held[i])
                    free -= expected[i];
                else
                    freeShares += left->second[i];
            }
            // The level the free panes' sizes are cut to.
            double level = 0;
            if (less) {
                std::vector<int> free_;
                for (const int i : shown)
                    if (!held[i])
                        free_.push_back(left->second[i]);
                std::sort(free_.begin(), free_.end());
                double below = 0;
                for (size_t k = 0; k < free_.size(); ++k) {
                    const double rest = double(free_.size() - k);
                    level = (free - below) / rest;
                    if (level <= free_[k])
                        break;
                    below += free_[k];
                }
            }
            for (const int i : shown) {
                if (held[i])
                    continue;
                const QSize leastSize = QLayout::closestAcceptableSize(splitter->widget(i), QSize(0, 0));
                const int least = splitter->orientation() == Qt::Horizontal ? leastSize.width() : leastSize.height();
                if (less)
                    expected[i] = std::min(double(left->second[i]), level);
                else
                    expected[i] = freeShares > 0 ? free * left->second[i] / freeShares : 0;
                if (expected[i] < least) {
                    expected[i] = least;
                    held[i] = true;
                    again = true;
                    break;
                }
            }
        }
        QStringList now;
        QStringList wanted;
        bool off = false;
        for (const int i : shown) {
            now << QString::number(sizes[i]);
            wanted << QString::number(qRound(expected[i]));
            off = off || std::abs(sizes[i] - expected[i]) > std::max(4.0, room / 50.0);
        }
        if (off)
            found << QStringLiteral("%1's panes %2 px, not the shares the larger screen left them (%3 px)")
                         .arg(WidgetPath(*splitter), now.join(QStringLiteral(", ")), wanted.join(QStringLiteral(", ")));
    }
    return found;
}

void Sweep::DragSplitters(QWidget &window, const QString &when)
{
    QList<QPointer<QWidget>> bars;
    for (QWidget *bar : SplitterBars(window))
        bars << bar;
    for (const QPointer<QWidget> &bar : bars) {
        for (const int end : {-1, 1}) {
            if (!bar || !bar->isVisibleTo(&window))
                break;
            const bool across = bar->cursor().shape() == Qt::SplitHCursor;
            const QString name = BarName(*bar);
            // Further than any screen is wide.
            const QPoint from = bar->rect().center();
            const QPoint by = across ? QPoint(end * 10000, 0) : QPoint(0, end * 10000);
            QTest::mousePress(bar, Qt::LeftButton, {}, from);
            QTest::mouseMove(bar, from + by / 100);
            QTest::mouseMove(bar, from + by);
            QTest::mouseRelease(bar, Qt::LeftButton, {}, from + by);
            LaidOut(window);
            const QString endName = across ? (end < 0 ? QStringLiteral("left") : QStringLiteral("right"))
                                           : (end < 0 ? QStringLiteral("top") : QStringLiteral("bottom"));
            Check(window, QStringLiteral("%1 dragged to its %2 end%3").arg(name, endName, when));
        }
    }
}

void Sweep::DragColumns(QWidget &window)
{
    QList<QPointer<QAbstractItemView>> grids;
    for (QAbstractItemView *view : Grids(window))
        grids << view;
    for (const QPointer<QAbstractItemView> &view : grids) {
        if (!view)
            continue;
        const QString grid = WidgetPath(*view);
        for (int visual = 0;; ++visual) {
            if (!view || !view->isVisibleTo(&window))
                break;
            QHeaderView *header = ColumnsHeader(view);
            if (!header->isVisible() || visual >= header->count())
                break;
            const int column = header->logicalIndex(visual);
            if (header->isSectionHidden(column) || header->sectionResizeMode(column) != QHeaderView::Interactive
                || (header->stretchLastSection() && visual == header->count() - 1))
                continue;
            // The border in view.
            if (view->model() && view->model()->rowCount() > 0)
                view->scrollTo(view->model()->index(0, column));
            const int edge = header->sectionViewportPosition(column) + header->sectionSize(column) - 1;
            if (edge < 0 || edge >= header->viewport()->width())
                continue;
            const QString caption = view->model() ? view->model()->headerData(column, Qt::Horizontal).toString()
                                                  : QString();
            const QString name = QStringLiteral("%1 column %2 \"%3\"").arg(grid).arg(column).arg(caption);
            const QString key = QStringLiteral("%1/%2").arg(grid).arg(column);
            const int width = header->sectionSize(column);

            HeaderDrag::DragSectionTo(header, column, width + 60);
            Check(window, name + QStringLiteral(" dragged wider"));
            if (!view)
                break;
            HeaderDrag::DragSectionTo(header, column, std::max(header->minimumSectionSize(), width / 2));
            m_narrowed << key;
            Check(window, name + QStringLiteral(" dragged narrower"));
            if (!view)
                break;
            // A double click on the border gives the column its texts' width
            // and hands it back to the program: no longer narrowed.
            HeaderDrag::DoubleClickBorder(header, column);
            m_narrowed.removeAll(key);
            m_doubleClicked << key;
            Check(window, name + QStringLiteral(": border double-clicked"));
        }
    }
}

bool Sweep::StoreLargerScreen(const QStringList &placements)
{
    bool stored = false;
    for (const QString &name : placements) {
        if (name.isEmpty())
            continue;
        const QString value = name + QStringLiteral(".Geometry");
        if (WinRegistry::ReadString(m_placementKey, value, QString()).isEmpty())
            continue;
        // Left by the user at 2400x1300 on a 2560x1440 screen, with its
        // splitters dragged there as here: the room the larger window had
        // went to the pane the user gave the most.
        const QRect larger(80, 60, 2400, 1300);
        const QSize here = TestEnv::SavedNormalGeometry(WinRegistry::ReadString(m_placementKey, value, QString())).size();
        WinRegistry::WriteString(m_placementKey, value, TestEnv::SavedGeometry(3, larger));
        // Each splitter's bar dragged to the middle of the room the larger
        // window gave it: its panes of one size.
        for (const QString &splitter : m_splitters) {
            const QString state = name + QLatin1Char('.') + splitter;
            const QString saved = WinRegistry::ReadString(m_placementKey, state, QString());
            QList<int> sizes = TestEnv::SplitterSizes(saved);
            if (sizes.isEmpty() || !here.isValid())
                continue;
            const auto orientation = m_orientations.find(splitter);
            const QSize grown = larger.size() - here;
            int room = std::max(0, orientation != m_orientations.end() && orientation->second == Qt::Horizontal
                                       ? grown.width()
                                       : grown.height());
            int shown = 0;
            for (const int size : sizes) {
                room += std::max(0, size);
                shown += size > 0 ? 1 : 0;
            }
            for (int &size : sizes)
                size = size > 0 ? room / shown : size;
            WinRegistry::WriteString(m_placementKey, state, TestEnv::SplitterStateWithSizes(saved, sizes));
            m_largerSplits[splitter] = sizes;
        }
        stored = true;
    }
    if (m_window->largerScreen) {
        m_window->largerScreen();
        stored = true;
    }
    return stored;
}

QStringList Sweep::LargerScreenLeft(QStringList placements) const
{
    placements.removeDuplicates();
    QStringList left;
    for (const QString &name : std::as_const(placements)) {
        if (name.isEmpty())
            continue;
        const QString geometry = WinRegistry::ReadString(m_placementKey, name + QStringLiteral(".Geometry"), QString());
        if (geometry.isEmpty())
            continue;
        left << QStringLiteral("%1's size %2%3")
                    .arg(name, Text(TestEnv::SavedNormalGeometry(geometry).size()),
                         TestEnv::SavedMaximised(geometry) ? QStringLiteral(", maximised") : QString());
        for (const QString &splitter : m_splitters) {
            const QList<int> sizes = TestEnv::SplitterSizes(
                WinRegistry::ReadString(m_placementKey, name + QLatin1Char('.') + splitter, QString()));
            if (!sizes.isEmpty())
                left << QStringLiteral("%1's %2 at %3").arg(name, splitter, Sizes(sizes));
        }
    }
    if (m_window->readLargerScreen)
        left << m_window->readLargerScreen();
    return left;
}

namespace {

// Drags the splitter's first bar between two panes shown to that share of
// its length, as the user drags it.
void DragSplitterTo(QSplitter &splitter, double share)
{
    for (int i = 1; i < splitter.count(); ++i) {
        QSplitterHandle *bar = splitter.handle(i);
        if (!bar || bar->isHidden() || splitter.widget(i)->isHidden() || splitter.widget(i - 1)->isHidden())
            continue;
        const bool across = splitter.orientation() == Qt::Horizontal;
        const int length = across ? splitter.width() : splitter.height();
        const int at = across ? bar->x() : bar->y();
        const int by = qRound(length * share) - at;
        const QPoint from = bar->rect().center();
        const QPoint to = from + (across ? QPoint(by, 0) : QPoint(0, by));
        QTest::mousePress(bar, Qt::LeftButton, {}, from);
        QTest::mouseMove(bar, from + (to - from) / 2);
        QTest::mouseMove(bar, to);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
        return;
    }
}

// The splitters of the window a user drags: named, shown, with two panes
// shown.
QList<QSplitter *> DraggedSplitters(const QWidget &window)
{
    QList<QSplitter *> found;
    for (QSplitter *splitter : window.findChildren<QSplitter *>()) {
        if (splitter->objectName().isEmpty() || !splitter->isVisibleTo(&window))
            continue;
        int shown = 0;
        for (int i = 0; i < splitter->count(); ++i)
            shown += splitter->widget(i)->isHidden() ? 0 : 1;
        if (shown >= 2)
            found << splitter;
    }
    return found;
}

} // namespace

Sweep::Left Sweep::LeftAs(const QWidget &window)
{
    Left left;
    left.maximised = window.isMaximized();
    left.size = left.maximised ? window.normalGeometry().size() : window.size();
    left.corner = WithinScreen::Frame(window).topLeft();
    for (const QSplitter *splitter : DraggedSplitters(window))
        left.splits[splitter->objectName()] = splitter->sizes();
    return left;
}

QStringList Sweep::NotAsLeft(const QWidget &window, const Left &left, bool wherePut) const
{
    QStringList found;
    if (window.isMaximized() != left.maximised)
        found << (left.maximised ? QStringLiteral("left maximised, opens at its normal size")
                                 : QStringLiteral("left at its normal size, opens maximised"));
    if (!left.maximised && window.size() != left.size)
        found << QStringLiteral("left at %1, opens at %2").arg(Text(left.size), Text(window.size()));
    const QPoint corner = WithinScreen::Frame(window).topLeft();
    if (!left.maximised && wherePut && (corner - left.corner).manhattanLength() > 2)
        found << QStringLiteral("left with its frame at %1, opens with it at %2").arg(Text(left.corner), Text(corner));
    for (const auto &[name, sizes] : left.splits) {
        const auto *splitter = window.findChild<QSplitter *>(name);
        const QList<int> now = splitter ? splitter->sizes() : QList<int>();
        bool off = now.size() != sizes.size();
        for (int i = 0; !off && i < sizes.size(); ++i)
            off = std::abs(now[i] - sizes[i]) > 1;
        if (off)
            found << QStringLiteral("%1 left with its panes at %2 px, opens with them at %3 px")
                         .arg(name, Sizes(sizes), Sizes(now));
    }
    return found;
}

std::vector<Finding> Sweep::ReopenedAsLeft(const Window &window)
{
    m_window = &window;
    m_findings.clear();
    m_actions.clear();
    const auto settle = [](QWidget &w) {
        SettledAsOpened(w);
        LaidOut(w);
    };
    // The size the user gave it at its normal size, for the check of the
    // maximised one restored.
    QSize normal;
    for (const bool maximised : {false, true}) {
        const QString leaving = maximised ? QStringLiteral("left maximised, its splitters dragged")
                                          : QStringLiteral("left sized, moved and its splitters dragged");
        Left left;
        bool leftSo = false;
        QString placement = window.placement;
        window.open([&](QWidget &w) {
            settle(w);
            if (placement.isEmpty())
                placement = w.objectName();
            const bool sized = w.minimumSize() != w.maximumSize();
            const bool maximisable = sized && (w.windowFlags() & Qt::WindowMaximizeButtonHint);
            if (!sized || (maximised && !maximisable))
                return;
            if (maximised) {
                SettledWindow::Maximise(w);
            } else {
                if (w.isMaximized())
                    SettledWindow::Restore(w);
                // Between its least size and the room its screen has, and
                // off the corner of its screen's work area.
                const QRect area = w.screen()->availableGeometry();
                const QSize frame = WithinScreen::Frame(w).size() - w.size();
                const QSize room = (area.size() - frame).boundedTo(w.maximumSize());
                const QSize least = w.minimumSize();
                QSize size = least + (room - least) * 2 / 3;
                if (size == w.size())
                    size = least + (room - least) / 2;
                if (!SettledWindow::Resize(w, size))
                    ADD_FAILURE() << "not still at " << size.width() << "x" << size.height() << ": "
                                  << SettledWindow::Disagreement(w).toStdString();
                const QSize spare = area.size() - WithinScreen::Frame(w).size();
                if (!SettledWindow::Move(w, area.topLeft() + QPoint(spare.width() / 3, spare.height() / 3)))
                    ADD_FAILURE() << "not still where moved: " << SettledWindow::Disagreement(w).toStdString();
                LaidOut(w);
                normal = w.size();
            }
            for (QSplitter *splitter : DraggedSplitters(w)) {
                DragSplitterTo(*splitter, maximised ? 2.0 / 3 : 1.0 / 3);
                LaidOut(w);
            }
            left = LeftAs(w);
            leftSo = true;
        });
        // Kept once it is closed, or none.
        if (placement.isEmpty()
            || WinRegistry::ReadString(m_placementKey, placement + QStringLiteral(".Geometry"), QString()).isEmpty())
            break;
        if (!leftSo)
            continue;
        m_actions << leaving;
        window.open([&](QWidget &w) {
            settle(w);
            // A window its code centres at every opening (on the screen,
            // or on the window it comes from) is centred there, not where
            // it was left.
            const bool centred =
                window.centredOnScreen || w.property("ScreenFit.centredAsItOpens").toBool();
            Add(leaving + QStringLiteral(", opened again"), NotAsLeft(w, left, !centred));
            if (maximised && normal.isValid() && w.isMaximized()) {
                SettledWindow::Restore(w);
                LaidOut(w);
                if (w.size() != normal)
                    Add(leaving + QStringLiteral(", opened again and restored"),
                        {QStringLiteral("sized %1 by the user, restored to %2").arg(Text(normal), Text(w.size()))});
            }
        });
    }
    return m_findings;
}

std::vector<Finding> Sweep::Run(const Window &window, Depth depth)
{
    m_window = &window;
    m_depth = depth;
    m_findings.clear();
    m_actions.clear();
    m_narrowed.clear();
    m_doubleClicked.clear();
    m_splitters.clear();
    m_orientations.clear();
    m_largerSplits.clear();
    QStringList placements{window.placement};
    const auto opened = [&](const QString &action, bool everyAction) {
        bool up = false;
        window.open([&](QWidget &w) {
            up = true;
            placements << w.objectName();
            for (const QSplitter *splitter : w.findChildren<QSplitter *>())
                if (!splitter->objectName().isEmpty() && !m_splitters.contains(splitter->objectName())) {
                    m_splitters << splitter->objectName();
                    m_orientations[splitter->objectName()] = splitter->orientation();
                }
            Opening(w, action, everyAction);
        });
        if (!up)
            Add(action, {QStringLiteral("did not open")});
        return up;
    };
    if (!opened(QStringLiteral("opened"), true) || depth == Depth::Least)
        return m_findings;
    opened(QStringLiteral("closed and opened again"), false);
    placements.removeDuplicates();
    if (StoreLargerScreen(placements)) {
        // Closed with no size or split of the user's changed here: what the
        // larger screen left is the user's still, and this screen's cuts of
        // it are not written over it.
        const QStringList left = LargerScreenLeft(placements);
        const QString action = QStringLiteral("opened after a 2560x1440 screen");
        if (opened(action, false)) {
            const QStringList now = LargerScreenLeft(placements);
            for (qsizetype i = 0; i < left.size(); ++i)
                if (now.value(i) != left[i])
                    Add(action + QStringLiteral(", closed"),
                        {QStringLiteral("%1 written back as %2").arg(left[i], now.value(i))});
        }
    }
    return m_findings;
}

} // namespace ScreenSweep
