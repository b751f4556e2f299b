// The virtual camera's frame path (the frame callback with its pipeline, into a published sample)
// paired in alternating rounds with the capture engine's frame callback on the same YUYV frame.
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/paired_rounds.h"
#include "bench/private_instance.h"
#include "lumera/capture_engine.h"
#include "outside/grabline/test_chart.h"
#include "vispera/sample_grabber.h"

namespace {

// One encoded frame feeds both callbacks, so the two timings differ only by the code under test.
// The grabber is built from the state member, and the state later points into the record, so the
// object must stay where it was made and the record must not be resized.
struct Pair {
    int width, height;
    std::vector<std::uint8_t> frame;
    // The virtual camera: its record (default words), stream state and callback, a published sample.
    std::vector<std::int32_t> record = std::vector<std::int32_t>(4064, 0);
    vispera::VCamStreamState state;
    vispera::CSampleGrabberCB grabber{state};
    std::vector<std::uint8_t> sample;
    lumera::CaptureEngine engine;

    bool start()
    {
        grabline::ChartParams chart;
        chart.width = width;
        chart.height = height;
        frame = grabline::encodeFrame(grabline::renderChart(chart), width, height, {0, 0});
        record[vispera::word::kWidth] = width;
        record[vispera::word::kHeight] = height;
        record[vispera::word::kNoHeader] = 1;
        state.record = record.data();
        state.ready = true;
        // Three bytes for each pixel: 1920 x 1080 gives 6220800. The cast comes first so that the
        // product is formed in size_t.
        sample.resize(std::size_t(width) * height * 3);
        state.publish(sample.data(), sample.size());
        // A trial frame proves that the path really runs: a callback that merely returned early
        // would leave the frame count at 0 and be timed as if it worked.
        if (grabber.BufferCB(0, frame.data(), long(frame.size())) != vispera::S_OK
            || record[vispera::word::kFrameCount] != 1)
            return false;

        if (!engine.openSettings(0) || !engine.allocateBuffers())
            return false;
        const lumera::ViewerState& s = engine.state();
        s.set(lumera::vs::kPixelFormat, 0);
        s.set(lumera::vs::kWidth, width);
        s.set(lumera::vs::kHeight, height);
        engineFrame();  // the size change happens here
        // The count is taken after the first frame, so only the second, at a settled size, can
        // raise it and pass the check.
        const std::int32_t before = s.get(lumera::vs::kProcessedFrames);
        engineFrame();
        return s.get(lumera::vs::kProcessedFrames) > before;
    }
    void vcamFrame() { grabber.BufferCB(0, frame.data(), long(frame.size())); }
    void engineFrame()
    {
        const auto length = static_cast<std::uint32_t>(frame.size());
        engine.onFrameCaptured(frame.data(), length, length);
    }
};

void registerCases()
{
    // Static, because the benchmark callbacks run after this function has returned.
    static zt::bench::PrivateInstance instance("vcam-", {lumera::vcamSettingsName(0)});
    static std::unique_ptr<Pair> pair;
    static bool ready = false;
    auto prepare = [] {
        // Set-up is tried once; a failed start leaves the flag false for later calls instead of
        // trying again.
        if (!pair) {
            pair = std::make_unique<Pair>();
            pair->width = 1920;
            pair->height = 1080;
            ready = pair->start();
        }
        return ready;
    };
    zt::bench::PairedRounds::instance().add(
        "yuyv", "vcam frame callback", "engine frame callback", "1920x1080", [] { pair->vcamFrame(); },
        [] { pair->engineFrame(); }, prepare);
}

}  // namespace

int main(int argc, char** argv)
{
    registerCases();
    return zt::bench::runBenchmarks(argc, argv);
}
