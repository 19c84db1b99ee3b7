/*
 * Builds "OrvelClient*"-prefixed translation keys from the given names and looks each one up with
 * Translate, passing the given text as the default.
 */
#include "reports/ReportTexts.h"

#include "common/Translator.h"

namespace ReportTexts {

QString Caption(const char *form, const char *component, const QString &design)
{
    // For example, form "ReportForm" and component "OkButton" give the key
    // "OrvelClient*ReportForm*OkButton*Caption"; the form name goes in exactly as passed.
    return Translate(QStringLiteral("OrvelClient*%1*%2*Caption").arg(QLatin1String(form), QLatin1String(component)),
                     design);
}

QString WindowCaption(const char *form, const QString &design)
{
    return Translate(QStringLiteral("OrvelClient*%1*Caption").arg(QLatin1String(form)), design);
}

QString Text(const char *form, const char *name, const QString &polish)
{
    return Translate(QStringLiteral("OrvelClient*%1*%2").arg(QLatin1String(form), QLatin1String(name)), polish);
}

} // namespace ReportTexts
