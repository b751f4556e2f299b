// The adjustment chain and the per-frame measurements on the processed image, each compared with
// the routine it calls.
#include <cstring>
#include <functional>
#include <vector>

#include "ImageProc/ImgProc/area_statistics.h"
#include "ImageProc/ImgProc/bayer_geometry.h"
#include "ImageProc/ImgProc/colour_adjust.h"
#include "ImageProc/ImgProc/colour_science.h"
#include "ImageProc/ImgProc/filters.h"
#include "ImageProc/ImgProc/geometry_marks.h"
#include "ImageProc/ImgProc/pixel_formats.h"
#include "ImageProc/ImgProc/resampling.h"
#include "ImageProc/ImgProc/white_balance.h"
#include "ImageProc/ImgProc/yuv422_to_rgb24.h"
#include "ImageProc/ImgProc/yuv444.h"
#include "lumera/image_exchange.h"
#include "lumera/pipeline_routines.h"
#include "platform/core/shared_block.h"
#include "tests/lumera/engine_fixture.h"

namespace lumera::test {
namespace {

// Checks that the engine's processing of a delivered frame gives the same bytes and state words as
// direct calls to the image routines. A test writes viewer state words, delivers a frame through
// the fixture, then reads the display buffer, the state or the shared block and compares it with a
// reference built from the same input. The engine keeps its state between frames, so tests that
// loop over settings restore the defaults before each one. The later tests cover measurements, the
// lost-bit request, the image exchange block and Bayer gains, where results land outside the
// picture or outlive the frame.
constexpr int kW = 16;
constexpr int kH = 8;
constexpr std::size_t kBytes = kW * kH * 3;

// The bytes run from 40 to 219, so the cast never wraps and no channel starts at 0 or 255. The
// first pixels are 40, 77, 114 and 151, 188, 45.
std::vector<std::uint8_t> picture()
{
    std::vector<std::uint8_t> img(kBytes);
    for (std::size_t i = 0; i < kBytes; ++i)
        img[i] = static_cast<std::uint8_t>(40 + (i * 37) % 180);
    return img;
}

// The processed image arrives unconverted (format 103) and is shown upright unless a case flips it.
class ChainTest : public EngineTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because configure and setWord work on the engine it
        // prepares.
        EngineTest::SetUp();
        configure(103, kW, kH);
        setWord(vs::kOrientation, 1);
    }
    // Copies a fixed kBytes from the display whatever the size of the frame, so it fits only the
    // 16 x 8 configuration. Tests with other sizes read the display themselves.
    std::vector<std::uint8_t> run(std::vector<std::uint8_t> frame)
    {
        deliver(frame);
        const std::uint8_t* d = buffers().display();
        return { d, d + kBytes };
    }
};

