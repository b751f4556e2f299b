// The frame pipeline: ProcessFrame with every step, the capture request gates, the stream-out
// and the frame-rate measure.
#include "lumera/capture_engine.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

#include "lumera/pipeline_routines.h"
#include "outside/plinthif/plinthif.h"

namespace lumera {

namespace {

std::int64_t steadyMs()
{
    using namespace std::chrono;
    static const auto start = steady_clock::now();
    return duration_cast<milliseconds>(steady_clock::now() - start).count();
}

template <std::size_t N>
std::array<std::int32_t, N> readWords(const ViewerState& s, int first)
{
    std::array<std::int32_t, N> words{};
    for (std::size_t i = 0; i < N; ++i)
        words[i] = s.get(first + static_cast<int>(i));
    return words;
}

}  // namespace

void CaptureEngine::processFrame(std::uint8_t* frame, std::size_t available)
{
    const ViewerState& s = state_;
    s.add(vs::kOfferedFrames, 1);
    if (s.get(vs::kPipelineBusy) == 1)
        return;
    s.set(vs::kPipelineBusy, 1);
    const int width = width_.load();
    const int height = height_.load();
    std::uint8_t* m = buffers_.processed();

    if (postmill_.pre) {
        postmill_.pre(s.data(), frame);
        if (s.get(vs::kPreVerdict) == kPlugInDropVerdict) {
            s.set(vs::kPipelineBusy, 0);
            return;
        }
    }
    if (const RawFrameCallback cb = rawCallback_.load()) {
        s.add(vs::kRawCallbackFrames, 1);
        // The host may read the fixed figure of bytes; a shorter frame is handed over padded.
        std::uint8_t* handed = frame;
        if (available < kRawCallbackFigure) {
            std::uint8_t* w = buffers_.work();
            std::memcpy(w, frame, available);
            std::memset(w + available, 0, kRawCallbackFigure - available);
            handed = w;
        }
        cb(handed, kRawCallbackFigure);
        broadcastFrame(broadcastCounter_++, false);
        s.set(vs::kPipelineBusy, 0);
        return;
    }
    broadcastFrame(broadcastCounter_++, false);

    if (!convert(frame, available, s.get(vs::kPixelFormat))) {
        s.set(vs::kPipelineBusy, 0);
        return;
    }
    adjust(m, width, height);

    if (postmill_.post)
        postmill_.post(s.data(), m);
    if (const ProcessedFrameCallback cb = processedCallback_.load())
        cb(m, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));

    const std::size_t imageBytes = rgb24Stride(width) * static_cast<std::size_t>(height);
    const int averaging = s.get(vs::kFrameAveraging);
    if (averaging == 0) {
        if (s.get(vs::kNoiseFilter) == 0)
            std::memcpy(buffers_.display(), m, imageBytes);
    }

    if (s.get(vs::kStreamOutOn) == 1)
        streamOut(frame, available);
    measureFrameRate();
    const std::int32_t processed = s.add(vs::kProcessedFrames, 1);
    s.set(vs::kPipelineBusy, 0);
    notifyHost(kHostFrameProcessed, processed);
}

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

bool CaptureEngine::convert(std::uint8_t*& frame, std::size_t& available, int format)
{
    const ViewerState& s = state_;
    std::uint8_t* m = buffers_.processed();
    // A frame shorter than its format needs is refused, never read past its end.
    if (static_cast<std::int64_t>(available) < bytesReadByConversion(format)) {
        notifyHost(kHostBadDelivery);
        return false;
    }
    const std::size_t copyLimit = std::min<std::size_t>(
        {static_cast<std::size_t>(std::max(s.get(vs::kDataLength), 0)), available, buffers_.capacity()});
    switch (format) {
    case 102:
    case 103:
        std::memcpy(m, frame, copyLimit);
        return true;
    default:
        if (format >= 16 && format <= 31) {
            if (postmill_.mid) {
                postmill_.mid(s.data(), frame, m);
                if (s.get(vs::kMidVerdict) == kPlugInDropVerdict)
                    return false;
            }
        }
        return true;
    }
}

