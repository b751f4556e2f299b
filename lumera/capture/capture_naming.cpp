// Automatic still names.
#include "lumera/capture/capture_naming.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "lumera/shared/path_text.h"
#include "plinth/plinth.h"

namespace lumera {

std::string CaptureNaming::make(int index, int mode, const std::string& stillPath, const std::string& title)
{
    if (mode == 3)
        return ReplaceFileTitle(base, title);
    if (mode == 2)
        return ReplaceFileTitle(stillPath, title);
    int number = index;
    if (index == -1)
        number = counter++;
    else
        counter = index;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, mode == 0 ? "_%d" : "_%x", number);
    return InsertBeforeExtension(base, suffix);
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
