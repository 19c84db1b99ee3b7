/*
 * Finds texts in a window that do not fit the room they are given, and reports each as a line of
 * text; an empty list means every text fits. Labels, buttons, group boxes and table widgets are
 * checked by measuring: font metrics against widths, in Find. Item views are checked by drawing:
 * CutAsDrawn renders a view's viewport and header through a paint engine that only records texts,
 * then matches each text to its cell. CutCells paints each cell into an image wider than its
 * column and looks for ink past the column's edge. FindOnEveryPage repeats Find for each tab page
 * and then restores the shown page, and FindInEveryDialog runs it for each dialog it creates.
 */
#include "tests/support/CutTexts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QAbstractItemDelegate>
#include <QAbstractItemModel>
#include <QTabWidget>
#include <QTest>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace CutTexts {

namespace {

// The widest line of a caption, its mnemonic marks left out.
int TextWidth(const QFontMetrics &fm, QString text)
{
    // "&&" is parked as a control character so that removing the single mnemonic marks keeps the
    // literal ampersand: "Save && &Quit" becomes "Save & Quit".
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    int widest = 0;
    // Each line is measured on its own, so a caption of several lines needs only the advance of
    // its longest line.
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, fm.horizontalAdvance(line));
    return widest;
}

QString Name(const QWidget &w)
{
    return w.objectName().isEmpty() ? QString::fromLatin1(w.metaObject()->className()) : w.objectName();
}

QString Finding(const QWidget &w, const QString &text, int needed, int given)
{
    return QStringLiteral("%1 \"%2\": needs %3 px, has %4").arg(Name(w), text).arg(needed).arg(given);
}

void CheckLabel(const QLabel &label, QStringList &found)
{
    // A word-wrapped label can break its text to fit, so it is skipped; an empty text has nothing
    // to cut.
    if (label.wordWrap() || label.text().isEmpty())
        return;
    QString text = label.text();
    // Rich text is measured as the plain text it shows, so tags and entities add no width;
    // AutoText is judged by the same Qt::mightBeRichText test that QLabel uses.
    if (label.textFormat() == Qt::RichText || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument doc;
        doc.setHtml(text);
        text = doc.toPlainText();
    }
    // The room is the contents width less the margin on both sides, less the indent once when it
    // is positive: contents 120, margin 2 and indent 4 give 112.
    int given = label.contentsRect().width() - 2 * label.margin();
    if (label.indent() > 0)
        given -= label.indent();
    const int needed = TextWidth(label.fontMetrics(), text);
    if (needed > given)
        found << Finding(label, text, needed, given);
}

// The width a push button gives its label: what the style draws it in, the
// button's frame (and a default button's indicator) left out.
int PushButtonContentsWidth(const QAbstractButton &button)
{
    // The option is filled as the button would paint it, so the style's contents rect also
    // accounts for flat, auto-default and default buttons.
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    if (const auto *push = qobject_cast<const QPushButton *>(&button)) {
        if (push->isFlat())
            option.features |= QStyleOptionButton::Flat;
        if (push->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        if (push->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
    }
    return button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button).width();
}

void CheckButton(const QAbstractButton &button, QStringList &found)
{
    if (button.text().isEmpty())
        return;
    const QStyle *style = button.style();
    // Check and radio buttons add their indicator and its spacing, and are compared against the
    // whole widget width. Other buttons add their icon and are compared against the style's
    // contents rect.
    int needed = TextWidth(button.fontMetrics(), button.text());
    int given = button.width();
    if (qobject_cast<const QCheckBox *>(&button))
        needed += style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &button)
                  + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, &button);
    else if (qobject_cast<const QRadioButton *>(&button))
        needed += style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, &button)
                  + style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, &button);
    else {
        // The 4 px is a fixed allowance for the gap between the icon and the text.
        needed += button.icon().isNull() ? 0 : button.iconSize().width() + 4;
        given = PushButtonContentsWidth(button);
    }
    if (needed > given)
        found << Finding(button, button.text(), needed, given);
}

