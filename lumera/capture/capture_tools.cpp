// The capture commands of the viewer.
#include "lumera/capture/capture_tools.h"

#include <QAbstractButton>

#include "lumera/all_format_viewer_dlg.h"
#include "lumera/capture/capture_controller.h"
#include "lumera/viewer_tools.h"

namespace lumera {

namespace {

// Binds command numbers to member functions of the capture controller. A command looks the
// controller up when it runs, so one registration serves whichever viewer it is run for and holds
// no pointer to one. An attachment is registered beside the commands; run for a viewer, it fetches
// the controller and connects the automatic naming button.
void on(int id, void (CaptureController::*handler)())
{
    registerViewerCommand(id, [handler](AllFormatViewerDlg& viewer) { (CaptureController::of(viewer).*handler)(); });
}

} // namespace

void registerCaptureTools()
{
    registerViewerAttachment([](AllFormatViewerDlg& viewer) {
        CaptureController& controller = CaptureController::of(viewer);
        // With the controller as context object, Qt drops the connection when the controller is
        // destroyed, so the captured reference is not used after that.
        if (auto* autoNaming = viewer.findChild<QAbstractButton*>("1084"))
            QObject::connect(autoNaming, &QAbstractButton::clicked, &controller,
                [&controller] { controller.OnAutoNaming(); });
    });
    on(1081, &CaptureController::CaptureStill);
    on(kStillCaptureOnRequest, &CaptureController::CaptureRequestedStill);
    on(1294, &CaptureController::OnBrowseStillFile);
    on(1079, &CaptureController::OnAdvanceCap);
    on(1292, &CaptureController::OnCapStart);
    on(1082, &CaptureController::OnCapEnd);
    on(1291, &CaptureController::OnBrowseStreamFile);
    on(1293, &CaptureController::OnCapEndByButton);
    on(1295, &CaptureController::OnCapEndByFixedNumber);
    // Formats 0, 1 and 2 belong to commands 1159, 1160 and 1161. The format is captured by value
    // because the loop variable is gone when a command runs.
    for (int format = 0; format < 3; ++format)
        registerViewerCommand(1159 + format,
            [format](AllFormatViewerDlg& viewer) { CaptureController::of(viewer).OnStillFormat(format); });
    // "Capture - Thumb" is on the menu and does nothing.
    registerViewerCommand(32812, [](AllFormatViewerDlg&) {});
}

} // namespace lumera
