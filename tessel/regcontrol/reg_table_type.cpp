// Telling function, slider and range tables apart by their first line and their chapter heads.
#include "tessel/regcontrol/reg_table_type.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "plinth/register_files.h"
#include "tessel/regcontrol/text_file.h"

namespace tessel {

namespace {

bool isSliderMark(const char* p)
{
    return p[0] == ';' && std::tolower(static_cast<unsigned char>(p[1])) == 's' &&
           std::tolower(static_cast<unsigned char>(p[2])) == 'l';
}

bool inRange(long n)
{
    return n >= 1 && n <= 0xFFFFFF;
}

// A head is read as a word and two decimal numbers; a number that does not read stays -1000 and
// ends the reading, so "@@ name 1 2" reads the word "@@" and no numbers. strtol rather than "%d"
// keeps an overlong number defined (it saturates and fails the range).
bool isRangeHead(const char* head)
{
    const char* p = head;
    while (*p && !std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    long numbers[2] = {-1000, -1000};
    for (long& n : numbers) {
        char* end = nullptr;
        const long read = std::strtol(p, &end, 10);
        if (end == p)
            break;
        n = read;
        p = end;
    }
    return inRange(numbers[0]) && inRange(numbers[1]);
}

}  // namespace

RegTableType ChekRegTableType(const std::string& path)
{
    // A folder opens for reading here but is no table.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return kRegTableUnopened;
    const FilePtr file = openFile(path, "r");
    if (!file)
        return kRegTableUnopened;
    std::string line;
    bool first = true;
    int rangeHeads = 0;
    int plainHeads = 0;
    while (readLine(file.get(), line)) {
        const char* p = RemoveWhiteSpace(line.data());
        if (first && isSliderMark(p))
            return kRegTableSlider;
        first = false;
        if (p[0] != '@' || p[1] != '@')
            continue;
        if (isRangeHead(p))
            ++rangeHeads;
        else
            ++plainHeads;
    }
    if (rangeHeads + plainHeads == 0)
        return kRegTableNoHead;
    return rangeHeads > plainHeads ? kRegTableRange : kRegTableFunction;
}

}  // namespace tessel
