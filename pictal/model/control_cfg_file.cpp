// Reading control configuration files: the configuration section, its hexadecimal lines and chapter copies.
#include "pictal/model/control_cfg_file.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <limits>
#include <memory>

#include "platform/core/paths.h"
#include "platform/core/ui_hooks.h"

namespace pictal {

namespace {

platform::FilePtr openForReading(const std::string& path)
{
    // An empty path takes the same route as a failed open: the null handle makes ReadTextLines
    // return nullopt.
    if (path.empty())
        return nullptr;
    return platform::openReadableFile(platform::toNativePath(path));
}

// One line without its end (LF or CRLF); at most limit characters are kept, the rest is skipped.
bool readLine(std::FILE* f, std::size_t limit, std::string& line)
{
    line.clear();
    // Reading one character before the loop tells end of file from an empty line: a file ending in
    // a line break yields no extra line, while a last line without one is still returned.
    int c = std::fgetc(f);
    if (c == EOF)
        return false;
    for (; c != EOF && c != '\n'; c = std::fgetc(f))
        if (line.size() < limit)
            line.push_back(char(c));
    // The CR is looked for only after the cut, so on an over-long line it was already dropped with
    // the excess.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

// Blanks of the C locale, whatever locale the process runs in.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Gives -1 for a character that is no digit, including the terminating NUL, which is what stops
// scanNumber at the end of the text. Letters give 10 to 15 whatever the base, so a decimal caller
// must also compare with its base.
int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One number in base 16 or 10 from p; its magnitude saturates at `limit`. nullptr when none is there.
const char* scanNumber(const char* p, int base, std::uint64_t limit, bool& negative, std::uint64_t& magnitude)
{
    while (*p && isBlank(*p))
        ++p;
    negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // The prefix is skipped only when a hexadecimal digit follows it. Otherwise the "0" itself is
    // the number and scanning stops at the "x".
    if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digitValue(p[2]) >= 0)
        p += 2;
    magnitude = 0;
    const char* start = p;
    // Once past the limit the magnitude sticks at limit + 1, so a long run of digits is consumed
    // without wrapping 64 bits. The check after the loop brings it down to the limit.
    for (int d; (d = digitValue(*p)) >= 0 && d < base; ++p)
        magnitude = magnitude > limit ? limit + 1 : magnitude * std::uint64_t(base) + std::uint64_t(d);
    if (p == start)
        return nullptr;
    if (magnitude > limit)
        magnitude = limit;
    return p;
}

}  // namespace

bool IsHexDigit(char c)
{
    return digitValue(c) >= 0;
}

int ScanHexNumbers(const char* text, std::uint32_t* out, int count, const char** end)
{
    const char* p = text;
    if (end)
        *end = text;
    for (int i = 0; i < count; ++i) {
        bool negative = false;
        std::uint64_t m = 0;
        // The scan resumes where the last number ended; a null text reads no numbers.
        p = p ? scanNumber(p, 16, 0xFFFFFFFFu, negative, m) : nullptr;
        if (!p)
            return i;
        // A minus sign wraps modulo 2^32, so "-1" is stored as 0xFFFFFFFF.
        out[i] = negative ? std::uint32_t(0u - std::uint32_t(m)) : std::uint32_t(m);
        if (end)
            *end = p;
    }
    return count;
}

int ScanDecNumbers(const char* text, std::int32_t* out, int count)
{
    const char* p = text;
    for (int i = 0; i < count; ++i) {
        bool negative = false;
        std::uint64_t m = 0;
        // The limit is 2147483648, one above the int maximum, so that -2147483648 can be read
        // exactly. The same magnitude without a sign is cut to 2147483647 below.
        p = p ? scanNumber(p, 10, std::uint64_t(std::numeric_limits<std::int32_t>::max()) + 1, negative, m)
              : nullptr;
        if (!p)
            return i;
        const std::int64_t v = negative ? -std::int64_t(m) : std::int64_t(m);
        out[i] = std::int32_t(std::min<std::int64_t>(v, std::numeric_limits<std::int32_t>::max()));
    }
    return count;
}

std::optional<CfgLine> ParseCfgLine(const std::string& line, int minFields)
{
    // The zeros stand for fields that the line leaves out.
    std::uint32_t v[4] = {};
    if (ScanHexNumbers(line.c_str(), v, 4) < minFields)
        return std::nullopt;
    return CfgLine{v[0], std::int32_t(v[1]), std::int32_t(v[2]), std::int32_t(v[3])};
}

std::string ScanLabel(const std::string& line, int numbers, std::size_t maxLength, std::size_t* end)
{
    const char* p = line.c_str();
    for (int i = 0; i < numbers && p; ++i) {
        bool negative = false;
        std::uint64_t m = 0;
        p = scanNumber(p, 16, 0xFFFFFFFFu, negative, m);
    }
    // With too few numbers on the line, `end` is left unset, so a caller has to initialise it.
    if (!p)
        return {};
    while (*p && isBlank(*p))
        ++p;
    std::string label;
    for (; *p && !isBlank(*p) && label.size() < maxLength; ++p)
        label.push_back(*p);
    // When the word was cut at maxLength, this offset lies inside the word.
    if (end)
        *end = std::size_t(p - line.c_str());
    return label;
}

int LowestSetBit(std::uint32_t mask)
{
    return mask == 0 ? 33 : std::countr_zero(mask);
}

int FieldMaximum(std::int32_t mask)
{
    // Must come before the shift: LowestSetBit gives 33 for 0, and shifting a 32-bit value that
    // far is undefined.
    if (mask == 0)
        return 0;
    // Shifting as unsigned keeps a mask with the top bit set from filling with ones. Mask 0xF0
    // shifts by 4 and gives 15; 0xFFFFFFFF stays whole and is capped at the int maximum.
    const std::uint32_t field = std::uint32_t(mask) >> LowestSetBit(std::uint32_t(mask));
    return int(std::min<std::uint32_t>(field, std::numeric_limits<std::int32_t>::max()));
}

std::optional<std::vector<std::string>> ReadTextLines(const std::string& path, std::size_t lineLimit)
{
    const platform::FilePtr f = openForReading(path);
    if (!f)
        return std::nullopt;
    std::vector<std::string> lines;
    for (std::string line; readLine(f.get(), lineLimit, line);)
        lines.push_back(line);
    return lines;
}

std::optional<std::vector<std::string>> ReadCfgSection(const std::string& path, std::size_t lineLimit)
{
    auto lines = ReadTextLines(path, lineLimit);
    if (lines) {
        // The marker must stand in the first column here, whereas ReadChapterLines also accepts it
        // after blanks. Without a marker the whole file is the section.
        const auto end = std::find_if(lines->begin(), lines->end(),
                                      [](const std::string& line) { return line.starts_with("@@"); });
        lines->erase(end, lines->end());
    }
    return lines;
}

std::optional<std::vector<std::string>> ReadDialogCfg(const std::string& path, std::size_t lineLimit)
{
    auto lines = ReadCfgSection(path, lineLimit);
    if (!lines)
        platform::messageBox("Can not find CFG file");
    return lines;
}

std::optional<std::vector<std::string>> ReadChapterLines(const std::string& path, int chapter, std::size_t lineLimit)
{
    const auto all = ReadTextLines(path, lineLimit);
    if (!all)
        return std::nullopt;
    std::vector<std::string> lines;
    int count = 0;
    bool inComment = false;
    for (const std::string& raw : *all) {
        std::size_t start = 0;
        while (start < raw.size() && (raw[start] == ' ' || raw[start] == '\t'))
            ++start;
        const std::string_view line(raw.data() + start, raw.size() - start);
        if (inComment) {
            inComment = line.find("*/") == std::string_view::npos;
            continue;
        }
        if (line.starts_with("/*")) {
            inComment = line.find("*/", 2) == std::string_view::npos;
            continue;
        }
        if (line.starts_with("@@")) {
            // For chapter 1, the first marker raises count from 0 to 1, and the second finds count
            // equal to chapter and ends the copy. A chapter beyond the last marker gives an empty
            // list, not nullopt.
            if (count == chapter)
                break;
            ++count;
            continue;
        }
        if (count != chapter || line.empty())
            continue;
        // The tests look past the indentation, but the raw line is stored with it.
        if (IsHexDigit(line[0]) || line[0] == '#' || line.starts_with("sl"))
            lines.push_back(raw);
    }
    return lines;
}

}  // namespace pictal
