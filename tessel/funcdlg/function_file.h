// The function dialogs' own readers of a function file: names, line counts, chapters and titles.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tessel::funcdlg {

// The name every list starts with; the register lines before the first title form this function.
inline constexpr char kDefaultControl[] = "Default Control ";

// Four hexadecimal fields of a register line as the lists show it ("%x %x %x %x").
struct RegLine {
    int id = 0;
    int reg = 0;
    int value = 0;
    int mask = 0;
};

// A line the dialogs show: "%x %x %x %x".
std::string formatRegLine(const RegLine& line);
// Reads the four numbers of a shown line; nullopt for a line that does not hold four (a sleep line).
std::optional<RegLine> parseShownLine(const std::string& text);
// The milliseconds of a sleep line ("sl <ms>": the number after its first two characters); 0 when it
// holds none or a negative one.
int sleepOf(const std::string& line);
// A register line of a file: three or four fields, the mask missing or negative taking maskDefault
// and a mask above maskCeiling lowered to it; a leading '#' is passed over. nullopt when the first
// three fields are not all hexadecimal numbers.
std::optional<RegLine> parseFileLine(const std::string& text, int maskDefault, int maskCeiling);

// Whether the line's first two characters are "@@", "/*", "*/", "sl" or ";;"; whether it begins
// with a hexadecimal digit.
bool startsWith(const std::string& line, const char* prefix);
bool isRegisterStart(const std::string& line);
// The line without its leading run of blanks, tabs and '#'.
std::string skipLeadingRun(const std::string& line);
// The text cut at its first CR or LF.
std::string withoutLineEnd(const std::string& text);

// The dialogs' caption: the last path component cut at its first '.' (unless it begins with one),
// then the version text.
std::string functionCaption(const std::string& path, const std::string& version);

// The function list of the list dialog: names, register lines per function and the function count.
struct FunctionList {
    std::vector<std::string> names{kDefaultControl};
    std::vector<int> lineCounts;
    int count = 0;
};
// nullopt when the file cannot be opened (the caller shows its message).
std::optional<FunctionList> readFunctionList(const std::string& path);

// The names of the slider dialog, read as the lines stand; every sleep line sleeps while reading.
struct SliderNames {
    static constexpr int kMaxNames = 64;
    std::vector<std::string> names;
    int defaultIndex = 0;
};
std::optional<SliderNames> readSliderNames(const std::string& path);
// The lines the slider dialog lists for chapter N under the standard rule: register lines ('#' lines
// too) with mask default and ceiling 0xFF, comment blocks notwithstanding; sleep lines sleep.
std::vector<std::string> readSliderChapter(const std::string& path, int chapter);

// The titles of a bar file (the text after "@@" with its own leading run skipped); nullopt when the
// file cannot be opened.
std::optional<std::vector<std::string>> readBarTitles(const std::string& path);

}  // namespace tessel::funcdlg
