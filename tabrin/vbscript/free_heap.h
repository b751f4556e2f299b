// Handing the heap's free memory back to the system.
#pragma once

namespace tabrin::vbscript {

// Asks the allocator in use to return the free memory it keeps to the system. It walks the heap, so
// it is for after large frees, not for every one.
void giveFreeHeapBack() noexcept;

}  // namespace tabrin::vbscript
