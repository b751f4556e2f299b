// The viewer on the simulated sensor with the analysis tools registered.
#include "tests/lumera/analysis_fixture.h"

#include <fstream>

#include <QApplication>

#include "lumera/analysis/analysis_tools.h"
#include "lumera/capture_engine.h"
#include "lumera/display_wnd.h"
#include "lumera/lumera_exports.h"
#include "lumera/nd_view.h"
#include "outside/rbuscore/sim_sensor.h"
#include "platform/core/messages.h"
#include "platform/qt/message_window.h"
#include "plinth/plinth.h"
#include "tests/lumera/frames_settled.h"
#include "tests/support/qt_app.h"

namespace lumera::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using zt::test::pumpFor;
using zt::test::pumpUntil;

// Leaves the process working inside a temporary folder that holds Init/CFG/ZTFW.bin, so relative
// paths resolve there while a test runs.
void AnalysisViewerTest::SetUp()
{
    zt::test::qtApp();
    boxes = std::make_unique<zt::test::MessageBoxRecorder>();
    dialogs = std::make_unique<zt::test::FileDialogRecorder>();
    registerAnalysisTools();
    // The working directory belongs to the whole process, so it is kept here for TearDown to put
    // back; otherwise the next test would start in this one's folder.
    previous = fs::current_path();
    base = env.root() / "base";
    fs::create_directories(base / "Init/CFG");
    std::ofstream(base / "Init/CFG/ZTFW.bin") << "99 640 480\n98 0 0\n";
    fs::current_path(base);
}

void AnalysisViewerTest::TearDown()
{
    // The viewer is closed first and gets 50 ms of events to wind down, before the deferred
    // deletions run and the registry is cleared.
    CloseAllFormat();
    pumpFor(50ms);
    // The viewer and its tool windows (with their threads) go before the test's environment does.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    clearViewerRegistry();
    fs::current_path(previous);
}

AllFormatViewerDlg* AnalysisViewerTest::openViewer()
{
    if (ZTAllFormatView(0, 0, "NULL", "NULL", "NULL", "NULL", "main.txt") == 0)
        return nullptr;
    if (!viewer())
        return nullptr;
    waitFrames(2);
    waitPreviewLayout();
    // A failed ASSERT in the two waits only returns from the wait itself, so the failure is picked
    // up here and becomes nullptr for the caller.
    return HasFatalFailure() ? nullptr : viewer();
}

AllFormatViewerDlg* AnalysisViewerTest::viewer() const
{
    // The cast gives nullptr for a null widget as well as for one of another type.
    return dynamic_cast<AllFormatViewerDlg*>(platform::widgetFromHandle(GetpZViewCtrl()));
}

ViewerState AnalysisViewerTest::state() const
{
    return viewer() && viewer()->engine() ? viewer()->engine()->state() : ViewerState();
}

void AnalysisViewerTest::writeSensor(int reg, int value)
{
    ASSERT_EQ(WriteRBUSMP(outside::SimSensor::SensorId, reg, value, 0xFFFF), 1);
}

void AnalysisViewerTest::waitFrames(int frames)
{
    // The target is relative to the count at the call: at 10, waiting for 3 frames ends at 13 or
    // above.
    const int target = word(vs::kProcessedFrames) + frames;
    ASSERT_TRUE(pumpUntil([&] { return word(vs::kProcessedFrames) >= target; }));
}

void AnalysisViewerTest::waitPreviewLayout()
{
    AllFormatViewerDlg* dlg = viewer();
    CaptureEngine* engine = dlg ? dlg->engine() : nullptr;
    CDisplayWnd* preview = dlg ? dlg->previewFrame() : nullptr;
    ASSERT_TRUE(engine && preview) << "the viewer closed";
    PreviewGeometry& geometry = preview->view()->geometry();
    // The engine's size is read again on each poll, so a size change during the wait is followed.
    ASSERT_TRUE(pumpUntil([&] { return geometry.setUpFor(engine->frameWidth(), engine->frameHeight()); }))
        << "the preview never laid out its " << engine->frameWidth() << " x " << engine->frameHeight() << " frame";
}

void AnalysisViewerTest::pauseFrames()
{
    platform::sendMessage(GetpZViewCtrl(), kMsgDisplayCommand, 19, 32);
    ASSERT_TRUE(pumpUntil([&] { return framesSettled(state()); }));
    // Events run for another 100 ms after the state first looks settled, so that messages still
    // queued are handled before the test goes on.
    pumpFor(100ms);
}

} // namespace lumera::test
