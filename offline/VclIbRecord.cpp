/*
 * Builds the details panel of one history record: a column of fixed-height sub-panels, each a set
 * of caption and value labels, stacked in a vertical layout inside one outer frame. CreatePanel
 * runs a Builder that always adds the record panel, then the speed, position, temperature, fuel
 * and input panels for data records only, and a status line for kinds 2, 13 and 22. The outer
 * frame's height is the sum of the sub-panel heights, and its minimum width comes from its widest
 * label. City and street names come from the map panel set by SetPlaceNamePanel, which is shared
 * file state.
 */
#include "offline/VclIbRecord.h"

#include "common/TextUtil.h"
#include "common/Translator.h"
#include "mapui/VclMapFramePanelBase.h"
#include "offline/AlarmDatabase.h"
#include "offline/ExportText.h"
#include "offline/FilterDlg.h"
#include "records/CSObjectData.h"
#include "records/DeviceInputs.h"
#include "records/DriverDatabase.h"
#include "records/GeoCoord.h"
#include "records/PrvOrvelProperties.h"
#include "records/RecordType.h"

#include <QDate>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace VclIbRecord {

namespace {

// A QPointer turns null when the map panel is destroyed, so the city and street lines then stay
// empty rather than reaching a deleted panel.
QPointer<TMapFramePanelBase> placePanel;

// Looks up the translation under the key prefix plus name, with defaultText (UTF-8) as the text
// when none is found; names such as "Type*Recorder" nest deeper under the same prefix.
QString K(const char *name, const char *defaultText)
{
    return Translate(QStringLiteral("OrvelClient*VclIbRecord*") + QLatin1String(name), QString::fromUtf8(defaultText));
}

constexpr const char *kRed = "color: #ff0000";
constexpr const char *kBlue = "color: #0000ff";

// One sub-panel: lines of caption and value at fixed positions.
class SubPanel
{
public:
    SubPanel(QWidget *outer, const char *name, int height)
        : m_frame(new QFrame(outer))
    {
        m_frame->setObjectName(QLatin1String(name));
        m_frame->setFixedHeight(height);
    }

    // Places the caption at CaptionX and the ": "-prefixed value at ValueX, both 2 pixels above
    // the line's position. Only the value label takes the style and is returned.
    QLabel *line(int position, const QString &caption, const QString &value, const char *style = nullptr)
    {
        auto *c = new QLabel(caption, m_frame);
        c->setObjectName(QStringLiteral("Caption"));
        c->move(CaptionX, position - 2);
        auto *v = new QLabel(QStringLiteral(": ") + value, m_frame);
        v->setObjectName(QStringLiteral("Value"));
        v->move(ValueX, position - 2);
        if (style)
            v->setStyleSheet(QLatin1String(style));
        return v;
    }

    QFrame *frame() const { return m_frame; }

private:
    QFrame *m_frame;
};

// dayOfWeek gives 0 for an invalid date, so the range check turns an unusable time into an empty
// name rather than an out-of-bounds index.
QString weekdayName(double dateTime)
{
    static const char *const days[7][2] = {
        {"Monday", "Poniedziałek"}, {"Tuesday", "Wtorek"}, {"Wednesday", "Środa"}, {"Thursday", "Czwartek"},
        {"Friday", "Piątek"},       {"Saturday", "Sobota"}, {"Sunday", "Niedziela"},
    };
    const int day = TextUtil::ToQDateTime(dateTime).date().dayOfWeek();   // 1 Monday .. 7 Sunday
    if (day < 1 || day > 7)
        return QString();
    return K(days[day - 1][0], days[day - 1][1]);
}

class Builder
{
public:
    // Holds references to the object and record, so a Builder must not outlive them; CreatePanel
    // uses it as a temporary. The outer frame is parented to owner, which therefore owns the
    // result.
    Builder(const ObjectDesc &object, const DbRecData &record, QWidget *owner)
        : m_object(object)
        , m_record(record)
        , m_variant(object.Variant)
        , m_outer(new QFrame(owner))
        , m_layout(new QVBoxLayout(m_outer))
    {
        m_outer->setObjectName(QStringLiteral("IbRecordPanel"));
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(0);
    }

