// The optical analysis: the settling of the smoothed box, offsets in percent, band colours, the auto
// threshold and its slider, an empty box, and the window on the simulated sensor.
#include <filesystem>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include "lumera/analysis/frame_snapshot.h"
#include "lumera/analysis/optical_analysis.h"
#include "lumera/analysis/optical_analysis_dlg.h"
#include "lumera/capture_engine.h"
#include "lumera/lumera_exports.h"
#include "outside/rbuscore/sim_sensor.h"
#include "tests/lumera/analysis_fixture.h"

namespace lumera {
namespace {

using test::AnalysisViewerTest;
using zt::test::pumpUntil;

// A dark 640 x 480 frame whose G reaches 200 over columns 100..300 and image lines 50..250.
FrameSnapshot brightRegionFrame()
{
    // G is the channel the analysis measures. Rows are stored bottom line first, so image line y
    // goes to row 479 - y, and both loop ends are inclusive to make the expected box exactly
    // 100..300 by 50..250.
    FrameSnapshot frame = FrameSnapshot::blank(640, 480);
    frame.fill(10, 10, 10);
    for (int y = 50; y <= 250; ++y)
        for (int x = 100; x <= 300; ++x)
            frame.setPixel(x, 479 - y, 30, 200, 30);
    return frame;
}

TEST(OpticalAnalysis, SmoothedBoxSettlesFourShortFromBelow)
{
    const FrameSnapshot frame = brightRegionFrame();
    OpticalAnalysis a(640, 480);
    // With the automatic level off the threshold stays at 150, between the background's 10 and the
    // region's 200.
    a.autoFlag = false;
    a.threshold = 150;
    EXPECT_EQ(a.smoothed, (OpticalBox{ 320, 320, 240, 240 }));
    a.levelMap(frame, 64, 48, nullptr);
    // The box is left, right, top, bottom in frame pixels counted from the top image line,
    // although the map is only 64 x 48.
    EXPECT_EQ(a.current, (OpticalBox{ 100, 300, 50, 250 }));
    // 20 % of the way, truncated.
    EXPECT_EQ(a.smoothed, (OpticalBox{ 276, 316, 202, 242 }));
    // Truncation makes the end point depend on the direction. From above an edge reaches its
    // target: 101 toward 100 gives 100.8, cut to 100. From below it sticks once a fifth of the gap
    // is under one: 246 toward 250 gives 246.8, cut to 246 again.
    for (int tick = 0; tick < 100; ++tick)
        a.levelMap(frame, 64, 48, nullptr);
    EXPECT_EQ(a.smoothed, (OpticalBox{ 100, 300, 50, 246 }));
    // The centre comes from the smoothed box, one past its midpoint: (100 + 300) / 2 + 1 = 201 and
    // (50 + 246) / 2 + 1 = 149.
    EXPECT_EQ(a.centreX, 201);
    EXPECT_EQ(a.centreY, 149);
    EXPECT_EQ(a.centreText(), "Center x: 201  y: 149");
    EXPECT_EQ(a.horizontalText(640), "Horizontally  : -37% ");
    EXPECT_EQ(a.verticalText(480), "Vertically    : -37% ");
}

TEST(OpticalAnalysis, OffsetsInPercentTruncateTowardZero)
{
    struct Case {
        int centre, size, percent;
    };
    // The offset is measured from the middle in units of half the size: (149 - 240) * 100 / 240 =
    // -37.9, cut to -37. A size of 1 has an integer half of 0, and the expected answer there is 0.
    const Case cases[] = { { 320, 640, 0 }, { 480, 640, 50 }, { 201, 640, -37 }, { 240, 480, 0 }, { 149, 480, -37 },
        { 0, 640, -100 }, { 7, 1, 0 } };
    for (const Case& c : cases)
        EXPECT_EQ(OpticalAnalysis::offsetPercent(c.centre, c.size), c.percent) << c.centre << " " << c.size;
}

TEST(OpticalAnalysis, BandColoursAndTheThresholdBand)
{
    struct Case {
        int v, threshold;
        PlotColour colour;
    };
    // Within 9 of the threshold the red marking wins over the level's own band. Outside it the
    // bands are 14 levels wide, down from 167; the lowest colour takes everything from 54 to 0.
    const Case cases[] = {
        { 91, 100, { 255, 40, 40 } },   // threshold - 9
        { 109, 100, { 255, 40, 40 } },  // threshold + 9
        { 90, 100, { 63, 167, 137 } },  // threshold - 10: its band 83..96
        { 110, 100, { 71, 178, 199 } }, // threshold + 10: band 97..110
        { 255, 0, { 253, 217, 234 } },
        { 167, 0, { 253, 217, 234 } },
        { 166, 0, { 249, 181, 246 } },
        { 55, 200, { 63, 97, 53 } },
        { 54, 200, { 66, 67, 43 } },
        { 0, 200, { 66, 67, 43 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(OpticalAnalysis::bandColour(c.v, c.threshold), c.colour) << c.v << " " << c.threshold;
    // Each legend entry lies 14 levels below the one before: 167 - 9 * 14 = 41.
    EXPECT_EQ(OpticalAnalysis::legendLevel(0), 167);
    EXPECT_EQ(OpticalAnalysis::legendLevel(9), 41);
    EXPECT_STREQ(OpticalAnalysis::legendText(0), "   ~166");
    EXPECT_STREQ(OpticalAnalysis::legendText(9), "54~  ");
}

TEST(OpticalAnalysis, AutoLevelSliderAndThreshold)
{
    // The slider runs against the level, and both conversions truncate: (255 - 144) * 100 / 255 =
    // 43.5 gives 43, and (100 - 56) * 255 / 100 = 112.2 gives 112. A round trip may therefore miss
    // the starting value.
    EXPECT_EQ(OpticalAnalysis::sliderForLevel(0), 100);
    EXPECT_EQ(OpticalAnalysis::sliderForLevel(255), 0);
    EXPECT_EQ(OpticalAnalysis::sliderForLevel(144), 43);
    EXPECT_EQ(OpticalAnalysis::thresholdForSlider(0), 255);
    EXPECT_EQ(OpticalAnalysis::thresholdForSlider(100), 0);
    EXPECT_EQ(OpticalAnalysis::thresholdForSlider(56), 112);

    // Most frequent level of the map, the lowest winning a tie; counts cover every map pixel.
    FrameSnapshot frame = FrameSnapshot::blank(8, 8);
    frame.fill(0, 37, 0);
    // One stored row of 90 against seven of 37 gives the counts 8 and 56, as an 8 x 8 map takes
    // each frame pixel once.
    for (int x = 0; x < 8; ++x)
        frame.setPixel(x, 0, 0, 90, 0);
    OpticalAnalysis a(8, 8);
    std::vector<PlotColour> map;
    a.levelMap(frame, 8, 8, &map);
    EXPECT_EQ(a.autoLevel, 37);
    EXPECT_EQ(a.counts[37], 56u);
    EXPECT_EQ(a.counts[90], 8u);
    ASSERT_EQ(map.size(), 64u);
    // Map row 0 is the top image line; stored row 0 is the bottom one.
    EXPECT_EQ(map[0], OpticalAnalysis::bandColour(37, 0));
    // The colours still use threshold 0, although this call has just found level 37: a found level
    // takes effect from the next call.
    EXPECT_EQ(map[63], OpticalAnalysis::bandColour(90, 0));
    // Rows 1 to 3 join row 0, so 90 and 37 now hold 32 pixels each.
    for (int x = 0; x < 8; ++x)
        for (int r = 1; r < 4; ++r)
            frame.setPixel(x, r, 0, 90, 0);
    a.levelMap(frame, 8, 8, nullptr);
    EXPECT_EQ(a.autoLevel, 37); // 32 against 32
    // With the flag off the level is frozen: a frame filled with 90 leaves it at 37.
    a.autoFlag = false;
    frame.fill(0, 90, 0);
    a.levelMap(frame, 8, 8, nullptr);
    EXPECT_EQ(a.autoLevel, 37);
}

TEST(OpticalAnalysis, NothingAboveTheThresholdPullsTowardTheMiddle)
{
    FrameSnapshot frame = FrameSnapshot::blank(640, 480);
    OpticalAnalysis a(640, 480);
    a.autoFlag = false;
    a.threshold = 255;
    a.smoothed = { 100, 300, 50, 246 };
    a.levelMap(frame, 64, 48, nullptr);
    // With no pixel found, the edges keep their inverted search starts, left and top at the frame
    // size and right and bottom at 0. Smoothing still moves toward them: 100 + 540 / 5 = 208, 300
    // - 300 / 5 = 240, and 246 - 49.2 is cut to 196.
    EXPECT_EQ(a.current, (OpticalBox{ 640, 0, 480, 0 }));
    EXPECT_EQ(a.smoothed, (OpticalBox{ 208, 240, 136, 196 }));
    // The box lines lie on the map's edges.
    EXPECT_EQ(a.toMap(640, 480), (PlotPoint{ 64, 48 }));
    EXPECT_EQ(a.toMap(0, 0), (PlotPoint{ 0, 0 }));
}

TEST(OpticalAnalysis, AMapLargerThanTheFrameRepeatsItsPixels)
{
    FrameSnapshot frame = FrameSnapshot::blank(2, 2);
    frame.fill(0, 255, 0);
    OpticalAnalysis a(2, 2);
    std::vector<PlotColour> map;
    a.levelMap(frame, 300, 200, &map);
    EXPECT_EQ(map.size(), 60000u);
    // Counts are per map pixel, 300 * 200, not per frame pixel, while the box stays in frame
    // coordinates.
    EXPECT_EQ(a.counts[255], 60000u);
    EXPECT_EQ(a.current, (OpticalBox{ 0, 1, 0, 1 }));
}

class OpticalWindow : public AnalysisViewerTest {
protected:
    COpticalAnalysisDlg* open()
    {
        if (!openViewer() || OpenAnalyTool(3) == 0)
            return nullptr;
        auto* dlg = toolDialog<COpticalAnalysisDlg>(ViewerTool::OpticalAnalysis);
        // The viewer shows it through the preview's menu command, posted.
        if (!dlg || !pumpUntil([&] { return dlg->isVisible(); }))
            return nullptr;
        return dlg;
    }
};

TEST_F(OpticalWindow, OpensRunningAndAutoThresholdFollowsTheFlatFrame)
{
    writeSensor(outside::simreg::kPattern, 3);
    COpticalAnalysisDlg* dlg = open();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(viewer()->analysisWindowFlags() & 8, 8);
    EXPECT_TRUE(dlg->findChild<QCheckBox*>("1080")->isChecked());
    EXPECT_TRUE(dlg->findChild<QCheckBox*>("1081")->isChecked());
    auto* slider = dlg->findChild<QSlider*>("1180");
    auto* edit = dlg->findChild<QLineEdit*>("1073");
    EXPECT_EQ(slider->value(), 56);
    EXPECT_EQ(edit->text().toUpper(), "90");
    // Frames stop so that the snapshot and the dialog's later ticks read the same picture; v is
    // its G value.
    pauseFrames();
    const int v = TakeDisplaySnapshot(*viewer()->engine()).pixel(0, 0)[1];
    // Two ticks: the first finds the level, the second uses it.
    ASSERT_TRUE(pumpUntil([&] { return dlg->graph()->analysis().threshold == v; }));
    EXPECT_EQ(slider->value(), OpticalAnalysis::sliderForLevel(v));
    EXPECT_EQ(edit->text().toUpper(), QString::number(v, 16).toUpper());
    // The whole frame reaches the threshold.
    EXPECT_EQ(dlg->graph()->analysis().current, (OpticalBox{ 0, 639, 0, 479 }));

    // The slider sets the threshold once the automatic one is off.
    QTest::mouseClick(dlg->findChild<QCheckBox*>("1081"), Qt::LeftButton);
    slider->setValue(0);
    EXPECT_EQ(dlg->graph()->analysis().threshold, 255);
    EXPECT_EQ(edit->text().toUpper(), "FF");
    slider->setValue(100);
    EXPECT_EQ(dlg->graph()->analysis().threshold, 0);

    dlg->close();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(viewer()->analysisWindowFlags() & 8, 0);
    EXPECT_FALSE(dlg->findChild<QCheckBox*>("1080")->isChecked());
}

TEST_F(OpticalWindow, EachGraphSaveMovesTheSmoothingOnAndReopens)
{
    COpticalAnalysisDlg* dlg = open();
    ASSERT_NE(dlg, nullptr);
    QTest::mouseClick(dlg->findChild<QCheckBox*>("1080"), Qt::LeftButton); // stop the timer
    // Each drawing advances the smoothing, so both the timer and the frames must be still before
    // steps can be counted.
    pauseFrames();
    // A drawing shows (and publishes) the centre found by the drawing before it.
    const OpticalAnalysis before = dlg->graph()->analysis();
    dlg->graph()->Redraw();
    EXPECT_EQ(word(kOpticalCentreXWord), before.centreX);
    EXPECT_EQ(word(kOpticalCentreYWord), before.centreY);
    const FrameSnapshot frame = TakeDisplaySnapshot(*viewer()->engine());
    // A copy is advanced in place of the graph, one levelMap call for each of the two saves below.
    // The map size must equal the graph's own, since it decides which pixels are counted and so
    // the automatic threshold.
    OpticalAnalysis expected = dlg->graph()->analysis();
    const int mw = 2 * dlg->graph()->width() / 3, mh = 2 * dlg->graph()->height() / 3;
    expected.levelMap(frame, mw, mh, nullptr);
    expected.levelMap(frame, mw, mh, nullptr);
    QWidget* save = dlg->findChild<QWidget*>("1079");
    const auto first = env.root() / "optical1.bmp", second = env.root() / "optical2.bmp";
    // The file name is queued before the click, because the save asks for it while the click is
    // being handled.
    dialogs->answer(QString::fromStdString(first.string()));
    QTest::mouseClick(save, Qt::LeftButton);
    dialogs->answer(QString::fromStdString(second.string()));
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(dlg->graph()->analysis().smoothed, expected.smoothed);
    QImage saved;
    ASSERT_TRUE(saved.load(QString::fromStdString(second.string()), "BMP"));
    EXPECT_EQ(saved.size(), dlg->graph()->size());
    // The legend background and the results panel.
    EXPECT_EQ(saved.pixel(saved.width() - 3, 3), qRgb(20, 20, 60));
    EXPECT_EQ(saved.pixel(3, saved.height() - 3), qRgb(40, 40, 40));
    // A cancelled dialog moves nothing.
    dialogs->cancel();
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(dlg->graph()->analysis().smoothed, expected.smoothed);
}

} // namespace
} // namespace lumera
