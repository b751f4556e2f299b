// Frame path converters of the image library at VGA and 1080p on one core, side by side with the
// best libraries available (libyuv, OpenCV, TurboJPEG), ending with each of ours as a ratio to its peers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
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

namespace {

using namespace imgproc;
using Bytes = std::vector<std::uint8_t>;

struct Size {
    int w, h;
};
constexpr Size kSizes[] = {{640, 480}, {1920, 1080}};

Bytes randomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& v : b)
        v = static_cast<std::uint8_t>(rng());
    return b;
}

// A picture-like B, G, R frame with filled rows (gradients, edges and a little noise) for JPEG.
Bytes pictureBgr(int w, int h)
{
    Bytes img(filledImageBytes(w, h));
    std::mt19937 rng(7);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = img.data() + static_cast<std::size_t>(filledStride(w)) * y + 3 * x;
            const int noise = static_cast<int>(rng() % 9) - 4;
            const int band = ((x / 64) + (y / 48)) % 2 ? 60 : 0;
            p[0] = static_cast<std::uint8_t>(std::clamp(x * 255 / w + noise, 0, 255));
            p[1] = static_cast<std::uint8_t>(std::clamp(y * 255 / h + band / 2 + noise, 0, 255));
            p[2] = static_cast<std::uint8_t>(std::clamp(128 + band + noise, 0, 255));
        }
    return img;
}

std::string label(const std::string& group, const std::string& impl, Size s)
{
    return group + "/" + impl + "/" + std::to_string(s.w) + "x" + std::to_string(s.h);
}

void add(const std::string& group, const std::string& impl, Size s, std::function<void()> body)
{
    benchmark::RegisterBenchmark(label(group, impl, s).c_str(), [body](benchmark::State& st) {
        for (auto _ : st)
            body();
    })->Unit(benchmark::kMicrosecond);
}

// Buffers live for the whole run; each benchmark closes over its own.
std::vector<std::unique_ptr<Bytes>> g_buffers;
Bytes& buffer(std::size_t n, unsigned seed = 0)
{
    g_buffers.push_back(std::make_unique<Bytes>(seed ? randomBytes(n, seed) : Bytes(n)));
    return *g_buffers.back();
}

void registerYuv(Size s)
{
    const int w = s.w, h = s.h;
    const std::uint8_t* src = buffer(static_cast<std::size_t>(2 * w * h), 1).data();
    std::uint8_t* dst = buffer(filledImageBytes(w, h) + 32).data();
    using Fn = void (*)(const std::uint8_t*, std::uint8_t*, int, int, int);
    const std::pair<const char*, Fn> ours[] = {
        {"Yuv422ToRgb24C", Yuv422ToRgb24C},       {"Yuv422ToRgb24", Yuv422ToRgb24},
        {"Yuv422ToRgb24Mmx", Yuv422ToRgb24Mmx},   {"Yuv422ToRgb24MmxAlt", Yuv422ToRgb24MmxAlt},
        {"Yuv422ToRgb24Unscaled", Yuv422ToRgb24Unscaled}, {"Yuv422ToRgb24Tight", Yuv422ToRgb24Tight},
    };
    for (const auto& [group, order] : {std::pair{"yuyv", 0}, std::pair{"uyvy", 3}}) {
        for (const auto& [name, fn] : ours)
            add(group, name, s, [=] { fn(src, dst, w, h, order); });
        add(group, "Yuv422ToRgb24Adjusted", s, [=] { Yuv422ToRgb24Adjusted(src, dst, w, h, order, 256, 100, 178, 140); });
#ifdef ZT_HAVE_LIBYUV
        std::uint8_t* argb = buffer(static_cast<std::size_t>(4 * w * h)).data();
        add(group, "peer:libyuv", s, [=] {
            if (order == 0)
                libyuv::YUY2ToARGB(src, 2 * w, argb, 4 * w, w, h);
            else
                libyuv::UYVYToARGB(src, 2 * w, argb, 4 * w, w, h);
            libyuv::ARGBToRGB24(argb, 4 * w, dst, 3 * w, w, h);
        });
#endif
#ifdef ZT_HAVE_OPENCV
        add(group, "peer:opencv", s, [=] {
            const cv::Mat in(h, w, CV_8UC2, const_cast<std::uint8_t*>(src));
            cv::Mat out(h, w, CV_8UC3, dst, static_cast<std::size_t>(filledStride(w)));
            cv::cvtColor(in, out, order == 0 ? cv::COLOR_YUV2BGR_YUYV : cv::COLOR_YUV2BGR_UYVY);
        });
#endif
    }
}

