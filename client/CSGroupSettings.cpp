/*
 * Reads the main window's start-up settings from the registry into a CSGroupSettings value, and
 * writes back the panel width, the column widths and the column chooser's choices. Read fills the
 * plain values first. Then, for each logical column, it reads the visibility, the width and who
 * set that width. Built-in widths are scaled by DesignScale when font metrics are given. Last
 * comes a panel width that fits the start columns. The writers use the same value names and the
 * COLUMNS sub-key from ColumnsKey, so Read finds what they store. ShowColumnChoice and
 * WriteColumnChoice both walk the one list built by columnChoice, so they cover the same values in
 * the same order.
 */
#include "client/CSGroupSettings.h"

#include "client/Deployment.h"
#include "client/GlobalSettings.h"
#include "common/ShownSettings.h"
#include "common/Translator.h"
#include "common/WinRegistry.h"
#include "platform/RegistryHive.h"

#include <QFontMetrics>
#include <QList>
#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

// Each of these arrays is indexed by logical column number.
const std::array<bool, CSGroupColControl::ColumnCount> CSGroupSettings::DefaultColumnVisible = {
    true, true, false, true, false, false, true, true, true, false, false, true, false};
// These are design widths in pixels for the dialog font. BuiltInColumnWidth leaves widths of 20 or
// less unscaled.
const std::array<int, CSGroupColControl::ColumnCount> CSGroupSettings::DefaultColumnWidth = {
    20, 20, 20, 100, 100, 100, 100, 30, 30, 30, 100, 70, 100};
const std::array<int, CSGroupColControl::ColumnCount> CSGroupSettings::ChooserColumnWidth = {
    20, 20, 20, 100, 100, 100, 100, 30, 30, 30, 70, 100, 0};

namespace {

QString ColumnsKey(const QString &clientKey)
{
    return clientKey + QStringLiteral("\\COLUMNS");
}

// Reads a number stored as text, with the default given as text, and keeps only its leading
// integer. For the double fields this always yields a whole number.
int ReadLeadingInt(const QString &key, const char *name, const char *defaultText)
{
    return GlobalSettings::LeadingInt(
        WinRegistry::ReadString(key, QString::fromLatin1(name), QString::fromLatin1(defaultText)));
}

} // namespace

double CSGroupSettings::DesignScale(const QFontMetrics &metrics)
{
    // The date-time width measured in the current font, plus 8, compared with the 100-pixel design
    // width. For example, an advance of 112 gives (112+8)/100 = 1.2. Any font that measures 92 or
    // less gives 1.0, so widths never shrink.
    const int dateTime = metrics.horizontalAdvance(QStringLiteral("0000-00-00 00:00:00"));
    return std::max(1.0, (dateTime + 8) / 100.0);
}

int CSGroupSettings::BuiltInColumnWidth(int logical, int designWidth, const QFontMetrics *metrics)
{
    // A missing metrics pointer, or an icon column of 20 pixels or less, keeps the design width as
    // it is.
    if (!metrics || designWidth <= 20)
        return designWidth;
    const int scaled = int(std::lround(designWidth * DesignScale(*metrics)));
    // For example, design width 100 at scale 1.2 gives 120. A header measuring 130 pixels raises
    // this to 142. A column whose header text is empty only needs 12.
    return std::max(scaled, metrics->horizontalAdvance(ColumnHeaderText(logical)) + 12);
}

