/*
 * Keeps the single settings record that every record database reads, replaced whole by
 * SetSettings.
 */
#include "offline/AlarmDatabase.h"

namespace {

AlarmDatabaseSettings &settings()
{
    // Built on first call with the struct's defaults; GetSettings before any SetSettings sees
    // those defaults.
    static AlarmDatabaseSettings s;
    return s;
}

} // namespace

void AlarmDatabase::SetSettings(const AlarmDatabaseSettings &s)
{
    settings() = s;
}

const AlarmDatabaseSettings &AlarmDatabase::GetSettings()
{
    return settings();
}
