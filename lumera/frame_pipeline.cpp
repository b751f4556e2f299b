// The frame pipeline: ProcessFrame with every step, the capture request gates, the stream-out
// and the frame-rate measure.
#include "lumera/capture_engine.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

#include "ImageProc/ImgProc/area_statistics.h"
#include "ImageProc/ImgProc/bayer_demosaic.h"
#include "ImageProc/ImgProc/bayer_geometry.h"
#include "ImageProc/ImgProc/colour_adjust.h"
#include "ImageProc/ImgProc/colour_science.h"
#include "ImageProc/ImgProc/filters.h"
#include "ImageProc/ImgProc/geometry_marks.h"
#include "ImageProc/ImgProc/jpeg_ijl.h"
#include "ImageProc/ImgProc/pixel_formats.h"
#include "ImageProc/ImgProc/raw_samples.h"
#include "ImageProc/ImgProc/resampling.h"
#include "ImageProc/ImgProc/uv_denoise_filter.h"
#include "ImageProc/ImgProc/white_balance.h"
#include "ImageProc/ImgProc/yuv422_to_rgb24.h"
#include "ImageProc/ImgProc/yuv444.h"
#include "lumera/image_exchange.h"
#include "lumera/pipeline_routines.h"
#include "outside/plinthif/plinthif.h"

