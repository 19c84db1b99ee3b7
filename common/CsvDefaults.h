#pragma once
// The CSV format of the client's exports (server reports, history records
// and trips) while the registry values CsvSeparator and CsvDigitalPoint of
// the client key are not set. The settings program shows, and on Save
// keeps, the same, so that an untouched Save changes no export.

#include <QString>

namespace CsvDefaults {

inline const QString Separator = QStringLiteral("\t");
inline const QString DecimalPoint = QStringLiteral(",");

} // namespace CsvDefaults
