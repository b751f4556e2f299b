// Freeing chains of objects whose destructors free more of their kind, without recursion.
#pragma once

namespace tabrin::vbscript {

// Frees `item` with `free`. What that frees of the same kind waits in a list, linked through the
// member `Next`, for the outermost call to free in turn, so a chain as long as a script makes it is
// freed on any stack.
template <auto Next, typename T, typename Free>
void freeInTurn(T* item, Free free) noexcept
{
    thread_local T* waiting = nullptr;
    thread_local bool freeing = false;
    item->*Next = waiting;
    waiting = item;
    if (freeing)
        return;
    freeing = true;
    while (T* next = waiting) {
        waiting = next->*Next;
        free(next);
    }
    freeing = false;
}

}  // namespace tabrin::vbscript
