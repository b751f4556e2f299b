// Automatic still names: a base path with a running number, or a title from the bus library.
#pragma once

#include <string>

namespace lumera {

class CaptureNaming {
public:
    // `MakeCaptureName`: the new still path. Modes 3 and 2 replace the file title of the base (3) or of
    // `stillPath` (2) by `title`; any other mode numbers the base ("_%d" for mode 0, "_%x" else) with
    // the counter (index -1, which moves the counter on) or with `index` (which becomes the counter).
    std::string make(int index, int mode, const std::string& stillPath, const std::string& title);

    std::string base;
    int counter = 0;
};

// The title automatic names of modes 2 and 3 take: the bus library's, without trailing white space.
std::string CaptureTitle();

// `name` inside `folder`, whether or not the folder ends in a separator.
std::string inFolder(const std::string& folder, const char* name);

} // namespace lumera
