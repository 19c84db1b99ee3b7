// Record details panel: which sub-panels a record gets, and the lines, texts,
// positions and colours inside them, built offscreen and read back from the
// widgets.
#include "HistoryFixture.h"

#include "offline/VclIbRecord.h"

#include "mapui/VclMapFramePanel.h"
#include "records/CSObjectData.h"
#include "records/DbRecData.h"
#include "records/DeviceInputs.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>

#include <memory>

using HistoryFixture::records;
using HistoryFixture::variantWhere;

namespace {

// One caption and value pair read back from a sub-panel. y is the caption's y plus 2, and the
// value has its first two characters dropped.
struct Line
{
    int y;
    QString caption;
    QString value;
    QString colour;   // "", "red" or "blue"
};

// The sub-panels in their order with their heights, and the lines of each.
struct Panel
{
    // Owns the created panel, so every sub-widget is destroyed with the Panel.
    std::unique_ptr<QWidget> outer;
    QStringList names;
    QList<int> heights;
    // Keyed by the sub-panel's object name.
    std::map<QString, std::vector<Line>> lines;
};

// Builds the record panel and walks its direct QFrame children in child order. Each "Caption"
// label is paired with the "Value" label at the same y. The colour comes from "ff0000" or "0000ff"
// in the value's stylesheet.
Panel build(const ObjectDesc &object, const DbRecData &record)
{
    Panel p;
    p.outer.reset(VclIbRecord::CreatePanel(object, record, nullptr));
    for (QFrame *sub : p.outer->findChildren<QFrame *>(QString(), Qt::FindDirectChildrenOnly)) {
        p.names << sub->objectName();
        p.heights << sub->height();
        std::vector<Line> &lines = p.lines[sub->objectName()];
        const QList<QLabel *> labels = sub->findChildren<QLabel *>();
        for (QLabel *c : labels) {
            if (c->objectName() != QLatin1String("Caption"))
                continue;
            for (QLabel *v : labels)
                if (v->objectName() == QLatin1String("Value") && v->y() == c->y()) {
                    const QString style = v->styleSheet();
                    lines.push_back({c->y() + 2, c->text(), v->text().mid(2),
                                     style.contains("ff0000") ? "red" : style.contains("0000ff") ? "blue" : ""});
                }
        }
        // Sorted by y, so line order matches the panel's vertical order and not the order of
        // findChildren.
        std::sort(lines.begin(), lines.end(), [](const Line &a, const Line &b) { return a.y < b.y; });
    }
    return p;
}

// The first line with the caption in the named sub-panel, or null if either is missing. The
// pointer is only valid while the Panel lives.
const Line *find(const Panel &p, const QString &sub, const QString &caption)
{
    auto it = p.lines.find(sub);
    if (it == p.lines.end())
        return nullptr;
    for (const Line &l : it->second)
        if (l.caption == caption)
            return &l;
    return nullptr;
}

// Chooses a device variant through the fixture's predicate and leaves the rest of the description
// at its defaults.
ObjectDesc objectWith(const std::function<bool(const DeviceVariant &)> &want)
{
    ObjectDesc o;
    o.Variant = variantWhere(want);
    return o;
}

// Object 9101 is the id the input tests set up in ObjectDataStore. The time is noon of the fixture
// day (kDay + 0.5). Speed 57, direction 90 and 8 satellites feed the position lines.
DbRecData record(int kind, int status = 3)
{
    DbRecData r;
    r.OBJID = 9101;
    r.RECTYPE = kind;
    r.GPSSTATUS = status;
    r.GPSTIME = HistoryFixture::kDay + 0.5;
    r.GPSSPEED = 57;
    r.GPSDIR = 90;
    r.GPSSATNUM = 8;
    r.GPSLONGITUDE = 21012346;
    r.GPSLATITUDE = 52250000;
    r.CALCODOMETER = 12345.5;
    return r;
}

bool any(const DeviceVariant &) { return true; }

} // namespace

