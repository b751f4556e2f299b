// The analysis windows opened from the preview's menu one after another, the way a user opens them:
// each one, and each one opened before it, draws its whole face.
#include <QImage>
#include <QWidget>

#include "lumera/analysis/histogram_plot.h"
#include "lumera/analysis/vector_plot.h"
#include "lumera/analysis/wave_plot.h"
#include "lumera/display_wnd.h"
#include "lumera/viewer_tools.h"
#include "platform/qt/message_window.h"
#include "tests/lumera/analysis_fixture.h"
#include "tests/support/window_face.h"

namespace lumera {
namespace {

using namespace std::chrono_literals;
using test::AnalysisViewerTest;
using zt::test::pumpFor;
using zt::test::looksBlank;

TEST(AnalysisWindowFace, BlankAndBlackPicturesAreTold)
{
    QImage black(40, 20, QImage::Format_RGB32);
    black.fill(Qt::black);
    EXPECT_TRUE(looksBlank(black));
    QImage bare(40, 20, QImage::Format_RGB32);
    bare.fill(qRgb(239, 239, 239));
    EXPECT_TRUE(looksBlank(bare));
    QImage drawn = bare;
    for (int x = 0; x < 40; ++x)
        drawn.setPixel(x, 10, qRgb(20, 20, 20));
    EXPECT_FALSE(looksBlank(drawn));
}

class AnalysisWindowsDrawn : public AnalysisViewerTest {};

TEST_F(AnalysisWindowsDrawn, EachWindowOpenedFromThePreviewMenuDrawsItsFace)
{
    ASSERT_NE(openViewer(), nullptr);
    CDisplayWnd* preview = viewer()->previewFrame();
    ASSERT_NE(preview, nullptr);
    struct Step {
        int command;
        ViewerTool tool;
        const char* name;
        // Where the window paints for itself (its graph), beside what its controls draw.
        QPoint graphTopLeft;
    };
    // The order in which the faces were once seen black.
    const Step steps[] = {
        { cmd::kVectorViewer, ViewerTool::VectorViewer, "vector viewer", { VectorPlot::kGraphLeft, 0 } },
        { cmd::kWaveViewer, ViewerTool::WaveViewer, "wave viewer", { WavePlot::kGraphLeft, 0 } },
        { cmd::kHistoViewer, ViewerTool::HistogramViewer, "histogram viewer", { 0, HistogramPlot::kGraphTop } },
        { cmd::kLostBit, ViewerTool::LostBitCheck, "lost-bit check", { 0, 0 } },
    };
    std::vector<const Step*> opened;
    for (const Step& step : steps) {
        platform::sendMessage(preview->messageHandle(), WM_COMMAND, static_cast<platform::WParam>(step.command), 0);
        // The live preview keeps running while the window comes up; its graphs follow the frames.
        waitFrames(2);
        pumpFor(100ms);
        opened.push_back(&step);
        for (const Step* shown : opened) {
            SCOPED_TRACE(std::string(shown->name) + " after opening the " + step.name);
            ViewerToolWindow* tool = viewer()->tool(shown->tool);
            ASSERT_NE(tool, nullptr);
            QWidget* window = tool->widget();
            ASSERT_TRUE(window->isVisible());
            const QImage face = window->grab().toImage();
            EXPECT_FALSE(looksBlank(face));
            EXPECT_FALSE(looksBlank(face.copy(QRect(shown->graphTopLeft, face.rect().bottomRight()))));
        }
    }
}

} // namespace
} // namespace lumera
