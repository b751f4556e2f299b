// HistogramPlot: the histogram viewer's tables and curves, computed without a window.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lumera/analysis/plot_geometry.h"

namespace lumera {

class CaptureEngine;

// The eight tables of one request as the pipeline left them in the histogram buffer.
struct HistogramTables {
    int bins = 0; // 256 (RGB24) or 1024 (raw 10-bit); 0 when nothing was read
    std::array<std::vector<std::uint32_t>, 8> tables;
};

// Request 1: RGB24 tables at byte 8192; 2: raw tables at byte 32768.
HistogramTables ReadHistogramTables(const CaptureEngine& engine, bool raw);
HistogramTables ReadHistogramTables(const std::uint8_t* histogramBuffer, std::size_t size, bool raw);

class HistogramPlot {
public:
    static constexpr int kGraphTop = 90;
    static constexpr int kSaveTop = 70;
    // Plot box of a W x H graph.
    static constexpr int kLeft = 28, kTop = 20;
    static int right(int W) { return W - 30; }
    static int bottom(int H) { return H - 40; }

    // The polyline of one table on a W x H graph.
    static Polyline curve(const std::vector<std::uint32_t>& table, int W, int H);
    // Curve colour of curve k (PDF and CDF of one channel share a colour).
    static PlotColour curveColour(int k, bool raw);
    // Captions of check boxes 1080..1087.
    static std::array<const char*, 4> channelNames(bool raw);
    // Bin label i (0..8).
    static int binLabel(int i, bool raw) { return i * (raw ? 128 : 32); }
    static std::string areaFromText(int x, int y);
    static std::string areaToText(int x, int y);
};

} // namespace lumera