TEST(RecordDetails, SubPanelsFollowTheRecordKind)
{
    const ObjectDesc o = objectWith([](const DeviceVariant &v) {
        return PrvOrvelProperties::HasTemperature(v) && PrvOrvelProperties::HasFuelSensor(v);
    });
    struct Case { int kind; QStringList panels; } cases[] = {
        {10, {"RecordPanel"}},
        {2, {"RecordPanel", "StatusPanel"}},
        {22, {"RecordPanel", "SpeedPanel", "PositionPanel", "TemperaturePanel", "FuelPanel", "InputsPanel0",
              "InputsPanel8", "StatusPanel"}},
        {0, {"RecordPanel", "SpeedPanel", "PositionPanel", "TemperaturePanel", "FuelPanel", "InputsPanel0",
             "InputsPanel8"}},
        {40, {"RecordPanel"}},
    };
    // Kinds 22 and 0 get every sub-panel, and only 22 adds StatusPanel. Kinds 10 and 40 get only
    // RecordPanel, and kind 2 adds StatusPanel to it.
    for (const Case &c : cases) {
        const Panel p = build(o, record(c.kind));
        EXPECT_EQ(p.names, c.panels) << c.kind;
        int sum = 0;
        for (int h : p.heights)
            sum += h;
        // The outer panel is exactly as tall as its sub-panels together.
        EXPECT_EQ(p.outer->height(), sum) << c.kind;
    }
    // A kind outside the table shows no type line.
    EXPECT_EQ(find(build(o, record(40)), "RecordPanel", "Typ"), nullptr);
    // Kind −1 is in the table, named "None", while 40 has no type line.
    EXPECT_EQ(find(build(o, record(-1)), "RecordPanel", "Typ")->value, QStringLiteral("None"));
}

TEST(RecordDetails, PositionLines)
{
    const ObjectDesc o = objectWith(any);
    struct Case {
        int status;
        int dir;
        const char *position;
        const char *colour;
        const char *direction;
        const char *sats;
        const char *speed;
    } cases[] = {
        {0, 90, "Brak pozycji", "red", "", "0", "0 km/h"},
        {1, 90, "Nieważna (", "red", "E", "0", "0 km/h"},
        {2, 90, "Ważna  2D (", "", "E", "8", "57 km/h"},
        {3, 44, "Ważna  3D (", "", "N", "8", "57 km/h"},
        {3, 45, "Ważna  3D (", "", "NE", "8", "57 km/h"},
        {3, 359, "Ważna  3D (", "", "NW", "8", "57 km/h"},
        {3, 360, "Ważna  3D (", "", "", "8", "57 km/h"},
    };
    for (const Case &c : cases) {
        DbRecData r = record(0, c.status);
        r.GPSDIR = c.dir;
        const Panel p = build(o, r);
        const Line *pos = find(p, "PositionPanel", "Pozycja");
        ASSERT_TRUE(pos);
        EXPECT_TRUE(pos->value.startsWith(QString::fromUtf8(c.position))) << c.status << " " << pos->value.toStdString();
        EXPECT_EQ(pos->colour, QString::fromLatin1(c.colour)) << c.status;
        EXPECT_EQ(find(p, "PositionPanel", "Kierunek")->value, QString::fromLatin1(c.direction)) << c.dir;
        EXPECT_EQ(find(p, "PositionPanel", "Liczba satelit")->value, QString::fromLatin1(c.sats)) << c.status;
        EXPECT_EQ(find(p, "SpeedPanel", "Prędkość")->value, QString::fromLatin1(c.speed)) << c.status;
    }
    const Panel p = build(o, record(0));
    EXPECT_EQ(find(p, "PositionPanel", "Przebieg")->value, QStringLiteral("12345.5"));
    // The odometer line is at y 110 and the panel is 130 high, 20 below it.
    EXPECT_EQ(find(p, "PositionPanel", "Przebieg")->y, 110);
    EXPECT_EQ(p.heights[p.names.indexOf("PositionPanel")], 130);
}

TEST(RecordDetails, CityAndStreetComeFromTheMainMapPanel)
{
    const ObjectDesc o = objectWith(any);
    {
        // Without a place-name panel, the city is empty.
        const Panel p = build(o, record(0));
        EXPECT_EQ(find(p, "PositionPanel", "Miasto")->value, QString());
    }
    TMapFramePanel map;
    VclIbRecord::SetPlaceNamePanel(&map);
    const Panel p = build(o, record(0));
    // Reset right after the build, because the map panel is destroyed at the end of this scope.
    VclIbRecord::SetPlaceNamePanel(nullptr);
    // The city is the map's own answer for the record's raw coordinates.
    EXPECT_EQ(find(p, "PositionPanel", "Miasto")->value, map.GetPointCity(MapPoint(21012346, 52250000)));
    EXPECT_EQ(find(p, "PositionPanel", "Droga")->y, 70);
}

