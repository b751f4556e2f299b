// The gamma curve's default input levels, the x of its 15 points.
#pragma once

#include <array>

namespace zt::test {

inline constexpr std::array<int, 15> kGammaLevels = {4, 8, 16, 32, 40, 48, 56, 64, 72, 80, 96, 112, 144, 176, 208};

}  // namespace zt::test
