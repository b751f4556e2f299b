// AllFormatViewerDlg: the inter-process commands ("ZT Display", WM_USER+19), the frame path's
// requests (WM_USER+3) and the image exchange switch (WM_USER).
#include <cstdio>

#include <QRadioButton>

#include "lumera/all_format_viewer_dlg.h"
#include "lumera/captured_image_dlg.h"
#include "lumera/capture_engine.h"
#include "lumera/display_wnd.h"
#include "lumera/image_exchange.h"
#include "lumera/phone_link_file.h"
#include "lumera/pipeline_routines.h"
#include "outside/grabline/grabline.h"
#include "platform/core/clock.h"
#include "platform/core/ui_hooks.h"
#include "plinth/plinth.h"
#include "plinth/register_files.h"

namespace lumera {

namespace {
// Handles three message entry points that let other processes and the frame path drive the viewer.
// Each one first checks that an engine is present and the viewer is not closed, then picks the
// action by wParam and takes lParam as its argument. Settings are read and written through the
// engine's ViewerState words, while tools and the still capture are reached through registered
// windows and commands. A capture request sets per-request options, runs the capture command,
// restores the options and clears the pending word last.
constexpr int kCodeImageExchange = 16, kCodeExchangeClosed = 17, kCodeTool = 19, kCodeCloseTogether = 153;
} // namespace

platform::LParam AllFormatViewerDlg::OnZtDisplayMessage(platform::WParam wParam, platform::LParam lParam)
{
    if (!engine_ || closed_)
        return 0;
    const ViewerState s = engine_->state();
    switch (wParam) {
    case kCodeCloseTogether:
        // Both parameters must be 153, and the viewer must have been set to close together with
        // the others; otherwise the message is ignored.
        if (closeTogether_ && lParam == 153)
            closeViewer();
        return 0;
    case kCodeImageExchange:
        // The debug box of this code is not shown.
        return RequestImageExchange(*engine_, lParam, true);
    case kCodeExchangeClosed:
        // The white-balance dialog closed: nobody reads the region any more, and cutting it on
        // would leave a black square in every preview frame and still.
        StopImageExchange(*engine_);
        return 0;
    case kCodeTool:
        switch (lParam) {
        case 0:
            onCommand(cmd::kVectorViewer);
            break;
        case 1:
            onCommand(cmd::kWaveViewer);
            break;
        case 2:
            onCommand(cmd::kHistoViewer);
            break;
        case 3:
            if (ViewerToolWindow* window = tool(ViewerTool::LostBitCheck))
                window->show();
            break;
        case 5:
            if (preview_)
                platform::postMessage(preview_->messageHandle(), WM_COMMAND, cmd::kOptical, 0);
            break;
        case 4:
            // The function file is loaded before the window is shown. When the link file fails the
            // check or cannot be read, the handset simulator still opens, just without a newly
            // loaded file.
            if (ViewerToolWindow* handset = tool(ViewerTool::HandsetSimulator)) {
                std::string functionFile, dialogName;
                const std::string link = PhoneLinkFilePath();
                if (NWFileCheck(link, 1) && ReadPhoneLinkFile(link, functionFile, dialogName))
                    handset->loadFunctionFile(functionFile, dialogName);
                handset->show();
            }
            break;
        case 32:
            // Waits while the word is already 0, at most 100 times 10 ms, so about one second,
            // then goes on regardless. Code 33 is the counterpart that sets the word back to 1.
            for (int i = 0; i < 100 && s.get(vs::kProcessingEnabled) == 0; ++i)
                platform::sleepMs(10);
            s.set(vs::kProcessingEnabled, 0);
            GetRBUSID();
            break;
        case 33:
            s.set(vs::kProcessingEnabled, 1);
            break;
        default:
            break;
        }
        return 0;
    default:
        return 0;
    }
}

platform::LParam AllFormatViewerDlg::OnCaptureRequest(platform::WParam wParam, platform::LParam lParam)
{
    if (!engine_ || closed_)
        return 1;
    const ViewerState s = engine_->state();
    if (wParam == kRequestResolution) {
        const int format = s.get(vs::kPixelFormat);
        // The driver is switched before the resolution is marked valid, so the word does not
        // announce a size the driver has not been told about.
        ChangeDriverRes(DriverResCodeForBytes(RawSizeForResCode(format, engine_->frameWidth(), engine_->frameHeight())));
        s.set(vs::kResolutionValid, 1);
        return 1;
    }
    if (wParam != kRequestCapture)
        return 1;
    // The request is packed into lParam: bit 0 takes the capture, bits 4 to 7 are the format, bit
    // 8 allows the file dialog, bits 12 to 15 go to attachRegDump_ and bit 16 shows the result.
    // For example 0x11011 captures in format 1 without a dialog, with attachRegDump_ 1, and shows
    // the image.
    const int format = static_cast<int>((lParam & 0xF0) >> 4);
    noFileDialog_ = (lParam & 0x100) == 0;
    if (format != stillFormat_ && format >= 0 && format <= 2) {
        for (int i = 0; i < 3; ++i)
            if (auto* radio = findChild<QRadioButton*>(QString::number(1159 + i)))
                radio->setChecked(i == format);
        // Button and command ids run in step with the format, so format 2 checks button 1161 and
        // runs command 1161. Values 3 to 15 leave the present format alone.
        onCommand(1159 + format);
    }
    attachRegDump_ = static_cast<int>((lParam >> 12) & 0xF);
    if (lParam & 1) {
        // Emptied first, so that a name left by an earlier request cannot be shown below as the
        // result of this one.
        requestedCaptureName_.clear();
        if (const ViewerCommand* capture = findViewerCommand(kStillCaptureOnRequest))
            (*capture)(*this);
    }
    // Both options hold for one request; they go back to their usual values so that a capture
    // started by hand does not inherit them.
    noFileDialog_ = false;
    attachRegDump_ = 1;
    if (lParam & 0x10000) {
        if (format == 0 || format == 1) {
            ShowCapturedImage(requestedCaptureName_);
        } else {
            char text[1024];
            std::snprintf(text, sizeof text, "Tool does not display Raw format image\n[%s]",
                requestedCaptureName_.c_str());
            platform::messageBox(text);
        }
    }
    s.set(vs::kRequestPending, 0);
    return 1;
}

// Takes codes 16 and 17 as OnZtDisplayMessage does, but starts the exchange with false as the last
// argument and gives no result back.
void AllFormatViewerDlg::OnImageExchangeMessage(platform::WParam wParam, platform::LParam lParam)
{
    if (!engine_ || closed_)
        return;
    if (wParam == 16)
        RequestImageExchange(*engine_, lParam, false);
    else if (wParam == 17)
        StopImageExchange(*engine_);
}

void AllFormatViewerDlg::ShowCapturedImage(const std::string& path)
{
    if (closed_)
        return;
    // Made on first use and then kept, so the starting geometry is applied once and later images
    // reuse the same window wherever the user has moved it.
    if (!capturedViewer_) {
        capturedViewer_ = std::make_unique<CCapturedImageDlg>(this);
        capturedViewer_->setGeometry(10, 10, 800, 600);
    }
    capturedViewer_->setWindowTitle(QString::fromStdString(path));
    capturedViewer_->ShowImage(path);
    capturedViewer_->show();
}

} // namespace lumera
