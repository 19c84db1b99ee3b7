#include "mapui/SharedPushpinFile.h"

#include "common/Exception.h"
#include "libwin/MapPushpinDatabase.h"
#include "platform/CodePage.h"
#include "platform/Prompt.h"

void LoadSharedPushpinFile(const QString &file)
{
    MapPushpinDatabase *db = MapGlobalPushpinDatabase;
    if (!db || file.isEmpty() || db->GetFileName().Length() > 0)
        return;
    // File names go to the push-pin database in code page 1250.
    const QByteArray name = CodePage::toCp1250(file);
    try {
        // Loading the global database rebuilds every map's push-pins.
        db->Load(MapText(name.constData(), int(name.size())), true);
    } catch (const Exception &e) {
        Prompt::showException(e.Message());
    }
}
