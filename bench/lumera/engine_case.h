// One capture engine fed frames of the test chart, in a private instance: what the lumera benchmarks
// time, or time against.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/private_instance.h"
#include "lumera/capture_engine.h"
#include "lumera/pipeline_routines.h"
#include "outside/grabline/test_chart.h"

namespace zt::bench {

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

} // namespace zt::bench
