// Reading and starting the start-up command list.
#include "lumera/startup_commands.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include "platform/core/file_replace.h"
#include "platform/core/process.h"
#include "tessel/regcontrol/text_file.h"

namespace lumera {

namespace {

// A box that names every failure of a long list would not fit the screen.
constexpr std::size_t kNamedFailures = 10;

// The list as the user finds it: under the name that was opened, which may differ in case.
std::string listName(const std::filesystem::path& path)
{
    return platform::findReadableFile(path).value_or(path).string();
}

bool holdsNul(const std::string& bytes)
{
    return bytes.find('\0') != std::string::npos;
}

} // namespace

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

StartupCommands::StartupCommands(const std::filesystem::path& path)
    : file_(tessel::openFile(path, "r"))
{
    if (!file_)
        return;
    struct stat st {};
    if (::fstat(::fileno(file_.get()), &st) != 0 || st.st_size <= 0) {
        file_.reset();
        return;
    }
    // Checked whole before anything starts: bytes that are no text (random data, a file of another
    // encoding) would otherwise each make a command of their own.
    checkedSize_ = static_cast<std::uint64_t>(st.st_size);
    std::string chunk(64 * 1024, '\0');
    std::uint64_t checked = 0;
    int error = 0;
    while (checked < checkedSize_) {
        const std::size_t want
            = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), checkedSize_ - checked));
        const std::size_t got = std::fread(chunk.data(), 1, want, file_.get());
        if (std::memchr(chunk.data(), '\0', got)) {
            refusal_ = "The start-up command list " + platform::pathWithFolder(listName(path))
                + " holds a NUL byte, which no command line holds: none of its commands was started.";
            break;
        }
        checked += got;
        if (got < want) {
            error = std::ferror(file_.get()) ? errno : 0;
            break;
        }
    }
    if (refusal_.empty() && error != 0)
        refusal_ = platform::withFileErrorText(
            "Can not read the start-up command list " + platform::pathWithFolder(listName(path)) + ".", error);
    if (!refusal_.empty() || std::fseek(file_.get(), 0, SEEK_SET) != 0)
        file_.reset();
}

bool StartupCommands::next(std::vector<std::string>& argv)
{
    std::string piece;
    while (file_ && static_cast<std::uint64_t>(std::ftell(file_.get())) < checkedSize_
        && tessel::readLine(file_.get(), piece)) {
        // Changed since it was checked: nothing more of it is run.
        if (holdsNul(piece))
            break;
        argv = SplitCommandLine(piece);
        if (!argv.empty())
            return true;
    }
    file_.reset();
    return false;
}

bool StartupCommands::startNext()
{
    std::vector<std::string> argv;
    if (!next(argv))
        return false;
    if (!platform::startProgram(argv)) {
        if (failed_.size() < kNamedFailures)
            failed_.push_back(argv.front());
        ++failedCount_;
    }
    return true;
}

std::string StartupCommands::failureText() const
{
    std::string text;
    // Appended piece by piece: GCC 12 takes "..." + std::string for an overlapping copy.
    for (const std::string& program : failed_) {
        if (!text.empty())
            text += '\n';
        text += "Can not start '";
        text += program;
        text += '\'';
    }
    if (failedCount_ > failed_.size()) {
        text += "\nand ";
        text += std::to_string(failedCount_ - failed_.size());
        text += " more";
    }
    return text;
}

} // namespace lumera
