// Instance scoping and the instance's folders.
#include "platform/core/instance.h"

#include <cerrno>
#include <cstdlib>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace fs = std::filesystem;

namespace {

std::string envOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    // A variable set to an empty string counts as unset, so the fallback applies to it too.
    return value && *value ? std::string(value) : fallback;
}

fs::path homeDir()
{
    return fs::path(envOr("HOME", "/tmp"));
}

// Creates the folder and any missing parents private to the user: they hold the user's settings
// and work files. Folders that exist already are left as they are.
fs::path ensureDir(const fs::path& dir)
{
    // Grows the path one part at a time, so "/a/b" tries "/", "/a", then "/a/b"; EEXIST just moves
    // on to the next part. Any other error ends the loop, yet the path is still returned, so a
    // caller notices only when it uses the folder.
    fs::path path;
    for (const fs::path& part : dir) {
        path /= part;
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            break;
    }
    return dir;
}

}  // namespace

std::string instanceName()
{
    std::string name = envOr("ZT_INSTANCE", std::to_string(getuid()));
    for (char& c : name) {
        // Works byte by byte: a two-byte UTF-8 letter becomes "__", and "a b" and "a/b" both
        // become "a_b" and so name the same instance.
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '.' || c == '-';
        if (!ok)
            c = '_';
    }
    return name;
}

fs::path runtimeDir()
{
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    // All users share /tmp, so the user id keeps equal instance names of two users apart there.
    fs::path dir = xdg && *xdg ? fs::path(xdg) / ("zt-" + instanceName())
                               : fs::path("/tmp") / ("zt-" + std::to_string(getuid()) + "-" + instanceName());
    ::mkdir(dir.c_str(), 0700);
    // The result of mkdir is not needed, as this check covers new and existing folders alike.
    // lstat does not follow a symlink, so one in the folder's place is refused; mode 0750 fails
    // too, as 0750 & 077 is 050.
    struct stat st {};
    // A folder someone else owns or can enter would let them speak for our peers.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 077) != 0)
        return {};
    return dir;
}

fs::path configDir()
{
    // Taken as given, without the instance name: instances with the same value share one folder.
    if (const char* dir = std::getenv("ZT_CONFIG_DIR"); dir && *dir)
        return ensureDir(dir);
    const fs::path base = envOr("XDG_CONFIG_HOME", (homeDir() / ".config").string());
    return ensureDir(base / "ztools" / instanceName());
}

fs::path dataDir()
{
    const fs::path base = envOr("XDG_DATA_HOME", (homeDir() / ".local" / "share").string());
    return ensureDir(base / "ztools" / instanceName());
}

fs::path moduleDirOf(const void* addressInModule)
{
    Dl_info info{};
    if (dladdr(addressInModule, &info) && info.dli_fname && *info.dli_fname) {
        std::error_code ec;
        // Resolves symlinks, so a module loaded through a link yields the folder of the real file.
        fs::path file = fs::canonical(info.dli_fname, ec);
        if (!ec)
            return file.parent_path();
    }
    return programDir();
}

fs::path programDir()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : exe.parent_path();
}

std::string scopedName(const std::string& name)
{
    std::string clean = name;
    // A POSIX shm name may hold a slash only at its start: for instance "1000", "a/b" gives
    // "zt-1000-a_b".
    for (char& c : clean)
        if (c == '/' || c == '\\')
            c = '_';
    return "zt-" + instanceName() + "-" + clean;
}

}  // namespace platform
