// Benchmarks of the analysis and processing routines at 1920 x 1080 on one core; the demosaics are
// set beside OpenCV's edge-aware Bayer conversion and report their time as a ratio to it.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "ImageProc/ImgProc/area_statistics.h"
#include "ImageProc/ImgProc/bayer_block_kernel.h"
#include "ImageProc/ImgProc/colour_science.h"
#include "ImageProc/ImgProc/filters.h"
#include "ImageProc/ImgProc/frame_layout.h"
#include "ImageProc/ImgProc/uv_denoise_filter.h"

#ifdef ZT_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kW = 1920;
constexpr int kH = 1080;

using Bytes = std::vector<std::uint8_t>;

// A smooth scene with edges and noise, so that every branch of the filters is taken.
Bytes scene(std::size_t bytes, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes b(bytes);
    for (std::size_t i = 0; i < bytes; ++i)
        b[i] = static_cast<std::uint8_t>(((i / 7) % 200) + (i % 1931 < 900 ? 30 : 0) + (rng() & 15));
    return b;
}

// Shortest of several runs, in seconds.
double fastest(const std::function<void()>& f, int runs = 7)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    return best;
}

void reportAgainstOpenCv(benchmark::State& state, const Bytes& raw, const std::function<void()>& ours)
{
#ifdef ZT_HAVE_OPENCV
    cv::setNumThreads(1);
    const cv::Mat in(kH, kW, CV_8UC1, const_cast<std::uint8_t*>(raw.data()));
    cv::Mat out;
    const double cvTime = fastest([&] { cv::cvtColor(in, out, cv::COLOR_BayerBG2BGR_EA); });
    const double ourTime = fastest(ours);
    state.counters["opencv_EA_ms"] = cvTime * 1e3;
    state.counters["ratio_vs_opencv_EA"] = ourTime / cvTime;
#else
    (void)state;
    (void)raw;
    (void)ours;
#endif
}

void pixelsProcessed(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kW) * kH);
}

void BM_UVDenoiseProcess(benchmark::State& state)
{
    const Bytes raw = scene(static_cast<std::size_t>(kW) * kH, 1);
    Bytes out(static_cast<std::size_t>(kW) * kH * 3);
    imgproc::UVDenoiseInit(4096, kH);
    imgproc::UVDenoiseSetParams(0, 0, 0, 0, 0, 0);
    for (auto _ : state) {
        imgproc::UVDenoiseProcess(raw.data(), out.data(), kW, kH);
        benchmark::DoNotOptimize(out.data());
    }
    pixelsProcessed(state);
    reportAgainstOpenCv(state, raw, [&] { imgproc::UVDenoiseProcess(raw.data(), out.data(), kW, kH); });
    imgproc::UVDenoiseClose();
}
BENCHMARK(BM_UVDenoiseProcess)->Unit(benchmark::kMillisecond);

void BM_BayerDemosaicSharpen(benchmark::State& state)
{
    // The kernel reads the frame in 2 x 2 cell order; its time does not depend on the content, so the
    // same bytes serve both sides.
    const Bytes raw = scene(static_cast<std::size_t>(kW) * kH, 2);
    const Bytes& cells = raw;
    Bytes out(static_cast<std::size_t>(kW) * kH * 3);
    const int length = static_cast<int>(out.size());
    imgproc::BayerDemosaicSetSharpening(3, 4);
    for (auto _ : state) {
        imgproc::BayerDemosaicSharpen(kW, kH, cells.data(), kW * kH, out.data(), length, 0);
        benchmark::DoNotOptimize(out.data());
    }
    pixelsProcessed(state);
    reportAgainstOpenCv(state, raw, [&] {
        imgproc::BayerDemosaicSharpen(kW, kH, cells.data(), kW * kH, out.data(), length, 0);
    });
}
BENCHMARK(BM_BayerDemosaicSharpen)->Unit(benchmark::kMillisecond);

void BM_MedianFilter3x3(benchmark::State& state)
{
    const Bytes src = scene(imgproc::filledImageBytes(kW, kH), 3);
    Bytes dst(src.size());
    for (auto _ : state) {
        imgproc::MedianFilter(src.data(), dst.data(), kW, kH, 3);
        benchmark::DoNotOptimize(dst.data());
    }
    pixelsProcessed(state);
}
BENCHMARK(BM_MedianFilter3x3)->Unit(benchmark::kMillisecond);

void BM_FilterNoiseInYuvMedian(benchmark::State& state)
{
    const Bytes src = scene(imgproc::filledImageBytes(kW, kH), 4);
    Bytes image(src.size()), work(src.size());
    for (auto _ : state) {
        image = src;
        imgproc::FilterNoiseInYuv(image.data(), work.data(), kW, kH, 4);
        benchmark::DoNotOptimize(work.data());
    }
    pixelsProcessed(state);
}
BENCHMARK(BM_FilterNoiseInYuvMedian)->Unit(benchmark::kMillisecond);

void BM_BoxFilter(benchmark::State& state)
{
    const Bytes src = scene(imgproc::packedImageBytes(kW, kH), 5);
    Bytes dst(src.size());
    const int r = static_cast<int>(state.range(0));
    for (auto _ : state) {
        imgproc::BoxFilter(src.data(), dst.data(), kW, kH, r);
        benchmark::DoNotOptimize(dst.data());
    }
    pixelsProcessed(state);
}
BENCHMARK(BM_BoxFilter)->Arg(1)->Arg(7)->Unit(benchmark::kMillisecond);

void BM_AccumulateRgb24Histograms(benchmark::State& state)
{
    const Bytes src = scene(imgproc::filledImageBytes(kW, kH), 6);
    Bytes hist(98336);
    for (auto _ : state) {
        imgproc::AccumulateRgb24Histograms(src.data(), hist.data(), kW, kH, 0, 0, kW, kH);
        benchmark::DoNotOptimize(hist.data());
    }
    pixelsProcessed(state);
}
BENCHMARK(BM_AccumulateRgb24Histograms)->Unit(benchmark::kMillisecond);

void BM_AccumulateRawHistograms(benchmark::State& state)
{
    const Bytes raw = scene(static_cast<std::size_t>(kW) * kH * 5 / 4, 7);
    Bytes hist(98336);
    for (auto _ : state) {
        imgproc::AccumulateRawHistograms(raw.data(), hist.data(), kW, kH, 0, kH - 1, kW, -1, 0);
        benchmark::DoNotOptimize(hist.data());
    }
    pixelsProcessed(state);
}
BENCHMARK(BM_AccumulateRawHistograms)->Unit(benchmark::kMillisecond);

void BM_ApplyColorMatrixMmx(benchmark::State& state)
{
    const int matrix[9] = {358, -179, 76, -125, 384, 2, -76, -128, 460};
    Bytes img = scene(imgproc::filledImageBytes(kW, kH), 8);
    for (auto _ : state) {
        imgproc::ApplyColorMatrixMmx(img.data(), matrix, kW, kH);
        benchmark::DoNotOptimize(img.data());
    }
    pixelsProcessed(state);
}
BENCHMARK(BM_ApplyColorMatrixMmx)->Unit(benchmark::kMillisecond);

} // namespace
