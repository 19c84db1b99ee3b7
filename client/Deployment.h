#pragma once
// Addresses that belong to a deployment of the suite rather than to the
// program. Change them here for another installation.

#include <QString>

namespace Deployment {

// Root of the documentation site; the user manual of a language lies under
// <root><language>/OrvelClient/pdf/OrvelClient.pdf.
inline const QString DocumentationSite = QStringLiteral("https://docs.orvel.example/");

// Scheme and host of the fleet-management web pages.
inline const QString FleetManagementSite = QStringLiteral("https://fleet.orvel.example");

// The monitoring server's address as the SSH host sees it: the far end of
// the SSH tunnel's port forward.
inline const QString SshForwardHost = QStringLiteral("127.0.0.1");

} // namespace Deployment
