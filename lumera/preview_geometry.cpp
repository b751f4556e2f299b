// The preview's geometry, mouse mapping, selection and colour picker.
#include "lumera/preview_geometry.h"

#include <algorithm>
#include <cstdlib>

#include "ImageProc/ImgProc/colour_science.h"
#include "ImageProc/ImgProc/yuv444.h"

namespace lumera {

namespace {

// Decides which part of the frame is drawn where, and maps points between the client area and the
// frame. plan() does this for each of three modes, fitted, 100 % and other zooms, and leaves
// origin, image rectangle and view size in the shared ViewerState words. The mapping, mouse and
// scroll methods read those words back, so they follow the latest plan() and need one to have run
// for the current size. Selection and analysis point live in the same words, which is how press,
// move, release and the colour picker pass them on.
int clampInt(std::int64_t v)
{
    return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

// Shrinks to fit with the aspect ratio kept and never enlarges; sizes below 1 count as 1. The
// ratios are compared by cross-multiplying in 64 bits: 1600 x 1200 into 800 x 450 gives 720000
// against 960000, so the height becomes 450 and the width 600. The lower clamp keeps a very thin
// picture at least one pixel wide.
void fitPictureInto(int& width, int& height, int roomWidth, int roomHeight)
{
    const std::int64_t w = std::max(width, 1), h = std::max(height, 1);
    const std::int64_t roomW = std::max(roomWidth, 1), roomH = std::max(roomHeight, 1);
    if (w <= roomW && h <= roomH) {
        width = static_cast<int>(w);
        height = static_cast<int>(h);
    } else if (w * roomH >= h * roomW) {
        // The width runs out first.
        width = static_cast<int>(roomW);
        height = static_cast<int>(std::clamp<std::int64_t>((h * roomW + w / 2) / w, 1, roomH));
    } else {
        height = static_cast<int>(roomH);
        width = static_cast<int>(std::clamp<std::int64_t>((w * roomH + h / 2) / h, 1, roomW));
    }
}

// Takes the client size, the scroll position and the frame size. Set-up work is done only when
// zoom or size changed or a set-up was requested; the rectangles and the words describing them are
// renewed on each call with a valid frame size.
PreviewPlan PreviewGeometry::plan(int cw, int ch, int sx, int sy, int W, int H)
{
    PreviewPlan p;
    const ViewerState& s = s_;
    if (W <= 0 || H <= 0)
        return p;
    if (!setUpFor(W, H)) {
        // A new frame size or an explicit request selects the whole frame again, while a mere
        // change of zoom keeps the user's selection. The test has to precede openDrawing, which is
        // handed the new size.
        if (drawWidth_ != W || drawHeight_ != H || s.get(vs::kSetupRequest) == 1) {
            s.set(vs::kSelection, 0);
            s.set(vs::kSelection + 1, 0);
            s.set(vs::kSelection + 2, W - 1);
            s.set(vs::kSelection + 3, H - 1);
        }
        openDrawing(W, H);
        if (s.get(vs::kZoomPercent) < 1) {
            p.extentW = p.extentH = 32;
        } else {
            const int z = std::clamp(s.get(vs::kZoomPercent), 10, 400);
            s.set(vs::kZoomPercent, z);
            s.set(vs::kViewWidth, clampInt(std::int64_t{ W } * z / 100));
            s.set(vs::kViewHeight, clampInt(std::int64_t{ H } * z / 100));
            p.extentW = s.get(vs::kViewWidth);
            p.extentH = s.get(vs::kViewHeight);
        }
        // Read after the clamped zoom was written back, so it matches the word. With the unclamped
        // value setUpFor would fail next time and the set-up would run again.
        setupZoom_ = s.get(vs::kZoomPercent);
        s.set(vs::kSetupRequest, 0);
        p.setUp = true;
    }

    p.draw = true;
    // Fitted: the whole frame is stretched over the whole client area, the scroll position is
    // ignored, and the aspect ratio follows the window.
    if (setupZoom_ < 1) {
        displayWidth_ = cw;
        displayHeight_ = ch;
        p.srcW = W, p.srcH = H;
        p.dstW = cw, p.dstH = ch;
        s.set(vs::kFirstVisibleX, 0);
        s.set(vs::kFirstVisibleY, 0);
        s.set(vs::kShownWidth, s.get(vs::kWidth));
        s.set(vs::kShownHeight, s.get(vs::kHeight));
        s.set(vs::kImageRect, 0);
        s.set(vs::kImageRect + 1, 0);
        s.set(vs::kImageRect + 2, cw);
        s.set(vs::kImageRect + 3, ch);
    } else if (setupZoom_ == 100) {
        // A picture smaller than the window is centred, but only while unscrolled. With 1000
        // pixels for a 640 wide view the margin is 180 on each side, and the image rectangle runs
        // from 180 to 820.
        const int offX = sx == 0 && (cw - s.get(vs::kViewWidth)) / 2 > 0 ? (cw - s.get(vs::kViewWidth)) / 2 : 0;
        const int offY = sy == 0 && (ch - s.get(vs::kViewHeight)) / 2 > 0 ? (ch - s.get(vs::kViewHeight)) / 2 : 0;
        p.srcX = std::clamp(sx, 0, W), p.srcY = std::clamp(sy, 0, H);
        p.srcW = std::min(cw - offX, W - p.srcX), p.srcH = std::min(ch - offY, H - p.srcY);
        p.dstX = offX, p.dstY = offY, p.dstW = p.srcW, p.dstH = p.srcH;
        s.set(vs::kFirstVisibleX, sx);
        s.set(vs::kFirstVisibleY, sy);
        s.set(vs::kShownWidth, cw);
        s.set(vs::kShownHeight, ch);
        s.set(vs::kImageRect, offX);
        s.set(vs::kImageRect + 1, offY);
        s.set(vs::kImageRect + 2, cw - offX);
        s.set(vs::kImageRect + 3, ch - offY);
    } else {
        scrollX_ = sx;
        scrollY_ = sy;
        // The scroll position counts zoomed pixels and the source rectangle frame pixels: at 200 %
        // a scroll of 300 starts at frame column 150.
        const int z = std::max(s.get(vs::kZoomPercent), 10);
        const int srcX = clampInt(std::int64_t{ sx } * 100 / z);
        const int srcY = clampInt(std::int64_t{ sy } * 100 / z);
        // Half the unused room, kept in hundredths until the division. A 400 wide frame at 150 %
        // in 800 pixels gives (80000 - 60000) / 200 = 100, leaving 600 to draw on.
        const std::int64_t spareX = (std::int64_t{ cw } * 100 - std::int64_t{ W } * z) / 200;
        const std::int64_t spareY = (std::int64_t{ ch } * 100 - std::int64_t{ H } * z) / 200;
        const int offX = sx == 0 && spareX > 0 ? static_cast<int>(spareX) : 0;
        const int offY = sy == 0 && spareY > 0 ? static_cast<int>(spareY) : 0;
        const int dstW = cw - 2 * offX;
        const int dstH = ch - 2 * offY;
        const int srcW = clampInt(std::min<std::int64_t>(W - srcX, std::int64_t{ dstW } * 100 / z));
        const int srcH = clampInt(std::min<std::int64_t>(H - srcY, std::int64_t{ dstH } * 100 / z));
        p.srcX = srcX, p.srcY = srcY, p.srcW = srcW, p.srcH = srcH;
        p.dstX = offX, p.dstY = offY, p.dstW = dstW, p.dstH = dstH;
        s.set(vs::kFirstVisibleX, srcX);
        s.set(vs::kFirstVisibleY, srcY);
        s.set(vs::kShownWidth, srcW);
        s.set(vs::kShownHeight, srcH);
        s.set(vs::kImageRect, offX);
        s.set(vs::kImageRect + 1, offY);
        s.set(vs::kImageRect + 2, cw - offX);
        s.set(vs::kImageRect + 3, ch - offY);
    }
    // Scrolling past the picture or a tiny window can leave an empty rectangle; nothing is drawn
    // then, though the state words have been updated.
    if (p.srcW <= 0 || p.srcH <= 0 || p.dstW <= 0 || p.dstH <= 0)
        p.draw = false;
    return p;
}

bool PreviewGeometry::setUpFor(int W, int H) const
{
    return setupZoom_ == s_.get(vs::kZoomPercent) && drawWidth_ == W && drawHeight_ == H
        && s_.get(vs::kSetupRequest) != 1;
}

// Frame column to client column, the reverse of clientToFrame. kFirstVisibleX is in frame pixels,
// so other zooms scale it first: at 200 % with 150 as first column, column 200 lands at 400 - 300
// = 100, plus the left margin.
int PreviewGeometry::X(std::int64_t x) const
{
    const ViewerState& s = s_;
    if (setupZoom_ < 1)
        return clampInt(x * displayWidth_ / std::max(drawWidth_, 1));
    const std::int64_t z = s.get(vs::kZoomPercent);
    const std::int64_t origin = setupZoom_ == 100 ? s.get(vs::kFirstVisibleX) : s.get(vs::kFirstVisibleX) * z / 100;
    return clampInt(x * z / 100 - origin + s.get(vs::kImageRect));
}

int PreviewGeometry::Y(std::int64_t y) const
{
    const ViewerState& s = s_;
    if (setupZoom_ < 1)
        return clampInt(y * displayHeight_ / std::max(drawHeight_, 1));
    const std::int64_t z = s.get(vs::kZoomPercent);
    const std::int64_t origin = setupZoom_ == 100 ? s.get(vs::kFirstVisibleY) : s.get(vs::kFirstVisibleY) * z / 100;
    return clampInt(y * z / 100 - origin + s.get(vs::kImageRect + 1));
}

// Holds a column inside the frame; a width of 0 gives 0 instead of an upper bound below the lower
// one.
int PreviewGeometry::clampX(std::int64_t v) const
{
    return static_cast<int>(std::clamp<std::int64_t>(v, 0, std::max(s_.get(vs::kWidth) - 1, 0)));
}

int PreviewGeometry::clampY(std::int64_t v) const
{
    return static_cast<int>(std::clamp<std::int64_t>(v, 0, std::max(s_.get(vs::kHeight) - 1, 0)));
}

// Client point to frame pixel, using the same mode and words as X and Y. A point on the margin or
// outside the picture ends up on the nearest edge pixel, so callers always get a usable position.
void PreviewGeometry::clientToFrame(int px, int py, int& mx, int& my) const
{
    const ViewerState& s = s_;
    std::int64_t x, y;
    if (setupZoom_ == 100) {
        x = std::int64_t{ s.get(vs::kFirstVisibleX) } - s.get(vs::kImageRect) + px;
        y = std::int64_t{ s.get(vs::kFirstVisibleY) } - s.get(vs::kImageRect + 1) + py;
    } else if (setupZoom_ < 1) {
        x = std::int64_t{ px } * drawWidth_ / std::max(displayWidth_, 1);
        y = std::int64_t{ py } * drawHeight_ / std::max(displayHeight_, 1);
    } else {
        const std::int64_t z = std::max(s.get(vs::kZoomPercent), 10);
        x = (s.get(vs::kFirstVisibleX) * z / 100 - s.get(vs::kImageRect) + px) * 100 / z;
        y = (s.get(vs::kFirstVisibleY) * z / 100 - s.get(vs::kImageRect + 1) + py) * 100 / z;
    }
    mx = clampX(x);
    my = clampY(y);
}

void PreviewGeometry::positionToWords(int px, int py, int& mx, int& my) const
{
    clientToFrame(px, py, mx, my);
    s_.set(vs::kMouseX, mx);
    s_.set(vs::kMouseY, my);
}

// Starts one of two drags: 1 draws a new selection from this point, 2 moves the existing one.
// Which of them depends on kSelectionInside, which move() set for the last pointer position.
MouseResult PreviewGeometry::press(int px, int py)
{
    const ViewerState& s = s_;
    MouseResult r;
    int mx, my;
    positionToWords(px, py, mx, my);
    s.set(vs::kPointX, mx);
    // The row is stored counted from the bottom, since pickColour uses it directly as a row of the
    // display buffer: with a height of 480, mouse row 10 becomes 469.
    s.set(vs::kPointY, s.get(vs::kHeight) - 1 - my);
    if (s.get(vs::kSelectionOn) != 1) {
        s.set(vs::kSelectionDrag, 0);
    } else if (s.get(vs::kSelectionInside) != 1) {
        s.set(vs::kSelectionDrag, 1);
        s.set(vs::kSelection, mx);
        s.set(vs::kSelection + 2, mx);
        s.set(vs::kSelection + 1, my);
        s.set(vs::kSelection + 3, my);
    } else {
        r.cursor = PreviewCursor::GrabbingHand;
        s.set(vs::kSelectionDrag, 2);
    }
    if (s.get(vs::kAnalysisLineOn) == 0)
        s.set(vs::kPointFollowsMouse, 1);
    return r;
}

// Updates the analysis point, then the selection, and last whether the pointer is inside it, so
// the cursor and the next press go by the new rectangle.
MouseResult PreviewGeometry::move(int px, int py)
{
    const ViewerState& s = s_;
    MouseResult r;
    int mx, my;
    positionToWords(px, py, mx, my);
    if (!zoomFixed_ && s.get(vs::kPointFollowsMouse) == 1) {
        s.set(vs::kPointX, mx);
        s.set(vs::kPointY, s.get(vs::kHeight) - 1 - my);
    }
    if (s.get(vs::kSelectionOn) != 1)
        return r;
    const int drag = s.get(vs::kSelectionDrag);
    if (drag == 1) {
        // Moving right of the left edge sets the right edge, otherwise the left edge follows: a
        // drag from 100 to 80 selects 80..100.
        if (mx > s.get(vs::kSelection))
            s.set(vs::kSelection + 2, mx);
        else
            s.set(vs::kSelection, mx);
        if (my > s.get(vs::kSelection + 1))
            s.set(vs::kSelection + 3, my);
        else
            s.set(vs::kSelection + 1, my);
    } else if (drag == 2) {
        // The selection is centred on the pointer with its size taken from the current corners:
        // 100..200 moved to 300 becomes 250..350. Each corner is then held inside the frame.
        const std::int64_t hx = std::abs(std::int64_t{ s.get(vs::kSelection + 2) } - s.get(vs::kSelection)) / 2;
        const std::int64_t hy = std::abs(std::int64_t{ s.get(vs::kSelection + 3) } - s.get(vs::kSelection + 1)) / 2;
        s.set(vs::kSelection, clampX(mx - hx));
        s.set(vs::kSelection + 1, clampY(my - hy));
        s.set(vs::kSelection + 2, clampX(mx + hx));
        s.set(vs::kSelection + 3, clampY(my + hy));
    }
    // All four corners are read before any is written, otherwise the second half of an exchange
    // would see an already replaced value.
    const int x0 = s.get(vs::kSelection), y0 = s.get(vs::kSelection + 1);
    const int x1 = s.get(vs::kSelection + 2), y1 = s.get(vs::kSelection + 3);
    s.set(vs::kSelection + 2, std::max(x1, x0));
    s.set(vs::kSelection + 3, std::max(y1, y0));
    s.set(vs::kSelection, std::min(x0, x1));
    s.set(vs::kSelection + 1, std::min(y0, y1));

    s.set(vs::kSelectionInside, 0);
    const std::int64_t left = s.get(vs::kSelection), top = s.get(vs::kSelection + 1);
    const std::int64_t right = s.get(vs::kSelection + 2), bottom = s.get(vs::kSelection + 3);
    // Only a selection under half the frame in both directions can be grabbed; in a 640 wide frame
    // it must span less than 320. A press in a larger one, such as the initial full frame, starts
    // a new selection instead. The border itself is not inside.
    if (std::abs(right - left) < s.get(vs::kWidth) / 2 && std::abs(bottom - top) < s.get(vs::kHeight) / 2
        && mx > left && mx < right && my > top && my < bottom) {
        s.set(vs::kSelectionInside, 1);
        r.cursor = drag == 2 ? PreviewCursor::GrabbingHand : PreviewCursor::OpenHand;
    }
    return r;
}

MouseResult PreviewGeometry::release()
{
    const ViewerState& s = s_;
    MouseResult r;
    const int drag = s.get(vs::kSelectionDrag);
    // The host is told only when a drag ends, so the drag word must be read before it is cleared.
    r.notifyHost = drag == 1 || drag == 2;
    s.set(vs::kSelectionDrag, 0);
    if (!zoomFixed_)
        s.set(vs::kPointFollowsMouse, 0);
    return r;
}

// While fixed, move() leaves the analysis point alone and release() keeps the follow word. Ending
// the fixed state clears it, so the point does not jump after the mouse without a new press.
void PreviewGeometry::toggleZoomFixed()
{
    zoomFixed_ = !zoomFixed_;
    if (!zoomFixed_)
        s_.set(vs::kPointFollowsMouse, 0);
}

void PreviewGeometry::pickColour(const std::uint8_t* display, std::size_t bytes, int W, int H) const
{
    const ViewerState& s = s_;
    const int c = s.get(vs::kPointX);
    const int r = s.get(vs::kPointY);
    // The point comes from words anyone may write: only a pixel of the frame is read.
    if (!display || c < 0 || r < 0 || c >= W || r >= H)
        return;
    const std::size_t pad = static_cast<std::size_t>((4 - (W * 3) % 4) % 4);
    // Rows are padded to a multiple of 4. At W = 5 the padding is 1, so column 1 of row 2 is at
    // (10 + 1) * 3 + 2 = 35, which is 2 * 16 + 3.
    const std::size_t at = (static_cast<std::size_t>(W) * r + c) * 3 + static_cast<std::size_t>(r) * pad;
    if (at + 3 > bytes)
        return;
    const int B = display[at], G = display[at + 1], R = display[at + 2];
    // Only the words of the chosen colour space are written; the other two sets keep their earlier
    // values, and an unknown mode changes nothing.
    switch (s.get(vs::kPickerMode)) {
    case 0:
        s.set(vs::kPickedRgb, R);
        s.set(vs::kPickedRgb + 1, G);
        s.set(vs::kPickedRgb + 2, B);
        break;
    case 1: {
        int y, u, v;
        imgproc::RgbToYuvPixelRefs(R, G, B, y, u, v);
        s.set(vs::kPickedYuv, y);
        s.set(vs::kPickedYuv + 1, u);
        s.set(vs::kPickedYuv + 2, v);
        break;
    }
    case 2: {
        int l, a, b;
        imgproc::RgbToLabPixel(R, G, B, &l, &a, &b);
        s.set(vs::kPickedLab, l);
        s.set(vs::kPickedLab + 1, a);
        s.set(vs::kPickedLab + 2, b);
        break;
    }
    default:
        break;
    }
}

// Pulls the position back so the client area ends at the picture's edge: with a 1280 wide view and
// 800 pixels of room, 600 becomes 480. The sum is formed in 64 bits so a large x cannot overflow.
void PreviewGeometry::limitScroll(int& x, int& y, int cw, int ch) const
{
    if (std::int64_t{ x } + cw > s_.get(vs::kViewWidth))
        x = s_.get(vs::kViewWidth) - cw;
    if (std::int64_t{ y } + ch > s_.get(vs::kViewHeight))
        y = s_.get(vs::kViewHeight) - ch;
}

// The furthest scroll position in each direction. A fitted picture has nothing to scroll, and an
// extent smaller than the client area gives 0.
ScrollRange PreviewGeometry::scrollRange(int extentW, int extentH, int cw, int ch) const
{
    if (setupZoom_ < 1)
        return {};
    return { std::max(0, extentW - cw), std::max(0, extentH - ch) };
}

} // namespace lumera
