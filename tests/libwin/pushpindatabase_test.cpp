// A new push-pin database is empty apart from the one empty category name.
#include "libwin/MapPushpinDatabase.h"

#include <gtest/gtest.h>

namespace {

TEST(MapPushpinDatabase, StartsEmptyWithTheEmptyCategory)
{
    MapPushpinDatabase db;
    EXPECT_TRUE(db.records.empty());
    ASSERT_EQ(db.categories.size(), 1u);
    EXPECT_STREQ(db.categories.front().c_str(), "");
    EXPECT_EQ(db.bitmaps.size(), 1000u);
    for (const MapText &b : db.bitmaps)
        EXPECT_EQ(b.Length(), 0);
    EXPECT_EQ(db.file_name.Length(), 0);
    EXPECT_FALSE(db.modified);
}

} // namespace