TEST(RecordDetails, AlarmLineAndOptionalRecordLines)
{
    const ObjectDesc recorder = objectWith([](const DeviceVariant &v) {
        // A recorder without a driver id.
        return PrvOrvelProperties::HasRecorder(v) && !PrvOrvelProperties::HasDriverId(v);
    });
    struct Case {
        int state;
        const char *value;
        const char *colour;
        int alarmY;
        int height;
    } cases[] = {
        {0x1 | 0x200 | 0x400, "Tak  Prędkość Poza trasą", "red", 30, 70},
        {0x2, "Ostrzeżenie ", "", 30, 70},
        {0x2 | 0x100, "Ostrzeżenie  Wejścia cyfrowe", "", 30, 70},
        {0, "Nie", "", 30, 70},
        {0x8, "Nie", "", 50, 90},   // the recorder's out-of-order line
    };
    for (const Case &c : cases) {
        DbRecData r = record(10);
        r.RECSTATE = c.state;
        const Panel p = build(recorder, r);
        const Line *alarm = find(p, "RecordPanel", "Alarm");
        ASSERT_TRUE(alarm);
        EXPECT_EQ(alarm->value, QString::fromUtf8(c.value)) << c.state;
        EXPECT_EQ(alarm->colour, QString::fromLatin1(c.colour)) << c.state;
        EXPECT_EQ(alarm->y, c.alarmY) << c.state;
        EXPECT_EQ(p.heights[0], c.height) << c.state;
        // The date line is always 20 below Alarm.
        EXPECT_EQ(find(p, "RecordPanel", "Data")->y, c.alarmY + 20) << c.state;
    }
    // Local date with its weekday (2026-03-02 12:00 is a Monday).
    const Line *date = find(build(recorder, record(10)), "RecordPanel", "Data");
    EXPECT_TRUE(date->value.endsWith(QStringLiteral(" (Poniedziałek)"))) << date->value.toStdString();
}

TEST(RecordDetails, FuelAndTemperature)
{
    // Neither a fuel sensor nor supply voltage: no panel, whatever else.
    const ObjectDesc noFuel = objectWith([](const DeviceVariant &v) {
        return !PrvOrvelProperties::HasFuelSensor(v) && !PrvOrvelProperties::HasSupplyVoltage(v);
    });
    // Without a fuel sensor or supply voltage the device gets no fuel panel, even for kind 0,
    // which otherwise shows every panel.
    EXPECT_FALSE(build(noFuel, record(0)).names.contains("FuelPanel"));

    const ObjectDesc full = objectWith([](const DeviceVariant &v) {
        return PrvOrvelProperties::HasFuelSensor(v) && PrvOrvelProperties::HasSupplyVoltage(v)
            && PrvOrvelProperties::HasTemperature(v);
    });
    DbRecData r = record(0);
    r.CALCFUEL = 43.25;
    r.SENSORFUEL = 40;
    r.SENSORSUPPFUEL = 3;
    r.SENSORACC = 24;
    r.SENSORTEMP = -128;
    Panel p = build(full, r);
    // The computed fuel 43.25 is shown with one decimal, 43.3, and the two sensor readings with
    // two decimals in parentheses.
    EXPECT_EQ(find(p, "FuelPanel", "Paliwo")->value, QStringLiteral("43.3 (40.00/3.00)"));
    EXPECT_EQ(find(p, "FuelPanel", "Napięcie zasilania")->value, QStringLiteral("24.00 [V]"));
    // −128 shows "Brak" and no progress bar.
    EXPECT_EQ(find(p, "TemperaturePanel", "Temperatura")->value, QStringLiteral("Brak"));
    EXPECT_TRUE(p.outer->findChildren<QProgressBar *>().isEmpty());
    r.SENSORTEMP = 18;
    p = build(full, r);
    EXPECT_EQ(find(p, "TemperaturePanel", "Temperatura")->value, QStringLiteral("18"));
    const QList<QProgressBar *> bars = p.outer->findChildren<QProgressBar *>();
    ASSERT_EQ(bars.size(), 1);
    EXPECT_EQ(bars[0]->value(), 18);
    // A real reading gets one bar set to the temperature, at a fixed place in its sub-panel.
    EXPECT_EQ(bars[0]->geometry(), QRect(180, 8, 120, 14));
}

