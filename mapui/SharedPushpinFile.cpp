/*
 * Loads the named file into the global push-pin database only when that database exists, a name is
 * given and it has no file yet; load errors are shown, not thrown.
 */
#include "mapui/SharedPushpinFile.h"

#include "common/Exception.h"
#include "libwin/MapPushpinDatabase.h"
#include "mapui/PushpinMapHost.h"
#include "platform/Prompt.h"

void LoadSharedPushpinFile(const QString &file)
{
    MapPushpinDatabase *db = MapGlobalPushpinDatabase;
    if (!db || file.isEmpty() || db->GetFileName().Length() > 0)
        return;
    try {
        // Loading the global database rebuilds every map's push-pins.
        db->Load(PushpinMapText(file), true);
    } catch (const Exception &e) {
        Prompt::showException(e.Message());
    }
}
