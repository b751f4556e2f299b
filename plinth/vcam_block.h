// The camera settings block: its name per camera index and where its virtual registers lie.
#pragma once

#include <string>

namespace plinth {

inline constexpr int VCamBlockSize = 16384;
// The ViewerState record of 32-bit words (word n is virtual register n) starts here.
inline constexpr int ViewerStateOffset = 128;
inline constexpr int ViewerStateWords = (VCamBlockSize - ViewerStateOffset) / 4;  // words 0..4063

// "xxxx_VCam_Register" with its first character advanced once per step of the index.
inline std::string vcamBlockName(int index)
{
    std::string name = "xxxx_VCam_Register";
    if (index > 0)
        name[0] = char(name[0] + index);
    return name;
}

}  // namespace plinth
