#include "offline/HistoryCharts.h"

#include "common/TextUtil.h"
#include "common/Translator.h"
#include "common/WinRegistry.h"
#include "offline/AlarmInterbaseDatabase.h"

#include <qcustomplot.h>

#include <QFontMetrics>
#include <QLocale>
#include <QMouseEvent>
#include <QMap>
#include <QPrinter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace HistoryCharts {

namespace {

// The plot of a chart page, drawn only where it has an area. QCustomPlot
// replots at every resize, also to no size at all (a page laid out while its
// panel has no height yet, or none left), and a replot into a paint buffer of
// no size draws nothing and warns of an inactive painter for each layer. A
// plot without an area keeps what it drew; its next resize to an area
// replots it, and the replots asked for meanwhile (replotLater) wait for
// that.
class ChartPlot : public QCustomPlot
{
public:
    using QCustomPlot::QCustomPlot;

    // A replot once the present events are handled, as QCustomPlot's queued
    // replot, where the plot has an area then.
    void replotLater()
    {
        if (m_replotPending)
            return;
        m_replotPending = true;
        QTimer::singleShot(0, this, [this] {
            m_replotPending = false;
            if (!size().isEmpty())
                replot();
        });
    }

    // The least height of any chart, its axes' texts whole (set once, as
    // the chart is made); a Gantt chart's rows may ask for more.
    int leastHeight = 0;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        if (!event->size().isEmpty())
            QCustomPlot::resizeEvent(event);
    }

private:
    bool m_replotPending = false;
};

void replotLater(QCustomPlot *plot)
{
    static_cast<ChartPlot *>(plot)->replotLater();
}

// The pixels an axis spans: the plot's own size (current even on the first
// drawing of a page just shown) less the axis rect's margins of the replot
// before; 0 before any.
int AxisPixels(QCPAxis *axis)
{
    QCPAxisRect *rect = axis ? axis->axisRect() : nullptr;
    if (!rect)
        return 0;
    const QRect viewport = axis->parentPlot()->viewport();
    const QMargins margins = rect->margins();
    return axis->orientation() == Qt::Horizontal ? viewport.width() - margins.left() - margins.right()
                                                 : viewport.height() - margins.top() - margins.bottom();
}

// The least step of ticks whose labels, extent pixels long along the axis,
// stand clear of each other; 0 where the axis has no pixels yet.
double LeastStep(QCPAxis *axis, const QCPRange &range, int extent)
{
    const int pixels = AxisPixels(axis);
    return pixels > 0 ? extent * range.size() / pixels : 0;
}

