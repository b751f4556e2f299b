// The panel script's text.
#include "tabrin/panel/panel_text.h"

#include <climits>
#include <cstdint>

namespace tabrin {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

int saturate(long long v)
{
    // Callers compute in long long and clamp here, so 5000000000 becomes 2147483647 instead of
    // wrapping round.
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

void skipSpace(std::string_view text, std::size_t& p)
{
    while (p < text.size() && isSpace(text[p]))
        ++p;
}

// "%Ns": up to max characters of a word.
std::string_view word(std::string_view text, std::size_t& p, std::size_t max)
{
    skipSpace(text, p);
    const std::size_t start = p;
    // A word longer than max is cut, and p then stands on its remainder, which the next read picks
    // up. The result is empty only when nothing but blanks is left.
    while (p < text.size() && !isSpace(text[p]) && p - start < max)
        ++p;
    return text.substr(start, p - start);
}

// "%d" at p: the number and the position after it.
std::optional<int> decimalAt(std::string_view text, std::size_t& p)
{
    skipSpace(text, p);
    // i runs ahead while p waits, so when no digits follow, p has moved past the blanks but not
    // past a lone sign.
    std::size_t i = p;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const std::size_t digits = i;
    long long v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // v stops growing once it reaches 2^40, far beyond int yet far below the long long limit,
        // while the loop still consumes the remaining digits. p therefore ends after the whole
        // number, and saturate gives the right bound.
        if (v < (1LL << 40))
            v = v * 10 + (text[i] - '0');
        ++i;
    }
    if (i == digits)
        return std::nullopt;
    p = i;
    return saturate(negative ? -v : v);
}

bool startsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::string_view stripLine(std::string_view line)
{
    std::size_t p = 0;
    while (p < line.size() && (line[p] == ' ' || line[p] == '\t' || line[p] == '#'))
        ++p;
    return line.substr(p);
}

std::optional<std::string> PanelLineSource::physical(std::size_t maxPiece)
{
    // A newline at the very end of the text does not produce one more empty line.
    if (pos_ >= text_.size())
        return std::nullopt;
    // Counted once per piece, so a line that comes in three pieces advances the number by three.
    ++line_;
    const std::size_t newline = text_.find('\n', pos_);
    std::string piece;
    // The newline must fit within maxPiece too: with 999, a line of 998 characters comes whole,
    // while one of 999 leaves its newline behind and the next call returns an empty piece.
    if (newline != std::string::npos && newline - pos_ < maxPiece) {
        piece = text_.substr(pos_, newline - pos_);
        pos_ = newline + 1;
    } else {
        piece = text_.substr(pos_, maxPiece);
        pos_ += piece.size();
    }
    if (!piece.empty() && piece.back() == '\r')
        piece.pop_back();
    return piece;
}

std::optional<std::string> PanelLineSource::next(std::size_t maxPiece)
{
    auto raw = physical(maxPiece);
    if (!raw)
        return std::nullopt;
    // The line is a copy because stripLine returns a view into raw, which later reads replace.
    // Blank lines come back as empty strings, distinct from nullopt at the end.
    std::string line(stripLine(*raw));
    while (startsWith(line, ";")) {
        if (!(raw = physical(maxPiece)))
            return std::nullopt;
        line = stripLine(*raw);
    }
    if (startsWith(line, "/*")) {
        while (!startsWith(line, "*/")) {
            if (!(raw = physical(maxPiece)))
                return std::nullopt;
            line = stripLine(*raw);
        }
    }
    return line;
}

bool matchKeyword(std::string_view line, std::string_view keyword)
{
    if (line.size() < keyword.size())
        return false;
    // Text after the keyword is not looked at, so "LEFT" and "left" both match "LEF".
    for (std::size_t i = 0; i < keyword.size(); ++i) {
        if (lower(line[i]) != lower(keyword[i]))
            return false;
    }
    return true;
}

std::optional<std::string_view> valueAfterEquals(std::string_view line)
{
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    // The result is a view into the caller's line and lives no longer than that text.
    return stripLine(line.substr(eq + 1));
}

std::string commandText(std::string_view value)
{
    const std::size_t end = value.find(';');
    // Without a ';' end is npos, so the length limit decides.
    return std::string(value.substr(0, std::min(end, CommandTextLength)));
}

int parseStyleWords(std::string_view value)
{
    static const struct {
        const char* name;
        int bits;
        bool alignment;
    } styles[] = {{"TAB", StyleTab, false}, {"DEC", StyleDecimal, false}, {"FLO", StyleFloat, false},
        {"BOT", AlignBottom, true}, {"LEF", AlignLeft, true}, {"TOP", AlignTop, true}, {"RIG", AlignRight, true}};
    int flags = 0;
    std::size_t p = 0;
    // p may equal the size after a trailing '|'. substr is still valid there and gives an empty
    // word, which ends the loop with the flags found so far.
    while (p <= value.size()) {
        const std::size_t bar = value.find('|', p);
        const std::string_view w = value.substr(p, bar == std::string_view::npos ? std::string_view::npos : bar - p);
        if (w.empty() || w.size() > 32)
            break;
        for (const auto& s : styles) {
            if (matchKeyword(w, s.name)) {
                // Alignment is a number in the low four bits, not a set of flags, so the last one
                // replaces any earlier one. "LEF|TOP" gives 2, where combining the bits would give
                // 3, AlignRight. "TAB|RIG" gives 0x13.
                if (s.alignment)
                    flags = (flags & ~0xF) | s.bits;
                else
                    flags |= s.bits;
            }
        }
        if (bar == std::string_view::npos)
            break;
        p = bar + 1;
    }
    return flags;
}

std::optional<Rect> parseFourNumbers(std::string_view value)
{
    std::size_t p = 0;
    int n[4];
    for (int& v : n) {
        // p carries over from number to number. Only blanks may stand between them: a comma makes
        // the next read fail.
        const auto d = decimalAt(value, p);
        if (!d)
            return std::nullopt;
        v = *d;
    }
    // Here right and bottom hold the width and height as written, not edges; parseLocation turns
    // them into edges.
    return Rect{n[0], n[1], n[2], n[3]};
}

std::optional<Rect> parseLocation(std::string_view value)
{
    const auto r = parseFourNumbers(value);
    if (!r)
        return std::nullopt;
    // Widened before adding so large values cannot overflow. "10 20 100 50" gives left 10, top 52,
    // right 110, bottom 102.
    const long long x = r->left, y = r->top, w = r->right, h = r->bottom;
    return Rect{saturate(x), saturate(y + TitleOffset), saturate(x + w), saturate(y + TitleOffset + h)};
}

int parseBlockReference(std::string_view value)
{
    std::size_t p = 0;
    // The first word is skipped whatever it is, so a lone "7" counts as the word and gives -1.
    if (word(value, p, std::string_view::npos).empty())
        return -1;
    return decimalAt(value, p).value_or(-1);
}

std::optional<int> parseDecimal(std::string_view text)
{
    std::size_t p = 0;
    return decimalAt(text, p);
}

std::string parseVariableName(std::string_view line)
{
    std::size_t p = 0;
    // The keyword ends at a blank: "var = gain" yields "gain", but "var=gain" is taken as one word
    // and yields an empty name.
    word(line, p, 31);
    skipSpace(line, p);
    if (p >= line.size())
        return {};
    ++p;  // the separator, whatever it is
    return std::string(word(line, p, 31));
}

std::optional<std::uint32_t> parseMaskNumber(std::string_view line)
{
    std::size_t p = 0;
    word(line, p, 31);
    skipSpace(line, p);
    if (p >= line.size())
        return std::nullopt;
    ++p;
    skipSpace(line, p);
    // The prefix is optional and the digits are hexadecimal either way: "10" and "0x10" both give
    // 16. A bare "0x" leaves no digits and gives nullopt.
    if (p + 1 < line.size() && line[p] == '0' && (line[p + 1] == 'x' || line[p + 1] == 'X'))
        p += 2;
    std::uint64_t v = 0;
    const std::size_t start = p;
    for (; p < line.size(); ++p) {
        const char c = lower(line[p]);
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            break;
        // Clamping at each digit keeps v * 16 within 64 bits, and a value that has reached
        // 0xFFFFFFFF stays there however many digits follow.
        v = std::min<std::uint64_t>(v * 16 + static_cast<unsigned>(digit), 0xFFFFFFFFu);
    }
    if (p == start)
        return std::nullopt;
    return static_cast<std::uint32_t>(v);
}

}  // namespace tabrin
