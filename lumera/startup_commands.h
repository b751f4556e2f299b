// The start-up command list "democfg.iex": one program with its arguments per line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/paths.h"

namespace lumera {

// The list and its run, one command at a time. Commands are split into argument vectors (blanks
// separate, double quotes group); a line is one command whatever its length, or none when it is
// longer than a command line may be. Nothing here goes through a shell.
class StartupCommands {
public:
    // The longest line that is started: the kernel takes no argument longer than 32 pages with its
    // terminating NUL, and a line holds its arguments.
    static constexpr std::size_t kLongestLine = 32 * 4096 - 1;

    // Opens the list without blocking; it is read as it is started, never held whole. A list that is
    // missing, or no regular file, is an empty one; one that is not text is refused whole, before
    // anything of it is started. A UTF-8 byte-order mark is read past.
    explicit StartupCommands(const std::filesystem::path& path);

    // The text of the box that refuses the list; empty when it can be run.
    const std::string& refusal() const { return refusal_; }
    // The next command in file order; false once there is none. A line too long to start is named
    // among the failures and passed over.
    bool next(std::vector<std::string>& argv);
    // Starts the next command; false once there is none.
    bool startNext();
    // Once the run is over: the box text naming the commands that could not be started; empty when
    // every one was.
    std::string failureText() const;

private:
    // The next line without its line end, cut after kLongestLine + 1 bytes; `length` is its whole
    // length. false at the end of what was checked, or at a byte that is no text.
    bool readLine(std::string& line, std::uint64_t& length);
    void fail(std::string text);

    platform::FilePtr file_;
    // The list is what the file held when it was checked; what is written to it later is not run.
    std::uint64_t checkedSize_ = 0;
    std::uint64_t read_ = 0;
    std::uint64_t lineNumber_ = 0;
    std::string refusal_;
    std::vector<std::string> failed_;
    std::size_t failedCount_ = 0;
};

// One command line as an argument vector.
std::vector<std::string> SplitCommandLine(const std::string& line);

} // namespace lumera
