#pragma once
// The texts of a chart's axes as the chart draws them (its tick labels,
// placed as the chart library places them): each whole inside the chart
// and clear of its neighbours on its axis; the texts it shows over its plot
// whole inside the plot. For the programs that link the
// chart library.
#include <qcustomplot.h>

#include <QFontMetrics>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace ChartTexts {

// What of the chart's axis texts is cut or drawn over another, each a
// text naming the chart by name; none when every label stands whole.
inline QStringList Findings(QCustomPlot &plot, const QString &name)
{
    QStringList found;
    // As the chart shows itself now.
    plot.replot(QCustomPlot::rpImmediateRefresh);
    const QRect inside = plot.rect();
    const QRect area = plot.axisRect()->rect();
    for (QCPAxis *axis : plot.axisRect()->axes()) {
        if (!axis->visible() || !axis->tickLabels())
            continue;
        const QVector<double> ticks = axis->tickVector();
        const QVector<QString> labels = axis->tickVectorLabels();
        const QFontMetrics fm(axis->tickLabelFont());
        const int away = axis->offset() + axis->tickLengthOut() + axis->tickLabelPadding();
        QList<QRect> rects;
        QStringList texts;
        for (int i = 0; i < ticks.size() && i < labels.size(); ++i) {
            if (!axis->range().contains(ticks[i]) || labels[i].isEmpty())
                continue;
            const QSize size = fm.boundingRect(QRect(), Qt::TextDontClip | Qt::AlignHCenter, labels[i]).size();
            const int at = qRound(axis->coordToPixel(ticks[i]));
            QRect r;
            switch (axis->axisType()) {
            case QCPAxis::atBottom:
                r = QRect(at - size.width() / 2, area.bottom() + 1 + away, size.width(), size.height());
                break;
            case QCPAxis::atTop:
                r = QRect(at - size.width() / 2, area.top() - away - size.height(), size.width(), size.height());
                break;
            case QCPAxis::atLeft:
                r = QRect(area.left() - away - size.width(), at - size.height() / 2, size.width(), size.height());
                break;
            case QCPAxis::atRight:
                r = QRect(area.right() + 1 + away, at - size.height() / 2, size.width(), size.height());
                break;
            }
            rects << r;
            texts << QString(labels[i]).replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
        const QString side = axis->orientation() == Qt::Horizontal ? QStringLiteral("bottom") : QStringLiteral("left");
        for (int i = 0; i < rects.size(); ++i) {
            if (!inside.contains(rects[i]))
                found << QStringLiteral("%1 (%2x%3): %4 axis' \"%5\" cut by the chart's edge")
                             .arg(name)
                             .arg(plot.width())
                             .arg(plot.height())
                             .arg(side, texts[i]);
            if (i > 0 && rects[i].intersects(rects[i - 1]))
                found << QStringLiteral("%1 (%2x%3): %4 axis' \"%5\" drawn over \"%6\"")
                             .arg(name)
                             .arg(plot.width())
                             .arg(plot.height())
                             .arg(side, texts[i], texts[i - 1]);
        }
    }
    // The texts the chart shows over its plot ("Brak danych" on a chart
    // without data), each centred on its place: whole inside the plot's
    // area, which they are cut to.
    for (int i = 0; i < plot.itemCount(); ++i) {
        const auto *text = qobject_cast<QCPItemText *>(plot.item(i));
        if (!text || !text->visible() || text->text().isEmpty())
            continue;
        const QFontMetrics fm(text->font());
        QRect r = fm.boundingRect(QRect(), Qt::TextDontClip | text->textAlignment(), text->text())
                      .marginsAdded(text->padding());
        r.moveCenter(text->position->pixelPosition().toPoint());
        const QRect clip = text->clipToAxisRect() ? area : inside;
        if (!clip.contains(r))
            found << QStringLiteral("%1 (%2x%3): \"%4\" %5x%6 cut by the plot's %7x%8")
                         .arg(name)
                         .arg(plot.width())
                         .arg(plot.height())
                         .arg(text->text())
                         .arg(r.width())
                         .arg(r.height())
                         .arg(clip.width())
                         .arg(clip.height());
    }
    return found;
}

// Every chart shown in the window, each named by its page.
inline QStringList Findings(const QWidget &window)
{
    QStringList found;
    for (QCustomPlot *plot : window.findChildren<QCustomPlot *>())
        if (plot->isVisibleTo(&window) && plot->width() > 0 && plot->height() > 0)
            found << Findings(*plot, plot->parentWidget() && !plot->parentWidget()->objectName().isEmpty()
                                         ? plot->parentWidget()->objectName()
                                         : plot->objectName());
    return found;
}

} // namespace ChartTexts
