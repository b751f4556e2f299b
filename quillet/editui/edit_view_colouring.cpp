// Line colouring of the document editor.
#include "quillet/editui/edit_view_colouring.h"

#include <algorithm>
#include <cctype>

namespace quillet {

namespace {

// Turns a script line into colour blocks, each reaching from its position to the start of the
// next. ColourLine makes one pass over the characters, with state bits for open comments, strings
// and character literals, and hands each colour change to addBlock. Lines must be coloured in
// order from the top, because the state returned for one line is the input for the next.
// BlockColours then spreads the blocks out to one colour per character.
bool isWordChar(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    // '#', ';', '@' and the braces count as word characters because keywords such as "#if", "@@"
    // and ";{" contain them. Bytes from 0x80 up end a word, whatever the locale says of them.
    return (u < 0x80 && std::isalnum(u)) || c == '_' || c == '.' || c == '#' || c == ';' || c == '{' || c == '}' ||
           c == '@';
}

EditColour stateColour(unsigned state)
{
    if (state & (kLineCommentState | kBlockCommentState))
        return EditColour::Comment;
    if (state & (kStringState | kCharState))
        return EditColour::String;
    return EditColour::Normal;
}

void addBlock(std::vector<ColourBlock>& blocks, int position, EditColour colour)
{
    if (!blocks.empty()) {
        // Positions behind the last block are dropped, which keeps the list in ascending order;
        // BlockColours needs that order for its ranges.
        if (position < blocks.back().position)
            return;
        // A keyword at column 0 comes through here: it recolours the block ColourLine put at 0
        // first, so no zero-length block is left.
        if (position == blocks.back().position) {
            blocks.back().colour = colour;  // the later block wins
            return;
        }
    }
    blocks.push_back({position, colour});
}

}  // namespace

const std::vector<std::string>& EditViewKeywords()
{
    static const std::vector<std::string> words = {
        "Murdale", "@@",     "#ifcon",  "#elseifcon", "#define", ";#define",    "#undef",
        "#if",     "#elseif", "#ifdef", "#ifndef",    "#elseifdef", "#elseifndef", "#else",
        "#endif",  "#include", "#if",   "delay",      "public",  "private",     ";{",
        ";}",      ";{{",    ";}}",     "}}",         "}}",      "chk"};
    return words;
}

bool IsEditViewKeyword(std::string_view word)
{
    const std::vector<std::string>& words = EditViewKeywords();
    // The whole word must match, case included: "delay" is a keyword, "Delay" is not.
    return std::find(words.begin(), words.end(), word) != words.end();
}

unsigned ColourLine(std::string_view line, unsigned state, std::vector<ColourBlock>& blocks)
{
    blocks.clear();
    // An empty line has no closing backslash, so a string or line comment carried into it ends
    // here and only a block comment goes on.
    if (line.empty())
        return state & kBlockCommentState;
    const int length = static_cast<int>(line.size());
    addBlock(blocks, 0, stateColour(state));
    int wordStart = -1;
    // A block comment closes only on a slash after its own opening star.
    int earliestClose = (state & kBlockCommentState) ? 1 : 0;
    // Closes the open word, if there is one, with end exclusive. A keyword gets one block at its
    // start and one at its end that returns to the colour of the current state, so this must run
    // before the caller changes the state. For "delay x" the blocks are Keyword at 0 and Normal at
    // 5.
    const auto endWord = [&](int end) {
        if (wordStart < 0)
            return;
        if (IsEditViewKeyword(line.substr(static_cast<std::size_t>(wordStart),
                                          static_cast<std::size_t>(end - wordStart)))) {
            addBlock(blocks, wordStart, EditColour::Keyword);
            addBlock(blocks, end, stateColour(state));
        }
        wordStart = -1;
    };
    for (int i = 0; i < length; ++i) {
        const char c = line[static_cast<std::size_t>(i)];
        const char previous = i > 0 ? line[static_cast<std::size_t>(i - 1)] : '\0';
        if (state & kLineCommentState)
            break;
        if (state & kStringState) {
            if (c == '"' && previous != '\\') {
                state &= ~kStringState;
                addBlock(blocks, i + 1, stateColour(state));
            }
            continue;
        }
        if (state & kCharState) {
            if (c == '\'' && previous != '\\') {
                state &= ~kCharState;
                addBlock(blocks, i + 1, stateColour(state));
            }
            continue;
        }
        if (state & kBlockCommentState) {
            if (c == '/' && previous == '*' && i >= earliestClose) {
                state &= ~kBlockCommentState;
                addBlock(blocks, i + 1, stateColour(state));
            }
            continue;
        }
        // The comment is known only at its second slash, so its block starts one character back:
        // "a//b" gives Normal at 0 and Comment at 1.
        if (c == '/' && previous == '/') {
            endWord(i - 1);
            state |= kLineCommentState;
            addBlock(blocks, i - 1, EditColour::Comment);
            break;
        }
        if (c == ';') {
            // A semicolon starts a line comment unless a brace follows; ";{" and ";}" fall through
            // and are gathered as words.
            const char next = i + 1 < length ? line[static_cast<std::size_t>(i + 1)] : '\0';
            if (next != '{' && next != '}') {
                endWord(i);
                state |= kLineCommentState;
                addBlock(blocks, i, EditColour::Comment);
                break;
            }
        }
        if (c == '"' || c == '\'') {
            endWord(i);
            state |= c == '"' ? kStringState : kCharState;
            addBlock(blocks, i, EditColour::String);
            continue;
        }
        if (c == '*' && previous == '/') {
            endWord(i - 1);
            state |= kBlockCommentState;
            earliestClose = i + 2;
            addBlock(blocks, i - 1, EditColour::Comment);
            continue;
        }
        if (isWordChar(c)) {
            if (wordStart < 0)
                wordStart = i;
        } else {
            endWord(i);
        }
    }
    // A word that runs up to the end of the line has met no character that would close it.
    endWord(length);
    return line.back() == '\\' ? state : state & kBlockCommentState;
}

std::vector<EditColour> BlockColours(std::size_t length, const std::vector<ColourBlock>& blocks)
{
    std::vector<EditColour> colours(length, EditColour::Normal);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const std::size_t from = static_cast<std::size_t>(std::max(blocks[b].position, 0));
        // The last block runs to the given length. Ranges are also cut to that length, since a
        // block may start right at the end, as it does after a string that closes on the last
        // character.
        const std::size_t to = b + 1 < blocks.size() ? static_cast<std::size_t>(blocks[b + 1].position) : length;
        for (std::size_t i = from; i < std::min(to, length); ++i)
            colours[i] = blocks[b].colour;
    }
    return colours;
}

}  // namespace quillet
