// The capture engine's frame callback (intake, conversion, default adjustment chain, display
// copy) per format and size, as frames per second and as a multiple of copying the frame bytes
// plus the display bytes.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "lumera/capture_engine.h"
#include "lumera/pipeline_routines.h"
#include "outside/grabline/test_chart.h"
#include "platform/core/shared_block.h"

namespace {

using Clock = std::chrono::steady_clock;

// A private instance, so the bench never touches a user's settings block.
struct Instance {
    Instance()
    {
        const std::string name = "bench-" + std::to_string(::getpid());
        ::setenv("ZT_INSTANCE", name.c_str(), 1);
        runtime = "/tmp/zt-bench-" + std::to_string(::getpid());
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    ~Instance()
    {
        platform::SharedBlock::unlink(lumera::vcamSettingsName(0));
        std::string cmd = "rm -rf '" + runtime + "'";
        if (std::system(cmd.c_str()) != 0)
            return;
    }
    std::string runtime;
};

double copySeconds(std::size_t frameBytes, std::size_t displayBytes)
{
    std::vector<std::uint8_t> src(std::max(frameBytes, displayBytes), 1);
    std::vector<std::uint8_t> dst(src.size());
    double best = 1e9;
    for (int i = 0; i < 30; ++i) {
        const auto t0 = Clock::now();
        std::memcpy(dst.data(), src.data(), frameBytes);
        std::memcpy(dst.data(), src.data(), displayBytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
}

void FrameCallback(benchmark::State& state, int format, int bayerSelect)
{
    static Instance instance;
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    lumera::CaptureEngine engine;
    if (!engine.openSettings(0) || !engine.allocateBuffers()) {
        state.SkipWithError("no settings block or buffers");
        return;
    }
    engine.initDenoise();
    const lumera::ViewerState& s = engine.state();
    s.set(lumera::vs::kPixelFormat, format);
    s.set(lumera::vs::kWidth, width);
    s.set(lumera::vs::kHeight, height);
    s.set(lumera::vs::kBayerConversionSelect, bayerSelect);

    grabline::ChartParams chart;
    chart.width = width;
    chart.height = height;
    std::vector<std::uint8_t> frame
        = grabline::encodeFrame(grabline::renderChart(chart), width, height, { format, 0 });
    const auto length = static_cast<std::uint32_t>(frame.size());
    engine.onFrameCaptured(frame.data(), length, length); // the size change happens here

    const double copy = copySeconds(frame.size(), lumera::rgb24Stride(width) * height);
    const auto t0 = Clock::now();
    for (auto _ : state)
        engine.onFrameCaptured(frame.data(), length, length);
    const double perFrame
        = std::chrono::duration<double>(Clock::now() - t0).count() / static_cast<double>(state.iterations());
    state.counters["fps"] = 1.0 / perFrame;
    state.counters["x_copy"] = perFrame / copy;
    if (s.get(lumera::vs::kProcessedFrames) < static_cast<std::int32_t>(state.iterations()))
        state.SkipWithError("frames were not processed");
    engine.closeDenoise();
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Args({ 640, 480 })->Args({ 1920, 1080 })->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK_CAPTURE(FrameCallback, Yuyv, 0, 0)->Apply(Sizes);
BENCHMARK_CAPTURE(FrameCallback, BayerBilinear, 1, 4)->Apply(Sizes);
BENCHMARK_CAPTURE(FrameCallback, Rgb565, 2, 0)->Apply(Sizes);
BENCHMARK_CAPTURE(FrameCallback, Jpeg, 6, 0)->Apply(Sizes);

BENCHMARK_MAIN();
