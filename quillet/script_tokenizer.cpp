// The register script tokenizer.
#include "quillet/script_tokenizer.h"

#include <array>
#include <string_view>

#include "quillet/hex_text.h"

namespace quillet {

namespace {

bool isLetter(char c)
{
    return isScriptLetter(c);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c)
{
    return hexDigitValue(c) >= 0;
}

struct Keyword {
    std::string_view word;
    ScriptTokenKind kind;
};

// Compared in this order; the first exact match wins.
constexpr std::array<Keyword, 17> keywords{{
    {"define", TokDefine},     {"undef", TokUndef},   {"ifdef", TokIfdef},         {"ifndef", TokIfndef},
    {"elseifdef", TokElseifdef}, {"elseifndef", TokElseifndef}, {"else", TokElse},  {"endif", TokEndif},
    {"include", TokInclude},   {"if", TokIf},         {"elseif", TokElseif},       {"delay", TokDelay},
    {"public", TokPublic},     {"private", TokPrivate}, {"ifcon", TokIfcon},       {"elseifcon", TokElseifcon},
    {"chk", TokChk},
}};

}  // namespace

ScriptTokenizer::ScriptTokenizer(char* text) : text_(text) {}

bool ScriptTokenizer::IsWordChar(char c)
{
    return isLetter(c) || isDigit(c) || c == '_';
}

// Counts every character as one column and knows nothing of lines, so a caller that takes a line
// end calls newLine() itself.
void ScriptTokenizer::take()
{
    token_.push_back(text_[cursor_]);
    ++cursor_;
    ++column_;
}

// Leaves the cursor alone: the caller steps over the line end first, which lets "\r\n" be passed
// as two characters but counted as one line.
void ScriptTokenizer::newLine()
{
    column_ = 0;
    ++line_;
}

void ScriptTokenizer::NextToken(ScriptToken& slot)
{
    for (;;) {
        // A skipped "//" comment has already put its characters into token_, so the buffer must be
        // emptied on each round and not just once per call.
        token_.clear();
        slot.line = line_;
        slot.column = column_;
        slot.startOffset = cursor_;
        const char c = peek();
        if (c == '\0') {
            // The cursor stays on the zero byte, so further calls keep giving TokEnd.
            kind_ = TokEnd;
        } else if (c == '\n') {
            ++cursor_;
            newLine();
            kind_ = TokLineEnd;
        } else if (c == '\t') {
            ++cursor_;
            // A tab is a fixed four columns, not a move to the next tab stop: from column 3 it
            // leads to 7.
            column_ += 4;
            continue;
        } else if (c == '\r') {
            cursor_ += peek(1) == '\n' ? 2 : 1;
            newLine();
            kind_ = TokLineEnd;
        } else if (c == '\f') {
            ++cursor_;
            ++line_;
            continue;
        } else if (c == ' ') {
            ++cursor_;
            ++column_;
            continue;
        } else if (isLetter(c) || c == '_') {
            ReadWord();
        } else if (isDigit(c)) {
            ReadNumber();
        } else if (c == '"') {
            ReadQuoted();
        } else if (c == ';') {
            take();
            const char n = peek();
            if (n == '#') {
                take();
                kind_ = TokHashComment;
            } else if (n == '{' || n == '}') {
                take();
                // A doubled brace belongs to the same marker: ";{" and ";{{" both give
                // TokGroupOpen.
                if (peek() == n)
                    take();
                kind_ = n == '{' ? TokGroupOpen : TokGroupClose;
            } else if (n == '\n') {
                // A bare ";" at the end of a line gives the line end itself. SkipComment would
                // take the '\n' as its unseen first character, and the line would go uncounted.
                take();
                newLine();
                kind_ = TokLineEnd;
            } else {
                // For "; on" the token text is "; on" while the comment text is "on", as the
                // character after the semicolon is not copied there.
                SkipComment(CommentMode::RestOfLine);
                kind_ = TokComment;
            }
        } else if (c == '/') {
            take();
            const char n = peek();
            if (n == '/') {
                // The cursor is on the second slash, which becomes the unseen first character, so
                // the comment text starts right after "//".
                SkipComment(CommentMode::RestOfLine);
                continue;
            }
            if (n == '*') {
                SkipComment(CommentMode::Block);
                continue;
            }
            if (n != '\0')
                take();
            kind_ = TokOther;
        } else if (c == '#' || c == '=' || c == '|' || c == '&') {
            take();
            kind_ = c == '#' ? TokHash : c == '=' ? TokEqual : c == '|' ? TokBar : TokAmpersand;
        } else {
            take();
            SkipComment(CommentMode::RestOfLine);
            kind_ = TokOther;
        }
        break;
    }
    slot.kind = kind_;
    // The slot's old text becomes the next token's buffer, so that tokens cost no allocation.
    slot.text.swap(token_);
}

// Takes the longest run of word characters, then classifies it. Keywords match exactly and in
// lower case. Any other word made up solely of hexadecimal digits is a TokHexName, so "beef" is
// one and "bees" is a TokName.
void ScriptTokenizer::ReadWord()
{
    take();
    while (IsWordChar(peek()))
        take();
    // Every keyword starts with one of these letters; other words skip the comparisons.
    if (std::string_view("cdeipu").find(token_[0]) != std::string_view::npos) {
        for (const auto& k : keywords) {
            if (token_ == k.word) {
                kind_ = k.kind;
                return;
            }
        }
    }
    bool allHex = true;
    for (char ch : token_)
        allHex = allHex && isHexDigit(ch);
    kind_ = allHex ? TokHexName : TokName;
}

// Letters a to f continue a number, so "10F" is one token, while "0x10" ends after the "0".
void ScriptTokenizer::ReadNumber()
{
    while (isHexDigit(peek()))
        take();
    kind_ = TokNumber;
}

// Both quotes stay in the token text, and a backslash has no special meaning, so the next quote
// always closes it.
void ScriptTokenizer::ReadQuoted()
{
    take();
    while (peek() != '\0') {
        // Looked at before take(), which moves the cursor past the character.
        const bool closing = peek() == '"';
        take();
        if (closing)
            break;
    }
    kind_ = TokQuoted;
}

void ScriptTokenizer::SkipComment(CommentMode mode)
{
    commentText_.clear();
    if (mode == CommentMode::RestOfLine) {
        // The first character is taken unseen (it may be a line end), but never the end of the text.
        if (peek() == '\0')
            return;
        take();
        // Stops in front of the line end, so that the next NextToken call reports and counts it.
        for (char c = peek(); c != '\0' && c != '\n' && c != '\r' && c != '\f'; c = peek()) {
            commentText_.push_back(c);
            take();
        }
        return;
    }
    take();  // the '*'
    for (;;) {
        const char c = peek();
        if (c == '\0')
            return;
        if (c == '*' && peek(1) == '/') {
            cursor_ += 2;
            column_ += 2;
            return;
        }
        if (c == '\n') {
            ++cursor_;
            newLine();
        } else if (c == '\r') {
            cursor_ += peek(1) == '\n' ? 2 : 1;
            newLine();
        } else if (c == '\f') {
            ++cursor_;
            ++line_;
        } else {
            commentText_.push_back(c);
            ++cursor_;
            ++column_;
        }
    }
}

// Starts at the cursor, wherever the last token left it. A lone slash is kept: "a / b // note"
// gives "a / b ". The returned reference is to a member that the next call overwrites.
const std::string& ScriptTokenizer::ReadRestOfLine()
{
    restOfLine_.clear();
    for (;;) {
        const char c = peek();
        if (c == '\0' || c == ';' || c == '\r' || c == '\n' || c == '\f')
            break;
        if (c == '/' && (peek(1) == '*' || peek(1) == '/'))
            break;
        restOfLine_.push_back(c);
        ++cursor_;
        ++column_;
    }
    return restOfLine_;
}

// Call it right after a group marker was read. It steps back two characters and writes "; " over
// them, so ";{ init" is read again as an ordinary TokComment.
void ScriptTokenizer::BlankGroupMarker()
{
    if (cursor_ < 2)
        return;
    cursor_ -= 2;
    column_ -= 2;
    text_[cursor_] = ';';
    text_[cursor_ + 1] = ' ';
}

}  // namespace quillet
