// CNDView: drawing the display frame and its overlays, and the mouse.
#include "lumera/nd_view.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include "lumera/capture_engine.h"
#include "lumera/pipeline_routines.h"
#include "platform/core/messages.h"

namespace lumera {

namespace {

// One B, G, R pixel as the 0xFFRRGGBB word the picture holds.
std::uint32_t pixelWord(const std::uint8_t* p)
{
    return 0xFF000000u | std::uint32_t{ p[2] } << 16 | std::uint32_t{ p[1] } << 8 | p[0];
}

// The clones' resolver runs while the program is loaded, before a ThreadSanitizer runtime is up, and
// its instrumented entry crashes there: a thread-sanitized build keeps the one default function.
#if defined(__SANITIZE_THREAD__)
#define ZT_ROW_CLONES
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZT_ROW_CLONES
#endif
#endif
#ifndef ZT_ROW_CLONES
#define ZT_ROW_CLONES [[gnu::target_clones("default", "ssse3")]]
#endif

// One row at 100 %: B, G, R bytes to 0xFFRRGGBB words. Four pixels at a time through a byte shuffle
// (one instruction where the processor has it); 16 bytes are read for 12, so the last pixels of the
// row take the plain loop.
ZT_ROW_CLONES void convertRow(const std::uint8_t* src, std::uint32_t* dst, int w)
{
    using Bytes = std::uint8_t __attribute__((vector_size(16)));
    using Words = std::uint32_t __attribute__((vector_size(16)));
    int x = 0;
    // A 16-byte load touches five whole pixels and one byte of a sixth, hence the 6. With w = 8
    // the first pass converts pixels 0 to 3, then 4 + 6 > 8 ends the loop and the plain one does 4
    // to 7.
    for (; x + 6 <= w; x += 4, src += 12) {
        Bytes in;
        // Pixel rows have no 16-byte alignment to rely on, so the vector is loaded and stored with
        // memcpy.
        std::memcpy(&in, src, sizeof in);
        // Each group of three bytes becomes four by repeating its red byte as a filler in the top
        // place; the OR below overwrites that filler with 0xFF.
        const Bytes spread =
            __builtin_shufflevector(in, in, 0, 1, 2, 2, 3, 4, 5, 5, 6, 7, 8, 8, 9, 10, 11, 11);
        const Words out = reinterpret_cast<Words>(spread) | 0xFF000000u;
        std::memcpy(dst + x, &out, sizeof out);
    }
    for (; x < w; ++x, src += 3)
        dst[x] = pixelWord(src);
}

// Converts the bottom-up B, G, R frame into a top-down picture, nearest pixel: source pixel
// (srcX + x * srcW / out width, srcY + y * srcH / out height) for each picture pixel, so a fitted
// frame is scaled here, once, at the size it is drawn.
void convertRows(const std::uint8_t* bits, std::size_t stride, int frameHeight, int srcX, int srcY, int srcW,
                 int srcH, QImage& out, std::vector<std::uint32_t>& columns)
{
    const int w = out.width(), h = out.height();
    // Only the widths are compared: rows are mapped one by one below in either case, so a picture
    // of equal width may still be scaled in height.
    const bool oneToOne = w == srcW;
    if (!oneToOne) {
        // The byte offset of each picture column is worked out once and reused for every row. With
        // srcX = 0, srcW = 1280 and w = 640, column 10 reads source pixel 20, which is offset 60.
        // The vector belongs to the caller, so its storage survives between paints.
        columns.resize(static_cast<std::size_t>(w));
        for (int x = 0; x < w; ++x)
            columns[static_cast<std::size_t>(x)] =
                3u * static_cast<std::uint32_t>(srcX + static_cast<std::int64_t>(x) * srcW / w);
    }
    for (int y = 0; y < h; ++y) {
        // The product is formed in 64 bits so that a large zoom cannot overflow int before the
        // division.
        const int row = srcY + static_cast<int>(static_cast<std::int64_t>(y) * srcH / h);
        const std::uint8_t* line = bits + stride * static_cast<std::size_t>(frameHeight - 1 - row);
        auto* dst = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        if (oneToOne) {
            convertRow(line + 3 * srcX, dst, w);
            continue;
        }
        for (int x = 0; x < w; ++x)
            dst[x] = pixelWord(line + columns[static_cast<std::size_t>(x)]);
    }
}

QColor windowsColour(std::int32_t colorref)
{
    // Red sits in the lowest byte, the reverse of Qt's own word order: 0x000000FF is pure red and
    // 0x00FF0000 pure blue.
    return QColor(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
}

} // namespace

CNDView::CNDView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setWindowTitle("WOW");
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    // Without tracking, Qt sends move events only while a button is down, and the cursor shape and
    // picked colour would not follow a hovering mouse.
    viewport()->setMouseTracking(true);
    SetScrollExtent(32, 32);
}

void CNDView::setEngine(CaptureEngine* engine)
{
    engine_ = engine;
    // With a null engine the geometry gets a default ViewerState instead of the former engine's
    // state.
    geometry_.setState(engine ? engine->state() : ViewerState());
    // The environment is read once per process, at the first call; later changes to the variable
    // have no effect.
    static const bool noticeWanted = std::getenv("ZT_FIRST_FRAME_NOTICE") != nullptr;
    firstFrameNotice_ = engine && noticeWanted;
    // The baseline paintEvent compares with: the notice is due once the processed count differs
    // from it, so frames counted before this engine was attached do not trigger it.
    framesAtStart_ = engine ? engine->state().get(vs::kProcessedFrames) : 0;
}

void CNDView::SetScrollExtent(int width, int height)
{
    // Kept so that resizeEvent can work out the ranges again for the same extent when only the
    // client size has changed.
    extentW_ = width;
    extentH_ = height;
    const QSize client = viewport()->size();
    const ScrollRange range = geometry_.scrollRange(width, height, client.width(), client.height());
    // If the new range cuts off the current position, Qt moves the bar, which leads to
    // scrollContentsBy and a repaint.
    horizontalScrollBar()->setRange(0, range.x);
    verticalScrollBar()->setRange(0, range.y);
    horizontalScrollBar()->setPageStep(client.width());
    verticalScrollBar()->setPageStep(client.height());
}

void CNDView::Draw()
{
    viewport()->update();
}

void CNDView::SetPreviewPos(int x, int y)
{
    const QSize client = viewport()->size();
    geometry_.limitScroll(x, y, client.width(), client.height());
    // The bar also clamps to the range SetScrollExtent last gave it, so a position set before the
    // extent has grown is cut to the old range.
    horizontalScrollBar()->setValue(x);
    verticalScrollBar()->setValue(y);
}

void CNDView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The scroll ranges follow the client size (no scroll bars while the picture fits the client
    // area or is fitted to it).
    SetScrollExtent(extentW_, extentH_);
}

void CNDView::scrollContentsBy(int, int)
{
    // Nothing is shifted on screen; the next paint reads the bar positions and draws the picture
    // anew from them.
    viewport()->update();
}

void CNDView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    render(painter, viewport()->size(), horizontalScrollBar()->value(), verticalScrollBar()->value());
    // engine_ needs no null check here because setEngine raises the flag only together with a
    // non-null engine, and clears it for a null one.
    if (firstFrameNotice_ && engine_->state().get(vs::kProcessedFrames) != framesAtStart_) {
        firstFrameNotice_ = false;
        std::fputs("first frame drawn\n", stdout);
        // Standard output is usually buffered in full when it goes to a pipe or file; the flush
        // lets a waiting reader see the line at once.
        std::fflush(stdout);
    }
}