// The extent of a tick label along its axis, and the room between two:
// two characters beside each other, a pixel over each other.
int LabelExtent(QCPAxis *axis, const QString &label)
{
    const QFontMetrics fm(axis->tickLabelFont());
    if (axis->orientation() == Qt::Vertical)
        return fm.height() * int(label.count(QLatin1Char('\n')) + 1) + 2;
    int widest = 0;
    for (const QString &line : label.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest + 2 * fm.horizontalAdvance(QLatin1Char('0'));
}

// The ticks whose labels (extent pixels along the axis, centred on the
// tick) stand whole inside the chart: a label at an end of a short margin
// would run off the chart's edge.
template <typename Extent>
QVector<double> WholeLabels(QCPAxis *axis, const QVector<double> &ticks, const QCPRange &range, Extent extent)
{
    const int pixels = AxisPixels(axis);
    if (pixels <= 0 || range.size() <= 0)
        return ticks;
    const QRect viewport = axis->parentPlot()->viewport();
    const QMargins margins = axis->axisRect()->margins();
    const bool across = axis->orientation() == Qt::Horizontal;
    const int length = across ? viewport.width() : viewport.height();
    const double perUnit = pixels / range.size();
    QVector<double> whole;
    for (const double tick : ticks) {
        const double at = across ? margins.left() + (tick - range.lower) * perUnit
                                 : margins.top() + (range.upper - tick) * perUnit;
        const double half = extent(tick) / 2.0;
        if (at - half >= 0 && at + half <= length)
            whole.append(tick);
    }
    return whole;
}

// Ticks of plain numbers (the value axes, the sample numbers): the
// library's choice where their labels stand clear of each other, else the
// next clean step that gives them room (a low chart shows fewer numbers,
// not numbers drawn over each other).
class NumberTicker : public QCPAxisTicker
{
public:
    explicit NumberTicker(QCPAxis *axis) : m_axis(axis) {}

protected:
    double getTickStep(const QCPRange &range) override
    {
        const double step = QCPAxisTicker::getTickStep(range);
        const QString widest = m_axis->numberFormat().startsWith(QLatin1Char('f'))
                                   ? QString::number(std::max(std::abs(range.lower), std::abs(range.upper)), 'f', 0)
                                   : QString::number(std::max(std::abs(range.lower), std::abs(range.upper)), 'g', 4);
        const double least = LeastStep(m_axis, range, LabelExtent(m_axis, QLatin1Char('-') + widest));
        if (least <= step)
            return step;
        double magnitude = 1;
        const double mantissa = getMantissa(least, &magnitude);
        for (const double m : {1.0, 2.0, 2.5, 5.0})
            if (m >= mantissa)
                return m * magnitude;
        return 10 * magnitude;
    }
    QVector<double> createTickVector(double tickStep, const QCPRange &range) override
    {
        return WholeLabels(m_axis, QCPAxisTicker::createTickVector(tickStep, range), range,
                           [this](double tick) { return LabelExtent(m_axis, QString::number(tick)); });
    }

private:
    QCPAxis *m_axis;
};

// Ticks of day-based date-times (days since 30 December 1899): steps of whole
// seconds, minutes, hours or days, labels in a date-time pattern of the
// settings' form (TextUtil::FormatDateTimePattern: each '/' the date
// separator of the regional settings). Steps are long enough for the
// labels to stand beside each other whole.
class DayTimeTicker : public QCPAxisTicker
{
public:
    DayTimeTicker(QCPAxis *axis, const QString &pattern) : m_axis(axis), m_pattern(pattern) {}

protected:
    double getTickStep(const QCPRange &range) override
    {
        static constexpr double steps[] = {1,    2,    5,    10,    15,    30,    60,    120,   300,
                                           600,  900,  1800, 3600,  7200,  10800, 21600, 43200, 86400,
                                           172800, 345600, 604800, 1209600, 2592000};
        const double least = LeastStep(m_axis, range, LabelExtent(m_axis, getTickLabel(40000, {}, {}, 0)));
        const double seconds = std::max(range.size() / (tickCount() + 1e-10), least) * 86400.0;
        for (double s : steps)
            if (s >= seconds)
                return s / 86400.0;
        return cleanMantissa(seconds / 86400.0);
    }
    QVector<double> createTickVector(double tickStep, const QCPRange &range) override
    {
        return WholeLabels(m_axis, QCPAxisTicker::createTickVector(tickStep, range), range,
                           [this](double tick) { return LabelExtent(m_axis, getTickLabel(tick, {}, {}, 0)); });
    }
    int getSubTickCount(double) override { return 0; }
    QString getTickLabel(double tick, const QLocale &, QChar, int) override
    {
        return TextUtil::FormatDateTimePattern(m_pattern, tick);
    }

private:
    QCPAxis *m_axis;
    QString m_pattern;
};

// Ticks of the working-time chart, whose bars stand at the starts of days
// (whole day numbers): one date under every bar while the dates fit beside
// each other, else under every second (third, ...) bar; never a tick
// between two bars, so no date is written twice.
class DayTicker : public QCPAxisTicker
{
public:
    DayTicker(QCPAxis *axis, const QString &pattern) : m_axis(axis), m_pattern(pattern) {}

protected:
    double getTickStep(const QCPRange &range) override
    {
        // The width the days get: the plot's own width less the axis
        // margins (those of the replot before).
        QCPAxisRect *rect = m_axis->axisRect();
        const int pixels = rect ? m_axis->parentPlot()->viewport().width() - rect->margins().left()
                                      - rect->margins().right()
                                : 0;
        if (pixels <= 0 || range.size() <= 0)
            return 1;
        // A date and the room of two more characters beside it.
        const QFontMetrics fm(m_axis->tickLabelFont());
        const int label = fm.horizontalAdvance(TextUtil::FormatDateTimePattern(m_pattern, 40000))
                          + 2 * fm.horizontalAdvance(QLatin1Char('0'));
        const double perDay = pixels / range.size();
        return std::max(1.0, std::ceil(label / perDay));
    }
    int getSubTickCount(double) override { return 0; }
    QString getTickLabel(double tick, const QLocale &, QChar, int) override
    {
        return TextUtil::FormatDateTimePattern(m_pattern, tick);
    }

private:
    QCPAxis *m_axis;
    QString m_pattern;
};

// Where the rows of a Gantt chart stand on its value axis, which counts rows:
// row q has the band from q - 0.5 to q + 0.5, its bars fill the middle 0.6 of
// the band and its name stands at the band's middle. A name takes a line and
// a pixel on either side. While the axis gives every row that, or no row
// carries bars, or every row does, the bands stay as they are. Where it does
// not, the rows that carry bars (GanttRow::carriesBars) keep a line each and
// the others (inputs that were never on: their marker only) share what is
// left, so that every row with a bar can be named; the bands follow each
// other in row order over the rows the axis shows. RowTicker lays the rows
// out at every replot, before GanttPlottable draws the bars where it put
// them.
class RowLayout
{
public:
    struct Band
    {
        double centre = 0;
        double half = 0.5;
    };

    void setRows(const GanttData *data)
    {
        m_data = data;
        m_bands.clear();
    }

    bool carriesBars(int row) const
    {
        if (!m_data)
            return false;
        const auto it = m_data->rows.find(row);
        return it != m_data->rows.end() && it->second.carriesBars;
    }

    // The rows laid out for an axis of `pixels` over `range`, with names
    // `line` pixels high; no pixels: the bands as they are.
    void arrange(const QCPRange &range, double pixels, int line)
    {
        m_bands.clear();
        const Shown s = shown(range);
        if (s.rows.empty() || pixels <= 0 || range.size() <= 0)
            return;
        const double perUnit = pixels / range.size();
        const double rowsPixels = s.units * perUnit;
        const int idle = int(s.rows.size()) - s.withBars;
        const double need = nameRoom(line);
        if (s.withBars == 0 || idle == 0 || rowsPixels / double(s.rows.size()) >= need)
            return;
        const double busyPixels = std::min(need, rowsPixels / s.withBars);
        const double idlePixels = (rowsPixels - s.withBars * busyPixels) / idle;
        double at = s.rows.front() - 0.5;
        for (const int row : s.rows) {
            const double width = (carriesBars(row) ? busyPixels : idlePixels) / perUnit;
            m_bands[row] = Band{at + width / 2, width / 2};
            at += width;
        }
    }

    Band band(int row) const
    {
        const auto it = m_bands.find(row);
        return it == m_bands.end() ? Band{double(row), 0.5} : it->second;
    }

    // The pixels an axis over `range` takes to give each row that carries
    // bars a line for its name (0: no such row).
    double pixelsToName(const QCPRange &range, int line) const
    {
        const Shown s = shown(range);
        if (s.withBars == 0)
            return 0;
        return s.withBars * nameRoom(line) * range.size() / s.units;
    }

private:
    struct Shown
    {
        std::vector<int> rows; // in order
        int withBars = 0;
        double units = 0;      // the axis part of their bands
    };
    static double nameRoom(int line) { return line + 2.0; }
    Shown shown(const QCPRange &range) const
    {
        Shown s;
        if (!m_data)
            return s;
        for (const auto &[row, r] : m_data->rows) {
            if (row < range.lower || row > range.upper)
                continue;
            s.rows.push_back(row);
            s.withBars += r.carriesBars ? 1 : 0;
        }
        if (!s.rows.empty())
            s.units = s.rows.back() - s.rows.front() + 1;
        return s;
    }

    const GanttData *m_data = nullptr;
    std::map<int, Band> m_bands;
};

// Row names of the Gantt charts, at the rows' bands (RowLayout): the name of
// every row that carries bars, and of the other rows those that fit between
// them, so that no two names run into each other in a low chart; and only
// names that stand wholly between the axis' ends, clear of the dates below
// and of the chart's top. The names are the text ticker's (row, name).
class RowTicker : public QCPAxisTickerText
{
public:
    RowTicker(QCPAxis *axis, std::shared_ptr<RowLayout> layout) : m_axis(axis), m_layout(std::move(layout)) {}

protected:
    QVector<double> createTickVector(double, const QCPRange &range) override
    {
        m_names.clear();
        // The height the rows get: the plot's own height (current even on
        // the first drawing of a page just shown) less the axis margins.
        QCPAxisRect *rect = m_axis->axisRect();
        const int pixels = rect ? m_axis->parentPlot()->viewport().height() - rect->margins().top()
                                      - rect->margins().bottom()
                                : 0;
        const int line = QFontMetrics(m_axis->tickLabelFont()).height();
        m_layout->arrange(range, pixels, line);
        const double perUnit = pixels > 0 && range.size() > 0 ? pixels / range.size() : 0;
        // A name is centred on its row; half a line and a pixel of room on
        // both sides keep it off the axis' ends.
        const double room = line / 2.0 + 1 - 0.01;
        QVector<double> chosen;
        const auto place = [&](int row, const QString &name) {
            const double at = m_layout->band(row).centre;
            if (at < range.lower || at > range.upper)
                return;
            if (perUnit > 0) {
                if ((at - range.lower) * perUnit < room || (range.upper - at) * perUnit < room)
                    return;
                for (const double other : std::as_const(chosen))
                    if (std::abs(other - at) * perUnit < line)
                        return;
            }
            chosen.append(at);
            m_names.insert(at, name);
        };
        for (const bool withBars : {true, false})
            for (auto it = ticks().cbegin(); it != ticks().cend(); ++it)
                if (m_layout->carriesBars(int(it.key())) == withBars)
                    place(int(it.key()), it.value());
        std::sort(chosen.begin(), chosen.end());
        return chosen;
    }
    QVector<QString> createLabelVector(const QVector<double> &ticks, const QLocale &, QChar, int) override
    {
        QVector<QString> labels;
        labels.reserve(ticks.size());
        for (const double tick : ticks)
            labels.append(m_names.value(tick));
        return labels;
    }

private:
    QCPAxis *m_axis;
    std::shared_ptr<RowLayout> m_layout;
    QMap<double, QString> m_names;   // the names of the last ticks, by position
};

// The Gantt series: bars [start, end] on the rows' bands (RowLayout), each
// row one colour. Drawing merges the bars of a row that touch within a pixel,
// so a row with a bar per record costs one rectangle per visible stretch.
class GanttPlottable : public QCPAbstractPlottable
{
public:
    GanttPlottable(QCPAxis *keyAxis, QCPAxis *valueAxis)
        : QCPAbstractPlottable(keyAxis, valueAxis), m_layout(std::make_shared<RowLayout>())
    {
    }

    // The bars stay the chart set's; a long history has one per record.
    void setData(const GanttData *data)
    {
        m_data = data ? data : &m_none;
        m_layout->setRows(m_data);
    }
    const GanttData &data() const { return *m_data; }
    const std::shared_ptr<RowLayout> &layout() const { return m_layout; }

    double selectTest(const QPointF &, bool, QVariant *) const override { return -1; }

    QCPRange getKeyRange(bool &found, QCP::SignDomain) const override
    {
        found = !m_data->bars.empty();
        QCPRange r(0, 0);
        bool first = true;
        for (const GanttBar &b : m_data->bars) {
            if (first) {
                r = QCPRange(b.start, b.end);
                first = false;
            }
            r.expand(b.start);
            r.expand(b.end);
        }
        return r;
    }
    QCPRange getValueRange(bool &found, QCP::SignDomain, const QCPRange &) const override
    {
        found = !m_data->rows.empty();
        if (!found)
            return QCPRange(0, 1);
        return QCPRange(m_data->rows.begin()->first - 0.5, m_data->rows.rbegin()->first + 0.5);
    }

protected:
    void draw(QCPPainter *painter) override
    {
        QCPAxis *key = keyAxis();
        QCPAxis *value = valueAxis();
        if (!key || !value)
            return;
        const QCPRange visible = key->range();
        struct Open
        {
            double left = 0, right = 0;
            bool open = false;
        };
        std::unordered_map<int, Open> open;
        const auto flush = [&](int row, const Open &o) {
            const RowLayout::Band band = m_layout->band(row);
            const double top = value->coordToPixel(band.centre + 0.6 * band.half);
            const double bottom = value->coordToPixel(band.centre - 0.6 * band.half);
            const auto it = m_data->rows.find(row);
            const QColor c = ToQColor(it == m_data->rows.end() ? ColourBlue : it->second.colour);
            painter->fillRect(QRectF(QPointF(o.left, std::min(top, bottom)),
                                     QPointF(std::max(o.right, o.left + 1), std::max(top, bottom))),
                              c);
        };
        for (const GanttBar &b : m_data->bars) {
            if (b.end < visible.lower || b.start > visible.upper)
                continue;
            const double l = key->coordToPixel(b.start);
            const double r = key->coordToPixel(b.end);
            Open &o = open[b.row];
            if (o.open && l <= o.right + 1) {
                o.right = std::max(o.right, r);
                o.left = std::min(o.left, l);
                continue;
            }
            if (o.open)
                flush(b.row, o);
            o = Open{l, r, true};
        }
        for (const auto &[row, o] : open)
            if (o.open)
                flush(row, o);
    }
    void drawLegendIcon(QCPPainter *painter, const QRectF &rect) const override
    {
        painter->fillRect(rect, ToQColor(ColourBlue));
    }

private:
    GanttData m_none;
    const GanttData *m_data = &m_none;
    std::shared_ptr<RowLayout> m_layout;
};

// The candle series. Every candle is a body between 0 and its value, no
// wick, in the rising colour (close >= open) or the falling one; the body is
// kCandleWidth pixels wide, centred on its x. Drawing merges the candles
// that fall on one pixel column: each column gets one body per colour,
// spanning all of that colour's bodies there, the longer one drawn first, so
// a series with a candle per record costs at most two rectangles per column
// and both colours show (the speeds over the limit above the others).
class CandlePlottable : public QCPAbstractPlottable
{
public:
    static constexpr double kCandleWidth = 3;

    CandlePlottable(QCPAxis *keyAxis, QCPAxis *valueAxis) : QCPAbstractPlottable(keyAxis, valueAxis) {}

    // The candles stay the chart set's; a long history has one per record.
    void setData(const CandleData *data) { m_data = data ? data : &m_none; }
    void setColours(const QColor &rising, const QColor &falling)
    {
        m_rising = rising;
        m_falling = falling;
    }

    double selectTest(const QPointF &, bool, QVariant *) const override { return -1; }

    QCPRange getKeyRange(bool &found, QCP::SignDomain) const override
    {
        const QVector<QCPGraphData> &p = m_data->points;
        found = !p.isEmpty();
        if (!found)
            return QCPRange(0, 0);
        const auto [lo, hi] = std::minmax_element(p.begin(), p.end(), [](const QCPGraphData &a, const QCPGraphData &b) {
            return a.key < b.key;
        });
        return QCPRange(lo->key, hi->key);
    }
    QCPRange getValueRange(bool &found, QCP::SignDomain, const QCPRange &) const override
    {
        found = !m_data->points.isEmpty();
        QCPRange r(0, 0);
        for (const QCPGraphData &d : m_data->points)
            r.expand(d.value);
        return r;
    }

protected:
    void draw(QCPPainter *painter) override
    {
        QCPAxis *key = keyAxis();
        QCPAxis *value = valueAxis();
        const QVector<QCPGraphData> &points = m_data->points;
        if (!key || !value || points.isEmpty())
            return;
        // A candle whose centre lies just outside still shows an edge.
        const double half = kCandleWidth / 2;
        const double reach = std::abs(key->pixelToCoord(half + 1) - key->pixelToCoord(0));
        const double lower = key->range().lower - reach;
        const double upper = key->range().upper + reach;
        const double zero = value->coordToPixel(0);
        painter->setAntialiasing(false);   // the bodies lie on whole pixels
        painter->setPen(Qt::NoPen);

        struct Span
        {
            double top = 0, bottom = 0;
            bool any = false;
            void add(double a, double b)
            {
                if (!any) {
                    top = a;
                    bottom = b;
                    any = true;
                    return;
                }
                top = std::min(top, a);
                bottom = std::max(bottom, b);
            }
        };
        long column = 0;
        bool open = false;
        Span rising, falling;
        const auto flush = [&] {
            // Whole pixels, so that neighbouring columns do not blend; the
            // longer body first, so that the shorter one still shows.
            const double left = double(column) + 0.5 - half;
            const auto fill = [&](const Span &span, const QColor &colour) {
                if (span.any && span.bottom > span.top)
                    painter->fillRect(QRectF(std::round(left), std::round(span.top), kCandleWidth,
                                             std::max(1.0, std::round(span.bottom) - std::round(span.top))),
                                      colour);
            };
            if (rising.bottom - rising.top >= falling.bottom - falling.top) {
                fill(rising, m_rising);
                fill(falling, m_falling);
            } else {
                fill(falling, m_falling);
                fill(rising, m_rising);
            }
            rising = Span();
            falling = Span();
        };
        for (int i = 0; i < points.size(); ++i) {
            const double k = points[i].key;
            if (!(k >= lower && k <= upper))
                continue;
            const long c = std::lround(std::floor(key->coordToPixel(k)));
            if (!open || c != column) {
                if (open)
                    flush();
                column = c;
                open = true;
            }
            const double v = value->coordToPixel(points[i].value);
            (m_data->rising(i) ? rising : falling).add(std::min(zero, v), std::max(zero, v));
        }
        if (open)
            flush();
    }
    void drawLegendIcon(QCPPainter *painter, const QRectF &rect) const override
    {
        const double w = std::min(rect.width() / 2, kCandleWidth * 2);
        const QPointF c = rect.center();
        painter->fillRect(QRectF(c.x() - w, rect.top() + 2, w, rect.height() - 4), m_rising);
        painter->fillRect(QRectF(c.x(), rect.top() + 2, w, rect.height() - 4), m_falling);
    }

private:
    CandleData m_none;
    const CandleData *m_data = &m_none;
    QColor m_rising = ToQColor(ColourBlue);
    QColor m_falling = ToQColor(ColourRed);
};

const QString kClientKey = QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelClient");
// The bottom axes' labels, date over time; the working-time chart's, the
// date alone.
const QString kDateTimePattern = QStringLiteral("yyyy/mm/dd\nhh:nn");
const QString kDatePattern = QStringLiteral("yyyy/mm/dd");

enum SeriesKind { KindLine = 0, KindArea = 1, KindBar = 2, KindCandle = 3, KindGantt = 4 };

bool chartXChart(int chart)
{
    return chart != EngineChart && chart != WorkingTimeChart;
}

// The series take the point lists over as they are (built in ascending x):
// the containers share them, nothing is copied or sorted again.
void setLine(QCPGraph *g, const LineData &d)
{
    g->data()->set(d.points, true);
}


} // namespace

