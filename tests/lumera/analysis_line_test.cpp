// The analysis line, the vectorscope and the waveform plots without a window: pixels per mode,
// clamped positions, chroma positions, profiles of uniform and odd-width frames, calibration files.
#include <array>
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "lumera/analysis/analysis_line.h"
#include "lumera/analysis/calibration_positions.h"
#include "lumera/analysis/frame_snapshot.h"
#include "lumera/analysis/vector_plot.h"
#include "lumera/analysis/wave_plot.h"
#include "tests/support/test_env.h"

namespace lumera {
namespace {

class Words {
public:
    Words()
        : words_(kViewerStateWords, 0)
        , state(words_.data())
    {
    }

private:
    std::vector<std::int32_t> words_;

public:
    ViewerState state;
};

TEST(AnalysisLine, PixelsOfEachMode)
{
    const int w = 8, h = 4;
    struct Case {
        int mode, column, row;
        std::vector<LinePixel> first; // the first pixels in plotting order
        std::size_t count;
    };
    const Case cases[] = {
        { 1, 0, 2, { { 0, 2 }, { 1, 2 }, { 2, 2 } }, 8 },
        { 1, 0, 99, { { 0, 3 }, { 1, 3 } }, 8 },      // row kept inside the frame
        { 1, 0, -5, { { 0, 0 } }, 8 },
        { 2, 5, 0, { { 5, 3 }, { 5, 2 }, { 5, 1 }, { 5, 0 } }, 4 }, // top image line first
        { 2, 1000, 0, { { 7, 3 } }, 4 },
        { 3, 0, 0, { { 0, 3 }, { 1, 3 }, { 2, 2 }, { 3, 2 }, { 4, 1 } }, 8 }, // (w - 1 - i) * h / w
        { 4, 0, 0, { { 0, 0 }, { 1, 0 }, { 2, 1 }, { 3, 1 }, { 4, 2 } }, 8 }, // i * h / w
        { 5, 0, 0, {}, 0 },
        { 0, 0, 0, {}, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const auto pixels = AnalysisLine::pixels(c.mode, c.column, c.row, w, h);
        ASSERT_EQ(pixels.size(), c.count);
        for (std::size_t i = 0; i < c.first.size(); ++i)
            EXPECT_EQ(pixels[i], c.first[i]) << i;
    }
}

TEST(AnalysisLine, StepsStopAtTheFrameEdgesAndStoreTheirWord)
{
    Words words;
    const ViewerState& s = words.state;
    s.set(vs::kAnalysisLineShape, 1);
    EXPECT_EQ(AnalysisLine::step(s, 0, -1, 640, 480), 0);
    EXPECT_EQ(s.get(vs::kPointY), 0);
    EXPECT_EQ(AnalysisLine::step(s, 479, 1, 640, 480), 479);
    EXPECT_EQ(AnalysisLine::step(s, 100, 1, 640, 480), 101);
    EXPECT_EQ(s.get(vs::kPointY), 101);
    EXPECT_EQ(s.get(vs::kPointX), 0);
    // Every other mode moves the column, also the means whose position is unused.
    for (int mode : { 2, 3, 6 }) {
        s.set(vs::kAnalysisLineShape, mode);
        EXPECT_EQ(AnalysisLine::step(s, 639, 1, 640, 480), 639);
        EXPECT_EQ(AnalysisLine::step(s, 0, -1, 640, 480), 0);
        EXPECT_EQ(AnalysisLine::step(s, 10, 1, 640, 480), 11);
        EXPECT_EQ(s.get(vs::kPointX), 11);
    }
    // A typed value beyond int range still ends inside the frame.
    EXPECT_EQ(AnalysisLine::step(s, INT32_MAX, 1, 640, 480), 639);
    // The list change: word 202 = index + 1, the position of that mode's word, clamped.
    s.set(vs::kPointY, 9999);
    s.set(vs::kPointX, 37);
    EXPECT_EQ(AnalysisLine::selectMode(s, 0, 640, 480), 479);
    EXPECT_EQ(s.get(vs::kAnalysisLineShape), 1);
    EXPECT_EQ(AnalysisLine::selectMode(s, 3, 640, 480), 37);
    EXPECT_EQ(s.get(vs::kAnalysisLineShape), 4);
}

TEST(VectorPlot, GreyPlotsAtTheCentreAndChartColoursOnTheirTargets)
{
    const int W = 400, H = 300;
    const int L = VectorPlot::kLeft, T = VectorPlot::kTop;
    const PlotPoint centre{ L + (VectorPlot::right(W) - L) / 2, T + (VectorPlot::bottom(H) - T) / 2 };
    for (int v : { 0, 128, 255 })
        EXPECT_EQ(VectorPlot::chromaPoint(v, v, v, W, H), centre) << v;

    // A frame of each chart colour (odd width: rows are padded) plots every dot on its target.
    for (const VectorPlot::Target& t : VectorPlot::targets()) {
        FrameSnapshot frame = FrameSnapshot::blank(7, 5);
        frame.fill(t.r, t.g, t.b);
        const Polyline dots = VectorPlot::samples(frame, 1, 0, 2, W, H);
        ASSERT_EQ(dots.size(), 7u);
        for (const PlotPoint& dot : dots)
            EXPECT_EQ(dot, VectorPlot::chromaPoint(t.r, t.g, t.b, W, H));
    }
    // Red chroma: V positive (up), U negative (left); blue: U positive (right).
    const PlotPoint red = VectorPlot::chromaPoint(178, 47, 58, W, H);
    EXPECT_LT(red.x, centre.x);
    EXPECT_LT(red.y, centre.y);
    const PlotPoint blue = VectorPlot::chromaPoint(48, 59, 151, W, H);
    EXPECT_GT(blue.x, centre.x);
    // A pixel's B, G, R bytes are read in that order.
    FrameSnapshot frame = FrameSnapshot::blank(3, 3);
    frame.setPixel(1, 1, 178, 47, 58);
    EXPECT_EQ(VectorPlot::samples(frame, 2, 1, 0, W, H)[1], red);
    // Mode 2 plots h dots; the means modes of the wave viewer plot nothing here.
    EXPECT_EQ(VectorPlot::samples(frame, 2, 0, 0, W, H).size(), 3u);
    EXPECT_TRUE(VectorPlot::samples(frame, 5, 0, 0, W, H).empty());
    EXPECT_TRUE(VectorPlot::samples(frame, 6, 0, 0, W, H).empty());
}

TEST(VectorPlot, CalibrationMarksAverageTheirSquare)
{
    FrameSnapshot frame = FrameSnapshot::blank(20, 20);
    frame.fill(90, 90, 90);
    const auto grey = VectorPlot::calibrationMark(frame, 10, 10, 3, 600, 400);
    ASSERT_TRUE(grey.has_value());
    const int hw = (600 - 40 - 240) / 2, hh = (400 - 40 - 20) / 2;
    EXPECT_EQ(*grey, (PlotPoint{ 240 + hw, 20 + hh }));
    // A square outside the frame holds no pixel.
    EXPECT_FALSE(VectorPlot::calibrationMark(frame, 300, 300, 3, 600, 400).has_value());
    EXPECT_FALSE(VectorPlot::calibrationMark(frame, 5, 5, 0, 600, 400).has_value());
}

TEST(WavePlot, UniformFrameGivesFlatLinesInEveryMode)
{
    FrameSnapshot frame = FrameSnapshot::blank(10, 6);
    frame.fill(200, 100, 50);
    for (int mode = 1; mode <= 6; ++mode) {
        SCOPED_TRACE(mode);
        const auto values = WavePlot::profile(frame, mode, 3, 2);
        const std::size_t n = mode == 2 || mode == 5 ? 6 : 10;
        ASSERT_EQ(values[0].size(), n);
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_EQ(values[0][i], 50);
            EXPECT_EQ(values[1][i], 100);
            EXPECT_EQ(values[2][i], 200);
        }
    }
    // No mode chosen (another process wrote 0): w points at 200.
    for (int mode : { 0, 7, 63 }) {
        const auto values = WavePlot::profile(frame, mode, 0, 0);
        ASSERT_EQ(values[1].size(), 10u);
        EXPECT_EQ(values[1].front(), 200);
        EXPECT_EQ(values[0].back(), 200);
    }
}

TEST(WavePlot, ProfilesReadRowsFromTheTopAndFollowThePaddedStride)
{
    // Width 5: rows of 15 bytes padded to 16.
    const int w = 5, h = 3;
    FrameSnapshot frame = FrameSnapshot::blank(w, h);
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x)
            frame.setPixel(x, r, 10 * r + x, 0, 100 + 10 * r);
    // Mode 2 at column 4: top image line (stored row 2) first.
    const auto column = WavePlot::profile(frame, 2, 4, 0);
    EXPECT_EQ(column[2], (std::vector<int>{ 24, 14, 4 }));
    // Mode 1 at stored row 1.
    const auto row = WavePlot::profile(frame, 1, 0, 1);
    EXPECT_EQ(row[2], (std::vector<int>{ 10, 11, 12, 13, 14 }));
    // Mode 5: row means from the top line; mode 6: column means.
    EXPECT_EQ(WavePlot::profile(frame, 5, 0, 0)[0], (std::vector<int>{ 120, 110, 100 }));
    EXPECT_EQ(WavePlot::profile(frame, 6, 0, 0)[2], (std::vector<int>{ 10, 11, 12, 13, 14 }));
}

TEST(WavePlot, CurvePoints)
{
    const Polyline points = WavePlot::curve({ 200, 100, 50, 0 }, 460, 316);
    ASSERT_EQ(points.size(), 4u);
    // x = 40 + i * (W - 60) / n; y = (H - 40) - value * (H - 60) / 256.
    EXPECT_EQ(points[0], (PlotPoint{ 40, 276 - 200 }));
    EXPECT_EQ(points[1], (PlotPoint{ 140, 176 }));
    EXPECT_EQ(points[2], (PlotPoint{ 240, 226 }));
    EXPECT_EQ(points[3], (PlotPoint{ 340, 276 }));
}

class CalibrationFile : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& text)
    {
        const auto path = env.root() / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    zt::test::TestEnv env;
};

