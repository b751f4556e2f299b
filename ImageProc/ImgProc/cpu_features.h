// Run-time choice of the widest vector instruction set the CPU offers for the wide forms.
#pragma once

namespace imgproc {

enum class SimdLevel : int { None = 0, Avx2 = 1 };

// The widest level the CPU supports, lowered to the limit set below.
SimdLevel simdLevel();

// Caps the level every later call uses; lets tests and benchmarks compare the wide forms with the
// plain ones on one machine. SimdLevel::Avx2 restores the CPU's own choice.
void limitSimdLevel(SimdLevel level);

inline bool haveAvx2()
{
    return simdLevel() >= SimdLevel::Avx2;
}

} // namespace imgproc
