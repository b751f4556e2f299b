// The settings store: registry keys and application profiles.
#include "platform/core/settings.h"

#include <cctype>
#include <climits>
#include <csignal>
#include <cstdint>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/core/instance.h"
#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/plain_file_access.h"
#include "tests/support/test_env.h"

namespace {

using platform::AppProfile;
using platform::RegistryKey;

// Most registry tests share this key. Its path is also its section header in registry.ini, so the
// hand-written files below must spell the header the same way, apart from case and outer blanks.
const char* const kZtdb = "Software\\Velkaro App\\ZTDB";

// prefix followed by the number, appended: GCC 12 takes "..." + std::string for an overlapping copy.
std::string numbered(const char* prefix, int number)
{
    std::string text = prefix;
    text += std::to_string(number);
    return text;
}

using zt::test::readText;
using zt::test::writeText;

// Worked out anew on each call instead of kept in a constant, because the settings folder follows
// the environment: a path taken once could name a folder that the running test no longer uses.
std::filesystem::path registryFile()
{
    return platform::configDir() / "registry.ini";
}

const char* const kDevices = "Software\\Velkaro App\\ZTDevices";

TEST(Registry, ValuesRoundTripWithTheirTypes)
{
    // Comes first because the checks right after it count on a store without this key. A key
    // object made on an empty store is not yet a key: it exists once something is written.
    zt::test::TestEnv env;
    RegistryKey key(kZtdb);
    EXPECT_FALSE(key.exists());
    EXPECT_FALSE(key.getString("ZTDB Dir"));

    struct Case {
        const char* name;
        std::string data;
    };
    // Each row holds something that a line of the form "name"="data" could lose: quotes, an equals
    // sign and backslashes in name or data, line ends inside the data, and blanks at both ends.
    // The empty string must come back as a present value, since an absent one would not compare
    // equal to it.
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
    // The top of the unsigned 32-bit range, which would show a trip through a signed or narrower
    // number.
    EXPECT_TRUE(key.setDword("Navro", 0xFFFFFFFFu));
    EXPECT_TRUE(key.exists());

    // Reads through a fresh key object each time, so the data cannot come from anything that `key`
    // itself remembers.
    for (const Case& c : strings)
        EXPECT_EQ(RegistryKey(kZtdb).getString(c.name), c.data) << c.name;
    EXPECT_EQ(key.getDword("success"), 1u) << "value names ignore case";
    EXPECT_EQ(key.getDword("Navro"), 0xFFFFFFFFu);
    EXPECT_FALSE(key.getDword("ZTDB Dir")) << "a string is not a number";
    EXPECT_FALSE(key.getString("Success")) << "a number is not a string";
    EXPECT_EQ(RegistryKey("software\\velkaro app\\ztdb").getDword("Success"), 1u) << "key paths ignore case";

    const auto names = key.valueNames();
    // Five strings and two numbers make seven names. They come in the order they were first
    // written, so index 0 is the first string and index 6 the last number.
    ASSERT_EQ(names.size(), 7u);
    EXPECT_EQ(names[0], "ZTDB Dir");
    EXPECT_EQ(names[6], "Navro");

    // The section keeps the key path with its backslashes.
    EXPECT_NE(readText(platform::configDir() / "registry.ini").find("[Software\\Velkaro App\\ZTDB]"),
              std::string::npos);
}

TEST(Registry, KeysAreSeparateAndRemovable)
{
    zt::test::TestEnv env;
    RegistryKey ztdb(kZtdb);
    RegistryKey script("Software\\Velkaro App\\ZTScript");
    ASSERT_TRUE(ztdb.setDword("Success", 1));
    // A key can exist without values: create() alone is enough for exists(), while the list of
    // names stays empty and lookups find nothing.
    ASSERT_TRUE(script.create());
    EXPECT_TRUE(script.exists());
    EXPECT_TRUE(script.valueNames().empty());
    EXPECT_FALSE(script.getDword("Success"));

    EXPECT_TRUE(ztdb.deleteValue("Success"));
    // The result tells whether there was something to delete, so the second call fails. Losing its
    // last value does not remove the key; that takes remove(), which likewise fails the second
    // time.
    EXPECT_FALSE(ztdb.deleteValue("Success"));
    EXPECT_TRUE(ztdb.exists());
    EXPECT_TRUE(ztdb.remove());
    EXPECT_FALSE(ztdb.exists());
    EXPECT_FALSE(ztdb.remove());
    EXPECT_TRUE(script.exists());
    // A closing bracket inside the path would end the section header early, so the write is
    // refused instead of making a header that reads back as another key.
    EXPECT_FALSE(RegistryKey("bad]name").setDword("x", 1));
}

TEST(Registry, HandEditedAndDamagedFilesReadWhatIsSound)
{
    zt::test::TestEnv env;
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the key reads it. Sound lines stand between the damaged ones to show that
    // one bad line does not stop the reading of those after it.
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
    // Nine hexadecimal digits do not fit in 32 bits. The value counts as absent; it is not cut
    // down to its first or last eight digits.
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
            // Each thread makes its own key object for each write, so nothing but the store itself
            // can keep the writers apart. The names run from v0_0 to v3_19 and never coincide
            // between threads.
            for (int i = 0; i < 20; ++i)
                EXPECT_TRUE(RegistryKey(kZtdb).setDword(numbered("v", t) + numbered("_", i), i));
        });
    for (auto& writer : writers)
        writer.join();
    // Four threads with twenty names each give 80. If two writers had read the same old file and
    // each saved its own copy, the later save would have dropped the other's value and the count
    // would be lower.
    EXPECT_EQ(RegistryKey(kZtdb).valueNames().size(), 80u);
}