// ------------------------------------------------------------- helpers

int RecordIndexOfText(const QString &text)
{
    int i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    qint64 v = 0;
    while (i < text.size() && text[i].isDigit() && v < INT32_MAX)
        v = v * 10 + text[i++].digitValue();
    v = std::min<qint64>(v, INT32_MAX);
    return int(negative ? -v : v);
}

int CursorRow(AlarmDatabase &db, bool dateTimeX, double value, const std::vector<int32_t> &rowIndex)
{
    int64_t r = 0;
    if (dateTimeX) {
        if (!db.SeekTime(value))
            return -1;
        r = db.GetCursor();
    } else {
        // A chart scrolled far out puts its cursor at any number its axis
        // takes: one past every row counts as the first or last row.
        r = std::isnan(value) ? 0 : int64_t(std::clamp(std::trunc(value), -1e18, 1e18));
    }
    if (rowIndex.empty())
        return -1;
    for (size_t k = 1; k < rowIndex.size(); ++k)
        if (rowIndex[k] >= r)
            return int(k);
    return int(rowIndex.size()) - 1;
}

Readout ChartReadout(int page, const QString &pageCaption, const std::function<QString(int)> &gridCell,
                     AlarmInterbaseDatabase &db)
{
    Readout out;
    if (page == WorkingTimeChart || page == DigitalChart || page == DriverChart)
        return out;
    out.visible = true;
    out.name = pageCaption + QLatin1Char(' ');
    const auto cell = [&](int c) { return gridCell ? gridCell(c) : QString(); };
    switch (page) {
    case SpeedChart:
    case DistanceChart:
    case FuelChart: out.value = cell(page + 2); break;
    case TemperatureChart: out.value = cell(5); break;
    case EngineChart:
    case RotaChart:
    case OdometerChart: {
        const bool found = db.SetCursor(RecordIndexOfText(cell(0)));
        if (page == EngineChart)
            out.value = found && db.IsEngineOnCurrent() ? QStringLiteral("On") : QStringLiteral("Off");
        else if (!found)
            out.value.clear();
        else if (page == RotaChart)
            out.value = QString::number(db.GetRecordCurrent().SENSORROTA);
        else
            out.value = QString::number(db.GetRecordCurrent().CALCODOMETER, 'g', 15);
        break;
    }
    default: break;
    }
    return out;
}

