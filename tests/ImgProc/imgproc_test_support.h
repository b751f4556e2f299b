// Small helpers shared by the image library tests: random frames and guarded buffers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <random>
#include <vector>

#include "ImageProc/ImgProc/cpu_features.h"

namespace imgproc::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes randomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& v : b)
        v = static_cast<std::uint8_t>(rng() & 0xFF);
    return b;
}

// 0, 1, 2, ... from `start`, wrapping at 256: every byte of a frame tells where it came from.
inline Bytes ramp(std::size_t n, int start = 0)
{
    Bytes b(n);
    std::iota(b.begin(), b.end(), static_cast<std::uint8_t>(start));
    return b;
}

// Guard bytes after a destination catch a routine that writes past the frame.
constexpr std::size_t kGuard = 64;
constexpr std::uint8_t kGuardByte = 0xA5;

inline Bytes guarded(std::size_t n, std::uint8_t fill = 0xEE)
{
    // A bound the optimiser can see: without it GCC 12 warns about impossible memset sizes.
    if (n > (std::size_t{1} << 40))
        std::abort();
    Bytes b(n + kGuard, kGuardByte);
    std::fill_n(b.begin(), n, fill);
    return b;
}

inline bool guardIntact(const Bytes& b, std::size_t n)
{
    for (std::size_t i = n; i < b.size(); ++i)
        if (b[i] != kGuardByte)
            return false;
    return true;
}

// Runs a routine once with the plain code and once with the widest the CPU has.
class SimdScope {
public:
    explicit SimdScope(SimdLevel level) { limitSimdLevel(level); }
    ~SimdScope() { limitSimdLevel(SimdLevel::Avx512); }
    SimdScope(const SimdScope&) = delete;
    SimdScope& operator=(const SimdScope&) = delete;
};

inline bool cpuHasAvx2()
{
    limitSimdLevel(SimdLevel::Avx512);
    return simdLevel() >= SimdLevel::Avx2;
}

inline bool cpuHasAvx512()
{
    limitSimdLevel(SimdLevel::Avx512);
    return simdLevel() >= SimdLevel::Avx512;
}

} // namespace imgproc::test
