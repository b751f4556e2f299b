// Handing the heap's free memory back to the system.
#include "tabrin/vbscript/free_heap.h"

#include <malloc.h>

#include "platform/core/address_sanitizer.h"

#if ZT_ADDRESS_SANITIZER
// The sanitizer runtime's allocator, which replaces the C library's; GCC ships no header for it.
extern "C" void __sanitizer_purge_allocator();
#endif

namespace tabrin::vbscript {

void giveFreeHeapBack() noexcept
{
#if ZT_ADDRESS_SANITIZER
    __sanitizer_purge_allocator();
#elif defined(__GLIBC__)
    // Many small blocks freed in the middle of the heap stay with the process otherwise; this also
    // releases the whole free pages among the blocks still in use.
    malloc_trim(0);
#endif
}

}  // namespace tabrin::vbscript
