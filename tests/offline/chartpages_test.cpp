// History chart pages on QCustomPlot: dragging a cursor line with the mouse
// selects the record grid row of the record there (time and samples axes),
// scrolling the line out of view selects the record in the middle, undo
// zoom, the read-out of each page, the working-time tip, and printing a
// chart.
#include "common/TextUtil.h"
#include "offline/AlarmInterbaseDatabase.h"
#include "offline/HistoryCharts.h"

#include "tests/offline/ChartFixture.h"
#include "tests/support/ChartTexts.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <qcustomplot.h>

#include <QApplication>
#include <QImage>
#include <QLocale>
#include <QPrinter>
#include <QRegularExpression>
#include <QSet>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QVector>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <vector>

using namespace HistoryCharts;
using ChartFixture::kMinute;
using ChartFixture::kSecond;
using ChartFixture::kEngine;
using ChartFixture::Rec;

namespace {

double afterTen(int minute) { return ChartFixture::kDay + (10 * 60 + minute) * kMinute; }

// Ten records a minute apart from 10:00; the record grid lists records
// 0, 2, 4 and 6 only (a filtered grid).
struct Window
{
    TestEnv::RegistrySandbox sandbox;
    AlarmInterbaseDatabase db;
    ChartSet charts;
    std::array<QWidget *, ChartCount> pages{};
    QWidget host;
    QTableWidget grid{8, 3};
    std::vector<int32_t> rowIndex{-1, 0, 2, 4, 6};
    int follows = 0;

    explicit Window(bool samples = false)
    {
        std::vector<Rec> recs;
        for (int i = 0; i < 10; ++i) {
            Rec r{.local = afterTen(i), .speed = 10 * i};
            r.rota = 100 * i;
            r.odometer = 1000.5 + i;
            r.inputs = i % 2 ? kEngine : 0;
            recs.push_back(r);
        }
        db.LoadBinary(ChartFixture::recordBlock(recs));
        db.Prepare();
        host.resize(800, 400);
        for (auto &p : pages) {
            p = new QWidget(&host);
            p->setGeometry(0, 0, 800, 400);
        }
        charts.CreateCharts(pages, false);
        ChartSet::Hooks hooks;
        hooks.db = &db;
        hooks.rowIndexTable = [this]() -> const std::vector<int32_t> & { return rowIndex; };
        hooks.selectGridRow = [this](int row) { grid.setCurrentCell(row, 0); };
        hooks.followCurrentRecord = [this] { ++follows; };
        charts.SetHooks(hooks);
        ChartSettings s;
        s.samplesMode = samples;
        ChartData data;
        BuildAllCharts(db, s, data);
        charts.Fill(data, samples, 100, false);
        charts.SetCursorLines(samples ? 0 : afterTen(0), afterTen(0));
        host.show();
        for (int i = 0; i < ChartCount; ++i)
            charts.GetChart(i)->replot();
    }

    // Drags the cursor line of a chart from where it is to value x.
    void drag(int chart, double x)
    {
        QCustomPlot *c = charts.GetChart(chart);
        const int y = c->axisRect()->center().y();
        const QPoint from(int(c->xAxis->coordToPixel(charts.GetCursorValue(chart))), y);
        const QPoint to(int(std::lround(c->xAxis->coordToPixel(x))), y);
        QTest::mousePress(c, Qt::LeftButton, Qt::NoModifier, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), c->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(c, &move);
        QTest::mouseRelease(c, Qt::LeftButton, Qt::NoModifier, to);
    }
};

// The ten pages of a window, 800 pixels wide, without data.
struct Pages
{
    TestEnv::RegistrySandbox sandbox;
    QWidget host;
    std::array<QWidget *, ChartCount> pages{};
    ChartSet charts;
    explicit Pages(int height = 400)
    {
        host.resize(800, height);
        for (auto &p : pages) {
            p = new QWidget(&host);
            p->setGeometry(0, 0, 800, height);
        }
        charts.CreateCharts(pages, false);
    }

