// The register check dialog's model: runs a chapter of a register file against the sensor and lists
// every difference.
#pragma once

#include <string>
#include <vector>

namespace pictal {

class RegisterCheck {
public:
    explicit RegisterCheck(int busId) : busId_(busId) {}

    // Runs chapter `chapter` of the file: even ids written, odd ids read back and compared under the
    // line's mask (0xFF when it gives none, a negative one or one above 0xFF). Result 1 when the file was read; -2 when it cannot be opened
    // (after "Can't find '%s' file" when bit 0 of flags is set). The banner "The Setting is Perfect!!"
    // follows only a file that was read and in which nothing differed.
    int checkFile(const std::string& path, int chapter, int flags);

    std::vector<std::string> lines;  // the list box's lines, in order
    int differences = 0;

private:
    int busId_;
};

}  // namespace pictal
