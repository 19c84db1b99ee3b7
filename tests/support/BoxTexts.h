#pragma once
// How a message box of the programs (MessageBoxPrompt) shows its texts: the
// label that shows a text (the box's own, or the one shown in its place,
// with the places where a line may end), the scroll area it is shown in,
// and what keeps a label from showing its text whole, wrapped as the label
// wraps it. Header only.
#include "platform/ui/MessageBoxPrompt.h"

#include <QChar>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>
#include <QWidget>

namespace BoxTexts {

// A label's text as the box was given it.
inline QString Given(const QLabel &label)
{
    return QString(label.text()).remove(MessageBoxPrompt::Break);
}

// The visible label of the box that shows text; none.
inline QLabel *ShownLabel(const QMessageBox &box, const QString &text)
{
    for (QLabel *label : box.findChildren<QLabel *>())
        if (label->isVisible() && Given(*label) == text)
            return label;
    return nullptr;
}

// The visible label of the box whose text holds part; none.
inline QLabel *LabelHolding(const QMessageBox &box, const QString &part)
{
    for (QLabel *label : box.findChildren<QLabel *>())
        if (label->isVisible() && Given(*label).contains(part))
            return label;
    return nullptr;
}

// The scroll area the widget is shown in inside the box; none.
inline const QScrollArea *ScrollerOf(const QWidget &widget, const QWidget &box)
{
    for (QWidget *w = widget.parentWidget(); w && w != &box; w = w->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(w))
            return area;
    return nullptr;
}

// What keeps the label from showing its text whole: a line of it wider
// than the label, wrapped as the label wraps it (cut at its side), or a
// label lower than its wrapped text (cut at its foot, where nothing
// scrolls).
inline QStringList Cuts(const QLabel &label, bool scrolls)
{
    QStringList cuts;
    const int width = label.contentsRect().width();
    QString text = label.text();
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, label.font());
    QTextOption option;
    option.setWrapMode(label.wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (line.naturalTextWidth() > width)
            cuts << QStringLiteral("\"%1…\" %2 px wide in %3 px")
                        .arg(QString(text.mid(line.textStart(), 30)).remove(MessageBoxPrompt::Break))
                        .arg(line.naturalTextWidth())
                        .arg(width);
    }
    layout.endLayout();
    if (!scrolls && label.height() < label.heightForWidth(label.width()))
        cuts << QStringLiteral("%1 px high for a text of %2 px").arg(label.height()).arg(label.heightForWidth(label.width()));
    return cuts;
}

} // namespace BoxTexts