TEST_F(CalibrationFile, SaveThenLoadRestoresEveryPositionAndTheRecSize)
{
    CalibrationPositions saved;
    for (std::size_t i = 0; i < 7; ++i)
        saved.points[i] = { static_cast<int>(11 * i), static_cast<int>(400 - 3 * i) };
    saved.recSize = 7;
    const std::string path = (env.root() / "pos.dat").string();
    ASSERT_TRUE(SaveCalibrationPositions(path, saved));
    std::ifstream in(path);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "0 400");
    CalibrationPositions loaded;
    ASSERT_TRUE(LoadCalibrationPositions(path, loaded));
    EXPECT_EQ(loaded, saved);
}

TEST_F(CalibrationFile, ABadFileChangesNothing)
{
    const std::string cases[] = {
        "1 2\n3 4\n",                                              // short
        "1 2\n3 4\n5 6\n7 8\n9 10\n11 12\n13 14\n",                // no rec size
        "1 2\n3 4\n5 six\n7 8\n9 10\n11 12\n13 14\n5\n",           // not a number
        "1 2\n3 4\n5 6\n7 8\n9 10\n11 12\n13 14\n-3\n",            // negative rec size
        "1 2\n3 4\n5 99999999999\n7 8\n9 10\n11 12\n13 14\n5\n",   // beyond any frame
        std::string(5000, ' ') + "1 2 3 4 5 6 7 8 9 10 11 12 13 14 5", // far too long
    };
    int n = 0;
    for (const std::string& text : cases) {
        CalibrationPositions positions;
        positions.recSize = 3;
        const CalibrationPositions before = positions;
        EXPECT_FALSE(LoadCalibrationPositions(write("bad" + std::to_string(n++), text), positions)) << text;
        EXPECT_EQ(positions, before);
    }
    CalibrationPositions positions;
    EXPECT_FALSE(LoadCalibrationPositions((env.root() / "missing.dat").string(), positions));
    EXPECT_FALSE(SaveCalibrationPositions((env.root() / "no/such/folder/p.dat").string(), positions));
}

} // namespace
} // namespace lumera
