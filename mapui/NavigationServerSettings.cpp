/*
 * Starts from the defaults and replaces each with the client key's registry value, so an absent
 * value keeps its default.
 */
#include "mapui/NavigationServerSettings.h"

#include "common/WinRegistry.h"

NavigationServerSettings NavigationServerSettings::Read(const QString &clientKey)
{
    NavigationServerSettings s;
    s.Host = WinRegistry::ReadString(clientKey, QStringLiteral("NavigationServerHost"), s.Host);
    s.Port = WinRegistry::ReadInteger(clientKey, QStringLiteral("NavigationServerPort"), s.Port);
    return s;
}