// ------------------------------------------------------------- the set

ChartSet::ChartSet(QObject *parent) : QObject(parent) {}

ChartSet::~ChartSet()
{
    // The Gantt and candle series show the set's lists; plots may outlive
    // the set.
    for (int i = 0; i < m_count; ++i)
        if (m_charts[size_t(i)])
            releaseLists(i);
}

QCustomPlot *ChartSet::GetChart(int i) const
{
    return i >= 0 && i < m_count ? m_charts[size_t(i)].data() : nullptr;
}

QCPAbstractPlottable *ChartSet::GetMainSeries(int i) const
{
    return i >= 0 && i < m_count ? m_series[size_t(i)] : nullptr;
}

QCPItemText *ChartSet::GetNoDataText(int i) const
{
    return i >= 0 && i < m_count ? m_noData[size_t(i)] : nullptr;
}

QCPItemStraightLine *ChartSet::GetCursorLine(int i) const
{
    return i >= 0 && i < m_count ? m_lines[size_t(i)] : nullptr;
}

void ChartSet::createChart(QWidget *page, const QString &title, int kind)
{
    auto *plot = new ChartPlot(page);
    plot->setObjectName(QStringLiteral("Chart%1").arg(m_count));
    if (page) {
        if (!page->layout()) {
            auto *layout = new QVBoxLayout(page);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        if (kind == KindGantt) {
            // A Gantt chart grows taller than its page where its rows with
            // bars need it to be named (keepRowsNamed); the page scrolls
            // then, while the window keeps its least size.
            auto *area = new QScrollArea(page);
            area->setObjectName(plot->objectName() + QStringLiteral("Area"));
            area->setFrameShape(QFrame::NoFrame);
            area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            area->setWidgetResizable(true);
            area->setWidget(plot);
            page->layout()->addWidget(area);
        } else {
            page->layout()->addWidget(plot);
        }
    }
    // The values on the axes with the program's decimal point and without
    // grouping, whatever the language (the plot takes the default locale,
    // which is the language's).
    QLocale point = QLocale::c();
    point.setNumberOptions(QLocale::OmitGroupSeparator);
    plot->setLocale(point);
    plot->setBackground(Qt::white);
    plot->setNoAntialiasingOnDrag(true);
    plot->setPlottingHint(QCP::phCacheLabels, true);

    const QColor blue = ToQColor(ColourBlue);
    QCPAbstractPlottable *series = nullptr;
    switch (kind) {
    case KindLine:
    case KindArea: {
        auto *g = plot->addGraph();
        g->setPen(QPen(blue));
        g->setAdaptiveSampling(true);
        if (kind == KindArea)
            g->setBrush(blue);
        series = g;
        break;
    }
    case KindBar: {
        auto *b = new QCPBars(plot->xAxis, plot->yAxis);
        b->setWidth(0.7);
        b->setPen(Qt::NoPen);
        b->setBrush(blue);
        series = b;
        break;
    }
    case KindCandle:
        series = new CandlePlottable(plot->xAxis, plot->yAxis);
        break;
    default:
        series = new GanttPlottable(plot->xAxis, plot->yAxis);
        break;
    }
    series->setName(title);

    plot->xAxis->setTicker(QSharedPointer<DayTimeTicker>::create(plot->xAxis, kDateTimePattern));
    plot->yAxis->setTicker(QSharedPointer<NumberTicker>::create(plot->yAxis));
    // Never so small that its axes' texts run into each other or off the
    // chart: under the plot a date over a time, beside it two numbers over
    // each other and a line for the legend, half a line above the top
    // number; across, a number and two dates beside each other.
    const QFontMetrics fm(plot->xAxis->tickLabelFont());
    const int date = LabelExtent(plot->xAxis, TextUtil::FormatDateTimePattern(kDateTimePattern, 40000));
    plot->leastHeight = 6 * fm.height() + 12;
    plot->setMinimumSize(8 * fm.horizontalAdvance(QLatin1Char('0')) + 2 * date, plot->leastHeight);
    plot->axisRect()->setMargins(QMargins(0, 0, 0, 14));
    plot->axisRect()->setAutoMargins(QCP::msLeft | QCP::msTop | QCP::msRight | QCP::msBottom);
    plot->legend->setVisible(true);
    plot->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);
    plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    plot->axisRect()->setRangeDrag(Qt::Horizontal);
    plot->axisRect()->setRangeZoom(Qt::Horizontal);

    auto *line = new QCPItemStraightLine(plot);
    line->setPen(QPen(ToQColor(ColourRed), 3));
    line->point1->setCoords(0, 0);
    line->point2->setCoords(0, 1);
    line->setSelectable(false);

    // A chart without data says so instead of showing bare axes.
    auto *noData = new QCPItemText(plot);
    noData->position->setType(QCPItemPosition::ptAxisRectRatio);
    noData->position->setCoords(0.5, 0.5);
    noData->setPositionAlignment(Qt::AlignCenter);
    noData->setText(Translate(QStringLiteral("OrvelClient*ItineraryData*NoData"), QStringLiteral("Brak danych")));
    QFont font = noData->font();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    noData->setFont(font);
    noData->setColor(Qt::gray);
    noData->setSelectable(false);
    noData->setVisible(false);

    const int index = m_count;
    connect(plot->xAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this,
            [this, index](const QCPRange &) { scheduleScrollZoom(index); });
    plot->installEventFilter(this);
    plot->setMouseTracking(true);

    m_charts[size_t(index)] = plot;
    m_series[size_t(index)] = series;
    m_lines[size_t(index)] = line;
    m_noData[size_t(index)] = noData;
    ++m_count;
}

