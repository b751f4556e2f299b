// The vector and wave viewers on the simulated sensor: the analysis line words, position scrolls,
// the live graphs of a flat and a colour-bar frame, closing, positions files and graph saves.
#include <cerrno>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include "lumera/analysis/analysis_line.h"
#include "lumera/analysis/frame_snapshot.h"
#include "lumera/analysis/line_mode_controls.h"
#include "lumera/analysis/vector_plot.h"
#include "lumera/analysis/vector_viewer_dlg.h"
#include "lumera/analysis/wave_plot.h"
#include "lumera/analysis/wave_viewer_dlg.h"
#include "lumera/capture_engine.h"
#include "lumera/lumera_exports.h"
#include "outside/rbuscore/sim_sensor.h"
#include "platform/core/file_replace.h"
#include "tests/lumera/analysis_fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/full_disk.h"
#include "tests/support/qt_app.h"

namespace lumera {
namespace {

using namespace std::chrono_literals;
using test::AnalysisViewerTest;
using zt::test::pumpFor;
using zt::test::pumpUntil;

// An empty snapshot leaves only the graticule even with all three channels checked, so it serves
// as the reference picture for a filled frame with no channel checked. The filled frame is one
// flat colour, so each channel becomes a level line that can be tested at a single column.
TEST(WaveGraph, WithNoChannelCheckedOnlyTheGraticuleIsDrawn)
{
    zt::test::qtApp();
    FrameSnapshot frame = FrameSnapshot::blank(16, 8);
    frame.fill(200, 100, 50);
    const QImage none = CWaveViewerDlg::RenderGraph(frame, 1, 0, 0, {}, 500, 300);
    const QImage empty = CWaveViewerDlg::RenderGraph(FrameSnapshot{}, 1, 0, 0, { true, true, true }, 500, 300);
    EXPECT_EQ(none, empty);
    const QImage all = CWaveViewerDlg::RenderGraph(frame, 1, 0, 0, { true, true, true }, 500, 300);
    // Value v at y = (H - 40) - v * (H - 60) / 256, truncated: 200 -> 72.5, 100 -> 166.25, 50 -> 213.125.
    EXPECT_EQ(all.pixel(100, 72), qRgb(255, 0, 0));
    EXPECT_EQ(all.pixel(100, 166), qRgb(0, 255, 0));
    EXPECT_EQ(all.pixel(100, 213), qRgb(0, 0, 255));
    // The corner lies above all three lines, so it still shows the plain background.
    EXPECT_EQ(all.pixel(2, 2), qRgb(255, 255, 160));
}

// An empty snapshot gives the graticule alone, and modes 5 and 6 must match it pixel for pixel
// although their frame holds a colour.
TEST(VectorGraph, WaveOnlyModesShowOnlyTheGraticule)
{
    zt::test::qtApp();
    FrameSnapshot frame = FrameSnapshot::blank(16, 8);
    frame.fill(178, 47, 58);
    const QImage graticule = CVectorViewerDlg::RenderGraph(FrameSnapshot{}, 1, 0, 0, 500, 300);
    EXPECT_EQ(CVectorViewerDlg::RenderGraph(frame, 5, 0, 0, 500, 300), graticule);
    EXPECT_EQ(CVectorViewerDlg::RenderGraph(frame, 6, 0, 0, 500, 300), graticule);
    // The same frame in mode 1 must differ, which proves that the empty graphs above come from the
    // mode and not from the frame.
    const QImage red = CVectorViewerDlg::RenderGraph(frame, 1, 0, 0, 500, 300);
    EXPECT_NE(red, graticule);
    // The dot (white inside a black outline) sits on the red target.
    const PlotPoint at = VectorPlot::chromaPoint(178, 47, 58, 500, 300);
    EXPECT_EQ(red.pixel(at.x, at.y), qRgb(255, 255, 255));
    // Without a frame the same pixel is the target's own red, so the white one can only come from
    // the dot.
    EXPECT_EQ(graticule.pixel(at.x, at.y), qRgb(255, 0, 0));
}

// Adds to the viewer fixture a way to reach dialog controls by number and to step their scroll
// bars as a user's click on an arrow would.
class LineViewers : public AnalysisViewerTest {
protected:
    // Controls carry their decimal id as Qt object name. findChild gives null when no child has
    // both that name and the type W, and callers use the result unchecked, so id and type must
    // match the dialog.
    template <class W>
    static W* control(QWidget* dialog, int id)
    {
        return dialog->findChild<W*>(QString::number(id));
    }
    // The subtracting step of the bar raises the number shown beside it, as 478 becoming 479 in
    // the scroll test shows. Id 1089 is the position bar and 1269 the rec size bar.
    static void lineUp(QWidget* dialog, int id = 1089)
    {
        control<QScrollBar>(dialog, id)->triggerAction(QAbstractSlider::SliderSingleStepSub);
    }
    // The adding step lowers the number, the reverse of lineUp.
    static void lineDown(QWidget* dialog, int id = 1089)
    {
        control<QScrollBar>(dialog, id)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    }
};

// The dialog exists, hidden, as soon as the viewer is open. OpenAnalyTool shows it and sets its
// bits, and closing must clear the same bits again.
TEST_F(LineViewers, VectorViewerOpensWithItsLineAndStopsOnClose)
{
    ASSERT_NE(openViewer(), nullptr);
    auto* dlg = toolDialog<CVectorViewerDlg>(ViewerTool::VectorViewer);
    ASSERT_NE(dlg, nullptr);
    EXPECT_FALSE(dlg->isVisible());
    // Half the display height when the viewer made it: the engine's start size.
    EXPECT_EQ(control<QLineEdit>(dlg, 1074)->text(), QString::number(kStartFrameHeight / 2));
    EXPECT_EQ(control<QLineEdit>(dlg, 1237)->text(), "10");
    EXPECT_EQ(word(vs::kAnalysisLineShape), 1);

    EXPECT_NE(OpenAnalyTool(1), 0u);
    EXPECT_TRUE(dlg->isVisible());
    // The vector viewer uses bit value 2 in the line word but bit value 1 in the window flags. The
    // wave viewer has them the other way round, so the two masks must not be swapped.
    EXPECT_EQ(word(vs::kAnalysisLineOn) & 2, 2);
    EXPECT_EQ(viewer()->analysisWindowFlags() & 1, 1);
    EXPECT_TRUE(control<QCheckBox>(dlg, 1270)->isChecked());

    dlg->close();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(word(vs::kAnalysisLineOn) & 2, 0);
    EXPECT_EQ(viewer()->analysisWindowFlags() & 1, 0);
    EXPECT_FALSE(control<QCheckBox>(dlg, 1270)->isChecked());
}

TEST_F(LineViewers, AStoredDiagonalModeShowsInTheListWhileTheLineBecomesHorizontal)
{
    ASSERT_NE(openViewer(), nullptr);
    state().set(vs::kAnalysisLineShape, 3);
    // The viewer's own dialog was made before the word changed, so a second one is created here to
    // read the stored 3 in Create.
    CVectorViewerDlg dlg(*viewer());
    dlg.Create();
    EXPECT_EQ(control<QComboBox>(&dlg, 1164)->currentText(), "Diagonal(TL<->BR)");
    // Create puts the word back to 1 although the list keeps showing the diagonal entry, so list
    // and word differ until a mode is chosen.
    EXPECT_EQ(word(vs::kAnalysisLineShape), 1);
}

TEST_F(LineViewers, PositionScrollsStopAtTheFrameEdges)
{
    ASSERT_NE(openViewer(), nullptr);
    auto* dlg = toolDialog<CVectorViewerDlg>(ViewerTool::VectorViewer);
    ASSERT_NE(dlg, nullptr);
    auto* edit = control<QLineEdit>(dlg, 1074);
    // Mode 1: the stored row, 0 .. h - 1.
    edit->setText("1");
    // The first step goes from 1 to 0 and the second must stay there, in the text as well as in
    // the shared word.
    lineDown(dlg);
    lineDown(dlg);
    EXPECT_EQ(edit->text(), "0");
    EXPECT_EQ(word(vs::kPointY), 0);
    edit->setText("478");
    // The frame has 480 rows: 478 goes to 479, and the second step stays on the last row.
    lineUp(dlg);
    lineUp(dlg);
    EXPECT_EQ(edit->text(), "479");
    EXPECT_EQ(word(vs::kPointY), 479);

    // Vertical: the column, 0 .. w - 1, shown from word 193 when the mode changes.
    state().set(vs::kPointX, 5000);
    auto* list = control<QComboBox>(dlg, 1164);
    list->setCurrentIndex(1);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the test has
    // to send it by hand. List index 1 stands for mode 2.
    emit list->activated(1);
    EXPECT_EQ(word(vs::kAnalysisLineShape), 2);
    // The stored 5000 is beyond the 640 columns, so the last column is shown.
    EXPECT_EQ(edit->text(), "639");
    lineUp(dlg);
    EXPECT_EQ(word(vs::kPointX), 639);
    lineDown(dlg);
    EXPECT_EQ(word(vs::kPointX), 638);

    // Rec size never goes below 0.
    auto* rec = control<QLineEdit>(dlg, 1237);
    rec->setText("1");
    // 1 goes to 0 and stays at 0. The step up afterwards gives 1, so no negative value was kept
    // behind the text.
    lineDown(dlg, 1269);
    lineDown(dlg, 1269);
    EXPECT_EQ(rec->text(), "0");
    lineUp(dlg, 1269);
    EXPECT_EQ(rec->text(), "1");

    // The wave viewer moves the same words.
    auto* wave = toolDialog<CWaveViewerDlg>(ViewerTool::WaveViewer);
    ASSERT_NE(wave, nullptr);
    auto* waveList = control<QComboBox>(wave, 1164);
    waveList->setCurrentIndex(4);
    emit waveList->activated(4);
    EXPECT_EQ(word(vs::kAnalysisLineShape), 5);
    // The vector viewer left column 638 in the word. One step in the wave viewer gives 639, so it
    // starts from the shared word and not from a position of its own.
    lineUp(wave);
    EXPECT_EQ(word(vs::kPointX), 639);
}

TEST_F(LineViewers, VectorGraphOfTheColourBarsHitsTheirChroma)
{
    writeSensor(outside::simreg::kPattern, 1);
    ASSERT_NE(openViewer(), nullptr);
    waitFrames(2);
    ASSERT_NE(OpenAnalyTool(1), 0u);
    auto* dlg = toolDialog<CVectorViewerDlg>(ViewerTool::VectorViewer);
    // Frames must stand still here, because the graph is drawn first and the snapshot it is
    // compared with is taken later.
    pauseFrames();
    dlg->resize(760, 460);
    dlg->RedrawGraph();
    pumpFor(50ms);
    const QImage shown = dlg->grab().toImage();
    const FrameSnapshot frame = TakeDisplaySnapshot(*viewer()->engine());
    ASSERT_FALSE(frame.empty());
    // The graph starts at kGraphLeft and takes the rest of the width, so points are computed for
    // that smaller area and shifted right when the grab is read.
    const int W = dlg->width() - VectorPlot::kGraphLeft, H = dlg->height();
    // Every bar of the row (one pixel per bar) has a dot at its chroma.
    const int row = word(vs::kPointY);
    int checked = 0;
    for (int bar = 0; bar < 8; ++bar) {
        // Eight bars of 80 pixels fill the 640 columns, and 40 more reaches the middle of a bar:
        // 40 for the first, 600 for the last.
        const std::uint8_t* p = frame.pixel(bar * 80 + 40, row);
        // Frame bytes lie in the order B, G, R while chromaPoint takes R, G, B, hence the reversed
        // indexes.
        const PlotPoint at = VectorPlot::chromaPoint(p[2], p[1], p[0], W, H);
        EXPECT_EQ(shown.pixel(VectorPlot::kGraphLeft + at.x, at.y), qRgb(255, 255, 255)) << bar;
        ++checked;
    }
    EXPECT_EQ(checked, 8);
    // Away from every dot: the background.
    EXPECT_EQ(shown.pixel(VectorPlot::kGraphLeft + 3, 3), qRgb(78, 180, 78));
}

TEST_F(LineViewers, WaveOfAFlatGreyFrameIsFlatInEveryMode)
{
    writeSensor(outside::simreg::kPattern, 3);
    ASSERT_NE(openViewer(), nullptr);
    waitFrames(3);
    ASSERT_NE(OpenAnalyTool(0), 0u);
    auto* dlg = toolDialog<CWaveViewerDlg>(ViewerTool::WaveViewer);
    ASSERT_NE(dlg, nullptr);
    // Bit value 1 in the line word and 2 in the window flags, the mirror of the vector viewer's
    // pair.
    EXPECT_EQ(word(vs::kAnalysisLineOn) & 1, 1);
    EXPECT_EQ(viewer()->analysisWindowFlags() & 2, 2);
    pauseFrames();
    const FrameSnapshot frame = TakeDisplaySnapshot(*viewer()->engine());
    // In a flat grey frame one byte of one pixel gives the level of the whole picture.
    const int v = frame.pixel(0, 0)[1];
    dlg->resize(700, 400);
    const int W = dlg->width() - WavePlot::kGraphLeft, H = dlg->height();
    auto* list = control<QComboBox>(dlg, 1164);
    for (int index = 0; index < 6; ++index) {
        SCOPED_TRACE(index);
        list->setCurrentIndex(index);
        emit list->activated(index);
        // List index 0 to 5 becomes mode 1 to 6. The profile is checked on its own first, so a
        // failure tells wrong values from wrong drawing.
        const auto values = WavePlot::profile(frame, index + 1, word(vs::kPointX), word(vs::kPointY));
        for (const auto& channel : values)
            EXPECT_EQ(std::count(channel.begin(), channel.end(), v), static_cast<long>(channel.size()));
        const QImage shown = dlg->grab().toImage();
        // Same scale and truncation as the graph. With H = 400 and v = 128 this is 360 - 128 *
        // 1.328125 = 190.
        const int y = TruncateToInt((H - 40) - v * ((H - 60) / 256.0));
        // R is drawn last over G and B.
        EXPECT_EQ(shown.pixel(WavePlot::kGraphLeft + 200, y), qRgb(255, 0, 0));
    }
    // Another process writing word 202 = 0: flat lines at 200.
    state().set(vs::kAnalysisLineShape, 0);
    // No list entry is chosen after the word changes, so the repaint made by the grab has to pick
    // up the 0. With H = 400 the line lies at 360 - 265.625, cut to 94.
    const QImage shown = dlg->grab().toImage();
    EXPECT_EQ(shown.pixel(WavePlot::kGraphLeft + 200, TruncateToInt((H - 40) - 200 * ((H - 60) / 256.0))),
        qRgb(255, 0, 0));
    (void)W;

    dlg->close();
    EXPECT_EQ(word(vs::kAnalysisLineOn) & 1, 0);
    EXPECT_EQ(viewer()->analysisWindowFlags() & 2, 0);
}

TEST_F(LineViewers, PositionsSaveAndLoadThroughTheirDialogs)
{
    ASSERT_NE(openViewer(), nullptr);
    auto* dlg = toolDialog<CVectorViewerDlg>(ViewerTool::VectorViewer);
    ASSERT_NE(dlg, nullptr);
    const std::string path = (env.root() / "positions.dat").string();
    control<QLineEdit>(dlg, 1237)->setText("17");
    // The answer must be queued before the click, because the file dialog is asked while the click
    // is being handled.
    dialogs->answer(QString::fromStdString(path));
    QTest::mouseClick(control<QWidget>(dlg, 1243), Qt::LeftButton);
    ASSERT_EQ(dialogs->requests().size(), 1u);
    EXPECT_EQ(dialogs->requests()[0].mode, platform::FileDialogMode::Save);
    EXPECT_EQ(dialogs->requests()[0].filter, "ALL Files(*.*) | *.*; |DAT Files(*.DAT) | *.DAT; ||");
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file holds seven points, one "x y" pair to a line, then the rec size. The 17 was only
    // typed into the edit, so saving takes it from there.
    EXPECT_EQ(text, "50 250\n150 250\n250 250\n350 250\n450 250\n550 250\n300 450\n17\n");

    // Load restores a file's values; a broken file and a cancelled dialog change nothing.
    std::ofstream(path) << "1 2\n3 4\n5 6\n7 8\n9 10\n11 12\n13 14\n4\n";
    dialogs->answer(QString::fromStdString(path));
    QTest::mouseClick(control<QWidget>(dlg, 1245), Qt::LeftButton);
    // Index 6 is the last of the seven points, so the whole list was read.
    EXPECT_EQ(dlg->positions().points[6], (PlotPoint{ 13, 14 }));
    EXPECT_EQ(control<QLineEdit>(dlg, 1237)->text(), "4");
    // One point instead of seven and no rec size: the load must fail without replacing the values
    // already held.
    std::ofstream(path) << "1 2\n";
    dialogs->answer(QString::fromStdString(path));
    QTest::mouseClick(control<QWidget>(dlg, 1245), Qt::LeftButton);
    dialogs->cancel();
    QTest::mouseClick(control<QWidget>(dlg, 1245), Qt::LeftButton);
    EXPECT_EQ(dlg->positions().points[6], (PlotPoint{ 13, 14 }));
    EXPECT_EQ(control<QLineEdit>(dlg, 1237)->text(), "4");
}

// The positions saved over a file on a full disk: the file stays byte for byte and a box says why.
TEST_F(LineViewers, PositionsSaveOnAFullDiskKeepsTheFileAndSaysWhy)
{
    ASSERT_NE(openViewer(), nullptr);
    auto* dlg = toolDialog<CVectorViewerDlg>(ViewerTool::VectorViewer);
    ASSERT_NE(dlg, nullptr);
    const std::filesystem::path folder = env.root() / "positions";
    // The save gets a folder of its own, so that the listing at the end shows anything it leaves
    // behind.
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / "positions.dat";
    std::ofstream(path, std::ios::binary) << "1 2\n3 4\n5 6\n7 8\n9 10\n11 12\n13 14\n4\n";
    const auto old = zt::test::readBytes(path);
    boxes->clear();
    dialogs->answer(QString::fromStdString(path.string()));
    {
        // With a limit of 0 bytes no write can succeed, and the error is EFBIG, the one the
        // expected box text is built from. The limit lasts for this block only.
        const zt::test::FileSizeLimit full(0);
        QTest::mouseClick(control<QWidget>(dlg, 1243), Qt::LeftButton);
    }
    EXPECT_EQ(zt::test::readBytes(path), old);
    EXPECT_EQ(boxes->texts(), std::vector<std::string>{ platform::saveFailedText(path.string(), EFBIG) });
    // No half-written helper file may remain beside the old one.
    EXPECT_EQ(zt::test::folderEntries(folder), std::set<std::string>{ "positions.dat" });
}

TEST_F(LineViewers, GraphSavesReopenAsBmp)
{
    ASSERT_NE(openViewer(), nullptr);
    auto* vector = toolDialog<CVectorViewerDlg>(ViewerTool::VectorViewer);
    auto* wave = toolDialog<CWaveViewerDlg>(ViewerTool::WaveViewer);
    ASSERT_TRUE(vector && wave);
    // Here left is the width of the strip with the controls, which is not part of the saved
    // picture.
    struct Case {
        QWidget* dlg;
        int button, left;
        QRgb background;
    };
    const Case cases[] = { { vector, 1246, VectorPlot::kGraphLeft, qRgb(78, 180, 78) },
        { wave, 1079, WavePlot::kGraphLeft, qRgb(255, 255, 160) } };
    int n = 0;
    for (const Case& c : cases) {
        c.dlg->resize(640, 380);
        const auto file = env.root() / ("graph" + std::to_string(n++) + ".bmp");
        dialogs->answer(QString::fromStdString(file.string()));
        QTest::mouseClick(control<QWidget>(c.dlg, c.button), Qt::LeftButton);
        QImage saved;
        ASSERT_TRUE(saved.load(QString::fromStdString(file.string()), "BMP"));
        // The bitmap has the size of the graph area alone: the dialog's width less the control
        // strip, at full height.
        EXPECT_EQ(saved.size(), QSize(c.dlg->width() - c.left, c.dlg->height()));
        EXPECT_EQ(saved.pixel(2, 2), c.background);
    }
}

} // namespace
} // namespace lumera