    QWidget *build()
    {
        recordPanel();
        // Kinds outside 0 .. KindCount - 1, such as -1, get only the record panel.
        const int kind = m_record.RECTYPE;
        if (kind >= 0 && kind < RecordType::KindCount && RecordType::CategoryOf(kind) == RecordType::CategoryData) {
            speedPanel();
            positionPanel();
            if (PrvOrvelProperties::HasTemperature(m_variant))
                temperaturePanel();
            if (PrvOrvelProperties::HasFuelSensor(m_variant) || PrvOrvelProperties::HasSupplyVoltage(m_variant))
                fuelPanel();
            inputsPanel("InputsPanel0", 0, 8);
            inputsPanel("InputsPanel8", 8, 32);
        }
        if (kind == 2 || kind == 13 || kind == 22) {
            SubPanel p = add("StatusPanel", 30);
            p.line(LineStart, K("ExStatus", "Status"), QString::number(m_record.GPSSPEED));
        }
        m_layout->addStretch(1);
        // m_height has summed the height of every sub-panel passed to add, so the fixed height
        // equals the stacked frames with zero margins and spacing.
        m_outer->setFixedHeight(m_height);
        // As wide as its longest line, so that the details window's scroll
        // box scrolls to a value rather than cutting it off.
        int width = 0;
        for (QLabel *label : m_outer->findChildren<QLabel *>()) {
            label->adjustSize();
            // adjustSize first makes each label as wide as its text; the extra CaptionX added
            // below leaves a right margin equal to the left one.
            width = std::max(width, label->x() + label->width());
        }
        m_outer->setMinimumWidth(width + CaptionX);
        return m_outer;
    }

private:
    // The returned SubPanel copy shares the same frame pointer, so lines added through it land in
    // the frame already placed in the layout.
    SubPanel add(const char *name, int height)
    {
        SubPanel p(m_outer, name, height);
        m_layout->addWidget(p.frame());
        m_height += height;
        return p;
    }

    void recordPanel()
    {
        const bool recorderLine = PrvOrvelProperties::HasRecorder(m_variant)
            && (m_record.RECSTATE & DbRecData::StateOutOfOrder);
        const bool driverLine = PrvOrvelProperties::HasDriverId(m_variant);
        // The height grows by 20 for each optional line, matching the lines placed below: type,
        // the optional recorder and driver lines, alarm and date.
        SubPanel p = add("RecordPanel", 70 + (recorderLine ? 20 : 0) + (driverLine ? 20 : 0));

        const int kind = m_record.RECTYPE;
        if (kind == -1)
            p.line(LineStart, K("Type", "Typ"), K("Brak", "None"));
        else if (kind >= 0 && kind < RecordType::KindCount)
            p.line(LineStart, K("Type", "Typ"), RecordType::Text(kind));

        // Later lines are placed one LineStep apart from wherever the optional lines leave next,
        // so the alarm line moves down one step for each optional line shown.
        int next = LineStart + LineStep;
        if (recorderLine) {
            p.line(next, K("Type*Recorder", "Rejestrator"),
                   K("Type*RecordUnOrder", "Rekord nie w kolejności, rejestrator nie ściągnięty."));
            next += LineStep;
        }
        if (driverLine) {
            p.line(next, K("Driver", "Kierowca"), DriverDictionary.GetNameById(m_record.DRIVERID));
            next += LineStep;
        }

        QString reasons;
        if (m_record.RECSTATE & DbRecData::StateBySpeed)
            reasons += QLatin1Char(' ') + K("Speed", "Prędkość");
        if (m_record.RECSTATE & DbRecData::StateByInputs)
            reasons += QLatin1Char(' ') + K("Sensors", "Wejścia cyfrowe");
        if (!m_record.IsInTrace())
            reasons += QLatin1Char(' ') + K("OutOfTrace", "Poza trasą");
        // Alarm lines are red and list the reasons collected above; a warning shows the same
        // reasons unstyled; otherwise no reasons are shown.
        if (m_record.IsAlarm())
            p.line(next, K("Alarm", "Alarm"), K("InputState*Yes", "Tak") + QLatin1Char(' ') + reasons, kRed);
        else if (m_record.IsWarning())
            p.line(next, K("Alarm", "Alarm"), K("Warning", "Ostrzeżenie") + QLatin1Char(' ') + reasons);
        else
            p.line(next, K("Alarm", "Alarm"), K("InputState*No", "Nie"));

        // At the whole second the record grid and the trip grid show it at.
        const double shown = TextUtil::WholeSecondTime(m_record.GPSTIME
                                                       + AlarmDatabase::GetSettings().gpsTimeCorrection / 24.0);
        // The date sits one step below the alarm line. gpsTimeCorrection is in hours, so dividing
        // by 24 converts it to the day units of the time value before rounding to a whole second.
        p.line(next + LineStep, K("Date", "Data"),
               TextUtil::DateTimeToStr(shown) + QStringLiteral(" (") + weekdayName(shown) + QLatin1Char(')'));
    }