void CheckGroupBox(const QGroupBox &box, QStringList &found)
{
    if (box.title().isEmpty())
        return;
    // The title sits inside the frame, a few pixels from either edge.
    const int needed = TextWidth(box.fontMetrics(), box.title()) + 16;
    // The title is compared against the whole box width, not its contents rect.
    if (needed > box.width())
        found << Finding(box, box.title(), needed, box.width());
}

void CheckTable(const QTableView &table, QStringList &found)
{
    const QHeaderView *header = table.horizontalHeader();
    const QAbstractItemModel *model = table.model();
    if (!model)
        return;
    // The header margin is counted on both sides, plus 4 px. A margin of 4 gives 12 px.
    const int margin = 2 * table.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 4;
    for (int c = 0; c < model->columnCount(); ++c) {
        // A column is skipped when either the view or its header hides it.
        if (table.isColumnHidden(c) || header->isSectionHidden(c))
            continue;
        const int given = header->sectionSize(c);
        if (header->isVisible()) {
            const QString caption = model->headerData(c, Qt::Horizontal).toString();
            const int needed = TextWidth(header->fontMetrics(), caption) + margin;
            // An empty caption is never reported, however narrow its section.
            if (!caption.isEmpty() && needed > given)
                found << Finding(*header, caption, needed, given) + QStringLiteral(" (column %1)").arg(c);
        }
        // The cells' texts (the grids whose first rows carry the captions).
        for (int r = 0; r < model->rowCount(); ++r) {
            if (table.isRowHidden(r))
                continue;
            const QString text = model->data(model->index(r, c)).toString();
            // Cells are measured in the table's own font, with a fixed 6 px allowance and no icon
            // or padding of the delegate. Every row of the model is checked, visible or scrolled
            // away, unless it is hidden.
            const int needed = TextWidth(table.fontMetrics(), text) + 6;
            if (!text.isEmpty() && needed > given)
                found << Finding(table, text, needed, given) + QStringLiteral(" (row %1, column %2)").arg(r).arg(c);
        }
    }
}

// A text as a widget drew it: what, where (in the widget's pixels) and in
// which font.
struct DrawnText
{
    QString text;
    QRectF rect;
    QFont font;
};

// A paint engine that draws nothing and keeps every text drawn through it,
// in device pixels. It takes every feature, so the painter hands it the
// texts as they are given, with its transformation beside them.
class TextRecordingEngine final : public QPaintEngine
{
public:
    // The engine only holds a reference to the vector; the device that owns the vector outlives
    // it.
    explicit TextRecordingEngine(std::vector<DrawnText> &texts) : QPaintEngine(AllFeatures), m_texts(texts) {}

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    // Only the transformation is followed, because drawTextItem needs nothing else to place a text
    // in device pixels.
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & DirtyTransform)
            m_transform = state.transform();
    }
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        // The item comes at its baseline, so the box runs from one ascent above it to one descent
        // below it, across the item's advance.
        const QRectF at(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        m_texts.push_back({item.text(), m_transform.mapRect(at), item.font()});
    }
    // Every other drawing call is dropped, so nothing but text is recorded.
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
    void drawRects(const QRectF *, int) override {}
    void drawRects(const QRect *, int) override {}
    void drawLines(const QLineF *, int) override {}
    void drawLines(const QLine *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawEllipse(const QRect &) override {}
    void drawPoints(const QPointF *, int) override {}
    void drawPoints(const QPoint *, int) override {}
    Type type() const override { return User; }

private:
    std::vector<DrawnText> &m_texts;
    QTransform m_transform;
};

// A device of a widget's size and resolution that keeps the texts drawn on
// it (TextRecordingEngine).
class TextRecordingDevice final : public QPaintDevice
{
public:
    explicit TextRecordingDevice(const QWidget &like)
        : m_size(like.size()), m_dpiX(like.logicalDpiX()), m_dpiY(like.logicalDpiY()), m_engine(m_texts)
    {
    }
    // paintEngine() is const, hence the mutable engine.
    QPaintEngine *paintEngine() const override { return &m_engine; }
    const std::vector<DrawnText> &Texts() const { return m_texts; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        // Millimetres follow from the pixels and the dpi: 254 px at 96 dpi gives 254*254/960, that
        // is 67 mm in integers.
        case PdmWidthMM: return m_size.width() * 254 / (10 * m_dpiX);
        case PdmHeightMM: return m_size.height() * 254 / (10 * m_dpiY);
        case PdmNumColors: return std::numeric_limits<int>::max();
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmPhysicalDpiX: return m_dpiX;
        case PdmDpiY:
        case PdmPhysicalDpiY: return m_dpiY;
        // A ratio of 1 makes render() draw in the widget's logical pixels, the same pixels as
        // visualRect and the section positions.
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return QPaintDevice::metric(m);
        }
    }

