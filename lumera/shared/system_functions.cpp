// Named shared memory mapped for the process's life or for its owner's, and repeated message pumping.
#include "lumera/shared/system_functions.h"

#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/shared_block.h"
#include "tessel/regcontrol/path_text.h"

namespace lumera {

std::unique_ptr<platform::SharedBlock> OpenOrCreateOwnedBlock(const std::string& name, std::size_t size)
{
    auto block = platform::SharedBlock::openExisting(name);
    // An existing block smaller than asked for would be read and written past its end.
    if (block && block->size() < size)
        return nullptr;
    if (!block)
        block = platform::SharedBlock::createOrOpen(name, size);
    return block;
}

void* OpenOrCreateSharedBlock(std::string name, std::size_t size, int)
{
    auto block = OpenOrCreateOwnedBlock(name, size);
    if (!block)
        return nullptr;
    // Callers hold the view as a plain pointer for good, as with a mapping nobody closes.
    static std::mutex keptMutex;
    static std::vector<std::unique_ptr<platform::SharedBlock>> kept;
    void* view = block->data();
    std::lock_guard lock(keptMutex);
    kept.push_back(std::move(block));
    return view;
}

void PumpMessagesRepeated(int passes)
{
    tessel::AllowMessageProcessing(passes);
}

} // namespace lumera