    void speedPanel()
    {
        // Bit 1 of the hardware configuration's word at byte 8: the unit
        // has an engine rotation sensor.
        const bool rotation = m_object.HardwareConfig[8] & 0x02;
        SubPanel p = add("SpeedPanel", rotation ? 50 : 30);
        // Speed is shown only with a valid fix (GPSSTATUS 2 or more); status 0 or 1 reads "0
        // km/h".
        p.line(LineStart, K("Speed", "Prędkość"),
               (m_record.GPSSTATUS >= 2 ? QString::number(m_record.GPSSPEED) : QStringLiteral("0"))
                   + QStringLiteral(" km/h"));
        if (rotation)
            p.line(LineStart + LineStep, K("Rotation", "Obroty"),
                   QString::number(m_record.SENSORROTA) + QStringLiteral(" /min"));
    }

    void positionPanel()
    {
        SubPanel p = add("PositionPanel", 130);
        const int status = m_record.GPSSTATUS;
        QString position;
        if (status == 0) {
            position = K("NoPosition", "Brak pozycji");
        } else {
            // Status 1 reads as invalid but still shows coordinates; 2 adds "2D", higher values
            // "3D"; the line is red whenever the status is below 2.
            position = status >= 2 ? K("Valid", "Ważna ") : K("Invalid", "Nieważna ");
            if (status == 2)
                position += QStringLiteral(" 2D ");
            else if (status > 2)
                position += QStringLiteral(" 3D ");
            position += QLatin1Char('(') + GeoCoord::FormatPointText(m_record.GetPosition()) + QLatin1Char(')');
        }
        p.line(LineStart, K("Position", "Pozycja"), position, status < 2 ? kRed : nullptr);
        p.line(LineStart + LineStep, K("Direction", "Kierunek"),
               status == 0 ? QString() : DirectionText(m_record.GPSDIR));
        TMapFramePanelBase *map = placePanel.data();
        p.line(LineStart + 2 * LineStep, K("City", "Miasto"), map ? map->GetPointCity(m_record.GetPosition()) : QString());
        p.line(LineStart + 3 * LineStep, K("Way", "Droga"), map ? map->GetPointStreet(m_record.GetPosition()) : QString());
        // The satellite count is forced to 0 without a valid fix.
        p.line(LineStart + 4 * LineStep, K("GpsSatNum", "Liczba satelit"),
               QString::number(status >= 2 ? m_record.GPSSATNUM : 0));
        p.line(LineStart + 5 * LineStep, K("Odometer", "Przebieg"), ExportText::FloatText(m_record.CALCODOMETER));
    }

    void temperaturePanel()
    {
        SubPanel p = add("TemperaturePanel", 30);
        // -128 is the no-sensor value and shows "None" without a bar.
        if (m_record.SENSORTEMP == -128) {
            p.line(LineStart, K("Temperature", "Temperatura"), K("None", "Brak"));
            return;
        }
        p.line(LineStart, K("Temperature", "Temperatura"), QString::number(m_record.SENSORTEMP));
        auto *bar = new QProgressBar(p.frame());
        bar->setObjectName(QStringLiteral("TemperatureBar"));
        bar->setGeometry(180, 8, 120, 30 - 16);
        // The bar's range starts at -127 because -128 never reaches here; clamping keeps any other
        // out-of-range value at the nearest end of the bar.
        bar->setRange(-127, 128);
        bar->setValue(std::clamp(m_record.SENSORTEMP, -127, 128));
        bar->setTextVisible(false);
    }