TEST_F(ChainTest, EachSwitchMatchesItsRoutine)
{
    // The cases switch the matrix on without writing coefficients, so these nine must equal the
    // ones the chain uses after ApplyViewerDefaults. If the defaults change, change them here too.
    const auto matrix = [](std::int32_t* m) {
        const std::int32_t values[9] = { 358, -179, 76, -125, 384, 2, -76, -128, 460 };
        std::memcpy(m, values, sizeof values);
    };
    // Words a case does not list keep their defaults, and the expected calls rely on that.
    // "offsets packed" writes only the first and third offsets, 300 and 200, and passes 256 for
    // the second; "contrast fixed pivot" writes the factor 400 and expects the pivot 128.
    const struct {
        const char* what;
        // Selectors run opposite to the routines' arguments. Bit selector 1 means bit 7 and 8
        // means bit 0; channel 1 means byte 2 of a pixel and 3 means byte 0. A channel out of
        // range, here INT32_MIN, is expected to act like channel 1.
        std::vector<std::pair<int, std::int32_t>> words;
        // Edits a copy of the input in place, so a routine that needs a separate output buffer has
        // to copy its result back.
        std::function<void(std::uint8_t*)> expected;
    } cases[] = {
        { "matrix packed", { { vs::kColorMatrixOn, 1 } },
            [&](std::uint8_t* img) {
                std::int32_t m[9];
                matrix(m);
                imgproc::ApplyColorMatrixMmx(img, m, kW, kH);
            } },
        { "matrix fixed", { { vs::kColorMatrixOn, 2 } },
            [&](std::uint8_t* img) {
                std::int32_t m[9];
                matrix(m);
                ApplyColorMatrixFixed(img, m, kW, kH);
            } },
        { "balance around the matrix", { { vs::kColorMatrixOn, 1 }, { vs::kRgbWhiteBalance, 1 } },
            [&](std::uint8_t* img) {
                std::int32_t m[9];
                matrix(m);
                // With the matrix on, the single balance word stands for two passes, one before
                // the matrix and one on its result.
                imgproc::GrayWorldAwbMmx(img, kW, kH);
                imgproc::ApplyColorMatrixMmx(img, m, kW, kH);
                imgproc::GrayWorldAwbMmx(img, kW, kH);
            } },
        { "balance to green", { { vs::kRgbWhiteBalance, 2 } },
            [](std::uint8_t* img) { imgproc::GrayWorldAwbToGreen(img, kW, kH); } },
        { "balance clamped", { { vs::kRgbWhiteBalance, 5 } },
            [](std::uint8_t* img) { imgproc::GrayWorldAwbClamped(img, kW, kH); } },
        { "byte table", { { vs::kToneCurveOn, 1 } },
            [](std::uint8_t* img) {
                // A private state block, separate from the engine's, gives the tone table that the
                // defaults produce. The defaults must be written before BuildToneLut reads them,
                // and the vector must outlive the view made on it.
                std::vector<std::int32_t> words(kViewerStateWords, 0);
                const ViewerState s(words.data());
                ApplyViewerDefaults(s);
                BuildToneLut(s);
                imgproc::ApplyByteLut(img, kW, kH, &words[vs::kToneLut]);
            } },
        { "offsets packed", { { vs::kOffsetsOn, 3 }, { vs::kOffsets, 300 }, { vs::kOffsets + 2, 200 } },
            [](std::uint8_t* img) { imgproc::AddChannelOffsetsMmx(img, kW, kH, 300, 256, 200); } },
        { "offsets plain", { { vs::kOffsetsOn, 1 }, { vs::kOffsets + 1, 100 } },
            [](std::uint8_t* img) { AddChannelOffsets(img, kW, kH, 256, 100, 256); } },
        { "contrast fixed pivot", { { vs::kContrast, 2 }, { vs::kContrastFactor, 400 } },
            [](std::uint8_t* img) { ContrastAroundPivot(img, kW, kH, 400, 128); } },
        { "upside down", { { vs::kOrientation, 0 } },
            [](std::uint8_t* img) { imgproc::FlipRgb24VerticalMmx(img, kW, kH); } },
        { "mirror", { { vs::kMirror, 1 } },
            [](std::uint8_t* img) { imgproc::MirrorRgb24Rows(img, kW, kH); } },
        { "red as grey", { { vs::kChannelViewOn, 1 }, { vs::kChannel, 1 } },
            [](std::uint8_t* img) { imgproc::ChannelToGrey(img, kW, kH, 2); } },
        { "blue as grey", { { vs::kChannelViewOn, 1 }, { vs::kChannel, 3 } },
            [](std::uint8_t* img) { imgproc::ChannelToGrey(img, kW, kH, 0); } },
        { "channel out of range", { { vs::kChannelViewOn, 1 }, { vs::kChannel, INT32_MIN } },
            [](std::uint8_t* img) { imgproc::ChannelToGrey(img, kW, kH, 2); } },
        { "bit 7 of green", { { vs::kBitPlaneOn, 1 }, { vs::kBitSelector, 1 } },
            [](std::uint8_t* img) { imgproc::GreenBitPlaneToMask(img, kW, kH, 7); } },
        { "bit 0 of green", { { vs::kBitPlaneOn, 1 }, { vs::kBitSelector, 8 } },
            [](std::uint8_t* img) { imgproc::GreenBitPlaneToMask(img, kW, kH, 0); } },
        { "quadrants", { { vs::kQuadrants, 1 } },
            [](std::uint8_t* img) {
                std::vector<std::uint8_t> out(kBytes);
                imgproc::SplitBayerQuadrants(img, out.data(), kW, kH);
                std::memcpy(img, out.data(), kBytes);
            } },
        { "grey depth", { { vs::kDepthEmulation, 1 } },
            [](std::uint8_t* img) { imgproc::Rgb24ToGreyInPlace(img, kW, kH); } },
        { "565 depth", { { vs::kDepthEmulation, 2 } },
            [](std::uint8_t* img) { imgproc::EmulateRgb565Depth(img, kW, kH); } },
        { "444 depth", { { vs::kDepthEmulation, 5 } },
            [](std::uint8_t* img) { imgproc::EmulateRgb444Depth(img, kW, kH); } },
        { "noise filter", { { vs::kNoiseFilter, 1 } },
            [](std::uint8_t* img) {
                // The output has 64 bytes more than the image; only the first kBytes are copied
                // back, so the extra never reaches the comparison.
                std::vector<std::uint8_t> out(kBytes + 64);
                imgproc::FilterNoiseInYuv(img, out.data(), kW, kH, 1);
                std::memcpy(img, out.data(), kBytes);
            } },
    };
    for (const auto& c : cases) {
        const auto input = picture();
        auto expected = input;
        c.expected(expected.data());
        // Clears the switches of the previous case. The format and orientation follow the defaults
        // so that these cannot overwrite them, and the case's own words come last, which lets
        // "upside down" replace orientation 1 with 0.
        ApplyViewerDefaults(engine->state());
        configure(103, kW, kH);
        setWord(vs::kOrientation, 1);
        for (const auto& [n, v] : c.words)
            setWord(n, v);
        EXPECT_EQ(run(input), expected) << c.what;
        // Guards against an empty pass: if the routine left this picture unchanged, a switch that
        // did nothing would match too.
        EXPECT_NE(expected, input) << c.what;
    }
}

