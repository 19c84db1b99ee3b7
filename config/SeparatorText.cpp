/*
 * Converts the CSV separator between its stored text and the field's text, with each TAB shown as
 * the mark.
 */
#include "config/SeparatorText.h"

namespace SeparatorText {

QString Shown(const QString &stored)
{
    QString shown = stored;
    return shown.replace(QLatin1Char('\t'), TabMark);
}

QString Stored(const QString &shown)
{
    QString stored = shown;
    // The match ignores letter case, so a typed "<tab>" is also stored as a TAB.
    return stored.replace(TabMark, QStringLiteral("\t"), Qt::CaseInsensitive);
}

} // namespace SeparatorText
