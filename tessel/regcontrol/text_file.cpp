// Opening files and reading text lines.
#include "tessel/regcontrol/text_file.h"

#include <cerrno>
#include <cstring>

namespace tessel {

FilePtr openFile(const std::filesystem::path& path, const char* mode)
{
    // Truncating or updating in place would leave a cut file behind when the disk fills.
    if (std::strchr(mode, '+') || (mode[0] != 'r' && mode[0] != 'a')) {
        errno = EINVAL;
        return nullptr;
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