TEST_F(ChainTest, YuvFramesShownUpsideDownEqualTheConversionFlipped)
{
    using Converter = void (*)(const std::uint8_t*, std::uint8_t*, int, int, int);
    // Fits the adjusted converter to the common signature. Its four constants must match the
    // brightness, gain and weight words written to the state below.
    const auto adjusted = [](const std::uint8_t* s, std::uint8_t* d, int w, int h, int o) {
        imgproc::Yuv422ToRgb24Adjusted(s, d, w, h, o, 256, 100, 178, 140);
    };
    // Pairs a select value with the converter it must reach. 7 has no converter of its own here
    // and is expected to give the C one, like 2.
    const struct {
        std::int32_t select;
        Converter convert;
    } converters[] = { { 0, imgproc::Yuv422ToRgb24 }, { 1, imgproc::Yuv422ToRgb24Mmx },
        { 2, imgproc::Yuv422ToRgb24C }, { 3, imgproc::Yuv422ToRgb24MmxAlt }, { 64, adjusted },
        { 128, imgproc::Yuv422ToRgb24Unscaled }, { 7, imgproc::Yuv422ToRgb24C } };
    // Offsets before the flip keep the separate flip; without them the conversion writes bottom-up.
    for (const bool offsets : { false, true })
        for (const auto& c : converters)
            for (const int width : { 36, 38 })
                for (const int order : { 0, 3 }) {
                    // An odd number of rows leaves a middle row that a flip must keep in place.
                    constexpr int kRows = 5;
                    std::vector<std::uint8_t> frame(2 * static_cast<std::size_t>(width) * kRows);
                    // The i / 7 term keeps the pattern from repeating every 256 bytes: byte 0 is
                    // 0, while byte 256 is 36 instead of 0 again.
                    for (std::size_t i = 0; i < frame.size(); ++i)
                        frame[i] = static_cast<std::uint8_t>((i * 73 + i / 7) & 0xFF);
                    // Uses the stride so that any padding at the row ends is compared as well. 36
                    // pixels take 108 bytes, a multiple of four; 38 take 114, which is not.
                    const std::size_t bytes = rgb24Stride(width) * kRows;
                    std::vector<std::uint8_t> expected(bytes);
                    c.convert(frame.data(), expected.data(), width, kRows, order);
                    if (offsets)
                        AddChannelOffsets(expected.data(), width, kRows, 256, 100, 256);
                    // The reference is flipped in both variants, so the direct bottom-up
                    // conversion must equal converting first and flipping afterwards.
                    imgproc::FlipRgb24VerticalMmx(expected.data(), width, kRows);

                    ApplyViewerDefaults(engine->state());
                    configure(0, width, kRows);
                    setWord(vs::kOrientation, 0);
                    setWord(vs::kYuvConverterSelect, c.select);
                    // Written for each converter, though only the adjusted one takes these values,
                    // so the others must also prove unaffected by them.
                    setWord(vs::kYuvBrightness, 256);
                    setWord(vs::kYuvGain, 100);
                    setWord(vs::kYuvUWeight, 178);
                    setWord(vs::kYuvVWeight, 140);
                    setWord(vs::kComponentOrder, order);
                    if (offsets) {
                        setWord(vs::kOffsetsOn, 1);
                        setWord(vs::kOffsets + 1, 100);
                    }
                    deliver(frame);
                    // Read directly because the image is larger than the kBytes that run copies:
                    // width 36 already needs at least 540 bytes.
                    const std::uint8_t* d = buffers().display();
                    EXPECT_EQ(std::vector<std::uint8_t>(d, d + bytes), expected)
                        << "select " << c.select << " width " << width << " order " << order
                        << (offsets ? " with offsets" : "");
                }
}

