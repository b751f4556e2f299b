// Reading "advcap.cfg".
#include "lumera/capture/advance_capture.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "tessel/regcontrol/text_file.h"

namespace lumera {

// Takes up to three lines as interval, count and type, in that order; a missing line, or one that
// does not begin with a number, keeps its default, and settings stays untouched if the file cannot
// be opened.
bool ReadAdvanceCapSettings(const std::string& path, AdvanceCapSettings& settings)
{
    const tessel::FilePtr file = tessel::openFile(path, "r");
    if (!file)
        return false;
    settings = {};
    int* fields[] = { &settings.interval, &settings.count, &settings.type };
    std::string line;
    for (int* field : fields) {
        if (!tessel::readLine(file.get(), line))
            break;
        int value = 0;
        if (std::sscanf(line.c_str(), "%d", &value) == 1)
            *field = value;
        // The rest of an overlong line is not the next value.
        while (line.back() != '\n' && tessel::readLine(file.get(), line))
            ;
    }
    // An interval of zero or less becomes 1; count and type are not limited here.
    settings.interval = std::max(settings.interval, 1);
    return true;
}

} // namespace lumera
