// The process's connection state, filled by InitRBUSDriverMaster: the settings block with its
// virtual registers and the display block.
#pragma once

#include <cstdint>

namespace plinth {

// Size of a camera settings block and the byte where its ViewerState words (virtual registers) start.
inline constexpr int VCamBlockSize = 16384;
inline constexpr int ViewerStateOffset = 128;
inline constexpr int ViewerStateWords = (VCamBlockSize - ViewerStateOffset) / 4;  // words 0..4063
inline constexpr int DisplayLinkBlockSize = 64;
inline constexpr char DisplayLinkBlockName[] = "ZT_MEM_DISPLAY";

// Word 0 of this process's ViewerState record; nullptr before a start-up opened the settings block.
// Words are shared with other processes: access each one as a single 32-bit atomic.
std::int32_t* viewerState();

// The words of the display block "ZT_MEM_DISPLAY"; nullptr when the start-up could not open it.
std::int32_t* displayLinkBlock();

// Word 0 of the display block (its flags) set to 0; nothing when the block is not open.
void clearDisplayLinkFlags();

}  // namespace plinth
