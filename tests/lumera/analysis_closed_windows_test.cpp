// The analysis windows behind OpenAnalyTool: the viewer keeps one of each and shows it again on the
// next call; a closed one runs no timer and asks the engine for nothing.
#include <gtest/gtest.h>

#include <QWidget>

#include "lumera/all_format_viewer_dlg.h"
#include "lumera/lumera_exports.h"
#include "lumera/viewer_state.h"
#include "platform/core/messages.h"
#include "platform/qt/message_window.h"
#include "tests/lumera/analysis_fixture.h"

namespace lumera {
namespace {

using test::AnalysisViewerTest;
using zt::test::pumpUntil;

struct ToolCase {
    const char* name;
    int tool; // OpenAnalyTool's number
    ViewerTool window;
    // The viewer state word the window turns on for the engine while it runs (0 for none) and its bits.
    int word, bits;
    bool timed; // whether it redraws on a timer while shown
};

void PrintTo(const ToolCase& c, std::ostream* os)
{
    *os << c.name;
}

const ToolCase kTools[] = {
    { "WaveViewer", 0, ViewerTool::WaveViewer, vs::kAnalysisLineOn, 1, true },
    { "VectorViewer", 1, ViewerTool::VectorViewer, vs::kAnalysisLineOn, 2, true },
    { "HistogramViewer", 2, ViewerTool::HistogramViewer, vs::kHistogramSource, -1, true },
    { "OpticalAnalysis", 3, ViewerTool::OpticalAnalysis, 0, 0, true },
    { "LostBitCheck", 4, ViewerTool::LostBitCheck, 0, 0, false },
};

class ClosedAnalysisWindow : public AnalysisViewerTest, public ::testing::WithParamInterface<ToolCase> { };

TEST_P(ClosedAnalysisWindow, IsReusedAndDoesNoWork)
{
    const ToolCase& c = GetParam();
    ASSERT_NE(openViewer(), nullptr);
    const platform::WindowHandle first = OpenAnalyTool(c.tool);
    ASSERT_NE(first, 0u);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        const platform::WindowHandle handle = i ? OpenAnalyTool(c.tool) : first;
        ASSERT_EQ(handle, first) << "the viewer's one window of the tool";
        QWidget* window = platform::widgetFromHandle(handle);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window, viewer()->tool(c.window)->widget());
        // Some windows are shown through a posted command.
        ASSERT_TRUE(pumpUntil([&] { return window->isVisible(); }));
        const auto* timers = dynamic_cast<platform::MessageWindow*>(window);
        EXPECT_EQ(timers->runningWindowTimers() > 0, c.timed);
        if (c.word) {
            EXPECT_NE(word(c.word) & c.bits, 0);
        }
        window->close();
        ASSERT_FALSE(window->isVisible());
        EXPECT_EQ(timers->runningWindowTimers(), 0u);
        if (c.word) {
            EXPECT_EQ(word(c.word) & c.bits, 0) << "the engine works for no closed window";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Analysis, ClosedAnalysisWindow, ::testing::ValuesIn(kTools),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace lumera