private:
    QSize m_size;
    int m_dpiX;
    int m_dpiY;
    std::vector<DrawnText> m_texts;
    // m_engine is declared after m_texts, so the vector already exists when the engine binds its
    // reference to it.
    mutable TextRecordingEngine m_engine;
};

// The texts the widget draws as it is now, in its own pixels.
std::vector<DrawnText> TextsDrawnBy(QWidget *widget)
{
    TextRecordingDevice device(*widget);
    // Only DrawChildren is passed, without the window background, so the widget and its children
    // draw their own content in the widget's coordinates.
    widget->render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
    // The texts are copied out because the device and its vector end with this function.
    return device.Texts();
}

// The character that elided texts end with.
const QChar kEllipsis(0x2026);

// How a drawn text sits in its cell (x and width of the cell, in the same
// pixels as the text): by how many pixels it runs past either edge or what
// its whole text lacks where it was shortened with "…", and how much of the
// cell it takes (its padding before it counted twice, for the room after).
struct InCell
{
    int lacks = 0;  // > 0: cut
    int takes = 0;
};

// Positions are taken relative to the cell. For an elided single-line text, the right edge is
// pushed to where the whole text would end: drawn at left 4 in a 100 px cell, with a whole advance
// of 130, right becomes 134 and lacks is 34.
InCell Placed(const DrawnText &d, int cellX, int cellWidth, const QString &whole)
{
    const double left = d.rect.left() - cellX;
    double right = d.rect.right() - cellX;
    if (d.text.contains(kEllipsis) && !whole.contains(kEllipsis) && !whole.contains(QLatin1Char('\n')))
        right = std::max(right, left + QFontMetricsF(d.font).horizontalAdvance(whole));
    InCell in;
    // Half a pixel of the last glyph's advance is no cut.
    if (right > cellWidth + 0.5)
        in.lacks = int(std::ceil(right - cellWidth));
    // A text that starts before the cell counts its overrun on the left too, and the larger
    // overrun wins: left -2 gives at least 2.
    if (left < -0.5)
        in.lacks = std::max(in.lacks, int(std::ceil(-left)));
    // The padding before the text, up to 8 px, is added again for the room after it: right 60 and
    // left 4 take 64.
    in.takes = int(std::ceil(right + std::clamp(left, 0.0, 8.0)));
    return in;
}

QString ViewName(const QWidget &view)
{
    return view.objectName().isEmpty() ? QString::fromLatin1(view.metaObject()->className()) : view.objectName();
}

} // namespace

