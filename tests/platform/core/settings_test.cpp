// The settings store: registry keys and application profiles.
#include "platform/core/settings.h"

#include <cctype>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/instance.h"
#include "tests/support/child_process.h"
#include "tests/support/test_env.h"

namespace {

using platform::AppProfile;
using platform::RegistryKey;

const char* const kZtdb = "Software\\Velkaro App\\ZTDB";

// prefix followed by the number, appended: GCC 12 takes "..." + std::string for an overlapping copy.
std::string numbered(const char* prefix, int number)
{
    std::string text = prefix;
    text += std::to_string(number);
    return text;
}

std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Registry, ValuesRoundTripWithTheirTypes)
{
    zt::test::TestEnv env;
    RegistryKey key(kZtdb);
    EXPECT_FALSE(key.exists());
    EXPECT_FALSE(key.getString("ZTDB Dir"));

    struct Case {
        const char* name;
        std::string data;
    };
    const Case strings[] = {
        {"ZTDB Dir", "/home/u/ZTDB"},
        {"Misc Dir", ""},
        {"quote\"and=equals", "a \"quoted\" = value\\with\\backslashes"},
        {"lines", "first\nsecond\r\n"},
        {"  padded  ", "  kept spaces  "},
    };
    for (const Case& c : strings)
        EXPECT_TRUE(key.setString(c.name, c.data)) << c.name;
    EXPECT_TRUE(key.setDword("Success", 1));
    EXPECT_TRUE(key.setDword("Navro", 0xFFFFFFFFu));
    EXPECT_TRUE(key.exists());

    for (const Case& c : strings)
        EXPECT_EQ(RegistryKey(kZtdb).getString(c.name), c.data) << c.name;
    EXPECT_EQ(key.getDword("success"), 1u) << "value names ignore case";
    EXPECT_EQ(key.getDword("Navro"), 0xFFFFFFFFu);
    EXPECT_FALSE(key.getDword("ZTDB Dir")) << "a string is not a number";
    EXPECT_FALSE(key.getString("Success")) << "a number is not a string";
    EXPECT_EQ(RegistryKey("software\\velkaro app\\ztdb").getDword("Success"), 1u) << "key paths ignore case";

    const auto names = key.valueNames();
    ASSERT_EQ(names.size(), 7u);
    EXPECT_EQ(names[0], "ZTDB Dir");
    EXPECT_EQ(names[6], "Navro");

    // The section keeps the key path with its backslashes.
    EXPECT_NE(fileText(platform::configDir() / "registry.ini").find("[Software\\Velkaro App\\ZTDB]"),
              std::string::npos);
}

TEST(Registry, KeysAreSeparateAndRemovable)
{
    zt::test::TestEnv env;
    RegistryKey ztdb(kZtdb);
    RegistryKey script("Software\\Velkaro App\\ZTScript");
    ASSERT_TRUE(ztdb.setDword("Success", 1));
    ASSERT_TRUE(script.create());
    EXPECT_TRUE(script.exists());
    EXPECT_TRUE(script.valueNames().empty());
    EXPECT_FALSE(script.getDword("Success"));

    EXPECT_TRUE(ztdb.deleteValue("Success"));
    EXPECT_FALSE(ztdb.deleteValue("Success"));
    EXPECT_TRUE(ztdb.exists());
    EXPECT_TRUE(ztdb.remove());
    EXPECT_FALSE(ztdb.exists());
    EXPECT_FALSE(ztdb.remove());
    EXPECT_TRUE(script.exists());
    EXPECT_FALSE(RegistryKey("bad]name").setDword("x", 1));
}

TEST(Registry, HandEditedAndDamagedFilesReadWhatIsSound)
{
    zt::test::TestEnv env;
    std::ofstream(platform::configDir() / "registry.ini")
        << "garbage before any section\r\n"
        << "[Software\\Velkaro App\\ZTDB]\r\n"
        << "\"ZTDB Dir\"=\"/db\"\r\n"
        << "\"Broken\"=\"no closing quote\r\n"
        << "\"Success\"=dword:00000001\r\n"
        << "\"TooLong\"=dword:123456789\r\n"
        << "\"unterminated=1\r\n"
        << "[unterminated section\r\n";
    RegistryKey key(kZtdb);
    EXPECT_EQ(key.getString("ZTDB Dir"), "/db");
    EXPECT_EQ(key.getDword("Success"), 1u);
    EXPECT_FALSE(key.getString("Broken"));
    EXPECT_FALSE(key.getDword("TooLong"));
    // Writing keeps the sound values.
    EXPECT_TRUE(key.setDword("New", 5));
    EXPECT_EQ(key.getString("ZTDB Dir"), "/db");
    EXPECT_EQ(key.getDword("New"), 5u);
}

