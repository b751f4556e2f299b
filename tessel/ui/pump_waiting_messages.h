// Keeps windows painted during long inline work.
#pragma once

namespace tessel {

// Delivers every message and event waiting for the calling thread, then returns.
void PumpWaitingMessages();

}  // namespace tessel
