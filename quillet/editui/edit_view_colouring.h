// How the document editor colours a register script line: blocks of colour classes and the
// state word carried from line to line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillet {

enum class EditColour { Normal = 0, Keyword = 1, Comment = 2, String = 3 };

// Bits of the state word carried from one line to the next.
constexpr unsigned kLineCommentState = 0x1;
constexpr unsigned kBlockCommentState = 0x2;
constexpr unsigned kStringState = 0x4;
constexpr unsigned kCharState = 0x8;

struct ColourBlock {
    int position;
    EditColour colour;
    bool operator==(const ColourBlock&) const = default;
};

// The 27 entries, "#if" and "}}" twice as the table holds them.
const std::vector<std::string>& EditViewKeywords();
bool IsEditViewKeyword(std::string_view word);

// Colours one line given the state the previous line left; returns the state for the next line
// (everything when the line ends in '\', otherwise only the block-comment bit).
unsigned ColourLine(std::string_view line, unsigned state, std::vector<ColourBlock>& blocks);

// One colour class per character of the line, from its blocks.
std::vector<EditColour> BlockColours(std::size_t length, const std::vector<ColourBlock>& blocks);

}  // namespace quillet
