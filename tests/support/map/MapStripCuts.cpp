#include "tests/support/map/MapStripCuts.h"

#include "mapui/VclMapControlBar.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>

#include <iterator>

namespace {

// A frameless line edit draws its text 2 pixels in from either side, and 1
// pixel in from its top and bottom.
constexpr int kEditMargins = 2 * 2;
constexpr int kEditRows = 2 * 1;
// What the strip keeps free after its scale bar, as between two read-outs:
// a bar that reaches the strip's right edge seems to run on under the
// window's border.
constexpr int kAfterScaleBar = 5;

int TextWidth(const QWidget &w, const QString &text)
{
    return QFontMetrics(w.font()).horizontalAdvance(text);
}

int TextHeight(const QWidget &w)
{
    return QFontMetrics(w.font()).height();
}

} // namespace

QStringList MapStripCuts(const TMapInfoPanel &strip, bool withPlace)
{
    QStringList cut;
    const QRect inside = strip.rect();
    const struct
    {
        const char *name;
        const QWidget *widget;
        QString text;
        int margins;
        int rows; // its text's height is part of its own, with these margins; -1 none
    } parts[] = {{"place", strip.PlaceEdit(), strip.PlaceEdit()->text(), kEditMargins, kEditRows},
                 {"distance", strip.DistanceEdit(), strip.DistanceEdit()->text(), kEditMargins, kEditRows},
                 {"centre", strip.CenterEdit(), strip.CenterEdit()->text(), kEditMargins, kEditRows},
                 {"scale", strip.ScaleLabel(), strip.ScaleLabel()->text(), 0, 0},
                 {"scale bar", strip.ScaleBar(), QString(), 0, -1}};
    for (const auto &part : parts) {
        const QRect at = part.widget->geometry();
        if (!inside.contains(at))
            cut << QStringLiteral("%1 \"%2\" spans %3 to %4 of %5")
                       .arg(QLatin1String(part.name), part.text)
                       .arg(at.left())
                       .arg(at.right() + 1)
                       .arg(inside.width());
        const int needed = TextWidth(*part.widget, part.text) + part.margins;
        if (needed > at.width())
            cut << QStringLiteral("%1 \"%2\": needs %3 px, has %4")
                       .arg(QLatin1String(part.name), part.text)
                       .arg(needed)
                       .arg(at.width());
        const int high = part.rows < 0 ? 0 : TextHeight(*part.widget) + part.rows;
        if (high > at.height())
            cut << QStringLiteral("%1 \"%2\": needs %3 px high, has %4")
                       .arg(QLatin1String(part.name), part.text)
                       .arg(high)
                       .arg(at.height());
    }
    // No read-out over another (nor the scale's text over its bar).
    for (size_t i = 0; i < std::size(parts); ++i)
        for (size_t j = i + 1; j < std::size(parts); ++j)
            if (parts[i].widget->geometry().intersects(parts[j].widget->geometry()))
                cut << QStringLiteral("%1 over %2").arg(QLatin1String(parts[i].name), QLatin1String(parts[j].name));
    const QRect bar = strip.ScaleBar()->geometry();
    if (bar.width() > 0 && inside.contains(bar) && inside.right() - bar.right() < kAfterScaleBar)
        cut << QStringLiteral("scale bar spans %1 to %2 of %3, less than %4 px from the strip's end")
                   .arg(bar.left())
                   .arg(bar.right() + 1)
                   .arg(inside.width())
                   .arg(kAfterScaleBar);
    const QString name = strip.Place();
    const QString shown = strip.PlaceEdit()->text();
    if (shown != name) {
        const bool cutMarked = shown.endsWith(QChar(0x2026)) && name.startsWith(shown.chopped(1))
                            && strip.PlaceEdit()->toolTip() == name;
        if (withPlace || !cutMarked)
            cut << QStringLiteral("place \"%1\" shown as \"%2\"").arg(name, shown);
    }
    return cut;
}
