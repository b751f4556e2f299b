// HistogramPlot: tables and curves of the histogram viewer.
#include "lumera/analysis/histogram_plot.h"

#include <cstdio>
#include <cstring>

#include "lumera/capture_engine.h"

namespace lumera {

// Copies the eight histogram tables out of the pipeline's byte buffer and turns them into pixel
// points, colours and captions for the viewer. The engine overload holds the read lock while the
// pointer overload copies, so the returned tables own their counts and can be plotted after the
// lock is gone.
HistogramTables ReadHistogramTables(const std::uint8_t* buffer, std::size_t size, bool raw)
{
    HistogramTables t;
    const int bins = raw ? 1024 : 256;
    const std::size_t start = raw ? 32768 : 8192;
    const std::size_t tableBytes = 4 * static_cast<std::size_t>(bins);
    // Raw tables need 32768 + 8 * 4096 = 65536 bytes, RGB24 tables 8192 + 8 * 1024 = 16384. A null
    // or shorter buffer gives bins 0 and empty tables.
    if (!buffer || size < start + 8 * tableBytes)
        return t;
    t.bins = bins;
    for (std::size_t k = 0; k < 8; ++k) {
        t.tables[k].resize(static_cast<std::size_t>(bins));
        std::memcpy(t.tables[k].data(), buffer + start + k * tableBytes, tableBytes);
    }
    return t;
}

HistogramTables ReadHistogramTables(const CaptureEngine& engine, bool raw)
{
    const FrameBuffers& buffers = engine.buffers();
    const auto lock = buffers.lockForReading();
    return ReadHistogramTables(buffers.histogram(), buffers.histogram() ? kHistogramBufferSize : 0, raw);
}

Polyline HistogramPlot::curve(const std::vector<std::uint32_t>& table, int W, int H)
{
    Polyline points;
    if (table.empty())
        return points;
    // At W = H = 572 and 256 bins the step is 2 pixels and the scale 0.5 pixel per count, so bin
    // 10 with count 100 lands at (50, 482).
    const double step = static_cast<double>(W - 60) / static_cast<double>(table.size());
    const double scale = static_cast<double>(H - 60) / 1024.0;
    points.reserve(table.size());
    for (std::size_t i = 0; i < table.size(); ++i)
        points.push_back({ TruncateToInt(30 + static_cast<double>(i) * step),
            TruncateToInt((H - 40) - static_cast<double>(table[i]) * scale) });
    return points;
}

PlotColour HistogramPlot::curveColour(int k, bool raw)
{
    static constexpr PlotColour rgb[] = { { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 }, { 0, 0, 0 } };
    static constexpr PlotColour bayer[] = { { 0, 0, 255 }, { 0, 200, 64 }, { 64, 200, 0 }, { 255, 0, 0 } };
    // Adding 4 before the second remainder keeps a negative k in 0..3: -1 gives 3, while 5 gives
    // 1.
    const int i = ((k % 4) + 4) % 4;
    return raw ? bayer[i] : rgb[i];
}

std::array<const char*, 4> HistogramPlot::channelNames(bool raw)
{
    if (raw)
        return { "B", "Gb", "Gr", "R" };
    return { "R", "G", "B", "Y" };
}

std::string HistogramPlot::areaFromText(int x, int y)
{
    char text[64];
    std::snprintf(text, sizeof text, "Area from (x:%d) (y:%d)", x, y);
    return text;
}

std::string HistogramPlot::areaToText(int x, int y)
{
    char text[64];
    std::snprintf(text, sizeof text, "to (x:%d) (y:%d)", x, y);
    return text;
}

} // namespace lumera
