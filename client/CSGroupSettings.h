#pragma once
// The registry values the main window reads when it is built, and the widths
// it writes back when it closes. Plain data and functions, so the rules can be
// checked without a window.
//
// All values lie under the client key (per-user hive first, machine-wide as
// fallback); the column values under its "\COLUMNS" sub-key as ObjColVisible<n>
// and ObjColWidth<n> for the logical columns n = 0..12. Any failure gives the
// default. Beside a stored width, ObjColAutoWidth<n> tells whose it is: 0
// for a width the user set, 1 or missing for the table's own (built in, or
// widened to the column's texts). An earlier version stored every visible
// column's width without a mark, the user's and the table's alike; such a
// width grows with its texts, as it did there. Numbers stored as texts (SampleDiffTime, MinFuelFillings,
// AnimationDelay, ManualGpsTimeCorection) are read by their leading integer:
// text that does not begin with a number gives 0.

#include "client/CSGroupColControl.h"

#include <QList>
#include <QString>

#include <array>

class QFontMetrics;
class ShownSettings;

struct CSGroupSettings
{
    static constexpr int DesignPanelWidth = 358;
    static const std::array<bool, CSGroupColControl::ColumnCount> DefaultColumnVisible;
    static const std::array<int, CSGroupColControl::ColumnCount> DefaultColumnWidth;
    // The column chooser's widths for columns without a stored width (they
    // differ from the start-up defaults in columns 10 to 12).
    static const std::array<int, CSGroupColControl::ColumnCount> ChooserColumnWidth;

    int AllowFleetManagement = 0;
    double SampleDiffTime = 4;
    int MinFuelFillings = 10;
    int AnimationDelay = 50;
    double GpsTimeCorrection = 0;   // hours
    QString RaiseAlarmSound;
    QString RemindAlarmSound;
    bool AlarmSoundEnabled = true;
    int ObjPanelWidth = DesignPanelWidth;
    // Whether ObjPanelWidth was stored (the user's width) or is built in.
    bool ObjPanelWidthStored = false;
    QString TimeFormatString = QStringLiteral("hh:nn:ss");
    QString DateFormatString = QStringLiteral("yyyy-mm-dd");
    bool ShortFormatString = false;
    std::array<bool, CSGroupColControl::ColumnCount> ColumnVisible = DefaultColumnVisible;
    std::array<int, CSGroupColControl::ColumnCount> ColumnWidth = DefaultColumnWidth;
    // Whether ColumnWidth is a width the user set (stored, and not marked
    // as the table's own).
    std::array<bool, CSGroupColControl::ColumnCount> ColumnWidthByUser{};
    int MapVisualizeInput1 = -1;
    int MapVisualizeInput2 = -1;
    int MapIconType = 1;

    // Reads every value. timeZoneOffsetHours is the local time-zone offset,
    // which replaces the manual correction while AutoGpsTimeCorection is on.
    // With the table's font metrics, the built-in widths (never a stored
    // one) are those of BuiltInColumnWidth, and the table panel's built-in
    // width holds the visible columns.
    static CSGroupSettings Read(const QString &clientKey, double timeZoneOffsetHours,
                                const QFontMetrics *metrics = nullptr);

    // The built-in widths were laid out for a dialog font in which the GPS
    // time column (100 pixels) just holds a date and a time; in the
    // program's font they grow by the same measure, and never shrink.
    static double DesignScale(const QFontMetrics &metrics);
    // A text column's built-in width in the program's font: the design width
    // grown by DesignScale, and at least as wide as the column's header. The
    // icon columns (20 pixels and less) keep theirs; without metrics the
    // design width.
    static int BuiltInColumnWidth(int logical, int designWidth, const QFontMetrics *metrics);

    // The columns the table starts with: the stored visibility, except that
    // the street column always starts hidden.
    CSGroupColControl StartColumns() const;

    // Header text of a logical column (row 0 of the table), translated.
    static QString ColumnHeaderText(int logical);

    // What the close handler writes: the table panel width under the client
    // key, and ObjColWidth<logical> with ObjColAutoWidth<logical> for each
    // column under "\COLUMNS". Results are ignored by the caller.
    struct StoredWidth
    {
        int logical = 0;
        int width = 0;
        bool byUser = false; // the user set it (else the table's own)
    };
    static void WritePanelWidth(const QString &clientKey, int width);
    static void WriteColumnWidths(const QString &clientKey, const QList<StoredWidth> &widths);
    // The stored width ObjColWidth<logical>, else defaultWidth.
    static int ReadColumnWidth(const QString &clientKey, int logical, int defaultWidth);
    // What the column chooser's OK stores: the three formats under the
    // client key and ObjColVisible<n> (0 or 1) for n = 0..12 under "\COLUMNS".
    // The main window takes them as shown when it reads them (ShowColumnChoice)
    // and writes them at each OK through the same ShownSettings: a value
    // another program stored since, whose box the user left, stays.
    static void ShowColumnChoice(ShownSettings &shown, const QString &clientKey, const CSGroupColControl &columns,
                                 const QString &timeFormat, const QString &dateFormat, bool shortFormat);
    static void WriteColumnChoice(ShownSettings &shown, const QString &clientKey, const CSGroupColControl &columns,
                                  const QString &timeFormat, const QString &dateFormat, bool shortFormat);

    // The address of the user manual for a language, or an empty text when
    // the manual is not offered for it (only for "PL" exactly).
    static QString ManualAddress(const QString &languageName);
};
