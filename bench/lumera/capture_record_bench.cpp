// The stream record writer's cost per frame against the frame callback that feeds it, in
// alternating rounds: 1080p YUYV frames recorded raw (type 16) and as JPEG records (type 13). A
// ratio well below 1 means recording keeps up with whatever rate the callback keeps up with.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/paired_rounds.h"
#include "bench/private_instance.h"
#include "lumera/capture/stream_recorder.h"
#include "lumera/capture_engine.h"
#include "outside/grabline/test_chart.h"

namespace {

zt::bench::PrivateInstance& instance()
{
    static zt::bench::PrivateInstance i("rec-", {lumera::vcamSettingsName(0)});
    return i;
}

// One engine fed a 1080p YUYV chart frame, and a recorder armed on it.
struct Recording {
    lumera::CaptureEngine engine;
    std::unique_ptr<lumera::StreamRecorder> recorder;
    std::vector<std::uint8_t> frame;

    bool start(int type)
    {
        if (!engine.openSettings(0) || !engine.allocateBuffers())
            return false;
        const lumera::ViewerState& s = engine.state();
        s.set(lumera::vs::kPixelFormat, 0);
        s.set(lumera::vs::kWidth, 1920);
        s.set(lumera::vs::kHeight, 1080);
        grabline::ChartParams chart;
        chart.width = 1920;
        chart.height = 1080;
        frame = grabline::encodeFrame(grabline::renderChart(chart), 1920, 1080, { 0, 0 });
        deliver();
        deliver();
        std::error_code failed;
        if (!std::filesystem::create_directories(instance().runtime, failed) && failed)
            return false;
        recorder = std::make_unique<lumera::StreamRecorder>(engine);
        if (!recorder->startStream(instance().runtime + "/stream.dat"))
            return false;
        // Each frame replaces the last, so the file stays one frame long however long the run.
        s.set(lumera::vs::kOverwrite, 1);
        s.set(lumera::vs::kRecordType, type);
        s.set(lumera::vs::kRecordLimit, 0x7FFFFFFF);
        s.set(lumera::vs::kJpegQuality, 80);
        return recorder->write() == 1;
    }
    void deliver()
    {
        const auto length = static_cast<std::uint32_t>(frame.size());
        engine.onFrameCaptured(frame.data(), length, length);
    }
    void write()
    {
        engine.state().set(lumera::vs::kRecordIndex, 0);
        recorder->write();
    }
};

Recording* activate(int type)
{
    static int current = 0;
    static std::unique_ptr<Recording> active;
    if (current != type) {
        active.reset();
        current = 0;
        auto r = std::make_unique<Recording>();
        if (!r->start(type))
            return nullptr;
        active = std::move(r);
        current = type;
    }
    return active.get();
}

void registerCases()
{
    instance();
    for (const auto& [name, type] : { std::pair{ "YuyvRecord", 16 }, std::pair{ "JpegRecord", 13 } })
        zt::bench::PairedRounds::instance().add(
            "record", name, "callback", "1920x1080", [type = type] { activate(type)->write(); },
            [type = type] { activate(type)->deliver(); },
            [type = type] { return activate(type) != nullptr; });
}

} // namespace

int main(int argc, char** argv)
{
    registerCases();
    return zt::bench::runBenchmarks(argc, argv);
}
