#pragma once
// Addresses of the fleet-management web pages, opened in the user's browser
// and logged in with the dispatcher's credentials: the company page and the
// page of one vehicle. Every query value is percent-encoded, so a value with
// "&", "=", "#" or blanks reaches the page whole and adds no parameter.
//
// The page takes the password from its address: it is part of what the
// browser is given (and may keep in its history). OpenBrowserWindow hands
// the address over through a page only the user can read, so it is on no
// program's command line (xdg-open's, the browser's).

#include <QString>

namespace FleetPages {

// site: scheme and host, as Deployment::FleetManagementSite.
// "/s2/Fleet/FleetLogin.aspx?company=...&user=...&passwd=..."
QString CompanyAddress(const QString &site, const QString &company, const QString &user, const QString &password);
// "\s2\Fleet\FleetLogin.aspx?company=...&user=...&passwd=...&objid=<id>"; the
// browser address turns the backslashes before the query into slashes.
QString VehicleAddress(const QString &site, const QString &company, const QString &user, const QString &password,
                       int objectId);

} // namespace FleetPages