    // The charts filled from these records (the inputs the unit supports,
    // drivers named "Kierowca <id>"), the window shown with the chart's page
    // on top; the chart returned.
    QCustomPlot *Show(int chart, const std::vector<Rec> &recs, uint32_t inputs,
                      std::function<QString(int)> inputName = nullptr)
    {
        AlarmInterbaseDatabase db;
        db.LoadBinary(ChartFixture::recordBlock(recs));
        db.Prepare();
        ChartSettings s;
        s.supportedInputs = inputs;
        if (inputName)
            s.inputName = std::move(inputName);
        s.driverName = [](int id) { return QStringLiteral("Kierowca %1").arg(id); };
        ChartData data;
        BuildAllCharts(db, s, data);
        charts.Fill(data, false, 100, false);
        host.show();
        QWidget *page = pages[size_t(chart)];
        page->raise();
        return charts.GetChart(chart);
    }
};

TEST(ChartPages, ChartsWithoutDataSaySo)
{
    Pages w;
    ChartSet &charts = w.charts;
    const auto shown = [&] {
        std::vector<int> out;
        for (int i = 0; i < ChartCount; ++i)
            if (charts.GetNoDataText(i)->visible())
                out.push_back(i);
        return out;
    };
    const QString word = charts.GetNoDataText(SpeedChart)->text();
    EXPECT_EQ(word, QStringLiteral("Brak danych"));

    // A unit without a temperature sensor: its records carry -128, which
    // the chart draws as 0; the other charts have their points.
    std::vector<Rec> recs;
    for (int i = 0; i < 3; ++i)
        recs.push_back(Rec{.local = afterTen(i), .speed = 30, .driver = 4, .temp = -128});
    AlarmInterbaseDatabase db;
    db.LoadBinary(ChartFixture::recordBlock(recs));
    db.Prepare();
    ChartSettings s;
    s.supportedInputs = 0x1;
    ChartData data;
    BuildAllCharts(db, s, data);
    charts.Fill(data, false, 100, false);
    EXPECT_EQ(shown(), (std::vector<int>{TemperatureChart}));

    // Nothing in the date limits: every chart says so.
    db.SetFilterFrom(afterTen(10));
    s.workingTime.dateFromOn = true;
    s.workingTime.dateFrom = afterTen(10);
    BuildAllCharts(db, s, data);
    charts.Fill(data, false, 100, false);
    EXPECT_EQ(shown(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(ChartPages, InputNamesThinOutWhereTheyWouldRunIntoEachOther)
{
    Pages w(600);
    ChartSet &charts = w.charts;
    AlarmInterbaseDatabase db;
    db.LoadBinary(ChartFixture::recordBlock({Rec{.local = afterTen(0)}, Rec{.local = afterTen(1)}}));
    db.Prepare();
    ChartSettings s;
    s.supportedInputs = 0xFFFF;   // sixteen rows
    ChartData data;
    BuildAllCharts(db, s, data);
    charts.Fill(data, false, 100, false);
    w.host.show();
    QCustomPlot *c = charts.GetChart(DigitalChart);
    const auto labels = [&](int height) {
        w.pages[DigitalChart]->setGeometry(0, 0, 800, height);
        QApplication::processEvents();
        c->replot();
        c->replot();   // ticks follow the layout of the replot before
        return c->yAxis->tickVectorLabels().size();
    };
    EXPECT_EQ(labels(600), 16);
    const int low = int(labels(150));
    EXPECT_GE(low, 4);
    EXPECT_LE(low, 8);
}

// The working-time chart labels its bars' days: every tick in view stands
// at a bar, no two ticks say the same date, and every bar has its date
// while the dates fit beside each other.
TEST(ChartPages, WorkingTimeDatesStandOncePerBar)
{
    Pages w;
    ChartSet &charts = w.charts;
    w.host.show();
    QCustomPlot *c = charts.GetChart(WorkingTimeChart);
    const struct
    {
        int days;
        bool allLabelled;   // false: too many days for a date under each bar
    } cases[] = {{1, true}, {2, true}, {3, true}, {5, true}, {40, false}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.days);
        std::vector<Rec> recs;
        for (int d = 0; d < k.days; ++d)
            for (int m = 0; m < 30; m += 2)
                recs.push_back(Rec{.local = ChartFixture::at(8, m, d), .inputs = kEngine});
        AlarmInterbaseDatabase db;
        db.LoadBinary(ChartFixture::recordBlock(recs));
        db.Prepare();
        ChartSettings s;
        ChartData data;
        BuildAllCharts(db, s, data);
        charts.Fill(data, false, 100, false);
        c->replot();
        c->replot();   // ticks follow the layout of the replot before
        const BarData &bars = charts.GetData().workingTime;
        ASSERT_EQ(bars.size(), k.days);
        QStringList labels;
        QList<double> ticks;
        for (qsizetype i = 0; i < c->xAxis->tickVector().size(); ++i) {
            const double tick = c->xAxis->tickVector()[i];
            if (!c->xAxis->range().contains(tick))
                continue;
            EXPECT_TRUE(bars.x.contains(tick)) << "tick between bars at " << tick;
            ticks << tick;
            labels << c->xAxis->tickVectorLabels()[i];
        }
        const std::string shown = labels.join(u' ').toStdString();
        EXPECT_EQ(QSet<QString>(labels.begin(), labels.end()).size(), labels.size()) << shown;
        if (k.allLabelled)
            EXPECT_EQ(labels.size(), k.days) << shown;
        else
            EXPECT_GE(labels.size(), 3) << shown;
        // Neighbouring dates leave room between them.
        if (ticks.size() > 1) {
            const double apart = c->xAxis->coordToPixel(ticks[1]) - c->xAxis->coordToPixel(ticks[0]);
            EXPECT_GT(apart, QFontMetrics(c->xAxis->tickLabelFont()).horizontalAdvance(labels[0])) << shown;
        }
    }
}

// The dates of the bottom axes are written year, month, day with the date
// separator of the regional settings between them: the time charts' date
// over the time, the working-time chart's date alone.
TEST(ChartPages, AxisDatesTakeTheRegionalDateSeparator)
{
    const TestEnv::KeptDefaultLocale kept;
    const struct
    {
        QLocale locale;
        QChar separator;
    } cases[] = {
        {QLocale(QLocale::Polish, QLocale::Poland), u'.'},
        {QLocale(QLocale::Swedish, QLocale::Sweden), u'-'},
        {QLocale::c(), u'/'},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        Window w;
        const QString date = QStringLiteral("2009") + c.separator + QStringLiteral("07") + c.separator
                             + QStringLiteral("06");
        const auto labels = [&](int chart) {
            QCustomPlot *plot = w.charts.GetChart(chart);
            plot->replot();
            plot->replot();   // ticks follow the layout of the replot before
            return plot->xAxis->tickVectorLabels();
        };
        const QStringList speed = labels(SpeedChart);
        ASSERT_FALSE(speed.isEmpty());
        for (const QString &label : speed)
            EXPECT_TRUE(QRegularExpression(QRegularExpression::escape(date) + QStringLiteral("\\n10:\\d\\d"))
                            .match(label)
                            .hasMatch())
                << label.toStdString();
        const QStringList days = labels(WorkingTimeChart);
        ASSERT_FALSE(days.isEmpty());
        for (const QString &label : days)
            EXPECT_EQ(label.toStdString(), date.toStdString());
    }
}

// The figures of the value axes take the point, as every figure of the
// program does, in every program language (the charts' locale was the
// language's, whose decimal separator is a comma in Polish and German);
// nor are they grouped.
TEST(ChartPages, ValueAxesTakeThePointInEveryLanguage)
{
    const TestEnv::KeptDefaultLocale kept;
    for (const QLocale &language : {QLocale(QLocale::Polish, QLocale::Poland), QLocale(QLocale::German, QLocale::Germany),
                                    QLocale::c()}) {
        SCOPED_TRACE(language.name().toStdString());
        QLocale::setDefault(language);
        Window w;
        QStringList fractions, commas;
        for (int chart = 0; chart < ChartCount; ++chart) {
            QCustomPlot *plot = w.charts.GetChart(chart);
            plot->replot();
            plot->replot(); // ticks follow the layout of the replot before
            for (const QString &label : plot->yAxis->tickVectorLabels()) {
                if (label.contains(u'.'))
                    fractions << label;
                if (label.contains(u',') || label.contains(QChar(0xA0)))
                    commas << QStringLiteral("chart %1: %2").arg(chart).arg(label);
            }
        }
        EXPECT_FALSE(fractions.isEmpty()) << "no value axis with a fraction to show";
        EXPECT_EQ(commas.join(u'\n').toStdString(), "");
    }
}

// The names of the rows of the digital inputs and drivers charts stand
// wholly inside the plot: the lowest one above the bottom axis, clear of the
// dates under it, the highest one below the chart's top; every row keeps
// its name while the names fit beside the rows. Seen on the drawn chart:
// the names are drawn in a colour of their own and looked for in a grab.
TEST(ChartPages, RowNamesStandClearOfTheAxes)
{
    const struct
    {
        int chart;
        int rows;
        int height;
    } cases[] = {
        {DigitalChart, 1, 400}, {DigitalChart, 3, 400},  {DigitalChart, 3, 150}, {DigitalChart, 3, 100},
        {DigitalChart, 16, 600}, {DigitalChart, 16, 150}, {DriverChart, 3, 150},  {DriverChart, 5, 100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "chart " << c.chart << ", " << c.rows << " rows, " << c.height << " px");
        Pages w(c.height);
        std::vector<Rec> recs;
        for (int i = 0; i < 2 * c.rows; ++i)
            recs.push_back(Rec{.local = afterTen(i), .inputs = i % 2 ? 0 : -1, .driver = 1 + i / 2});
        AlarmInterbaseDatabase db;
        db.LoadBinary(ChartFixture::recordBlock(recs));
        db.Prepare();
        ChartSettings s;
        s.supportedInputs = (1u << c.rows) - 1;
        s.inputName = [](int n) {
            return n == 0 ? QStringLiteral("Przycisk napadowy") : QStringLiteral("Wejście %1").arg(n);
        };
        s.driverName = [](int id) { return QStringLiteral("Kierowca %1").arg(id); };
        ChartData data;
        BuildAllCharts(db, s, data);
        w.charts.Fill(data, false, 100, false);
        w.host.show();
        QCustomPlot *plot = w.charts.GetChart(c.chart);
        w.pages[size_t(c.chart)]->raise();
        plot->yAxis->setTickLabelColor(Qt::magenta);
        QApplication::processEvents();
        plot->replot();
        plot->replot();   // ticks follow the layout of the replot before
        // The rows with bars (the drivers chart's row of no driver has none
        // here).
        std::set<int> barRows;
        for (const GanttBar &bar : (c.chart == DigitalChart ? data.digital : data.drivers).bars)
            barRows.insert(bar.row);
        const int rows = int(barRows.size());
        ASSERT_EQ(rows, c.rows);

        const QImage image = plot->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int top = image.height(), bottom = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < plot->axisRect()->left(); ++x) {
                const QColor p = image.pixelColor(x, y);
                if (p.red() > 200 && p.blue() > 200 && p.green() < 200) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        ASSERT_GE(bottom, 0) << "no row names drawn";
        const int axis = int(std::lround(plot->xAxis->axisRect()->bottom()));
        EXPECT_LT(bottom, axis - 1) << "the lowest name reaches the bottom axis at " << axis;
        EXPECT_GT(top, 0) << "the highest name is cut by the chart's top";
        const QStringList names = plot->yAxis->tickVectorLabels();
        const int lineHeight = QFontMetrics(plot->yAxis->tickLabelFont()).height();
        const double perRow = plot->axisRect()->height() / plot->yAxis->range().size();
        if (perRow >= lineHeight + 2) {
            EXPECT_EQ(names.size(), rows) << names.join(u',').toStdString();
        } else {
            EXPECT_GE(names.size(), 1);
        }
    }
}

// The Gantt charts name every row that carries bars at every height of
// their page: from the default heights of a maximised history window (321
// pixels on a 1920x1080 screen, 196 on 1024x768) through that of the
// window's least size (107) down to the page's least, a pixel at a time.
// No two names run into each other or out of the axis, and the bars of a
// named row stand at its name. Where the page is too low for that, the
// chart grows taller and its page scrolls; at the default heights a unit's
// usual inputs need no scrolling.
TEST(ChartPages, EveryRowWithBarsIsNamedAtEveryPageHeight)
{
    // A 16-input unit (inputs 0, 3 to 15, 17 and 19) with the object's own
    // names; ignition, engine and an extra input come on, the kidnap input
    // and the rest never (their marker only).
    const uint32_t sixteen = 0x1u | 0xFFF8u | (1u << 17) | (1u << 19);
    const auto ownNames = [](int n) {
        switch (n) {
        case 5: return QStringLiteral("Stacyjka ciągnika");
        case 6: return QStringLiteral("Silnik");
        case 7: return QStringLiteral("Kidnaper");
        default: return QStringLiteral("Wejście %1").arg(n);
        }
    };
    const struct
    {
        const char *legend;
        int chart;
        uint32_t inputs;         // supported
        uint32_t comingOn;       // inputs that come on
        int drivers;             // drivers taking turns
        bool noScrollAtDefault;  // the default heights show every name unscrolled
    } cases[] = {
        {"a unit's usual inputs", DigitalChart, sixteen, 0x68, 0, true},
        {"every input of the unit on at some time", DigitalChart, sixteen, sixteen, 0, false},
        {"three inputs, all on", DigitalChart, 0x7, 0x7, 0, true},
        {"twelve drivers", DriverChart, 0x1, 0, 12, false},
        {"three drivers", DriverChart, 0x1, 0, 3, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        Pages w(330);
        std::vector<Rec> recs;
        for (int i = 0; i < 60; ++i) {
            Rec r{.local = afterTen(i), .speed = 40};
            // Ignition from 5 to 50, the engine from 10 to 45, the others
            // every other ten minutes.
            for (int n = 0; n < 32; ++n) {
                const bool on = n == 5 ? i >= 5 && i < 50 : n == 6 ? i >= 10 && i < 45 : (i / 10) % 2 == 1;
                if ((c.comingOn >> n & 1u) && on)
                    r.inputs |= int(1u << n);
            }
            r.driver = c.drivers ? 1 + (i / 5) % c.drivers : 0;
            recs.push_back(r);
        }
        QCustomPlot *plot = w.Show(c.chart, recs, c.inputs, ownNames);
        QWidget *page = w.pages[size_t(c.chart)];
        const GanttData &gantt = c.chart == DigitalChart ? w.charts.GetData().digital : w.charts.GetData().drivers;
        // The rows with bars (name -> row): besides the marker at the first
        // record that every input has.
        std::map<QString, int> withBars;
        for (const auto &[row, r] : gantt.rows)
            if (gantt.barsOfRow(row).size() > (c.chart == DigitalChart ? 1u : 0u))
                withBars[r.label] = row;
        ASSERT_FALSE(withBars.empty());
        const int line = QFontMetrics(plot->yAxis->tickLabelFont()).height();
        const int least = std::max(1, page->minimumSizeHint().height());
        // Per finding, the heights it was found at, the last of them and
        // the first finding.
        struct Found
        {
            int heights = 0;
            int last = -1;
            std::string first;
        };
        std::map<std::string, Found> found;
        const auto find = [&](const std::string &what, int height, const std::string &detail) {
            Found &f = found[what];
            if (f.heights == 0)
                f.first = std::to_string(height) + " px: " + detail;
            if (f.last != height)
                ++f.heights;
            f.last = height;
        };
        for (int height = 330; height >= least; --height) {
            page->setGeometry(0, 0, 800, height);
            // Settled: the layout, the chart's least height it asks for
            // after a replot, the layout again.
            for (int round = 0; round < 3; ++round) {
                QApplication::processEvents();
                plot->replot();
            }
            if (c.noScrollAtDefault && (height == 321 || height == 196) && plot->height() != height)
                find("the chart scrolls at a default height", height, std::to_string(plot->height()) + " px high");
            const QVector<double> ticks = plot->yAxis->tickVector();
            const QVector<QString> names = plot->yAxis->tickVectorLabels();
            ASSERT_EQ(ticks.size(), names.size());
            std::vector<double> pixels;
            for (const double t : ticks)
                pixels.push_back(plot->yAxis->coordToPixel(t));
            std::sort(pixels.begin(), pixels.end());
            for (size_t k = 1; k < pixels.size(); ++k)
                if (pixels[k] - pixels[k - 1] < line)
                    find("two names run into each other", height, std::to_string(pixels[k] - pixels[k - 1]) + " px apart");
            if (!pixels.empty()
                && (pixels.front() - line / 2.0 < plot->axisRect()->top()
                    || pixels.back() + line / 2.0 > plot->axisRect()->bottom()))
                find("a name out of the axis", height, "");
            const QImage image = plot->grab().toImage().convertToFormat(QImage::Format_RGB32);
            for (const auto &[name, row] : withBars) {
                const qsizetype k = names.indexOf(name);
                if (k < 0) {
                    find("a row with bars without its name", height,
                         "\"" + name.toStdString() + "\" among "
                             + QStringList(names.begin(), names.end()).join(u',').toStdString());
                    continue;
                }
                // The middle of the row's longest bar, at its name's height,
                // is in the row's colour.
                GanttBar longest;
                for (const GanttBar &b : gantt.barsOfRow(row))
                    if (b.end - b.start > longest.end - longest.start)
                        longest = b;
                const QPoint probe(int(plot->xAxis->coordToPixel((longest.start + longest.end) / 2)),
                                   int(std::lround(plot->yAxis->coordToPixel(ticks[k]))));
                if (image.pixelColor(probe) != ToQColor(gantt.rows.at(row).colour))
                    find("bars away from their row's name", height, name.toStdString());
            }
        }
        for (const auto &[what, f] : found)
            ADD_FAILURE() << what << " at " << f.heights << " of " << 330 - least + 1 << " heights, the first at "
                          << f.first;
    }
}

// A Gantt chart with few rows to name (none, one never on, one with bars,
// one driver) is as low as a chart can be and no
// lower: its least height is never below that of the other charts (two
// numbers, a date and a time beside its axes), and at the page height
// those give it, the chart fills its page without scrolling.
TEST(ChartPages, AGanttChartWithFewRowsKeepsAChartsLeastHeight)
{
    const struct
    {
        const char *legend;
        int chart;
        uint32_t inputs;   // supported
        uint32_t comingOn; // inputs that come on
        int drivers;       // drivers taking turns
    } cases[] = {
        {"no input", DigitalChart, 0x0, 0x0, 0},
        {"one input, never on", DigitalChart, 0x1, 0x0, 0},
        {"one input, on", DigitalChart, 0x1, 0x1, 0},
        {"no driver", DriverChart, 0x1, 0x0, 0},
        {"one driver", DriverChart, 0x1, 0x0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        Pages w(330);
        std::vector<Rec> recs;
        for (int i = 0; i < 60; ++i) {
            Rec r{.local = afterTen(i), .speed = 40, .driver = c.drivers ? 1 + (i / 5) % c.drivers : 0};
            for (int n = 0; n < 32; ++n)
                if ((c.comingOn >> n & 1u) && (i / 10) % 2 == 1)
                    r.inputs |= int(1u << n);
            recs.push_back(r);
        }
        QCustomPlot *plot = w.Show(c.chart, recs, c.inputs);
        QWidget *page = w.pages[size_t(c.chart)];
        // The least the window's chart panel gives a page: the other charts'.
        const int least = w.charts.GetChart(SpeedChart)->minimumHeight();
        page->setGeometry(0, 0, 800, least);
        for (int round = 0; round < 3; ++round) {
            QApplication::processEvents();
            plot->replot();
        }
        EXPECT_GE(plot->minimumHeight(), least);
        EXPECT_EQ(plot->height(), least) << "in a page " << least << " px high";
        EXPECT_EQ(ChartTexts::Findings(*plot, QString::fromLatin1(c.legend)).join(u';').toStdString(), "");
    }
}

TEST(ChartPages, WorkingTimeTipReadsAsTheDayList)
{
    // Engine-on records every 2 minutes from 00:00 to 23:58, and from 08:00
    // to 08:30 the next day: 23 h 58 min and 30 min.
    Pages w;
    w.host.show();
    std::vector<Rec> recs;
    for (int m = 0; m < 24 * 60; m += 2)
        recs.push_back(Rec{.local = ChartFixture::at(m / 60, m % 60), .inputs = kEngine});
    for (int m = 0; m <= 30; m += 2)
        recs.push_back(Rec{.local = ChartFixture::at(8, m, 1), .inputs = kEngine});
    AlarmInterbaseDatabase db;
    db.LoadBinary(ChartFixture::recordBlock(recs));
    db.Prepare();
    ChartData data;
    BuildAllCharts(db, ChartSettings{}, data);
    w.charts.Fill(data, false, 100, false);
    QCustomPlot *c = w.charts.GetChart(WorkingTimeChart);
    c->replot();
    const BarData &bars = w.charts.GetData().workingTime;
    const WorkingDays &days = w.charts.GetData().days;
    ASSERT_EQ(bars.size(), 2);
    const char *const expected[] = {"23 h 58 min", "30 min"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QPointF middle(c->xAxis->coordToPixel(bars.x[i]), c->yAxis->coordToPixel(bars.y[i] / 2));
        QMouseEvent move(QEvent::MouseMove, middle, c->mapToGlobal(middle), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(c, &move);
        EXPECT_EQ(QToolTip::text().toStdString(), expected[i]);
        EXPECT_EQ(QToolTip::text(), days.durations[i].trimmed());
    }
    QToolTip::hideText();
}

TEST(ChartPages, DraggingTheCursorSelectsTheGridRowOfTheRecordThere)
{
    struct Case
    {
        const char *legend;
        bool samples;
        double target;   // where the line is dropped
        int row;
    } cases[] = {
        {"time of a listed record", false, afterTen(4), 3},
        {"time of an unlisted record: the next listed one", false, afterTen(3), 3},
        {"between records: the nearer one", false, afterTen(5) + 10 * kSecond, 4},
        {"after the last listed record: the last row", false, afterTen(9), 4},
        {"samples axis: the index", true, 2, 2},
        {"samples axis, unlisted index", true, 5.4, 4},
    };
    for (const Case &c : cases) {
        Window w(c.samples);
        w.grid.setCurrentCell(1, 0);
        w.drag(SpeedChart, c.target);
        // The pixel grid limits where a mouse can drop the line.
        const QCustomPlot *chart = w.charts.GetChart(SpeedChart);
        const double pixel = chart->xAxis->range().size() / chart->axisRect()->width();
        EXPECT_NEAR(w.charts.GetCursorValue(SpeedChart), c.target, pixel) << c.legend;
        EXPECT_EQ(w.grid.currentRow(), c.row) << c.legend;
        EXPECT_GE(w.follows, 1) << c.legend;
    }
}

TEST(ChartPages, PressingAwayFromTheLinePansInsteadOfDragging)
{
    Window w;
    w.charts.SetCursorLines(afterTen(2), afterTen(2));
    w.grid.setCurrentCell(1, 0);
    QCustomPlot *c = w.charts.GetChart(DistanceChart);
    c->replot();
    const int y = c->axisRect()->center().y();
    const int x = int(c->xAxis->coordToPixel(afterTen(7)));
    QTest::mousePress(c, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    QTest::mouseRelease(c, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    EXPECT_DOUBLE_EQ(w.charts.GetCursorValue(DistanceChart), afterTen(2));
    EXPECT_EQ(w.grid.currentRow(), 1);
}

TEST(ChartPages, ScrollingTheLineOutOfViewSelectsTheRecordInTheMiddle)
{
    Window w;
    w.charts.SetCursorLines(afterTen(1), afterTen(1));
    QCustomPlot *c = w.charts.GetChart(FuelChart);
    c->xAxis->setRange(afterTen(0), afterTen(9));
    w.charts.ScrollChart(FuelChart, 0.5);   // now 10:04:30 .. 10:13:30
    EXPECT_DOUBLE_EQ(w.charts.GetCursorValue(FuelChart), (c->xAxis->range().lower + c->xAxis->range().upper) / 2);
    EXPECT_EQ(w.grid.currentRow(), 4);   // 10:09 is record 9: after the last listed one
    const int follows = w.follows;

    // A line still in view stays where it is; the window follows anyway.
    w.charts.ZoomChart(FuelChart, -0.2);
    EXPECT_EQ(w.follows, follows + 1);
}

// A chart zoomed and scrolled far out, up to the widest range the charts
// take: the axis leaves the ticks past every date without a label and
// dates the others, and a cursor line scrolled out of view is put in the
// middle, whatever number that is, selecting the grid's row nearest to it
// (the last row far right, the first far left).
TEST(ChartPages, ZoomedFarOutTheAxisDatesWhatIsADateAndTheCursorFindsItsRow)
{
    Window w(true);   // the speed chart over the samples, the engine chart over time
    const struct
    {
        double lower;
        double upper;
        int row;   // the grid's current row after, for the speed chart's cursor
    } ranges[] = {
        {-1e10, 1e10, -1},   // the cursor line stays in view
        {-4e249, 4e249, -1},
        {1e249, 9e249, 4},
        {1e11, 1e12, 4},     // ticks on both sides of the last date
        {-1e19, -1e18, 1},
    };
    for (const int chart : {int(SpeedChart), int(EngineChart)}) {
        QCustomPlot *c = w.charts.GetChart(chart);
        for (const auto &r : ranges) {
            SCOPED_TRACE(testing::Message() << "chart " << chart << ", " << r.lower << " .. " << r.upper);
            w.charts.SetCursorLines(4, afterTen(4));
            w.grid.setCurrentCell(2, 0);
            c->xAxis->setRange(r.lower, r.upper);
            ASSERT_EQ(c->xAxis->range().lower, r.lower);
            ASSERT_EQ(c->xAxis->range().upper, r.upper);
            c->replot();
            c->replot();   // ticks follow the layout of the replot before
            QApplication::processEvents();   // the scroll's selection
            if (chart == SpeedChart) {
                EXPECT_EQ(w.grid.currentRow(), r.row < 0 ? 2 : r.row);
            }
            if (chart != EngineChart)
                continue;
            const QVector<double> ticks = c->xAxis->tickVector();
            const QVector<QString> labels = c->xAxis->tickVectorLabels();
            ASSERT_EQ(ticks.size(), labels.size());
            ASSERT_FALSE(ticks.isEmpty());
            for (qsizetype i = 0; i < ticks.size(); ++i)
                EXPECT_EQ(labels[i].isEmpty(), std::fabs(ticks[i]) > TextUtil::kLastDayNumber)
                    << ticks[i] << ": " << labels[i].toStdString();
        }
    }
}

TEST(ChartPages, UndoZoomResetsEveryChartToItsData)
{
    Window w;
    for (int i : {int(SpeedChart), int(OdometerChart), int(WorkingTimeChart)})
        w.charts.GetChart(i)->xAxis->setRange(afterTen(3), afterTen(4));
    QTest::mouseDClick(w.charts.GetChart(SpeedChart), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(w.charts.GetChart(SpeedChart)->xAxis->range().lower, afterTen(0));
    EXPECT_DOUBLE_EQ(w.charts.GetChart(SpeedChart)->xAxis->range().upper, afterTen(9));
    EXPECT_DOUBLE_EQ(w.charts.GetChart(OdometerChart)->yAxis->range().lower, 1000);
    EXPECT_DOUBLE_EQ(w.charts.GetChart(OdometerChart)->yAxis->range().upper, 1029);
    EXPECT_DOUBLE_EQ(w.charts.GetChart(WorkingTimeChart)->xAxis->range().lower, ChartFixture::kDay - 0.5);
    EXPECT_DOUBLE_EQ(w.charts.GetChart(FuelChart)->yAxis->range().upper, 100);
}

TEST(ChartPages, ReadoutOfEachPage)
{
    Window w;
    const QStringList row = {"7", "x", "70", "1.5", "0", "-3"};
    const auto cell = [&](int c) { return row.value(c); };
    struct Case
    {
        int page;
        bool visible;
        QString value;
    } cases[] = {
        {SpeedChart, true, "70"},     {DistanceChart, true, "1.5"}, {FuelChart, true, "0"},
        {TemperatureChart, true, "-3"}, {EngineChart, true, "On"},   {WorkingTimeChart, false, ""},
        {DigitalChart, false, ""},    {DriverChart, false, ""},     {RotaChart, true, "700"},
        {OdometerChart, true, "1007.5"},
    };
    for (const Case &c : cases) {
        const Readout r = ChartReadout(c.page, QStringLiteral("Page"), cell, w.db);
        EXPECT_EQ(r.visible, c.visible) << c.page;
        EXPECT_EQ(r.value, c.value) << c.page;
        if (c.visible) {
            EXPECT_EQ(r.name, "Page ");
        }
    }
    // A record index the database does not hold.
    const auto missing = [](int c) { return c == 0 ? QStringLiteral("99") : QString(); };
    EXPECT_EQ(ChartReadout(EngineChart, "P", missing, w.db).value, "Off");
    EXPECT_EQ(ChartReadout(RotaChart, "P", missing, w.db).value, "");
}

TEST(ChartPages, CursorLinesAndColourBandFollowTheRecord)
{
    Window w(true);
    w.charts.SetCursorLines(4, afterTen(4));
    EXPECT_EQ(w.charts.GetCursorValue(SpeedChart), 4);
    EXPECT_EQ(w.charts.GetCursorValue(EngineChart), afterTen(4));
    EXPECT_FALSE(w.charts.GetCursorLine(WorkingTimeChart)->visible());
    w.charts.SetColourBand(afterTen(3), afterTen(5));
    EXPECT_EQ(w.charts.GetColourBand()->topLeft->coords().x(), afterTen(3));
    EXPECT_EQ(w.charts.GetColourBand()->bottomRight->coords().x(), afterTen(5));
    EXPECT_FALSE(w.charts.IsDateTimeX(SpeedChart));
    EXPECT_TRUE(w.charts.IsDateTimeX(EngineChart));
}

// The candle charts draw each candle as a body from 0 to its value in its
// series' colours; where many candles share a pixel column, the column shows
// the tallest body of each colour, the shorter one in front.
TEST(ChartPages, CandlesAreBodiesFromZeroInTheirSeriesColours)
{
    Pages w;
    ChartSet &charts = w.charts;

    // Speed: a blue candle at 10:02 and a red one (over the limit) at 10:06,
    // between empty ones that set the axes; then, from 10:10 to 10:20, ten
    // thousand candles a few to each pixel column, 20 and 100 km/h by turns,
    // the tall ones red. Temperature: -10 and 20 degrees.
    ChartData d;
    d.speed.addFromZero(afterTen(0), 0);
    d.speed.addFromZero(afterTen(2), 50);
    d.speed.addToZero(afterTen(6), 90);
    for (int i = 0; i < 10000; ++i) {
        const double x = afterTen(10) + i * (10 * kMinute / 10000);
        if (i % 2)
            d.speed.addToZero(x, 100);
        else
            d.speed.addFromZero(x, 20);
    }
    d.temperature.addFromZero(afterTen(0), 0);
    d.temperature.addFromZero(afterTen(2), -10);
    d.temperature.addFromZero(afterTen(6), 20);
    d.temperature.addFromZero(afterTen(8), 0);
    charts.Fill(std::move(d), false, 100, false);
    w.host.show();

    const QColor blue = ToQColor(ColourBlue), red = ToQColor(ColourRed), green = ToQColor(ColourGreen);
    struct Case
    {
        const char *legend;
        int chart;
        double x, value;   // where the body is looked at
        QColor expected;
    } cases[] = {
        {"speed below the limit", SpeedChart, afterTen(2), 25, blue},
        {"speed above the limit", SpeedChart, afterTen(6), 45, red},
        {"speed, above a body", SpeedChart, afterTen(2), 75, Qt::white},
        {"dense speed, above the short bodies", SpeedChart, afterTen(15), 80, red},
        {"dense speed, the short bodies in front", SpeedChart, afterTen(15), 10, blue},
        {"temperature below zero", TemperatureChart, afterTen(2), -5, blue},
        {"temperature above zero", TemperatureChart, afterTen(6), 10, green},
        {"temperature, below a body above zero", TemperatureChart, afterTen(6), -5, Qt::white},
    };
    std::map<int, QImage> images;
    for (int chart : {int(SpeedChart), int(TemperatureChart)}) {
        QCustomPlot *c = charts.GetChart(chart);
        c->replot();
        images[chart] = c->toPixmap(c->width(), c->height()).toImage();
    }
    for (const Case &c : cases) {
        QCustomPlot *plot = charts.GetChart(c.chart);
        const QPoint at(int(std::lround(plot->xAxis->coordToPixel(c.x))),
                        int(std::lround(plot->yAxis->coordToPixel(c.value))));
        EXPECT_EQ(images[c.chart].pixelColor(at).rgb(), c.expected.rgb()) << c.legend;
    }
}

TEST(ChartPages, PrintsTheActiveChartToAPrinter)
{
    Window w;
    QTemporaryDir dir;
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("chart.pdf"));
    ASSERT_TRUE(ChartSet::PrintChart(w.charts.GetChart(SpeedChart), &printer));
    QFile pdf(dir.filePath("chart.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    EXPECT_GT(pdf.size(), 1000);
    EXPECT_FALSE(ChartSet::PrintChart(nullptr, &printer));
}

} // namespace
