// The library-wide register file name that the file list panel takes on message 0x40A.
#include "tessel/regcontrol/file_list_name.h"

#include <mutex>

namespace tessel {

namespace {

// Set and read on the UI thread; the lock keeps a stray caller on another thread harmless.
std::mutex nameMutex;
std::string& name()
{
    static std::string value;
    return value;
}

}  // namespace

void setFileListName(const std::string& path)
{
    std::lock_guard lock(nameMutex);
    name() = path;
}

std::string fileListName()
{
    std::lock_guard lock(nameMutex);
    return name();
}

}  // namespace tessel