// Only table and tree views have a header to measure against; any other view, or an empty
// viewport, gives no findings. A column for which narrowed returns true is left unreported, and
// remark adds text to each line.
QStringList CutAsDrawn(const QAbstractItemView &view, const std::function<bool(int column)> &narrowed,
                       const std::function<QString(int column)> &remark)
{
    QStringList found;
    const QAbstractItemModel *model = view.model();
    QHeaderView *header = nullptr;
    if (const auto *table = qobject_cast<const QTableView *>(&view))
        header = table->horizontalHeader();
    else if (const auto *tree = qobject_cast<const QTreeView *>(&view))
        header = tree->header();
    QWidget *viewport = view.viewport();
    if (!model || !header || viewport->width() <= 0 || viewport->height() <= 0)
        return found;

    struct Cut
    {
        int column;
        QString text;
        int lacks;
        int given;
        bool caption;
    };
    std::vector<Cut> cuts;
    // operator[] starts a column at 0, so a column with no text takes nothing.
    std::map<int, int> takes; // per column: the most a text of it takes
    // Every text counts toward its column's takes, but only a text that lacks pixels becomes a
    // cut. A cell with no display text reports the drawn text instead.
    const auto note = [&](int column, const DrawnText &d, int cellX, int cellWidth, const QString &whole, bool caption) {
        const InCell in = Placed(d, cellX, cellWidth, whole);
        takes[column] = std::max(takes[column], in.takes);
        if (in.lacks > 0)
            cuts.push_back({column, whole.isEmpty() ? d.text : whole, in.lacks, cellWidth, caption});
    };
    // The cell of a text: the one its start is in, unless only the one its
    // end is in holds that text (a text drawn to the right of its anchor).
    for (const DrawnText &d : TextsDrawnBy(viewport)) {
        const int y = int(d.rect.center().y());
        // The probes sit one pixel inside either edge of the text's box, so a box that touches a
        // cell border is not taken for its neighbour.
        QModelIndex index = view.indexAt(QPoint(int(std::floor(d.rect.left())) + 1, y));
        const QModelIndex atEnd = view.indexAt(QPoint(int(std::ceil(d.rect.right())) - 1, y));
        const QString drawn = QString(d.text).remove(kEllipsis);
        // The end's cell is taken only when the start's cell does not hold the drawn text
        // (ellipsis removed) and the end's cell does.
        if (!index.isValid() || (atEnd.isValid() && atEnd != index && !index.data().toString().contains(drawn)
                                 && atEnd.data().toString().contains(drawn)))
            index = atEnd;
        if (!index.isValid())
            continue;
        const QRect cell = view.visualRect(index);
        // The cell's display text is what the drawn text is compared with when it has been elided.
        note(index.column(), d, cell.x(), cell.width(), index.data().toString(), false);
    }
    if (header->isVisible()) {
        const auto caption = [&](int column) { return model->headerData(column, Qt::Horizontal).toString(); };
        for (const DrawnText &d : TextsDrawnBy(header->viewport())) {
            // A caption is drawn in the middle of its section: one that
            // overruns it may start or end in a neighbour's.
            const QString drawn = QString(d.text).remove(kEllipsis);
            const int atStart = header->logicalIndexAt(int(std::floor(d.rect.left())) + 1);
            const int atMiddle = header->logicalIndexAt(int(d.rect.center().x()));
            const int atEnd = header->logicalIndexAt(int(std::ceil(d.rect.right())) - 1);
            // The middle section is tried first, then the start's, then the end's. The first whose
            // caption contains the drawn text wins; if none does, the middle one is kept, and -1
            // means no section.
            int column = atMiddle;
            for (const int candidate : {atMiddle, atStart, atEnd})
                if (candidate >= 0 && caption(candidate).contains(drawn)) {
                    column = candidate;
                    break;
                }
            if (column < 0)
                continue;
            // sectionViewportPosition gives the section's x in header viewport pixels, the same
            // pixels the header's texts were recorded in.
            note(column, d, header->sectionViewportPosition(column), header->sectionSize(column), caption(column),
                 true);
        }
    }

    // The room the columns leave: what the viewport has beside them, and
    // what a last section that stretches into it does not need itself.
    int free = std::max(0, viewport->width() - header->length());
    // Walking the visual order from the end finds the last section not hidden; logicalIndex maps
    // it back to a column.
    if (header->stretchLastSection()) {
        for (int v = header->count() - 1; v >= 0; --v) {
            const int last = header->logicalIndex(v);
            if (header->isSectionHidden(last))
                continue;
            // Viewport 500 and header length 480 leave 20. A stretched last section of 150 whose
            // widest text takes 90, with a minimum of 30, adds 60 more, for 80.
            free += std::max(0, header->sectionSize(last) - std::max(takes[last], header->minimumSectionSize()));
            break;
        }
    }
    for (const Cut &c : cuts) {
        // A cut is reported only when the free room would cover what it lacks.
        if (c.lacks > free || (narrowed && narrowed(c.column)))
            continue;
        const QString caption = model->headerData(c.column, Qt::Horizontal).toString();
        found << QStringLiteral("%1 column %2 \"%3\": %4\"%5\" lacks %6 px of a width of %7 (%8 px free)%9")
                     .arg(ViewName(view))
                     .arg(c.column)
                     .arg(caption, c.caption ? QStringLiteral("caption ") : QString(), c.text)
                     .arg(c.lacks)
                     .arg(c.given)
                     .arg(free)
                     .arg(remark ? remark(c.column) : QString());
    }
    // The same text cut in several rows gives the same line, so it is kept once.
    found.removeDuplicates();
    return found;
}