void CNDView::render(QPainter& painter, const QSize& size, int sx, int sy)
{
    if (!engine_)
        return;
    const FrameBuffers& buffers = engine_->buffers();
    // Held while drawing: the capture context never re-allocates or rewrites the frame under it.
    const auto lock = buffers.lockForReading();
    if (!buffers.allocated())
        return;
    const int W = engine_->frameWidth();
    const int H = engine_->frameHeight();
    const std::size_t stride = rgb24Stride(W);
    // The frame size comes from the engine while the memory has its own capacity. Drawing is
    // skipped when the last line would end beyond the buffer, since convertRows does no bounds
    // checks of its own.
    if (W <= 0 || H <= 0 || stride * static_cast<std::size_t>(H) > buffers.capacity())
        return;
    // The plan turns client size, scroll position and frame size into a source rectangle, a
    // destination rectangle and, on a new set-up, the scroll extent. It comes before the overlays
    // because they place their points through the same geometry.
    const PreviewPlan plan = geometry_.plan(size.width(), size.height(), sx, sy, W, H);
    // A new set-up may also change whether anything scrolls (fitted or zoomed).
    if (plan.setUp)
        SetScrollExtent(plan.extentW, plan.extentH);
    drawMargins(painter, size);
    if (plan.draw) {
        // The picture is allocated again only when its drawn size changes; at a steady size each
        // paint overwrites the same pixels. Format_RGB32 matches the 0xFFRRGGBB words that
        // convertRows writes.
        if (picture_.width() != plan.dstW || picture_.height() != plan.dstH)
            picture_ = QImage(plan.dstW, plan.dstH, QImage::Format_RGB32);
        convertRows(buffers.display(), stride, H, plan.srcX, plan.srcY, plan.srcW, plan.srcH, picture_, columns_);
        painter.drawImage(QPoint(plan.dstX, plan.dstY), picture_);
    }
    drawOverlays(painter);
}

