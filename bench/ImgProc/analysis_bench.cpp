// The analysis and processing routines at 1920 x 1080 on one core. The filters and demosaics are
// paired in alternating rounds with OpenCV's nearest routine (single-threaded), the chroma denoise
// filter with a plain copy of the frame it writes.
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "ImageProc/ImgProc/area_statistics.h"
#include "ImageProc/ImgProc/bayer_block_kernel.h"
#include "ImageProc/ImgProc/colour_science.h"
#include "ImageProc/ImgProc/filters.h"
#include "ImageProc/ImgProc/frame_layout.h"
#include "ImageProc/ImgProc/uv_denoise_filter.h"
#include "bench/ImgProc/bench_frames.h"
#include "bench/paired_rounds.h"

#ifdef ZT_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace zt::bench {

namespace {

using Body = std::function<void()>;

constexpr Size kSize{1920, 1080};
constexpr int kW = kSize.w;
constexpr int kH = kSize.h;

// A smooth scene with edges and noise, so that every branch of the filters is taken.
Bytes scene(std::size_t bytes, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes b(bytes);
    for (std::size_t i = 0; i < bytes; ++i)
        b[i] = static_cast<std::uint8_t>(((i / 7) % 200) + (i % 1931 < 900 ? 30 : 0) + (rng() & 15));
    return b;
}

void single(const std::string& name, Body body)
{
    benchmark::RegisterBenchmark((name + "/" + kSize.label()).c_str(), [body](benchmark::State& st) {
        for (auto _ : st)
            body();
        st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(kW) * kH);
    })->Unit(benchmark::kMillisecond);
}

void pair(const std::string& group, const std::string& ours, const std::string& peer, Body oursBody, Body peerBody)
{
    PairedRounds::instance().add(group, ours, peer, kSize.label(), std::move(oursBody), std::move(peerBody));
}

void registerDenoise()
{
    const std::uint8_t* raw = buffer(scene(static_cast<std::size_t>(kW) * kH, 1)).data();
    const std::size_t outBytes = static_cast<std::size_t>(kW) * kH * 3;
    std::uint8_t* out = buffer(outBytes).data();
    const std::uint8_t* copySrc = buffer(outBytes, 9).data();
    std::uint8_t* copyDst = buffer(outBytes).data();
    imgproc::UVDenoiseInit(4096, kH);
    imgproc::UVDenoiseSetParams(0, 0, 0, 0, 0, 0);
    // The copy is of the RGB24 frame the filter writes (3 bytes a pixel).
    pair("uvdenoise", "UVDenoiseProcess", "memcpy-rgb24", [=] { imgproc::UVDenoiseProcess(raw, out, kW, kH); },
         [=] { std::memcpy(copyDst, copySrc, outBytes); });
}

void registerSharpen()
{
    // The kernel reads the frame in 2 x 2 cell order; its time does not depend on the content, so the
    // same bytes serve both sides.
    const std::uint8_t* raw = buffer(scene(static_cast<std::size_t>(kW) * kH, 2)).data();
    std::uint8_t* out = buffer(static_cast<std::size_t>(kW) * kH * 3).data();
    std::uint8_t* peerOut = buffer(static_cast<std::size_t>(kW) * kH * 3).data();
    const Body ours = [=] {
        imgproc::BayerDemosaicSetSharpening(3, 4);
        imgproc::BayerDemosaicSharpen(kW, kH, raw, kW * kH, out, kW * kH * 3, 0);
    };
#ifdef ZT_HAVE_OPENCV
    pair("sharpen", "BayerDemosaicSharpen", "opencv-EA", ours, [=] {
        const cv::Mat in(kH, kW, CV_8UC1, const_cast<std::uint8_t*>(raw));
        cv::Mat o(kH, kW, CV_8UC3, peerOut);
        cv::cvtColor(in, o, cv::COLOR_BayerBG2BGR_EA);
    });
#else
    (void)peerOut;
    single("sharpen/BayerDemosaicSharpen", ours);
#endif
}

