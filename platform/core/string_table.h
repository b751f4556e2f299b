// String resources by module and id: a library registers its table when it is loaded.
#pragma once

#include <map>
#include <string>

#include "platform/core/export.h"

namespace platform {

using StringTable = std::map<unsigned, std::string>;

// Registers (or replaces) the string table of a module (the library's resource name, as in
// ":/<module>/..."). Thread-safe.
PLATFORM_API void registerStringTable(const std::string& module, StringTable table);
PLATFORM_API void unregisterStringTable(const std::string& module);

// The string of a module's id; empty when the module or the id is unknown.
PLATFORM_API std::string loadString(const std::string& module, unsigned id);

// Holds a module's table while the library is loaded: a static object of the library.
class StringTableRegistration {
public:
    StringTableRegistration(std::string module, StringTable table) : module_(std::move(module))
    {
        registerStringTable(module_, std::move(table));
    }
    ~StringTableRegistration() { unregisterStringTable(module_); }
    StringTableRegistration(const StringTableRegistration&) = delete;
    StringTableRegistration& operator=(const StringTableRegistration&) = delete;

private:
    std::string module_;
};

}  // namespace platform
