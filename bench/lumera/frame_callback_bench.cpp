// The capture engine's frame callback (intake, conversion, default adjustment chain, display copy)
// per format and size, paired in alternating rounds with a plain copy of the frame bytes and the
// display bytes.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "bench/paired_rounds.h"
#include "lumera/capture_engine.h"
#include "lumera/pipeline_routines.h"
#include "outside/grabline/test_chart.h"
#include "platform/core/shared_block.h"

namespace {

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

// One engine per case, fed one frame of the test chart; a case whose engine cannot start is left out.
struct Case {
    lumera::CaptureEngine engine;
    std::vector<std::uint8_t> frame;
    std::vector<std::uint8_t> copySrc, copyDst;
    std::size_t displayBytes = 0;

    bool start(int format, int bayerSelect, int width, int height)
    {
        if (!engine.openSettings(0) || !engine.allocateBuffers())
            return false;
        engine.initDenoise();
        const lumera::ViewerState& s = engine.state();
        s.set(lumera::vs::kPixelFormat, format);
        s.set(lumera::vs::kWidth, width);
        s.set(lumera::vs::kHeight, height);
        s.set(lumera::vs::kBayerConversionSelect, bayerSelect);
        grabline::ChartParams chart;
        chart.width = width;
        chart.height = height;
        frame = grabline::encodeFrame(grabline::renderChart(chart), width, height, {format, 0});
        displayBytes = lumera::rgb24Stride(width) * height;
        copySrc.assign(std::max(frame.size(), displayBytes), 1);
        copyDst.resize(copySrc.size());
        deliver(); // the size change happens here
        const std::int32_t before = s.get(lumera::vs::kProcessedFrames);
        deliver();
        return s.get(lumera::vs::kProcessedFrames) > before;
    }
    void deliver()
    {
        const auto length = static_cast<std::uint32_t>(frame.size());
        engine.onFrameCaptured(frame.data(), length, length);
    }
    void copy()
    {
        std::memcpy(copyDst.data(), copySrc.data(), frame.size());
        std::memcpy(copyDst.data(), copySrc.data(), displayBytes);
    }
};

// The settings block and the denoise filter are process-wide, so one engine lives at a time: the
// case whose rounds run now.
struct Spec {
    int format, bayerSelect, width, height;
};

Case* activate(const Spec* spec)
{
    static const Spec* current = nullptr;
    static std::unique_ptr<Case> active;
    if (current != spec) {
        active.reset();
        current = nullptr;
        auto c = std::make_unique<Case>();
        if (!c->start(spec->format, spec->bayerSelect, spec->width, spec->height))
            return nullptr;
        active = std::move(c);
        current = spec;
    }
    return active.get();
}

void registerCases()
{
    static Instance instance;
    static std::vector<std::unique_ptr<Spec>> specs;
    const struct {
        const char* name;
        int format, bayerSelect;
    } kinds[] = {
        {"Yuyv", 0, 0},         {"BayerBilinear", 1, 4}, {"BayerSharpen", 1, 2},
        {"BayerDenoise", 1, 3}, {"Rgb565", 2, 0},        {"Jpeg", 6, 0},
    };
    for (const auto& k : kinds)
        for (const auto& [w, h] : {std::pair{640, 480}, std::pair{1920, 1080}}) {
            specs.push_back(std::make_unique<Spec>(Spec{k.format, k.bayerSelect, w, h}));
            const Spec* spec = specs.back().get();
            zt::bench::PairedRounds::instance().add(
                "callback", k.name, "memcpy", std::to_string(w) + "x" + std::to_string(h),
                [spec] { activate(spec)->deliver(); }, [spec] { activate(spec)->copy(); },
                [spec] { return activate(spec) != nullptr; });
        }
}

} // namespace

int main(int argc, char** argv)
{
    registerCases();
    return zt::bench::runBenchmarks(argc, argv);
}
