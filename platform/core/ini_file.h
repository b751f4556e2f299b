// INI documents and their locked, atomically replaced files (internal to the settings store).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// What the reader trims from both ends of lines, keys and values.
inline constexpr char IniBlanks[] = " \t\r";

// Sections and keys compare ignoring ASCII case and keep their order and spelling. With quotedKeys,
// keys are written as "name" so that any character may appear in them; without, only keys that would
// not read back bare are quoted.
class IniDocument {
public:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;
    };

    explicit IniDocument(bool quotedKeys = false) : quotedKeys_(quotedKeys) {}

    void parse(const std::string& text);
    std::string serialize() const;

    const Section* section(const std::string& name) const;
    Section& ensureSection(const std::string& name);
    bool removeSection(const std::string& name);

    std::optional<std::string> value(const std::string& section, const std::string& key) const;
    void setValue(const std::string& section, const std::string& key, const std::string& value);
    bool removeValue(const std::string& section, const std::string& key);

private:
    Section* findSection(const std::string& name);
    bool quotedKeys_;
    std::vector<Section> sections_;
};

// "..." with \\, \", \n and \r escaped, and back; unquote gives nullopt for a malformed text.
std::string quoteIni(const std::string& text);
std::optional<std::string> unquoteIni(const std::string& text);

// Reads the file under a shared lock (an absent file reads as empty).
bool readIniFile(const std::filesystem::path& file, IniDocument& document);
// Reads, changes and atomically replaces the file under an exclusive lock, so concurrent writers
// in other processes never lose each other's changes. The change returns false to write nothing.
bool updateIniFile(const std::filesystem::path& file, IniDocument& document,
                   const std::function<bool(IniDocument&)>& change);

}  // namespace platform