TEST_F(ChainTest, AdaptiveContrastTakesTheMeanGreenAsNextPivot)
{
    setWord(vs::kContrast, 1);
    const auto input = picture();
    run(input);
    std::int64_t sum = 0;
    // Green is the middle byte of each three-byte pixel.
    for (std::size_t i = 1; i < kBytes; i += 3)
        sum += input[i];
    // The mean is that of the frame as delivered, before contrast changes it, and the division by
    // 128 pixels drops the fraction.
    EXPECT_EQ(word(vs::kContrastPivot), sum / (kW * kH));
}

TEST_F(ChainTest, FrameAveragingBlendsIntoTheDisplay)
{
    const auto first = picture();
    run(first);
    // Averaging is still off for this frame, so the display holds it unblended. It must be copied
    // before the next delivery overwrites the buffer.
    const auto shown = std::vector<std::uint8_t>(buffers().display(), buffers().display() + kBytes);
    setWord(vs::kFrameAveraging, 1000); // clamped to 256
    std::vector<std::uint8_t> second(kBytes, 200);
    auto current = second;
    auto accumulated = shown;
    // The blend result lands in the second buffer, which starts as the earlier display; that
    // buffer is what the engine must show.
    imgproc::BlendFrameAverage(current.data(), accumulated.data(), kW, kH, 256);
    EXPECT_EQ(run(second), accumulated);
}

