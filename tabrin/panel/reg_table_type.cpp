// What kind of register table a file is.
#include "tabrin/panel/reg_table_type.h"

#include <cctype>
#include <cstring>
#include <memory>

#include "platform/core/paths.h"
#include "plinth/register_files.h"

namespace tabrin {

namespace {

// Sorts a register file into a kind by its lines without comments. A first line that begins with
// "[ZTS", in either letter case, makes it a panel script at once; otherwise each line that begins
// with "@@" casts a vote. Two numbers within 1..HeadLimit count for a range table, anything else
// for a function table. GetRegTableType pulls the lines through ReadTableLine, which skips
// comments with MatchPrefix.
constexpr int HeadLimit = 16777215;  // 2 to the 24th, less one

}  // namespace

int MatchPrefix(const char* text, char c1, char c2, char c3)
{
    if (!text || text[0] != c1)
        return 0;
    if (c2 == 0)
        return 1;
    // A text shorter than the prefix fails here at its terminator, before text[2] is read.
    if (text[1] != c2)
        return 0;
    return c3 == 0 || text[2] == c3 ? 1 : 0;
}

char* ReadTableLine(char* buffer, int size, std::FILE* file)
{
    if (!buffer || size < 2 || !file)
        return nullptr;
    auto read = [&]() -> const char* {
        return std::fgets(buffer, size, file) ? RemoveWhiteSpace(buffer) : nullptr;
    };
    const char* line = read();
    if (!line)
        return nullptr;
    do {
        while (MatchPrefix(line, ';', 0, 0)) {
            if (!(line = read()))
                return nullptr;
        }
        if (MatchPrefix(line, '/', '*', 0)) {
            do {
                if (!(line = read()))
                    return nullptr;
            } while (!MatchPrefix(line, '*', '/', 0));
        }
    } while (MatchPrefix(line, ';', 0, 0));
    return buffer;
}

int GetRegTableType(const std::string& path)
{
    const platform::FilePtr file = platform::openReadableFile(path);
    if (!file)
        return TableUnreadable;
    char buffer[1000];
    int good = 0, bad = 0;
    bool first = true;
    // A line of more than 255 characters arrives in pieces, each judged as a line of its own.
    while (ReadTableLine(buffer, 256, file.get())) {
        const char* line = RemoveWhiteSpace(buffer);
        if (first) {
            first = false;
            if (line[0] == '[' && std::toupper(static_cast<unsigned char>(line[1])) == 'Z'
                && std::toupper(static_cast<unsigned char>(line[2])) == 'T'
                && std::toupper(static_cast<unsigned char>(line[3])) == 'S')
                return PanelScriptTable;
        }
        if (!MatchPrefix(line, '@', '@', 0))
            continue;
        char word[1000];
        // -1000 lies outside the range, so a number that is missing counts as bad: "@@x 5" leaves
        // b at -1000.
        int a = -1000, b = -1000;
        std::sscanf(line, "%999s %d %d", word, &a, &b);
        if (a >= 1 && a <= HeadLimit && b >= 1 && b <= HeadLimit)
            ++good;
        else
            ++bad;
    }
    if (good + bad == 0)
        return NoTable;
    // A tie goes to the function table.
    return good > bad ? RangeTable : FunctionTable;
}

}  // namespace tabrin
