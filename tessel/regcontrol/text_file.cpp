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
    // Files from Windows users end their lines in CR LF; they read as the native line end, also when
    // the pair straddles two pieces.
    if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) {
        line.erase(line.size() - 2, 1);
    } else if (!line.empty() && line.back() == '\r') {
        const int next = std::fgetc(file);
        if (next == '\n')
            line.back() = '\n';
        else if (next != EOF)
            std::ungetc(next, file);
    }
    return true;
}

}  // namespace tessel
