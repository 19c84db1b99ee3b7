#pragma once
// Addresses that belong to a deployment of the suite rather than to the
// program. Change them here for another installation.

#include <QString>

namespace Deployment {

// Root of the documentation site; the user manual of a language lies under
// <root><language>/OrvelClient/pdf/OrvelClient.pdf.
inline const QString DocumentationSite = QStringLiteral("https://docs.orvel.example/");

} // namespace Deployment
