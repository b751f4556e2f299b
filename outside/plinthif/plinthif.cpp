// Stand-in for the stream header library over a named shared block.
#include "outside/plinthif/plinthif.h"

#include <memory>
#include <mutex>

#include "platform/core/shared_block.h"

namespace {

// Maps the named shared block on first use and hands out pointers into it; all three entry points
// go through base(). The mutex guards only the mapping, not the bytes behind the pointers.
std::mutex blockMutex;
std::unique_ptr<platform::SharedBlock> block;

std::uint8_t* base()
{
    std::lock_guard lock(blockMutex);
    // A failed open leaves block null, so the next call tries again.
    if (!block)
        block = platform::SharedBlock::createOrOpen(plinthif::kBlockName, plinthif::kBlockSize);
    return block ? static_cast<std::uint8_t*>(block->data()) : nullptr;
}

} // namespace

int ZTIFValidCheck()
{
    return base() ? 0 : -1;
}

std::uint8_t* GetZTIF_pVideoStream()
{
    std::uint8_t* b = base();
    return b ? b + plinthif::kVideoStreamOffset : nullptr;
}

std::uint32_t* GetZTIF_pUserHeader()
{
    std::uint8_t* b = base();
    return b ? reinterpret_cast<std::uint32_t*>(b + plinthif::kUserHeaderOffset) : nullptr;
}
