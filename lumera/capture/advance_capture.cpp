// Reading "advcap.cfg".
#include "lumera/capture/advance_capture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace lumera {

bool ReadAdvanceCapSettings(const std::string& path, AdvanceCapSettings& settings)
{
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    const std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "r"));
    if (!file)
        return false;
    settings = {};
    int* fields[] = { &settings.interval, &settings.count, &settings.type };
    for (int* field : fields) {
        char line[256];
        if (!std::fgets(line, sizeof line, file.get()))
            break;
        int value = 0;
        if (std::sscanf(line, "%d", &value) == 1)
            *field = value;
        // The rest of an overlong line is not the next value.
        while (!std::strchr(line, '\n') && std::fgets(line, sizeof line, file.get()))
            ;
    }
    settings.interval = std::max(settings.interval, 1);
    return true;
}

} // namespace lumera