TEST(Registry, ConcurrentWritersLoseNothing)
{
    zt::test::TestEnv env;
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < 20; ++i)
                EXPECT_TRUE(RegistryKey(kZtdb).setDword(numbered("v", t) + numbered("_", i), i));
        });
    for (auto& writer : writers)
        writer.join();
    EXPECT_EQ(RegistryKey(kZtdb).valueNames().size(), 80u);
}

TEST(Registry, OtherProcessesSeeChangesAtOnce)
{
    zt::test::TestEnv env;
    const std::string helper = zt::test::helperProgram("zt_platform_core_helper");
    ASSERT_TRUE(RegistryKey(kZtdb).setString("Dorn Dir", "/plugins"));
    zt::test::ChildProcess reader({helper, "registry-get", kZtdb, "Dorn Dir"});
    EXPECT_EQ(reader.readLine(20000), "/plugins");
    EXPECT_EQ(reader.wait(20000), 0);

    zt::test::ChildProcess writer({helper, "registry-set", kZtdb, "ZTSensorRegHelp", "/help"});
    ASSERT_EQ(writer.wait(20000), 0);
    EXPECT_EQ(RegistryKey(kZtdb).getString("ZTSensorRegHelp"), "/help");
    EXPECT_EQ(RegistryKey(kZtdb).getString("Dorn Dir"), "/plugins");
}

TEST(AppProfile, IntsAndStrings)
{
    zt::test::TestEnv env;
    AppProfile profile("Lumera");
    EXPECT_EQ(profile.getInt("Window", "Left", -7), -7);
    EXPECT_EQ(profile.getString("Window", "Title", "none"), "none");
    EXPECT_TRUE(profile.writeInt("Window", "Left", -120));
    EXPECT_TRUE(profile.writeString("Recent File List", "File1", "/data/a b.bmp"));
    EXPECT_TRUE(profile.writeString("Recent File List", "File2", ""));
    EXPECT_EQ(AppProfile("Lumera").getInt("window", "left", 0), -120);
    EXPECT_EQ(profile.getString("Recent File List", "File1"), "/data/a b.bmp");
    EXPECT_EQ(profile.getString("Recent File List", "File2", "default"), "");
    EXPECT_EQ(AppProfile("Quillet").getInt("Window", "Left", 3), 3) << "each application has its own file";
    EXPECT_TRUE(std::filesystem::exists(platform::configDir() / "Lumera.ini"));
}

