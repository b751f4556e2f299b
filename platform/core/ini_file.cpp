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
    return key.empty() || hasEndBlanks(key) || std::string_view("\"[;#").find(key.front()) != std::string_view::npos ||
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

// Opens the settings file and takes its lock: shared to read, exclusive to change. The lock is the
// file's own (flock), so every name that reaches the file, a symbolic or a hard link, takes the same
// one, and a reader needs no write access (flock takes either mode). A writer's save may rename a new
// file over the one locked: the lock is good only once the name still reaches the locked file, and is
// taken again otherwise. Opened without blocking and its type checked on the descriptor before any
// lock, so a FIFO or a device in its place is refused at once. 0 with `fd` locked; ENOENT where there
// is no file; else why there is no settings file to read.
int openLocked(const fs::path& file, bool exclusive, UniqueFd& fd)
{
    int access = O_RDONLY;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        fd.reset();
        fd.reset(::open(file.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat locked {};
        if (!fd.valid() || ::fstat(fd.get(), &locked) != 0)
            return errno;
        if (S_ISDIR(locked.st_mode))
            return EISDIR;
        if (!S_ISREG(locked.st_mode))
            return EINVAL;
        int result = 0;
        do {
            result = ::flock(fd.get(), exclusive ? LOCK_EX : LOCK_SH);
        } while (result != 0 && errno == EINTR);
        if (result != 0 && errno == EBADF && exclusive && access == O_RDONLY) {
            // A network filesystem takes an exclusive lock only on a descriptor open for writing.
            access = O_RDWR;
            continue;
        }
        if (result != 0) {
            // A filesystem that locks nothing takes no write through the store either: a reader reads.
            return exclusive ? errno : 0;
        }
        struct stat named {};
        if (::stat(file.c_str(), &named) == 0 && named.st_dev == locked.st_dev && named.st_ino == locked.st_ino)
            return 0;
    }
    return EAGAIN;
}

// 0 with the bytes of the open file, or the error; EFBIG past the bound.
int readSettingsFile(int fd, std::string& bytes)
{
    bytes.clear();
    char chunk[16384];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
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
            line.name = trim(t.substr(first + 1, close - first - 1));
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
        if (equalsIgnoreAsciiCase(lines_[i].name, name))
            found.push_back(Range{i, lines_.size()});
    }
    return found;
}

const IniDocument::Line* IniDocument::entry(const std::string& section, const std::string& key) const
{
    for (const Range& range : sections(section))
        for (std::size_t i = range.header + 1; i < range.end; ++i)
            if (lines_[i].kind == Kind::Entry && equalsIgnoreAsciiCase(lines_[i].name, key))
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
                             [&](const std::string& name) { return equalsIgnoreAsciiCase(name, lines_[i].name); }))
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
    if (!lines_.empty() && !isBlank(lines_.back()))
        insertLine(lines_.size(), {});
    insertLine(lines_.size(), "[" + name + "]");
}

void IniDocument::ensureSection(const std::string& name)
{
    if (!hasSection(name))
        appendSection(name);
}

bool IniDocument::isNote(const Line& line)
{
    const auto first = line.text.find_first_not_of(IniBlanks);
    return line.kind == Kind::Other && (first == std::string::npos || line.text[first] == ';' || line.text[first] == '#');
}

bool IniDocument::isBlank(const Line& line)
{
    return line.text.find_first_not_of(IniBlanks) == std::string::npos;
}

bool IniDocument::removeSection(const std::string& name)
{
    bool removed = false;
    for (std::vector<Range> found = sections(name); !found.empty(); found = sections(name)) {
        // The section's lines run to its last one that is no comment or blank line: those after it lead
        // into what follows and stay.
        std::size_t end = found.front().end;
        while (end > found.front().header + 1 && isNote(lines_[end - 1]))
            --end;
        // The blank lines that set it apart from what comes before go with it where blank lines or the
        // file's end follow, so that no gap is left doubled.
        std::size_t begin = found.front().header;
        if (end == lines_.size() || isBlank(lines_[end]))
            while (begin > 0 && isBlank(lines_[begin - 1]))
                --begin;
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(begin),
                     lines_.begin() + static_cast<std::ptrdiff_t>(end));
        removed = true;
    }
    return removed;
}

void IniDocument::setValue(const std::string& section, const std::string& key, const std::string& value)
{
    if (const Line* found = entry(section, key)) {
        if (found->value == value)
            return;  // the line stays as it is, blanks after the value too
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
            if (lines_[i].kind == Kind::Entry && equalsIgnoreAsciiCase(lines_[i].name, key)) {
                lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
                removed = true;
            }
    return removed;
}

bool readIniFile(const fs::path& file, IniDocument& document)
{
    reportCutSave(file);
    UniqueFd fd;
    std::string bytes;
    int error = openLocked(file, false, fd);
    if (error == 0)
        error = readSettingsFile(fd.get(), bytes);
    if (error != 0 && error != ENOENT)
        return false;
    document.load(bytes);
    return true;
}

bool updateIniFile(const fs::path& file, IniDocument& document, const std::function<bool(IniDocument&)>& change)
{
    reportCutSave(file);
    for (int attempt = 0; attempt < 100; ++attempt) {
        UniqueFd fd;
        std::string before;
        int error = openLocked(file, true, fd);
        if (error == 0)
            error = readSettingsFile(fd.get(), before);
        if (error != 0 && error != ENOENT)
            return false;
        // No file yet: nothing to lock. The one this write makes takes the name only where no other has
        // by then (the other writer's comes first, and this change goes again on top of it).
        const bool creating = error == ENOENT;
        document.load(before);
        if (!document.bytes() || !change(document))
            return false;
        const std::optional<std::string> after = document.bytes();
        // A file past the bound would read as no file at all: every setting lost.
        if (!after || after->size() > kMaxSettingsBytes)
            return false;
        if (*after == before)
            return true;
        const int saved = replaceFile(file, *after, creating ? ExistingFile::Keep : ExistingFile::Replace, 0600);
        if (!creating || saved != EEXIST)
            return saved == 0;
    }
    return false;
}

}  // namespace platform
