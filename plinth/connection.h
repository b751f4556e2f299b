// The process's connection state, filled by InitRBUSDriverMaster: the broker, the settings block
// with its virtual registers, and the display block.
#pragma once

#include <cstdint>
#include <memory>

#include "plinth/vcam_block.h"

namespace brokel {
class RegIfClient;
}

namespace plinth {

inline constexpr int DisplayLinkBlockSize = 64;
inline constexpr char DisplayLinkBlockName[] = "ZT_MEM_DISPLAY";

// Word 0 of this process's ViewerState record; nullptr before a start-up opened the settings block.
// Words are shared with other processes: access each one as a single 32-bit atomic.
std::int32_t* viewerState();

// The words of the display block "ZT_MEM_DISPLAY"; nullptr when the start-up could not open it.
std::int32_t* displayLinkBlock();

// Word 0 of the display block (its flags) set to 0; nothing when the block is not open.
void clearDisplayLinkFlags();

// The broker connection; nullptr when the start-up could not reach the broker.
std::shared_ptr<brokel::RegIfClient> broker();

// Set by the start-up only.
void setViewerState(std::int32_t* words);
void setDisplayLinkBlock(std::int32_t* words);
void setBroker(std::shared_ptr<brokel::RegIfClient> client);

}  // namespace plinth
