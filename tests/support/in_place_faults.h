// Failing the disk steps of an in-place save on cue, for tests of what a save leaves and says then.
#pragma once

#include <cerrno>
#include <functional>
#include <utility>

#include "platform/core/file_replace.h"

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

}  // namespace zt::test
