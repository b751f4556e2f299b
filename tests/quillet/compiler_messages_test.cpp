// Every message of the compiler's catalogue, each produced by a small script at the line it names.
#include <algorithm>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "quillet_fixture.h"
#include "tests/support/file_bytes.h"

namespace quillet {
namespace {

// Run also compiles first; the case then looks only at what the run itself logs. Several messages
// exist for both, with the same words.
enum class Command { Compile, Run };

// One row of the catalogue. The message is the bare text between the fixed prefix and the line
// suffix, and has to match the compiler letter for letter, odd spellings and trailing blanks
// included.
struct MessageCase {
    const char* name;
    const char* script;
    Command command;
    const char* message;
    // Counted from 1. For a block left open it can be one past the script's last line.
    int line;
};

// GoogleTest finds this function through the namespace of MessageCase, so it has to stay beside
// the type. Without it a failing case would be shown as raw bytes.
void PrintTo(const MessageCase& c, std::ostream* os)
{
    *os << c.name;
}

class CompilerMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(CompilerMessages, ScriptProducesTheMessageAtItsLine)
{
    const MessageCase& c = GetParam();
    // The session supplies the script, a recording host and the commands; everything checked below
    // is read from that host.
    test::ScriptSession session(c.script);
    session.commands.DefineCompile();
    if (c.command == Command::Run) {
        // The compile may already have logged the same text. It is thrown away so that only the
        // run can satisfy the search below.
        session.host.errors.clear();
        session.run(RunOutputList);
    }
    const std::string expected = "[Error]  : " + std::string(c.message) + " at Line[" + std::to_string(c.line) + "]";
    // The message is searched for among all those logged, because one script may cause several.
    // The script #define "x", for example, produces both spellings of the missing symbol message,
    // and each has its own row.
    EXPECT_NE(std::find(session.host.errors.begin(), session.host.errors.end(), expected), session.host.errors.end())
        << "expected: " << expected << "\nlogged:\n"
        << ::testing::PrintToString(session.host.errors);
    // All messages of a command are logged in the one error colour, so this holds for the extra
    // ones as well.
    for (std::uint32_t colour : session.host.colours)
        EXPECT_EQ(colour, 0x4040FFu);
    ASSERT_FALSE(session.host.results.empty());
    // The reported error count has to equal the number of logged messages, so an error that is
    // counted but not shown, or shown but not counted, fails here.
    EXPECT_EQ(session.host.results.back().first, static_cast<int>(session.host.errors.size()));
    EXPECT_EQ(session.host.results.back().second, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Catalogue, CompilerMessages,
    ::testing::Values(
        MessageCase{"FlagAsVariable", "#define F\nF = 1\n", Command::Compile,
                    "[illegal grammer] Symbol(F) can not be used as equation variable", 2},
        MessageCase{"UndefinedVariable", "\nX = 1\n", Command::Compile,
                    "[Undefined Variable] Symbol(X) is not defined", 2},
        MessageCase{"EqualExpected", "#define V 1\n\nV 5\n", Command::Compile, "[Syntax Error] Equal(=) is expected:", 3},
        MessageCase{"EqualExpectedInRun", "#define V 1\nV 5\n", Command::Run, "[Syntax Error] Equal(=) is expected:", 2},
        MessageCase{"EvaluatorMessage", "#define V 1\nV = 5 +\n", Command::Compile,
                    "[illegal grammer] undefined variable[5]", 2},
        MessageCase{"EvaluatorOperand", "#define V 1\n#if _q\n#endif\n", Command::Compile,
                    "[Syntax Error] can not recognize operand[_q]", 2},
        MessageCase{"FileNameExpected", "#include x\n", Command::Compile, "[illegal grammer] file name is expected", 1},
        MessageCase{"FileNameExpectedInRun", "\n#include 5\n", Command::Run, "[illegal grammer] file name is expected", 2},
        MessageCase{"MultipleVariable", "#define V 10\n#define V 20\n", Command::Compile,
                    "[Multiple Variable Define] Symbol(V) is mutilple defined", 2},
        MessageCase{"MultipleFlag", "#define F\n#define F\n", Command::Compile,
                    "[Multiple aDefine] Symbol(F) is mutilple defined", 2},
        MessageCase{"MultipleSubFlag", "#define A\n#ifdef A\n#define B\n#define B\n#endif\n", Command::Compile,
                    "[Multiple Sub Define] Symbol(B) is mutilple defined", 4},
        MessageCase{"DefineWithoutSymbol", "#define \"x\"\n", Command::Compile,
                    "[illegal grammer] Compilerexpect symbol after #define", 1},
        MessageCase{"SubDefineWithoutSymbol", "#define \"x\"\n", Command::Compile,
                    "[illegal grammer] Compiler expect symbol after #define", 1},
        MessageCase{"UndefWithoutSymbol", "#undef 5\n", Command::Compile,
                    "[illegal grammer] Compiler expect symbol after #undef", 1},
        MessageCase{"UndefWithoutSymbolInRun", "\n#undef =\n", Command::Run,
                    "[illegal grammer] Compiler expect symbol after #undef", 2},
        MessageCase{"VariableInIfdef", "#define V 1\n#ifdef V\n#endif\n", Command::Compile,
                    "[illegal grammer] Variable[V] can not be used with #ifdef/#ifndef", 2},
        MessageCase{"IfdefWithoutSymbol", "#ifdef\n#endif\n", Command::Compile,
                    "[illegal grammer] Compiler expect symbol after #ifdef/#ifndef", 1},
        MessageCase{"IfdefWithoutSymbolInRun", "#ifndef 5\n#endif\n", Command::Run,
                    "[illegal grammer] Compiler expect symbol after #ifdef/#ifndef", 1},
        MessageCase{"IfdefChainOpenDefinitions", "#ifdef F\n60 1 1\n", Command::Compile,
                    "[illegal grammer] Compiler Aexpect #ELSE #ELSEIF", 3},
        MessageCase{"IfChainOpenDefinitions", "#if 1\n60 1 1\n#elseifdef F\n", Command::Compile,
                    "[illegal grammer] Compiler expect #ELSE #ELSEIF", 3},
        MessageCase{"IfdefChainOpenSubDefinitions", "#ifdef F\n#else\n", Command::Compile,
                    "[illegal grammer] Compiler Bexpect #ELSE #ELSEIF", 3},
        MessageCase{"IfChainOpenSubDefinitions", "#if 1\n", Command::Compile,
                    "[illegal grammer] Compiler Cexpect #ELSE #ELSEIF", 2},
        MessageCase{"IfdefChainOpenRun", "#ifdef F\n#elseif 1\n", Command::Run,
                    "[illegal grammer] Compiler Dexpect #ELSE #ELSEIF", 2},
        MessageCase{"IfChainOpenRun", "#if 0\n60 1 1\n", Command::Run, "[illegal grammer] Compiler Eexpect #ELSE #ELSEIF", 3},
        MessageCase{"UnknownDirective", "\n#foo\n", Command::Compile, "[Wrong Syntax] unknown symbol", 2},
        MessageCase{"UnknownDirectiveInRun", "#chk\n", Command::Run, "[Wrong Syntax] unknown symbol", 1},
        MessageCase{"BracketMismatch", ";{ A\n;}\n;} public\n", Command::Compile,
                    "[illegal grammer] Bracket('{' '}' number is mismatched ", 3},
        MessageCase{"IfconWithoutEndifDefinitions", "#ifcon\nchk 43 1 1 1\n", Command::Compile,
                    "[illegal grammer] can not find #ENDIF for #IFCON", 3},
        MessageCase{"IfconWithoutEndifRun", "#ifcon\nchk 43 1 1 1\n60 1 1\n", Command::Run,
                    "[illegal grammer] can not find #ENDIF for #IFCON", 4},
        MessageCase{"DelayWithoutNumber", "#delay x\n", Command::Compile,
                    "[illegal grammer] Compiler expect Hex number after #delay keyword ", 1},
        MessageCase{"DelayWithoutNumberInRun", "\n#delay\n", Command::Run,
                    "[illegal grammer] Compiler expect Hex number after #delay keyword ", 2},
        MessageCase{"RegisterAddressExpected", "60 x 1\n", Command::Run, "[illegal grammer] Compiler expect register address", 1},
        MessageCase{"RegisterValueExpected", "\n60 12 \"v\"\n", Command::Run,
                    "[illegal grammer] Compiler expect register address", 2},
        MessageCase{"SymbolNotDefined", "60 12 W\n", Command::Run, "the Symbol (W) is not defined", 1},
        MessageCase{"ReadWithoutHardware", "#define V 1\n61 13 V\n", Command::Run,
                    "[Ambiguous condition] Script include Register read but 'H/W' is not selected", 2},
        MessageCase{"ChkWithoutId", "#ifcon\nchk\n#endif\n", Command::Run,
                    "[illegal grammer] Compiler expect RBUS ID after 'chk' keyword", 2},
        MessageCase{"ChkEvenId", "#ifcon\nchk 60 1 1 1\n#endif\n", Command::Run,
                    "[illegal grammer] Compiler expect odd number of RBUS ID for readback after 'chk' keyword", 2},
        MessageCase{"ChkWithoutAddress", "#ifcon\nchk 61\n#endif\n", Command::Run,
                    "[illegal grammer] Compiler expect register address after RBUSID", 2},
        MessageCase{"ChkWithoutValue", "#ifcon\nchk 61 1\n#endif\n", Command::Run,
                    "[illegal grammer] Compiler expect register value after Register Address", 2},
        MessageCase{"ChkWithoutMask", "#ifcon\nchk 61 1 1 ;\n#endif\n", Command::Run,
                    "[illegal grammer] Compiler expect mask value for comparison after Register data", 2},
        MessageCase{"FailedAssignmentInRun", "#define V 1\nV = 1 / 0\n", Command::Run,
                    "[Arithmetic Error] division by zero", 2},
        MessageCase{"FailedConditionInRun", "#if 80000000 \\ (0-1)\n#endif\n", Command::Run,
                    "[Arithmetic Error] division overflow", 1},
        MessageCase{"IncludeItself", "60 1 1\n#include \"main.ztt\"\n", Command::Run,
                    "[illegal grammer] #include is nested too deep: main.ztt", 2}),
    [](const ::testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

// Without a tab pane there is nowhere to log, and the compiler then neither logs nor counts. A
// count of 0 therefore does not prove that the script is right.
TEST(CompilerMessages, MessagesNeedATabPaneAndAreThenNotCounted)
{
    // Differs from the recording host only in this answer, so whatever the compiler logged would
    // still be caught.
    struct NoPane : test::RecordingHost {
        bool hasTabPane() const override { return false; }
    } host;
    test::ScriptFolder folder;
    test::RecordingBus bus;
    // Built by hand because the host has to be this one. The commands get pointers to bus and
    // host, which are declared earlier and so outlive them.
    ScriptToolCommands commands(&bus, &host, folder.path(), ScriptScrambler::DefaultTable());
    // Both lines are wrong, an undefined variable and an unknown directive, so with a pane there
    // would be messages to log.
    commands.SetScriptPath(folder.write("m.ztt", "X = 1\n#foo\n").string());
    commands.DefineCompile();
    EXPECT_TRUE(host.errors.empty());
    EXPECT_EQ(commands.compiler().GetErrorCount(), 0);
}

// A file a command cannot use (not there, no regular file, too large to be a script, a NUL byte, which
// ends a script's text and would pass over the rest without a word) is said once in a box with the
// path as written and the reason, whichever passes meet it, and fails the command at its line: the
// result says so instead of a success. The compile goes on with the rest of the script; a run uses
// nothing of a script it cannot use whole.
TEST(CompilerMessages, AFileThatCannotBeUsedIsSaidOnceACommandAndFailsIt)
{
    // The name is written into the script as it stands; the empty one leads to the script folder
    // itself, hence "Is a directory". The text with the NUL needs its length given, since a plain
    // literal would end at the NUL: 6 characters, the NUL, 9 more, a line feed and the last 7 make
    // 24. Plain text in UTF-16 has a zero in every character, so it fails for the same reason.
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"sub\\none.ztt", {}, "No such file or directory"},
        {"", {}, "Is a directory"},
        {"folder", {}, "Is a directory"},
        {"/dev/zero", {}, "It is not a regular file"},
        {"big.ztt", {}, "File too large"},
        {"nul.ztt", std::string("60 9 9\0 cut here\n60 9 a\n", 24), "It holds a NUL byte, which a script cannot hold"},
        {"wide.ztt", zt::test::asUtf16("60 9 9\r\n"), "It holds a NUL byte, which a script cannot hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptSession session(std::string("#include \"") + c.name + "\"\n60 1 1\n");
        std::filesystem::create_directories(session.folder.path() / "folder");
        // Rows without bytes name something that is missing, is no regular file, or is made
        // separately below.
        if (!c.bytes.empty())
            session.folder.write(c.name, c.bytes);
        if (std::string(c.name) == "big.ztt") {
            // Made sparse, so that it costs no disk and no time.
            const auto big = session.folder.path() / "big.ztt";
            // The file begins with a valid line, so reading just its head would succeed instead of
            // being refused.
            std::ofstream(big) << "60 9 9\n";
            // The size is exactly the limit, so a script has to be smaller than MaxScriptBytes and
            // not merely as large.
            std::filesystem::resize_file(big, ScriptCompiler::MaxScriptBytes);
        }
        // Box and log carry the same reason in different forms: the box puts it on a line of its
        // own with a full stop, the log in brackets before the line number.
        const std::string box = "Fail to open file " + std::string(c.name) + "!\n" + c.reason + ".";
        const std::string error =
            "[Error]  : Fail to open file " + std::string(c.name) + "! (" + c.reason + ") at Line[1]";

        session.commands.DefineCompile();
        // The whole list is compared, so a second pass that met the file and spoke again would
        // fail here.
        EXPECT_EQ(session.host.boxes, std::vector<std::string>{box});
        EXPECT_EQ(session.host.errors, std::vector<std::string>{error});
        ASSERT_FALSE(session.host.results.empty());
        // One error, however many passes met the file; the pair is the count and the second number
        // that the catalogue test also expects to be 0.
        EXPECT_EQ(session.host.results.back(), std::make_pair(1, 0));

        // Only the errors are cleared. The boxes go on collecting, which is why two are expected
        // after the run: one from the compile and one from the run.
        session.host.errors.clear();
        // Not even the good "60 1 1" comes out, because a run gives up the whole script when a
        // part of it cannot be used.
        EXPECT_TRUE(session.run(RunOutputList).empty());
        EXPECT_EQ(session.host.boxes, std::vector<std::string>(2, box));
        EXPECT_EQ(session.host.errors, std::vector<std::string>{error});
        EXPECT_EQ(session.host.results.back(), std::make_pair(1, 0));
    }
}

TEST(CompilerMessages, AScriptThatIsGoneFailsTheCompile)
{
    // The session begins with a good script, so the failure can only come from the path set
    // afterwards.
    test::ScriptSession session("60 1 1\n");
    const std::string gone = (session.folder.path() / "gone.ztt").string();
    // Here the main script itself is missing, not an include, so no script line is involved; the
    // box shows the full path as it was set.
    session.commands.SetScriptPath(gone);
    session.commands.DefineCompile();
    EXPECT_EQ(session.host.boxes, std::vector<std::string>{"Fail to open file " + gone + "!\nNo such file or directory."});
    ASSERT_FALSE(session.host.results.empty());
    // The missing script counts as one error, so the result cannot be taken for an empty script
    // that compiled.
    EXPECT_EQ(session.host.results.back(), std::make_pair(1, 0));
}

}  // namespace
}  // namespace quillet
