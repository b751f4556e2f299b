// The VBScript tokenizer.
#include "tabrin/vbscript/lexer.h"

#include <cctype>
#include <utility>

#include "tabrin/vbscript/date_time.h"
#include "tabrin/vbscript/script_error.h"

namespace tabrin::vbscript {

namespace {

// An underscore may stand inside a word but not start one.
bool wordStart(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

bool wordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// There is no recovery: the first error ends tokenize() and its tokens are lost.
[[noreturn]] void fail(int line, std::string text)
{
    throw ScriptError{ErrSyntax, std::move(text), line, true};
}

}  // namespace

// One pass in which each branch takes a whole piece of text, moves i past it and starts the loop
// again; what no branch takes is an error. The order of the branches matters, as several start
// with the same character. The result ends with a Newline and an End token, even for empty text.
std::vector<Token> tokenize(std::string_view text, int firstLine)
{
    std::vector<Token> tokens;
    int line = firstLine;
    std::size_t i = 0;
    const std::size_t n = text.size();
    // Tells whether a blank or a line continuation came before the next token; push() stores and
    // clears it.
    bool space = false;
    auto push = [&](Tok kind, std::string t) {
        Token token;
        token.kind = kind;
        token.text = std::move(t);
        token.line = line;
        token.spaceBefore = space;
        tokens.push_back(std::move(token));
        space = false;
    };
    // Statement ends: "\n" for a line end, ":" for a separator (a single-line If runs to the line end).
    auto newline = [&](const char* kind) {
        // Runs of statement ends become one token, so blank lines and "::" make no empty
        // statements.
        if (!tokens.empty() && tokens.back().kind == Tok::Newline) {
            // A line end wins over a colon before it, since it also ends a single-line If.
            // colonFirst still tells that the run began with a colon.
            if (kind[0] == '\n')
                tokens.back().text = kind;
            return;
        }
        push(Tok::Newline, kind);
        tokens.back().colonFirst = kind[0] == ':';
    };
    while (i < n) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            space = true;
            continue;
        }
        if (c == '\n') {
            // Comes before the line count goes up, so the token carries the line that it ends.
            newline("\n");
            ++line;
            ++i;
            continue;
        }
        // Stops in front of the line end, so the statement before the comment is still closed by
        // it.
        if (c == '\'') {
            while (i < n && text[i] != '\n')
                ++i;
            continue;
        }
        if (c == ':') {
            newline(":");
            ++i;
            continue;
        }
        // A word takes its underscores itself, so "x_" at a line end is a name, while "x _"
        // continues the line.
        if (c == '_' && (i + 1 == n || text[i + 1] == ' ' || text[i + 1] == '\t' || text[i + 1] == '\r'
                            || text[i + 1] == '\n')) {
            // Line continuation: the rest of the line must be blank.
            std::size_t j = i + 1;
            while (j < n && (text[j] == ' ' || text[j] == '\t' || text[j] == '\r'))
                ++j;
            if (j < n && text[j] != '\n')
                fail(line, "Invalid character");
            // Steps over the line end without a Newline token, so the statement goes on; the line
            // is still counted for errors.
            i = j < n ? j + 1 : j;
            ++line;
            space = true;
            continue;
        }
        if (wordStart(c)) {
            std::size_t j = i;
            while (j < n && wordChar(text[j]))
                ++j;
            std::string spelt(text.substr(i, j - i));
            std::string lower = spelt;
            for (char& ch : lower)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            // After a dot "rem" names a member ("obj.Rem"); anywhere else it starts a comment.
            const bool member = !tokens.empty() && tokens.back().kind == Tok::Op && tokens.back().text == ".";
            // The whole word has been read by now, so a name such as "remark" starts no comment.
            if (lower == "rem" && !member) {
                while (j < n && text[j] != '\n')
                    ++j;
                i = j;
                continue;
            }
            // Names are matched in lower case; spelt keeps them as written.
            push(Tok::Word, std::move(lower));
            tokens.back().spelt = std::move(spelt);
            i = j;
            continue;
        }
        // A dot starts a number only with a digit after it; otherwise it becomes an operator
        // further down.
        if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
            std::size_t j = i;
            bool real = false;
            while (j < n && std::isdigit(static_cast<unsigned char>(text[j])))
                ++j;
            if (j < n && text[j] == '.') {
                real = true;
                ++j;
                while (j < n && std::isdigit(static_cast<unsigned char>(text[j])))
                    ++j;
            }
            // The exponent is taken only when a digit follows, looked up through k so that j stays
            // put otherwise: "1e5" is one number, "1e" is the number 1 and the name "e".
            if (j < n && (text[j] == 'e' || text[j] == 'E')) {
                std::size_t k = j + 1;
                if (k < n && (text[k] == '+' || text[k] == '-'))
                    ++k;
                if (k < n && std::isdigit(static_cast<unsigned char>(text[k]))) {
                    real = true;
                    j = k;
                    while (j < n && std::isdigit(static_cast<unsigned char>(text[j])))
                        ++j;
                }
            }
            Value v;
            if (!parseNumber(text.substr(i, j - i), v))
                fail(line, "Invalid number");
            // 32767 is an Integer, 32768 a Long and 2147483648 stays a Double. "1.0" skips this
            // because of its dot.
            if (!real) {
                // Whole literals are Integer or Long when they fit, else Double.
                const double d = v.toDouble();
                if (d <= 32767)
                    v = Value::integer(static_cast<std::int32_t>(d));
                else if (d <= 2147483647.0)
                    v = Value::longValue(static_cast<std::int32_t>(d));
            }
            push(Tok::Number, {});
            tokens.back().number = v;
            i = j;
            // Without this, the "#" in "1#" would be read as the start of a date literal.
            if (i < n && (text[i] == '#' || text[i] == '!' || text[i] == '@'))
                fail(line, "Expected end of statement");
            continue;
        }
        // "&H1F" is a number; "&hi" joins to a name ("x" &hi) when no digit of the base follows.
        const auto radixDigit = [&](std::size_t k) {
            if (k >= n)
                return false;
            const char kind = text[i + 1];
            return (kind == 'h' || kind == 'H') ? std::isxdigit(static_cast<unsigned char>(text[k])) != 0
                                                : text[k] >= '0' && text[k] <= '7';
        };
        // Must come before the operators, which would take the "&" as joining. "&hi" is left to
        // them, as "i" is no hex digit, but "&hf" is the number 15 even where a name hf exists.
        if (c == '&' && i + 1 < n && (text[i + 1] == 'h' || text[i + 1] == 'H' || text[i + 1] == 'o' || text[i + 1] == 'O')
            && radixDigit(i + 2)) {
            std::size_t j = i + 2;
            // Hex digits are taken for octal too, so "&O18" goes to parseNumber() whole and is not
            // split before the 8.
            while (j < n && std::isxdigit(static_cast<unsigned char>(text[j])))
                ++j;
            Value v;
            if (j == i + 2 || !parseNumber(text.substr(i, j - i), v))
                fail(line, "Invalid number");
            // An Integer with its top bit set is negative, so the cast goes through 16 unsigned
            // bits: -1 becomes 65535.
            if (j < n && text[j] == '&') {
                // A trailing '&' makes the literal a Long: &HFFFF& is 65535.
                if (v.type() == Type::Integer)
                    v = Value::longValue(static_cast<std::uint16_t>(v.rawInt()));
                ++j;
            }
            push(Tok::Number, {});
            tokens.back().number = v;
            i = j;
            continue;
        }
        if (c == '"') {
            std::string value;
            std::size_t j = i + 1;
            for (;;) {
                // A string cannot run over a line end.
                if (j >= n || text[j] == '\n')
                    fail(line, "Unterminated string constant");
                if (text[j] == '"') {
                    // A doubled quote stands for one quote and does not end the string.
                    if (j + 1 < n && text[j + 1] == '"') {
                        value += '"';
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += text[j++];
            }
            push(Tok::String, std::move(value));
            i = j;
            continue;
        }
        if (c == '#') {
            // A date literal: #1/5/2024#, #2024-01-05 13:45#, #12:30 PM#.
            const std::size_t close = text.find('#', i + 1);
            // Without a further line end this is npos, the largest value, so the test below then
            // refuses only a missing "#".
            const std::size_t end = text.find('\n', i + 1);
            if (close == std::string_view::npos || close > end)
                fail(line, "Syntax error");
            const auto serial = parseDate(text.substr(i + 1, close - i - 1));
            if (!serial)
                fail(line, "Syntax error");
            // A date is a Number token as well; only the type of its value tells it apart.
            push(Tok::Number, {});
            tokens.back().number = Value::date(*serial);
            i = close + 1;
            continue;
        }
        if (c == '[')
            fail(line, "Invalid character");
        // "=>", "=<" and "><" are the language's other spellings of ">=", "<=" and "<>".
        static const std::pair<const char*, const char*> twoChar[] = {
            {"<=", "<="}, {">=", ">="}, {"<>", "<>"}, {"=>", ">="}, {"=<", "<="}, {"><", "<>"}};
        bool matched = false;
        // Tried before the single characters, or "<=" would become "<" and "=". The token holds
        // the usual spelling, so later code meets just one form of each operator.
        for (const auto& [spelt, op] : twoChar) {
            if (text.substr(i, 2) == spelt) {
                push(Tok::Op, op);
                i += 2;
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        if (std::string_view("+-*/\\^&=<>(),.").find(c) != std::string_view::npos) {
            push(Tok::Op, std::string(1, c));
            ++i;
            continue;
        }
        fail(line, "Invalid character");
    }
    // Closes the last statement when the text has no line end of its own; after one it merges and
    // adds nothing.
    newline("\n");
    push(Tok::End, {});
    return tokens;
}

}  // namespace tabrin::vbscript
