#pragma once
// Where the navigation and geocoding server answers: the registry values
// "NavigationServerHost" and "NavigationServerPort" of the client key, with
// this deployment's server as the default. Every window that gives a map
// panel its geocoding or navigation server (the main window, the history
// windows, the driver trip window, the alarm-rules editor) reads it here, so
// they all talk to the same server.

#include <QString>

struct NavigationServerSettings
{
    static inline const QString DefaultHost = QStringLiteral("nav.orvel.example");
    static constexpr int DefaultPort = 9498;

    QString Host = DefaultHost;
    int Port = DefaultPort;

    // Read at every call: a value changed by the settings program counts
    // from the next window on.
    static NavigationServerSettings Read(const QString &clientKey);
};