TEST(AppProfile, NumbersAsTheProfileApiReadsThem)
{
    zt::test::TestEnv env;
    AppProfile profile("App");
    struct Case {
        const char* stored;
        int expected;
    };
    const Case cases[] = {{"42", 42}, {"  17 ", 17}, {"12abc", 12}, {"abc", 0}, {"", 0}, {"-5", -5},
                          {"99999999999", 0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(profile.writeString("S", "n", c.stored));
        EXPECT_EQ(profile.getInt("S", "n", 1), c.expected) << c.stored;
    }
}

TEST(AppProfile, RefusesWhatWouldCorruptTheFileOrLeaveTheFolder)
{
    zt::test::TestEnv env;
    struct Case {
        const char* app;
        const char* section;
        const char* entry;
        const char* value;
    };
    const Case cases[] = {
        {"../escape", "S", "e", "v"}, {"", "S", "e", "v"},     {"App", "S]x", "e", "v"},
        {"App", "", "e", "v"},        {"App", "S", "a=b", "v"}, {"App", "S", "e", "two\nlines"},
        {"App", "S", "", "v"},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(AppProfile(c.app).writeString(c.section, c.entry, c.value))
            << c.app << " [" << c.section << "] " << c.entry;
    EXPECT_FALSE(std::filesystem::exists(platform::configDir() / ".." / "escape.ini"));
    EXPECT_EQ(AppProfile("../escape").getInt("S", "e", 9), 9);
}

// Names built from the characters that mean something to the file's reader, in every position.
class NameFuzz {
public:
    std::string next()
    {
        static const char alphabet[] = {'a', 'B', ' ', '\t', '=', '#', ';', '[', ']', '"', '\\', '\r', '\n', '\xC3'};
        std::string name;
        for (int length = int(random_() % 5); length > 0; --length)
            name += alphabet[random_() % sizeof alphabet];
        return name;
    }

private:
    std::mt19937 random_{22};
};

std::string lowered(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Whatever name a writer takes must read back the same after any number of unrelated rewrites.
// Gives how many distinct names it took and how many it refused.
template <typename Set, typename Get>
std::pair<std::size_t, int> checkNamesRoundTrip(Set set, Get get)
{
    NameFuzz fuzz;
    std::map<std::string, std::pair<std::string, std::string>> accepted;  // by lowered name
    int refused = 0;
    constexpr int kNames = 200;
    for (int i = 0; i < kNames; ++i) {
        const std::string name = fuzz.next();
        const std::string value = numbered("v", i);
        if (set(name, value))
            accepted[lowered(name)] = {name, value};
        else
            ++refused;
        EXPECT_TRUE(set("unrelated", std::to_string(i))) << "a rewrite of the whole file";
        if (i % 50 == 49) {
            for (const auto& [key, entry] : accepted)
                EXPECT_EQ(get(entry.first), entry.second) << "name \"" << entry.first << "\" after " << i;
        }
    }
    return {accepted.size(), refused};
}

TEST(Registry, EveryValueNameRoundTripsThroughRewrites)
{
    zt::test::TestEnv env;
    RegistryKey key(kZtdb);
    const auto [accepted, refused] = checkNamesRoundTrip(
        [&](const std::string& name, const std::string& value) { return key.setString(name, value); },
        [&](const std::string& name) { return key.getString(name).value_or("<lost>"); });
    EXPECT_EQ(refused, 0) << "a value may have any name";
    EXPECT_GT(accepted, 50u);
    EXPECT_TRUE(key.setString("", "default value"));
    EXPECT_TRUE(key.setDword("x", 1));
    EXPECT_EQ(key.getString(""), "default value") << "the unnamed value";
}

TEST(AppProfile, EveryAcceptedEntryNameRoundTripsThroughRewrites)
{
    zt::test::TestEnv env;
    AppProfile profile("Fuzz");
    const auto [accepted, refused] = checkNamesRoundTrip(
        [&](const std::string& name, const std::string& value) { return profile.writeString("S", name, value); },
        [&](const std::string& name) { return profile.getString("S", name, "<lost>"); });
    EXPECT_GT(accepted, 15u);
    EXPECT_GT(refused, 0) << "the fuzzer reached no refused name";
}

TEST(AppProfile, HandWrittenQuotedNamesSurviveARewrite)
{
    zt::test::TestEnv env;
    std::ofstream(platform::configDir() / "Edited.ini") << "[S]\n\"#c\"=1\n\"a=b\"=2\n\"t \"=3\n\"\tx\"=4\n\"[y\"=5\nplain=6\n";
    AppProfile profile("Edited");
    ASSERT_TRUE(profile.writeString("Other", "k", "v"));
    struct Case {
        const char* name;
        const char* value;
    };
    for (const Case& c : {Case{"#c", "1"}, Case{"a=b", "2"}, Case{"t ", "3"}, Case{"\tx", "4"}, Case{"[y", "5"},
                          Case{"plain", "6"}})
        EXPECT_EQ(profile.getString("S", c.name, "<lost>"), c.value) << c.name;
    EXPECT_EQ(profile.getString("S", "a", "<none>"), "<none>") << "no key made from a part of another";
    EXPECT_NE(fileText(platform::configDir() / "Edited.ini").find("\nplain=6\n"), std::string::npos)
        << "names that need no quotes stay as they were";
}

}  // namespace
