// Run-time choice of the widest vector instruction set the CPU offers for the wide forms.
#pragma once

namespace imgproc {

enum class SimdLevel : int { None = 0, Avx2 = 1, Avx512 = 2 };

// The widest level the CPU supports, lowered to the limit set below.
SimdLevel simdLevel();

// Caps the level every later call uses; lets tests and benchmarks compare the wide forms with the
// plain ones on one machine. SimdLevel::Avx512 restores the CPU's own choice.
void limitSimdLevel(SimdLevel level);

inline bool haveAvx2()
{
    return simdLevel() >= SimdLevel::Avx2;
}

// AVX-512 with its 16-bit lane instructions (AVX512BW).
inline bool haveAvx512()
{
    return simdLevel() >= SimdLevel::Avx512;
}

} // namespace imgproc
