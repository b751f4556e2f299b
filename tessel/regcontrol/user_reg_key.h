// CUserRegKey: one key of the user's settings store by path, with 32-bit and string values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/settings.h"

namespace tessel {

class CUserRegKey {
public:
    explicit CUserRegKey(std::string path);

    // Creates the key when missing and opens it.
    bool Create();
    // Opens an existing key.
    bool Open();
    void Close();
    bool IsOpen() const { return open_; }

    bool WriteDword(const std::string& name, std::uint32_t value);
    // Name and value are cut to 511 characters.
    bool WriteString(const std::string& name, const std::string& value);
    // A failed read leaves the out value unchanged.
    bool ReadDword(const std::string& name, std::uint32_t& value) const;
    // At most 4095 characters are kept.
    bool ReadString(const std::string& name, std::string& value) const;

    const std::string& path() const { return key_.path(); }

private:
    platform::RegistryKey key_;
    bool open_ = false;
};

}  // namespace tessel