    void fuelPanel()
    {
        const bool fuel = PrvOrvelProperties::HasFuelSensor(m_variant);
        const bool analog = PrvOrvelProperties::HasAnalogInput(m_variant);
        const bool supply = PrvOrvelProperties::HasSupplyVoltage(m_variant);
        // One line for each feature present, plus 10 pixels; build calls this only with a fuel
        // sensor or supply voltage, so an analog input alone never shows.
        SubPanel p = add("FuelPanel", 10 + LineStep * (int(fuel) + int(analog) + int(supply)));
        int position = LineStart;
        if (fuel) {
            p.line(position, K("Fuel", "Paliwo"),
                   QString::asprintf("%.1f", m_record.CALCFUEL) + QLatin1Char(' ')
                       + QString::asprintf("(%.2f/%.2f)", double(m_record.SENSORFUEL), double(m_record.SENSORSUPPFUEL)));
            position += LineStep;
        }
        if (analog) {
            p.line(position, K("AnalogAC", "Przetwornik analogowy"),
                   QString::asprintf("%.2f", double(m_record.SENSORANALOG)));
            position += LineStep;
        }
        if (supply)
            p.line(position, K("Power", "Napięcie zasilania"), QString::asprintf("%.2f [V]", double(m_record.SENSORACC)));
    }

    void inputsPanel(const char *name, int first, int end)
    {
        std::vector<int> inputs;
        // Input i is listed only when the variant supports the single-bit mask 1 << i; the two
        // panels cover bits 0 .. 7 and 8 .. 31.
        for (int i = first; i < end; ++i)
            if (PrvOrvelProperties::SupportsInputs(m_variant, 1u << i))
                inputs.push_back(i);
        SubPanel p = add(name, 10 + LineStep * int(inputs.size()));
        // The names and texts are those of the record's own object in the
        // live store (a history record may belong to another object than
        // the description it came with).
        const ObjectDesc &owner = ObjectDataStore.GetObject(m_record.OBJID);
        int k = 0;
        for (int i : inputs) {
            const bool on = m_record.GetInput(i);
            const char *style = nullptr;
            // Inputs that are on are red for alarm inputs and blue otherwise; inputs that are off
            // stay unstyled.
            if (on)
                style = PrvOrvelProperties::IsAlarmInputMask(1u << i) ? kRed : kBlue;
            // A configuration that names only some inputs leaves empty names
            // and texts for the others: they read as the defaults, not as a
            // bare ":".
            const QString caption = FilterDlg::ShownInputName(owner, unsigned(i));
            QString value = GetInputStateText(owner, i, on);
            if (value.isEmpty())
                value = DeviceInputs::GetInputStateText(i, on ? 1 : 0);
            // k counts only the listed inputs, so lines stay contiguous even when unsupported
            // inputs are skipped.
            p.line(LineStart + LineStep * k++, caption, value, style);
        }
    }

    const ObjectDesc &m_object;
    const DbRecData &m_record;
    const DeviceVariant &m_variant;
    QFrame *m_outer;
    QVBoxLayout *m_layout;
    int m_height = 0;
};

} // namespace

QWidget *CreatePanel(const ObjectDesc &object, const DbRecData &record, QWidget *owner)
{
    return Builder(object, record, owner).build();
}

QString GetInputStateText(const ObjectDesc &object, int input, bool on)
{
    // The object's configured text for that state when it has one.
    const std::vector<QString> &texts = on ? object.InputOnTexts : object.InputOffTexts;
    // An index beyond the configured list falls back to the device default, but an empty
    // configured text is returned as is; the input panel handles that case itself.
    if (input >= 0 && size_t(input) < texts.size())
        return texts[size_t(input)];
    return DeviceInputs::GetInputStateText(input, on ? 1 : 0);
}

void SetPlaceNamePanel(TMapFramePanelBase *panel)
{
    placePanel = panel;
}

QString DirectionText(int degrees)
{
    static const char *const names[8] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
    // Integer division truncates into 45-degree sectors rather than centring them: 44 gives "N",
    // 100 gives 2 = "E", 350 gives 7 = "NW". 360 and above give an empty text.
    const int octant = degrees / 45;
    return octant >= 0 && octant < 8 ? QString::fromLatin1(names[octant]) : QString();
}

} // namespace VclIbRecord
