// Tokens, positions, comments and group markers of the script tokenizer.
#include "quillet/script_tokenizer.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "quillet/expression_evaluator.h"

// Runs small texts through the tokenizer and compares kinds, texts and positions with lists
// written out by hand. Whole texts go through tokenize(), which drains a tokenizer up to its end
// token, while the position, group marker and rest-of-line tests make the calls one at a time
// because their order matters there. In the expected lists the kinds are plain numbers: 18 ends
// each list and 19 stands for a line end. The last test changes the locale of the whole process
// through an object that sets it back when it leaves scope.
extern char** environ;

namespace quillet {
namespace {

struct Tok {
    int kind;
    std::string text;
    bool operator==(const Tok&) const = default;
};

void PrintTo(const Tok& t, std::ostream* os)
{
    *os << "{" << t.kind << ", \"" << t.text << "\"}";
}

// The end token stays in the list, so a comparison also shows that nothing follows the last
// expected token. The text is taken by value, which gives data() a writable buffer that outlives
// the tokenizer.
std::vector<Tok> tokenize(std::string text)
{
    ScriptTokenizer tokenizer(text.data());
    std::vector<Tok> out;
    ScriptToken token;
    // The bound turns a tokenizer that never reaches the end into a failed comparison instead of a
    // hang: the list then comes back without its end token.
    for (int guard = 0; guard < 1000; ++guard) {
        tokenizer.NextToken(token);
        out.push_back({token.kind, token.text});
        if (token.kind == TokEnd)
            break;
    }
    return out;
}

struct TokenCase {
    const char* text;
    std::vector<Tok> tokens;
};

void PrintTo(const TokenCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(std::string(c.text));
}

class TokenizerKinds : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TokenizerKinds, GivesTheTokens)
{
    EXPECT_EQ(tokenize(GetParam().text), GetParam().tokens);
}

// Several cases differ by one character on purpose. "12ab" is one number, but "12xy" splits before
// the x, as "0x60" does. ";#define" gives a marker and a keyword, while a space after the
// semicolon makes the whole line a comment. A semicolon directly before a line end belongs to the
// line end token, but at the end of the text it is a comment.
INSTANTIATE_TEST_SUITE_P(
    Script, TokenizerKinds,
    ::testing::Values(
        TokenCase{"60 12 34 ff\n", {{1, "60"}, {1, "12"}, {1, "34"}, {2, "ff"}, {19, ""}, {18, ""}}},
        TokenCase{"0x60", {{1, "0"}, {0, "x60"}, {18, ""}}},
        TokenCase{"12ab 12xy", {{1, "12ab"}, {1, "12"}, {0, "xy"}, {18, ""}}},
        TokenCase{"abc abg _ab", {{2, "abc"}, {0, "abg"}, {0, "_ab"}, {18, ""}}},
        TokenCase{"DEFINE Define define #define",
                  {{0, "DEFINE"}, {0, "Define"}, {6, "define"}, {4, "#"}, {6, "define"}, {18, ""}}},
        TokenCase{"undef ifdef ifndef elseifdef elseifndef else endif include if elseif delay",
                  {{7, "undef"}, {8, "ifdef"}, {9, "ifndef"}, {10, "elseifdef"}, {11, "elseifndef"}, {14, "else"},
                   {15, "endif"}, {5, "include"}, {12, "if"}, {13, "elseif"}, {16, "delay"}, {18, ""}}},
        TokenCase{"public private ifcon elseifcon chk = | &",
                  {{25, "public"}, {26, "private"}, {30, "ifcon"}, {31, "elseifcon"}, {32, "chk"}, {27, "="},
                   {28, "|"}, {29, "&"}, {18, ""}}},
        TokenCase{";#define X", {{21, ";#"}, {6, "define"}, {0, "X"}, {18, ""}}},
        TokenCase{"; #define X", {{20, "; #define X"}, {18, ""}}},
        TokenCase{";\nG", {{19, ";\n"}, {0, "G"}, {18, ""}}},
        TokenCase{";{ g\n;{{\n;}\n;}} public",
                  {{22, ";{"}, {0, "g"}, {19, ""}, {22, ";{{"}, {19, ""}, {23, ";}"}, {19, ""}, {23, ";}}"},
                   {25, "public"}, {18, ""}}},
        TokenCase{"\"a b\nc\" x", {{3, "\"a b\nc\""}, {0, "x"}, {18, ""}}},
        TokenCase{"\"open", {{3, "\"open"}, {18, ""}}},
        TokenCase{"g;", {{0, "g"}, {20, ";"}, {18, ""}}},
        TokenCase{"/x 1", {{17, "/x"}, {1, "1"}, {18, ""}}},
        TokenCase{"+ 1\n2", {{17, "+ 1"}, {19, ""}, {1, "2"}, {18, ""}}},
        TokenCase{"+\n2 3\n4", {{17, "+\n2 3"}, {19, ""}, {1, "4"}, {18, ""}}},
        TokenCase{"/\n5", {{17, "/\n"}, {1, "5"}, {18, ""}}},
        TokenCase{"g // note\nh /* x\ny */ k", {{0, "g"}, {19, ""}, {0, "h"}, {0, "k"}, {18, ""}}},
        TokenCase{"g\r\nh\r\r\nk", {{0, "g"}, {19, ""}, {0, "h"}, {19, ""}, {19, ""}, {0, "k"}, {18, ""}}},
        TokenCase{"\xe9t\n", {{17, "\xe9t"}, {19, ""}, {18, ""}}},
        TokenCase{"", {{18, ""}}}));

TEST(ScriptTokenizer, PositionsCountTabsFormFeedsAndBlockComments)
{
    std::string text = "\tG\fH\n/* 1\n2\r\n3 */ K";
    ScriptTokenizer tokenizer(text.data());
    ScriptToken token;
    struct Pos {
        int kind, line, column, offset;
    };
    const Pos expected[] = {{0, 0, 4, 1}, {0, 1, 5, 3}, {19, 1, 6, 4}, {0, 4, 5, 18}};
    for (const auto& p : expected) {
        tokenizer.NextToken(token);
        EXPECT_EQ(token.kind, p.kind);
        EXPECT_EQ(token.line, p.line);
        EXPECT_EQ(token.column, p.column);
        EXPECT_EQ(token.startOffset, p.offset);
    }
}

TEST(ScriptTokenizer, GroupMarkerBecomesACommentWithTheTitle)
{
    struct Case {
        const char* text;
        const char* marker;
        const char* title;
    };
    // The title is what follows the marker up to the line end, with its leading space kept. A
    // marker at the very end of the text has an empty title.
    for (const Case& c : {Case{";{{ Setup\nX", ";{{", " Setup"}, Case{";{Sensor\nX", ";{", "Sensor"},
                          Case{";{ Sensor setup\n", ";{", " Sensor setup"}, Case{";{", ";{", ""}}) {
        std::string text = c.text;
        ScriptTokenizer tokenizer(text.data());
        ScriptToken token;
        tokenizer.NextToken(token);
        ASSERT_EQ(token.kind, TokGroupOpen) << c.text;
        EXPECT_EQ(token.text, c.marker);
        // This comes after the marker has been read and before the next token: the same line is
        // then read again as a comment, whose text is the title without the marker.
        tokenizer.BlankGroupMarker();
        tokenizer.NextToken(token);
        EXPECT_EQ(token.kind, TokComment) << c.text;
        EXPECT_EQ(tokenizer.GetCommentText(), c.title) << c.text;
    }
}

TEST(ScriptTokenizer, RestOfLineStopsAtCommentsAndLineEnds)
{
    struct Case {
        const char* text;
        const char* rest;
        int nextKind;
    };
    for (const Case& c : {Case{" A + 1 ; note\n", " A + 1 ", TokComment}, Case{" 2*3// x\n", " 2*3", TokLineEnd},
                          Case{" 4/2/* x */\n", " 4/2", TokLineEnd}, Case{" 1\r\n", " 1", TokLineEnd},
                          Case{" 7", " 7", TokEnd}}) {
        std::string text = c.text;
        ScriptTokenizer tokenizer(text.data());
        EXPECT_EQ(tokenizer.ReadRestOfLine(), c.rest);
        // Asking again gives the same text and does not read on, as the next token shows.
        EXPECT_EQ(tokenizer.GetRestOfLine(), c.rest);
        ScriptToken token;
        tokenizer.NextToken(token);
        EXPECT_EQ(token.kind, c.nextKind) << c.text;
    }
}

TEST(ScriptTokenizer, VeryLongTokensAreKeptWhole)
{
    const std::string word(5000, 'g');
    std::string text = word + " ;" + std::string(3000, 'c') + "\n\"" + std::string(4000, 'q') + "\"";
    const auto tokens = tokenize(text);
    // The five are the word, the comment, the line end, the string and the end token. The comment
    // counts its semicolon and the string both its quotes, hence 3001 and 4002.
    ASSERT_EQ(tokens.size(), 5u);
    EXPECT_EQ(tokens[0].text, word);
    EXPECT_EQ(tokens[1].text.size(), 3001u);
    EXPECT_EQ(tokens[3].text.size(), 4002u);
}

// A process with a user interface runs in the user's locale, where a Latin-1 locale counts bytes
// from 0x80 as letters. The locale is built in a private folder when the system has none.
class Latin1Locale {
public:
    Latin1Locale()
    {
        // When the system has the locale, folder_ stays empty, which tells the destructor that
        // there is nothing to delete.
        if (std::setlocale(LC_CTYPE, "fr_FR.ISO-8859-1") != nullptr)
            return;
        folder_ = std::filesystem::temp_directory_path() / ("quillet-locale-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder_);
        const std::string out = (folder_ / "fr_FR.ISO-8859-1").string();
        const char* argv[] = {"localedef", "-i", "fr_FR", "-f", "ISO-8859-1", out.c_str(), nullptr};
        pid_t pid = 0;
        int status = -1;
        // The child must have finished before setlocale looks for its files. Its exit status
        // decides nothing; active() asks the resulting locale instead.
        if (posix_spawnp(&pid, "localedef", nullptr, nullptr, const_cast<char**>(argv), environ) == 0)
            waitpid(pid, &status, 0);
        ::setenv("LOCPATH", folder_.c_str(), 1);
        std::setlocale(LC_CTYPE, "fr_FR.ISO-8859-1");
    }
    ~Latin1Locale()
    {
        // The locale belongs to the process, so tests that run later would otherwise see Latin-1
        // letters.
        std::setlocale(LC_CTYPE, "C");
        if (!folder_.empty()) {
            ::unsetenv("LOCPATH");
            // With an error code remove_all reports a failure there instead of throwing out of a
            // destructor.
            std::error_code ec;
            std::filesystem::remove_all(folder_, ec);
        }
    }
    // 0xE9 is a letter in Latin-1 and no letter in the C locale, so this tells whether the switch
    // took effect.
    bool active() const { return std::isalpha(0xE9) != 0; }

private:
    std::filesystem::path folder_;
};

TEST(ScriptTokenizer, CharacterClassesAreThoseOfTheCLocaleInAnyLocale)
{
    Latin1Locale locale;
    if (!locale.active())
        GTEST_SKIP() << "no Latin-1 locale can be made here";
    EXPECT_EQ(tokenize("\xe9t = 1\n"), (std::vector<Tok>{{17, "\xe9t = 1"}, {19, ""}, {18, ""}}));
    // The word must end before the byte 0xE9; a tokenizer that asked the current locale for
    // letters could take it as part of the word.
    EXPECT_EQ(tokenize("g\xe9 5"), (std::vector<Tok>{{0, "g"}, {17, "\xe9 5"}, {18, ""}}));
    ExpressionEvaluator evaluator;
    std::int32_t value = 0;
    EXPECT_EQ(evaluator.Evaluate("1 + \xe9", nullptr, &value), 3);
    EXPECT_EQ(evaluator.GetMessage(), "[Syntax Error] can not recognize operand");
}

}  // namespace
}  // namespace quillet
