// Run-time choice of the widest vector instruction set the CPU offers.
#include "ImageProc/ImgProc/cpu_features.h"

#include <atomic>

namespace imgproc {

namespace {

SimdLevel detect()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx2"))
        return SimdLevel::Avx512;
    if (__builtin_cpu_supports("avx2"))
        return SimdLevel::Avx2;
#endif
    return SimdLevel::None;
}

// Starts at the highest level, so it caps nothing until limitSimdLevel() lowers it; relaxed order
// suffices because no other data is published through it.
std::atomic<int> g_limit{static_cast<int>(SimdLevel::Avx512)};

} // namespace

SimdLevel simdLevel()
{
    // The local static runs detect() once, even when several threads make the first call; the
    // limit is read anew each time.
    static const SimdLevel cpu = detect();
    const int limit = g_limit.load(std::memory_order_relaxed);
    return static_cast<int>(cpu) < limit ? cpu : static_cast<SimdLevel>(limit);
}

void limitSimdLevel(SimdLevel level)
{
    g_limit.store(static_cast<int>(level), std::memory_order_relaxed);
}

} // namespace imgproc
