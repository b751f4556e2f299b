// Starting programs (never through a shell), the text editor, and plug-in modules.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/export.h"

namespace platform {

// Starts argv[0] (searched in PATH when it has no '/') with the arguments, detached; its exit
// is reaped. true when the program was started.
PLATFORM_API bool startProgram(const std::vector<std::string>& argv);

// Opens a file in the user's text editor: $VISUAL, else $EDITOR, else xdg-open.
PLATFORM_API bool openInTextEditor(const std::filesystem::path& file);

// A loaded shared object (dlopen); unloaded when dropped.
class PLATFORM_API Module {
public:
    static std::unique_ptr<Module> load(const std::filesystem::path& path);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    void* symbol(const char* name) const;
    template <typename F>
    F function(const char* name) const { return reinterpret_cast<F>(symbol(name)); }

private:
    explicit Module(void* handle) : handle_(handle) {}
    void* handle_;
};

// The last dlopen/dlsym error text, for messages.
PLATFORM_API std::string lastModuleError();

}  // namespace platform