QStringList Find(const QWidget &window)
{
    QStringList found;
    for (const QWidget *w : window.findChildren<QWidget *>()) {
        // Widgets of child windows are skipped; they are checked when their own window is.
        if (!w->isVisibleTo(&window) || w->window() != &window)
            continue;
        if (const auto *label = qobject_cast<const QLabel *>(w))
            CheckLabel(*label, found);
        else if (const auto *button = qobject_cast<const QAbstractButton *>(w)) {
            // Buttons inside a view or a spin box are parts of it, not captions.
            if (!qobject_cast<const QAbstractItemView *>(w->parentWidget()) && !qobject_cast<const QToolButton *>(w))
                CheckButton(*button, found);
        } else if (const auto *box = qobject_cast<const QGroupBox *>(w))
            CheckGroupBox(*box, found);
        else if (const auto *table = qobject_cast<const QTableView *>(w)) {
            // Of the table views, only a QTableWidget is measured this way.
            if (qobject_cast<const QTableWidget *>(w))
                CheckTable(*table, found);
        }
    }
    return found;
}

QStringList CutCells(const QTableView &table, int column, int rows)
{
    QStringList found;
    const QAbstractItemModel *model = table.model();
    if (!model || table.isColumnHidden(column))
        return found;
    const QHeaderView *header = table.horizontalHeader();
    if (header->isVisible()) {
        const QString caption = model->headerData(column, Qt::Horizontal).toString();
        QFont font = header->font();
        // A font set per heading in the model takes precedence over the header's font.
        const QVariant own = model->headerData(column, Qt::Horizontal, Qt::FontRole);
        // The header's painter takes what the heading's font does not set
        // from the header's.
        if (own.canConvert<QFont>())
            font = own.value<QFont>().resolve(header->font());
        // With highlightSections the caption is measured bold.
        if (header->highlightSections())
            font.setBold(true);
        const int needed = QFontMetrics(font).horizontalAdvance(caption)
                         + 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        if (!caption.isEmpty() && needed > header->sectionSize(column))
            found << QStringLiteral("heading \"%1\": needs %2 px, has %3").arg(caption).arg(needed).arg(header->sectionSize(column));
    }
    // The cell as the view hands it to its delegate: the column's width less
    // the grid line.
    const int grid = table.showGrid() ? 1 : 0;
    const int width = table.columnWidth(column) - grid;
    // The image reaches 800 px past the column, so ink beyond the column's edge lands in it. A
    // text that runs further is measured only up to the image's edge.
    constexpr int kBeyond = 800;
    const QItemSelectionModel *selection = table.selectionModel();
    for (int r = 0; r < std::min(rows, model->rowCount()); ++r) {
        const QModelIndex index = model->index(r, column);
        const QString text = index.data(Qt::DisplayRole).toString();
        if (table.isRowHidden(r) || text.isEmpty())
            continue;
        // At least one pixel high, so a row of zero height still gives a valid image.
        QImage cell(width + kBeyond, std::max(1, table.rowHeight(r) - grid), QImage::Format_RGB32);
        cell.fill(table.palette().color(QPalette::Base));
        QStyleOptionViewItem option;
        option.initFrom(&table);
        option.rect = cell.rect();
        option.font = table.font();
        option.fontMetrics = QFontMetrics(option.font);
        option.widget = &table;
        option.decorationSize = table.iconSize();
        option.textElideMode = table.textElideMode();
        // The focus frame is taken away so it is not counted as ink. A selected cell is painted
        // selected, in the colours it shows.
        option.state &= ~QStyle::State_HasFocus;
        if (selection && selection->isSelected(index))
            option.state |= QStyle::State_Selected;
        {
            // The painter is scoped so that painting ends before any pixel is read.
            QPainter painter(&cell);
            table.itemDelegateForIndex(index)->paint(&painter, option, index);
        }
        // Ink past the column's cell: a pixel other than the row's background
        // far right, where nothing but the background is drawn.
        int reach = -1;
        // Each pixel row is searched leftward from the far right down to the column's edge,
        // stopping at the furthest ink found so far, so reach ends as the rightmost ink over all
        // rows. Ink up to x 112 in a 100 px column reports "runs to 113 px, has 100".
        for (int y = 0; y < cell.height(); ++y) {
            const QRgb background = cell.pixel(cell.width() - 1, y);
            for (int x = cell.width() - 2; x > reach && x >= width; --x)
                if (cell.pixel(x, y) != background) {
                    reach = x;
                    break;
                }
        }
        if (reach >= width)
            found << QStringLiteral("row %1 \"%2\": runs to %3 px, has %4").arg(r).arg(text).arg(reach + 1).arg(width);
    }
    return found;
}