void ChartSet::CreateCharts(const std::array<QWidget *, ChartCount> &pages, bool realFuel)
{
    if (m_count != 0)
        return;
    static const char *const titles[ChartCount] = {"km/h", "km", "l", "C", "", "h", "", "", "/min", "km"};
    static constexpr int kinds[ChartCount] = {KindCandle, KindLine, KindLine,  KindCandle, KindArea,
                                              KindBar,    KindGantt, KindGantt, KindCandle, KindLine};
    for (int i = 0; i < ChartCount; ++i)
        createChart(pages[size_t(i)], QString::fromLatin1(titles[i]), kinds[i]);

    const auto candles = [&](int i, int rising, int falling) {
        static_cast<CandlePlottable *>(m_series[size_t(i)])->setColours(ToQColor(rising), ToQColor(falling));
    };
    candles(SpeedChart, ColourBlue, ColourRed);
    candles(TemperatureChart, ColourGreen, ColourBlue);
    candles(RotaChart, ColourGreen, ColourBlue);

    // The raw fuel sensors, for checking the server's fuel level.
    QCustomPlot *fuel = m_charts[FuelChart];
    m_realFuel = new QCPGraph(fuel->xAxis, fuel->yAxis);
    m_realFuel->setName(QStringLiteral("Real fuel"));
    m_realFuel->setPen(QPen(ToQColor(ColourMaroon), 1));
    m_realSuppFuel = new QCPGraph(fuel->xAxis, fuel->yAxis);
    m_realSuppFuel->setName(QStringLiteral("Real fuel (Supp)"));
    m_realSuppFuel->setPen(QPen(ToQColor(ColourGreen), 1));
    if (!realFuel) {
        m_realFuel->setVisible(false);
        m_realFuel->removeFromLegend();
        m_realSuppFuel->setVisible(false);
        m_realSuppFuel->removeFromLegend();
    }
    m_fillings = new QCPGraph(fuel->xAxis, fuel->yAxis);
    m_fillings->setName(Translate(QStringLiteral("OrvelClient*ItineraryData*ShortFuelFillings"), QStringLiteral("Tankowanie")));
    m_fillings->setLineStyle(QCPGraph::lsNone);
    m_fillings->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, ToQColor(ColourRed), 7));
    m_fillings->setPen(QPen(ToQColor(ColourRed), 3));

    QCustomPlot *work = m_charts[WorkingTimeChart];
    work->xAxis->setTicker(QSharedPointer<DayTicker>::create(work->xAxis, kDatePattern));
    work->xAxis->grid()->setVisible(false);
    work->legend->setVisible(false);
    m_lines[WorkingTimeChart]->setVisible(false);   // never drawn, never dragged
    // The current day, drawn red over its blue bar.
    auto *day = new QCPBars(work->xAxis, work->yAxis);
    day->setWidth(0.7);
    day->setPen(Qt::NoPen);
    day->setBrush(ToQColor(ColourRed));
    day->removeFromLegend();
    day->setObjectName(QStringLiteral("CurrentDay"));

    QCustomPlot *engine = m_charts[EngineChart];
    engine->legend->setVisible(false);
    engine->yAxis->setLabel(Translate(QStringLiteral("OrvelClient*ItineraryData*Engine"), QStringLiteral("Silnik")));
    engine->yAxis->setTickLabels(false);
    engine->xAxis->grid()->setVisible(false);
    static_cast<QCPGraph *>(m_series[EngineChart])->setPen(Qt::NoPen);

    for (int i : {int(DigitalChart), int(DriverChart)}) {
        QCustomPlot *c = m_charts[size_t(i)];
        c->legend->setVisible(false);
        c->xAxis->grid()->setVisible(false);
        c->yAxis->grid()->setVisible(false);
        c->yAxis->setTicker(
            QSharedPointer<RowTicker>::create(c->yAxis, static_cast<GanttPlottable *>(m_series[size_t(i)])->layout()));
        connect(c, &QCustomPlot::afterReplot, this, [this, i] { keepRowsNamed(i); });
    }

    m_band = new QCPItemRect(engine);
    m_band->setPen(QPen(ToQColor(ColourRed), 3));
    m_band->setBrush(ToQColor(ColourRed));
    m_band->topLeft->setTypeY(QCPItemPosition::ptAxisRectRatio);
    m_band->bottomRight->setTypeY(QCPItemPosition::ptAxisRectRatio);
    m_band->topLeft->setCoords(0, 0);
    m_band->bottomRight->setCoords(0, 1);
    m_band->setSelectable(false);

    // Odometer readings in whole kilometres, never in exponent form.
    m_charts[OdometerChart]->yAxis->setNumberFormat(QStringLiteral("f"));
    m_charts[OdometerChart]->yAxis->setNumberPrecision(0);

    QCustomPlot *temp = m_charts[TemperatureChart];
    m_zeroLine = new QCPItemStraightLine(temp);
    m_zeroLine->setPen(QPen(Qt::black, 2));
    m_zeroLine->point1->setCoords(0, 0);
    m_zeroLine->point2->setCoords(1, 0);
    m_zeroLine->setSelectable(false);
    // The marks tip of the working-time chart is the tool tip of eventFilter.
}

