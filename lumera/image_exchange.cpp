// The image exchange block: mapping it on request and switching the per-frame copy.
#include "lumera/image_exchange.h"

#include <cstdint>

#include "lumera/capture_engine.h"
#include "platform/core/shared_block.h"
#include "platform/core/ui_hooks.h"

namespace lumera {

// Turns the per-frame copy into the shared block on or off through the kExchangeOn state word. A
// request stores the region size first, then maps the block, and a missing or too small block
// leaves the copy off.
int RequestImageExchange(CaptureEngine& engine, platform::LParam lParam, bool fromZtDisplay)
{
    const ViewerState& s = engine.state();
    const auto value = static_cast<std::uint32_t>(lParam);
    // A region 128 wide and 96 high arrives as 0x00600080: 0x0060 is the height, 0x0080 the width.
    s.set(vs::kExchangeHeight, static_cast<std::int16_t>(value >> 16));
    s.set(vs::kExchangeWidth, static_cast<std::int32_t>(value & 0xFFFF));
    auto block = platform::SharedBlock::openExisting(kImageExchangeName);
    if (!block || block->size() < kImageExchangeSize) {
        s.set(vs::kExchangeOn, 0);
        platform::messageBox(
            fromZtDisplay && !block ? "AWB Partial copy Memory Error 1" : "AWB Partial copy Memory Error 2");
        return 0;
    }
    // The engine gets the mapping before the flag goes to 1, so the flag never announces a block
    // that has not been handed over.
    engine.setImageExchange(std::move(block));
    s.set(vs::kExchangeOn, 1);
    return 1;
}

void StopImageExchange(CaptureEngine& engine)
{
    engine.state().set(vs::kExchangeOn, 0);
}

} // namespace lumera
