// Opening files and reading text lines.
#include "tessel/regcontrol/text_file.h"

#include <cstring>

namespace tessel {

FilePtr openFile(const std::filesystem::path& path, const char* mode)
{
    if (mode[0] == 'r' && std::strchr(mode, '+')) {
        const auto found = platform::findReadableFile(path);
        return FilePtr{found ? std::fopen(found->c_str(), mode) : nullptr};
    }
    if (mode[0] == 'r')
        return platform::openReadableFile(path);
    return FilePtr{std::fopen(path.c_str(), mode)};
}

bool readLine(std::FILE* file, std::string& line)
{
    // Read byte by byte rather than with fgets: the piece ends at its newline whatever it holds, and
    // a NUL byte in it must not hide where it ends.
    line.clear();
    while (line.size() < kLinePiece) {
        int c = std::getc(file);
        if (c == EOF)
            break;
        // Files from Windows users end their lines in CR LF; they read as the native line end.
        if (c == '\r') {
            const int next = std::getc(file);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                std::ungetc(next, file);
        }
        line.push_back(static_cast<char>(c));
        if (c == '\n')
            break;
    }
    return !line.empty();
}

}  // namespace tessel
