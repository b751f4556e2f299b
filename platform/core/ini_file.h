// INI documents and their locked, atomically replaced files (internal to the settings store).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/bom_text.h"

namespace platform {

// What the reader trims from both ends of lines, keys and values.
inline constexpr char IniBlanks[] = " \t\r";

// True when a name starts or ends with a blank, which the reader trims: it would not read back as itself.
inline bool hasEndBlanks(std::string_view name)
{
    return !name.empty()
        && (std::string_view(IniBlanks).find(name.front()) != std::string_view::npos
            || std::string_view(IniBlanks).find(name.back()) != std::string_view::npos);
}

// A settings file as the lines it holds. People edit these files, so a change touches only the line
// of the setting it sets (a new one goes at the end of its section, a new section at the end of the
// file) and every other byte stays: comments, lines it does not understand, line ends, blanks, a
// byte-order mark, the file's encoding. Sections and keys compare ignoring ASCII case; where a name
// is given twice the first one counts. With quotedKeys, new keys are written as "name" so that any
// character may appear in them; without, only keys that would not read back bare are quoted.
class IniDocument {
public:
    explicit IniDocument(bool quotedKeys = false) : quotedKeys_(quotedKeys) {}

    void load(std::string_view bytes);
    // The file's bytes; nullopt when they cannot be written back: the file did not decode to the
    // very bytes it came from, or a change holds what its encoding cannot.
    std::optional<std::string> bytes() const;

    bool hasSection(const std::string& name) const;
    std::vector<std::string> keys(const std::string& section) const;
    std::optional<std::string> value(const std::string& section, const std::string& key) const;

    void ensureSection(const std::string& name);
    // Takes the section's header and lines; the comments and blank lines that end it lead into what
    // follows and stay. The blank lines before it go with it where blank lines or the file's end follow
    // it, so that no gap is left doubled.
    bool removeSection(const std::string& name);
    // The value as given, where it is not there as given already: a line that holds it stays as it is.
    void setValue(const std::string& section, const std::string& key, const std::string& value);
    bool removeValue(const std::string& section, const std::string& key);

private:
    enum class Kind { Other, Header, Entry };
    struct Line {
        std::string text;  // without its '\n' (a CRLF line keeps its '\r')
        bool ended = true;
        Kind kind = Kind::Other;
        std::string name;  // of the section or the key
        std::string value;
        std::size_t valueAt = 0;  // where the value starts in text
    };
    struct Range {
        std::size_t header;
        std::size_t end;
    };

    static Line parsed(std::string text, bool ended);
    // A comment or a blank line.
    static bool isNote(const Line& line);
    static bool isBlank(const Line& line);
    std::vector<Range> sections(const std::string& name) const;
    const Line* entry(const std::string& section, const std::string& key) const;
    void insertLine(std::size_t at, std::string text);
    void endLastLine();
    void appendSection(const std::string& name);

    bool quotedKeys_;
    TextEncoding encoding_ = TextEncoding::Bytes;
    bool exact_ = true;
    bool crlf_ = false;
    std::vector<Line> lines_;
};

// "..." with \\, \", \n and \r escaped, and back; unquote gives nullopt for a malformed text.
std::string quoteIni(const std::string& text);
std::optional<std::string> unquoteIni(const std::string& text);

// Reads the file under a shared lock, the file's own, so that a write through any other name of the
// file is not seen halfway; an absent file reads as empty. False, reading nothing and never blocking,
// for anything but a regular file of a settings file's size or one that cannot be read.
bool readIniFile(const std::filesystem::path& file, IniDocument& document);
// Reads, changes and atomically replaces the file under an exclusive lock, the file's own whatever
// name reaches it, so concurrent writers in other processes never lose each other's changes. The
// change returns false to write nothing; a change that leaves every byte as it was writes nothing
// either, and one that would take the file past the size the reader takes is refused (false).
bool updateIniFile(const std::filesystem::path& file, IniDocument& document,
                   const std::function<bool(IniDocument&)>& change);

}  // namespace platform
