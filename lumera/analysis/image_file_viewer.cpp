// ImageFileViewer: the engine's image import mode.
#include "lumera/analysis/image_file_viewer.h"

#include "lumera/all_format_viewer_dlg.h"
#include "lumera/capture_engine.h"
#include "lumera/display_wnd.h"
#include "platform/core/ui_hooks.h"

namespace lumera {

// Swaps the engine between live frames and a picture loaded from a file. Entering stores the
// current size and format words, opening a file overwrites the size words with the picture's, and
// leaving writes the stored values back, so entering has to come before opening and leaving after
// both. The picture itself stays in image_ across these switches, and handToEngine passes it on
// after each change.
void ImageFileViewer::EnterImageFileMode()
{
    const ViewerState s = viewer_.engine()->state();
    keptWidth_ = s.get(vs::kWidth);
    keptHeight_ = s.get(vs::kHeight);
    keptFormat_ = s.get(vs::kPixelFormat);
    s.set(vs::kPixelFormat, 103);
    active_ = true;
    handToEngine();
}

void ImageFileViewer::LeaveImageFileMode()
{
    CaptureEngine& engine = *viewer_.engine();
    const ViewerState s = engine.state();
    active_ = false;
    engine.setImageImport(false, {});
    s.set(vs::kWidth, keptWidth_);
    s.set(vs::kHeight, keptHeight_);
    s.set(vs::kPixelFormat, keptFormat_);
    if (CDisplayWnd* preview = viewer_.previewFrame())
        preview->OpenDrawing(engine.frameWidth(), engine.frameHeight());
}

ImageFileResult ImageFileViewer::OpenImageFile(const std::string& path)
{
    CaptureEngine& engine = *viewer_.engine();
    std::size_t capacity = 0;
    {
        // The lock covers only the capacity query; reading and decoding the file run without it.
        const auto lock = engine.buffers().lockForReading();
        capacity = engine.buffers().capacity();
    }
    const ImageFileResult result = LoadImageFile(path, capacity, image_);
    if (result != ImageFileResult::Loaded) {
        if (const std::string message = ImageFileMessage(result); !message.empty())
            platform::messageBox(message);
        return result;
    }
    const ViewerState s = engine.state();
    s.set(vs::kWidth, image_.width);
    s.set(vs::kHeight, image_.height);
    handToEngine();
    if (CDisplayWnd* preview = viewer_.previewFrame())
        preview->OpenDrawing(image_.width, image_.height);
    return result;
}

void ImageFileViewer::ConvertTo8Bit()
{
    if (image_.empty())
        return;
    ImageGreenTo8Bit(image_);
    handToEngine();
}

void ImageFileViewer::handToEngine()
{
    // Outside import mode the picture is only kept here; EnterImageFileMode sets active_ before
    // calling this, so a picture loaded earlier is handed over then.
    if (active_)
        viewer_.engine()->setImageImport(true, image_.pixels);
}

} // namespace lumera
