// ImageFileViewer: the engine's image import mode: keeps the frame geometry and format while a
// BMP or JPEG picture stands in for the live frames, and restores them afterwards.
#pragma once

#include <string>

#include "lumera/analysis/image_file.h"

namespace lumera {

class AllFormatViewerDlg;

class ImageFileViewer {
public:
    explicit ImageFileViewer(AllFormatViewerDlg& viewer)
        : viewer_(viewer)
    {
    }

    // Keeps words 130, 131 and 128 and sets word 128 to 103 (no processing); from now on the engine
    // processes the imported picture (nothing while there is none) instead of live frames.
    void EnterImageFileMode();
    // Restores the kept words and the preview's size; live frames again.
    void LeaveImageFileMode();
    bool active() const { return active_; }

    // Loads the file; the picture and the frame size change only when it loads. A file that cannot
    // be opened does nothing; any other failure shows its message.
    ImageFileResult OpenImageFile(const std::string& path);
    const ImportedImage& image() const { return image_; }
    // "24->8": the picture becomes 8-bit samples of its green; nothing without a picture.
    void ConvertTo8Bit();

private:
    void handToEngine();

    AllFormatViewerDlg& viewer_;
    ImportedImage image_;
    bool active_ = false;
    int keptWidth_ = 0, keptHeight_ = 0, keptFormat_ = 0;
};

} // namespace lumera