void registerBayer(Size s)
{
    const int w = s.w, h = s.h;
    const std::uint8_t* raw = buffer(static_cast<std::size_t>((w + 4) * h), 2).data();
    std::uint8_t* dst = buffer(filledImageBytes(w, h) + 32).data();
    add("bayer", "BayerToRgb24Bilinear", s, [=] { BayerToRgb24Bilinear(raw, dst, w, h, 0, 0); });
    add("bayer", "BayerToRgb24BilinearFilled", s, [=] { BayerToRgb24BilinearFilled(raw, dst, w, h, 0, 0); });
    add("bayer", "BayerToRgb24Nearest", s, [=] { BayerToRgb24Nearest(raw, dst, w, h, 0, 0); });
    add("bayer", "BayerToRgb24Replicate", s, [=] { BayerToRgb24Replicate(raw, dst, w, h, 0); });
    add("bayer", "BayerToRgb24ReplicateMmx", s, [=] { BayerToRgb24ReplicateMmx(raw, dst, w, h, 0); });
    add("bayer", "BayerToRgb24Mosaic", s, [=] { BayerToRgb24Mosaic(raw, dst, w, h, 0); });
    add("bayer", "RawCellsToGreyRgb24", s, [=] { RawCellsToGreyRgb24(raw, dst, w, h); });
    add("bayer", "GreyToRgb24Mmx", s, [=] { GreyToRgb24Mmx(raw, dst, w, h); });
#ifdef ZT_HAVE_OPENCV
    add("bayer", "peer:opencv", s, [=] {
        const cv::Mat in(h, w, CV_8UC1, const_cast<std::uint8_t*>(raw));
        cv::Mat out(h, w, CV_8UC3, dst, static_cast<std::size_t>(filledStride(w)));
        cv::cvtColor(in, out, cv::COLOR_BayerBG2BGR);
    });
#endif
}

void registerFormats(Size s)
{
    const int w = s.w, h = s.h;
    const std::uint8_t* src = buffer(filledImageBytes(w, h), 3).data();
    std::uint8_t* dst = buffer(filledImageBytes(w, h) + 32).data();
    add("rgb565", "Rgb565ToRgb24", s, [=] { Rgb565ToRgb24(src, dst, w, h, 0); });
    add("rgb555", "Rgb555ToRgb24", s, [=] { Rgb555ToRgb24(src, dst, w, h, 0); });
    add("rgb444", "Rgb444PackedToRgb24", s, [=] { Rgb444PackedToRgb24(src, dst, w, h); });
    add("depth", "EmulateRgb565Depth", s, [=] { EmulateRgb565Depth(dst, w, h); });
    add("grey", "Rgb24ToGreyInPlace", s, [=] { Rgb24ToGreyInPlace(dst, w, h); });
    add("yuv444", "Rgb24ToYuv444", s, [=] { Rgb24ToYuv444(src, dst, w, h); });
    add("yuv444", "Yuv444ToRgb24", s, [=] { Yuv444ToRgb24(src, dst, w, h); });
}