QStringList FindOnEveryPage(QWidget &window)
{
    // Findings from the pages shown now come first and carry no tab's name.
    QStringList found = Find(window);
    for (QTabWidget *tabs : window.findChildren<QTabWidget *>()) {
        if (!tabs->isVisibleTo(&window) || tabs->window() != &window)
            continue;
        const int shown = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            // The page already shown was checked above, and pages whose tab is hidden are skipped.
            if (i == shown || !tabs->isTabVisible(i))
                continue;
            tabs->setCurrentIndex(i);
            // The page's layouts as the shown page has them.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            // A finding that is already listed, bare or under this tab's name, is not added again;
            // a new one is prefixed with the tab's text.
            for (const QString &finding : Find(window)) {
                const QString named = QStringLiteral("[%1] %2").arg(tabs->tabText(i), finding);
                if (!found.contains(finding) && !found.contains(named))
                    found << named;
            }
        }
        // The page shown before is restored, so later checks and screenshots see the window as it
        // was.
        tabs->setCurrentIndex(shown);
    }
    return found;
}

QString CutTitle(const QWidget &window)
{
    // The application's display name is appended after an em dash unless the title already ends
    // with it; with no title of its own, the name stands alone.
    QString shown = window.windowTitle();
    const QString name = QGuiApplication::applicationDisplayName();
    if (!name.isEmpty() && !shown.endsWith(name))
        shown += (shown.isEmpty() ? QString() : QStringLiteral(" \u2014 ")) + name;
    if (shown.isEmpty())
        return QString();
    const QFontMetrics title(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    const int bar = std::max(window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window), title.height());
    // Four title-bar heights are left for the bar's other contents: a 300 px text and a 30 px bar
    // need 420, so a 400 px window is reported.
    const int needed = title.horizontalAdvance(shown) + 4 * bar;
    if (needed <= window.width())
        return QString();
    return QStringLiteral("title \"%1\": needs %2 px, has %3").arg(shown).arg(needed).arg(window.width());
}

void SaveShot(QWidget &window, const QString &name)
{
    const QString folder = qEnvironmentVariable("ORVEL_FORM_SHOTS");
    // Screenshots are saved only when the environment variable names a folder; the folder is
    // created when missing, and each shot is a PNG named by name.
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

QStringList FindInEveryDialog(const std::vector<Dialog> &dialogs, const char *language)
{
    QStringList found;
    for (const Dialog &d : dialogs) {
        // Each dialog is created fresh and destroyed at the end of its pass.
        const std::unique_ptr<QWidget> window = d.create();
        window->show();
        // Texts are checked only once the window is exposed. A dialog that is never exposed gives
        // a single finding, and its checks and screenshot are skipped.
        if (!QTest::qWaitForWindowExposed(window.get())) {
            found << QStringLiteral("%1: not shown").arg(QLatin1String(d.name));
            continue;
        }
        for (const QString &finding : FindOnEveryPage(*window))
            found << QStringLiteral("%1: %2").arg(QLatin1String(d.name), finding);
        // The shot is named after the dialog and the language, so each language's shots are kept
        // apart.
        SaveShot(*window, QStringLiteral("texts-%1-%2").arg(QLatin1String(d.name), QLatin1String(language)));
        window->hide();
    }
    return found;
}

} // namespace CutTexts
