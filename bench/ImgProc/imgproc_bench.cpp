// Frame path converters of the image library at VGA and 1080p on one core, each paired in alternating
// rounds with the best library that does the same job (libyuv, OpenCV, TurboJPEG), called the way
// its own users call it at its best.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <sched.h>
#include <string>
#include <vector>

#include "ImageProc/ImgProc/bayer_demosaic.h"
#include "ImageProc/ImgProc/frame_layout.h"
#include "ImageProc/ImgProc/jpeg_codec.h"
#include "ImageProc/ImgProc/jpeg_ijl.h"
#include "ImageProc/ImgProc/pixel_formats.h"
#include "ImageProc/ImgProc/yuv422_to_rgb24.h"
#include "ImageProc/ImgProc/yuv444.h"
#include "bench/ImgProc/bench_frames.h"
#include "bench/paired_rounds.h"

#ifdef ZT_HAVE_LIBYUV
#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>
#endif
#ifdef ZT_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#ifdef ZT_HAVE_TURBOJPEG
#include <turbojpeg.h>
#endif

namespace zt::bench {

namespace {

using namespace imgproc;
using Body = std::function<void()>;

// The widths have to stay even: the 4:2:2 converters leave dst untouched for an odd width, and the
// benchmark would then time an early return.
constexpr Size kSizes[] = {{640, 480}, {1920, 1080}};

// A picture-like B, G, R frame with filled rows (gradients, edges and a little noise) for JPEG.
Bytes pictureBgr(int w, int h)
{
    // The vector starts zeroed, so any row fill stays 0, and the fixed seed below yields the same
    // picture on every run.
    Bytes img(filledImageBytes(w, h));
    std::mt19937 rng(7);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = img.data() + static_cast<std::size_t>(filledStride(w)) * y + 3 * x;
            // One noise value in -4..4 is shared by the three channels of a pixel, so it changes
            // mainly brightness.
            const int noise = static_cast<int>(rng() % 9) - 4;
            // Tiles of 64 x 48 pixels alternate between 0 and 60 like a chessboard. The red
            // channel takes the full step and the green one half of it, on top of a vertical
            // gradient.
            const int band = ((x / 64) + (y / 48)) % 2 ? 60 : 0;
            p[0] = static_cast<std::uint8_t>(std::clamp(x * 255 / w + noise, 0, 255));
            p[1] = static_cast<std::uint8_t>(std::clamp(y * 255 / h + band / 2 + noise, 0, 255));
            p[2] = static_cast<std::uint8_t>(std::clamp(128 + band + noise, 0, 255));
        }
    return img;
}

void single(const std::string& group, const std::string& impl, Size s, Body body)
{
    // The lambda keeps its own copy of body, because registration returns long before the
    // benchmark runs.
    benchmark::RegisterBenchmark((group + "/" + impl + "/" + s.label()).c_str(), [body](benchmark::State& st) {
        for (auto _ : st)
            body();
    })->Unit(benchmark::kMicrosecond);
}

// Arguments with the same group and size label belong to one comparison; ours and peer name its
// two sides.
void pair(const std::string& group, const std::string& ours, const std::string& peer, Size s, Body oursBody,
          Body peerBody)
{
    PairedRounds::instance().add(group, ours, peer, s.label(), std::move(oursBody), std::move(peerBody));
}

#ifdef ZT_HAVE_LIBYUV
// libyuv has no direct route to 24-bit output from these formats; its users go through ARGB one row at
// a time, so that the intermediate stays in the first-level cache.
using ToArgb = int (*)(const std::uint8_t*, int, std::uint8_t*, int, int, int);
Body libyuvRows(ToArgb toArgb, const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, Size s)
{
    // One ARGB row serves the whole frame and is overwritten for each line. It comes from
    // buffer(), which keeps it for the whole run, since the returned closure holds only the
    // pointer.
    std::uint8_t* argb = buffer(static_cast<std::size_t>(4 * s.w)).data();
    return [=] {
        for (int y = 0; y < s.h; ++y) {
            // A height of 1 makes each call convert a single line, so the strides have no effect
            // inside the call and the loop does the stepping.
            toArgb(src + static_cast<std::size_t>(srcStride) * y, srcStride, argb, 4 * s.w, s.w, 1);
            // libyuv's RGB24 has the bytes B, G, R in memory, the same order as our converters
            // write.
            libyuv::ARGBToRGB24(argb, 4 * s.w, dst + static_cast<std::size_t>(dstStride) * y, dstStride, s.w, 1);
        }
    };
}
#endif

void registerYuv(Size s)
{
    const int w = s.w, h = s.h;
    // 4:2:2 takes 2 bytes a pixel. The non-zero seed asks buffer() for random bytes; without one
    // it returns zeros.
    const std::uint8_t* src = buffer(static_cast<std::size_t>(2 * w * h), 1).data();
    std::uint8_t* dst = buffer(filledImageBytes(w, h) + 32).data();
    // The peer gets a destination of its own, so neither side writes into the other's output.
    std::uint8_t* peerDst = buffer(filledImageBytes(w, h) + 32).data();
    using Fn = void (*)(const std::uint8_t*, std::uint8_t*, int, int, int);
    // The table holds the converters that share one signature; Yuv422ToRgb24Adjusted takes four
    // more arguments and is added on its own below.
    const std::pair<const char*, Fn> ours[] = {
        {"Yuv422ToRgb24C", Yuv422ToRgb24C},       {"Yuv422ToRgb24", Yuv422ToRgb24},
        {"Yuv422ToRgb24Mmx", Yuv422ToRgb24Mmx},   {"Yuv422ToRgb24MmxAlt", Yuv422ToRgb24MmxAlt},
        {"Yuv422ToRgb24Unscaled", Yuv422ToRgb24Unscaled}, {"Yuv422ToRgb24Tight", Yuv422ToRgb24Tight},
    };
    // The order number selects the byte order for our side and, further down, the matching libyuv
    // reader: 0 with YUY2, 3 with UYVY.
    for (const auto& [group, order] : {std::pair{"yuyv", 0}, std::pair{"uyvy", 3}}) {
        std::vector<std::pair<std::string, Body>> mine;
        // fn and order are structured bindings, which a lambda cannot capture before C++20; the
        // init captures make ordinary copies of them.
        for (const auto& [name, fn] : ours)
            mine.emplace_back(name, [=, fn = fn, order = order] { fn(src, dst, w, h, order); });
        mine.emplace_back("Yuv422ToRgb24Adjusted", [=, order = order] {
            Yuv422ToRgb24Adjusted(src, dst, w, h, order, 256, 100, 178, 140);
        });
#ifdef ZT_HAVE_LIBYUV
        // One peer body per byte order is copied into all its pairs. The copies share the same
        // ARGB row and peerDst, which relies on the bodies running one after another.
        const Body peer = libyuvRows(order == 0 ? libyuv::YUY2ToARGB : libyuv::UYVYToARGB, src, 2 * w, peerDst,
                                     filledStride(w), s);
        for (const auto& [name, body] : mine)
            pair(group, name, "libyuv-rows", s, body, peer);
#else
        for (const auto& [name, body] : mine)
            single(group, name, s, body);
#endif
    }
}

void registerBayer(Size s)
{
    const int w = s.w, h = s.h;
    // The buffer holds 4 bytes a row more than w x h; the converters and the OpenCV peer receive
    // the same pointer and size.
    const std::uint8_t* raw = buffer(static_cast<std::size_t>((w + 4) * h), 2).data();
    std::uint8_t* dst = buffer(filledImageBytes(w, h) + 32).data();
    std::uint8_t* peerDst = buffer(filledImageBytes(w, h) + 32).data();
    const Body bilinear = [=] { BayerToRgb24Bilinear(raw, dst, w, h, 0, 0); };
    const Body bilinearFilled = [=] { BayerToRgb24BilinearFilled(raw, dst, w, h, 0, 0); };
    // The simple modes do less than bilinear; the peer is still OpenCV's cheapest demosaic.
    const std::pair<const char*, Body> simple[] = {
        {"BayerToRgb24Nearest", [=] { BayerToRgb24Nearest(raw, dst, w, h, 0, 0); }},
        {"BayerToRgb24Replicate", [=] { BayerToRgb24Replicate(raw, dst, w, h, 0); }},
        {"BayerToRgb24ReplicateMmx", [=] { BayerToRgb24ReplicateMmx(raw, dst, w, h, 0); }},
        {"BayerToRgb24Mosaic", [=] { BayerToRgb24Mosaic(raw, dst, w, h, 0); }},
    };
#ifdef ZT_HAVE_OPENCV
    // Both Mats are headers over existing memory, so building them copies no pixels. The
    // const_cast is needed because the constructor takes a plain pointer; the input is only read.
    const Body peer = [=] {
        const cv::Mat in(h, w, CV_8UC1, const_cast<std::uint8_t*>(raw));
        cv::Mat out(h, w, CV_8UC3, peerDst, static_cast<std::size_t>(filledStride(w)));
        // out already has the size and type that cvtColor asks for, so OpenCV writes into peerDst
        // instead of allocating a new image.
        cv::cvtColor(in, out, cv::COLOR_BayerBG2BGR);
    };
    pair("bayer", "BayerToRgb24Bilinear", "opencv", s, bilinear, peer);
    pair("bayer", "BayerToRgb24BilinearFilled", "opencv", s, bilinearFilled, peer);
    for (const auto& [name, body] : simple)
        pair("bayer", name, "opencv", s, body, peer);
#else
    (void)peerDst;
    single("bayer", "BayerToRgb24Bilinear", s, bilinear);
    single("bayer", "BayerToRgb24BilinearFilled", s, bilinearFilled);
    for (const auto& [name, body] : simple)
        single("bayer", name, s, body);
#endif
    // These two are timed alone in every build, with or without OpenCV.
    single("bayer", "RawCellsToGreyRgb24", s, [=] { RawCellsToGreyRgb24(raw, dst, w, h); });
    single("bayer", "GreyToRgb24Mmx", s, [=] { GreyToRgb24Mmx(raw, dst, w, h); });
}

void registerFormats(Size s)
{
    const int w = s.w, h = s.h;
    // One random buffer serves as input for all the formats. The largest need is the filled 24-bit
    // image; the 16-bit formats read only the first 2 x w x h bytes.
    const std::uint8_t* src = buffer(filledImageBytes(w, h), 3).data();
    std::uint8_t* dst = buffer(filledImageBytes(w, h) + 32).data();
    std::uint8_t* peerDst = buffer(filledImageBytes(w, h) + 32).data();
    // Order 1 (low byte first, R in the top bits) is the layout libyuv reads as RGB565 and ARGB1555.
    const Body rgb565 = [=] { Rgb565ToRgb24(src, dst, w, h, 1); };
    const Body rgb555 = [=] { Rgb555ToRgb24(src, dst, w, h, 1); };
    const Body rgb444 = [=] { Rgb444PackedToRgb24(src, dst, w, h); };
    // Rgb24ToYuv444 and Yuv444ToRgb24 read the same random bytes, since any byte triple is valid
    // input for both.
    const Body toYuv = [=] { Rgb24ToYuv444(src, dst, w, h); };
    const Body fromYuv = [=] { Yuv444ToRgb24(src, dst, w, h); };
#ifdef ZT_HAVE_LIBYUV
    const int stride = filledStride(w);
    pair("rgb565", "Rgb565ToRgb24", "libyuv-rows", s, rgb565,
         libyuvRows(libyuv::RGB565ToARGB, src, 2 * w, peerDst, stride, s));
    pair("rgb555", "Rgb555ToRgb24", "libyuv-rows", s, rgb555,
         libyuvRows(libyuv::ARGB1555ToARGB, src, 2 * w, peerDst, stride, s));
    // The nearest format libyuv has: 2 bytes a pixel against our 1.5.
    pair("rgb444", "Rgb444PackedToRgb24", "libyuv-rows-4444", s, rgb444,
         libyuvRows(libyuv::ARGB4444ToARGB, src, 2 * w, peerDst, stride, s));
#else
    single("rgb565", "Rgb565ToRgb24", s, rgb565);
    single("rgb555", "Rgb555ToRgb24", s, rgb555);
    single("rgb444", "Rgb444PackedToRgb24", s, rgb444);
#endif
#ifdef ZT_HAVE_OPENCV
    // Wraps a frame with the filled stride, so OpenCV skips the row fill as our routines do. It is
    // used for input and output alike, which is why the const is cast away here.
    const auto cvImage = [=](const std::uint8_t* p) {
        return cv::Mat(h, w, CV_8UC3, const_cast<std::uint8_t*>(p), static_cast<std::size_t>(filledStride(w)));
    };
    pair("yuv444", "Rgb24ToYuv444", "opencv", s, toYuv, [=] {
        cv::Mat out = cvImage(peerDst);
        cv::cvtColor(cvImage(src), out, cv::COLOR_BGR2YUV);
    });
    pair("yuv444", "Yuv444ToRgb24", "opencv", s, fromYuv, [=] {
        cv::Mat out = cvImage(peerDst);
        cv::cvtColor(cvImage(src), out, cv::COLOR_YUV2BGR);
    });
#else
    single("yuv444", "Rgb24ToYuv444", s, toYuv);
    single("yuv444", "Yuv444ToRgb24", s, fromYuv);
#endif
    single("depth", "EmulateRgb565Depth", s, [=] { EmulateRgb565Depth(dst, w, h); });
    // The conversion overwrites its input, so from the second iteration on it reads pixels that
    // are already grey. The OpenCV peer does the same on its own buffer.
    const Body grey = [=] { Rgb24ToGreyInPlace(dst, w, h); };
#ifdef ZT_HAVE_OPENCV
    // The same weights, the grey in all three bytes, in place.
    const cv::Matx33f weights(0.1f, 0.6f, 0.3f, 0.1f, 0.6f, 0.3f, 0.1f, 0.6f, 0.3f);
    // The three matrix rows are equal, so each output byte gets the same sum: B, G, R = 100, 200,
    // 50 gives 10 + 120 + 15 = 145 in all three.
    pair("grey", "Rgb24ToGreyInPlace", "opencv-transform", s, grey, [=] {
        cv::Mat img = cvImage(peerDst);
        cv::transform(img, img, weights);
    });
#else
    single("grey", "Rgb24ToGreyInPlace", s, grey);
#endif
}

void registerJpeg(Size s)
{
    const int w = s.w, h = s.h;
    constexpr int kQuality = 85;
    const std::uint8_t* img = buffer(pictureBgr(w, h)).data();
    // The same capacity is passed to the encoder as the limit for its stream and to the decoders
    // as the limit for their image.
    const std::size_t cap = filledImageBytes(w, h) + 32;
    std::uint8_t* out = buffer(cap).data();
    std::uint8_t* dst = buffer(cap).data();
    // One stream, made once, for the decoders.
    Bytes& jpeg = buffer(cap);
    // The stream is made here, outside the timed bodies, so the decoders do not pay for it. This
    // must come before the decode closures, which copy n and jp.
    const int n = EncodeRgb24ToJpegMemory(jpeg.data(), cap, img, w, h, 1, kQuality);
    // Shrinking a vector does not move its data. A result of 0 or less leaves an empty vector, as
    // the cast of a negative n would ask for a huge size.
    jpeg.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    const std::uint8_t* jp = jpeg.data();
    // The returned value is otherwise unused; DoNotOptimize stops the compiler from treating it as
    // dead.
    const Body encode = [=] { benchmark::DoNotOptimize(EncodeRgb24ToJpegMemory(out, cap, img, w, h, 1, kQuality)); };
    const Body decodeIjl = [=] { benchmark::DoNotOptimize(DecodeJpegBufferIjl(dst, cap, jp, n)); };
    const Body decode = [=] {
        int dw, dh;
        benchmark::DoNotOptimize(DecodeJpegMemoryToRgb24(dst, cap, jp, dw, dh, n));
    };
#ifdef ZT_HAVE_TURBOJPEG
    // The handles are created once per size and captured by value, so the timing covers
    // compression and decompression but not the set-up of the library.
    tjhandle enc = tjInitCompress();
    tjhandle dec = tjInitDecompress();
    pair("jpeg_encode", "EncodeRgb24ToJpegMemory", "turbojpeg", s, encode, [=] {
        // tjCompress2 takes the pointer and the size by address and writes the stream length back,
        // so each call starts from fresh locals.
        unsigned char* o = out;
        unsigned long size = tjBufSize(w, h, TJSAMP_420);
        tjCompress2(enc, img, w, filledStride(w), h, TJPF_BGR, &o, &size, TJSAMP_420, kQuality, TJFLAG_NOREALLOC);
    });
    // The peer decodes the very stream that our decoders read, into the same pixel order and
    // stride. One body serves both decoder pairs.
    const Body peerDecode
        = [=] { tjDecompress2(dec, jp, static_cast<unsigned long>(n), dst, w, filledStride(w), h, TJPF_BGR, 0); };
    pair("jpeg_decode", "DecodeJpegBufferIjl", "turbojpeg", s, decodeIjl, peerDecode);
    pair("jpeg_decode", "DecodeJpegMemoryToRgb24", "turbojpeg", s, decode, peerDecode);
#else
    single("jpeg_encode", "EncodeRgb24ToJpegMemory", s, encode);
    single("jpeg_decode", "DecodeJpegBufferIjl", s, decodeIjl);
    single("jpeg_decode", "DecodeJpegMemoryToRgb24", s, decode);
#endif
}

} // namespace

void registerConverterBenchmarks()
{
    // Each call allocates its own buffers, so the frames of both sizes stay in memory together
    // until the program ends.
    for (Size s : kSizes) {
        registerYuv(s);
        registerBayer(s);
        registerFormats(s);
        registerJpeg(s);
    }
}

} // namespace zt::bench

int main(int argc, char** argv)
{
    // One core: the frame callback runs on one thread.
    cpu_set_t one;
    // The set is an uninitialised local and has to be cleared before one bit is added.
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    // Pid 0 means the calling thread. Threads started later inherit the mask, so this comes before
    // any library can start its own.
    sched_setaffinity(0, sizeof one, &one);
#ifdef ZT_HAVE_OPENCV
    cv::setNumThreads(1);
#endif
    zt::bench::registerConverterBenchmarks();
    // Both registrations have to precede runBenchmarks, which can run only what has been added by
    // then.
    zt::bench::registerAnalysisBenchmarks();
    return zt::bench::runBenchmarks(argc, argv);
}
