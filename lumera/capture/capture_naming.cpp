// Automatic capture names.
#include "lumera/capture/capture_naming.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "lumera/shared/path_text.h"
#include "plinth/plinth.h"

namespace lumera {

// Turns a base path, a title and a running counter into the path a capture writes. Except for a
// requested index, each name is tested against the files the capture would write, and the counter
// runs on until one is free. The stem, the last name and the number format stay in the object, so
// take() continues the series that make() or start() began. The test reserves nothing: a file can
// still appear before the write.
bool CaptureNameTaken(const std::string& name, const CaptureFiles& files)
{
    const auto exists = [](const std::string& path) {
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
    };
    if (!files)
        return exists(name);
    // One file in the way is enough to reject the name; an empty list counts as free.
    for (const std::string& path : files(name))
        if (exists(path))
            return true;
    return false;
}

std::string CaptureNaming::numbered(const std::string& stem, int number) const
{
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, hex_ ? "_%x" : "_%d", number);
    return InsertBeforeExtension(stem, suffix);
}

std::string CaptureNaming::nextFree(const std::string& stem, const CaptureFiles& files)
{
    // Ends: only so many files exist. The counter wraps instead of overflowing.
    for (;;) {
        // The counter moves on before the test, so it ends one past the name returned: from 4,
        // with "_4" taken, the result is "_5" and the counter 6.
        const std::string name = numbered(stem, counter);
        counter = static_cast<int>(static_cast<unsigned>(counter) + 1u);
        if (!CaptureNameTaken(name, files))
            return name;
    }
}

std::string CaptureNaming::offer(const std::string& stem, const std::string& name, const CaptureFiles& files)
{
    stem_ = stem;
    requested_ = false;
    made_ = CaptureNameTaken(name, files) ? nextFree(stem, files) : name;
    return made_;
}

std::string CaptureNaming::make(
    int index, int mode, const std::string& stillPath, const std::string& title, const CaptureFiles& files)
{
    // Titles of modes 2 and 3 get hexadecimal numbers too, and the choice holds for later start()
    // and take() calls.
    hex_ = mode != 0;
    if (mode == 3 || mode == 2) {
        const std::string titled = ReplaceFileTitle(mode == 3 ? base : stillPath, title);
        return offer(titled, titled, files);
    }
    stem_ = base;
    requested_ = index != -1;
    if (index == -1) {
        made_ = nextFree(base, files);
    } else {
        // The counter is not moved past the index, so a following call with -1 tries this same
        // number first.
        counter = index;
        made_ = numbered(base, index);
    }
    return made_;
}

std::string CaptureNaming::start(const CaptureFiles& files)
{
    return offer(base, base, files);
}

std::string CaptureNaming::take(const std::string& name, const CaptureFiles& files)
{
    // The stem takes over the extension of the name: with stem "a.bmp", a taken "a_3.jpg" goes on
    // as "a_4.jpg", not "a_3_4.jpg".
    const std::string extension = name.substr(StripExtension(name).size());
    return offer(ChangeExtension(stem_, extension), name, files);
}

std::string CaptureTitle()
{
    const char* text = PTH_GetTitleName();
    std::string title = text ? text : "";
    while (!title.empty() && std::isspace(static_cast<unsigned char>(title.back())))
        title.pop_back();
    return title;
}

std::string inFolder(const std::string& folder, const char* name)
{
    return (std::filesystem::path(folder) / name).string();
}

} // namespace lumera
