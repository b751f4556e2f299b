// What the preview view computes: the zoom set-up, where the frame lands in the client area, the
// overlay positions, the mouse mapping, the selection and the colour picker. All results are also
// ViewerState words, which the pipeline and the analysis viewers read.
#pragma once

#include <cstdint>

#include "lumera/viewer_state.h"

namespace lumera {

// Where to draw: the source rectangle of the frame (rows counted from the top) into the
// destination rectangle of the client area.
struct PreviewPlan {
    bool draw = false;
    int srcX = 0, srcY = 0, srcW = 0, srcH = 0;
    int dstX = 0, dstY = 0, dstW = 0, dstH = 0;
    // The set-up was redone: new scroll extent, and the client area is painted afresh.
    bool setUp = false;
    int extentW = 32, extentH = 32;
};

struct ScrollRange {
    int x = 0, y = 0;
};

// The client size a preview of `width` x `height` takes where the screen leaves `roomWidth` x
// `roomHeight` for it: the same size where it fits, else scaled down as a whole, so that a fitted
// picture keeps its aspect; at least a pixel on each side.
void fitPictureInto(int& width, int& height, int roomWidth, int roomHeight);

enum class PreviewCursor { Arrow, OpenHand, GrabbingHand };

struct MouseResult {
    PreviewCursor cursor = PreviewCursor::Arrow;
    bool notifyHost = false; // HostNotification 256
};

class PreviewGeometry {
public:
    explicit PreviewGeometry(ViewerState state = {})
        : s_(state)
    {
    }
    void setState(ViewerState state) { s_ = state; }

    // `OpenDrawing`: the frame size the drawing is set up for.
    void openDrawing(int width, int height)
    {
        drawWidth_ = width;
        drawHeight_ = height;
    }
    void setDisplaySize(int width, int height)
    {
        displayWidth_ = width;
        displayHeight_ = height;
    }
    // Steps 3 and 4 of a draw, for a client area cw x ch scrolled to (sx, sy) and the engine's
    // current frame W x H.
    PreviewPlan plan(int cw, int ch, int sx, int sy, int frameWidth, int frameHeight);
    // Whether the drawing is set up for a frame of this size at the zoom the words ask for: until it
    // is, the next plan redoes the set-up, which also resets the selection on a new frame size.
    bool setUpFor(int frameWidth, int frameHeight) const;

    // Frame column and row (from the top) to client coordinates. In fit mode they scale as the
    // picture does, so the overlays lie on the picture.
    int X(std::int64_t x) const;
    int Y(std::int64_t y) const;

    // Client point to frame position (words 270/271).
    void clientToFrame(int px, int py, int& mx, int& my) const;
    MouseResult press(int px, int py);
    MouseResult move(int px, int py);
    MouseResult release();
    // Samples the display buffer at the analysis point into words 2321..2329.
    void pickColour(const std::uint8_t* display, std::size_t bytes, int frameWidth, int frameHeight) const;
    // The top-left scroll position for `SetPreviewPos`, limited by words 146/147 and the client size.
    void limitScroll(int& x, int& y, int cw, int ch) const;
    // How far a client area cw x ch scrolls over the scroll extent: a fitted picture fills the client
    // area whatever its extent says, so nothing scrolls (no scroll bar that moves nothing); at 100 % or
    // zoomed, up to the extent's far edges.
    ScrollRange scrollRange(int extentW, int extentH, int cw, int ch) const;

    bool zoomFixed() const { return zoomFixed_; }
    void toggleZoomFixed();
    void setNativeSize(bool on) { nativeSize_ = on; }
    bool nativeSize() const { return nativeSize_; }
    int setupZoom() const { return setupZoom_; }
    int drawWidth() const { return drawWidth_; }
    int drawHeight() const { return drawHeight_; }
    int displayWidth() const { return displayWidth_; }
    int displayHeight() const { return displayHeight_; }

private:
    int clampX(std::int64_t v) const;
    int clampY(std::int64_t v) const;
    void positionToWords(int px, int py, int& mx, int& my) const;

    ViewerState s_;
    bool zoomFixed_ = false;
    bool nativeSize_ = false;
    int setupZoom_ = -1000;
    int scrollX_ = 0, scrollY_ = 0;
    int displayWidth_ = 0, displayHeight_ = 0;
    int drawWidth_ = 0, drawHeight_ = 0;
};

} // namespace lumera
