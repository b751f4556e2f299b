// INI documents and their locked, atomically replaced files.
#include "platform/core/ini_file.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/ascii_case.h"
#include "platform/core/file_replace.h"
#include "platform/core/unique_fd.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

bool equalsIgnoreCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

std::string trim(const std::string& text)
{
    const auto first = text.find_first_not_of(IniBlanks);
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(IniBlanks);
    return text.substr(first, last - first + 1);
}

// A key that would not read back as itself when written bare: the reader trims blanks, stops the
// key at '=', and takes a line starting with one of these characters for something else.
bool needsQuotes(const std::string& key)
{
    return key.empty() || std::string_view(IniBlanks).find(key.front()) != std::string_view::npos ||
           std::string_view(IniBlanks).find(key.back()) != std::string_view::npos ||
           std::string_view("\"[;#").find(key.front()) != std::string_view::npos ||
           key.find_first_of("=\r\n") != std::string::npos;
}

// The end of a quoted text starting at `start` (the index of its closing quote), or npos.
std::size_t closingQuote(const std::string& text, std::size_t start)
{
    for (std::size_t i = start + 1; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i;
    }
    return std::string::npos;
}

// Settings files are small; a bound keeps a link to an endless device from eating the memory.
constexpr std::size_t kMaxSettingsBytes = 4u << 20;

// The lock beside the file, taken by every writer. A reader needs no write access: it opens an
// existing lock file for reading (flock takes either mode) and reads unlocked where there is none
// it may open, where no writer can be either.
UniqueFd lockFile(const fs::path& file, bool exclusive)
{
    const fs::path lockPath = file.string() + ".lock";
    constexpr int kFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    UniqueFd fd;
    if (exclusive)
        fd = UniqueFd(::open(lockPath.c_str(), O_RDWR | O_CREAT | kFlags, 0600));
    if (!fd.valid())
        fd = UniqueFd(::open(lockPath.c_str(), O_RDONLY | kFlags));
    if (!fd.valid())
        return {};
    int result = 0;
    do {
        result = ::flock(fd.get(), exclusive ? LOCK_EX : LOCK_SH);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? std::move(fd) : UniqueFd();
}

// 0 with the file's bytes; ENOENT when there is no file; else why it is not a settings file to
// read. Opened without blocking and its type checked on the descriptor, so a FIFO or a device in
// its place is refused at once.
int readSettingsFile(const fs::path& file, std::string& bytes)
{
    bytes.clear();
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0)
        return errno;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    if (!S_ISREG(st.st_mode))
        return EINVAL;
    char chunk[16384];
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got == 0)
            return 0;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (bytes.size() + static_cast<std::size_t>(got) > kMaxSettingsBytes)
            return EFBIG;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
}

}  // namespace

std::string quoteIni(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

std::optional<std::string> unquoteIni(const std::string& text)
{
    if (text.size() < 2 || text.front() != '"' || closingQuote(text, 0) != text.size() - 1)
        return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        char c = text[i];
        if (c == '\\') {
            c = text[++i];
            c = c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        }
        out += c;
    }
    return out;
}


IniDocument::Line IniDocument::parsed(std::string text, bool ended)
{
    Line line;
    line.text = std::move(text);
    line.ended = ended;
    const std::string& t = line.text;
    const auto first = t.find_first_not_of(IniBlanks);
    if (first == std::string::npos || t[first] == ';' || t[first] == '#')
        return line;
    const auto last = t.find_last_not_of(IniBlanks);
    if (t[first] == '[') {
        const auto close = t.rfind(']', last);
        if (close != std::string::npos && close > first) {
            line.kind = Kind::Header;
            line.name = t.substr(first + 1, close - first - 1);
        }
        return line;
    }
    std::size_t equals = std::string::npos;
    if (t[first] == '"') {
        const auto close = closingQuote(t, first);
        if (close == std::string::npos || close > last)
            return line;
        const auto unquoted = unquoteIni(t.substr(first, close - first + 1));
        equals = t.find_first_not_of(" \t", close + 1);
        if (!unquoted || equals == std::string::npos || t[equals] != '=')
            return line;
        line.name = *unquoted;  // may be empty: the registry's unnamed value
    } else {
        equals = t.find('=', first);
        if (equals == std::string::npos)
            return line;
        line.name = trim(t.substr(first, equals - first));
        if (line.name.empty())
            return line;
    }
    line.kind = Kind::Entry;
    line.value = trim(t.substr(equals + 1));
    line.valueAt = std::min(t.find_first_not_of(" \t", equals + 1), t.size());
    return line;
}

void IniDocument::load(std::string_view bytes)
{
    const DecodedText decoded = decodeText(bytes);
    encoding_ = decoded.encoding;
    const std::optional<std::string> back = encodeText(decoded.text, encoding_);
    exact_ = decoded.exact && back && *back == bytes;
    lines_.clear();
    const std::string& text = decoded.text;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        const bool ended = end != std::string::npos;
        lines_.push_back(parsed(text.substr(start, (ended ? end : text.size()) - start), ended));
        start = ended ? end + 1 : text.size();
    }
    const auto firstEnded = std::find_if(lines_.begin(), lines_.end(), [](const Line& line) { return line.ended; });
    crlf_ = firstEnded != lines_.end() && !firstEnded->text.empty() && firstEnded->text.back() == '\r';
}

