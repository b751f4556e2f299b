// The run pass: list lines and the exact bus calls of register lines, delays, read-backs and includes.
#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quillet_fixture.h"
#include "tests/support/deep_input.h"

namespace quillet {
namespace {

using Call = test::RecordingBus::Call;
using zt::test::onStack;
using zt::test::repeated;

// Numbers are printed in hex, as the scripts write them, so a failed comparison can be matched
// with its script line. The stream is set back to decimal because GoogleTest goes on using it.
void PrintCall(const Call& c, std::ostream* os)
{
    *os << "{'" << c.kind << "', 0x" << std::hex << c.id << ", 0x" << c.reg << ", 0x" << c.value << ", 0x" << c.mask
        << std::dec << "}";
}

}  // namespace

namespace test {
// GoogleTest finds this printer through the namespace of the argument's type, so it has to stand
// in quillet::test beside RecordingBus and not in the unnamed namespace.
void PrintTo(const RecordingBus::Call& c, std::ostream* os)
{
    PrintCall(c, os);
}
}  // namespace test

namespace {

// One script, the outputs chosen for it and what the run must produce. registers and presetValues
// run in parallel, so each pair needs a value at the same index; a register that is not preset
// reads as 0. errors holds messages without their common prefix, and a case that names none
// expects none.
struct RunCase {
    const char* name;
    const char* script;
    int outputs;
    std::vector<std::string> list;
    std::vector<Call> calls;
    std::vector<std::pair<int, int>> registers = {};  // preset (device, register) -> value: device, reg packed
    std::vector<int> presetValues = {};
    std::vector<std::string> errors = {};
};

void PrintTo(const RunCase& c, std::ostream* os)
{
    *os << c.name;
}

class RunPass : public ::testing::TestWithParam<RunCase> {};

// Each case presets the registers, compiles the defines and then runs, comparing the list, the bus
// calls in their exact order and the messages. The calls matter as much as the list: a line can be
// listed without being written, and a check can read the bus without listing anything.
TEST_P(RunPass, ListsAndDrivesTheBus)
{
    const RunCase& c = GetParam();
    test::ScriptSession session(c.script);
    for (std::size_t i = 0; i < c.registers.size(); ++i)
        session.recorder.registers[c.registers[i]] = c.presetValues[i];
    auto& r = session.commands.runOptions().words;
    // Replacement 1 is on for all cases and changes just the lines that name device 70, so 70 12
    // 34 is listed and written as device 42.
    r[RunOptionRecord::Replace1On] = 1;  // 0x70 -> 0x42 for the replacement cases
    r[RunOptionRecord::Replace1From] = 0x70;
    r[RunOptionRecord::Replace1To] = 0x42;
    session.commands.DefineCompile();
    // Compiling the defines reports faults of the script as well; they are dropped so that the
    // comparison below covers the run alone.
    session.host.errors.clear();
    EXPECT_EQ(session.run(c.outputs), c.list);
    EXPECT_EQ(session.recorder.calls, c.calls);
    std::vector<std::string> errors;
    for (const auto& e : session.host.errors)
        errors.push_back(e.substr(11));
    EXPECT_EQ(errors, c.errors);
}

// The output choices are bits and can be joined: with the list alone register lines are shown but
// not written, with hardware alone they are written but not shown.
constexpr int L = RunOutputList;
constexpr int H = RunOutputHardware;

// List lines give id, address, value and mask in hex, with ffff for an omitted mask; a delay of
// decimal 100 is listed as 64. An odd id reads from the even id below it: 0x3a in register 12 of
// device 60, read by 61 12 V f0, puts 3 into V, and the next line writes that 3. A chk line reads
// in the same way, 43 from device 42, but asks the bus for mask ffff even where it states ff, and
// it reads even when only the list is chosen.
INSTANTIATE_TEST_SUITE_P(
    Script, RunPass,
    ::testing::Values(
        RunCase{"PlainLine", "60 12 34\n", L | H, {"60 12 34 ffff"}, {{'w', 0x60, 0x12, 0x34, 0xffff}}},
        RunCase{"MaskThenComment", "60 12 34 f0 ; note\n60 12 34 ; note\n", L | H, {"60 12 34 f0", "60 12 34 ffff"},
                {{'w', 0x60, 0x12, 0x34, 0xf0}, {'w', 0x60, 0x12, 0x34, 0xffff}}},
        RunCase{"HexNameValueAndLeadingZeroId", "60 12 ff\n0c0 a b\n", L | H, {"60 12 ff ffff", "c0 a b ffff"},
                {{'w', 0x60, 0x12, 0xff, 0xffff}, {'w', 0xc0, 0xa, 0xb, 0xffff}}},
        RunCase{"ListOnlyTouchesNoBus", "60 12 34\n#delay 5\n", L, {"60 12 34 ffff", "102 670 5 ffff ;(5)msdelay"}, {}},
        RunCase{"HardwareOnlyListsNothing", "60 12 34\n", H, {}, {{'w', 0x60, 0x12, 0x34, 0xffff}}},
        RunCase{"Replacement", "70 12 34\n", L | H, {"42 12 34 ffff"}, {{'w', 0x42, 0x12, 0x34, 0xffff}}},
        RunCase{"ReadLineWithHardware", "#define V 0\n61 12 V f0\n60 20 V\n", L | H, {"61 12 3 f0", "60 20 3 ffff"},
                {{'r', 0x60, 0x12, 0, 0xf0}, {'w', 0x60, 0x20, 3, 0xffff}}, {{0x60, 0x12}}, {0x3a}},
        RunCase{"ReadLineWithoutHardwareListsCurrentValue", "#define V 7\n61 12 V\n", L, {"61 12 7 ffff"}, {}, {}, {},
                {"[Ambiguous condition] Script include Register read but 'H/W' is not selected at Line[2]"}},
        RunCase{"DumpReadsInsteadOfWriting", "60 12 34 ff\n", L | RunOutputFile | RunOutputReadBack, {"60 12 77 ff"},
                {{'r', 0x60, 0x12, 0, 0xff}}, {{0x60, 0x12}}, {0x77}},
        RunCase{"Delay", "#delay 100\n", L | H, {"102 670 64 ffff ;(100)msdelay"}, {{'s', 0, 0, 100, 0}}},
        RunCase{"IfAfterReadDecidesByTheValueRead", "#define X 0\n61 5 X\n#if X == 2\n60 1 1\n#else\n60 1 0\n#endif\n",
                L | H, {"61 5 2 ffff", "60 1 1 ffff"}, {{'r', 0x60, 5, 0, 0xffff}, {'w', 0x60, 1, 1, 0xffff}},
                {{0x60, 5}}, {2}},
        RunCase{"IfconSecondBranchHolds",
                "#ifcon\nchk 43 300a 55 ff\n60 1 1\n#elseifcon\nchk 43 300a 56 ff\n60 2 2\n#else\n60 3 3\n#endif\n",
                L | H, {"60 2 2 ffff"},
                {{'r', 0x42, 0x300a, 0, 0xffff}, {'r', 0x42, 0x300a, 0, 0xffff}, {'w', 0x60, 2, 2, 0xffff}},
                {{0x42, 0x300a}}, {0x56}},
        RunCase{"IfconElseWhenNoBranchHolds", "#ifcon\nchk 43 1 1 ff\n60 1 1\n#else\n60 3 3\n#endif\n", L, {"60 3 3 ffff"},
                {{'r', 0x42, 1, 0, 0xffff}}},
        RunCase{"IfconChkAndLinesInAnyOrder", "#ifcon\n60 1 1\nchk 43 1 0 ff\n60 2 2\nchk 43 1 1 ff\n60 3 3\n#endif\n",
                L, {"60 1 1 ffff", "60 2 2 ffff"}, {{'r', 0x42, 1, 0, 0xffff}, {'r', 0x42, 1, 0, 0xffff}}},
        RunCase{"NestedIfcon", "#ifcon\n#ifcon\nchk 43 1 1 ff\n60 1 1\n#else\n60 2 2\n#endif\n60 3 3\n#endif\n", L,
                {"60 2 2 ffff", "60 3 3 ffff"}, {{'r', 0x42, 1, 0, 0xffff}}},
        RunCase{"IfconInInactiveBlockReadsNothing", "#ifdef NONE\n#ifcon\nchk 43 1 0 ff\n60 1 1\n#endif\n#endif\n60 9 9\n",
                L | H, {"60 9 9 ffff"}, {{'w', 0x60, 9, 9, 0xffff}}},
        RunCase{"ChkOnVirtualRegistersReadsTheirDevice", "#ifcon\nchk 103 80 1 ff\n60 1 1\n#endif\n", L,
                {"60 1 1 ffff"}, {{'r', 0x102, 0x80, 0, 0xffff}}, {{0x102, 0x80}}, {1}},
        RunCase{"ChkEvenIdFailsTheBranch", "#ifcon\nchk 60 1 1 1\n60 1 1\n#else\n60 2 2\n#endif\n", L, {"60 2 2 ffff"}, {},
                {}, {}, {"[illegal grammer] Compiler expect odd number of RBUS ID for readback after 'chk' keyword at Line[2]"}},
        RunCase{"MalformedAddressIsNotWritten", "60 x 34\n60 1 1\n", L | H, {"60 1 1 ffff"},
                {{'w', 0x60, 1, 1, 0xffff}}, {}, {}, {"[illegal grammer] Compiler expect register address at Line[1]"}},
        RunCase{"UndefinedValueIsNotWritten", "60 12 W\n60 12\n60 1 1\n", L | H, {"60 1 1 ffff"},
                {{'w', 0x60, 1, 1, 0xffff}}, {}, {},
                {"the Symbol (W) is not defined at Line[1]", "[illegal grammer] Compiler expect register address at Line[2]"}},
        RunCase{"FailedAssignmentKeepsTheValue", "#define V 5\nV = V / 0\n60 1 V\n", L | H, {"60 1 5 ffff"},
                {{'w', 0x60, 1, 5, 0xffff}}, {}, {}, {"[Arithmetic Error] division by zero at Line[2]"}},
        RunCase{"FailedConditionTakesNoBranch", "#if nope\n60 1 1\n#elseif 1\n60 2 2\n#endif\n", L, {"60 2 2 ffff"}, {},
                {}, {}, {"[Syntax Error] can not recognize operand[nope] at Line[1]"}},
        RunCase{"AssignmentsAndDefinesInRun", "#define A\n#define V 1\nV = V << 4 | 2\n#ifdef A\n60 1 V\n#endif\n", L,
                {"60 1 12 ffff"}, {}},
        // The sub-definitions pass has taken B out of the sub defines already; the run does not see it.
        RunCase{"UndefOfASubFlagLastsUntilTheNextCompile",
                "#define A\n#ifdef A\n#define B\n#endif\n#ifdef B\n60 1 1\n#endif\n#undef B\n#ifdef A\n60 2 2\n#endif\n",
                L, {"60 2 2 ffff"}, {}},
        RunCase{"GroupsAndCommentsArePassedOver", ";{ G\n;#define X\n60 1 1 // c\n/* a\nb */60 2 2\n;} public\n60 3 3\n",
                L, {"60 1 1 ffff", "60 2 2 ffff", "60 3 3 ffff"}, {}},
        RunCase{"ElseifdefChain", "#define B\n#ifdef A\n60 1 1\n#elseifndef B\n60 2 2\n#elseifdef B\n60 3 3\n#else\n60 4 4\n#endif\n",
                L, {"60 3 3 ffff"}, {}},
        RunCase{"OtherStatementsInIfconAreReportedAndPassedOver",
                "#define X 0\n#ifcon\n#delay 100\nX = 1 2 3\n60 1 1\n#endif\n", L | H, {"60 1 1 ffff"},
                {{'w', 0x60, 1, 1, 0xffff}}, {}, {},
                {"[Wrong Syntax] unknown symbol at Line[3]", "[Wrong Syntax] unknown symbol at Line[4]"}},
        RunCase{"CommentLinesInIfconArePassedOverAsOutsideIt",
                "#ifcon\n;#60 5 5\n;# note\n;{ Group\n;} public\nchk 43 1 0 ff\n60 1 1\n;#endif\n#endif\n#define V 2\n60 2 V\n",
                L | H, {"60 1 1 ffff", "60 2 2 ffff"},
                {{'r', 0x42, 1, 0, 0xffff}, {'w', 0x60, 1, 1, 0xffff}, {'w', 0x60, 2, 2, 0xffff}}},
        RunCase{"StrayEndifEndsTheRun", "60 1 1\n#endif\n60 2 2\n", L, {"60 1 1 ffff"}, {}},
        RunCase{"NegativeAndWideValues", "#define V 0\nV = 0 - 1\n60 1 V ffffffff\n", L, {"60 1 ffffffff ffffffff"}, {}}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST(RunPassIncludes, IncludedFilesResolveBesideTheirIncluderAndInheritTheBlock)
{
    // V shows the order in which the files are carried out: sub/a.ztt lists it as 3 and raises it
    // to 4, sub/b.ztt lists 4, and the main script still sees 4 afterwards. The second include
    // stands in a block that does not hold, so it neither lists lines nor raises V again.
    test::ScriptSession session("#define ON\n#define V 3\n#ifdef ON\n#include \"sub/a.ztt\"\n#endif\n"
                                "#ifdef OFF\n#include \"sub/a.ztt\"\n#endif\n60 9 V\n");
    // "B.ZTT" has to be found as sub/b.ztt, so the lookup starts in the includer's folder and
    // passes over the case of the name.
    session.folder.write("sub/a.ztt", "60 1 V\nV = V + 1\n#include \"B.ZTT\"\n");
    session.folder.write("sub/b.ztt", "60 2 V\n");
    const auto cwd = std::filesystem::current_path();
    session.commands.DefineCompile();
    EXPECT_EQ(session.run(RunOutputList), (std::vector<std::string>{"60 1 3 ffff", "60 2 4 ffff", "60 9 4 ffff"}));
    EXPECT_TRUE(session.host.errors.empty());
    EXPECT_TRUE(session.host.boxes.empty());
    // Resolving names beside the includer must not leave the process in another working folder,
    // since that would change relative paths for everything that follows.
    EXPECT_EQ(std::filesystem::current_path(), cwd);
}

TEST(RunPassIncludes, SelfIncludeStopsAtAFixedDepthInEveryPass)
{
    // Two includes of itself per file would multiply without a stop.
    test::ScriptSession session("60 1 1\n#include \"main.ztt\"\n#include \"other.ztt\"\n");
    session.folder.write("other.ztt", "#include \"main.ztt\"\n");
    session.commands.DefineCompile();
    // One message comes from each of the two passes of Define Compile. Were a pass to go on after
    // the refusal, every level on the way back would try its second include and report again.
    EXPECT_EQ(session.host.errors.size(), 2u);
    session.host.errors.clear();
    const auto list = session.run(RunOutputList);
    // Each level lists its single register line before it includes itself, so the number of list
    // lines equals the number of levels entered.
    EXPECT_EQ(list.size(), static_cast<std::size_t>(ScriptCompiler::MaxIncludeDepth));
    EXPECT_EQ(session.host.errors,
              std::vector<std::string>{"[Error]  : [illegal grammer] #include is nested too deep: main.ztt at Line[2]"});
}

TEST(RunPassIncludes, WindowsPathsOfIncludesResolve)
{
    // Both the backslash and the capitals differ from the file on disk, parts/size.ztt, and an
    // include that is not found would show up as a missing list line.
    test::ScriptSession session("#include \"Parts\\Size.ZTT\"\n");
    session.folder.write("parts/size.ztt", "42 3808 1 ff\n");
    session.commands.DefineCompile();
    EXPECT_EQ(session.run(RunOutputList), std::vector<std::string>{"42 3808 1 ff"});
    EXPECT_TRUE(session.host.boxes.empty());
}

// Garbage of every kind compiles and runs to its end with messages, never past a buffer.
TEST(RunPassRobustness, RandomTextCompilesAndRunsWithoutFault)
{
    // The pieces are keywords, group marks, operators, comment marks and odd bytes, so that joined
    // at random they often give statements that begin properly and break off in the middle.
    const std::string pieces[] = {"#", "define", "ifdef", "if", "else", "endif", "elseif", "ifcon", "elseifcon",
                                  "chk", "include", "\"x.ztt\"", "delay", ";{", ";{{", ";}", ";#", "=", "(", ")",
                                  "60", "61", "ff", "V", "A", "+", "/", "*", "/*", "*/", "//", "\n", "\r", " ", "\t",
                                  "\f", ";", "\"", "\x80", "0x", "%", "<<", "!", "undef", "public", "&&"};
    // The fixed seed makes a build try the same scripts each time, so a failure can be repeated.
    std::mt19937 random(12345);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    for (int round = 0; round < 200; ++round) {
        // V and A are defined up front, so the pieces that name them can get past the symbol
        // lookup and reach the code behind it.
        std::string script = "#define V 1\n#define A\n";
        const int length = 1 + static_cast<int>(random() % 120);
        for (int i = 0; i < length; ++i)
            script += pieces[pick(random)] + (random() % 3 == 0 ? " " : "");
        test::ScriptSession session(script);
        // The included file is the first half of the script and may itself include x.ztt, which
        // brings recursive includes into the mix.
        session.folder.write("x.ztt", script.substr(0, script.size() / 2));
        session.commands.DefineCompile();
        session.run(RunOutputList | RunOutputHardware | RunOutputFile);
        session.commands.DumpRegisters();
        // A result must have been logged, which shows that the passes came to their end and did
        // not merely return early. The script is printed on failure, as it is not stored anywhere
        // else.
        ASSERT_FALSE(session.host.results.empty()) << script;
    }
}

TEST(RunPassNesting, TooDeepNestingIsReportedAndKeepsTheLevelsMatched)
{
    std::string script = "#define A\n";
    // With a stack size of 512 this makes 514 levels, of which the run accepts 511 and refuses
    // three.
    const int levels = ScriptCompiler::ConditionStackSize + 2;
    for (int i = 0; i < levels; ++i)
        script += "#ifdef A\n";
    script += "60 1 1\n";
    for (int i = 0; i < levels; ++i)
        script += "#endif\n";
    script += "60 2 2\n";
    test::ScriptSession session(script);
    session.commands.DefineCompile();
    // Define Compile refuses levels of its own in this script, so its boxes and messages are
    // removed before those of the run are counted.
    session.host.boxes.clear();
    session.host.errors.clear();
    // The #endif lines of refused levels must still be matched with them. If they closed accepted
    // levels instead, a later #endif would be left over and end the run before 60 2 2.
    EXPECT_EQ(session.run(RunOutputList), std::vector<std::string>{"60 2 2 ffff"});
    EXPECT_EQ(session.host.boxes, std::vector<std::string>(3, "So many #if/#endif layer"));
    EXPECT_EQ(session.host.errors.size(), 3u);
    EXPECT_EQ(session.host.errors.front(), "[Error]  : So many #if/#endif layer at Line[513]");
}

TEST(RunPassNesting, TooDeepNestingKeepsEveryPassMatched)
{
    std::string script;
    // 515 levels: past the 512 of the definitions pass by three and past the 511 of the
    // sub-definitions pass by four.
    const int levels = ScriptCompiler::ConditionStackSize + 3;
    for (int i = 0; i < levels; ++i)
        script += "#if 1\n";
    script += "#define INNER\n";
    for (int i = 0; i < levels; ++i)
        script += "#endif\n";
    script += "#define AFTER\n#if 1\n#define SUB\n#endif\n";
    test::ScriptSession session(script);
    session.commands.DefineCompile();
    // Three levels too many for the definitions pass (512 levels) and four for the sub-definitions pass (511).
    EXPECT_EQ(session.host.boxes, std::vector<std::string>(7, "So many #if/#endif layer"));
    // AFTER is the one major define, since it stands outside all blocks. INNER must turn up in
    // neither list, although every condition around it holds, because its levels were refused.
    ASSERT_EQ(session.commands.majorDefines().GetCount(), 1);
    EXPECT_EQ(session.commands.majorDefines().GetName(0), "AFTER");
    std::vector<std::string> sub;
    for (int i = 0; i < session.commands.subDefines().GetCount(); ++i)
        sub.push_back(session.commands.subDefines().GetName(i));
    // A block that holds a define is listed by its condition, followed by the define itself.
    EXPECT_EQ(sub, (std::vector<std::string>{"[if 1]", "SUB"}));
}

TEST(RunPassNesting, At511LevelsNothingInnermostIsCarriedOut)
{
    std::string script = "#define A\n";
    for (int i = 0; i < 511; ++i)
        script += "#ifdef A\n";
    script += "60 1 1\n";
    for (int i = 0; i < 511; ++i)
        script += "#endif\n";
    script += "60 2 2\n";
    test::ScriptSession session(script);
    session.commands.DefineCompile();
    // 511 is the deepest nesting accepted without a message box, yet the innermost line is not
    // listed. The line after the blocks is, so all the levels were closed properly.
    EXPECT_EQ(session.run(RunOutputList), std::vector<std::string>{"60 2 2 ffff"});
    EXPECT_TRUE(session.host.boxes.empty());
}



// A script form repeated far past a limit, with the files it includes and the outcome expected.
// Define Compile reads the script in two passes, so a block that is too deep is reported twice in
// compileErrors and once in runErrors.
struct DeepForm {
    const char* name;
    std::string script;  // after the lines "#define A" and "60 1 1"
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> list;
    // What Define Compile (two passes) and the run report, besides the nesting stacks' refusals.
    std::vector<std::string> compileErrors;
    std::vector<std::string> runErrors;
};

// Builds a message as the host receives it, with the prefix and the line number counted from 1.
std::string errorAt(const std::string& message, int line)
{
    return "[Error]  : " + message + " at Line[" + std::to_string(line) + "]";
}

std::vector<DeepForm> deepForms()
{
    constexpr int Far = 10000;  // levels, far past every limit
    // Parentheses or operands: were they read by recursion, they would overflow any stack here.
    constexpr int Long = 1 << 18;
    const int limit = ScriptCompiler::MaxBlockDepth;
    // Passing the limit ends the pass, so 60 2 2 behind the blocks is not listed, while 60 1 1 in
    // front of them is.
    const std::string tooDeep = "[illegal grammer] blocks are nested too deep";
    // The counting passes search for the closing line up to the end of the script. Two lines in
    // front, Far levels and 60 2 2 make Far + 3 lines, so the message names the line after them, 4
    // + Far.
    const std::string noEndif = "[illegal grammer] can not find #ENDIF for #IFCON";
    // An assignment that fails with this message keeps the old value, so the line after it lists V
    // as 0. The operator chain, in contrast, is worked out in full: 1 << 18 ones add up to 262144,
    // listed as 40000 in hex.
    const std::string parens = "[Syntax Error] the number of '(' ')' doen not match";
    // Included files of 100 levels each, enough of them to reach the limit.
    std::vector<std::pair<std::string, std::string>> includes;
    for (int i = 1; i <= limit / 100 + 1; ++i) {
        includes.emplace_back("f" + std::to_string(i) + ".ztt",
                              repeated("#ifdef A\n", 100) + "#include \"f" + std::to_string(i + 1) + ".ztt\"\n");
    }
    // The first level stands on line 3; each pass gives up at the first level past the limit and
    // carries out nothing after it.
    return {
        {"ifdef", repeated("#ifdef A\n", Far) + "60 2 2\n", {}, {"60 1 1 ffff"},
         {errorAt(tooDeep, 3 + limit), errorAt(tooDeep, 3 + limit)}, {errorAt(tooDeep, 3 + limit)}},
        {"if", repeated("#if 1\n", Far) + "60 2 2\n", {}, {"60 1 1 ffff"},
         {errorAt(tooDeep, 3 + limit), errorAt(tooDeep, 3 + limit)}, {errorAt(tooDeep, 3 + limit)}},
        {"else", repeated("#ifndef A\n#else\n", Far) + "60 2 2\n", {}, {"60 1 1 ffff"},
         {errorAt(tooDeep, 3 + 2 * limit), errorAt(tooDeep, 3 + 2 * limit)}, {errorAt(tooDeep, 3 + 2 * limit)}},
        // The definitions and sub-definitions passes count read-back blocks instead of reading them;
        // the run reads them nested in the outermost one.
        {"ifcon", repeated("#ifcon\n", Far) + "60 2 2\n", {}, {"60 1 1 ffff"},
         {errorAt(noEndif, 4 + Far), errorAt(noEndif, 4 + Far)}, {errorAt(tooDeep, 4 + limit)}},
        // Blocks count on through included files.
        {"blocks through includes", "#include \"f1.ztt\"\n", includes, {"60 1 1 ffff"},
         {errorAt(tooDeep, 1 + limit % 100), errorAt(tooDeep, 1 + limit % 100)},
         {errorAt(tooDeep, 1 + limit % 100)}},
        {"parentheses", "#if " + std::string(Long, '(') + "1" + std::string(Long, ')') + "\n60 2 2\n#endif\n",
         {}, {"60 1 1 ffff", "60 2 2 ffff"}, {}, {}},
        {"open parentheses", "#define V 0\nV = " + std::string(Long, '(') + "1\n60 3 V\n", {},
         {"60 1 1 ffff", "60 3 0 ffff"}, {errorAt(parens, 4)}, {errorAt(parens, 4)}},
        {"operator chain", "#define V 0\nV = 1" + repeated("+1", Long - 1) + "\n60 3 V\n", {},
         {"60 1 1 ffff", "60 3 40000 ffff"}, {}, {}},
    };
}

// Blocks and read-back blocks are read by recursion, expressions by loops. Every form nested far
// past the limits stops with its message on the UI thread's stack and on half of it, also in the
// sanitizer build, and costs the user a few message boxes, not one per level.
TEST(RunPassNesting, DeepFormsStopWithTheirMessageWithinTheStack)
{
    // The main thread's stack (8 MiB unless the system sets another) and half of it.
    constexpr std::size_t Stacks[] = {0, std::size_t{4} << 20};
    constexpr std::size_t FewBoxes = 32;  // each waits for a click
    for (const DeepForm& form : deepForms()) {
        for (const std::size_t stack : Stacks) {
            SCOPED_TRACE(std::string(form.name) + " on stack " + std::to_string(stack));
            std::vector<std::string> compileErrors;
            std::vector<std::string> compileBoxes;
            std::vector<std::string> list;
            std::vector<std::string> runErrors;
            std::vector<std::string> runBoxes;
            // The session is built, used and destroyed on the chosen stack. Its results are copied
            // into variables outside, so that the comparisons can follow once that stack is gone.
            onStack(stack, [&] {
                test::ScriptSession session("#define A\n60 1 1\n" + form.script);
                for (const auto& [name, text] : form.files)
                    session.folder.write(name, text);
                session.commands.DefineCompile();
                compileErrors = session.host.errors;
                compileBoxes = session.host.boxes;
                // Cleared between the two steps, so that messages of the compile are not counted
                // again for the run.
                session.host.errors.clear();
                session.host.boxes.clear();
                list = session.run(RunOutputList);
                runErrors = session.host.errors;
                runBoxes = session.host.boxes;
            });
            const std::string refused = "So many #if/#endif layer";
            // The text ends before the line number, so it matches the refusal of any level.
            const std::string refusal = "[Error]  : " + refused + " at";
            const auto others = [&](std::vector<std::string> errors) {
                // rfind from position 0 tests whether the message begins with the refusal. Those
                // messages depend on the sizes of the nesting stacks and are left out, and what
                // remains has to match the form exactly and in order.
                std::erase_if(errors, [&](const std::string& e) { return e.rfind(refusal, 0) == 0; });
                return errors;
            };
            EXPECT_EQ(list, form.list);
            EXPECT_EQ(others(compileErrors), form.compileErrors);
            EXPECT_EQ(others(runErrors), form.runErrors);
            for (const auto* boxes : {&compileBoxes, &runBoxes}) {
                EXPECT_LE(boxes->size(), FewBoxes);
                // Comparing with as many copies of the refusal as there are boxes shows that no
                // other text was put in a box, whatever their number.
                EXPECT_EQ(*boxes, std::vector<std::string>(boxes->size(), refused));
            }
        }
    }
}

TEST(RunPassScrambled, ScrambledScriptsCompileAndRunLikeTheirText)
{
    // The session writes an empty main.ztt and points the commands at it. The scrambled script is
    // then written to the same path, so no new path has to be set for the first run.
    test::ScriptSession session("");
    const std::string text = "#define A\n#define V 10\n#include \"inc.ztt\"\n#ifdef A\n60 12 V\n#endif\n#delay 3\n";
    const auto plain = session.folder.write("plain.ztt", text);
    const auto inc = session.folder.write("inc-plain.ztt", "V = V + 1\n61 1 1\n");
    const ScriptScrambler scrambler;
    ASSERT_EQ(scrambler.Write(plain.string(), (session.folder.path() / "main.ztt").string()), 1);
    ASSERT_EQ(scrambler.Write(inc.string(), (session.folder.path() / "inc.ztt").string()), 1);
    session.commands.DefineCompile();
    EXPECT_EQ(session.commands.majorDefines().GetName(0), "A");
    const auto scrambledList = session.run(RunOutputList);
    // plain.ztt includes inc.ztt as well, so that file has to be replaced with its clear text
    // before the second compile; otherwise the comparison would still read a scrambled include.
    session.folder.write("inc.ztt", "V = V + 1\n61 1 1\n");
    session.commands.SetScriptPath(plain.string());
    session.commands.DefineCompile();
    EXPECT_EQ(session.run(RunOutputList), scrambledList);
    // V is read as hex 10, so V + 1 in the included file makes 11.
    EXPECT_EQ(scrambledList, (std::vector<std::string>{"61 1 1 ffff", "60 12 11 ffff", "102 670 3 ffff ;(3)msdelay"}));
}

}  // namespace
}  // namespace quillet
