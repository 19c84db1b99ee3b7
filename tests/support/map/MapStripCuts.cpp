#include "tests/support/map/MapStripCuts.h"

#include "mapui/VclMapControlBar.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>

namespace {

// A frameless line edit draws its text 2 pixels in from either side.
constexpr int kEditMargins = 2 * 2;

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
