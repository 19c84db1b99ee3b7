#include "tests/support/map/MapStripCuts.h"

#include "mapui/VclMapControlBar.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>

namespace {

// A frameless line edit draws its text 2 pixels in from either side.
constexpr int kEditMargins = 2 * 2;
// What the strip keeps free after its scale bar, as between two read-outs:
// a bar that reaches the strip's right edge seems to run on under the
// window's border.
constexpr int kAfterScaleBar = 5;

int TextWidth(const QWidget &w, const QString &text)
{
    return QFontMetrics(w.font()).horizontalAdvance(text);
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
    } parts[] = {{"place", strip.PlaceEdit(), strip.PlaceEdit()->text(), kEditMargins},
                 {"distance", strip.DistanceEdit(), strip.DistanceEdit()->text(), kEditMargins},
                 {"centre", strip.CenterEdit(), strip.CenterEdit()->text(), kEditMargins},
                 {"scale", strip.ScaleLabel(), strip.ScaleLabel()->text(), 0},
                 {"scale bar", strip.ScaleBar(), QString(), 0}};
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
    }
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
