// The viewer on the simulated sensor with the analysis tools registered: opens it from the export,
// finds its tool windows and waits for its frames.
#pragma once

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "lumera/all_format_viewer_dlg.h"
#include "lumera/viewer_state.h"
#include "tests/support/file_dialog_recorder.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/test_env.h"
#include "tests/support/wait.h"

namespace lumera::test {

class AnalysisViewerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the viewer (640 x 480 YUV from the sensor) and waits for its first processed frames and
    // for the preview's layout of them; nullptr when either never came.
    AllFormatViewerDlg* openViewer();
    AllFormatViewerDlg* viewer() const;
    ViewerState state() const;
    int word(int n) const { return state().get(n); }
    // Writes a register of the simulated sensor.
    void writeSensor(int reg, int value);
    // Waits until the display frame holds `frames` more processed frames.
    void waitFrames(int frames);
    // Waits until the preview has laid out the engine's current frame size: that first layout
    // resets the selection words, so a test sets them only after it.
    void waitPreviewLayout();
    // Stops frame processing and waits until the pipeline is idle.
    void pauseFrames();

    template <class Dialog>
    Dialog* toolDialog(ViewerTool tool) const
    {
        ViewerToolWindow* window = viewer() ? viewer()->tool(tool) : nullptr;
        return window ? dynamic_cast<Dialog*>(window->widget()) : nullptr;
    }

    zt::test::TestEnv env;
    // Made after the application, whose set-up installs the real message box and file dialog.
    std::unique_ptr<zt::test::MessageBoxRecorder> boxes;
    std::unique_ptr<zt::test::FileDialogRecorder> dialogs;
    std::filesystem::path previous, base;
};

} // namespace lumera::test
