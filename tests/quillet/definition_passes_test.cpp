// What the definitions and sub-definitions passes leave in the tables.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quillet/script_scrambler.h"
#include "quillet_fixture.h"
#include "tests/support/file_bytes.h"

namespace quillet {
namespace {

// Feeds short scripts to DefineCompile through a test session and compares what is left in the
// major, sub and variable tables with literal rows. The first two tables are flattened into Entry
// values and the variables into strings, so the expected lists also pin the row order. The
// session's host collects errors, loaded files, message boxes and result pairs. DefineCompile has
// to come first; ticks, refreshes and runs then work on what it left.
struct Entry {
    int parentId, id, enabled, kind, visibility;
    std::string name;
    bool operator==(const Entry&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it must stay in
// the namespace of Entry. Without it a mismatch would print as raw bytes.
void PrintTo(const Entry& e, std::ostream* os)
{
    *os << "{" << e.parentId << "," << e.id << "," << e.enabled << "," << e.kind << "," << e.visibility << ",\""
        << e.name << "\"}";
}

std::vector<Entry> entries(const CDefineTable& t)
{
    std::vector<Entry> out;
    for (int i = 0; i < t.GetCount(); ++i)
        out.push_back({t.GetParentId(i), t.GetId(i), t.GetEnabled(i), t.GetKind(i), t.GetVisibility(i), t.GetName(i)});
    return out;
}

// An entry reads as name, current value, then the defined value in brackets: "GAIN 12 [10]" was
// defined as 10 and has since been changed to 12.
std::vector<std::string> variables(const CVariableTable& t)
{
    std::vector<std::string> out;
    for (int i = 0; i < t.GetCount(); ++i)
        out.push_back(t.FormatEntry(i));
    return out;
}

const char* const completeExample = ";{ Sensor\n"
                                    "#define VGA\n"
                                    ";#define QVGA\n"
                                    ";} public\n"
                                    "#define GAIN 10\n"
                                    "#ifdef VGA\n"
                                    "#define FAST\n"
                                    "60 12 34\n"
                                    "GAIN = GAIN + 1\n"
                                    "61 13 GAIN\n"
                                    "#else\n"
                                    "60 12 00 ff\n"
                                    "#endif\n"
                                    "#delay 100\n";

TEST(DefinitionPasses, CompleteExampleThroughAllThreePasses)
{
    test::ScriptSession session(completeExample);
    session.commands.DefineCompile();
    // The fields are parent id, id, enabled, kind, visibility and name. Both members carry the
    // group's id, 1, as their parent, and the commented-out QVGA still gets a row, with enabled 0.
    EXPECT_EQ(entries(session.commands.majorDefines()),
              (std::vector<Entry>{{0, 1, 0, 4, 1, " Sensor"}, {1, 3, 1, 0, 1, "VGA"}, {1, 4, 0, 0, 1, "QVGA"}}));
    // The live branch gets a header row named after its condition, and FAST points to that row
    // with parent id 2.
    EXPECT_EQ(entries(session.commands.subDefines()),
              (std::vector<Entry>{{0, 2, 1, 4, 2, "[VGA]"}, {2, 3, 1, 0, 1, "FAST"}}));
    // The increment in the live branch has run twice by now: 10, 11, 12.
    EXPECT_EQ(variables(session.commands.variables()), std::vector<std::string>{"GAIN 12 [10]"});

    // The run does not go on from 12, which would give 13: it counts once from the defined 10 and
    // writes 11. The delay of 100 appears as hexadecimal 64.
    EXPECT_EQ(session.run(RunOutputList),
              (std::vector<std::string>{"60 12 34 ffff", "61 13 11 ffff", "102 670 64 ffff ;(100)msdelay"}));
    EXPECT_EQ(session.host.errors, std::vector<std::string>{"[Error]  : [Ambiguous condition] Script include Register "
                                                            "read but 'H/W' is not selected at Line[10]"});
    // The first number agrees with the count of errors reported, here 1.
    EXPECT_EQ(session.host.results.back(), std::make_pair(1, 0));
    EXPECT_TRUE(session.recorder.calls.empty());

    // With VGA off the #else branch is live. It defines nothing, so the sub table becomes empty
    // without another DefineCompile here. The delay stands after #endif and stays in the output.
    session.tick("VGA", false);
    EXPECT_EQ(session.commands.subDefines().GetCount(), 0);
    EXPECT_EQ(session.run(RunOutputList), (std::vector<std::string>{"60 12 0 ff", "102 670 64 ffff ;(100)msdelay"}));
}

TEST(DefinitionPasses, FlagsGroupsAndVariables)
{
    test::ScriptSession session(";{ Init\n"
                                "#define A\n"
                                ";} public\n"
                                ";{{ Multi\n"
                                ";}\n"
                                "#define V 10\n"
                                "#define V 20\n"
                                ";#define F\n"
                                "#define F\n"
                                "#ifdef A\n"
                                "#define INNER\n"
                                "#define W ff\n"
                                "#endif\n"
                                "#ifndef A\n"
                                "#define U 1\n"
                                "#endif\n"
                                "#define B\n"
                                "#undef B\n");
    session.commands.DefineCompile();
    // Visibility is 1 for the group closed by "public" and 2 for the one closed by a bare ";}";
    // the member A has 1, the ungrouped defines 2. The id after a group's own does not appear in
    // this table, so A follows Init (1) as 3 and F follows Multi (4) as 6. Both F rows stay, B is
    // gone after its #undef, and INNER is absent because it is defined inside a condition.
    EXPECT_EQ(entries(session.commands.majorDefines()),
              (std::vector<Entry>{{0, 1, 0, 4, 1, " Init"},
                                  {1, 3, 1, 0, 1, "A"},
                                  {0, 4, 0, 5, 2, " Multi"},
                                  {0, 6, 0, 0, 2, "F"},
                                  {0, 7, 1, 0, 2, "F"}}));
    // A define with a value becomes a variable, and the second V does not replace the first. W
    // counts because A opens its branch, while U sits in a closed one.
    EXPECT_EQ(variables(session.commands.variables()), (std::vector<std::string>{"V 10 [10]", "W ff [ff]"}));
}

TEST(DefinitionPasses, TopLevelGroupsNumberFromOneAndAStrayEndifEndsThePass)
{
    // The #endif has no #if to close. X, before it, is kept; Y, after it, never reaches the table,
    // and the host hears of no error.
    test::ScriptSession session(";{ G1\n;}\n;{ G2\n;}\n#define X\n#endif\n#define Y\n");
    session.commands.DefineCompile();
    EXPECT_EQ(entries(session.commands.majorDefines()),
              (std::vector<Entry>{{0, 1, 0, 4, 2, " G1"}, {0, 3, 0, 4, 2, " G2"}, {0, 5, 1, 0, 2, "X"}}));
    EXPECT_TRUE(session.host.errors.empty());
}

TEST(DefinitionPasses, SubDefinesFollowTheTicksAndNameTheirConditions)
{
    struct Case {
        const char* name;
        const char* script;
        std::vector<std::string> subEntries;
    };
    // Conditions of nested blocks are joined into one header, as in "[A][if MODE==2]". The #else
    // of an #ifndef is headed "[NULL]", that of an #if "[else]". H is missing although A is on,
    // because the outer #ifdef B is off. In the seventh case B, defined by the first block, opens
    // the second. In the last the #undef takes B out even though its own branch is off, and only
    // the header remains.
    const Case cases[] = {
        {"ifdef", "#define A\n#ifdef A\n#define B\n#endif\n", {"[A]", "B"}},
        {"ifndef else", "#define A\n#ifndef A\n#define C\n#else\n#define D\n#endif\n", {"[NULL]", "D"}},
        {"nested if", "#define A\n#define MODE 2\n#ifdef A\n#if MODE==2\n#define E\n#endif\n#endif\n",
         {"[A][if MODE==2]", "E"}},
        {"if else", "#if 0\n#define F\n#else\n#define G\n#endif\n", {"[else]", "G"}},
        {"inactive outer", ";#define B\n#define A\n#ifdef B\n#ifdef A\n#define H\n#endif\n#endif\n", {}},
        {"top level", "#define T\n", {}},
        {"defined in block switches later blocks",
         "#define A\n#ifdef A\n#define B\n#endif\n#ifdef B\n#define C\n#endif\n", {"[A]", "B", "[B]", "C"}},
        {"undef in inactive branch", "#define A\n#ifdef A\n#define B\n#endif\n#ifndef A\n#undef B\n#endif\n", {"[A]"}},
    };
    for (const Case& c : cases) {
        test::ScriptSession session(c.script);
        session.commands.DefineCompile();
        std::vector<std::string> names;
        for (const auto& e : entries(session.commands.subDefines()))
            names.push_back(e.name);
        EXPECT_EQ(names, c.subEntries) << c.name;
    }
}

TEST(DefinitionPasses, AssignmentsRunInEveryPassOfActiveBlocks)
{
    test::ScriptSession session("#define X 1\n#define A\n#ifdef A\nX = X + 1\n#endif\n#ifndef A\nX = 100\n#endif\n");
    session.commands.DefineCompile();
    // DefineCompile runs the live assignment twice, from 1 to 2 to 3. The block under #ifndef A is
    // closed, so X never becomes 100.
    EXPECT_EQ(variables(session.commands.variables()), std::vector<std::string>{"X 3 [1]"});
    // A refresh runs the assignment once more and starts from the current 3, not from the defined
    // 1, so refreshing twice is not the same as refreshing once.
    session.commands.RefreshSubDefines();
    EXPECT_EQ(variables(session.commands.variables()), std::vector<std::string>{"X 4 [1]"});
}

TEST(DefinitionPasses, FailedEvaluationLeavesTheVariableAlone)
{
    test::ScriptSession session("#define X 7\nX = X / 0\nX = nope\n");
    session.commands.DefineCompile();
    // Neither failing line stores a result. The first failure does not end the pass either: the
    // next line is still evaluated and reported under its own number.
    EXPECT_EQ(variables(session.commands.variables()), std::vector<std::string>{"X 7 [7]"});
    EXPECT_EQ(session.host.errors,
              (std::vector<std::string>{"[Error]  : [Arithmetic Error] division by zero at Line[2]",
                                        "[Error]  : [Syntax Error] can not recognize operand[nope] at Line[3]"}));
}

TEST(DefinitionPasses, IfconBlocksAreSkippedWithTheirNesting)
{
    // The inner #endif may close only the inner #ifcon. If nesting were not counted, the second
    // #endif would be a stray one, which ends the pass before R is read.
    test::ScriptSession session("#ifcon\nchk 43 1 1 1\n#ifcon\n#define Q\n#endif\n#endif\n#define R\n");
    session.commands.DefineCompile();
    ASSERT_EQ(session.commands.majorDefines().GetCount(), 1);
    EXPECT_EQ(session.commands.majorDefines().GetName(0), "R");
    EXPECT_TRUE(session.host.errors.empty());
}

TEST(DefinitionPasses, IncludedFilesJoinTheTablesAndGoToTheEditor)
{
    test::ScriptSession session("#include \"parts/common.ztt\"\n#define LOCAL\n");
    // The name "more.ztt" is given without a folder and the file lies beside common.ztt, so it has
    // to be resolved from the folder of the including file.
    session.folder.write("parts/common.ztt", "#define SHARED\n#define GAIN 20\n#include \"more.ztt\"\n");
    session.folder.write("parts/more.ztt", "#define MORE\n");
    const auto cwd = std::filesystem::current_path();
    session.commands.DefineCompile();
    EXPECT_EQ(std::filesystem::current_path(), cwd);
    std::vector<std::string> names;
    for (const auto& e : entries(session.commands.majorDefines()))
        names.push_back(e.name);
    // Rows from an include come in at the place of its #include line, so LOCAL, on the line after
    // it, is last.
    EXPECT_EQ(names, (std::vector<std::string>{"SHARED", "MORE", "LOCAL"}));
    EXPECT_EQ(variables(session.commands.variables()), std::vector<std::string>{"GAIN 20 [20]"});
    EXPECT_EQ(session.host.loaded.size(), 3u);
    EXPECT_TRUE(session.host.boxes.empty());
}

// The editor is handed only a file it can hold whole: an include with a NUL byte (cut there, a save
// would lose the rest; a script saved as UTF-16 has one after every character) is not loaded and fails
// the compile at its #include line. A scrambled script is run, never edited: not loaded, no error.
TEST(DefinitionPasses, FilesTheEditorCannotHoldAreNotLoadedAndIncludesOfThemFail)
{
    test::ScriptSession session("#define LOCAL\n#include \"nul.ztt\"\n#include \"wide.ztt\"\n#include \"hidden.ztt\"\n");
    // The length is needed: built from the literal alone, the string would end at the first NUL.
    // 14 characters of text, 2 NULs and the newline make 17.
    session.folder.write("nul.ztt", std::string("#define PADDED\0\0\n", 17));
    session.folder.write("wide.ztt", zt::test::asUtf16("#define WIDE\r\n"));
    const auto plain = session.folder.write("plain.ztt", "#define HIDDEN\n");
    const std::string hidden = (session.folder.path() / "hidden.ztt").string();
    ASSERT_EQ(ScriptScrambler().Write(plain.string(), hidden), 1);
    session.commands.DefineCompile();
    const std::string main = (session.folder.path() / "main.ztt").string();
    EXPECT_EQ(session.host.loaded, std::vector<std::string>{main});
    EXPECT_EQ(session.host.errors,
              (std::vector<std::string>{
                  "[Error]  : Fail to open file nul.ztt! (It holds a NUL byte, which a script cannot hold) at Line[2]",
                  "[Error]  : Fail to open file wide.ztt! (It holds a NUL byte, which a script cannot hold) at Line[3]"}));
    ASSERT_FALSE(session.host.results.empty());
    EXPECT_EQ(session.host.results.back(), std::make_pair(2, 0));
    EXPECT_GE(session.commands.majorDefines().Find("HIDDEN"), 0);
    EXPECT_LT(session.commands.majorDefines().Find("PADDED"), 0) << "read up to the NUL";
    EXPECT_EQ(session.host.boxes.size(), 2u);

    // Only the errors are cleared. The loaded list keeps main.ztt, so finding it unchanged below
    // shows that the second compile handed nothing to the editor.
    session.host.errors.clear();
    session.commands.SetScriptPath(hidden);
    session.commands.DefineCompile();
    EXPECT_EQ(session.host.loaded, std::vector<std::string>{main});
    EXPECT_TRUE(session.host.errors.empty());
    EXPECT_EQ(session.host.results.back(), std::make_pair(0, 0));
    EXPECT_GE(session.commands.majorDefines().Find("HIDDEN"), 0);
}

}  // namespace
}  // namespace quillet
