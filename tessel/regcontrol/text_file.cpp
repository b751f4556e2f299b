// Opening files and reading text lines.
#include "tessel/regcontrol/text_file.h"

#include "platform/core/paths.h"

namespace tessel {

FilePtr openFile(const std::filesystem::path& path, const char* mode)
{
    if (mode[0] == 'r') {
        if (FilePtr f{std::fopen(path.c_str(), mode)})
            return f;
        if (const auto found = platform::findFileCaseInsensitive(path))
            return FilePtr{std::fopen(found->c_str(), mode)};
        return nullptr;
    }
    return FilePtr{std::fopen(path.c_str(), mode)};
}

bool readLine(std::FILE* file, std::string& line)
{
    char buffer[256];
    if (!std::fgets(buffer, sizeof buffer, file))
        return false;
    line = buffer;
    return true;
}

}  // namespace tessel
