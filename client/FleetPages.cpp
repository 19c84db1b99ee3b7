/*
 * Builds the login addresses of the fleet web pages: site, a fixed page path and a query whose
 * company, user and password values are percent-encoded.
 */
#include "client/FleetPages.h"

#include <QUrl>

namespace FleetPages {

namespace {

QString encoded(const QString &value)
{
    // Every character outside letters, digits and "-._~" becomes %XX of its UTF-8 bytes ("a&b"
    // gives "a%26b"), so the result is plain ASCII and fromLatin1 keeps it unchanged.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString loginQuery(const QString &company, const QString &user, const QString &password)
{
    return QStringLiteral("?company=") + encoded(company) + QStringLiteral("&user=") + encoded(user)
           + QStringLiteral("&passwd=") + encoded(password);
}

} // namespace

QString CompanyAddress(const QString &site, const QString &company, const QString &user, const QString &password)
{
    return site + QStringLiteral("/s2/Fleet/FleetLogin.aspx") + loginQuery(company, user, password);
}

QString VehicleAddress(const QString &site, const QString &company, const QString &user, const QString &password,
                       int objectId)
{
    return site + QStringLiteral("\\s2\\Fleet\\FleetLogin.aspx") + loginQuery(company, user, password)
           + QStringLiteral("&objid=") + QString::number(objectId);
}

} // namespace FleetPages
