// Named shared memory that stays mapped for the process's life, and repeated message pumping.
#pragma once

#include <cstddef>
#include <string>

namespace lumera {

// Maps the whole existing block of that name, else creates it with `size` bytes; null when neither
// works or an existing block is smaller than `size`. The view is kept until the process ends. `flag` is not used.
void* OpenOrCreateSharedBlock(std::string name, std::size_t size, int flag);
// max(passes, 1) passes, each delivering every message waiting for the calling thread.
void PumpMessagesRepeated(int passes);

} // namespace lumera
