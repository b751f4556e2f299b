// The script tool's settings: recent files by whole path, the window text, and the stored values.
#include <array>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/settings.h"
#include "quillet/tool/script_tool_settings.h"
#include "tests/support/test_env.h"

namespace quillet {
namespace {

using Slots = std::array<std::string, RecentFiles::Count>;

// Holds the whole slot array before and after the call, not just the front slot, so a move that
// disturbs an unrelated slot also fails. The text "NULL" marks an empty slot.
struct RecentCase {
    const char* what;
    Slots before;
    std::string added;
    Slots after;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it, the
// struct would be shown as raw bytes.
void PrintTo(const RecentCase& c, std::ostream* os)
{
    *os << c.what;
}

class RecentFileAdd : public ::testing::TestWithParam<RecentCase> {};

TEST_P(RecentFileAdd, MovesSlots)
{
    // The slots are set directly, not through earlier Add calls, so each row tests one Add from a
    // known state.
    const RecentCase& c = GetParam();
    RecentFiles recent;
    recent.slots = c.before;
    recent.Add(c.added);
    EXPECT_EQ(recent.slots, c.after) << c.what;
}

// Adding "b.ztt" to a, b takes b out of slot 1, moves a from slot 0 to 1 and leaves the slots
// behind untouched. A path not yet listed shifts all slots by one, and the last falls out. The two
// rows with related paths fix that a match needs the whole path, not a common beginning.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecentFileAdd,
    ::testing::Values(
        RecentCase{"a listed file moves to the front",
                   {"a.ztt", "b.ztt", "NULL", "NULL", "NULL", "NULL"},
                   "b.ztt",
                   {"b.ztt", "a.ztt", "NULL", "NULL", "NULL", "NULL"}},
        RecentCase{"a new file pushes the others down",
                   {"a.ztt", "b.ztt", "NULL", "NULL", "NULL", "NULL"},
                   "c.ztt",
                   {"c.ztt", "a.ztt", "b.ztt", "NULL", "NULL", "NULL"}},
        RecentCase{"the sixth file is dropped",
                   {"1", "2", "3", "4", "5", "6"},
                   "7",
                   {"7", "1", "2", "3", "4", "5"}},
        RecentCase{"a slot that is only a leading part of the new path stays",
                   {"/s/s.ztt", "b.ztt", "NULL", "NULL", "NULL", "NULL"},
                   "/s/s.ztt.bak",
                   {"/s/s.ztt.bak", "/s/s.ztt", "b.ztt", "NULL", "NULL", "NULL"}},
        RecentCase{"a folder path does not take the slot of a file inside it",
                   {"/s", "/t/a.ztt", "NULL", "NULL", "NULL", "NULL"},
                   "/s/x.ztt",
                   {"/s/x.ztt", "/s", "/t/a.ztt", "NULL", "NULL", "NULL"}},
        RecentCase{"\"NULL\" as a path brings an empty slot to the front",
                   {"a.ztt", "NULL", "NULL", "NULL", "NULL", "NULL"},
                   "NULL",
                   {"NULL", "a.ztt", "NULL", "NULL", "NULL", "NULL"}}));

TEST(RecentFiles, EntriesShowEmptySlotsAsEmptyTexts)
{
    RecentFiles recent;
    // The last slot is longer than the marker but is still expected as an empty text: here a text
    // beginning with "NULL" counts as empty, unlike the whole-path match that Add uses.
    recent.slots = {"/p/one.ztt", "NULL", "NULL", "NULL", "NULL", "NULLx"};
    EXPECT_EQ(recent.Entries(), (std::vector<std::string>{"/p/one.ztt", "", "", "", "", ""}));
}

struct RectCase {
    const char* text;
    bool valid;
    // Read only when valid is true; the refused rows leave it zeroed.
    WindowPlacement placement;
};

void PrintTo(const RectCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class WindowRectText : public ::testing::TestWithParam<RectCase> {};

TEST_P(WindowRectText, ParsesWithinRange)
{
    const RectCase& c = GetParam();
    const auto parsed = ParseWindowRect(c.text);
    // Has to be an ASSERT: going on after a mismatch would dereference an empty optional below.
    ASSERT_EQ(parsed.has_value(), c.valid) << c.text;
    if (c.valid) {
        EXPECT_EQ(parsed->x, c.placement.x);
        EXPECT_EQ(parsed->y, c.placement.y);
        EXPECT_EQ(parsed->width, c.placement.width);
        EXPECT_EQ(parsed->height, c.placement.height);
    }
}

// The four numbers are x, y, width and height. The refused rows each break one thing: a width of
// 2000 where 1600 passes, an x of 1001, a negative x, a missing fourth number, the empty-slot
// marker, and no text.
INSTANTIATE_TEST_SUITE_P(Cases, WindowRectText,
                         ::testing::Values(RectCase{"100 50 900 700", true, {100, 50, 900, 700}},
                                           RectCase{"0 0 1600 1600", true, {0, 0, 1600, 1600}},
                                           RectCase{"100 50 2000 700", false, {}},
                                           RectCase{"1001 0 10 10", false, {}},
                                           RectCase{"-1 0 10 10", false, {}},
                                           RectCase{"100 50 900", false, {}},
                                           RectCase{"NULL", false, {}},
                                           RectCase{"", false, {}}));

TEST(ScriptToolSettings, MissingKeyGivesDefaultsAndEmptySlots)
{
    // Declared before the settings, so the environment is in place when they first reach the store
    // and outlasts them.
    zt::test::TestEnv env;
    ScriptToolSettings settings;
    // False tells the caller that the key is absent; the fields must then still hold what the
    // constructor gave them.
    EXPECT_FALSE(settings.Load());
    for (const std::string& slot : settings.recent.slots)
        EXPECT_EQ(slot, "NULL");
    EXPECT_EQ(settings.runningOption, 3);
    EXPECT_EQ(settings.runOptionText, "NULL");
    EXPECT_EQ(settings.runOutputFile, "NULL");
    EXPECT_EQ(settings.splitPositions, (std::array<int, 4>{0, 0, 0, 0}));
}

TEST(ScriptToolSettings, SavedValuesLoadBackUnderTheToolKey)
{
    zt::test::TestEnv env;
    ScriptToolSettings saved;
    saved.recent.slots = {"/a.ztt", "/b.ztt", "NULL", "NULL", "NULL", "NULL"};
    saved.windowRect = "100 50 900 700";
    saved.splitPositions = {11, 22, 33, 44};
    saved.runningOption = 5;
    saved.runOptionText = "0 640 480 3 0 0 0 0 0 0 0 0 0 0 1";
    saved.runOutputFile = "/out/run.txt";
    // The argument says that the output pane is there, which is what lets RunningOption be
    // written.
    ASSERT_TRUE(saved.Save(true));

    // The stored names are read directly as well: had Save and Load shared a wrong name, the round
    // trip below would still pass.
    const platform::RegistryKey key("Software\\Velkaro App\\ZTScript");
    // Stored names count from 0, so Recent_file1 is the second slot. A missing value becomes an
    // empty text and fails the comparison.
    EXPECT_EQ(key.getString("Recent_file1").value_or(""), "/b.ztt");
    // The third split position, index 2 of the array, hence 33.
    EXPECT_EQ(key.getDword("posDefList").value_or(0), 33u);
    EXPECT_EQ(key.getDword("RunningOption").value_or(0), 5u);

    // A second object, so equal fields must have come from the store and not from memory.
    ScriptToolSettings loaded;
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(loaded.recent.slots, saved.recent.slots);
    EXPECT_EQ(loaded.windowRect, saved.windowRect);
    EXPECT_EQ(loaded.splitPositions, saved.splitPositions);
    EXPECT_EQ(loaded.runningOption, 5);
    EXPECT_EQ(loaded.runOptionText, saved.runOptionText);
    EXPECT_EQ(loaded.runOutputFile, saved.runOutputFile);
}

TEST(ScriptToolSettings, RunningOptionIsWrittenOnlyWithTheOutputPane)
{
    zt::test::TestEnv env;
    ScriptToolSettings settings;
    // Differs from the default of 3; otherwise the last check could not tell a value that was
    // skipped from one that was stored.
    settings.runningOption = 4;
    ASSERT_TRUE(settings.Save(false));
    EXPECT_FALSE(platform::RegistryKey("Software\\Velkaro App\\ZTScript").getDword("RunningOption").has_value());
    ScriptToolSettings loaded;
    loaded.Load();
    EXPECT_EQ(loaded.runningOption, 3);
}

TEST(ScriptToolSettings, UnreadableValuesKeepTheirDefaults)
{
    zt::test::TestEnv env;
    platform::RegistryKey key("Software\\Velkaro App\\ZTScript");
    ASSERT_TRUE(key.create());
    // The key exists with this one value, so Load succeeds, in contrast to the absent key, and
    // each value it does not find leaves its field at the default.
    ASSERT_TRUE(key.setString("Recent_file0", "/only.ztt"));
    ScriptToolSettings loaded;
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(loaded.recent.slots[0], "/only.ztt");
    EXPECT_EQ(loaded.recent.slots[1], "NULL");
    EXPECT_EQ(loaded.windowRect, "NULL");
    EXPECT_EQ(loaded.runningOption, 3);
}

}  // namespace
}  // namespace quillet