void CNDView::drawMargins(QPainter& painter, const QSize& size) const
{
    const ViewerState s = engine_->state();
    const int left = s.get(vs::kImageRect), top = s.get(vs::kImageRect + 1);
    const int right = s.get(vs::kImageRect + 2), bottom = s.get(vs::kImageRect + 3);
    // An image rectangle that starts at the origin gets no margins, whatever its right and bottom
    // are.
    if (left == 0 && top == 0)
        return;
    const QColor colour(s.get(vs::kMarginColour) & 0xFF, s.get(vs::kMarginColour + 1) & 0xFF,
        s.get(vs::kMarginColour + 2) & 0xFF);
    const int cw = size.width(), ch = size.height();
    // The strips reach 4 pixels into the image rectangle and are painted before the picture, which
    // covers what it overlaps. QRect corners are inclusive, hence the -1: with top = 20 this strip
    // fills rows 0 to 23.
    painter.fillRect(QRect(QPoint(0, 0), QPoint(cw - 1, top + 4 - 1)), colour);
    painter.fillRect(QRect(QPoint(0, bottom - 4), QPoint(cw - 1, ch - 1)), colour);
    painter.fillRect(QRect(QPoint(0, top - 4), QPoint(left + 4 - 1, bottom + 4 - 1)), colour);
    painter.fillRect(QRect(QPoint(right - 4, top - 4), QPoint(cw - 1, bottom + 4 - 1)), colour);
}

void CNDView::drawOverlays(QPainter& painter) const
{
    const ViewerState s = engine_->state();
    const PreviewGeometry& g = geometry_;
    const int W = s.get(vs::kWidth), H = s.get(vs::kHeight);
    // View positions of the first and last frame pixel, the ends of every full-length line below.
    // The subtraction is done in 64 bits because the size is a plain state word and could be the
    // smallest int.
    const int L = g.X(0), T = g.Y(0), R = g.X(std::int64_t{ W } - 1), B = g.Y(std::int64_t{ H } - 1);
    QPen dotted(QColor(0, 0, 255), 1, Qt::DotLine);

    if (s.get(vs::kAnalysisLineOn) != 0) {
        painter.setPen(dotted);
        const int px = g.X(s.get(vs::kPointX));
        // kPointY counts from the bottom of the frame, while the geometry is given rows from the
        // top: with H = 480, a stored 0 becomes row 479.
        const int py = g.Y(std::int64_t{ H } - 1 - s.get(vs::kPointY));
        // 0 is a cross through the point, 1 and 2 its horizontal and vertical line alone, 3 and 4
        // one diagonal each, 7 both diagonals, 8 a cross through the frame centre. Other values
        // except 50 draw nothing.
        switch (s.get(vs::kAnalysisLineShape)) {
        case 0:
            painter.drawLine(L, py, R, py);
            painter.drawLine(px, T, px, B);
            break;
        case 1:
            painter.drawLine(L, py, R, py);
            break;
        case 2:
            painter.drawLine(px, T, px, B);
            break;
        case 3:
            painter.drawLine(L, T, R, B);
            break;
        case 4:
            painter.drawLine(L, B, R, T);
            break;
        case 7:
            painter.drawLine(L, T, R, B);
            painter.drawLine(L, B, R, T);
            break;
        case 8: {
            const int cy = g.Y(H / 2), cx = g.X(W / 2);
            painter.drawLine(L, cy, R, cy);
            painter.drawLine(cx, T, cx, B);
            break;
        }
        case 50:
            // Unlike the other shapes, this diagonal spans the display size directly and does not
            // pass its ends through the X and Y mapping.
            painter.drawLine(1, 1, g.displayWidth() + 1, g.displayHeight() + 1);
            break;
        default:
            break;
        }
    }

    if (s.get(vs::kOverlaysOn) == 1) {
        // The count comes from anyone: the marks must stay inside the words.
        const int count = std::clamp(s.get(vs::kOverlayCount), 0, (kViewerStateWords - vs::kOverlayMarks) / 8);
        for (int i = 0; i < count; ++i) {
            // A mark is eight words: on flag, pen, shape, colour, then x and y of two opposite
            // corners in frame coordinates. A mark whose flag is not 1 is skipped but still takes
            // up its place in the count.
            const int base = vs::kOverlayMarks + 8 * i;
            if (s.get(base) != 1)
                continue;
            const int pen = s.get(base + 1);
            const int styleCode = (pen >> 8) & 0xFF;
            static constexpr Qt::PenStyle styles[] = { Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                Qt::DashDotDotLine };
            painter.setPen(QPen(windowsColour(s.get(base + 3)), pen & 0xFF, styles[styleCode <= 4 ? styleCode : 0]));
            painter.setBrush(Qt::NoBrush);
            const int ax = g.X(s.get(base + 4)), ay = g.Y(s.get(base + 5));
            const int bx = g.X(s.get(base + 6)), by = g.Y(s.get(base + 7));
            const int mx = (ax + bx) / 2, my = (ay + by) / 2;
            // The two corners may come in any order; taking the smaller and larger of each pair
            // gives a box with its top left first.
            const QRect box(QPoint(std::min(ax, bx), std::min(ay, by)), QPoint(std::max(ax, bx), std::max(ay, by)));
            const int shape = s.get(base + 2);
            // The shapes are built from shared parts: 0 box, 1 vertical and 2 horizontal middle
            // line, 3 both lines, 4 box with both lines, 5 diagonals, 6 box with diagonals, 7
            // ellipse. Shape 4, for example, passes three of these tests.
            if (shape == 0 || shape == 4 || shape == 6)
                painter.drawRect(box);
            if (shape == 1 || shape == 3 || shape == 4)
                painter.drawLine(mx, ay, mx, by);
            if (shape == 2 || shape == 3 || shape == 4)
                painter.drawLine(ax, my, bx, my);
            if (shape == 5 || shape == 6) {
                painter.drawLine(ax, ay, bx, by);
                painter.drawLine(ax, by, bx, ay);
            }
            if (shape == 7)
                painter.drawEllipse(box);
        }
    }

    if (s.get(vs::kSelectionOn) == 1) {
        painter.setPen(dotted);
        const int xa = g.X(s.get(vs::kSelection)), xb = g.X(s.get(vs::kSelection + 2));
        const int ya = g.Y(s.get(vs::kSelection + 1)), yb = g.Y(s.get(vs::kSelection + 3));
        // A non-zero style extends the four edges across the whole frame; zero draws just the
        // rectangle.
        if (s.get(vs::kSelectionStyle) != 0) {
            painter.drawLine(L, ya, R, ya);
            painter.drawLine(L, yb, R, yb);
            painter.drawLine(xa, T, xa, B);
            painter.drawLine(xb, T, xb, B);
        } else {
            // drawPolyline does not close its path, so the first corner is repeated as the fifth
            // point.
            const QPoint corners[] = { { xa, ya }, { xa, yb }, { xb, yb }, { xb, ya }, { xa, ya } };
            painter.drawPolyline(corners, 5);
        }
    }
}

