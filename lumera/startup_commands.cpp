// Reading the start-up command list.
#include "lumera/startup_commands.h"

#include <cstdio>

#include "tessel/regcontrol/text_file.h"

namespace lumera {

std::vector<std::string> SplitCommandLine(const std::string& line)
{
    std::vector<std::string> argv;
    std::string current;
    bool inQuotes = false, inArgument = false;
    for (const char c : line) {
        if (c == '"') {
            inQuotes = !inQuotes;
            inArgument = true;
        } else if (!inQuotes && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
            if (inArgument)
                argv.push_back(std::move(current));
            current.clear();
            inArgument = false;
        } else {
            current.push_back(c);
            inArgument = true;
        }
    }
    if (inArgument)
        argv.push_back(std::move(current));
    return argv;
}

std::vector<std::vector<std::string>> ReadStartupCommands(const std::string& path)
{
    std::vector<std::vector<std::string>> commands;
    const tessel::FilePtr file = tessel::openFile(path, "r");
    if (!file)
        return commands;
    std::string piece;
    while (tessel::readLine(file.get(), piece)) {
        std::vector<std::string> argv = SplitCommandLine(piece);
        if (!argv.empty())
            commands.push_back(std::move(argv));
    }
    return commands;
}

} // namespace lumera
