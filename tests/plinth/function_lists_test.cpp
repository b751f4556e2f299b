// Function lists: entries and titles read from the "@@" lines, and the tree queries on them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plinth/register_files.h"
#include "tests/plinth/register_file_fixture.h"

namespace {

using zt::test::RegisterFileTest;
using FunctionListTest = RegisterFileTest;

// Runs the function list readers over small text files and compares what they leave in the
// caller's arrays, then hands one such array to the tree queries. The entry readers return how
// many slots of the array count, and the tests assert that number before they look at any slot.
// GetZTFuncList fills plain strings instead and gives its count through a pointer. Files come from
// the fixture data or are written into the test's own folder, so that line ends and odd titles can
// be set exactly.
struct Expected {
    int id, parent, index, flag;
    const char* name;
};

void expectItems(const RegFuncItem* items, const std::vector<Expected>& expected)
{
    // Walks the expected entries only, so the array must hold at least that many and later slots
    // go unchecked.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].id, expected[i].id);
        EXPECT_EQ(items[i].parent, expected[i].parent);
        EXPECT_EQ(items[i].index, expected[i].index);
        EXPECT_EQ(items[i].flag, expected[i].flag);
        EXPECT_EQ(items[i].name, expected[i].name);
    }
}

TEST_F(FunctionListTest, EntriesWithAutomaticIds)
{
    RegFuncItem items[8];
    ASSERT_EQ(GetZTFuncListVer2(fixture("functions.txt"), items, 1), 3);
    // The titles read "Gamma 0 3", "Low 3 -1" and "Mid 3 70000": name, parent, id. Neither -1 nor
    // 70000 is taken as an id, so those entries go on from 3 and get 4 and 5.
    expectItems(items, {{3, 0, 0, 0, "Gamma"}, {4, 3, 1, 1, "Low"}, {5, 3, 2, 0, "Mid"}});

    RegFuncItem unnamed[8];
    // Ver2a fills the numbers but leaves names alone; a name put in beforehand shows that.
    unnamed[1].name = "kept";
    ASSERT_EQ(GetZTFuncListVer2a(fixture("functions.txt"), unnamed, 1), 3);
    expectItems(unnamed, {{3, 0, 0, 0, ""}, {4, 3, 1, 1, "kept"}, {5, 3, 2, 0, ""}});
}

