// Frames and helpers shared by the image library benchmarks.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace zt::bench {

using Bytes = std::vector<std::uint8_t>;

struct Size {
    int w, h;
    std::string label() const { return std::to_string(w) + "x" + std::to_string(h); }
};

inline Bytes randomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& v : b)
        v = static_cast<std::uint8_t>(rng());
    return b;
}

// Buffers live for the whole run; each benchmark closes over the raw pointers of its own.
inline Bytes& buffer(Bytes bytes)
{
    static std::vector<std::unique_ptr<Bytes>> all;
    all.push_back(std::make_unique<Bytes>(std::move(bytes)));
    return *all.back();
}
inline Bytes& buffer(std::size_t n, unsigned seed = 0)
{
    return buffer(seed ? randomBytes(n, seed) : Bytes(n));
}

void registerConverterBenchmarks();
void registerAnalysisBenchmarks();

} // namespace zt::bench
