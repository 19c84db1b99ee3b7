#pragma once
// The user's push-pin file for a window that opens a map: the main window at
// start-up, the history window, the driver trip window and the alarm-rules
// editor all name the same file from the client's settings.
//
// The one push-pin database is what every map shows; each map keeps one
// object per record, by the record's index. So the file is read into it only
// once, by the first window that asks, and remembered there. A later window
// finds the database already loaded and shows it as it is, unsaved changes
// included: reading the file again would bring back the records the user
// deleted and add records behind the maps' backs, so that an object on a map
// would stand for another record. A different file named meanwhile in the
// settings is not read either (the database keeps the file it has, and asks
// to save to it when the main window closes); it is read at the next start,
// or at once through a map's own "read push-pins from file" command.

#include <QString>

// Reads the file into the global push-pin database unless the database holds
// a file already; then rebuilds the push-pins of every registered map. An
// empty name reads nothing. A malformed file keeps what was read before the
// fault and is reported in an error box.
void LoadSharedPushpinFile(const QString &file);
