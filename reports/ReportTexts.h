#pragma once
// Captions of the report and alarm-rule windows: "OrvelClient*" + form name
// (without its leading T) + "*" + component + "*Caption" (the window's own
// caption: "OrvelClient*" + form name + "*Caption"), with the design text as
// the default.

#include <QString>

namespace ReportTexts {

QString Caption(const char *form, const char *component, const QString &design);
QString WindowCaption(const char *form, const QString &design);
// "OrvelClient*" + form + "*" + name, for messages and list items.
QString Text(const char *form, const char *name, const QString &polish);

} // namespace ReportTexts
