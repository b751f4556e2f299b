// Named shared memory mapped for the process's life or for its owner's, and repeated message pumping.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace platform {
class SharedBlock;
}

namespace lumera {

// Maps the whole existing block of that name, else creates it with `size` bytes; null when neither
// works or an existing block is smaller than `size`. The view is kept until the process ends. `flag` is
// not used.
void* OpenOrCreateSharedBlock(std::string name, std::size_t size, int flag);
// The same for a caller that owns the view: dropping it unmaps the view.
std::unique_ptr<platform::SharedBlock> OpenOrCreateOwnedBlock(const std::string& name, std::size_t size);
// max(passes, 1) passes, each delivering every message waiting for the calling thread.
void PumpMessagesRepeated(int passes);

} // namespace lumera