std::optional<std::string> IniDocument::bytes() const
{
    if (!exact_)
        return std::nullopt;
    std::string text;
    for (const Line& line : lines_) {
        text += line.text;
        if (line.ended)
            text += '\n';
    }
    return encodeText(text, encoding_);
}

std::vector<IniDocument::Range> IniDocument::sections(const std::string& name) const
{
    std::vector<Range> found;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind != Kind::Header)
            continue;
        if (!found.empty() && found.back().end == lines_.size())
            found.back().end = i;
        if (equalsIgnoreCase(lines_[i].name, name))
            found.push_back(Range{i, lines_.size()});
    }
    return found;
}

const IniDocument::Line* IniDocument::entry(const std::string& section, const std::string& key) const
{
    for (const Range& range : sections(section))
        for (std::size_t i = range.header + 1; i < range.end; ++i)
            if (lines_[i].kind == Kind::Entry && equalsIgnoreCase(lines_[i].name, key))
                return &lines_[i];
    return nullptr;
}

bool IniDocument::hasSection(const std::string& name) const
{
    return !sections(name).empty();
}

std::vector<std::string> IniDocument::keys(const std::string& section) const
{
    std::vector<std::string> names;
    for (const Range& range : sections(section))
        for (std::size_t i = range.header + 1; i < range.end; ++i)
            if (lines_[i].kind == Kind::Entry &&
                std::none_of(names.begin(), names.end(),
                             [&](const std::string& name) { return equalsIgnoreCase(name, lines_[i].name); }))
                names.push_back(lines_[i].name);
    return names;
}

std::optional<std::string> IniDocument::value(const std::string& section, const std::string& key) const
{
    const Line* found = entry(section, key);
    return found ? std::optional<std::string>(found->value) : std::nullopt;
}

void IniDocument::endLastLine()
{
    if (!lines_.empty() && !lines_.back().ended) {
        lines_.back().ended = true;
        if (crlf_)
            lines_.back().text += '\r';
    }
}

void IniDocument::insertLine(std::size_t at, std::string text)
{
    if (at == lines_.size())
        endLastLine();
    if (crlf_)
        text += '\r';
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), parsed(std::move(text), true));
}

void IniDocument::appendSection(const std::string& name)
{
    if (!lines_.empty() && lines_.back().text.find_first_not_of(IniBlanks) != std::string::npos)
        insertLine(lines_.size(), {});
    insertLine(lines_.size(), "[" + name + "]");
}

void IniDocument::ensureSection(const std::string& name)
{
    if (!hasSection(name))
        appendSection(name);
}

bool IniDocument::removeSection(const std::string& name)
{
    const std::vector<Range> found = sections(name);
    for (auto range = found.rbegin(); range != found.rend(); ++range)
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(range->header),
                     lines_.begin() + static_cast<std::ptrdiff_t>(range->end));
    return !found.empty();
}

void IniDocument::setValue(const std::string& section, const std::string& key, const std::string& value)
{
    if (const Line* found = entry(section, key)) {
        Line& line = lines_[static_cast<std::size_t>(found - lines_.data())];
        const bool cr = !line.text.empty() && line.text.back() == '\r';
        line = parsed(line.text.substr(0, line.valueAt) + value + (cr ? "\r" : ""), line.ended);
        return;
    }
    ensureSection(section);
    const Range range = sections(section).front();
    std::size_t at = range.header + 1;
    for (std::size_t i = at; i < range.end; ++i)
        if (lines_[i].kind == Kind::Entry)
            at = i + 1;
    insertLine(at, (quotedKeys_ || needsQuotes(key) ? quoteIni(key) : key) + "=" + value);
}

bool IniDocument::removeValue(const std::string& section, const std::string& key)
{
    bool removed = false;
    const std::vector<Range> found = sections(section);
    for (auto range = found.rbegin(); range != found.rend(); ++range)
        for (std::size_t i = range->end; i-- > range->header + 1;)
            if (lines_[i].kind == Kind::Entry && equalsIgnoreCase(lines_[i].name, key)) {
                lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
                removed = true;
            }
    return removed;
}

bool readIniFile(const fs::path& file, IniDocument& document)
{
    reportCutSave(file);
    const UniqueFd lock = lockFile(file, false);
    std::string bytes;
    const int error = readSettingsFile(file, bytes);
    if (error != 0 && error != ENOENT)
        return false;
    document.load(bytes);
    return true;
}

bool updateIniFile(const fs::path& file, IniDocument& document, const std::function<bool(IniDocument&)>& change)
{
    reportCutSave(file);
    const UniqueFd lock = lockFile(file, true);
    std::string before;
    const int error = lock.valid() ? readSettingsFile(file, before) : EACCES;
    if (error != 0 && error != ENOENT)
        return false;
    document.load(before);
    if (!document.bytes() || !change(document))
        return false;
    const std::optional<std::string> after = document.bytes();
    if (!after)
        return false;
    return *after == before || replaceFile(file, *after, ExistingFile::Replace, 0600) == 0;
}

}  // namespace platform