TEST_F(ChainTest, MeasurementsOnTheProcessedImage)
{
    setWord(vs::kSelection, 2);
    setWord(vs::kSelection + 1, 1);
    setWord(vs::kSelection + 2, 12);
    setWord(vs::kSelection + 3, 6);
    setWord(vs::kMeasureRgb, 1);
    setWord(vs::kHistogramSource, 1);
    const auto input = picture();
    run(input);
    // Display rows count from the bottom: rows 8 - 1 - 6 .. 8 - 1 - 1 of memory.
    int r, g, b;
    imgproc::AverageRgbInArea(input.data(), kW, kH, 2, 1, 12, 6, &r, &g, &b, 0);
    EXPECT_EQ(word(vs::kMeanRgb), r);
    EXPECT_EQ(word(vs::kMeanRgb + 1), g);
    EXPECT_EQ(word(vs::kMeanRgb + 2), b);
    int y, u, v;
    imgproc::RgbToYuvPixelRefs(r, g, b, y, u, v);
    EXPECT_EQ(word(vs::kMeanYuv), y);
    EXPECT_EQ(word(vs::kMeanYuv + 2), v);
    // Y, U and V come from the means as stored, also when they are scaled.
    setWord(vs::kDecimalScale, 2);
    run(input);
    // A decimal scale of 2 stores the mean times 100, so a stored 12345 would stand for 123.45 and
    // the integer division gives back 123.
    EXPECT_EQ(word(vs::kMeanRgb + 1) / 100, g);
    imgproc::RgbToYuvPixelRefs(word(vs::kMeanRgb), word(vs::kMeanRgb + 1), word(vs::kMeanRgb + 2), y, u, v);
    EXPECT_EQ(word(vs::kMeanYuv), y);
    EXPECT_EQ(word(vs::kMeanYuv + 1), u);
    EXPECT_EQ(word(vs::kMeanYuv + 2), v);
    std::vector<std::uint8_t> hist(kHistogramBufferSize, 0);
    imgproc::AccumulateRgb24Histograms(input.data(), hist.data(), kW, kH, 2, 1, 12, 6);
    // Two frames have run, yet the reference accumulates one, so the engine must start its
    // histogram afresh for each frame. Only the part from byte 8192 on is compared.
    EXPECT_EQ(0, std::memcmp(hist.data() + 8192, buffers().histogram() + 8192, 8192 + 16));
}

TEST_F(ChainTest, MeasurementsSurviveAnySelectionWords)
{
    // Selections reaching past both ends of the integer range, the same with the corners swapped,
    // and a mixed one with negative corners. Arithmetic on such words could overflow or index
    // outside the image unless they are limited first.
    const std::int32_t extremes[][4] = { { INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX },
        { INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN }, { -5, 3, 1000, -7 } };
    for (int request : { vs::kMeasureRgb, vs::kMeasureYuv, vs::kMeasureBayer, vs::kMeasureSharpness }) {
        for (const auto& rect : extremes) {
            // Also drops the request of the previous round, so each round runs one kind of
            // measurement.
            ApplyViewerDefaults(engine->state());
            configure(103, kW, kH);
            for (int i = 0; i < 4; ++i)
                setWord(vs::kSelection + i, rect[i]);
            setWord(request, 1);
            setWord(vs::kHistogramSource, request == vs::kMeasureRgb ? 1 : 2);
            setWord(vs::kDecimalScale, INT32_MAX);
            std::vector<std::uint8_t> frame(kBytes * 2, 0x42);
            run(frame);
            // A cleared busy word together with a count of one shows that the frame went through
            // to the end.
            EXPECT_EQ(word(vs::kPipelineBusy), 0);
            EXPECT_EQ(word(vs::kProcessedFrames), 1); // the defaults cleared the count
        }
    }
}

TEST_F(ChainTest, LostBitTestOfTheRawFrame)
{
    Recorder lostBit;
    const platform::WindowHandle handle = platform::registerTarget(&lostBit, false);
    engine->setLostBitDialog(handle);
    setWord(vs::kLostBitRequest, 1);
    // Bit 0 is the only one that varies: 0x81 and 0x80 differ by 0x01. The result marks the bits
    // that kept one value throughout the frame, hence the complement, 0xFE.
    std::vector<std::uint8_t> frame(kBytes, 0x81);
    frame[5] = 0x80;
    run(frame);
    EXPECT_EQ(word(vs::kLostBitResult), 0xFE);
    // The request serves one frame: the engine clears it and sends the window a single message
    // carrying the result.
    EXPECT_EQ(word(vs::kLostBitRequest), 0);
    EXPECT_EQ(lostBit.count(kMsgLostBit, 0xFE), 1);
    // The recorder is a local object, so its handle must be withdrawn before it goes out of scope.
    platform::unregisterTarget(handle);
}

