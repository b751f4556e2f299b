// The start-up command list "democfg.iex": one program with its arguments per line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/paths.h"

namespace lumera {

// The list and its run, one command at a time. Commands are split into argument vectors (blanks
// separate, double quotes group); a line is read in pieces of at most 255 characters, each piece its
// own command. Nothing here goes through a shell.
class StartupCommands {
public:
    // Opens the list without blocking; it is read as it is started, never held whole. A list that is
    // missing, or no regular file, is an empty one; one that is not text is refused whole, before
    // anything of it is started.
    explicit StartupCommands(const std::filesystem::path& path);

    // The text of the box that refuses the list; empty when it can be run.
    const std::string& refusal() const { return refusal_; }
    // The next command in file order; false once there is none.
    bool next(std::vector<std::string>& argv);
    // Starts the next command; false once there is none.
    bool startNext();
    // Once the run is over: the box text naming the commands that could not be started; empty when
    // every one was.
    std::string failureText() const;

private:
    platform::FilePtr file_;
    // The list is what the file held when it was checked; what is written to it later is not run.
    std::uint64_t checkedSize_ = 0;
    std::string refusal_;
    std::vector<std::string> failed_;
    std::size_t failedCount_ = 0;
};

// One command line as an argument vector.
std::vector<std::string> SplitCommandLine(const std::string& line);

} // namespace lumera
