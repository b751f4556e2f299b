// The system's libraries found in one folder, loaded with dlopen.
#include "host/library_set.h"

#include <utility>

#include "host/export_table.h"

namespace host {

// Each known library ends up in exactly one of the two maps, and one that fails does not stop the
// rest.
LibrarySet::LibrarySet(std::filesystem::path folder) : folder_(std::move(folder))
{
    for (const std::string& library : knownLibraries()) {
        const auto path = folder_ / library;
        std::error_code ec;
        // With the error code passed, a failed lookup does not throw and counts as "not found".
        if (!std::filesystem::exists(path, ec)) {
            problems_[library] = "not found";
            continue;
        }
        if (auto module = platform::Module::load(path))
            modules_[library] = std::move(module);
        else
            problems_[library] = platform::lastModuleError();
    }
}

bool LibrarySet::loaded(const std::string& library) const
{
    return modules_.count(library) != 0;
}

// A name outside the known libraries also gives an empty string, so use loaded() to tell whether
// it is there.
std::string LibrarySet::problem(const std::string& library) const
{
    const auto it = problems_.find(library);
    return it == problems_.end() ? std::string() : it->second;
}

void* LibrarySet::resolve(const std::string& library, const std::string& name) const
{
    const auto it = modules_.find(library);
    return it == modules_.end() ? nullptr : it->second->symbol(name.c_str());
}

}  // namespace host
