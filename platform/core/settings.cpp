// The settings store: registry keys in "registry.ini" and application profiles "<app>.ini".
#include "platform/core/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <utility>

#include "platform/core/ini_file.h"
#include "platform/core/instance.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

const char* const kDwordPrefix = "dword:";

fs::path registryFile()
{
    return configDir() / "registry.ini";
}

// A section name that reads back as itself: the reader takes the blanks at the ends of a header's
// name for no part of it.
bool validSectionName(const std::string& name)
{
    return !name.empty() && name.find_first_of("]\r\n") == std::string::npos && !hasEndBlanks(name);
}

// A profile entry name as the profile API takes it: nothing the reader would trim or split on.
bool validProfileKey(const std::string& key)
{
    return !key.empty() && key.find_first_of("=\r\n") == std::string::npos && key.front() != '"' &&
           key.front() != '[' && key.front() != ';' && key.front() != '#' && !hasEndBlanks(key);
}

std::optional<std::uint32_t> decodeDword(const std::string& raw)
{
    const std::string prefix = kDwordPrefix;
    if (raw.compare(0, prefix.size(), prefix) != 0 || raw.size() == prefix.size() || raw.size() > prefix.size() + 8)
        return std::nullopt;
    char* end = nullptr;
    const unsigned long value = std::strtoul(raw.c_str() + prefix.size(), &end, 16);
    if (!end || *end != '\0')
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::string encodeDword(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%s%08x", kDwordPrefix, value);
    return text;
}

std::optional<std::string> readRaw(const fs::path& file, bool quotedKeys, const std::string& section,
                                   const std::string& key)
{
    IniDocument document(quotedKeys);
    if (!readIniFile(file, document))
        return std::nullopt;
    return document.value(section, key);
}

bool updateRegistry(const std::function<bool(IniDocument&)>& change)
{
    IniDocument document(true);
    return updateIniFile(registryFile(), document, change);
}

// Sets the value unless it reads as `data` already, so that the line stays as the user wrote it.
template <typename Decode, typename Data>
void setUnlessThere(IniDocument& document, const std::string& section, const std::string& key,
                    const std::string& stored, const Decode& decode, const Data& data)
{
    const auto raw = document.value(section, key);
    if (!raw || decode(*raw) != data)
        document.setValue(section, key, stored);
}

}  // namespace

RegistryKey::RegistryKey(std::string path) : path_(std::move(path)) {}

bool RegistryKey::exists() const
{
    IniDocument document(true);
    return readIniFile(registryFile(), document) && document.hasSection(path_);
}

bool RegistryKey::create()
{
    if (!validSectionName(path_))
        return false;
    return updateRegistry([&](IniDocument& document) {
        document.ensureSection(path_);
        return true;
    });
}

bool RegistryKey::remove()
{
    return updateRegistry([&](IniDocument& document) { return document.removeSection(path_); });
}

std::optional<std::uint32_t> RegistryKey::getDword(const std::string& value) const
{
    const auto raw = readRaw(registryFile(), true, path_, value);
    return raw ? decodeDword(*raw) : std::nullopt;
}

std::optional<std::string> RegistryKey::getString(const std::string& value) const
{
    const auto raw = readRaw(registryFile(), true, path_, value);
    return raw ? unquoteIni(*raw) : std::nullopt;
}

bool RegistryKey::setDword(const std::string& value, std::uint32_t data)
{
    if (!validSectionName(path_))
        return false;
    return updateRegistry([&](IniDocument& document) {
        setUnlessThere(document, path_, value, encodeDword(data), decodeDword, std::optional(data));
        return true;
    });
}

bool RegistryKey::setString(const std::string& value, const std::string& data)
{
    if (!validSectionName(path_))
        return false;
    return updateRegistry([&](IniDocument& document) {
        setUnlessThere(document, path_, value, quoteIni(data), unquoteIni, std::optional(data));
        return true;
    });
}

bool RegistryKey::deleteValue(const std::string& value)
{
    return updateRegistry([&](IniDocument& document) { return document.removeValue(path_, value); });
}

std::vector<std::string> RegistryKey::valueNames() const
{
    IniDocument document(true);
    return readIniFile(registryFile(), document) ? document.keys(path_) : std::vector<std::string>();
}

AppProfile::AppProfile(std::string appName) : appName_(std::move(appName)) {}

namespace {

// The profile file of an application; a name that could leave the config folder gives none.
std::optional<fs::path> profileFile(const std::string& appName)
{
    if (appName.empty() || appName == "." || appName == ".." ||
        appName.find_first_of("/\\\r\n") != std::string::npos)
        return std::nullopt;
    return configDir() / (appName + ".ini");
}

// A profile value as the profile functions give it: one pair of quotes around it, double or single,
// is no part of it.
std::string profileValue(const std::string& raw)
{
    if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front())
        return raw.substr(1, raw.size() - 2);
    return raw;
}

// What a profile holds for `value`: a value that would lose a pair of quotes to the reader is put in
// one more.
std::string profileStored(const std::string& value)
{
    return profileValue(value) == value ? value : "\"" + value + "\"";
}

std::optional<std::string> readProfile(const std::string& appName, const std::string& section,
                                       const std::string& entry)
{
    const auto file = profileFile(appName);
    const auto raw = file ? readRaw(*file, false, section, entry) : std::nullopt;
    return raw ? std::optional(profileValue(*raw)) : std::nullopt;
}

}  // namespace

int AppProfile::getInt(const std::string& section, const std::string& entry, int defaultValue) const
{
    const auto raw = readProfile(appName_, section, entry);
    if (!raw)
        return defaultValue;
    // Like the profile API: the leading decimal number, 0 when there is none.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(raw->c_str(), &end, 10);
    if (end == raw->c_str() || errno == ERANGE || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(value);
}

std::string AppProfile::getString(const std::string& section, const std::string& entry,
                                  const std::string& defaultValue) const
{
    return readProfile(appName_, section, entry).value_or(defaultValue);
}

bool AppProfile::writeInt(const std::string& section, const std::string& entry, int value)
{
    return writeString(section, entry, std::to_string(value));
}

bool AppProfile::writeString(const std::string& section, const std::string& entry, const std::string& value)
{
    const auto file = profileFile(appName_);
    if (!file || !validSectionName(section) || !validProfileKey(entry) ||
        value.find_first_of("\r\n") != std::string::npos)
        return false;
    IniDocument document(false);
    return updateIniFile(*file, document, [&](IniDocument& doc) {
        setUnlessThere(doc, section, entry, profileStored(value), profileValue, value);
        return true;
    });
}

}  // namespace platform
