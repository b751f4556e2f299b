// The settings of the programmable capture, "advcap.cfg": interval, number of stills, still type.
#pragma once

#include <string>

namespace lumera {

struct AdvanceCapSettings {
    // A line without a number leaves its default; the interval is at least 1 ms.
    int interval = 1000;
    int count = 1;
    int type = 0; // 1 JPEG, 2 raw, else BMP
};

// false when the file cannot be opened.
bool ReadAdvanceCapSettings(const std::string& path, AdvanceCapSettings& settings);

} // namespace lumera
