// String resources registered by module and looked up by id.
#include "platform/core/string_table.h"

#include <gtest/gtest.h>

namespace {

// Registers small tables under module names used only here and reads them back, covering lookup by
// module and id, replacement, and removal at scope end.
TEST(StringTable, LooksUpByModuleAndId)
{
    platform::StringTableRegistration a("st_test_a", {{100, "Open"}, {101, ""}});
    platform::StringTableRegistration b("st_test_b", {{100, "Close"}});
    EXPECT_EQ(platform::loadString("st_test_a", 100), "Open");
    EXPECT_EQ(platform::loadString("st_test_b", 100), "Close") << "ids are per module";
    // An id registered with empty text reads the same as the unknown id 102 below, so the result
    // alone cannot tell them apart.
    EXPECT_EQ(platform::loadString("st_test_a", 101), "");
    EXPECT_EQ(platform::loadString("st_test_a", 102), "") << "unknown id";
    EXPECT_EQ(platform::loadString("st_test_c", 100), "") << "unknown module";
}

TEST(StringTable, ReplacedAndGoneWithItsLibrary)
{
    {
        platform::StringTableRegistration a("st_test_life", {{7, "First"}});
        platform::registerStringTable("st_test_life", {{7, "Second"}});
        EXPECT_EQ(platform::loadString("st_test_life", 7), "Second");
    }
    // "Second" was registered by the plain call, yet it goes when a is destroyed.
    EXPECT_EQ(platform::loadString("st_test_life", 7), "") << "unloading the library drops its table";
}

}  // namespace