namespace lumera {

namespace {

// Turns one incoming frame into the 24-bit RGB image that the preview and the host receive.
// processFrame runs a fixed chain: plug-in and raw callback, unpacking and measurements on the raw
// bytes, convert into the processed buffer, adjust in place, then callbacks, exchange block,
// display buffer and stream-out. Settings and results both travel through the words of state_, and
// a frame offered while the busy word is 1 is only counted. preCheckCaptureRequest and
// fireCaptureRequest are separate gates that hold a pending capture request back until a suitable
// frame has come.
std::int64_t steadyMs()
{
    using namespace std::chrono;
    // The origin is fixed by the first call, so that call returns about 0 and later ones count
    // from it. Only differences between two results mean anything.
    static const auto start = steady_clock::now();
    return duration_cast<milliseconds>(steady_clock::now() - start).count();
}

// Copies N consecutive state words into a local array, so a word written meanwhile cannot change
// under the routine that uses them. readWords<9> from kColorMatrix takes that word and the eight
// after it.
template <std::size_t N> std::array<std::int32_t, N> readWords(const ViewerState& s, int first)
{
    std::array<std::int32_t, N> words{};
    for (std::size_t i = 0; i < N; ++i)
        words[i] = s.get(first + static_cast<int>(i));
    return words;
}

} // namespace

void CaptureEngine::processFrame(std::uint8_t* frame, std::size_t available)
{
    const ViewerState& s = state_;
    // Counted before the busy test: a frame that is refused, dropped by a plug-in or taken by the
    // raw callback still raises this word, while kProcessedFrames stays where it is.
    s.add(vs::kOfferedFrames, 1);
    if (s.get(vs::kPipelineBusy) == 1)
        return;
    // From here each early return has to put this word back to 0. A path that left it at 1 would
    // make the test above refuse the frames that follow.
    s.set(vs::kPipelineBusy, 1);
    const int width = width_.load();
    const int height = height_.load();
    const std::int64_t pixels = static_cast<std::int64_t>(width) * height;
    std::uint8_t* m = buffers_.processed();
    std::uint8_t* w = buffers_.work();

    if (postmill_.pre) {
        postmill_.pre(s.data(), frame);
        // The plug-in answers through a state word, not a return value. A drop ends the frame
        // before the raw callback, so the host is not handed it.
        if (s.get(vs::kPreVerdict) == kPlugInDropVerdict) {
            s.set(vs::kPipelineBusy, 0);
            return;
        }
    }
    // A registered raw callback takes the frame in place of the rest of the chain: nothing below
    // is measured, converted or shown, and the processed count and the frame rate do not move.
    if (const RawFrameCallback cb = rawCallback_.load()) {
        s.add(vs::kRawCallbackFrames, 1);
        // The host may read the fixed figure of bytes; a shorter frame is handed over padded.
        std::uint8_t* handed = frame;
        if (available < kRawCallbackFigure) {
            std::memcpy(w, frame, available);
            // The driver's bytes end at available, so the padding is done in a copy. Zeroing the
            // tail keeps remains of earlier work in this buffer from reaching the host behind the
            // real bytes.
            std::memset(w + available, 0, kRawCallbackFigure - available);
            handed = w;
        }
        cb(handed, kRawCallbackFigure);
        broadcastFrame(broadcastCounter_++);
        s.set(vs::kPipelineBusy, 0);
        return;
    }
    broadcastFrame(broadcastCounter_++);

    // Bytes of the frame that the in-place raw routines may touch.
    const auto dataBytes = [&] {
        // The length word may hold anything: a negative value counts as 0, and 5000 announced with
        // 4096 received gives 4096. It is worked out anew at each call because the unpacking below
        // changes both the word and available.
        return static_cast<int>(std::min<std::int64_t>(
            std::max(s.get(vs::kDataLength), 0), static_cast<std::int64_t>(available)));
    };
    if (s.get(vs::kLostBitRequest) != 0) {
        // One-shot: the result is stored first and the request word cleared after it, so one
        // request scans one frame. The dialog, if there is one, gets the result as the message
        // parameter.
        s.set(vs::kLostBitResult, imgproc::FindStuckDataBits(frame, dataBytes()));
        s.set(vs::kLostBitRequest, 0);
        if (const platform::WindowHandle dialog = lostBitDialog_.load())
            platform::postMessage(
                dialog, kMsgLostBit, static_cast<platform::WParam>(s.get(vs::kLostBitResult)), 0);
    }
    const int order = s.get(vs::kComponentOrder);
    // The routines keep rectangles inside the image; bounding the words first keeps their
    // arithmetic from overflowing on any value another process wrote.
    const auto inRange = [](std::int64_t v, int size) {
        // The limits lie just outside the image, so an outside value stays outside: for a width of
        // 640, 5000000 becomes 641 and -7 becomes -1.
        return static_cast<int>(std::clamp<std::int64_t>(v, -1, std::int64_t{size} + 1));
    };
    const int x0 = inRange(s.get(vs::kSelection), width);
    const int y0 = inRange(s.get(vs::kSelection + 1), height);
    const int x1 = inRange(s.get(vs::kSelection + 2), width);
    const int y1 = inRange(s.get(vs::kSelection + 3), height);
    // Rows of the selection counted from the bottom, as the preview shows them.
    const std::int64_t lastRow = std::int64_t{s.get(vs::kHeight)} - 1;
    // Turning the rows swaps the edges, so the selection's end gives fromRow and its start gives
    // toRow. With 480 rows, a selection from row 10 to row 99 becomes 380 to 469.
    const int fromRow = inRange(lastRow - s.get(vs::kSelection + 3), height);
    const int toRow = inRange(lastRow - s.get(vs::kSelection + 1), height);
    // The raw histogram reads packed 10-bit samples: five bytes for every four.
    if (s.get(vs::kHistogramSource) == 2 && static_cast<std::int64_t>(available) >= (pixels + 3) / 4 * 5) {
        // This has to come before the unpacking, which replaces the packed samples. The size test
        // rounds up to whole groups: 10 pixels need (10 + 3) / 4 * 5 = 15 bytes, and a shorter
        // frame is not counted.
        const auto lock = buffers_.lockForWriting();
        imgproc::AccumulateRawHistograms(
            frame, buffers_.histogram(), width, height, x0, fromRow, x1, toRow, order);
    }

    const int layout = s.get(vs::kRawDataLayout);
    if (layout != 0) {
        const int n = dataBytes();
        // This word tells how the samples are packed: 0 leads to the 10-bit routines and 1 to the
        // 12-bit ones. With another value, or a layout neither branch knows, the frame goes on
        // unchanged.
        if (s.get(vs::kRawSampleWidth) == 0) {
            using Unpack = int (*)(const std::uint8_t*, std::uint8_t*, int, int);
            // The position in the table is the layout number less 16, so layout 18 takes the third
            // entry. Reordering the entries would silently change what a stored layout number
            // does.
            static constexpr Unpack unpackers[]
                = { imgproc::UnpackRaw10To16LeLowBits, imgproc::UnpackRaw10To16BeLowBits,
                      imgproc::UnpackRaw10To16LeLeft, imgproc::UnpackRaw10To16BeLeft,
                      imgproc::UnpackRaw10To16BeRight, imgproc::UnpackRaw10To16LeRight,
                      imgproc::UnpackRaw10To16BeHighBits, imgproc::UnpackRaw10To16LeHighBits };
            if (layout == 2) {
                imgproc::Raw10ToLow8Bit(frame, n);
            } else if (layout == 1) {
                imgproc::Raw10ToHigh8Bit(frame, n);
            } else if (layout >= 16 && layout <= 23) {
                // An unpacked sample takes two bytes, so 2048 x 1536 pixels can fill 6291456. The
                // capacity of the work buffer caps this for larger images.
                const int capacity = static_cast<int>(
                    std::min<std::int64_t>(pixels * 2, static_cast<std::int64_t>(buffers_.capacity())));
                const int written = unpackers[layout - 16](frame, w, capacity, n);
                s.set(vs::kDataLength, written);
                // From here on the frame is the unpacked copy in the work buffer. The length word
                // and available follow it, so later steps are bounded by the unpacked size and not
                // by the packed one. convertBayer compares its frame with the work buffer because
                // of this.
                frame = w;
                available = static_cast<std::size_t>(std::max(written, 0));
            } else if (layout >= 32 && layout <= 41) {
                // The layout number carries the bit: 32 selects plane 0 and 41 plane 9. The 12-bit
                // branch below does the same up to 43 for plane 11.
                imgproc::Raw10BitPlaneToMask(frame, n, layout - 32);
            }
        } else if (s.get(vs::kRawSampleWidth) == 1) {
            if (layout == 2)
                imgproc::Raw12ToLow8Bit(frame, n);
            else if (layout == 1)
                imgproc::Raw12ToHigh8Bit(frame, n);
            else if (layout >= 32 && layout <= 43)
                imgproc::Raw12BitPlaneToMask(frame, n, layout - 32);
        }
    }
    if (s.get(vs::kMeasureBayer) != 0 && static_cast<std::int64_t>(available) >= pixels) {
        int out[4];
        // Measured on the cells before the bit reversal and before the gains of convertBayer. Raw
        // rows take the selection as stored (y0, y1); the RGB measurements further down use the
        // turned rows.
        imgproc::AverageBayerCellsInArea(frame, width, height, x0, y0, x1, y1, &out[0], &out[1], &out[2],
            &out[3], order, s.get(vs::kDecimalScale));
        for (int i = 0; i < 4; ++i)
            s.set(vs::kMeanBayer + i, out[i]);
    }
    if (s.get(vs::kMeasureYuv) != 0 && static_cast<std::int64_t>(available) >= pixels * 2) {
        int out[3];
        imgproc::AverageYuvInArea(frame, width, height, x0, y0, x1, y1, &out[0], &out[1], &out[2], order);
        for (int i = 0; i < 3; ++i)
            s.set(vs::kMeanYuv + i, out[i]);
    }
    if (s.get(vs::kReverseBits) != 0)
        imgproc::ReverseBitsInBytes(frame, dataBytes());

    {
        // Kept for the raw buffer export and raw stills: the driver's buffer is gone after the callback.
        const auto lock = buffers_.lockForWriting();
        // The copy must precede the conversion, which may change the frame in place, as the Bayer
        // gains do. It holds the bytes after unpacking and bit reversal; a frame shorter than the
        // buffer leaves the old bytes behind its end.
        std::memcpy(buffers_.raw(), frame, std::min(available, buffers_.capacity()));
    }
    const int format = s.get(vs::kPixelFormat);
    const bool bottomUp = flipsInConversion(format);
    // The same bottomUp goes to convert and to adjust, so that just one of them turns the image.
    // Dropped ends the frame here without counting it; Kept goes on with the previous image but
    // skips adjust.
    const Conversion conversion = convert(frame, available, format, bottomUp);
    if (conversion == Conversion::Dropped) {
        s.set(vs::kPipelineBusy, 0);
        return;
    }
    // A kept image was adjusted with its own frame: flipping or toning it again would change what
    // is shown. The frame still counts, is measured and is reported like any other.
    const bool converted = conversion == Conversion::Converted;
    if (converted)
        adjust(m, width, height, bottomUp);

    if (s.get(vs::kHistogramSource) == 1) {
        // Source 1 counts the finished RGB image, source 2 the packed raw samples further up. Both
        // write the buffer that readers on other threads look at, hence the exclusive lock.
        const auto lock = buffers_.lockForWriting();
        imgproc::AccumulateRgb24Histograms(
            m, buffers_.histogram(), width, height, x0, fromRow, x1, toRow);
    }
    if (s.get(vs::kMeasureSharpness) == 1) {
        int out[4];
        imgproc::MeasureSharpnessInArea(
            m, width, height, x0, fromRow, x1, toRow, &out[0], &out[1], &out[2], &out[3]);
        for (int i = 0; i < 4; ++i)
            s.set(vs::kSharpness + i, out[i]);
    }
    if (converted && s.get(vs::kMagnifierAllowed) != 0 && s.get(vs::kPointFollowsMouse) != 0) {
        // The factor is a shift, so 2 turns a width of 640 into 2560, and the clamp stops at
        // eightfold. The point and the radius are bounded too, since these words can hold any
        // value.
        const int factor = std::clamp(s.get(vs::kMagnifierFactor), 0, 3);
        imgproc::MagnifyAroundPoint(m, w, width, height, width << factor, height << factor,
            std::clamp(s.get(vs::kPointX), 0, width - 1), std::clamp(s.get(vs::kPointY), 0, height - 1),
            std::clamp(s.get(vs::kMagnifierRadius), 0, std::max(width, height)));
    }
    if (postmill_.post)
        postmill_.post(s.data(), m);
    // The host gets the processed buffer itself, before averaging or the noise filter, whose
    // results go to the display buffer. The busy word is still 1 during the call, so frames
    // offered while the callback runs are not processed.
    if (const ProcessedFrameCallback cb = processedCallback_.load())
        cb(m, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    if (s.get(vs::kExchangeOn) == 1)
        exchangeRegion(m, width, height);
    if (s.get(vs::kMeasureRgb) != 0) {
        int rgb[3];
        imgproc::AverageRgbInArea(m, width, height, x0, fromRow, x1, toRow, &rgb[0], &rgb[1],
            &rgb[2], s.get(vs::kDecimalScale));
        // Y, U and V of the means as stored (scaled by word 285); the conversion works in 64 bits.
        int yuv[3];
        imgproc::RgbToYuvPixelRefs(rgb[0], rgb[1], rgb[2], yuv[0], yuv[1], yuv[2]);
        for (int i = 0; i < 3; ++i) {
            // With the YUV measurement on as well, these values replace the YUV means taken from
            // the raw frame above.
            s.set(vs::kMeanRgb + i, rgb[i]);
            s.set(vs::kMeanYuv + i, yuv[i]);
        }
    }

    const std::size_t imageBytes = rgb24Stride(width) * static_cast<std::size_t>(height);
    const int averaging = s.get(vs::kFrameAveraging);
    const int noiseFilter = s.get(vs::kNoiseFilter);
    {
        // Each of the three ways below writes the display buffer, so they share the exclusive lock
        // and a reader sees a whole frame. Averaging goes first: when both words are set, the
        // noise filter does not run.
        const auto lock = buffers_.lockForWriting();
        if (averaging != 0)
            imgproc::BlendFrameAverage(m, buffers_.display(), width, height, std::clamp(averaging, 1, 256));
        else if (noiseFilter != 0)
            imgproc::FilterNoiseInYuv(m, buffers_.display(), width, height, noiseFilter);
        else
            std::memcpy(buffers_.display(), m, imageBytes);
    }

    if (s.get(vs::kRecordType) >= 10 && streamRecordWriter_)
        streamRecordWriter_();
    if (s.get(vs::kStreamOutOn) == 1)
        streamOut(frame, available);
    // The rate measure and the stream-out come before the count is raised, so both work with the
    // number of frames finished before this one.
    measureFrameRate();
    const std::int32_t processed = s.add(vs::kProcessedFrames, 1);
    // Released before the host is told, so that a frame offered in response to the notice is not
    // refused as busy.
    s.set(vs::kPipelineBusy, 0);
    notifyHost(kHostFrameProcessed, processed);
}

// Hands the region around the chosen point, and on request the white pixel detection, to the
// exchange block. The caller passes the image after adjust and the post plug-in.
void CaptureEngine::exchangeRegion(std::uint8_t* m, int width, int height)
{
    const ViewerState& s = state_;
    // Loaded once, so both writes below go to the same block even if the pointer is exchanged
    // meanwhile.
    std::uint8_t* block = exchange_.load();
    if (!block)
        return;
    // The region stays inside the image and inside the block's region area.
    const int cw = std::clamp(s.get(vs::kExchangeWidth), 0, std::min(width, kExchangeRegionMaxSide));
    const int ch = std::clamp(s.get(vs::kExchangeHeight), 0, std::min(height, kExchangeRegionMaxSide));
    if (cw > 0 && ch > 0) {
        // Keeps the whole region inside the image: for a width of 640 and cw = 101, the centre
        // stays within 50 to 589, leaving 50 columns before it and 51 from it on. The clamp needs
        // its lower limit not above the upper one, which holds because cw was cut to the width.
        const int cx = std::clamp(s.get(vs::kPointX), cw / 2, width - (cw - cw / 2));
        const int cy = std::clamp(s.get(vs::kPointY), ch / 2, height - (ch - ch / 2));
        imgproc::CutRegionToBuffer(m, block, width, height, cx, cy, cw, ch);
    }
    if (s.get(vs::kWhitePixelsOn) == 1)
        imgproc::DetectWhitePixels(m, block + kWhitePixelParamsOffset, width, height);
}

// Gives convert the least number of bytes a format needs: at 640 x 480, 614400 for the two-byte
// formats and 307200 for format 1. A result of 0 means no fixed size, as with compressed streams,
// whose lengths are handled in their own cases.
std::int64_t CaptureEngine::bytesReadByConversion(int format) const
{
    const std::int64_t pixels = static_cast<std::int64_t>(width_.load()) * height_.load();
    switch (format) {
    case 0:
    case 2:
    case 3:
    case 4:
    case 5:
        return pixels * 2;
    case 1:
        return pixels;
    default:
        return 0;
    }
}

// Turning the rows while converting saves a separate pass over the image. The conditions mirror
// the steps that adjust runs before its flip, so a new step placed there needs its own condition
// here; otherwise it would get the image upside down.
bool CaptureEngine::flipsInConversion(int format) const
{
    // The steps of the chain before its flip read the image in its upright row order, so the flip
    // moves into the conversion only when none of them is on. A frame the converter refuses (odd
    // width, unknown order) leaves the previous image as it is.
    const ViewerState& s = state_;
    const int width = width_.load();
    const int order = s.get(vs::kComponentOrder);
    return format == 0 && width > 0 && width % 2 == 0 && height_.load() > 0 && order >= 0 && order <= 3
        && s.get(vs::kOrientation) == 0 && s.get(vs::kColorMatrixOn) <= 0
        && s.get(vs::kToneCurveOn) <= 0 && s.get(vs::kRgbWhiteBalance) <= 0 && s.get(vs::kOffsetsOn) == 0
        && s.get(vs::kContrast) == 0;
}

CaptureEngine::Conversion CaptureEngine::convert(
    std::uint8_t*& frame, std::size_t& available, int format, bool bottomUp)
{
    constexpr Conversion kConverted = Conversion::Converted, kKept = Conversion::Kept;
    const auto decoded = [](bool ok) { return ok ? Conversion::Converted : Conversion::Kept; };
    const ViewerState& s = state_;
    std::uint8_t* m = buffers_.processed();
    std::uint8_t* w = buffers_.work();
    const int width = width_.load();
    const int height = height_.load();
    const int order = s.get(vs::kComponentOrder);
    // A frame shorter than its format needs is never read past its end: it is not converted. The
    // driver did give a buffer, so this is no notice 160.
    if (static_cast<std::int64_t>(available) < bytesReadByConversion(format))
        return kKept;
    // The smallest of announced length, received bytes and buffer size, for the cases that copy
    // the bytes as they are. A negative length word gives 0, so nothing is copied.
    const std::size_t copyLimit = std::min<std::size_t>(
        { static_cast<std::size_t>(std::max(s.get(vs::kDataLength), 0)), available, buffers_.capacity() });
    switch (format) {
    case 0: {
        const int select = s.get(vs::kYuvConverterSelect);
        // Only this converter takes the brightness, gain and weight words; the choices below
        // convert without them.
        if (select == 64) {
            (bottomUp ? imgproc::Yuv422ToRgb24AdjustedBottomUp : imgproc::Yuv422ToRgb24Adjusted)(frame, m,
                width, height, order, s.get(vs::kYuvBrightness), s.get(vs::kYuvGain), s.get(vs::kYuvUWeight),
                s.get(vs::kYuvVWeight));
            return kConverted;
        }
        using Converter = void (*)(const std::uint8_t*, std::uint8_t*, int, int, int);
        // The two pointers are set as a pair, so that the flip decision changes the row order and
        // not the conversion itself. A new case has to set both.
        Converter topDown = imgproc::Yuv422ToRgb24C, upsideDown = imgproc::Yuv422ToRgb24CBottomUp;
        switch (select) {
        case 0:
            topDown = imgproc::Yuv422ToRgb24;
            upsideDown = imgproc::Yuv422ToRgb24BottomUp;
            break;
        case 1:
            topDown = imgproc::Yuv422ToRgb24Mmx;
            upsideDown = imgproc::Yuv422ToRgb24MmxBottomUp;
            break;
        case 3:
            topDown = imgproc::Yuv422ToRgb24MmxAlt;
            upsideDown = imgproc::Yuv422ToRgb24MmxAltBottomUp;
            break;
        case 128:
            topDown = imgproc::Yuv422ToRgb24Unscaled;
            upsideDown = imgproc::Yuv422ToRgb24UnscaledBottomUp;
            break;
        default: // 2 and every other value: the reference converter
            break;
        }
        (bottomUp ? upsideDown : topDown)(frame, m, width, height, order);
        return kConverted;
    }
    case 1:
        convertBayer(frame, m, w, width, height, order, copyLimit);
        return kConverted;
    case 2:
        imgproc::Rgb565ToRgb24(frame, m, width, height, order);
        return kConverted;
    case 3:
        imgproc::Rgb422ToRgb24(frame, m, width, height, order);
        return kConverted;
    case 4:
        imgproc::Rgb555ToRgb24(frame, m, width, height, order);
        return kConverted;
    case 5:
        imgproc::Rgb444ToRgb24(frame, m, width, height, order);
        return kConverted;
    case 6:
        // A stream that does not decode becomes Kept through decoded, so the chain goes on with
        // the previous image without adjusting it a second time.
        return decoded(decodeJpeg(frame, JpegStreamLength(frame, available, width, height)));
    case 7: {
        const std::size_t length
            = std::min<std::size_t>(static_cast<std::size_t>(std::max(s.get(vs::kDataLength), 0)), available);
        // A frame that does not unpack is not decoded: the previous image stays.
        if (UnpackJpegWithSideData(frame, length, w, buffers_.capacity(), width, height, MasterInitCode)
            <= 0)
            return kKept;
        // The offset of the JPEG part is read at byte 4 and its length at byte 32. The test checks
        // the offset first, since capacity less a larger offset would wrap to a huge unsigned
        // number, and keeps the length within the int that decodeJpeg takes.
        std::uint32_t offset, bytes;
        std::memcpy(&offset, w + 4, 4);
        std::memcpy(&bytes, w + 32, 4);
        // The unpacked header locates the JPEG part; it must lie inside the work buffer.
        if (offset > buffers_.capacity() || bytes > buffers_.capacity() - offset || bytes > INT32_MAX)
            return kKept;
        return decoded(decodeJpeg(w + offset, static_cast<int>(bytes)));
    }
    case 8: {
        const int stride = s.get(vs::kJpegLineStride);
        const int lines = s.get(vs::kJpegLineCount);
        const int limit = s.get(vs::kDataLength);
        // The layout word picks the routine that brings the lines together; another value decodes
        // the frame as it came. The stream length is asked for only afterwards, on what this step
        // left behind.
        switch (s.get(vs::kJpegLineLayout)) {
        case 4:
            CompactJpegLinesLengthFirst(frame, available, stride, lines, limit);
            break;
        case 5:
            CompactJpegLinesLengthLast(frame, available, stride, lines, limit);
            break;
        case 6:
            CompactJpegLinesTrimPadding(frame, available, stride, lines, limit);
            break;
        default:
            break;
        }
        return decoded(decodeJpeg(frame, JpegStreamLength(frame, available, width, height)));
    }
    case 102:
    case 103:
        std::memcpy(m, frame, copyLimit);
        return kConverted;
    default:
        if (format >= 16 && format <= 31) {
            if (postmill_.mid) {
                // The plug-in is given both the frame and the processed buffer and answers through
                // its verdict word. This is the one place where convert returns Dropped.
                postmill_.mid(s.data(), frame, m);
                if (s.get(vs::kMidVerdict) == kPlugInDropVerdict)
                    return Conversion::Dropped;
            }
        }
        return kConverted;
    }
}

// An empty or negative length is refused without calling the decoder. The target is the processed
// buffer with its full capacity as the limit, not the current width and height.
bool CaptureEngine::decodeJpeg(const std::uint8_t* jpeg, int length)
{
    // Decoded whatever size the stream declares, as long as it fits the buffer. A stream that does
    // not decode leaves the previous image.
    return length > 0 && imgproc::DecodeJpegBufferIjl(buffers_.processed(), buffers_.capacity(), jpeg, length) != 0;
}

void CaptureEngine::convertBayer(std::uint8_t* frame, std::uint8_t* m, std::uint8_t* w, int width, int height,
    int order, std::size_t copyLimit)
{
    const ViewerState& s = state_;
    // The word is a set of bits: 2 keeps the stored gains, 4 measures in the selection instead of
    // the whole image. So 1 measures everywhere, 5 in the selection, and 3 applies the gains
    // already in the words.
    const int balance = s.get(vs::kBayerWhiteBalance);
    if (balance != 0) {
        if ((balance & 2) == 0) {
            int means[4];
            const bool inSelection = (balance & 4) != 0;
            imgproc::AverageBayerCellsInArea(frame, width, height, inSelection ? s.get(vs::kSelection) : 0,
                inSelection ? s.get(vs::kSelection + 1) : 0,
                inSelection ? s.get(vs::kSelection + 2) : s.get(vs::kWidth),
                inSelection ? s.get(vs::kSelection + 3) : s.get(vs::kHeight), &means[0], &means[1], &means[2],
                &means[3], order, 0);
            int gains[4];
            imgproc::ComputeAwbGains(
                means[0], means[1], means[2], means[3], &gains[0], &gains[1], &gains[2], &gains[3]);
            for (int i = 0; i < 4; ++i)
                s.set(vs::kBayerGains + i, gains[i]);
        }
        // The gains are read back from the state words whether they were just computed or left
        // from before. They are applied to the frame in place, after processFrame has saved its
        // raw copy.
        imgproc::ApplyBayerCellGains(frame, width, height, s.get(vs::kBayerGains), s.get(vs::kBayerGains + 1),
            s.get(vs::kBayerGains + 2), s.get(vs::kBayerGains + 3), order);
    }
    switch (s.get(vs::kBayerConversionSelect)) {
    case 1:
        imgproc::BayerToRgb24ReplicateMmx(frame, m, width, height, order);
        break;
    case 2:
        BayerSharpenStage(frame, m, width, height, s);
        break;
    case 0x81:
        imgproc::BayerToRgb24Replicate(frame, m, width, height, order);
        break;
    case 0x33:
    case 3:
        // The filter keeps these parameters between calls, so they are set before each frame; the
        // second pass in rebuildEdgeRows runs with the same ones. Choice 0x33 stops after the
        // first pass.
        imgproc::UVDenoiseSetParams(s.get(vs::kSharpenOn), s.get(vs::kDenoise309), s.get(vs::kDenoise308),
            s.get(vs::kCoring), s.get(vs::kSharpenGain), s.get(vs::kDenoise307));
        imgproc::UVDenoiseProcess(frame, m, width, height);
        // The strip is built in the work buffer, which must not be the (unpacked) frame itself.
        if (s.get(vs::kBayerConversionSelect) == 3 && height >= 8 && frame != w
            && static_cast<std::size_t>(width) * 96 <= buffers_.capacity())
            rebuildEdgeRows(frame, m, w, width, height);
        break;
    case 0:
        imgproc::RawCellsToGreyRgb24(frame, m, width, height);
        break;
    case 4:
        // The order word is split into its two low bits: order 2 passes 1 and 0, order 3 passes 1
        // and 1.
        imgproc::BayerToRgb24Bilinear(frame, m, width, height, (order >> 1) & 1, order & 1);
        break;
    case 0x40:
        imgproc::BayerToRgb24Mosaic(frame, m, width, height, order);
        break;
    case 0xA0:
        imgproc::GreyToRgb24(frame, m, width, height);
        break;
    case 0x80:
        imgproc::GreyToRgb24Mmx(frame, m, width, height);
        break;
    default:
        std::memcpy(m, frame, copyLimit);
        break;
    }
}

// Replaces the first and last four rows of the filtered image. Both ends of the frame go into a
// strip of 24 rows with repeated edge rows around them, so the rows wanted have neighbours on both
// sides when the strip is filtered. The caller ensures at least 8 rows and a work buffer that is
// not the frame.
void CaptureEngine::rebuildEdgeRows(
    const std::uint8_t* frame, std::uint8_t* m, std::uint8_t* w, int width, int height)
{
    const std::size_t row = static_cast<std::size_t>(width);
    const auto put = [&](int stripRow, int frameRow) {
        std::memcpy(w + row * static_cast<std::size_t>(stripRow),
            frame + row * static_cast<std::size_t>(frameRow), row);
    };
    // Four copies of the first row push frame row 0 down to strip row 4, so it has four rows above
    // it.
    for (int i = 0; i < 4; ++i)
        put(i, 0);
    for (int i = 0; i < 8; ++i)
        put(4 + i, i);
    // The last eight rows fill strip rows 12 to 19, which puts the last four of the frame at 16 to
    // 19, again with four copies behind them.
    for (int i = 0; i < 8; ++i)
        put(12 + i, height - 8 + i);
    for (int i = 0; i < 4; ++i)
        put(20 + i, height - 1);
    // The output starts right behind the 24 input rows and takes three bytes per pixel, 72 more
    // rows of width bytes. Together that is the 96 the caller checks against the capacity.
    imgproc::UVDenoiseProcess(w, w + 24 * row, width, 24);
    // Strip row 4 lies at 24 + 4 * 3 = 36 in the output, and four RGB rows take 12. Below, strip
    // row 16 lies at 24 + 16 * 3 = 72.
    std::memcpy(m, w + 36 * row, 12 * row);
    std::memcpy(m + 3 * row * static_cast<std::size_t>(height - 4), w + 72 * row, 12 * row);
}

// Works in place, and the order is part of the result: colour steps first, then flip and mirror,
// then the views of single channels or bits, and the reduced colour depth last. The caller must
// not run it twice on one image.
void CaptureEngine::adjust(std::uint8_t* m, int width, int height, bool flipped)
{
    const ViewerState& s = state_;
    const int rgbBalance = s.get(vs::kRgbWhiteBalance);
    // Shared because the balance can run twice: with the colour matrix on, once before the matrix
    // and again after the tone curve.
    const auto balanceRgb = [&] {
        if (rgbBalance == 1)
            imgproc::GrayWorldAwbMmx(m, width, height);
        else if (rgbBalance == 2)
            imgproc::GrayWorldAwbToGreen(m, width, height);
        else
            imgproc::GrayWorldAwbClamped(m, width, height);
    };
    const int matrixOn = s.get(vs::kColorMatrixOn);
    if (matrixOn > 0) {
        if (rgbBalance > 0)
            balanceRgb();
        const auto matrix = readWords<9>(s, vs::kColorMatrix);
        if (matrixOn == 1)
            imgproc::ApplyColorMatrixMmx(m, matrix.data(), width, height);
        else if (matrixOn == 2)
            ApplyColorMatrixFixed(m, matrix.data(), width, height);
    }
    const int tone = s.get(vs::kToneCurveOn);
    if (tone > 0) {
        // The table is rebuilt for each frame unless it is marked fixed; then the one already in
        // the state words is used. It must be built before the local copy below is taken.
        if (s.get(vs::kToneLutFixed) == 0)
            BuildToneLut(s);
        const auto lut = readWords<256>(s, vs::kToneLut);
        if (tone == 1)
            imgproc::ApplyByteLut(m, width, height, lut.data());
        else
            ApplyToneLut(m, width, height, lut.data());
    }
    if (rgbBalance > 0)
        balanceRgb();
    const int offsets = s.get(vs::kOffsetsOn);
    if (offsets == 1)
        AddChannelOffsets(
            m, width, height, s.get(vs::kOffsets), s.get(vs::kOffsets + 1), s.get(vs::kOffsets + 2));
    else if (offsets > 1)
        imgproc::AddChannelOffsetsMmx(
            m, width, height, s.get(vs::kOffsets), s.get(vs::kOffsets + 1), s.get(vs::kOffsets + 2));
    const int contrast = s.get(vs::kContrast);
    if (contrast != 0) {
        // With bit 2 clear, the pivot that the routine returns goes back into the word and is
        // passed in again with the next frame. With bit 2 set, the stored pivot is used and stays
        // as it is.
        if ((contrast & 2) == 0)
            s.set(vs::kContrastPivot,
                ContrastAroundPivotMeasured(
                    m, width, height, s.get(vs::kContrastFactor), s.get(vs::kContrastPivot)));
        else
            ContrastAroundPivot(m, width, height, s.get(vs::kContrastFactor), s.get(vs::kContrastPivot));
    }
    // When convert has already written the rows bottom-up, a second flip would undo it.
    if (s.get(vs::kOrientation) == 0 && !flipped)
        imgproc::FlipRgb24VerticalMmx(m, width, height);
    if (s.get(vs::kMirror) == 1)
        imgproc::MirrorRgb24Rows(m, width, height);
    if (s.get(vs::kQuadrants) != 0 && width % 2 == 0 && height % 2 == 0) {
        // Built in the work buffer and copied back, as the pixels change places. An image with an
        // odd side cannot be split into equal quadrants and is left alone.
        imgproc::SplitBayerQuadrants(m, buffers_.work(), width, height);
        std::memcpy(m, buffers_.work(), static_cast<std::size_t>(width) * height * 3);
    }
    // Channel 1 gives index 2 and channel 3 index 0; a word of 9 gives -6 and is held at 0. The
    // subtraction is done in 64 bits because the lowest 32-bit value would overflow it.
    if (s.get(vs::kChannelViewOn) != 0)
        imgproc::ChannelToGrey(m, width, height,
            static_cast<int>(std::clamp<std::int64_t>(3 - std::int64_t{ s.get(vs::kChannel) }, 0, 2)));
    // The selector counts from the top bit: 1 shows bit 7 and 8 shows bit 0.
    if (s.get(vs::kBitPlaneOn) != 0)
        imgproc::GreenBitPlaneToMask(m, width, height,
            static_cast<int>(std::clamp<std::int64_t>(8 - std::int64_t{ s.get(vs::kBitSelector) }, 0, 7)));
    if (s.get(vs::kCentrePixel) != 0) {
        // For 640 x 480 this is (153600 + 320) * 3 = 461760, the pixel in row 240, column 320. The
        // test below keeps the three white bytes inside the buffer.
        const std::size_t at
            = (static_cast<std::size_t>(width) * height / 2 + static_cast<std::size_t>(width / 2)) * 3;
        if (at + 3 <= buffers_.capacity())
            std::memset(m + at, 0xFF, 3);
    }
    switch (s.get(vs::kDepthEmulation)) {
    case 1:
        imgproc::Rgb24ToGreyInPlace(m, width, height);
        break;
    case 2:
        imgproc::EmulateRgb565Depth(m, width, height);
        break;
    case 4:
        imgproc::EmulateRgb555Depth(m, width, height);
        break;
    case 5:
        imgproc::EmulateRgb444Depth(m, width, height);
        break;
    case 7:
        imgproc::EmulateRgb666Depth(m, width, height);
        break;
    default:
        break;
    }
}

void CaptureEngine::streamOut(const std::uint8_t* frame, std::size_t available)
{
    const ViewerState& s = state_;
    StreamOutBinding& out = streamOut_;
    // Binding is asked for by a state word and tried once per request. It needs both the video
    // area and the header; if either is missing, stream-out is switched off and both pointers are
    // dropped, so no old address is written later.
    if (s.get(vs::kStreamOutBind) == 1) {
        if (ZTIFValidCheck() < 0) {
            s.set(vs::kStreamOutOn, 0);
            s.set(vs::kStreamOutBound, 0);
            out = {};
        } else {
            out.area = GetZTIF_pVideoStream();
            out.header = GetZTIF_pUserHeader();
            if (!out.area || !out.header) {
                s.set(vs::kStreamOutOn, 0);
                s.set(vs::kStreamOutBound, 0);
                out = {};
            } else {
                s.set(vs::kStreamOutBound, 1);
            }
        }
        s.set(vs::kStreamOutBind, 0);
    }
    if (s.get(vs::kStreamOutBound) != 1 || !out.area || !out.header)
        return;
    const int width = width_.load();
    const int height = height_.load();
    const std::uint32_t frameNumber = static_cast<std::uint32_t>(s.get(vs::kProcessedFrames));
    // Limits a copy by the wanted length, the size of the source and the size of the shared area.
    // A negative length gives 0 bytes.
    const auto bounded = [](std::int64_t wanted, std::size_t source) {
        return std::min<std::size_t>({ static_cast<std::size_t>(std::max<std::int64_t>(wanted, 0)), source,
            plinthif::kVideoStreamAreaSize });
    };
    const std::int32_t data = s.get(vs::kDataLength);
    const std::int32_t perFrame = s.get(vs::kStreamOutBytes);
    switch (s.get(vs::kStreamOutKind)) {
    case 0:
        out.header[0] = static_cast<std::uint32_t>(data);
        out.header[1] = 0;
        out.header[2] = frameNumber;
        std::memcpy(out.area, frame, bounded(data, available));
        break;
    case 1:
        out.header[0] = static_cast<std::uint32_t>(width * height * 3);
        out.header[1] = 1;
        out.header[2] = frameNumber;
        std::memcpy(out.area, buffers_.processed(), bounded(perFrame, buffers_.capacity()));
        break;
    case 2: {
        // Other steps use the work buffer as scratch space, so its content is sent only when the
        // tag at byte 28 matches. Otherwise the header stays untouched and nothing is announced.
        std::uint32_t tag;
        std::memcpy(&tag, buffers_.work() + 28, 4);
        if (tag != MasterInitCode)
            return;
        out.header[0] = static_cast<std::uint32_t>(data);
        out.header[1] = 2;
        out.header[2] = frameNumber;
        std::memcpy(out.area, buffers_.work(), bounded(perFrame, buffers_.capacity()));
        break;
    }
    default:
        return;
    }
    // Announced only after header and data are both written. An unknown kind or a wrong tag
    // returns before this point.
    broadcastFrame(s.get(vs::kProcessedFrames));
}

void CaptureEngine::measureFrameRate()
{
    const ViewerState& s = state_;
    const std::int64_t t = clock_ ? clock_() : steadyMs();
    // The distance is taken without its sign, so a clock that jumps back still ends the interval
    // instead of stopping the measure until it catches up.
    const std::int64_t dt = t > lastRateTick_ ? t - lastRateTick_ : lastRateTick_ - t;
    if (dt <= s.get(vs::kRateInterval))
        return;
    lastRateTick_ = t;
    // The difference is taken in 64 bits, so that counters far apart cannot overflow it.
    std::int64_t f = static_cast<std::int64_t>(s.get(vs::kProcessedFrames)) - s.get(vs::kProcessedAtLast);
    s.set(vs::kProcessedAtLast, s.get(vs::kProcessedFrames));
    std::int64_t sensor;
    // Older drivers have their frames counted in a state word, while from 772 on a counter is read
    // from the driver. Each way keeps its own last value.
    if (s.get(vs::kDriverRevision) < 772) {
        sensor = static_cast<std::int64_t>(s.get(vs::kDriverSideCounter)) - s.get(vs::kDriverSideAtLast);
        s.set(vs::kDriverSideAtLast, s.get(vs::kDriverSideCounter));
    } else {
        const int c = readDriverCounter_ ? readDriverCounter_() : 0;
        sensor = static_cast<std::int64_t>(c) - s.get(vs::kDriverCounterLast);
        // The driver's counter is taken to wrap at 256: from 250 to 4 the difference is -246,
        // which becomes 10 frames.
        if (sensor < 0)
            sensor += 256;
        s.set(vs::kDriverCounterLast, c);
    }
    // A count of 0 would divide by zero below, and one above 1000 is not taken as a real count, as
    // after a counter was reset. Both are replaced by 1.
    if (f < 1 || f > 1000)
        f = 1;
    if (sensor < 1 || sensor > 1000)
        sensor = 1;
    // The rate is in thousandths of a frame per second: 60 frames in 2000 ms give 33 ms each and
    // 1000000 / 33 = 30303. A time of 0 ms is raised to 1 for that division.
    const std::int64_t perProcessed = std::clamp<std::int64_t>(dt / f, 0, INT32_MAX);
    s.set(vs::kProcessedFrameMs, static_cast<std::int32_t>(perProcessed));
    s.set(vs::kProcessedRate, static_cast<std::int32_t>(1000000 / std::max<std::int64_t>(perProcessed, 1)));
    const std::int64_t perSensor = std::clamp<std::int64_t>(dt / sensor, 0, INT32_MAX);
    s.set(vs::kSensorFrameMs, static_cast<std::int32_t>(perSensor));
    s.set(vs::kSensorRate, static_cast<std::int32_t>(1000000 / std::max<std::int64_t>(perSensor, 1)));
}

// Gives the request up. Code, pending mark and failure count go back to 0, so that the next
// request starts with a full set of tries; the failed mark is set last, when the request is
// already gone.
void CaptureEngine::failCaptureRequest()
{
    const ViewerState& s = state_;
    s.set(vs::kRequestCode, 0);
    s.set(vs::kRequestPending, 0);
    s.set(vs::kRequestFailures, 0);
    if (s.get(vs::kRequestFailMessage) == 1)
        postBoxOnUiThread("Capture Fail!\n Please try again..");
    s.set(vs::kRequestFailed, 1);
}

// Returns 1 when nothing holds the frame back, which includes no request and one just given up,
// and -1 when the request should wait for another frame. A nonzero mode waits for the marker, mode
// 0 for a frame of at least the minimum length.
int CaptureEngine::preCheckCaptureRequest(int n)
{
    const ViewerState& s = state_;
    if (s.get(vs::kRequestCode) == 0)
        return 1;
    if (s.get(vs::kRequestMode) != 0) {
        // Tested before the marker: after 256 unsuitable frames the request fails at the next
        // call, even if that frame would have suited. Both gates count in the same word.
        if (s.get(vs::kRequestFailures) >= 256) {
            failCaptureRequest();
            return 1;
        }
        if (s.get(vs::kMarkerSeen) != 0)
            return 1;
        s.add(vs::kRequestFailures, 1);
        return -1;
    }
    const std::int32_t minimum = s.get(vs::kRequestMinLength);
    if (minimum == 0)
        return 1;
    if (s.get(vs::kRequestFailures) >= 256) {
        failCaptureRequest();
        return 1;
    }
    if (n >= minimum) {
        // Only frames that are long enough use up the skip count: a skip of 2 refuses two of them
        // and lets the third through. Short ones raise the failure count instead.
        if (s.get(vs::kRequestSkip) < 1)
            return 1;
        s.add(vs::kRequestSkip, -1);
        return -1;
    }
    s.add(vs::kRequestFailures, 1);
    return -1;
}

// Applies the same conditions as preCheckCaptureRequest, but takes the length from the state word,
// and on success passes the request to the dialog and clears it. It returns -1 while the request
// has to wait.
int CaptureEngine::fireCaptureRequest()
{
    const ViewerState& s = state_;
    const std::int32_t code = s.get(vs::kRequestCode);
    if (code == 0)
        return 1;
    s.set(vs::kLastRequestCode, code);
    if (s.get(vs::kRequestMode) != 0) {
        if (s.get(vs::kRequestFailures) >= 256) {
            failCaptureRequest();
            return 1;
        }
        if (s.get(vs::kMarkerSeen) == 0) {
            s.add(vs::kRequestFailures, 1);
            return -1;
        }
    } else if (s.get(vs::kRequestMinLength) != 0) {
        if (s.get(vs::kRequestFailures) >= 256) {
            failCaptureRequest();
            return 1;
        }
        if (s.get(vs::kRequestMinLength) > s.get(vs::kDataLength)) {
            s.add(vs::kRequestFailures, 1);
            return -1;
        }
        if (s.get(vs::kRequestSkip) > 0) {
            s.add(vs::kRequestSkip, -1);
            return -1;
        }
    }
    if (const platform::WindowHandle dialog = dialog_.load()) {
        // Bit 0x100 of the code chooses the way: 0x101 is posted and does not wait for the dialog,
        // 0x001 goes through handOver_. The code travels along as a parameter, as its word is
        // cleared below.
        if (code & 0x100)
            platform::postMessage(dialog, kMsgCaptureRequest, kRequestCapture, code);
        else
            handOver_->send(dialog, kMsgCaptureRequest, kRequestCapture, code);
    }
    // Cleared even when there is no dialog to tell, so a request does not fire again on the next
    // frame.
    s.set(vs::kRequestCode, 0);
    s.set(vs::kRequestPending, 0);
    return 1;
}

} // namespace lumera