TEST_F(ChainTest, ImageExchangeCutsTheRegionAndCountsWhitePixels)
{
    // Opened under the engine's own name and size, so both sides see the same memory.
    auto block = platform::SharedBlock::createOrOpen(kImageExchangeName, kImageExchangeSize);
    ASSERT_TRUE(block);
    auto* bytes = static_cast<std::uint8_t*>(block->data());
    run(picture()); // the size change puts the point at the centre
    // The height goes in the high 16 bits and the width in the low ones: 4 rows of 6 pixels, 72
    // bytes in the block.
    ASSERT_EQ(RequestImageExchange(*engine, (4 << 16) | 6, false), 1);
    bytes[kWhitePixelParamsOffset + 5] = 255; // upper G limit
    bytes[kWhitePixelParamsOffset + 8] = 77; // mean R, overwritten
    setWord(vs::kPointX, 100); // outside the image: the region is kept inside
    setWord(vs::kPointY, 4);
    setWord(vs::kWhitePixelsOn, 1);
    const auto input = picture();
    const auto shown = run(input);
    // The region moved into the block, every pixel black (the map marks nothing white).
    auto expected = input;
    std::vector<std::uint8_t> region(6 * 4 * 3, 0);
    // The point x of 100 is pulled back to 13, which is 16 less half the width of 6, so the region
    // covers columns 10 to 15.
    imgproc::CutRegionToBuffer(expected.data(), region.data(), kW, kH, kW - 3, 4, 6, 4);
    // The block holds the picture's own pixels although the display is black, so the region is
    // taken before the white pixel step blanks the image.
    EXPECT_EQ(0, std::memcmp(bytes, region.data(), region.size()));
    EXPECT_EQ(shown, std::vector<std::uint8_t>(kBytes, 0));
    // The 77 planted earlier must be gone, which shows that the mean was written and not merely
    // left at zero.
    EXPECT_EQ(bytes[kWhitePixelParamsOffset + 8], 0);
    EXPECT_EQ(bytes[kWhitePixelParamsOffset + 14], 0);

    StopImageExchange(*engine);
    // White pixel counting is still switched on here, so it is the stop alone that must keep the
    // engine from writing.
    std::memset(bytes, 0x33, 16);
    run(input);
    EXPECT_EQ(bytes[0], 0x33); // off: the block is not touched
}

TEST_F(ChainTest, BayerWhiteBalanceMeasuresAndAppliesGains)
{
    configure(1, kW, kH);
    setWord(vs::kBayerConversionSelect, 0x81);
    setWord(vs::kBayerWhiteBalance, 1);
    std::vector<std::uint8_t> raw(kW * kH);
    // Every 2 x 2 cell is the same, 50 and 100 above 100 and 90, so the means over the whole image
    // are exactly these values.
    for (int yy = 0; yy < kH; ++yy)
        for (int xx = 0; xx < kW; ++xx)
            raw[yy * kW + xx] = (yy % 2 == 0 && xx % 2 == 0) ? 50 : ((yy % 2 == 1 && xx % 2 == 1) ? 90 : 100);
    int means[4];
    imgproc::AverageBayerCellsInArea(
        raw.data(), kW, kH, 0, 0, kW, kH, &means[0], &means[1], &means[2], &means[3], 0, 0);
    int gains[4];
    imgproc::ComputeAwbGains(
        means[0], means[1], means[2], means[3], &gains[0], &gains[1], &gains[2], &gains[3]);
    deliver(raw);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(word(vs::kBayerGains + i), gains[i]) << i;
    // 64 is the value planted further down, so the measured gain must differ from it for the
    // planting to change the word.
    EXPECT_NE(gains[0], 64);
    // Keep the gains (bit 1): a new frame is not measured.
    setWord(vs::kBayerWhiteBalance, 3);
    setWord(vs::kBayerGains, 64);
    // An even frame, unlike the first one. With 3 both the balance bit and the keep bit are set,
    // so the planted 64 must survive it.
    std::vector<std::uint8_t> again(kW * kH, 100);
    deliver(again);
    EXPECT_EQ(word(vs::kBayerGains), 64);
}

} // namespace
} // namespace lumera::test
