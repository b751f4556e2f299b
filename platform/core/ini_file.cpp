// INI documents and their locked, atomically replaced files.
#include "platform/core/ini_file.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include <fcntl.h>
#include <sys/file.h>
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

UniqueFd lockFile(const fs::path& file, int operation)
{
    const fs::path lockPath = file.string() + ".lock";
    UniqueFd fd(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!fd.valid())
        return {};
    int result = 0;
    do {
        result = ::flock(fd.get(), operation);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? std::move(fd) : UniqueFd();
}

bool readWhole(const fs::path& file, std::string& text)
{
    text.clear();
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        return errno == ENOENT;
    char chunk[8192];
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        text.append(chunk, static_cast<std::size_t>(got));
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

void IniDocument::parse(const std::string& text)
{
    sections_.clear();
    Section* current = nullptr;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            const auto close = line.rfind(']');
            if (close == std::string::npos || close == 0)
                continue;
            current = &ensureSection(line.substr(1, close - 1));
            continue;
        }
        if (!current)
            continue;  // entries before any section belong nowhere
        std::string key;
        std::string rest;
        if (line[0] == '"') {
            const auto close = closingQuote(line, 0);
            if (close == std::string::npos)
                continue;
            const auto unquoted = unquoteIni(line.substr(0, close + 1));
            const auto equals = line.find_first_not_of(" \t", close + 1);
            if (!unquoted || equals == std::string::npos || line[equals] != '=')
                continue;
            key = *unquoted;  // may be empty: the registry's unnamed value
            rest = line.substr(equals + 1);
        } else {
            const auto equals = line.find('=');
            if (equals == std::string::npos)
                continue;
            key = trim(line.substr(0, equals));
            rest = line.substr(equals + 1);
            if (key.empty())
                continue;
        }
        setValue(current->name, key, trim(rest));
    }
}

std::string IniDocument::serialize() const
{
    std::string out;
    for (const Section& section : sections_) {
        if (!out.empty())
            out += '\n';
        out += "[" + section.name + "]\n";
        for (const auto& [key, value] : section.entries)
            out += (quotedKeys_ || needsQuotes(key) ? quoteIni(key) : key) + "=" + value + "\n";
    }
    return out;
}

IniDocument::Section* IniDocument::findSection(const std::string& name)
{
    for (Section& section : sections_)
        if (equalsIgnoreCase(section.name, name))
            return &section;
    return nullptr;
}

const IniDocument::Section* IniDocument::section(const std::string& name) const
{
    return const_cast<IniDocument*>(this)->findSection(name);
}

IniDocument::Section& IniDocument::ensureSection(const std::string& name)
{
    if (Section* found = findSection(name))
        return *found;
    sections_.push_back(Section{name, {}});
    return sections_.back();
}

bool IniDocument::removeSection(const std::string& name)
{
    const auto it = std::find_if(sections_.begin(), sections_.end(),
                                 [&](const Section& s) { return equalsIgnoreCase(s.name, name); });
    if (it == sections_.end())
        return false;
    sections_.erase(it);
    return true;
}

std::optional<std::string> IniDocument::value(const std::string& sectionName, const std::string& key) const
{
    const Section* found = section(sectionName);
    if (!found)
        return std::nullopt;
    for (const auto& [name, value] : found->entries)
        if (equalsIgnoreCase(name, key))
            return value;
    return std::nullopt;
}

void IniDocument::setValue(const std::string& sectionName, const std::string& key, const std::string& value)
{
    Section& target = ensureSection(sectionName);
    for (auto& [name, existing] : target.entries) {
        if (equalsIgnoreCase(name, key)) {
            existing = value;
            return;
        }
    }
    target.entries.emplace_back(key, value);
}

bool IniDocument::removeValue(const std::string& sectionName, const std::string& key)
{
    Section* found = findSection(sectionName);
    if (!found)
        return false;
    const auto it = std::find_if(found->entries.begin(), found->entries.end(),
                                 [&](const auto& entry) { return equalsIgnoreCase(entry.first, key); });
    if (it == found->entries.end())
        return false;
    found->entries.erase(it);
    return true;
}

bool readIniFile(const fs::path& file, IniDocument& document)
{
    const UniqueFd lock = lockFile(file, LOCK_SH);
    std::string text;
    if (!lock.valid() || !readWhole(file, text))
        return false;
    document.parse(text);
    return true;
}

bool updateIniFile(const fs::path& file, IniDocument& document, const std::function<bool(IniDocument&)>& change)
{
    const UniqueFd lock = lockFile(file, LOCK_EX);
    std::string text;
    if (!lock.valid() || !readWhole(file, text))
        return false;
    document.parse(text);
    if (!change(document))
        return false;
    return replaceFile(file, document.serialize(), ExistingFile::Replace, 0600) == 0;
}

}  // namespace platform
