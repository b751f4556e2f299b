// Folder and file helpers of the register control.
#include "tessel/regcontrol/file_utils.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <memory>

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/file_replace.h"
#include "platform/core/ui_hooks.h"
#include "tessel/regcontrol/text_file.h"

namespace tessel {
namespace fs = std::filesystem;

namespace {

// A link to a folder counts as a folder, because stat follows links. A failed stat reads as "no
// folder".
bool isFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int CreateFolderPath(const std::string& path)
{
    // The search starts at index 1, so the root of an absolute path is not taken as an empty
    // prefix: "/a/b/c" makes "/a" and "/a/b" in the loop, then "/a/b/c" in the last step.
    if (path.empty() || isFolder(path))
        return 0;
    // Each prefix ending before a separator; creating an existing one fails harmlessly.
    for (std::size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1))
        ::mkdir(path.substr(0, pos).c_str(), 0777);
    // A folder that could not be made above this one shows up here too, since mkdir fails below a
    // missing parent.
    return ::mkdir(path.c_str(), 0777) == 0 ? 1 : 0;
}

int RemoveFolder(const std::string& path)
{
    ::rmdir(path.c_str());
    return 1;
}

bool SetCurrentFolder(const std::string& path)
{
    return ::chdir(path.c_str()) == 0;
}

std::string GetCurrentFolder()
{
    // With the error_code form, a current folder that has been removed gives "" instead of an
    // exception.
    std::error_code ec;
    const fs::path current = fs::current_path(ec);
    return ec ? std::string() : current.string();
}

int CopyFileByChunks(const std::string& source, const std::string& target)
{
    return platform::copyFileWhole(source, target) == 0 ? 1 : -1;
}

namespace {

// Splits folder + pattern into the folder to list and the name pattern.
void splitPattern(const std::string& folder, const std::string& pattern, std::string& dir, std::string& name)
{
    // The two are joined before the split, so the caller supplies the '/' between them, and the
    // pattern may name subfolders. "logs/" and "*.txt" give "logs" and "*.txt"; "/" and "*" keep
    // "/" as the folder; a text without '/' is looked up in ".".
    const std::string whole = folder + pattern;
    const std::size_t sep = whole.find_last_of('/');
    dir = sep == std::string::npos ? "." : whole.substr(0, sep == 0 ? 1 : sep);
    name = sep == std::string::npos ? whole : whole.substr(sep + 1);
}

// Windows file systems list a folder by name, ignoring case: the files are given in that order, the
// same on every machine, whatever order the directory keeps them in.
bool listedBefore(const std::string& a, const std::string& b)
{
    const auto folded = [](std::string name) {
        // toupper is undefined for negative values, so each char passes through unsigned char
        // first.
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return name;
    };
    const std::string foldedA = folded(a), foldedB = folded(b);
    // Names that differ only in case, such as "A.txt" and "a.txt", fold to the same text;
    // comparing the raw bytes then gives them a fixed order.
    return foldedA != foldedB ? foldedA < foldedB : a < b;
}

// Collects and sorts the matches before handing over the first one, so a sink that stops early
// holds the first names in order and not whichever the directory gave first. The sink returns
// false to stop, and the path it refused is not counted.
template <typename Sink>
int listMatches(const std::string& folder, const std::string& pattern, Sink sink)
{
    std::string dir, name;
    splitPattern(folder, pattern, dir, name);
    // The deleter closes the directory on every way out.
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
    if (!d)
        return 0;
    std::vector<std::string> entries;
    while (const dirent* e = ::readdir(d.get())) {
        const std::string entry = e->d_name;
        // FNM_PERIOD makes a leading dot match only a literal dot: "*" passes over ".cfg" while
        // ".*" finds it. Entries are not tested for their kind, so subfolders are listed too.
        if (entry != "." && entry != ".." && ::fnmatch(name.c_str(), entry.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0)
            entries.push_back(entry);
    }
    std::sort(entries.begin(), entries.end(), listedBefore);
    // Trailing separators go so that the join adds exactly one: "logs/" gives "logs/a.txt", and
    // "/" shrinks to "" and gives "/a.txt".
    std::string prefix = folder;
    while (!prefix.empty() && prefix.back() == '/')
        prefix.pop_back();
    int stored = 0;
    for (const std::string& entry : entries) {
        if (!sink(prefix + "/" + entry))
            break;
        ++stored;
    }
    return stored;
}

}  // namespace

int FindFolderFiles(const std::string& folder, const std::string& pattern, std::string* out, int capacity)
{
    int n = 0;
    return listMatches(folder, pattern, [&](std::string path) {
        // The test comes before the store, so a capacity of 0 or less leaves out untouched.
        if (n >= capacity)
            return false;
        out[n++] = std::move(path);
        return true;
    });
}

int FindFolderFilesToList(const std::string& folder, const std::string& pattern, std::vector<std::string>* list)
{
    return listMatches(folder, pattern, [&](std::string path) {
        // Matches are added behind whatever the list already holds.
        list->push_back(std::move(path));
        return true;
    });
}

int WriteMarkerFile(const std::string& path)
{
    return platform::replaceFile(path, "1") == 0 ? 1 : 0;
}

bool FileExists(const std::string& path)
{
    // A file that is there but cannot be opened for reading gives false.
    return openFile(path, "r") != nullptr;
}

bool FileWritable(const std::string& path)
{
    return openFile(path, "a") != nullptr;
}

int AppendFileTo(std::FILE* target, const std::string& path)
{
    // The source is opened before anything is written, so -1 leaves target unchanged. The target
    // stays open and belongs to the caller.
    const FilePtr in = openFile(path, "r");
    if (!in)
        return -1;
    std::string line;
    while (readLine(in.get(), line))
        writeLine(target, line);
    return 1;
}

int WriteTextFile(const std::string& path, const std::string& text)
{
    return platform::replaceFile(path, text);
}

int DeleteSilently(const char* path)
{
    if (!path || !*path)
        return 0;
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // present and can be deleted. remove_all likewise removes a link and not what it points to.
    if (!fs::exists(fs::symlink_status(path, ec)))
        return 0;
    fs::remove_all(path, ec);
    return ec ? 0 : 1;
}

void DeleteWithShell(const std::string& path)
{
    if (platform::messageBox("Delete '" + path + "'?", "File delete..",
                             platform::MB_YESNO | platform::MB_ICONQUESTION) == platform::IDYES)
        DeleteSilently(path.c_str());
}

void DeleteTree(const char* folder)
{
    if (!folder || !*folder)
        return;
    std::error_code ec;
    // Entries that were made read-only are made writable first, as the walk needs.
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // A separate error code keeps a failed permission change from ending the walk, as the loop
        // condition tests ec.
        std::error_code pec;
        // Links are skipped because fs::permissions follows them and would change a target outside
        // the tree. A folder gets its rights here before the next increment descends into it.
        if (!it->is_symlink(pec))
            fs::permissions(it->path(), fs::perms::owner_write | fs::perms::owner_read | fs::perms::owner_exec,
                            fs::perm_options::add, pec);
    }
    fs::remove_all(folder, ec);
}

void RecreateFolder(const std::string& folder)
{
    // The deletion must come first: CreateFolderPath returns at once for an existing folder and
    // would leave its content in place.
    DeleteTree(folder.c_str());
    CreateFolderPath(folder);
}

}  // namespace tessel
