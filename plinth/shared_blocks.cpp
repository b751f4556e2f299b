// Named shared blocks as the system's libraries open them.
#include "plinth/shared_blocks.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/core/shared_block.h"
#include "platform/core/ui_hooks.h"
#include "plinth/vcam_block.h"

namespace plinth {

namespace {

// Views stay mapped until unmapped or the process ends, as callers keep raw pointers into them.
std::mutex viewsMutex;
std::map<void*, std::unique_ptr<platform::SharedBlock>>& views()
{
    static std::map<void*, std::unique_ptr<platform::SharedBlock>> map;
    return map;
}

void* keep(std::unique_ptr<platform::SharedBlock> block)
{
    void* data = block->data();
    std::lock_guard lock(viewsMutex);
    views()[data] = std::move(block);
    return data;
}

}  // namespace

void* OpenSharedBlock(const std::string& name)
{
    auto block = platform::SharedBlock::openExisting(name);
    return block ? keep(std::move(block)) : nullptr;
}

void* CreateOrOpenSharedBlock(const std::string& name, std::size_t size)
{
    platform::SharedBlockError error;
    auto block = platform::SharedBlock::openExisting(name, &error);
    // Using a smaller block than the caller expects would let it write past the end.
    if (block && block->size() < size)
        error = platform::SharedBlockError::Refused;
    else if (!block && error == platform::SharedBlockError::Missing)
        block = platform::SharedBlock::createOrOpen(name, size, &error);
    if (error == platform::SharedBlockError::None)
        return keep(std::move(block));
    // A block that is there but not fit for us (another owner's, open to others, too small).
    platform::messageBox((error == platform::SharedBlockError::Refused ? "Can not Open DDE[" : "Can not Create DDE[") +
                         name + "]");
    return nullptr;
}

void* OpenVCamBlock(int index)
{
    return CreateOrOpenSharedBlock(vcamBlockName(index), VCamBlockSize);
}

void UnmapSharedBlock(void* view)
{
    if (!view)
        return;
    std::unique_ptr<platform::SharedBlock> block;
    {
        std::lock_guard lock(viewsMutex);
        auto it = views().find(view);
        if (it == views().end())
            return;
        block = std::move(it->second);
        views().erase(it);
    }
}

}  // namespace plinth