bool ChartSet::IsDateTimeX(int chart) const
{
    return !chartXChart(chart) || !m_samplesMode;
}

void ChartSet::SetFillings(const LineData &points)
{
    if (!m_fillings)
        return;
    setLine(m_fillings, points);
    replotLater(m_fillings->parentPlot());
}

ChartData ChartSet::TakeBuffers()
{
    if (m_count != 0) {
        // The series let go of the lists they share with m_data.
        for (int i = 0; i < ChartCount; ++i) {
            if (auto *g = qobject_cast<QCPGraph *>(m_series[size_t(i)]))
                g->data()->set(QVector<QCPGraphData>(), true);
            else
                releaseLists(i);
        }
        for (QCPGraph *g : {m_realFuel, m_realSuppFuel, m_fillings})
            g->data()->set(QVector<QCPGraphData>(), true);
    }
    ChartData out = std::move(m_data);
    m_data = ChartData();
    return out;
}

void ChartSet::Fill(ChartData built, bool samplesMode, int tankSize, bool fillingsShown)
{
    if (m_count == 0)
        return;
    m_data = std::move(built);
    const ChartData &data = m_data;
    m_samplesMode = samplesMode;
    m_tankSize = tankSize;
    for (int i = 0; i < ChartCount; ++i)
        m_ranges[size_t(i)] = ResetAxisRanges(i, data, tankSize);
    ++m_settingRanges;
    static_cast<CandlePlottable *>(m_series[SpeedChart])->setData(&data.speed);
    setLine(static_cast<QCPGraph *>(m_series[DistanceChart]), data.distance);
    setLine(static_cast<QCPGraph *>(m_series[FuelChart]), data.fuel);
    setLine(m_realFuel, data.realFuel);
    setLine(m_realSuppFuel, data.realSuppFuel);
    setLine(m_fillings, data.fillings);
    if (fillingsShown) {
        m_fillings->setVisible(true);
        m_fillings->addToLegend();
    } else {
        m_fillings->setVisible(false);
        m_fillings->removeFromLegend();
    }
    static_cast<CandlePlottable *>(m_series[TemperatureChart])->setData(&data.temperature);
    setLine(static_cast<QCPGraph *>(m_series[EngineChart]), data.engine);
    fillBars(data.workingTime);
    for (int i : {int(DigitalChart), int(DriverChart)}) {
        const GanttData &g = i == DigitalChart ? data.digital : data.drivers;
        static_cast<GanttPlottable *>(m_series[size_t(i)])->setData(&g);
        auto ticker = qSharedPointerCast<QCPAxisTickerText>(m_charts[size_t(i)]->yAxis->ticker());
        ticker->clear();
        for (const auto &[row, r] : g.rows)
            ticker->addTick(row, r.label);
    }
    static_cast<CandlePlottable *>(m_series[RotaChart])->setData(&data.rota);
    setLine(static_cast<QCPGraph *>(m_series[OdometerChart]), data.odometer);

    for (int i = 0; i < ChartCount; ++i) {
        if (!chartXChart(i))
            continue;
        QCPAxis *x = m_charts[size_t(i)]->xAxis;
        if (samplesMode)
            x->setTicker(QSharedPointer<NumberTicker>::create(x));
        else if (!x->ticker().dynamicCast<DayTimeTicker>())
            x->setTicker(QSharedPointer<DayTimeTicker>::create(x, kDateTimePattern));
    }
    m_charts[DigitalChart]->yAxis->setRange(0.5, data.digitalAxisMax);
    for (int i = 0; i < ChartCount; ++i)
        m_noData[size_t(i)]->setVisible(data.empty[size_t(i)]);
    --m_settingRanges;
    ResetChartAxes();
}

