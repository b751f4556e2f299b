// Telling function, slider and range tables apart by their first line and their chapter heads.
#pragma once

#include <string>

namespace tessel {

enum RegTableType : int {
    kRegTableUnopened = -1,
    kRegTableNoHead = 0,
    kRegTableFunction = 1,
    kRegTableSlider = 2,  // first line ";SL" in any case
    kRegTableRange = 3,   // most heads "@@name from to", both in 1..0xFFFFFF
};

RegTableType ChekRegTableType(const std::string& path);

}  // namespace tessel
