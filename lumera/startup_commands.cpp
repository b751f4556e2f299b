// Reading and starting the start-up command list.
#include "lumera/startup_commands.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <sys/stat.h>

#include "platform/core/bom_text.h"
#include "platform/core/file_replace.h"
#include "platform/core/process.h"
#include "tessel/regcontrol/text_file.h"

namespace lumera {

namespace {

// A box that names every failure of a long list would not fit the screen.
constexpr std::size_t kNamedFailures = 10;
// Nor would a name as long as a command line may be.
constexpr std::size_t kNamedBytes = 100;

// The list as the user finds it: under the name that was opened, which may differ in case.
std::string listName(const std::filesystem::path& path)
{
    return platform::findReadableFile(path).value_or(path).string();
}

// Tab and the line ends are the only bytes below a blank that a command line holds.
bool isText(unsigned char c)
{
    return c >= 32 || c == '\t' || c == '\r' || c == '\n';
}

const unsigned char* firstNonText(const unsigned char* bytes, std::size_t size)
{
    return std::find_if(bytes, bytes + size, [](unsigned char c) { return !isText(c); });
}

// The start of `text` for a box, cut where a UTF-8 character begins.
std::string named(const std::string& text)
{
    if (text.size() <= kNamedBytes)
        return text;
    return text.substr(0, platform::utf8CutAt(text, kNamedBytes)) + "\u2026";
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
    bool bom = false;
    while (checked < checkedSize_) {
        const std::size_t want
            = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), checkedSize_ - checked));
        const std::size_t got = std::fread(chunk.data(), 1, want, file_.get());
        const auto* bytes = reinterpret_cast<const unsigned char*>(chunk.data());
        if (checked == 0)
            bom = got >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
        if (const unsigned char* bad = firstNonText(bytes, got); bad != bytes + got) {
            char what[32];
            if (*bad == 0)
                std::snprintf(what, sizeof what, "a NUL byte");
            else
                std::snprintf(what, sizeof what, "the control byte 0x%02X", *bad);
            refusal_ = "The start-up command list ";
            refusal_ += platform::pathWithFolder(listName(path));
            refusal_ += " holds ";
            refusal_ += what;
            refusal_ += ", which no command line holds: none of its commands was started.";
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
    // An editor's byte-order mark is no part of the first command.
    read_ = bom ? 3 : 0;
    if (!refusal_.empty() || std::fseek(file_.get(), static_cast<long>(read_), SEEK_SET) != 0)
        file_.reset();
}

bool StartupCommands::readLine(std::string& line, std::uint64_t& length)
{
    line.clear();
    length = 0;
    if (!file_ || read_ >= checkedSize_)
        return false;
    ++lineNumber_;
    int last = EOF;
    bool ended = false;
    while (read_ < checkedSize_) {
        const int c = std::getc(file_.get());
        // Cut since it was checked: the line may be a part of one.
        if (c == EOF) {
            read_ = checkedSize_;
            return false;
        }
        ++read_;
        if (c == '\n') {
            ended = true;
            break;
        }
        // Changed since it was checked: nothing more of it is run.
        if (!isText(static_cast<unsigned char>(c))) {
            read_ = checkedSize_;
            return false;
        }
        // Past the longest line only counted, never held: a huge line costs no memory.
        if (line.size() <= kLongestLine)
            line.push_back(static_cast<char>(c));
        ++length;
        last = c;
    }
    // The last line checked, without a line end: written on since, it may be a part of a longer one.
    if (!ended) {
        const int more = std::getc(file_.get());
        if (more != EOF && more != '\n' && more != '\r')
            return false;
    }
    // Files from Windows users end their lines in CR LF.
    if (last == '\r') {
        --length;
        if (line.size() > length)
            line.pop_back();
    }
    return true;
}

void StartupCommands::fail(std::string text)
{
    if (failed_.size() < kNamedFailures)
        failed_.push_back(std::move(text));
    ++failedCount_;
}

bool StartupCommands::next(std::vector<std::string>& argv)
{
    std::string line;
    std::uint64_t length = 0;
    while (readLine(line, length)) {
        if (length > kLongestLine) {
            // Started in part it could do what its whole line never meant (a cut name to delete).
            std::string text = "Can not start line ";
            text += std::to_string(lineNumber_);
            text += ", longer than a command line (";
            text += std::to_string(length);
            text += " bytes): '";
            text += named(line);
            text += '\'';
            fail(std::move(text));
            continue;
        }
        argv = SplitCommandLine(line);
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
        std::string text = "Can not start '";
        text += named(argv.front());
        text += '\'';
        fail(std::move(text));
    }
    return true;
}

std::string StartupCommands::failureText() const
{
    std::string text;
    // Appended piece by piece: GCC 12 takes "..." + std::string for an overlapping copy.
    for (const std::string& failure : failed_) {
        if (!text.empty())
            text += '\n';
        text += failure;
    }
    if (failedCount_ > failed_.size()) {
        text += "\nand ";
        text += std::to_string(failedCount_ - failed_.size());
        text += " more";
    }
    return text;
}

} // namespace lumera