void CNDView::pickColour()
{
    if (!engine_)
        return;
    const FrameBuffers& buffers = engine_->buffers();
    // The same lock that render takes, so the pixel is not read while the frame is being
    // rewritten.
    const auto lock = buffers.lockForReading();
    if (buffers.allocated())
        geometry_.pickColour(buffers.display(), buffers.capacity(), engine_->frameWidth(), engine_->frameHeight());
}

void CNDView::afterMouse(const MouseResult& result)
{
    switch (result.cursor) {
    case PreviewCursor::Arrow:
        viewport()->setCursor(Qt::ArrowCursor);
        break;
    case PreviewCursor::OpenHand:
        viewport()->setCursor(Qt::OpenHandCursor);
        break;
    case PreviewCursor::GrabbingHand:
        viewport()->setCursor(Qt::ClosedHandCursor);
        break;
    }
    // update() only schedules the paint, so the colour that press and move pick after this call is
    // in place before the view is drawn again.
    viewport()->update();
}

void CNDView::mousePressEvent(QMouseEvent* event)
{
    if (!engine_ || event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    // The geometry takes in the position first; pickColour passes no coordinates and depends on
    // what the geometry holds.
    afterMouse(geometry_.press(at.x(), at.y()));
    pickColour();
}

void CNDView::mouseMoveEvent(QMouseEvent* event)
{
    if (!engine_)
        return QAbstractScrollArea::mouseMoveEvent(event);
    const QPoint at = event->position().toPoint();
    // Runs with or without a button held; telling a drag from plain hovering is left to the
    // geometry.
    afterMouse(geometry_.move(at.x(), at.y()));
    pickColour();
}

void CNDView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!engine_ || event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    const MouseResult result = geometry_.release();
    // The host is told only when the geometry asks for it and a host window is set.
    if (result.notifyHost)
        if (const platform::WindowHandle host = engine_->hostWindow())
            platform::sendMessage(host, platform::WM_USER, kHostSelectionDone, 0);
    afterMouse(result);
}

} // namespace lumera