void registerJpeg(Size s)
{
    const int w = s.w, h = s.h;
    constexpr int kQuality = 85;
    g_buffers.push_back(std::make_unique<Bytes>(pictureBgr(w, h)));
    const std::uint8_t* img = g_buffers.back()->data();
    const std::size_t cap = filledImageBytes(w, h) + 32;
    std::uint8_t* out = buffer(cap).data();
    std::uint8_t* dst = buffer(cap).data();
    // One stream, made once, for the decoders.
    Bytes& jpeg = buffer(cap);
    const int n = EncodeRgb24ToJpegMemory(jpeg.data(), cap, img, w, h, 1, kQuality);
    jpeg.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    const std::uint8_t* jp = jpeg.data();
    add("jpeg_encode", "EncodeRgb24ToJpegMemory", s,
        [=] { benchmark::DoNotOptimize(EncodeRgb24ToJpegMemory(out, cap, img, w, h, 1, kQuality)); });
    add("jpeg_decode", "DecodeJpegBufferIjl", s, [=] { benchmark::DoNotOptimize(DecodeJpegBufferIjl(dst, cap, jp, n)); });
    add("jpeg_decode", "DecodeJpegMemoryToRgb24", s, [=] {
        int dw, dh;
        benchmark::DoNotOptimize(DecodeJpegMemoryToRgb24(dst, cap, jp, dw, dh, n));
    });
#ifdef ZT_HAVE_TURBOJPEG
    tjhandle enc = tjInitCompress();
    tjhandle dec = tjInitDecompress();
    add("jpeg_encode", "peer:turbojpeg", s, [=] {
        unsigned char* o = out;
        unsigned long size = tjBufSize(w, h, TJSAMP_420);
        tjCompress2(enc, img, w, filledStride(w), h, TJPF_BGR, &o, &size, TJSAMP_420, kQuality, TJFLAG_NOREALLOC);
    });
    add("jpeg_decode", "peer:turbojpeg", s,
        [=] { tjDecompress2(dec, jp, static_cast<unsigned long>(n), dst, w, filledStride(w), h, TJPF_BGR, 0); });
#endif
}

// Keeps the fastest repetition of each benchmark (the machine may be shared), shows the rest as
// usual, and at the end prints ours against each peer of the same group and size.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        std::vector<Run> shown;
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Aggregate) {
                shown.push_back(r);
                continue;
            }
            if (r.repetitions <= 1)
                shown.push_back(r);
            const std::string name = r.run_name.str();
            const double t = r.GetAdjustedRealTime();
            const auto it = times_.find(name);
            if (it == times_.end() || t < it->second)
                times_[name] = t;
        }
        if (!shown.empty())
            ConsoleReporter::ReportRuns(shown);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // name = group/impl/size
        std::map<std::string, std::map<std::string, double>> ours, peers;
        for (const auto& [name, t] : times_) {
            const auto a = name.find('/'), b = name.rfind('/');
            const std::string key = name.substr(0, a) + " " + name.substr(b + 1);
            const std::string impl = name.substr(a + 1, b - a - 1);
            (impl.rfind("peer:", 0) == 0 ? peers : ours)[key][impl] = t;
        }
        std::printf("\nRatio of our time to the peer's time, fastest repetitions (below 1.0 = faster than the peer)\n");
        for (const auto& [key, impls] : ours) {
            const auto p = peers.find(key);
            if (p == peers.end())
                continue;
            for (const auto& [impl, t] : impls) {
                std::printf("%-22s %-28s", key.c_str(), impl.c_str());
                for (const auto& [peer, pt] : p->second)
                    std::printf("  %s %.2fx", peer.substr(5).c_str(), t / pt);
                std::printf("\n");
            }
        }
    }

private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv)
{
    // One core: the frame callback runs on one thread.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
#ifdef ZT_HAVE_OPENCV
    cv::setNumThreads(1);
#endif
    for (Size s : kSizes) {
        registerYuv(s);
        registerBayer(s);
        registerFormats(s);
        registerJpeg(s);
    }
    // Five repetitions unless asked otherwise: the summary takes the fastest of each.
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5";
    if (std::none_of(args.begin(), args.end(),
                     [](const char* a) { return std::string(a).rfind("--benchmark_repetitions", 0) == 0; }))
        args.push_back(repetitions.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