void registerFilters()
{
    const std::size_t filled = imgproc::filledImageBytes(kW, kH);
    const std::uint8_t* src = buffer(scene(filled, 3)).data();
    std::uint8_t* dst = buffer(filled).data();
    std::uint8_t* peerDst = buffer(filled).data();
    const Body median = [=] { imgproc::MedianFilter(src, dst, kW, kH, 3); };
    const std::uint8_t* boxSrc = buffer(scene(imgproc::packedImageBytes(kW, kH), 5)).data();
    const auto box = [=](int r) { return [=] { imgproc::BoxFilter(boxSrc, dst, kW, kH, r); }; };
#ifdef ZT_HAVE_OPENCV
    const std::size_t stride = static_cast<std::size_t>(imgproc::filledStride(kW));
    // Ours takes the median of one channel of the three and writes it to all three; OpenCV is paired
    // both on the same three-channel bytes and on one plane of the size (only the median work).
    pair("median3x3", "MedianFilter", "opencv-3ch", median, [=] {
        const cv::Mat in(kH, kW, CV_8UC3, const_cast<std::uint8_t*>(src), stride);
        cv::Mat out(kH, kW, CV_8UC3, peerDst, stride);
        cv::medianBlur(in, out, 3);
    });
    const std::uint8_t* plane = buffer(scene(static_cast<std::size_t>(kW) * kH, 4)).data();
    pair("median3x3", "MedianFilter", "opencv-1ch", median, [=] {
        const cv::Mat in(kH, kW, CV_8UC1, const_cast<std::uint8_t*>(plane));
        cv::Mat out(kH, kW, CV_8UC1, peerDst);
        cv::medianBlur(in, out, 3);
    });
    for (int r : {1, 7}) {
        pair("box_r" + std::to_string(r), "BoxFilter", "opencv", box(r), [=] {
            const cv::Mat in(kH, kW, CV_8UC3, const_cast<std::uint8_t*>(boxSrc));
            cv::Mat out(kH, kW, CV_8UC3, peerDst);
            cv::blur(in, out, cv::Size(2 * r + 1, 2 * r + 1));
        });
    }
#else
    (void)peerDst;
    single("median3x3/MedianFilter", median);
    single("box_r1/BoxFilter", box(1));
    single("box_r7/BoxFilter", box(7));
#endif
    std::uint8_t* image = buffer(filled).data();
    std::uint8_t* work = buffer(filled).data();
    single("FilterNoiseInYuvMedian", [=] {
        std::memcpy(image, src, filled);
        imgproc::FilterNoiseInYuv(image, work, kW, kH, 4);
    });
}

void registerStatistics()
{
    const std::uint8_t* src = buffer(scene(imgproc::filledImageBytes(kW, kH), 6)).data();
    std::uint8_t* hist = buffer(98336).data();
    single("AccumulateRgb24Histograms",
           [=] { imgproc::AccumulateRgb24Histograms(src, hist, kW, kH, 0, 0, kW, kH); });
    const std::uint8_t* raw = buffer(scene(static_cast<std::size_t>(kW) * kH * 5 / 4, 7)).data();
    single("AccumulateRawHistograms",
           [=] { imgproc::AccumulateRawHistograms(raw, hist, kW, kH, 0, kH - 1, kW, -1, 0); });
    std::uint8_t* img = buffer(scene(imgproc::filledImageBytes(kW, kH), 8)).data();
    single("ApplyColorMatrixMmx", [=] {
        static const int matrix[9] = {358, -179, 76, -125, 384, 2, -76, -128, 460};
        imgproc::ApplyColorMatrixMmx(img, matrix, kW, kH);
    });
}

} // namespace

void registerAnalysisBenchmarks()
{
    registerDenoise();
    registerSharpen();
    registerFilters();
    registerStatistics();
}

} // namespace zt::bench