void ChartSet::releaseLists(int i)
{
    switch (i) {
    case DigitalChart:
    case DriverChart: static_cast<GanttPlottable *>(m_series[size_t(i)])->setData(nullptr); break;
    case SpeedChart:
    case TemperatureChart:
    case RotaChart: static_cast<CandlePlottable *>(m_series[size_t(i)])->setData(nullptr); break;
    default: break;
    }
}

void ChartSet::fillBars(const BarData &bars)
{
    static_cast<QCPBars *>(m_series[WorkingTimeChart])->setData(bars.x, bars.y, true);
    QCPBars *day = nullptr;
    for (int i = 0; i < m_charts[WorkingTimeChart]->plottableCount(); ++i)
        if (m_charts[WorkingTimeChart]->plottable(i)->objectName() == QLatin1String("CurrentDay"))
            day = static_cast<QCPBars *>(m_charts[WorkingTimeChart]->plottable(i));
    if (!day)
        return;
    QVector<double> x, y;
    for (int i = 0; i < bars.size(); ++i)
        if (bars.colour.value(i) == ColourRed) {
            x << bars.x[i];
            y << bars.y[i];
        }
    day->setData(x, y, true);
}

void ChartSet::keepRowsNamed(int chart)
{
    QCustomPlot *c = GetChart(chart);
    if (!c)
        return;
    const auto *gantt = static_cast<const GanttPlottable *>(m_series[size_t(chart)]);
    const int line = QFontMetrics(c->yAxis->tickLabelFont()).height();
    const double axis = gantt->layout()->pixelsToName(c->yAxis->range(), line);
    const QMargins margins = c->axisRect()->margins();
    // Never below any chart's least (its axes' texts), also with no row or
    // few rows to name: a least of 0 would leave the chart the library's
    // own, taller than its page.
    const int least = std::max(static_cast<ChartPlot *>(c)->leastHeight,
                               axis > 0 ? int(std::ceil(axis)) + margins.top() + margins.bottom() : 0);
    // Not from inside the replot: the resize it brings replots.
    if (least != c->minimumHeight())
        QTimer::singleShot(0, c, [c, least] { c->setMinimumHeight(least); });
}

void ChartSet::SetCurrentDay(int dayIndex)
{
    BarData &b = m_data.workingTime;
    for (int i = 0; i < b.size(); ++i)
        b.colour[i] = i == dayIndex ? ColourRed : ColourBlue;
    if (m_count)
        fillBars(b);
}

void ChartSet::applyAxes(int chart)
{
    const AxisRanges &r = m_ranges[size_t(chart)];
    QCustomPlot *c = m_charts[size_t(chart)];
    c->xAxis->setRange(r.xMin, r.xMax);
    c->yAxis->setRange(r.yMin, r.yMax);
}

void ChartSet::ResetChartAxes()
{
    ++m_settingRanges;
    for (int i = 0; i < m_count; ++i) {
        applyAxes(i);
        replotLater(m_charts[size_t(i)]);
    }
    --m_settingRanges;
}

void ChartSet::ChartUndoZoom()
{
    ResetChartAxes();
}

void ChartSet::scheduleScrollZoom(int chart)
{
    if (m_settingRanges > 0 || m_scrollPending[size_t(chart)])
        return;
    // A drag or a wheel turn moves the axis many times; the record is
    // selected once, after the events of that moment.
    m_scrollPending[size_t(chart)] = true;
    QTimer::singleShot(0, this, [this, chart] {
        m_scrollPending[size_t(chart)] = false;
        ChartScrollZoom(chart);
    });
}

void ChartSet::ChartScrollZoom(int chart)
{
    QCustomPlot *c = GetChart(chart);
    if (!c)
        return;
    QCPItemStraightLine *line = m_lines[size_t(chart)];
    const QCPRange r = c->xAxis->range();
    const double v = line->point1->coords().x();
    if (line->visible() && (v < r.lower || v > r.upper)) {
        SetCursorValue(chart, (r.lower + r.upper) / 2);
        CursorLineEndDrag(chart);
    }
    if (m_hooks.followCurrentRecord)
        m_hooks.followCurrentRecord();
}