TEST(RecordDetails, InputLines)
{
    // Configures object 9101 in the shared store, the id record() uses, so the panel reads these
    // names and texts.
    ObjectDesc &live = ObjectDataStore.GetOrCreateObject(9101);
    live.InputOnTexts = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    live.InputNames = {QStringLiteral("Napad")};
    const ObjectDesc o = objectWith([](const DeviceVariant &v) {
        return PrvOrvelProperties::SupportsInputs(v, 0x1) && PrvOrvelProperties::SupportsInputs(v, 0x20);
    });
    DbRecData r = record(0);
    // Input 0 shows its configured name and on text in red. Input 5 has no on text among the
    // three, so it shows the default state text in blue.
    r.SENSORBIN = 0x1 | 0x20;   // input 0 (an alarm input) and input 5 on
    const Panel p = build(o, r);
    const std::vector<Line> &lines = p.lines.at("InputsPanel0");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].y, 10);
    EXPECT_EQ(lines[0].caption, QStringLiteral("Napad"));
    EXPECT_EQ(lines[0].value, QStringLiteral("a"));
    EXPECT_EQ(lines[0].colour, QStringLiteral("red"));
    const Line *five = find(p, "InputsPanel0", DeviceInputs::GetInputName(5));
    ASSERT_TRUE(five);
    EXPECT_EQ(five->value, DeviceInputs::GetInputStateText(5, 1)) << "past the object's three on texts";
    EXPECT_EQ(five->colour, QStringLiteral("blue"));
    // 10 plus 20 for each line. For example, two lines would make 50.
    EXPECT_EQ(p.heights[p.names.indexOf("InputsPanel0")], 10 + 20 * int(lines.size()));

    // A unit without inputs 0-7 still gets the panel, 10 high.
    const ObjectDesc none = objectWith([](const DeviceVariant &v) { return !PrvOrvelProperties::SupportsInputs(v, 0xFF); });
    const Panel q = build(none, record(0));
    // The same rule with no lines: 10 + 20 × 0.
    EXPECT_EQ(q.heights[q.names.indexOf("InputsPanel0")], 10);
}

// A configuration that names only some inputs (the server sends INPUT5 and
// nothing before it) leaves empty names and texts for the others: those
// lines show the default name and state text, never a bare ":".
TEST(RecordDetails, InputsWithoutConfiguredTextsShowTheirDefaults)
{
    ObjectDesc &live = ObjectDataStore.GetOrCreateObject(9101);
    // Copied so the shared store can be restored for later tests.
    const ObjectDesc saved = live;
    live.InputNames = {"", "", "", "", "", QStringLiteral("Stacyjka ciągnika")};
    live.InputOnTexts = {"", "", "", "", "", QStringLiteral("wł.")};
    live.InputOffTexts = {"", "", "", "", "", QStringLiteral("wył.")};
    // A device with inputs 0 to 5, mask 0x3F.
    const ObjectDesc o = objectWith([](const DeviceVariant &v) { return PrvOrvelProperties::SupportsInputs(v, 0x3F); });
    DbRecData r = record(0);
    // Input 1 is on but has an empty name and texts, so it shows the default name and on text.
    // Input 2 is off and shows the default off text. Input 5 uses its configured name and "wł.".
    r.SENSORBIN = 0x2 | 0x20;   // inputs 1 and 5 on
    const Panel p = build(o, r);
    const std::vector<Line> &lines = p.lines.at("InputsPanel0");
    // One line for each of inputs 0 to 5 at least.
    ASSERT_GE(lines.size(), 6u);
    for (const Line &line : lines) {
        EXPECT_FALSE(line.caption.isEmpty()) << "line at " << line.y;
        EXPECT_FALSE(line.value.isEmpty()) << "line at " << line.y << " " << line.caption.toStdString();
    }
    const Line *one = find(p, "InputsPanel0", DeviceInputs::GetInputName(1));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->value, DeviceInputs::GetInputStateText(1, 1));
    const Line *two = find(p, "InputsPanel0", DeviceInputs::GetInputName(2));
    ASSERT_TRUE(two);
    EXPECT_EQ(two->value, DeviceInputs::GetInputStateText(2, 0));
    const Line *five = find(p, "InputsPanel0", QStringLiteral("Stacyjka ciągnika"));
    ASSERT_TRUE(five);
    EXPECT_EQ(five->value, QStringLiteral("wł."));
    live = saved;
}