TEST_F(FunctionListTest, TreeQueries)
{
    RegFuncItem items[8];
    ASSERT_EQ(GetZTFuncListVer2(fixture("functions.txt"), items, 1), 3);

    RegFuncItem children[8];
    children[0].flag = 7;
    ASSERT_EQ(GetSelectedFunc(items, children, 3, 3), 2);
    // The flag of a copied entry is not written.
    expectItems(children, {{4, 3, 1, 7, "Low"}, {5, 3, 2, 0, "Mid"}});
    EXPECT_EQ(GetSelectedFunc(items, children, 0, 3), 1);
    EXPECT_EQ(children[0].name, "Gamma");
    // An id without children gives 0, a negative one gives -1.
    EXPECT_EQ(GetSelectedFunc(items, children, 9, 3), 0);
    EXPECT_EQ(GetSelectedFunc(items, children, -1, 3), -1);

    struct Case {
        int id;
        int parent;
    };
    // The answer is the parent of the entry with that id. Ids 0 and 9 are not in the list and give
    // 0, while -1 comes back as -1.
    for (const Case& c : {Case{4, 3}, Case{5, 3}, Case{3, 0}, Case{0, 0}, Case{9, 0}, Case{-1, -1}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(GetGrandParentFunc(items, c.id, 3), c.parent);
    }
    EXPECT_EQ(GetGrandParentFunc(nullptr, 4, 3), 0);
}

TEST_F(FunctionListTest, TitlesAreTheRestOfTheTitleLines)
{
    std::string titles[8];
    int count = -1;
    EXPECT_EQ(GetZTFuncList(fixture("functions.txt"), titles, &count, 1), 1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(std::vector<std::string>(titles, titles + 3),
              (std::vector<std::string>{"Gamma 0 3", "Low 3 -1", "Mid 3 70000"}));

    const std::string plain = writeFile("plain.txt", "@@ Start\r\n42 1 1\r\n@@ Stop\r\n@@@ Night mode\r\n@@\r\n");
    // The result is the index of the "@@@" title, not the number of titles: "Night mode" is at
    // index 2 of 4. The bare "@@" still counts, with an empty title.
    EXPECT_EQ(GetZTFuncList(plain, titles, &count, 1), 2);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(std::vector<std::string>(titles, titles + 4),
              (std::vector<std::string>{"Start", "Stop", "Night mode", ""}));
}

TEST_F(FunctionListTest, RegisterLinesBeforeTheFirstTitleLeaveEntryZeroFree)
{
    const std::string file = writeFile("leading.txt", "# 42 1 1\n@@ A 0 1\n@@@ B 1 2\n");
    RegFuncItem items[4];
    items[0].name = "untouched";
    items[0].id = 77;
    // The leading register line takes up index 0 and is counted, but its slot is not written, so
    // "A" starts at index 1.
    ASSERT_EQ(GetZTFuncListVer2(file, items, 1), 3);
    expectItems(items, {{77, 0, 0, 0, "untouched"}, {1, 0, 1, 0, "A"}, {2, 1, 2, 1, "B"}});

    std::string titles[4];
    int count = 0;
    EXPECT_EQ(GetZTFuncList(file, titles, &count, 1), 2);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(titles[1], "A 0 1");
    // A text line is no register line.
    EXPECT_EQ(GetZTFuncListVer2(writeFile("text.txt", "Default set\n@@ A 0 1\n"), items, 1), 1);
}

TEST_F(FunctionListTest, MalformedTitlesGetNaturalValues)
{
    const std::string longName(300, 'n');
    const std::string file = writeFile("odd.txt", "@@\n@@ Name x 5\n@@ Big 99999999999999999999 -3\n@@ " + longName +
                                                      " 0 9\n@@ After 9 2\n");
    RegFuncItem items[8];
    // "x" is no parent number, so the 5 behind it is not used either and the entry gets id 2. The
    // long title's " 0 9" falls into a later piece, which adds no entry and leaves that title with
    // the automatic id 4.
    ASSERT_EQ(GetZTFuncListVer2(file, items, 1), 5);
    // Over-long lines arrive in pieces: the name is the first 252 characters of its line.
    expectItems(items, {{1, 0, 0, 0, ""}, {2, 0, 1, 0, "Name"}, {3, 0, 2, 0, "Big"}});
    EXPECT_EQ(items[3].name, longName.substr(0, 252));
    EXPECT_EQ(items[3].id, 4);
    // A given id is kept even when an earlier entry, here "Name", already has it.
    EXPECT_EQ(items[4].id, 2);
    EXPECT_TRUE(messages().empty());
}

TEST_F(FunctionListTest, MissingFiles)
{
    const std::string missing = path("missing.txt");
    const std::vector<std::string> message{"Can't find '" + missing + "' file"};
    RegFuncItem items[2];
    std::string titles[2];
    int count = 5;
    EXPECT_EQ(GetZTFuncListVer2(missing, items, 1), -1);
    EXPECT_EQ(GetZTFuncListVer2a(missing, items, 1), -1);
    EXPECT_EQ(GetZTFuncList(missing, titles, &count, 1), -1);
    EXPECT_TRUE(messages().empty());
    // The last argument silences the message: with 1 a missing file gives -1, with 0 it shows the
    // message and gives 0.
    EXPECT_EQ(GetZTFuncListVer2(missing, items, 0), 0);
    EXPECT_EQ(messages(), message);
    EXPECT_EQ(GetZTFuncList(missing, titles, &count, 0), 0);
    EXPECT_EQ(count, 0);
}

}  // namespace
