// The system's libraries found in one folder, loaded with dlopen.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/core/process.h"

namespace host {

// Loads every known library that exists in the folder. Libraries stay loaded for the object's life:
// keep it alive until every window they made is gone.
class LibrarySet {
public:
    explicit LibrarySet(std::filesystem::path folder);

    const std::filesystem::path& folder() const { return folder_; }
    bool loaded(const std::string& library) const;
    // Why a library is not loaded: "not found" or the loader's message; empty when it is loaded.
    std::string problem(const std::string& library) const;
    // The export's address, nullptr when the library or the export is missing.
    void* resolve(const std::string& library, const std::string& name) const;

private:
    std::filesystem::path folder_;
    std::map<std::string, std::unique_ptr<platform::Module>> modules_;
    std::map<std::string, std::string> problems_;
};

}  // namespace host
