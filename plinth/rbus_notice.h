// The "ZT RBUS" notice that outside register monitors receive while virtual register 8 is 1.
#pragma once

#include <cstdint>

namespace plinth {

// true while virtual register 8 (the monitor switch) is 1; false without a settings block.
bool monitorOn();
// Broadcasts "ZT RBUS" with the two 32-bit parameters.
void postRbusNotice(std::uint32_t wParam, std::uint32_t lParam);

}  // namespace plinth
