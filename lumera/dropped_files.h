// DroppedFiles: the register files dropped on the viewer dialog, in drop order, at most 128.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace lumera {

class DroppedFiles {
public:
    static constexpr int kCapacity = 128;
    static constexpr std::size_t kMaxPathLength = 511;

    // Keeps the path (cut to kMaxPathLength bytes). A full list keeps what it has: false.
    bool append(std::string path);
    void clear() { count_ = 0; }
    int count() const { return count_; }
    const std::string& at(int index) const { return files_.at(static_cast<std::size_t>(index)); }

private:
    std::array<std::string, kCapacity> files_;
    int count_ = 0;
};

} // namespace lumera
