// The start-up command list "democfg.iex": one program with its arguments per line.
#pragma once

#include <string>
#include <vector>

namespace lumera {

// The commands of the file in file order, each split into an argument vector (blanks separate,
// double quotes group); a line is read in pieces of at most 255 characters, each piece its own
// command. Empty when the file is missing. Nothing here goes through a shell.
std::vector<std::vector<std::string>> ReadStartupCommands(const std::string& path);
// One command line as an argument vector.
std::vector<std::string> SplitCommandLine(const std::string& line);

} // namespace lumera
