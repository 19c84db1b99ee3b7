#pragma once
// Registry names shared by the configuration program's windows.

#include <QString>

namespace ConfigKeys {

// The client's key: what is written here reaches OrvelClient at its next start.
inline const QString ClientKey = QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelClient");

// Host of the server-selector service written to OrvelServerSelector (a
// setting of its own under the client key, ServerSelectorHost).
inline const QString DefaultSelectorHost = QStringLiteral("selector.orvel.example");
QString SelectorAddress();

} // namespace ConfigKeys