void CaptureEngine::adjust(std::uint8_t* m, int width, int height)
{
    const ViewerState& s = state_;
    if (s.get(vs::kColorMatrixOn) == 2) {
        const auto matrix = readWords<9>(s, vs::kColorMatrix);
        ApplyColorMatrixFixed(m, matrix.data(), width, height);
    }
    const int tone = s.get(vs::kToneCurveOn);
    if (tone > 0) {
        if (s.get(vs::kToneLutFixed) == 0)
            BuildToneLut(s);
        if (tone != 1) {
            const auto lut = readWords<256>(s, vs::kToneLut);
            ApplyToneLut(m, width, height, lut.data());
        }
    }
    if (s.get(vs::kOffsetsOn) == 1)
        AddChannelOffsets(m, width, height, s.get(vs::kOffsets), s.get(vs::kOffsets + 1), s.get(vs::kOffsets + 2));
    const int contrast = s.get(vs::kContrast);
    if (contrast != 0) {
        if ((contrast & 2) == 0)
            s.set(vs::kContrastPivot, ContrastAroundPivotMeasured(m, width, height, s.get(vs::kContrastFactor),
                                                                  s.get(vs::kContrastPivot)));
        else
            ContrastAroundPivot(m, width, height, s.get(vs::kContrastFactor), s.get(vs::kContrastPivot));
    }
    if (s.get(vs::kCentrePixel) != 0) {
        const std::size_t at =
            (static_cast<std::size_t>(width) * height / 2 + static_cast<std::size_t>(width / 2)) * 3;
        if (at + 3 <= buffers_.capacity())
            std::memset(m + at, 0xFF, 3);
    }
}

void CaptureEngine::streamOut(const std::uint8_t* frame, std::size_t available)
{
    const ViewerState& s = state_;
    StreamOutBinding& out = streamOut_;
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
    const auto bounded = [](std::int64_t wanted, std::size_t source) {
        return std::min<std::size_t>({static_cast<std::size_t>(std::max<std::int64_t>(wanted, 0)), source,
                                      plinthif::kVideoStreamAreaSize});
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
        std::uint32_t tag;
        std::memcpy(&tag, buffers_.work() + 28, 4);
        if (tag != masterInitCode_)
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
    broadcastFrame(s.get(vs::kProcessedFrames), true);
}

void CaptureEngine::measureFrameRate()
{
    const ViewerState& s = state_;
    const std::int64_t t = clock_ ? clock_() : steadyMs();
    const std::int64_t dt = t > lastRateTick_ ? t - lastRateTick_ : lastRateTick_ - t;
    if (dt <= s.get(vs::kRateInterval))
        return;
    lastRateTick_ = t;
    std::int64_t f = static_cast<std::int64_t>(s.get(vs::kProcessedFrames)) - s.get(vs::kProcessedAtLast);
    s.set(vs::kProcessedAtLast, s.get(vs::kProcessedFrames));
    std::int64_t sensor;
    if (s.get(vs::kDriverRevision) < 772) {
        sensor = static_cast<std::int64_t>(s.get(vs::kDriverSideCounter)) - s.get(vs::kDriverSideAtLast);
        s.set(vs::kDriverSideAtLast, s.get(vs::kDriverSideCounter));
    } else {
        const int c = readDriverCounter_ ? readDriverCounter_() : 0;
        sensor = static_cast<std::int64_t>(c) - s.get(vs::kDriverCounterLast);
        if (sensor < 0)
            sensor += 256;
        s.set(vs::kDriverCounterLast, c);
    }
    if (f < 1 || f > 1000)
        f = 1;
    if (sensor < 1 || sensor > 1000)
        sensor = 1;
    const std::int64_t perProcessed = std::clamp<std::int64_t>(dt / f, 0, INT32_MAX);
    s.set(vs::kProcessedFrameMs, static_cast<std::int32_t>(perProcessed));
    s.set(vs::kProcessedRate, static_cast<std::int32_t>(1000000 / std::max<std::int64_t>(perProcessed, 1)));
    const std::int64_t perSensor = std::clamp<std::int64_t>(dt / sensor, 0, INT32_MAX);
    s.set(vs::kSensorFrameMs, static_cast<std::int32_t>(perSensor));
    s.set(vs::kSensorRate, static_cast<std::int32_t>(1000000 / std::max<std::int64_t>(perSensor, 1)));
}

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

int CaptureEngine::preCheckCaptureRequest(int n)
{
    const ViewerState& s = state_;
    if (s.get(vs::kRequestCode) == 0)
        return 1;
    if (s.get(vs::kRequestMode) != 0) {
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
        if (s.get(vs::kRequestSkip) < 1)
            return 1;
        s.add(vs::kRequestSkip, -1);
        return -1;
    }
    s.add(vs::kRequestFailures, 1);
    return -1;
}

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
        if (code & 0x100)
            platform::postMessage(dialog, kMsgCaptureRequest, kRequestCapture, code);
        else
            platform::sendMessage(dialog, kMsgCaptureRequest, kRequestCapture, code);
    }
    s.set(vs::kRequestCode, 0);
    s.set(vs::kRequestPending, 0);
    return 1;
}

}  // namespace lumera
