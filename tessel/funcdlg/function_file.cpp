// The function dialogs' own readers of a function file: names, line counts, chapters and titles.
#include "tessel/funcdlg/function_file.h"

#include <cctype>
#include <cstdio>

#include "platform/core/clock.h"
#include "tessel/regcontrol/path_text.h"
#include "tessel/regcontrol/text_file.h"

namespace tessel::funcdlg {

namespace {

// "%x"-style fields: at most `max` read, stopping at the first that is not a number.
int scanFields(const std::string& text, unsigned* out, int max)
{
    // Any `max` other than 3 reads four fields, so `out` needs room for four. On empty text sscanf
    // returns EOF, a negative number, so callers must compare the result with a count and not
    // merely test it for zero.
    switch (max) {
    case 3:
        return std::sscanf(text.c_str(), "%x %x %x", &out[0], &out[1], &out[2]);
    default:
        return std::sscanf(text.c_str(), "%x %x %x %x", &out[0], &out[1], &out[2], &out[3]);
    }
}

}  // namespace

// The line must hold at least two characters, since the scan starts behind them; the callers here
// test for "sl" first. "sl 20" gives 20, "sl -5" and "sl x" give 0.
int sleepOf(const std::string& line)
{
    int ms = 0;
    if (std::sscanf(line.c_str() + 2, "%d", &ms) != 1 || ms < 0)
        return 0;
    return ms;
}

std::string formatRegLine(const RegLine& line)
{
    // Four 32-bit values take at most 8 hexadecimal digits each, so with three blanks and the
    // terminator 36 bytes are enough.
    char text[64];
    std::snprintf(text, sizeof text, "%x %x %x %x", unsigned(line.id), unsigned(line.reg), unsigned(line.value),
                  unsigned(line.mask));
    return text;
}

std::optional<RegLine> parseShownLine(const std::string& text)
{
    unsigned f[4] = {};
    // A sleep line fails at its "s", which is no hexadecimal digit, and a line of three fields
    // fails on the count.
    if (scanFields(text, f, 4) != 4)
        return std::nullopt;
    return RegLine{int(f[0]), int(f[1]), int(f[2]), int(f[3])};
}

std::optional<RegLine> parseFileLine(const std::string& text, int maskDefault, int maskCeiling)
{
    const std::string fields = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    unsigned f[4] = {};
    const int n = scanFields(fields, f, 4);
    if (n < 3)
        return std::nullopt;
    // A missing mask and one whose top bit is set both end up negative and take the default; the
    // ceiling comes after, so it limits the default as well. With 0xFF for both, "1 2 3" gets mask
    // ff, "1 2 3 ffffffff" gets ff, and "1 2 3 1ff" is lowered to ff.
    int mask = n == 4 ? int(f[3]) : -1;
    if (mask < 0)
        mask = maskDefault;
    if (mask > maskCeiling)
        mask = maskCeiling;
    return RegLine{int(f[0]), int(f[1]), int(f[2]), mask};
}

bool startsWith(const std::string& line, const char* prefix)
{
    return line.rfind(prefix, 0) == 0;
}

bool isRegisterStart(const std::string& line)
{
    // Looks at one character only, so a word such as "add" passes too; parseFileLine then turns it
    // down for lack of three fields. The cast is needed because isxdigit is undefined for negative
    // char values.
    return !line.empty() && std::isxdigit(static_cast<unsigned char>(line[0]));
}

std::string skipLeadingRun(const std::string& line)
{
    const std::size_t start = line.find_first_not_of(" \t#");
    return start == std::string::npos ? std::string() : line.substr(start);
}

std::string withoutLineEnd(const std::string& text)
{
    return text.substr(0, text.find_first_of("\r\n"));
}

std::string functionCaption(const std::string& path, const std::string& version)
{
    return StripExtension(GetFileNameFromPath(path)) + version;
}

// Counts register lines into `tally` and stores the tally when the next title or the end of the
// file closes the function. Because the leading run is skipped first, indented lines and lines
// behind '#' count as well.
std::optional<FunctionList> readFunctionList(const std::string& path)
{
    const FilePtr file = openFile(path, "r");
    if (!file)
        return std::nullopt;
    FunctionList list;
    int tally = 0;
    bool inComment = false;
    std::string piece;
    while (readLine(file.get(), piece)) {
        const std::string line = skipLeadingRun(piece);
        if (startsWith(line, "/*"))
            inComment = true;
        else if (startsWith(line, "*/"))
            inComment = false;
        if (startsWith(line, "@@")) {
            // The name starts at the fourth character and loses the last one, the line end.
            std::string name = line.size() > 3 ? line.substr(3) : std::string();
            if (!name.empty())
                name.pop_back();
            // With no function open yet, the first title replaces "Default Control ". With two
            // register lines before title A, count is already 1, so A is appended and the 2 goes
            // to the default function: names {Default Control, A}, lineCounts {2, lines of A}.
            if (list.count == 0) {
                list.names[0] = name;
            } else {
                list.names.push_back(name);
                list.lineCounts.push_back(tally);
            }
            ++list.count;
            tally = 0;
        } else if (isRegisterStart(line) && !inComment) {
            ++tally;
        }
        // Register lines ahead of the first title open the default function, which makes that
        // title the second entry.
        if (list.count == 0 && tally > 0)
            list.count = 1;
    }
    // Closes the last function. A file with no titles or registers still yields one count of 0,
    // with `count` left at 0.
    list.lineCounts.push_back(tally);
    return list;
}

std::optional<SliderNames> readSliderNames(const std::string& path)
{
    const FilePtr file = openFile(path, "r");
    if (!file)
        return std::nullopt;
    SliderNames result;
    int defaultIndex = -1;
    std::string line;
    while (readLine(file.get(), line)) {
        if (startsWith(line, "@@")) {
            const bool flagged = startsWith(line, "@@@");
            // A third '@' marks the default entry and moves the name one character on. If several
            // titles are marked, the last one within the table wins.
            const std::size_t from = flagged ? 4 : 3;
            std::string name = line.size() > from ? line.substr(from) : std::string();
            if (!name.empty())
                name.pop_back();
            if (int(result.names.size()) >= SliderNames::kMaxNames)
                continue;  // the table holds 64 names; later titles are ignored
            if (flagged)
                defaultIndex = int(result.names.size());
            result.names.push_back(name);
        } else if (startsWith(line, "sl")) {
            platform::sleepMs(sleepOf(line));
        }
    }
    const int count = int(result.names.size());
    // Without a marked title the middle one is chosen: 5 names give index 2, 4 also give 2. With
    // no names, 0 is first lowered to -1 and then raised back to 0.
    if (defaultIndex < 0) {
        defaultIndex = count / 2;
        if (defaultIndex > count - 1)
            defaultIndex = count - 1;
        if (defaultIndex < 0)
            defaultIndex = 0;
    }
    result.defaultIndex = defaultIndex;
    return result;
}

std::vector<std::string> readSliderChapter(const std::string& path, int chapter)
{
    std::vector<std::string> lines;
    const FilePtr file = openFile(path, "r");
    if (!file)
        return lines;
    int titles = 0;
    std::string line;
    while (readLine(file.get(), line)) {
        if (startsWith(line, "@@")) {
            // Chapter N is the text after the Nth title, and chapter 0 the text before the first.
            // For N of 1 or more, reading stops at the next title; for chapter 0 it runs to the
            // end of the file, so the sleep lines of later chapters sleep too.
            if (++titles > chapter && chapter >= 1)
                break;
        } else if (startsWith(line, "sl")) {
            platform::sleepMs(sleepOf(line));
        } else if (isRegisterStart(line) || startsWith(line, "#")) {
            if (titles != chapter)
                continue;
            if (const auto reg = parseFileLine(line, 0xFF, 0xFF))
                lines.push_back(formatRegLine(*reg));
        }
    }
    return lines;
}

std::optional<std::vector<std::string>> readBarTitles(const std::string& path)
{
    const FilePtr file = openFile(path, "r");
    if (!file)
        return std::nullopt;
    std::vector<std::string> titles;
    std::string piece;
    while (readLine(file.get(), piece)) {
        const std::string line = skipLeadingRun(piece);
        // The run is skipped again behind the marks, so "@@ # Gain" gives "Gain".
        if (startsWith(line, "@@"))
            titles.push_back(withoutLineEnd(skipLeadingRun(line.substr(2))));
    }
    return titles;
}

}  // namespace tessel::funcdlg