TEST(Registry, OtherProcessesSeeChangesAtOnce)
{
    zt::test::TestEnv env;
    const std::string helper = zt::test::helperProgram("zt_platform_core_helper");
    ASSERT_TRUE(RegistryKey(kZtdb).setString("Dorn Dir", "/plugins"));
    // The value written just above must already be on disk when the child starts, as the child
    // shares no memory with this process.
    zt::test::ChildProcess reader({helper, "registry-get", kZtdb, "Dorn Dir"});
    EXPECT_EQ(reader.readLine(20000), "/plugins");
    EXPECT_EQ(reader.wait(20000), 0);

    // The other direction: a write made by the child must show in this process, which has already
    // used the same key, and must keep the value stored here before.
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
    // Section and entry names ignore case, as registry names do, and a second object for the same
    // application reads the same file.
    EXPECT_EQ(AppProfile("Lumera").getInt("window", "left", 0), -120);
    EXPECT_EQ(profile.getString("Recent File List", "File1"), "/data/a b.bmp");
    // An entry that is present but empty gives the empty string. The default stands in for an
    // absent entry alone.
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
    // Blanks before the number are skipped and digits count up to the first character that is
    // none, so "12abc" gives 12. Text without a leading number gives 0, and so does 99999999999,
    // which is beyond the range of an int.
    const Case cases[] = {{"42", 42}, {"  17 ", 17}, {"12abc", 12}, {"abc", 0}, {"", 0}, {"-5", -5},
                          {"99999999999", 0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(profile.writeString("S", "n", c.stored));
        // The default of 1 differs from each expected result, so a 0 here shows that the entry was
        // found and read as zero, not that the default was used.
        EXPECT_EQ(profile.getInt("S", "n", 1), c.expected) << c.stored;
    }
}

// Hand-written files read as the desktop's profile functions read them: blanks inside a header's
// brackets are no part of its name, and a value in quotes reads without them.
TEST(AppProfile, ReadsAsTheDesktopsProfileFunctions)
{
    zt::test::TestEnv env;
    // The same entry forms come with and without quotes, with blanks on either side of the equals
    // sign and after the closing quote, and with quotes that do not pair up.
    writeText(platform::configDir() / "Hand.ini", "[ section1 ]\nname1=val1\nname2=\"val2\"\nn=\"12\"\n"
                                                  "empty=\"\"\nspaced = \"  x  \"  \nsingle='s'\nmixed=\"m'\n"
                                                  "open=\"a\nlone=\"\ninside=a\"b\"\ntwice=\"\"t\"\"\n");
    AppProfile profile("Hand");
    struct Case {
        const char* entry;
        const char* value;
    };
    // One pair of quotes goes when the first and last characters are the same quote and are two
    // separate characters. So "m' keeps its mixed pair, a lone quote stays, a"b" does not begin
    // with one, and ""t"" loses just the outer pair. Blanks outside the quotes go first, which is
    // why those inside survive in `spaced`.
    const Case cases[] = {
        {"name1", "val1"}, {"name2", "val2"},   {"n", "12"},        {"empty", ""},        {"spaced", "  x  "},
        {"single", "s"},   {"mixed", "\"m'"}, {"open", "\"a"},    {"lone", "\""},       {"inside", "a\"b\""},
        {"twice", "\"t\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(profile.getString("section1", c.entry, "<absent>"), c.value) << c.entry;
    // The quotes come off before the number is read; otherwise the text would start with a
    // non-digit and give 0.
    EXPECT_EQ(profile.getInt("section1", "n", -1), 12);

    // What the store writes reads back as it was written, quotes and all.
    for (const char* value : {"\"quoted\"", "'single'", "\"\"", "\"", "\"half", "'mixed\""}) {
        // Stored as they are, some of these would lose their outer quotes under the reading rule
        // above: "quoted" would come back as quoted. The write has to make up for what the read
        // takes off.
        ASSERT_TRUE(profile.writeString("written", "v", value)) << value;
        EXPECT_EQ(profile.getString("written", "v"), value);
    }

    // The registry file follows the same rule for blanks inside a header's brackets, so the padded
    // header names the key that kZtdb spells without them.
    writeText(registryFile(), "[ Software\\Velkaro App\\ZTDB ]\n\"Dir\"=\"/db\"\n");
    EXPECT_EQ(RegistryKey(kZtdb).getString("Dir"), "/db");
    EXPECT_TRUE(RegistryKey(kZtdb).exists());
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
    // Each row breaks one rule. An application name may not be empty or lead out of the folder. A
    // section may not be empty, hold a closing bracket, or begin or end with a blank, which
    // reading would trim off. An entry may not be empty or hold this equals sign, and a value may
    // not run over two lines.
    const Case cases[] = {
        {"../escape", "S", "e", "v"}, {"", "S", "e", "v"},     {"App", "S]x", "e", "v"},
        {"App", "", "e", "v"},        {"App", "S", "a=b", "v"}, {"App", "S", "e", "two\nlines"},
        {"App", "S", "", "v"},        {"App", " S", "e", "v"},  {"App", "S\t", "e", "v"},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(AppProfile(c.app).writeString(c.section, c.entry, c.value))
            << c.app << " [" << c.section << "] " << c.entry;
    EXPECT_FALSE(std::filesystem::exists(platform::configDir() / ".." / "escape.ini"));
    // Reading under a refused application name is no error: it gives the default, as for an entry
    // that is not there.
    EXPECT_EQ(AppProfile("../escape").getInt("S", "e", 9), 9);
}

// Names built from the characters that mean something to the file's reader, in every position.
class NameFuzz {
public:
    // Gives names of zero to four characters, so the empty name turns up too, and short names
    // repeat often enough to overwrite earlier ones.
    std::string next()
    {
        // The last character is the first byte of a two-byte UTF-8 sequence, so where it stands in
        // a name the name is not valid UTF-8. The braces add no terminating zero, so sizeof is
        // exactly the number of characters to choose from.
        static const char alphabet[] = {'a', 'B', ' ', '\t', '=', '#', ';', '[', ']', '"', '\\', '\r', '\n', '\xC3'};
        std::string name;
        for (int length = int(random_() % 5); length > 0; --length)
            name += alphabet[random_() % sizeof alphabet];
        return name;
    }

private:
    // The fixed seed gives the same names on each run, so a failure can be repeated. The draws use
    // a plain remainder because the standard fixes the engine's numbers but not the results of its
    // distributions.
    std::mt19937 random_{22};
};

std::string lowered(std::string text)
{
    // The cast matters for bytes such as \xC3: where char is signed they are negative, and
    // std::tolower is undefined for negative values other than EOF.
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
    // The store ignores case, so two spellings of one name are one value and share an entry here.
    // A name drawn again replaces its earlier entry, and just the latest value is expected back.
    std::map<std::string, std::pair<std::string, std::string>> accepted;  // by lowered name
    int refused = 0;
    constexpr int kNames = 200;
    for (int i = 0; i < kNames; ++i) {
        const std::string name = fuzz.next();
        // A different value in each round, so a value that ended up under another name would be
        // noticed.
        const std::string value = numbered("v", i);
        if (set(name, value))
            accepted[lowered(name)] = {name, value};
        else
            ++refused;
        // The name is longer than the four characters the fuzzer can make, so it never overwrites
        // a name under test. Its value changes each round because setting what is already there
        // writes nothing.
        EXPECT_TRUE(set("unrelated", std::to_string(i))) << "a rewrite of the whole file";
        // Checks after rounds 49, 99, 149 and 199. With 200 names the last check follows the last
        // write, so no accepted name goes unread.
        if (i % 50 == 49) {
            for (const auto& [key, entry] : accepted)
                EXPECT_EQ(get(entry.first), entry.second) << "name \"" << entry.first << "\" after " << i;
        }
    }
    // The two numbers need not add up to kNames: the first counts distinct names, the second
    // counts each refused attempt.
    return {accepted.size(), refused};
}

TEST(Registry, EveryValueNameRoundTripsThroughRewrites)
{
    zt::test::TestEnv env;
    RegistryKey key(kZtdb);
    // A lost name reads as "<lost>", which no stored value can equal, since those begin with "v".
    const auto [accepted, refused] = checkNamesRoundTrip(
        [&](const std::string& name, const std::string& value) { return key.setString(name, value); },
        [&](const std::string& name) { return key.getString(name).value_or("<lost>"); });
    EXPECT_EQ(refused, 0) << "a value may have any name";
    EXPECT_GT(accepted, 50u);
    EXPECT_TRUE(key.setString("", "default value"));
    // Writes to the file once more before the unnamed value is read back, so that value has to
    // survive a later write as well.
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
    // A profile may refuse names where the registry may not, so fewer are asked for here. The
    // lower bound keeps the test from passing with nearly everything refused.
    EXPECT_GT(accepted, 15u);
    EXPECT_GT(refused, 0) << "the fuzzer reached no refused name";
}

TEST(AppProfile, HandWrittenQuotedNamesSurviveARewrite)
{
    zt::test::TestEnv env;
    // Without its quotes each of the first five names would be misread: as a comment, as a shorter
    // name before an equals sign, with its blank or tab trimmed, or as a section header. The
    // temporary stream closes the file at the end of the statement.
    std::ofstream(platform::configDir() / "Edited.ini") << "[S]\n\"#c\"=1\n\"a=b\"=2\n\"t \"=3\n\"\tx\"=4\n\"[y\"=5\nplain=6\n";
    AppProfile profile("Edited");
    // Writes to a different section, so whatever happens to the lines of [S] is a side effect of
    // saving.
    ASSERT_TRUE(profile.writeString("Other", "k", "v"));
    struct Case {
        const char* name;
        const char* value;
    };
    for (const Case& c : {Case{"#c", "1"}, Case{"a=b", "2"}, Case{"t ", "3"}, Case{"\tx", "4"}, Case{"[y", "5"},
                          Case{"plain", "6"}})
        EXPECT_EQ(profile.getString("S", c.name, "<lost>"), c.value) << c.name;
    EXPECT_EQ(profile.getString("S", "a", "<none>"), "<none>") << "no key made from a part of another";
    EXPECT_NE(readText(platform::configDir() / "Edited.ini").find("\nplain=6\n"), std::string::npos)
        << "names that need no quotes stay as they were";
}

// Files people edit by hand: a write changes the line of its setting and no other byte.
TEST(SettingsFile, AWriteChangesOnlyTheLineOfItsSetting)
{
    zt::test::TestEnv env;
    // Holds what a full rewrite would tend to tidy away: CRLF line ends, a line before any
    // section, a line without an equals sign, an indented entry with blanks after it, Left given
    // twice, and a last line with no line end.
    const std::string edited = "; chosen by hand\r\n"
                               "stray line before any section\r\n"
                               "\r\n"
                               "[Window]\r\n"
                               "  Left = 10  \r\n"
                               "no equals sign here\r\n"
                               "# Left is read from the first line\r\n"
                               "Left=99\r\n"
                               "\r\n"
                               "; about Other\r\n"
                               "[Other]\r\n"
                               "x=1";
    // Uses plain LF ends, unlike the profile, and gives Success twice in different case with a
    // comment between, so a deletion has to take two lines that are not neighbours.
    const std::string registry = "# devices\n"
                                 "[Software\\Velkaro App\\ZTDB]\n"
                                 "\"Success\"=dword:00000001\n"
                                 "; kept\n"
                                 "\"success\"=dword:00000002\n"
                                 "\"ZTDB Dir\" = \"/db\"\n"
                                 "\n"
                                 "[Software\\Velkaro App\\ZTScript]\n"
                                 "\"Dir\"=\"/s\"\n";
    struct Case {
        const char* what;
        std::filesystem::path file;
        std::string before;
        // Runs after `before` has been put in place. Its result must be true even where the file
        // already holds the value and nothing is written.
        std::function<bool()> change;
        std::string after;
    };
    AppProfile profile("Edited");
    RegistryKey ztdb(kZtdb);
    const std::filesystem::path profileFile = platform::configDir() / "Edited.ini";
    // A changed line keeps its indent, the spelling of its name and the blanks around the equals
    // sign: setting LEFT to 20 turns "  Left = 10  " into "  Left = 20". New text takes the file's
    // own line ends, so the new section first ends the open line x=1, then leaves a blank line,
    // all in CRLF. Removing a key takes its header, values and stray lines, but leaves comments
    // that lead into what follows.
    const Case cases[] = {
        {"an existing value", profileFile, edited, [&] { return profile.writeInt("window", "LEFT", 20); },
         "; chosen by hand\r\nstray line before any section\r\n\r\n[Window]\r\n  Left = 20\r\nno equals sign here\r\n"
         "# Left is read from the first line\r\nLeft=99\r\n\r\n; about Other\r\n[Other]\r\nx=1"},
        {"a new value goes after the last one of its section", profileFile, edited,
         [&] { return profile.writeString("Window", "Top", "5"); },
         "; chosen by hand\r\nstray line before any section\r\n\r\n[Window]\r\n  Left = 10  \r\nno equals sign here\r\n"
         "# Left is read from the first line\r\nLeft=99\r\nTop=5\r\n\r\n; about Other\r\n[Other]\r\nx=1"},
        {"the last line, which has no line end", profileFile, edited, [&] { return profile.writeInt("Other", "x", 2); },
         "; chosen by hand\r\nstray line before any section\r\n\r\n[Window]\r\n  Left = 10  \r\nno equals sign here\r\n"
         "# Left is read from the first line\r\nLeft=99\r\n\r\n; about Other\r\n[Other]\r\nx=2"},
        {"a new section at the end", profileFile, edited, [&] { return profile.writeString("New", "k", "v"); },
         edited + "\r\n\r\n[New]\r\nk=v\r\n"},
        {"a value given twice loses both lines", registryFile(), registry, [&] { return ztdb.deleteValue("SUCCESS"); },
         "# devices\n[Software\\Velkaro App\\ZTDB]\n; kept\n\"ZTDB Dir\" = \"/db\"\n\n"
         "[Software\\Velkaro App\\ZTScript]\n\"Dir\"=\"/s\"\n"},
        {"a string keeps the spelling of its name", registryFile(), registry,
         [&] { return ztdb.setString("ztdb dir", "/other"); },
         "# devices\n[Software\\Velkaro App\\ZTDB]\n\"Success\"=dword:00000001\n; kept\n\"success\"=dword:00000002\n"
         "\"ZTDB Dir\" = \"/other\"\n\n[Software\\Velkaro App\\ZTScript]\n\"Dir\"=\"/s\"\n"},
        {"a removed key takes its lines only", registryFile(), registry, [&] { return ztdb.remove(); },
         "# devices\n\n[Software\\Velkaro App\\ZTScript]\n\"Dir\"=\"/s\"\n"},
        {"a removed key keeps the notes that lead into the next key", registryFile(),
         "[Software\\A]\n\"a\"=\"1\"\n\n[Software\\Velkaro App\\ZTDB]\n\"Success\"=dword:00000001\nstray line\n"
         "; about ZTScript\n\n[Software\\Velkaro App\\ZTScript]\n\"Dir\"=\"/s\"\n",
         [&] { return ztdb.remove(); },
         "[Software\\A]\n\"a\"=\"1\"\n\n; about ZTScript\n\n[Software\\Velkaro App\\ZTScript]\n\"Dir\"=\"/s\"\n"},
        {"a removed last key keeps the file's last comment, without a second gap", registryFile(),
         "[Software\\A]\r\n\"a\"=\"1\"\r\n\r\n[Software\\Velkaro App\\ZTDB]\r\n\"Success\"=dword:00000001\r\n\r\n"
         "; the end",
         [&] { return ztdb.remove(); }, "[Software\\A]\r\n\"a\"=\"1\"\r\n\r\n; the end"},
        {"a removed last key leaves the file as it was before the key came", registryFile(),
         "[Software\\A]\n\"a\"=\"1\"\n\n[Software\\Velkaro App\\ZTDB]\n\"Success\"=dword:00000001\n",
         [&] { return ztdb.remove(); }, "[Software\\A]\n\"a\"=\"1\"\n"},
        {"the value already there, blanks after it included", profileFile, edited,
         [&] { return profile.writeInt("window", "left", 10); }, edited},
        {"a quoted profile value already there", profileFile, "[S]\r\nn = \"12\"  \r\n",
         [&] { return profile.writeInt("S", "n", 12); }, "[S]\r\nn = \"12\"  \r\n"},
        {"a registry string already there", registryFile(), "[Software\\Velkaro App\\ZTDB]\n\"Dir\" = \"/db\"  \n",
         [&] { return ztdb.setString("Dir", "/db"); }, "[Software\\Velkaro App\\ZTDB]\n\"Dir\" = \"/db\"  \n"},
        {"a number already there in fewer digits", registryFile(), "[Software\\Velkaro App\\ZTDB]\n\"n\"=dword:1\n",
         [&] { return ztdb.setDword("n", 1); }, "[Software\\Velkaro App\\ZTDB]\n\"n\"=dword:1\n"},
        {"a section with blanks inside its brackets", profileFile, "[ section1 ]\nname1=val1\n",
         [&] { return profile.writeString("section1", "name2", "val2"); },
         "[ section1 ]\nname1=val1\nname2=val2\n"},
    };
    for (const Case& c : cases) {
        // Replaces the whole file behind the back of `profile` and `ztdb`, which live through all
        // rows, so they must not go on using contents they read earlier.
        writeText(c.file, c.before);
        EXPECT_TRUE(c.change()) << c.what;
        EXPECT_EQ(readText(c.file), c.after) << c.what;
    }

    writeText(profileFile, edited);
    EXPECT_EQ(profile.getInt("Window", "Left", -1), 10) << "the first of a value given twice";
    EXPECT_EQ(profile.getString("Other", "x"), "1");
    writeText(registryFile(), registry);
    EXPECT_EQ(ztdb.getDword("Success"), 1u);
    // A name given twice is listed once, in the spelling and at the place of its first line, which
    // is also the line that getDword reads.
    EXPECT_EQ(ztdb.valueNames(), (std::vector<std::string>{"Success", "ZTDB Dir"}));

    // Setting what is already there writes nothing: the file is the same file.
    struct stat before {};
    struct stat after {};
    ASSERT_EQ(::stat(registryFile().c_str(), &before), 0);
    EXPECT_TRUE(ztdb.setString("ZTDB Dir", "/db"));
    ASSERT_EQ(::stat(registryFile().c_str(), &after), 0);
    // Saving by putting a new file in the old one's place would normally give another inode
    // number, which comparing the text alone could not show.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(readText(registryFile()), registry);
}

// As editors on other desktops save them: with a UTF-8 byte-order mark, or in UTF-16 with one.
TEST(SettingsFile, AFileKeepsItsByteOrderMarkAndEncoding)
{
    zt::test::TestEnv env;
    const std::string text = "; hardware\r\n[Software\\Velkaro App\\ZTDevices]\r\n\"Bus\"=\"i2c-dev\"\r\n";
    const std::string added = text + "\"Video Device\"=\"/dev/video2\"\r\n";
    struct Case {
        const char* what;
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + text, "\xEF\xBB\xBF" + added},
        {"UTF-16, little-endian", zt::test::asUtf16(text), zt::test::asUtf16(added)},
        {"UTF-16, big-endian", zt::test::asUtf16(text, true), zt::test::asUtf16(added, true)},
    };
    RegistryKey devices(kDevices);
    for (const Case& c : cases) {
        writeText(registryFile(), c.before);
        EXPECT_EQ(devices.getString("Bus"), "i2c-dev") << c.what;
        EXPECT_TRUE(devices.setString("Video Device", "/dev/video2")) << c.what;
        // Compared byte for byte: the mark has to be there once, and the added line must be in the
        // file's own encoding and byte order.
        EXPECT_EQ(readText(registryFile()), c.after) << c.what;
        EXPECT_EQ(devices.getString("Video Device"), "/dev/video2") << c.what;
    }

    // Beyond ASCII, in the file's own encoding.
    writeText(registryFile(), zt::test::asUtf16(text));
    ASSERT_TRUE(devices.setString("Owner", "M\xC3\xBCller"));
    // The length is given because the text holds zero bytes, at which a plain C string would end.
    // The two UTF-8 bytes C3 BC are the character U+00FC, stored in little-endian UTF-16 as FC 00.
    EXPECT_NE(readText(registryFile()).find(std::string("M\0\xFC\0l\0", 6)), std::string::npos);
    EXPECT_EQ(devices.getString("Owner"), "M\xC3\xBCller");

    // What UTF-16 cannot hold, and a UTF-16 file that would not come back as it was, are not written.
    const Case unwritable[] = {
        {"a value that is not UTF-8", zt::test::asUtf16(text), "\xC3"},
        {"a file cut short in a character", zt::test::asUtf16(text) + "x", "x"},
        {"a lone surrogate", zt::test::asUtf16(text) + std::string("\x00\xD8", 2), "x"},
    };
    // In these rows `after` is the value to set, not the expected file, which must stay equal to
    // `before`. A single added byte leaves half a UTF-16 unit, and the bytes 00 D8 are the high
    // surrogate D800 with no low one after it. The sound part still reads; just the write is
    // refused.
    for (const Case& c : unwritable) {
        writeText(registryFile(), c.before);
        EXPECT_EQ(devices.getString("Bus"), "i2c-dev") << c.what;
        EXPECT_FALSE(devices.setString("Other", c.after)) << c.what;
        EXPECT_EQ(readText(registryFile()), c.before) << c.what;
    }
}

// Anything but a regular file of a settings file's size reads as absent at once and is not written.
TEST(SettingsFile, WhatIsNoSettingsFileReadsAsAbsentAtOnce)
{
    zt::test::TestEnv env;
    // Reading and writing happen in child processes because a mistake here would mean waiting for
    // good, on the FIFO or the endless device. The limited wait turns that into a failed check.
    const std::string helper = zt::test::helperProgram("zt_platform_core_helper");
    const std::filesystem::path file = registryFile();
    // Five MiB, above the store's bound of four. The section at the top is well formed, so if Dir
    // reads as absent, the size is the reason and not the contents.
    const std::string huge = "[Software\\Velkaro App\\ZTDB]\n\"Dir\"=\"/db\"\n" + std::string(5u << 20, ';') + "\n";
    struct Case {
        const char* what;
        // Returns nothing because a fatal gtest assertion needs a void function. A failed one
        // leaves just this lambda, and the loop goes on.
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a FIFO without a writer", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
        {"a link to an endless device", [&] { std::filesystem::create_symlink("/dev/zero", file); }},
        {"a folder", [&] { std::filesystem::create_directory(file); }},
        {"a file larger than settings are", [&] { writeText(file, huge); }},
    };
    for (const Case& c : cases) {
        // Clears away whatever the previous row made. For a symbolic link this removes the link
        // itself, not the device it points to.
        std::filesystem::remove_all(file);
        c.make();
        // Looks at the link itself and does not follow it. A write that replaced the link, FIFO or
        // folder by a regular file would change this type.
        const auto type = std::filesystem::symlink_status(file).type();
        zt::test::ChildProcess reader({helper, "registry-get", kZtdb, "Dir"});
        // The helper exits with 2 both when there is no value to give and, below, when the write
        // is refused; a success would be 0.
        EXPECT_EQ(reader.wait(20000), 2) << c.what;
        zt::test::ChildProcess writer({helper, "registry-set", kZtdb, "Dir", "/other"});
        EXPECT_EQ(writer.wait(20000), 2) << c.what;
        EXPECT_EQ(std::filesystem::symlink_status(file).type(), type) << c.what;
    }
    // The oversized file is the last row and is still in place, so its size shows that the refused
    // write neither cut it short nor added to it.
    EXPECT_EQ(readText(file).size(), huge.size());
}

// A configuration folder the user may read but not write: nothing to create, and a lock file an older
// version left there that is not his.
TEST(SettingsFile, ReadingNeedsNoWriteAccess)
{
    zt::test::TestEnv env;
    const std::filesystem::path dir = platform::configDir();
    const std::filesystem::path lock = registryFile().string() + ".lock";
    writeText(registryFile(), "[Software\\Velkaro App\\ZTDB]\n\"Dir\"=\"/db\"\n");
    for (const bool lockFileThere : {false, true}) {
        std::filesystem::remove(lock);
        // In the other round there is no lock file, and the chmod after this simply fails, which
        // does no harm. The folder then loses its write permission, so nothing can be created in
        // it.
        if (lockFileThere)
            writeText(lock, {});
        ::chmod(lock.c_str(), 0);
        ::chmod(registryFile().c_str(), 0444);
        ::chmod(dir.c_str(), 0555);
        {
            // Permission bits do not hold back a superuser, so the modes set above would not by
            // themselves make the folder read-only for a test run as root.
            zt::test::PlainFileAccess plain;
            EXPECT_EQ(RegistryKey(kZtdb).getString("Dir"), "/db") << lockFileThere;
            EXPECT_TRUE(RegistryKey(kZtdb).exists()) << lockFileThere;
            EXPECT_FALSE(RegistryKey(kZtdb).setString("Dir", "/other")) << lockFileThere;
        }
        ::chmod(dir.c_str(), 0755);
        // Checked in both rounds: reading must neither leave a lock file where there was none nor
        // take away the one that was there.
        EXPECT_EQ(std::filesystem::exists(lock), lockFileThere);
    }
}

// Two configuration folders whose settings file is one file under two names, a symbolic or a hard
// link, one of them not UTF-8: writers through both at once lose nothing, and none is told a write
// succeeded that did not.
TEST(SettingsFile, WritersThroughEveryNameOfOneFileLoseNothing)
{
    zt::test::TestEnv env;
    const std::string helper = zt::test::helperProgram("zt_platform_core_helper");
    constexpr int kEach = 100;
    struct Case {
        const char* what;
        // Passed on to the helper, and used below to decide whether the values are read back
        // through RegistryKey or AppProfile.
        const char* store;
        const char* fileName;
        bool symbolic;
        // False goes with a symbolic link only, as a hard link needs an existing file to point to.
        // The first write then has to create the file at the link's target.
        bool fileThere;
    };
    const Case cases[] = {
        {"registry through a symbolic link", "registry", "registry.ini", true, true},
        {"registry through a hard link", "registry", "registry.ini", false, true},
        {"profile through a symbolic link", "profile", "Shared.ini", true, true},
        {"profile through a hard link", "profile", "Shared.ini", false, true},
        {"a symbolic link to no file yet", "registry", "registry.ini", true, false},
    };
    int round = 0;
    for (const Case& c : cases) {
        const std::filesystem::path first = env.root() / numbered("first", round);
        // The increment belongs to this second use, so both folders of a round get the same
        // number. The byte E9 followed by a digit is not valid UTF-8, so the path cannot pass
        // through a conversion that expects it.
        const std::filesystem::path second = env.root() / numbered("second-\xE9", round++);
        std::filesystem::create_directories(first);
        std::filesystem::create_directories(second);
        const std::filesystem::path file = first / c.fileName;
        if (c.fileThere)
            writeText(file, "; one file, two folders\n");
        if (c.symbolic)
            std::filesystem::create_symlink(file, second / c.fileName);
        else
            std::filesystem::create_hard_link(file, second / c.fileName);

        // Each child gets its own folder, so the two reach one file by different paths. A lock
        // tied to the path's name would not keep them apart.
        zt::test::ChildProcess a({helper, "settings-fill", first.string(), c.store, "a", std::to_string(kEach)});
        zt::test::ChildProcess b({helper, "settings-fill", second.string(), c.store, "b", std::to_string(kEach)});
        std::vector<pid_t> writers;
        for (zt::test::ChildProcess* writer : {&a, &b}) {
            const auto ready = writer->readLine(20000);
            // Checks that the line begins with "ready "; those six characters are then skipped to
            // get at the process id the helper printed.
            ASSERT_TRUE(ready && ready->rfind("ready ", 0) == 0) << c.what;
            writers.push_back(std::stoi(ready->substr(6)));
        }
        // Signals go out after both children have reported ready, so that the two fills run at the
        // same time and not one after the other. By default SIGUSR1 ends a process, so it must not
        // come before a child is prepared for it.
        for (const pid_t writer : writers)
            ::kill(writer, SIGUSR1);
        for (zt::test::ChildProcess* writer : {&a, &b}) {
            // Together with the count of lost values below, this covers both sides: no write was
            // reported as failed, and each one reported as done is in the file.
            EXPECT_EQ(writer->readLine(300000), "failed 0") << c.what;
            EXPECT_EQ(writer->wait(20000), 0) << c.what;
        }

        ::setenv("ZT_CONFIG_DIR", first.c_str(), 1);
        int lost = 0;
        for (const char* prefix : {"a", "b"})
            for (int i = 0; i < kEach; ++i) {
                const std::string name = numbered(prefix, i);
                // Each name holds its own number, a0 to a99 and b0 to b99. An absent registry
                // value does not compare equal to 0, and the profile's default of -1 is never one
                // of the numbers, so a missing value counts as lost in either store.
                const bool there = std::string(c.store) == "registry"
                    ? RegistryKey("Software\\Velkaro App\\Shared").getDword(name) == std::uint32_t(i)
                    : AppProfile("Shared").getInt("Shared", name, -1) == i;
                lost += there ? 0 : 1;
            }
        EXPECT_EQ(lost, 0) << c.what;
        if (c.fileThere) {
            EXPECT_EQ(readText(file).rfind("; one file, two folders\n", 0), 0u) << c.what;
        }
        // Still one file under both names.
        struct stat viaFirst {};
        struct stat viaSecond {};
        ASSERT_EQ(::stat(file.c_str(), &viaFirst), 0);
        ASSERT_EQ(::stat((second / c.fileName).c_str(), &viaSecond), 0);
        // Replacing the file by a new one under one name would part a hard link: the other name
        // would keep the old file, and the two inode numbers would differ.
        EXPECT_EQ(viaFirst.st_ino, viaSecond.st_ino) << c.what;
        // A save through the second folder must write to the link's target and not put a regular
        // file where the link was.
        EXPECT_EQ(std::filesystem::is_symlink(second / c.fileName), c.symbolic) << c.what;
        // And nothing beside it under either name: no lock of a name, no file of a save.
        for (const std::filesystem::path& folder : {first, second}) {
            std::vector<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                names.push_back(entry.path().filename().string());
            EXPECT_EQ(names, std::vector<std::string>{c.fileName}) << c.what;
        }
        ::setenv("ZT_CONFIG_DIR", (env.root() / "config").c_str(), 1);
    }
}

// A profile of the longest name a file may have saves and reads: no lock needs a longer name beside it.
TEST(SettingsFile, TheLongestProfileNameSaves)
{
    zt::test::TestEnv env;
    // The ".ini" ending takes the other four characters, so the file name is exactly NAME_MAX long
    // and any suffix added to it would be too long to create.
    const std::string app(NAME_MAX - 4, 'p');
    AppProfile profile(app);
    ASSERT_TRUE(profile.writeInt("S", "n", 7));
    EXPECT_EQ(AppProfile(app).getInt("S", "n", 0), 7);
    // The first write had to create the file; this one changes an existing file, so both ways of
    // saving are tried with the longest name.
    EXPECT_TRUE(profile.writeInt("S", "n", 8));
    EXPECT_EQ(AppProfile(app).getInt("S", "n", 0), 8);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(platform::configDir()), {}), 1)
        << "nothing but the profile beside it";
}

// The store reads no file past its bound, so no write makes one: it is refused, the file kept.
TEST(SettingsFile, AWritePastTheReadBoundIsRefused)
{
    zt::test::TestEnv env;
    // Four MiB, 4194304 bytes. It has to match the store's own bound, as the rows below aim at the
    // exact byte.
    constexpr std::size_t kBound = 4u << 20;
    const std::string registryHead = "[Software\\Velkaro App\\ZTDB]\n\"Dir\"=\"/db\"\n";
    const std::string profileHead = "[S]\nk=v\n";
    // The head and a comment up to `size` bytes.
    const auto padded = [](const std::string& head, std::size_t size) {
        // The semicolon and the line end are the two bytes taken off. `size` must be at least the
        // head's length plus two, or the unsigned subtraction would wrap round to a huge count.
        return head + ";" + std::string(size - head.size() - 2, '-') + "\n";
    };
    const std::filesystem::path profileFile = platform::configDir() / "Big.ini";
    RegistryKey ztdb(kZtdb);
    AppProfile profile("Big");
    struct Case {
        const char* what;
        std::filesystem::path file;
        std::string before;  // empty: no file
        std::function<bool()> change;
        bool written;
    };
    // A start of kBound - 11 plus 12 bytes is one too many, while kBound - 12 plus 12 is the bound
    // itself and is allowed. Changing v to vvvv adds three bytes to kBound - 2, again one past.
    // The UTF-16 file has about half as many characters as the bound, so a count of characters
    // would wrongly let it through.
    const Case cases[] = {
        // "x"="12345" and its line end: 12 bytes.
        {"a new registry value one byte past", registryFile(), padded(registryHead, kBound - 11),
         [&] { return ztdb.setString("x", "12345"); }, false},
        {"a new registry value up to the bound", registryFile(), padded(registryHead, kBound - 12),
         [&] { return ztdb.setString("x", "12345"); }, true},
        {"a longer profile value past it", profileFile, padded(profileHead, kBound - 2),
         [&] { return profile.writeString("S", "k", "vvvv"); }, false},
        {"a new profile file past it", profileFile, {},
         [&] { return profile.writeString("S", "k", std::string(kBound, 'v')); }, false},
        // 12 characters are 24 bytes in UTF-16: the bound is on the file's bytes.
        {"a UTF-16 file", registryFile(), zt::test::asUtf16(padded(registryHead, kBound / 2 - 11)),
         [&] { return ztdb.setString("x", "12345"); }, false},
    };
    for (const Case& c : cases) {
        // Rows share the two files, so a row with an empty `before` would otherwise find the file
        // of an earlier row.
        std::filesystem::remove(c.file);
        if (!c.before.empty())
            writeText(c.file, c.before);
        EXPECT_EQ(c.change(), c.written) << c.what;
        if (c.written) {
            // The exact size confirms the sum for this row: the write filled the file to the last
            // permitted byte.
            EXPECT_EQ(readText(c.file).size(), kBound) << c.what;
            EXPECT_EQ(ztdb.getString("x"), "12345") << c.what;
        } else {
            // A refused write must not leave a new, empty or partial file where there was none;
            // where there was one, the next check wants it unchanged.
            EXPECT_EQ(std::filesystem::exists(c.file), !c.before.empty()) << c.what;
            EXPECT_TRUE(c.before.empty() || readText(c.file) == c.before) << c.what;
        }
        // The file still reads.
        if (c.file == registryFile())
            EXPECT_EQ(ztdb.getString("Dir"), "/db") << c.what;
        else
            EXPECT_EQ(profile.getString("S", "k", "<absent>"), c.before.empty() ? "<absent>" : "v") << c.what;
    }
}

}  // namespace
