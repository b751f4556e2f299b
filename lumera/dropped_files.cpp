// DroppedFiles: a fixed list that never grows past its capacity.
#include "lumera/dropped_files.h"

namespace lumera {

bool DroppedFiles::append(std::string path)
{
    if (count_ >= kCapacity)
        return false;
    if (path.size() > kMaxPathLength)
        path.resize(kMaxPathLength);
    files_[static_cast<std::size_t>(count_++)] = std::move(path);
    return true;
}

} // namespace lumera
