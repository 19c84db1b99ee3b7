/*
 * Function-local statics give each of the two settings structs a single instance, built on first
 * use.
 */
#include "offline/HistorySettings.h"

HistorySettings &HistorySettings::Get()
{
    static HistorySettings settings;
    return settings;
}

HistoryMapHooks &HistoryMapHooks::Get()
{
    static HistoryMapHooks hooks;
    return hooks;
}