CSGroupSettings CSGroupSettings::Read(const QString &key, double timeZoneOffsetHours, const QFontMetrics *metrics)
{
    using WinRegistry::ReadBool;
    using WinRegistry::ReadInteger;
    using WinRegistry::ReadString;

    CSGroupSettings s;
    s.AllowFleetManagement = ReadInteger(key, QStringLiteral("AllowFleetManagement"), 0);
    s.SampleDiffTime = ReadLeadingInt(key, "SampleDiffTime", "4");
    s.MinFuelFillings = ReadLeadingInt(key, "MinFuelFillings", "10");
    s.AnimationDelay = ReadLeadingInt(key, "AnimationDelay", "50");
    // The manual correction is read first and is kept only while AutoGpsTimeCorection is off. Its
    // default is on, so a missing value means the time-zone offset is used.
    s.GpsTimeCorrection = ReadLeadingInt(key, "ManualGpsTimeCorection", "0");
    if (ReadBool(key, QStringLiteral("AutoGpsTimeCorection"), true))
        s.GpsTimeCorrection = timeZoneOffsetHours;
    s.RaiseAlarmSound = ReadString(key, QStringLiteral("RaiseAlarmSound"), QString());
    s.RemindAlarmSound = ReadString(key, QStringLiteral("RemindAlarmSound"), QString());
    s.AlarmSoundEnabled = ReadBool(key, QStringLiteral("AlarmSoundEnabled"), true);
    s.TimeFormatString = ReadString(key, QStringLiteral("TimeFormatString"), QStringLiteral("hh:nn:ss"));
    s.DateFormatString = ReadString(key, QStringLiteral("DateFormatString"), QStringLiteral("yyyy-mm-dd"));
    s.ShortFormatString = ReadBool(key, QStringLiteral("ShortFormatString"), false);
    const QString columns = ColumnsKey(key);
    for (int n = 0; n < CSGroupColControl::ColumnCount; ++n) {
        const QString suffix = QString::number(n);
        s.ColumnVisible[n] =
            ReadInteger(columns, QStringLiteral("ObjColVisible") + suffix, DefaultColumnVisible[n] ? 1 : 0) != 0;
        // INT_MIN is used as the default so that a missing width can be told apart from any
        // ordinary stored width.
        constexpr int kNone = std::numeric_limits<int>::min();
        const int stored = ReadInteger(columns, QStringLiteral("ObjColWidth") + suffix, kNone);
        // Only a missing width gets the built-in, font-scaled width. A stored width is used
        // unchanged.
        s.ColumnWidth[n] = stored != kNone ? stored : BuiltInColumnWidth(n, DefaultColumnWidth[n], metrics);
        // A width counts as the user's only when it is stored and ObjColAutoWidth is 0. A missing
        // mark defaults to 1, which means the table's own width.
        s.ColumnWidthByUser[n] =
            stored != kNone && ReadInteger(columns, QStringLiteral("ObjColAutoWidth") + suffix, 1) == 0;
    }
    // The panel's built-in width holds the columns it starts with (frame and
    // scroll bar included) in the program's font. A stored width may be
    // anything an int holds: the sum is taken in 64 bits, and a panel too
    // wide for an int is as wide as one goes (the window shows it as far as
    // it has room).
    int panelWidth = DesignPanelWidth;
    if (metrics) {
        long long columnsWidth = 0;
        // The sum uses StartColumns, so the street column's width never counts, even if it is
        // stored as visible.
        const CSGroupColControl start = s.StartColumns();
        for (int n = 0; n < CSGroupColControl::ColumnCount; ++n)
            if (start.Visible[n])
                columnsWidth += s.ColumnWidth[n];
        const long long wanted =
            std::max<long long>(std::lround(DesignPanelWidth * DesignScale(*metrics)), columnsWidth + 24);
        panelWidth = int(std::min<long long>(wanted, std::numeric_limits<int>::max()));
    }
    // A stored panel width always wins over the computed one.
    s.ObjPanelWidth = ReadInteger(key, QStringLiteral("ObjPanelWidth"), panelWidth);
    // This reads a second time with a sentinel default, because a stored value equal to panelWidth
    // would look the same as a missing one after the first read.
    s.ObjPanelWidthStored =
        ReadInteger(key, QStringLiteral("ObjPanelWidth"), std::numeric_limits<int>::min()) != std::numeric_limits<int>::min();
    s.MapVisualizeInput1 = ReadInteger(key, QStringLiteral("MapVisualizeInput1"), -1);
    s.MapVisualizeInput2 = ReadInteger(key, QStringLiteral("MapVisualizeInput2"), -1);
    s.MapIconType = ReadInteger(key, QStringLiteral("MapIconType"), 1);
    return s;
}

CSGroupColControl CSGroupSettings::StartColumns() const
{
    CSGroupColControl columns;
    for (int n = 0; n < CSGroupColControl::ColumnCount; ++n)
        CSGroupColControl::SetVisible(columns, n, n == CSGroupColControl::Street ? false : ColumnVisible[n]);
    return columns;
}

QString CSGroupSettings::ColumnHeaderText(int logical)
{
    // Speed keeps its untranslated header. Any logical number without a case gets an empty text.
    switch (logical) {
    case CSGroupColControl::Name: return Translate(QStringLiteral("OrvelClient*CSGroupForm*Name"), QStringLiteral("Nazwa"));
    case CSGroupColControl::Driver: return Translate(QStringLiteral("OrvelClient*CSGroupForm*Driver"), QStringLiteral("Kierowca"));
    case CSGroupColControl::Group: return Translate(QStringLiteral("OrvelClient*CSGroupForm*Group"), QStringLiteral("Grupa"));
    case CSGroupColControl::GpsTime: return Translate(QStringLiteral("OrvelClient*CSGroupForm*TimeGPS"), QStringLiteral("Czas GPS"));
    case CSGroupColControl::Speed: return QStringLiteral("V");
    case CSGroupColControl::Fuel: return Translate(QStringLiteral("OrvelClient*CSGroupForm*Fuel"), QStringLiteral("Paliwo"));
    case CSGroupColControl::Temperature: return Translate(QStringLiteral("OrvelClient*CSGroupForm*Temperature"), QStringLiteral("Temp."));
    case CSGroupColControl::ExtIdent: return Translate(QStringLiteral("OrvelClient*CSGroupForm*ObjExtIdent"), QStringLiteral("Ident."));
    case CSGroupColControl::City: return Translate(QStringLiteral("OrvelClient*CSGroupForm*City"), QStringLiteral("Miasto"));
    default: return QString();
    }
}

