#pragma once
// The CSV separator as the settings form shows it. The client's default
// separator is a TAB, which a line edit shows as an empty field that a user
// would "fix"; the form shows it as the mark "<TAB>" and stores the mark as a
// real TAB again. Any other text is shown and stored as it stands.

#include <QString>

namespace SeparatorText {

// The visible mark of one TAB.
inline const QString TabMark = QStringLiteral("<TAB>");

// The stored value as the field shows it: every TAB as the mark.
QString Shown(const QString &stored);

// The field's text as it is stored: every mark (in any letter case) as a TAB.
QString Stored(const QString &shown);

} // namespace SeparatorText