void ChartSet::CursorLineEndDrag(int chart)
{
    if (!GetChart(chart) || !m_hooks.db)
        return;
    static const std::vector<int32_t> none;
    const std::vector<int32_t> &table = m_hooks.rowIndexTable ? m_hooks.rowIndexTable() : none;
    const int row = CursorRow(*m_hooks.db, IsDateTimeX(chart), GetCursorValue(chart), table);
    if (row < 0)
        return;
    if (m_hooks.selectGridRow)
        m_hooks.selectGridRow(row);
    if (m_hooks.followCurrentRecord)
        m_hooks.followCurrentRecord();
    if (m_hooks.updateChartValue)
        m_hooks.updateChartValue();
}

void ChartSet::ZoomChart(int chart, double fraction)
{
    if (QCustomPlot *c = GetChart(chart)) {
        ++m_settingRanges;
        const QCPRange r = c->xAxis->range();
        c->xAxis->setRange(r.lower + fraction * r.size(), r.upper - fraction * r.size());
        --m_settingRanges;
        replotLater(c);
        ChartScrollZoom(chart);
    }
}

void ChartSet::ScrollChart(int chart, double fraction)
{
    if (QCustomPlot *c = GetChart(chart)) {
        ++m_settingRanges;
        c->xAxis->moveRange(c->xAxis->range().size() * fraction);
        --m_settingRanges;
        replotLater(c);
        ChartScrollZoom(chart);
    }
}

bool ChartSet::mainSeriesRange(int chart, double &lo, double &hi) const
{
    const AxisRanges &r = m_ranges[size_t(chart)];
    lo = r.xMin;
    hi = r.xMax;
    if (chart == WorkingTimeChart) {
        lo += 0.5;
        hi -= 0.5;
    }
    return !(lo == 0 && hi == 0);
}

void ChartSet::UndoZoomChart(int chart)
{
    QCustomPlot *c = GetChart(chart);
    if (!c)
        return;
    ChartUndoZoom();
    double lo = 0, hi = 0;
    mainSeriesRange(chart, lo, hi);
    ++m_settingRanges;
    c->xAxis->setRange(lo, hi);
    --m_settingRanges;
    replotLater(c);
}

void ChartSet::FollowRecord(double t, int n)
{
    if (m_count == 0)
        return;
    QCustomPlot *engine = m_charts[EngineChart];
    const double w = 0.0025 * engine->xAxis->range().size();
    SetColourBand(t - w, t + w);
    ++m_settingRanges;
    for (int i = 0; i < m_count; ++i) {
        if (i == WorkingTimeChart)
            continue;
        const double v = IsDateTimeX(i) ? t : double(n);
        SetCursorValue(i, v);
        QCPAxis *x = m_charts[size_t(i)]->xAxis;
        const QCPRange r = x->range();
        if (v < r.lower || v > r.upper) {
            double lo = v - r.size() / 2;
            double first = 0, last = 0;
            if (mainSeriesRange(i, first, last) && lo < first)
                lo = first;
            x->setRange(lo, lo + r.size());
        }
    }
    --m_settingRanges;
}

void ChartSet::ShowDay(double x)
{
    if (m_count == 0)
        return;
    QCPAxis *axis = m_charts[WorkingTimeChart]->xAxis;
    const QCPRange r = axis->range();
    if (x < r.lower || x > r.upper) {
        ++m_settingRanges;
        axis->setRange(x - r.size() / 2, x + r.size() / 2);
        --m_settingRanges;
        replotLater(m_charts[WorkingTimeChart]);
    }
}

double ChartSet::GetCursorValue(int chart) const
{
    const QCPItemStraightLine *l = GetCursorLine(chart);
    return l ? l->point1->coords().x() : 0;
}

void ChartSet::SetCursorValue(int chart, double value)
{
    QCPItemStraightLine *l = GetCursorLine(chart);
    if (!l)
        return;
    l->point1->setCoords(value, 0);
    l->point2->setCoords(value, 1);
    replotLater(m_charts[size_t(chart)]);
}

void ChartSet::SetCursorLines(double x, double localTime)
{
    for (int i = 0; i < m_count; ++i)
        if (i != WorkingTimeChart)
            SetCursorValue(i, i == EngineChart ? localTime : x);
}

void ChartSet::SetColourBand(double from, double to)
{
    if (!m_band)
        return;
    m_band->topLeft->setCoords(from, 0);
    m_band->bottomRight->setCoords(to, 1);
    replotLater(m_charts[EngineChart]);
}

bool ChartSet::PrintChart(QCustomPlot *chart, QPrinter *printer)
{
    if (!chart || !printer)
        return false;
    QCPPainter painter;
    if (!painter.begin(printer))
        return false;
    const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
    const int w = std::max(1, page.width());
    const int h = std::max(1, std::min(page.height(), w * 2 / 3));
    chart->toPainter(&painter, w, h);
    painter.end();
    return true;
}

int ChartSet::chartOf(QObject *o) const
{
    for (int i = 0; i < m_count; ++i)
        if (m_charts[size_t(i)] == o)
            return i;
    return -1;
}

bool ChartSet::eventFilter(QObject *watched, QEvent *event)
{
    const int chart = chartOf(watched);
    if (chart < 0)
        return QObject::eventFilter(watched, event);
    QCustomPlot *c = m_charts[size_t(chart)];
    QCPItemStraightLine *line = m_lines[size_t(chart)];
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton || !line->visible())
            break;
        const double px = c->xAxis->coordToPixel(line->point1->coords().x());
        if (std::abs(e->position().x() - px) <= 5 && c->axisRect()->rect().contains(e->position().toPoint())) {
            m_dragChart = chart;
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (m_dragChart == chart) {
            SetCursorValue(chart, c->xAxis->pixelToCoord(e->position().x()));
            return true;
        }
        if (chart == WorkingTimeChart && e->buttons() == Qt::NoButton) {
            // Marks tip: the working time of the bar under the mouse, as
            // the day list beside the chart gives it ("23 h 58 min").
            const double key = c->xAxis->pixelToCoord(e->position().x());
            const BarData &b = m_data.workingTime;
            QString tip;
            for (int i = 0; i < b.size(); ++i)
                if (std::abs(key - b.x[i]) <= 0.35 && c->yAxis->pixelToCoord(e->position().y()) <= b.y[i])
                    tip = m_data.days.durations.value(i).trimmed();
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(e->globalPosition().toPoint(), tip, c);
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (m_dragChart == chart) {
            m_dragChart = -1;
            emit cursorDragged(chart, GetCursorValue(chart));
            CursorLineEndDrag(chart);
            return true;
        }
        break;
    case QEvent::MouseButtonDblClick:
        ChartUndoZoom();
        return true;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace HistoryCharts