void CSGroupSettings::WritePanelWidth(const QString &clientKey, int width)
{
    WinRegistry::WriteInteger(clientKey, QStringLiteral("ObjPanelWidth"), width);
}

void CSGroupSettings::WriteColumnWidths(const QString &clientKey, const QList<StoredWidth> &widths)
{
    const QString columns = ColumnsKey(clientKey);
    for (const StoredWidth &w : widths) {
        const QString suffix = QString::number(w.logical);
        WinRegistry::WriteInteger(columns, QStringLiteral("ObjColWidth") + suffix, w.width);
        // The byUser mark is written inverted (0 for the user's width), matching the test in Read.
        WinRegistry::WriteInteger(columns, QStringLiteral("ObjColAutoWidth") + suffix, w.byUser ? 0 : 1);
    }
}

int CSGroupSettings::ReadColumnWidth(const QString &clientKey, int logical, int defaultWidth)
{
    // Only the width is read here, not ObjColAutoWidth.
    return WinRegistry::ReadInteger(ColumnsKey(clientKey), QStringLiteral("ObjColWidth") + QString::number(logical),
                                    defaultWidth);
}

namespace {

struct ChoiceValue
{
    QString key;
    QString name;
    RegistryHive::Value value;
};

QList<ChoiceValue> columnChoice(const QString &clientKey, const CSGroupColControl &columns, const QString &timeFormat,
                                const QString &dateFormat, bool shortFormat)
{
    using RegistryHive::Value;
    // The three format values go under the client key. The ColumnCount visibility values follow
    // under COLUMNS, each stored as a DWord of 0 or 1.
    QList<ChoiceValue> values = {
        {clientKey, QStringLiteral("TimeFormatString"), Value::fromString(timeFormat)},
        {clientKey, QStringLiteral("DateFormatString"), Value::fromString(dateFormat)},
        {clientKey, QStringLiteral("ShortFormatString"), Value::fromDWord(shortFormat ? 1 : 0)},
    };
    for (int n = 0; n < CSGroupColControl::ColumnCount; ++n)
        values.append({ColumnsKey(clientKey), QStringLiteral("ObjColVisible") + QString::number(n),
                       Value::fromDWord(columns.Visible[n] ? 1 : 0)});
    return values;
}

} // namespace

void CSGroupSettings::ShowColumnChoice(ShownSettings &shown, const QString &clientKey,
                                       const CSGroupColControl &columns, const QString &timeFormat,
                                       const QString &dateFormat, bool shortFormat)
{
    // The list is built afresh on each call from the arguments given.
    for (const ChoiceValue &v : columnChoice(clientKey, columns, timeFormat, dateFormat, shortFormat)) {
        // The street column starts hidden whatever is stored for it: a
        // stored number reads as the hidden column shown, and OK writes it
        // as 0.
        const std::optional<RegistryHive::Value> stored = ShownSettings::Stored(v.key, v.name);
        // All three parts must hold: the name is the street column's visibility, the chosen value
        // is 0, and the stored value is a DWord.
        if (v.name == QStringLiteral("ObjColVisible%1").arg(int(CSGroupColControl::Street)) && v.value.dword == 0
            && stored && stored->type == RegistryHive::Value::Type::DWord)
            shown.ShownInPlaceOf(v.key, v.name, v.value, stored);
        else
            shown.Shown(v.key, v.name, v.value, stored);
    }
}

void CSGroupSettings::WriteColumnChoice(ShownSettings &shown, const QString &clientKey,
                                        const CSGroupColControl &columns, const QString &timeFormat,
                                        const QString &dateFormat, bool shortFormat)
{
    for (const ChoiceValue &v : columnChoice(clientKey, columns, timeFormat, dateFormat, shortFormat))
        shown.Write(v.key, v.name, v.value);
}

QString CSGroupSettings::ManualAddress(const QString &languageName)
{
    // The comparison is exact and case-sensitive, so "pl" or "PL " gives an empty text.
    if (languageName != QStringLiteral("PL"))
        return QString();
    return Deployment::DocumentationSite + languageName + QStringLiteral("/OrvelClient/pdf/OrvelClient.pdf");
}
