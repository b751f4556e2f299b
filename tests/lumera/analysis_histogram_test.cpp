// The histogram viewer: tables and curves of a flat frame, the area words and texts, the data
// modes, closing, and graph saves that an independent reader opens.
#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSizeGrip>
#include <QTest>

#include "ImageProc/ImgProc/area_statistics.h"
#include "lumera/analysis/histogram_dlg.h"
#include "lumera/analysis/histogram_plot.h"
#include "lumera/capture_engine.h"
#include "lumera/frame_buffers.h"
#include "lumera/lumera_exports.h"
#include "outside/rbuscore/sim_sensor.h"
#include "platform/core/file_replace.h"
#include "tests/lumera/analysis_fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/full_disk.h"
#include "tests/support/qt_app.h"
#include "tests/support/text_fit.h"

namespace lumera {
namespace {

using test::AnalysisViewerTest;
using zt::test::pumpUntil;

// The tables the pipeline builds for a W x H frame of one grey value.
HistogramTables flatGreyTables(int v)
{
    const int w = 64, h = 48;
    std::vector<std::uint8_t> image(((w * 3 + 3) & ~3) * h, static_cast<std::uint8_t>(v));
    std::vector<std::uint8_t> histogram(kHistogramBufferSize);
    imgproc::AccumulateRgb24Histograms(image.data(), histogram.data(), w, h, 0, 0, w, h);
    return ReadHistogramTables(histogram.data(), histogram.size(), false);
}

TEST(HistogramPlot, FlatGreyFrameGivesOneFullBinAndAStepCdf)
{
    for (int v : { 0, 77, 128, 255 }) {
        SCOPED_TRACE(v);
        const HistogramTables t = flatGreyTables(v);
        ASSERT_EQ(t.bins, 256);
        for (int k = 0; k < 3; ++k) {
            for (int i = 0; i < 256; ++i) {
                EXPECT_EQ(t.tables[k][i], i == v ? 1024u : 0u) << "PDF " << k << " bin " << i;
                EXPECT_EQ(t.tables[4 + k][i], i < v ? 0u : 1024u) << "CDF " << k << " bin " << i;
            }
        }
    }
}

TEST(HistogramPlot, CurvePointsFollowTheGraphSize)
{
    std::vector<std::uint32_t> table(256, 0);
    table[128] = 1024;
    table[255] = 512;
    const Polyline points = HistogramPlot::curve(table, 700, 300);
    ASSERT_EQ(points.size(), 256u);
    // x = 30 + i * (W - 60) / bins; y = (H - 40) - value * (H - 60) / 1024, truncated.
    EXPECT_EQ(points[0], (PlotPoint{ 30, 260 }));
    EXPECT_EQ(points[128], (PlotPoint{ 30 + 128 * 640 / 256, 20 }));
    EXPECT_EQ(points[255], (PlotPoint{ static_cast<int>(30 + 255 * 2.5), 140 }));
    // Raw tables have 1024 bins over the same width.
    const Polyline raw = HistogramPlot::curve(std::vector<std::uint32_t>(1024, 1024), 700, 300);
    ASSERT_EQ(raw.size(), 1024u);
    EXPECT_EQ(raw[1023].x, static_cast<int>(30 + 1023 * 0.625));
    EXPECT_EQ(raw[1023].y, 20);
}

TEST(HistogramPlot, ColoursCaptionsLabelsAndAreaTexts)
{
    struct Case {
        int k;
        bool raw;
        PlotColour colour;
    };
    const Case cases[] = { { 0, false, { 255, 0, 0 } }, { 1, false, { 0, 255, 0 } }, { 6, false, { 0, 0, 255 } },
        { 7, false, { 0, 0, 0 } }, { 0, true, { 0, 0, 255 } }, { 5, true, { 0, 200, 64 } },
        { 2, true, { 64, 200, 0 } }, { 3, true, { 255, 0, 0 } } };
    for (const Case& c : cases)
        EXPECT_EQ(HistogramPlot::curveColour(c.k, c.raw), c.colour) << c.k << " " << c.raw;
    EXPECT_STREQ(HistogramPlot::channelNames(true)[1], "Gb");
    EXPECT_STREQ(HistogramPlot::channelNames(false)[3], "Y");
    EXPECT_EQ(HistogramPlot::binLabel(8, false), 256);
    EXPECT_EQ(HistogramPlot::binLabel(8, true), 1024);
    EXPECT_EQ(HistogramPlot::areaFromText(0, 7), "Area from (x:0) (y:7)");
    EXPECT_EQ(HistogramPlot::areaToText(639, 479), "to (x:639) (y:479)");
}

TEST(HistogramPlot, ShortBufferGivesNoTables)
{
    std::vector<std::uint8_t> small(32768 + 100);
    EXPECT_EQ(ReadHistogramTables(small.data(), small.size(), true).bins, 0);
    EXPECT_EQ(ReadHistogramTables(small.data(), small.size(), false).bins, 256);
    EXPECT_EQ(ReadHistogramTables(nullptr, 0, false).bins, 0);
}

TEST(HistogramPlot, WithNoCurveCheckedOnlyTheGraticuleIsDrawn)
{
    zt::test::qtApp();
    const HistogramTables t = flatGreyTables(128);
    const QImage none = CHistogramDlg::RenderGraph(t, {}, false, 600, 300);
    const QImage graticule = CHistogramDlg::RenderGraph(HistogramTables{}, { true, true, true, true }, false, 600, 300);
    EXPECT_EQ(none, graticule);
    std::array<bool, 8> red{};
    red[0] = true;
    const QImage withRed = CHistogramDlg::RenderGraph(t, red, false, 600, 300);
    EXPECT_NE(withRed, none);
    // The peak of bin 128 is at the top of the plot box, in red.
    const int x = 30 + 128 * 540 / 256;
    EXPECT_EQ(withRed.pixel(x, 20), qRgb(255, 0, 0));
    EXPECT_EQ(none.pixel(5, 5), qRgb(255, 160, 160));
}

class HistogramViewer : public AnalysisViewerTest {
protected:
    CHistogramDlg* openHistogram()
    {
        if (!openViewer())
            return nullptr;
        if (OpenAnalyTool(2) == 0)
            return nullptr;
        return toolDialog<CHistogramDlg>(ViewerTool::HistogramViewer);
    }
    template <class W>
    W* control(QWidget* dialog, int id)
    {
        return dialog->findChild<W*>(QString::number(id));
    }
    // The area in which the client scrolls, and the client the graph spans.
    static QScrollArea* scrollingArea(QWidget* dialog)
    {
        return dialog->findChild<QScrollArea*>("scrollingClient");
    }
    static QWidget* client(QWidget* dialog)
    {
        QScrollArea* area = scrollingArea(dialog);
        return area ? area->widget() : nullptr;
    }
    // Sizes the window and waits until its client and graph are laid out for that size (the area shows
    // or hides its bars after the resize).
    static bool resized(QWidget* dialog, QSize size)
    {
        dialog->resize(size);
        QWidget* graph = dialog->findChild<QWidget*>("graph");
        return graph && pumpUntil([&] {
            const QScrollArea* area = scrollingArea(dialog);
            for (const QScrollBar* bar : { area->horizontalScrollBar(), area->verticalScrollBar() })
                if (bar->isVisible() != (bar->maximum() > 0))
                    return false;
            const QWidget* c = client(dialog);
            const QSize view = area->viewport()->size();
            return c->width() == std::max(view.width(), c->minimumSizeHint().width())
                && c->height() == std::max(view.height(), c->minimumSizeHint().height())
                && graph->geometry()
                == QRect(0, HistogramPlot::kGraphTop, c->width(), c->height() - HistogramPlot::kGraphTop);
        });
    }
};

TEST_F(HistogramViewer, FlatGreySensorFrameOnTheLiveGraph)
{
    writeSensor(outside::simreg::kPattern, 3);
    CHistogramDlg* dlg = openHistogram();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(word(vs::kHistogramSource), 1);
    EXPECT_TRUE(control<QCheckBox>(dlg, 1159)->isChecked());
    EXPECT_EQ(viewer()->analysisWindowFlags() & 4, 4);

    // The frame is grey v everywhere; the tables of the next frames show it.
    waitFrames(3);
    const std::uint8_t* display = GetZTDBuf();
    ASSERT_NE(display, nullptr);
    const int v = display[1];
    EXPECT_EQ(display[0], v);
    EXPECT_EQ(display[2], v);
    ASSERT_TRUE(pumpUntil([&] {
        const HistogramTables t = ReadHistogramTables(*viewer()->engine(), false);
        return t.bins == 256 && t.tables[0][v] == 1024 && t.tables[1][v] == 1024 && t.tables[2][v] == 1024;
    }));
    const HistogramTables t = ReadHistogramTables(*viewer()->engine(), false);
    for (int i = 0; i < 256; ++i) {
        if (i != v) {
            EXPECT_EQ(t.tables[0][i], 0u) << i;
        }
    }

    // On screen: the three curves meet at the top of the plot box over bin v; blue is drawn last. The
    // graph spans the client below y = 90: the window's own client where it has room for the controls;
    // in a window narrower than they are, the client that scrolls in it, as wide as they need.
    QWidget* shownClient = client(dlg);
    ASSERT_NE(shownClient, nullptr);
    const int controls = shownClient->minimumSizeHint().width();
    for (const QSize window : { QSize(controls + 100, 420), QSize(controls - 250, 400) }) {
        SCOPED_TRACE(std::to_string(window.width()) + "x" + std::to_string(window.height()));
        ASSERT_TRUE(resized(dlg, window));
        EXPECT_EQ(dlg->size(), window);
        const bool narrow = window.width() < controls;
        if (narrow) {
            EXPECT_EQ(shownClient->width(), controls);
            const QScrollBar* bar = scrollingArea(dlg)->horizontalScrollBar();
            EXPECT_EQ(bar->maximum(), controls - scrollingArea(dlg)->viewport()->width());
            // Its right arrow takes a click, though the size grip lies in the window's corner.
            ASSERT_NE(dlg->findChild<QSizeGrip*>(), nullptr);
            const QPoint arrow = bar->mapTo(dlg, QPoint(bar->width() - bar->height() / 2, bar->height() / 2));
            QWidget* hit = dlg->childAt(arrow);
            ASSERT_NE(hit, nullptr);
            QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(dlg, arrow));
            EXPECT_GT(bar->value(), 0) << "the click went to " << hit->metaObject()->className();
        } else {
            EXPECT_EQ(shownClient->size(), window);
        }
        EXPECT_EQ(zt::test::describe(zt::test::unreachableControls(*dlg)), "");
        const QImage shown = shownClient->grab().toImage();
        const double step = (shownClient->width() - 60) / 256.0;
        EXPECT_EQ(
            shown.pixel(static_cast<int>(30 + v * step), HistogramPlot::kGraphTop + 20), qRgb(0, 0, 255));
        EXPECT_EQ(shown.pixel(3, HistogramPlot::kGraphTop + 3), qRgb(255, 160, 160));
        // The plot box's bottom right corner: R = W - 30, B = H - 40 of the graph.
        EXPECT_EQ(shown.pixel(shownClient->width() - 30, shownClient->height() - 40), qRgb(64, 64, 64));
        EXPECT_EQ(shown.pixel(shownClient->width() - 29, shownClient->height() - 39), qRgb(255, 160, 160));
    }
}

TEST_F(HistogramViewer, FullAreaSelectsTheWholeFrameUpToItsLastPixel)
{
    CHistogramDlg* dlg = openHistogram();
    ASSERT_NE(dlg, nullptr);
    state().set(vs::kSelectionOn, 1);
    state().set(vs::kSelection + 2, 20);
    QTest::mouseClick(control<QRadioButton>(dlg, 1203), Qt::LeftButton);
    EXPECT_EQ(word(vs::kSelectionOn), 0);
    EXPECT_EQ(word(vs::kSelection), 0);
    EXPECT_EQ(word(vs::kSelection + 1), 0);
    // The frame size: the pipeline's histogram area ends before its end corner.
    EXPECT_EQ(word(vs::kSelection + 2), 640);
    EXPECT_EQ(word(vs::kSelection + 3), 480);
    // The timer shows the words.
    ASSERT_TRUE(pumpUntil([&] { return control<QLabel>(dlg, 1206)->text() == "to (x:640) (y:480)"; }));
    EXPECT_EQ(control<QLabel>(dlg, 1205)->text(), "Area from (x:0) (y:0)");
    EXPECT_TRUE(control<QRadioButton>(dlg, 1203)->isChecked());

    // Another party switching the selection on moves the radio buttons on the next tick.
    QTest::mouseClick(control<QRadioButton>(dlg, 1204), Qt::LeftButton);
    EXPECT_EQ(word(vs::kSelectionOn), 1);
    state().set(vs::kSelectionOn, 0);
    ASSERT_TRUE(pumpUntil([&] { return control<QRadioButton>(dlg, 1203)->isChecked(); }));
}

TEST_F(HistogramViewer, FullAreaCountsTheLastColumnOfAGreyRamp)
{
    writeSensor(outside::simreg::kPattern, 2);
    CHistogramDlg* dlg = openHistogram();
    ASSERT_NE(dlg, nullptr);
    state().set(vs::kSelectionOn, 1);
    QTest::mouseClick(control<QRadioButton>(dlg, 1203), Qt::LeftButton);
    waitFrames(3);

    // The ramp rises left to right: its brightest value lies in the last column only.
    const std::uint8_t* display = GetZTDBuf();
    ASSERT_NE(display, nullptr);
    const int w = word(vs::kWidth);
    ASSERT_EQ(w, 640);
    const int last = display[3 * (w - 1) + 1];
    ASSERT_GT(last, display[3 * (w - 2) + 1]);
    ASSERT_TRUE(pumpUntil([&] {
        const HistogramTables t = ReadHistogramTables(*viewer()->engine(), false);
        return t.bins == 256 && t.tables[1][last] != 0;
    })) << "bin " << last << " of the green table stays empty";
}

TEST_F(HistogramViewer, RawModeWarnsOnANonRawSensorAndSwitchesTheTables)
{
    CHistogramDlg* dlg = openHistogram();
    ASSERT_NE(dlg, nullptr);
    ASSERT_EQ(word(vs::kPixelFormat), 0);
    auto* raw = control<QRadioButton>(dlg, 1208);
    for (int click = 1; click <= 2; ++click) {
        QTest::mouseClick(raw, Qt::LeftButton);
        EXPECT_EQ(boxes->texts().size(), static_cast<std::size_t>(click));
    }
    EXPECT_EQ(boxes->texts().front(), "Sensor is not RGB Raw mode\nAnyway Tool will show using given sensor data");
    EXPECT_EQ(word(vs::kHistogramSource), 2);
    const char* rawNames[] = { "B", "Gb", "Gr", "R" };
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(control<QCheckBox>(dlg, 1080 + k)->text(), rawNames[k % 4]);

    // Stopped, the radio buttons still write the request word.
    QTest::mouseClick(control<QCheckBox>(dlg, 1159), Qt::LeftButton);
    EXPECT_EQ(word(vs::kHistogramSource), 0);
    QTest::mouseClick(control<QRadioButton>(dlg, 1207), Qt::LeftButton);
    EXPECT_EQ(word(vs::kHistogramSource), 1);
    EXPECT_EQ(control<QCheckBox>(dlg, 1083)->text(), "Y");

    // A raw sensor gets no warning.
    boxes->clear();
    state().set(vs::kPixelFormat, 1);
    QTest::mouseClick(raw, Qt::LeftButton);
    EXPECT_TRUE(boxes->texts().empty());
}

TEST_F(HistogramViewer, CloseBoxStopsThePipelinesHistogramWork)
{
    CHistogramDlg* dlg = openHistogram();
    ASSERT_NE(dlg, nullptr);
    ASSERT_EQ(word(vs::kHistogramSource), 1);
    dlg->close();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(word(vs::kHistogramSource), 0);
    EXPECT_EQ(viewer()->analysisWindowFlags() & 4, 0);
    EXPECT_FALSE(control<QCheckBox>(dlg, 1159)->isChecked());
    // It opens again.
    EXPECT_NE(OpenAnalyTool(2), 0u);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(word(vs::kHistogramSource), 1);
}

TEST_F(HistogramViewer, GraphSaveWritesABmpOfTheClientBelowSeventy)
{
    CHistogramDlg* dlg = openHistogram();
    ASSERT_NE(dlg, nullptr);
    QWidget* saveButton = dlg->findChild<QWidget*>("1079");
    const std::filesystem::path file = env.root() / "histo.bmp";
    dialogs->cancel();
    QTest::mouseClick(saveButton, Qt::LeftButton);
    EXPECT_FALSE(std::filesystem::exists(file));

    // Of the window's client where it has room for the controls, else of the client that scrolls in it.
    ASSERT_NE(client(dlg), nullptr);
    const int controls = client(dlg)->minimumSizeHint().width();
    for (const QSize window : { QSize(controls + 40, 360), QSize(controls - 200, 360) }) {
        SCOPED_TRACE(std::to_string(window.width()) + "x" + std::to_string(window.height()));
        ASSERT_TRUE(resized(dlg, window));
        std::filesystem::remove(file);
        dialogs->answer(QString::fromStdString(file.string()));
        QTest::mouseClick(saveButton, Qt::LeftButton);
        QImage saved;
        ASSERT_TRUE(saved.load(QString::fromStdString(file.string()), "BMP"));
        const QSize shown = window.width() < controls ? client(dlg)->size() : window;
        EXPECT_EQ(saved.size(), QSize(shown.width(), shown.height() - 70));
        EXPECT_EQ(saved.pixel(2, 2), qRgb(255, 160, 160));
        // The plot box frame in dark grey.
        EXPECT_EQ(saved.pixel(HistogramPlot::kLeft, HistogramPlot::kTop + 5), qRgb(64, 64, 64));
        EXPECT_EQ(saved.pixel(HistogramPlot::right(saved.width()), HistogramPlot::bottom(saved.height())),
            qRgb(64, 64, 64));
    }
}

// The graph saved over a file on a full disk: the old file stays byte for byte, a box says that the
// save failed and why, and nothing is left beside it.
TEST_F(HistogramViewer, GraphSaveOnAFullDiskKeepsTheFileItWasToReplaceAndSaysWhy)
{
    CHistogramDlg* dlg = openHistogram();
    ASSERT_NE(dlg, nullptr);
    QWidget* saveButton = dlg->findChild<QWidget*>("1079");
    const std::filesystem::path folder = env.root() / "graphs";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "histo.bmp";
    std::ofstream(file, std::ios::binary) << "the graph of yesterday";
    const auto old = zt::test::readBytes(file);
    boxes->clear();
    dialogs->answer(QString::fromStdString(file.string()));
    {
        const zt::test::FileSizeLimit full(4096);
        QTest::mouseClick(saveButton, Qt::LeftButton);
    }
    EXPECT_EQ(zt::test::readBytes(file), old);
    EXPECT_EQ(boxes->texts(), std::vector<std::string>{ platform::saveFailedText(file.string(), EFBIG) });
    EXPECT_EQ(zt::test::folderEntries(folder), std::set<std::string>{ "histo.bmp" });
}

} // namespace
} // namespace lumera
