// The panel script's text: its line source with comments and line numbers, and its attribute value forms.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tabrin {

// Longest piece of a physical line that each reader takes at a time (its buffer less one).
constexpr std::size_t TopLevelPiece = 1023;
constexpr std::size_t SectionPiece = 999;
constexpr std::size_t KindTestPiece = 255;
constexpr std::size_t CommandTextLength = 993;

// Leading blanks, tabs and '#' removed.
std::string_view stripLine(std::string_view line);

// Lines of a panel text held in memory (a plain file read whole, or the unscrambled copy of a
// scrambled one). CR LF and LF both end a line.
class PanelLineSource {
public:
    explicit PanelLineSource(std::string text) : text_(std::move(text)) {}

    // The next line that is no comment, stripped; nullopt at the end of the text. A line longer than
    // maxPiece comes in pieces. Every physical line read counts, comments included.
    std::optional<std::string> next(std::size_t maxPiece);
    int lineNumber() const { return line_; }

private:
    std::optional<std::string> physical(std::size_t maxPiece);

    std::string text_;
    std::size_t pos_ = 0;
    int line_ = 0;
};

// Case-insensitive prefix test over the whole keyword.
bool matchKeyword(std::string_view line, std::string_view keyword);
// The value after the first '=', stripped like a line; nullopt without '='.
std::optional<std::string_view> valueAfterEquals(std::string_view line);
// A command text: the value up to the first ';', at most 993 characters.
std::string commandText(std::string_view value);
// Style words separated by '|': TAB 0x10, DEC 0x20, FLO 0x40, alignment BOT 0, LEF 1, TOP 2, RIG 3.
int parseStyleWords(std::string_view value);
constexpr int StyleTab = 0x10;
constexpr int StyleDecimal = 0x20;
constexpr int StyleFloat = 0x40;
enum Alignment { AlignBottom = 0, AlignLeft = 1, AlignTop = 2, AlignRight = 3 };

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Rect&) const = default;
};
// Title band of the panel: every script position is moved this far down.
constexpr int TitleOffset = 32;
// "x y w h" as a rectangle 32 pixels lower; nullopt with fewer than four numbers.
std::optional<Rect> parseLocation(std::string_view value);
// Four decimal numbers "x y w h"; nullopt with fewer.
std::optional<Rect> parseFourNumbers(std::string_view value);
// "word id": the script block id, -1 when the number is missing.
int parseBlockReference(std::string_view value);
// A decimal number as "%d" reads it (leading blanks, sign, digits; saturated); nullopt when none.
std::optional<int> parseDecimal(std::string_view text);
// The name of "keyword sep name" read from the whole line; empty when the line has no third item.
std::string parseVariableName(std::string_view line);
// The hexadecimal number of "keyword sep number" read from the whole line; nullopt when unreadable.
std::optional<std::uint32_t> parseMaskNumber(std::string_view line);

}  // namespace tabrin
