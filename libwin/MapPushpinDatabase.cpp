#include "libwin/MapPushpinDatabase.h"

MapPushpinDatabase *MapGlobalPushpinDatabase = nullptr;

MapPushpinDatabase::MapPushpinDatabase() : categories{MapText()} {}
