// The settings store standing for the registry (HKEY_CURRENT_USER) and application profiles.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/export.h"

namespace platform {

// One key of "registry.ini" in the config folder; the section is the key path as given
// ("Software\Velkaro App\ZTDB"). Every call reads or writes the file under a file lock, so other
// processes see a change at once.
class PLATFORM_API RegistryKey {
public:
    explicit RegistryKey(std::string path);

    bool exists() const;
    bool create();  // creates the (empty) key
    bool remove();  // removes the key with its values

    std::optional<std::uint32_t> getDword(const std::string& value) const;
    std::optional<std::string> getString(const std::string& value) const;
    bool setDword(const std::string& value, std::uint32_t data);
    bool setString(const std::string& value, const std::string& data);
    bool deleteValue(const std::string& value);
    std::vector<std::string> valueNames() const;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The application profile "<app>.ini" in the config folder (GetProfileInt and friends).
class PLATFORM_API AppProfile {
public:
    explicit AppProfile(std::string appName);

    int getInt(const std::string& section, const std::string& entry, int defaultValue) const;
    std::string getString(const std::string& section, const std::string& entry,
                          const std::string& defaultValue = {}) const;
    bool writeInt(const std::string& section, const std::string& entry, int value);
    bool writeString(const std::string& section, const std::string& entry, const std::string& value);

private:
    std::string appName_;
};

}  // namespace platform
