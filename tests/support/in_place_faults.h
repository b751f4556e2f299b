// Failing the disk steps of an in-place save on cue, for tests of what a save leaves and says then.
#pragma once

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "platform/core/file_replace.h"
#include "tests/support/full_disk.h"

namespace zt::test {

// Installs a fault hook of in-place saves while alive and takes it away after.
class InPlaceFaults {
public:
    explicit InPlaceFaults(std::function<int(platform::InPlaceStep)> hook)
    {
        platform::setInPlaceFaultHook(std::move(hook));
    }
    ~InPlaceFaults() { platform::setInPlaceFaultHook({}); }
    InPlaceFaults(const InPlaceFaults&) = delete;
    InPlaceFaults& operator=(const InPlaceFaults&) = delete;
};

// The steps of an in-place save fail as a disk does: from one step on (the disk has died), or at that
// step only. Counts the steps it saw.
struct FailingDisk {
    bool dies;
    int at;
    int seen = 0;
    int operator()(platform::InPlaceStep)
    {
        const int step = seen++;
        return (dies ? step >= at : step == at) ? EIO : 0;
    }
};

// A disk that dies once the copy of the old content is made and synced, where the file's own first
// write would go: a save in place then cannot put the old content back, and says the file may be
// damaged.
inline FailingDisk diesAfterTheCopy()
{
    return FailingDisk{ true, 2 };
}

// The file a damaged save kept in `folder`: the one name there that is not in `before`; empty where
// there is none, or more than one.
inline std::filesystem::path keptCopyIn(const std::filesystem::path& folder, const std::set<std::string>& before)
{
    std::filesystem::path copy;
    for (const std::string& name : folderEntries(folder)) {
        if (before.count(name) != 0)
            continue;
        if (!copy.empty())
            return {};
        copy = folder / name;
    }
    return copy;
}

}  // namespace zt::test
