// Titles of paths and database names taken from the last path component, and safe file names.
#include "tessel/regcontrol/file_name_rules.h"

namespace tessel {

std::string LastComponentTitle(const std::string& path)
{
    const std::size_t sep = path.find_last_of("/\\");
    std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

std::string SafeFileComponent(const std::string& name)
{
    std::string safe = LastComponentTitle(name);
    for (char& c : safe) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' ||
            c == '<' || c == '>' || c == '|')
            c = '_';
    }
    if (safe.empty() || safe == "." || safe == "..")
        safe.assign(1, '_');
    return safe;
}

}  // namespace tessel
