// Tests of the YUV 4:2:2 to RGB24 converters: exact bytes, chroma siting and wide forms.
#include "ImageProc/ImgProc/yuv422_to_rgb24.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ImageProc/ImgProc/bayer_geometry.h"
#include "ImageProc/ImgProc/frame_layout.h"
#include "tests/ImgProc/imgproc_test_support.h"

namespace {

using namespace imgproc;
using namespace imgproc::test;

using Converter = void (*)(const std::uint8_t*, std::uint8_t*, int, int, int);

void adjustedDefaults(const std::uint8_t* s, std::uint8_t* d, int w, int h, int o)
{
    Yuv422ToRgb24Adjusted(s, d, w, h, o, 256, 100, 178, 140);
}

struct Named {
    const char* name;
    Converter fn;
    bool packed; // packed rows instead of filled
};

const Named kConverters[] = {
    {"Yuv422ToRgb24", Yuv422ToRgb24, false},
    {"C", Yuv422ToRgb24C, false},
    {"CAlt", Yuv422ToRgb24CAlt, false},
    {"MmxTable", Yuv422ToRgb24MmxTable, false},
    {"Mmx", Yuv422ToRgb24Mmx, false},
    {"MmxFineBlue", Yuv422ToRgb24MmxFineBlue, false},
    {"MmxAlt", Yuv422ToRgb24MmxAlt, false},
    {"Adjusted", adjustedDefaults, false},
    {"Unscaled", Yuv422ToRgb24Unscaled, false},
    {"Tight", Yuv422ToRgb24Tight, true},
    {"FixedPoint", YuvToRgb24FixedPoint, false},
};

std::size_t outBytes(const Named& c, int w, int h)
{
    return c.packed ? packedImageBytes(w, h) : filledImageBytes(w, h);
}

Bytes run(Converter fn, const Bytes& src, int w, int h, int order, std::size_t n)
{
    Bytes dst = guarded(n);
    fn(src.data(), dst.data(), w, h, order);
    EXPECT_TRUE(guardIntact(dst, n)) << "wrote past the frame";
    dst.resize(n);
    return dst;
}

// Places (Y0, first, Y1, second)-style samples of one pair in the byte order of `order`.
Bytes pairBytes(int order, int y0, int u, int y1, int v)
{
    switch (order) {
    case 0: return {Bytes::value_type(y0), Bytes::value_type(u), Bytes::value_type(y1), Bytes::value_type(v)};
    case 1: return {Bytes::value_type(y0), Bytes::value_type(v), Bytes::value_type(y1), Bytes::value_type(u)};
    case 2: return {Bytes::value_type(v), Bytes::value_type(y0), Bytes::value_type(u), Bytes::value_type(y1)};
    default: return {Bytes::value_type(u), Bytes::value_type(y0), Bytes::value_type(v), Bytes::value_type(y1)};
    }
}

TEST(Yuv422ToRgb24, SinglePixelValues)
{
    struct Case {
        const char* name;
        Converter fn;
        int y, u, v;
        int b, g, r;
    };
    const Case cases[] = {
        {"C white with V 255", Yuv422ToRgb24C, 255, 128, 255, 255, 166, 255},
        {"C black", Yuv422ToRgb24C, 0, 128, 128, 0, 0, 0},
        {"C v -1 truncates", Yuv422ToRgb24C, 100, 128, 127, 100, 100, 99},
        {"table v -1 floors", Yuv422ToRgb24MmxTable, 100, 128, 127, 100, 101, 98},
        {"Mmx", Yuv422ToRgb24Mmx, 100, 28, 228, 0, 48, 239},
        {"MmxAlt", Yuv422ToRgb24MmxAlt, 100, 28, 228, 0, 46, 239},
        {"Unscaled", Yuv422ToRgb24Unscaled, 100, 128, 128, 100, 100, 100},
        {"Adjusted defaults use 1.78", adjustedDefaults, 100, 28, 128, 0, 129, 100},
        {"C uses 1.8", Yuv422ToRgb24C, 100, 28, 128, 0, 130, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Uniform chroma, so every siting gives the same pixel; w = 4 needs no fill.
        Bytes src;
        for (int i = 0; i < 2; ++i) {
            const Bytes p = pairBytes(0, c.y, c.u, c.y, c.v);
            src.insert(src.end(), p.begin(), p.end());
        }
        // The unscaled form starts the frame with no second-chroma offset: look at pixel 1.
        const Bytes out = run(c.fn, src, 4, 1, 0, 12);
        EXPECT_EQ(out[3], c.b);
        EXPECT_EQ(out[4], c.g);
        EXPECT_EQ(out[5], c.r);
    }
}

TEST(Yuv422ToRgb24, ChooserFollowsRowFill)
{
    const Bytes src6 = randomBytes(6 * 2 * 3, 1);
    EXPECT_EQ(run(Yuv422ToRgb24, src6, 6, 3, 0, 60), run(Yuv422ToRgb24C, src6, 6, 3, 0, 60));
    const Bytes out6 = run(Yuv422ToRgb24, src6, 6, 3, 0, 60);
    for (int row = 0; row < 3; ++row) { // fill bytes are not written
        EXPECT_EQ(out6[row * 20 + 18], 0xEE);
        EXPECT_EQ(out6[row * 20 + 19], 0xEE);
    }
    const Bytes src8 = randomBytes(8 * 2 * 3, 2);
    EXPECT_EQ(run(Yuv422ToRgb24, src8, 8, 3, 1, 72), run(Yuv422ToRgb24MmxTable, src8, 8, 3, 1, 72));
    EXPECT_NE(run(Yuv422ToRgb24C, src8, 8, 3, 1, 72), run(Yuv422ToRgb24MmxTable, src8, 8, 3, 1, 72));
}

// Pixel 2 of a YUYV row whose two pairs carry different V: which V each converter takes.
TEST(Yuv422ToRgb24, ChromaSitingOfPixelTwo)
{
    Bytes src = pairBytes(0, 100, 128, 100, 228);
    const Bytes second = pairBytes(0, 100, 128, 100, 28);
    src.insert(src.end(), second.begin(), second.end());
    // Reference: pixel 2 uses pair 0's V (v = 100): R = 100 + 140 = 240 -> 240.
    EXPECT_EQ(run(Yuv422ToRgb24C, src, 4, 1, 0, 12)[8], 240);
    // Table form: pair siting, pair 1's V (v = -100): R = 100 - 140 = -40 -> 0.
    EXPECT_EQ(run(Yuv422ToRgb24MmxTable, src, 4, 1, 0, 12)[8], 0);
}

TEST(Yuv422ToRgb24, LookAheadAndGroupSiting)
{
    // UYVY, three pairs with U = 28, 128, 228 and V = 128.
    Bytes src;
    const int us[] = {28, 128, 228};
    for (int u : us) {
        const Bytes p = pairBytes(3, 100, u, 100, 128);
        src.insert(src.end(), p.begin(), p.end());
    }
    const Bytes mmx = run(Yuv422ToRgb24Mmx, src, 6, 1, 3, 20);
    // Mmx order 3: pixel 2k+1 takes U of pair k+1; the frame's last pixel its own.
    const int bMmx[] = {0, 100, 100, 255, 255, 255};
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(mmx[3 * x], bMmx[x]) << x;

    // MmxAlt order 2 (VYUY): groups of two pairs, pixels 0-2 use pair 0's U, pixel 3 pair 1's.
    Bytes alt;
    for (int u : us) {
        const Bytes p = pairBytes(2, 100, u, 100, 128);
        alt.insert(alt.end(), p.begin(), p.end());
    }
    const Bytes mmxAlt = run(Yuv422ToRgb24MmxAlt, alt, 6, 1, 2, 20);
    const int bAlt[] = {0, 0, 0, 100, 255, 255};
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(mmxAlt[3 * x], bAlt[x]) << x;
}

TEST(Yuv422ToRgb24, ChromaCarriedAcrossRows)
{
    // Two rows of one pair (w = 2): row 0 V = 228, row 1 V = 28, U = 128, Y = 100.
    Bytes src = pairBytes(0, 100, 128, 100, 228);
    const Bytes row1 = pairBytes(0, 100, 128, 100, 28);
    src.insert(src.end(), row1.begin(), row1.end());
    // Rows of 8 bytes (fill 2); pixel 0 of row 1 is at byte 8, R at 10.
    EXPECT_EQ(run(Yuv422ToRgb24C, src, 2, 2, 0, 16)[10], 0);          // preloaded from its own pair
    EXPECT_EQ(run(Yuv422ToRgb24MmxAlt, src, 2, 2, 0, 16)[10], 239);   // previous row's V
    EXPECT_EQ(run(Yuv422ToRgb24Unscaled, src, 2, 2, 0, 16)[10], 200); // previous row's V, unscaled
    // The unscaled form's first pixel has no V yet: R = Y.
    EXPECT_EQ(run(Yuv422ToRgb24Unscaled, src, 2, 2, 0, 16)[2], 100);
}

TEST(Yuv422ToRgb24, AdjustedClampsTheAdjustedLuma)
{
    const Bytes src = pairBytes(0, 250, 128, 250, 128);
    Bytes dst = guarded(8);
    Yuv422ToRgb24Adjusted(src.data(), dst.data(), 2, 1, 0, 256, 150, 178, 140);
    EXPECT_EQ(Bytes(dst.begin(), dst.begin() + 6), (Bytes{255, 255, 255, 255, 255, 255}));
    // Huge gains do not overflow.
    Yuv422ToRgb24Adjusted(src.data(), dst.data(), 2, 1, 0, 256, 2000000000, 2000000000, 2000000000);
    EXPECT_EQ(dst[0], 255);
    EXPECT_TRUE(guardIntact(dst, 8));
}

TEST(Yuv422ToRgb24, FixedPointKeepsLowBits)
{
    const Bytes src{255, 255, 128, 0, 128, 128};
    Bytes dst = guarded(8);
    YuvToRgb24FixedPoint(src.data(), dst.data(), 2, 1, 0);
    EXPECT_EQ(Bytes(dst.begin(), dst.begin() + 6), (Bytes{225, 217, 255, 0, 0, 0}));
}

TEST(Yuv422ToRgb24, UniformChromaDecodesAlikeInEveryOrder)
{
    for (const Named& c : kConverters) {
        if (std::string(c.name) == "FixedPoint")
            continue; // order 0 reads 4:4:4 there
        SCOPED_TRACE(c.name);
        Bytes ref;
        for (int order = 0; order < 4; ++order) {
            Bytes src;
            for (int i = 0; i < 4; ++i) {
                const Bytes p = pairBytes(order, 40 + 30 * i, 90, 55 + 30 * i, 200);
                src.insert(src.end(), p.begin(), p.end());
            }
            // Skip pixel 0, which the unscaled and tight forms see without a second chroma.
            Bytes out = run(c.fn, src, 8, 1, order, 24);
            out.erase(out.begin(), out.begin() + 3);
            if (order == 0)
                ref = out;
            else
                EXPECT_EQ(out, ref) << order;
        }
    }
}

TEST(Yuv422ToRgb24, BadArgumentsLeaveDestinationUntouched)
{
    const Bytes src = randomBytes(4 * 2 * 2, 3);
    struct Case {
        int w, h, order;
    };
    const Case cases[] = {{4, 2, 4}, {4, 2, -1}, {3, 2, 0}, {0, 2, 0}, {4, 0, 0}, {-4, 2, 0}};
    for (const Named& c : kConverters)
        for (const Case& k : cases) {
            if (std::string(c.name) == "FixedPoint" && k.order == 0 && k.w == 3)
                continue; // 4:4:4 has no pairs: odd widths are fine there
            Bytes dst = guarded(64);
            c.fn(src.data(), dst.data(), k.w, k.h, k.order);
            EXPECT_TRUE(std::all_of(dst.begin(), dst.begin() + 64, [](auto b) { return b == 0xEE; }))
                << c.name << " " << k.w << "x" << k.h << " order " << k.order;
        }
}

// An independent model of the loading rule: walk the row pixel by pixel, an even pixel loads
// the first chroma and an odd pixel the second.
enum class Start { PreloadEveryRow, PreloadFrame, FromZero };

Bytes walkModel(const Bytes& src, int w, int h, int order, Start start, bool packed,
                const std::function<void(int, int, int, std::uint8_t*)>& px)
{
    const int fOff = order < 2 ? 1 : 0, sOff = order < 2 ? 3 : 2, yOff = order < 2 ? 0 : 1;
    const bool firstIsU = order == 0 || order == 3;
    const int stride = packed ? 3 * w : filledStride(w);
    Bytes out(static_cast<std::size_t>(stride) * h, 0xEE);
    int f = 128, s = 128;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = src.data() + 2 * w * y;
        if (start == Start::PreloadEveryRow || (start == Start::PreloadFrame && y == 0))
            s = row[sOff];
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* pair = row + 4 * (x / 2);
            if (x % 2 == 0)
                f = pair[fOff];
            else
                s = pair[sOff];
            const int luma = pair[yOff + 2 * (x % 2)];
            const int u = (firstIsU ? f : s) - 128, v = (firstIsU ? s : f) - 128;
            px(luma, u, v, out.data() + stride * y + 3 * x);
        }
    }
    return out;
}

std::uint8_t clampByte(int v)
{
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

TEST(Yuv422ToRgb24, MatchesTheLoadingRuleOnRandomFrames)
{
    auto reference = [](int y, int u, int v, std::uint8_t* d) {
        const int r = y + (14 * v) / 10, b = y + (18 * u) / 10;
        d[0] = clampByte(b), d[1] = clampByte((10 * y - 3 * r - b) / 6), d[2] = clampByte(r);
    };
    auto mmx = [](int y, int u, int v, std::uint8_t* d) {
        const int r = clampByte(y + ((v * 89) >> 6)), b = clampByte(y + ((u * 14) >> 3));
        d[0] = clampByte(b), d[1] = clampByte((110 * y - 33 * r - 11 * b) >> 6), d[2] = clampByte(r);
    };
    auto mmxFineBlue = [](int y, int u, int v, std::uint8_t* d) {
        const int r = clampByte(y + ((v * 89) >> 6)), b = clampByte(y + ((u * 115) >> 6));
        d[0] = clampByte(b), d[1] = clampByte((110 * y - 33 * r - 11 * b) >> 6), d[2] = clampByte(r);
    };
    auto mmxAlt = [](int y, int u, int v, std::uint8_t* d) {
        const int r = clampByte(y + ((v * 179) >> 7)), b = clampByte(y + ((u * 115) >> 6));
        d[0] = clampByte(b), d[1] = clampByte(((53 * y) >> 5) - (r >> 1) - ((5 * b) >> 5)), d[2] = clampByte(r);
    };
    auto unscaled = [](int y, int u, int v, std::uint8_t* d) {
        const int r = y + v, b = y + u;
        d[0] = clampByte(b), d[1] = clampByte((10 * y - 3 * r - b) / 6), d[2] = clampByte(r);
    };
    auto tight = [](int y, int u, int v, std::uint8_t* d) {
        const int r = (10 * y + 14 * v) / 10, b = (10 * y + 18 * u) / 10;
        d[0] = clampByte(b), d[1] = clampByte((10 * y - 3 * r - b) / 6), d[2] = clampByte(r);
    };
    struct Case {
        const char* name;
        Converter fn;
        std::function<void(int, int, int, std::uint8_t*)> px;
        Start start;
        bool packed;
        int orders; // orders 0..orders-1 follow the loading rule
    };
    const Case cases[] = {
        {"C", Yuv422ToRgb24C, reference, Start::PreloadEveryRow, false, 4},
        {"Mmx", Yuv422ToRgb24Mmx, mmx, Start::PreloadEveryRow, false, 2},
        {"MmxFineBlue", Yuv422ToRgb24MmxFineBlue, mmxFineBlue, Start::PreloadEveryRow, false, 2},
        {"MmxAlt", Yuv422ToRgb24MmxAlt, mmxAlt, Start::PreloadFrame, false, 2},
        {"Unscaled", Yuv422ToRgb24Unscaled, unscaled, Start::FromZero, false, 4},
        {"Tight", Yuv422ToRgb24Tight, tight, Start::FromZero, true, 4},
    };
    const int sizes[][2] = {{2, 1}, {6, 3}, {34, 2}, {66, 3}, {70, 2}, {130, 2}};
    unsigned seed = 100;
    for (const Case& c : cases)
        for (int order = 0; order < c.orders; ++order)
            for (const auto& s : sizes) {
                const Bytes src = randomBytes(static_cast<std::size_t>(2 * s[0] * s[1]), seed++);
                Bytes model = walkModel(src, s[0], s[1], order, c.start, c.packed, c.px);
                Bytes dst = guarded(model.size());
                c.fn(src.data(), dst.data(), s[0], s[1], order);
                EXPECT_TRUE(guardIntact(dst, model.size()));
                dst.resize(model.size());
                EXPECT_EQ(dst, model) << c.name << " order " << order << " " << s[0] << "x" << s[1];
            }
}

TEST(Yuv422ToRgb24, WideFormsMatchPlainFormsOnRandomFrames)
{
    if (!cpuHasAvx2())
        GTEST_SKIP() << "no AVX2 on this CPU";
    const int sizes[][2] = {{2, 1},  {4, 3},  {30, 2}, {32, 2},  {34, 3},   {62, 2},  {64, 4},
                            {66, 5}, {94, 3}, {96, 1}, {130, 7}, {198, 3},  {640, 4}, {642, 3}};
    unsigned seed = 1;
    for (const Named& c : kConverters)
        for (int order = 0; order < 4; ++order)
            for (const auto& s : sizes) {
                const int w = s[0], h = s[1];
                const Bytes src = randomBytes(static_cast<std::size_t>(3 * w * h), seed++);
                const std::size_t n = outBytes(c, w, h);
                Bytes plain, wide;
                {
                    SimdScope scope(SimdLevel::None);
                    plain = run(c.fn, src, w, h, order, n);
                }
                wide = run(c.fn, src, w, h, order, n);
                EXPECT_EQ(plain, wide) << c.name << " order " << order << " " << w << "x" << h;
            }
}

// Every (Y, U, V) through every converter: frames of 256 rows (V) of 256 pairs (U) whose two pixels take
// Y and 255 - Y, so the multiply-shift forms of the wide code meet the whole input range; and
// saturated frames.
TEST(Yuv422ToRgb24, WideFormsMatchPlainFormsOnEveryInput)
{
    if (!cpuHasAvx2())
        GTEST_SKIP() << "no AVX2 on this CPU";
    const int w = 512, h = 256;
    // Luma in the low and in the high byte of the source words: the wide forms read them apart.
    for (int order : {0, 3}) {
        std::vector<Bytes> frames;
        for (int y = 0; y < 128; ++y) {
            Bytes src(static_cast<std::size_t>(2 * w * h));
            for (int v = 0; v < h; ++v)
                for (int u = 0; u < 256; ++u) {
                    const Bytes pair = pairBytes(order, y, u, 255 - y, v);
                    std::copy(pair.begin(), pair.end(), src.begin() + 2 * w * v + 4 * u);
                }
            frames.push_back(std::move(src));
        }
        for (std::uint8_t fill : {0x00, 0xFF})
            frames.emplace_back(static_cast<std::size_t>(2 * w * h), fill);
        Bytes stripes(static_cast<std::size_t>(2 * w * h));
        for (std::size_t i = 0; i < stripes.size(); ++i)
            stripes[i] = (i / 3) % 2 ? 0xFF : 0x00;
        frames.push_back(stripes);
        for (const Named& c : kConverters) {
            // The chooser, the alias of C and the 4:4:4 form add no arithmetic of their own here.
            if (c.fn == Yuv422ToRgb24 || c.fn == Yuv422ToRgb24CAlt || c.fn == YuvToRgb24FixedPoint)
                continue;
            const std::size_t n = outBytes(c, w, h);
            for (std::size_t i = 0; i < frames.size(); ++i) {
                Bytes plain, wide;
                {
                    SimdScope scope(SimdLevel::None);
                    plain = run(c.fn, frames[i], w, h, order, n);
                }
                wide = run(c.fn, frames[i], w, h, order, n);
                ASSERT_EQ(plain, wide) << c.name << " order " << order << " frame " << i;
            }
        }
    }
}

TEST(Yuv422ToRgb24, AdjustedWideFormMatchesPlainForAnyParameters)
{
    if (!cpuHasAvx2())
        GTEST_SKIP() << "no AVX2 on this CPU";
    struct Params {
        int brightness, contrast, uGain, vGain;
    };
    // Inside and outside the range the wide form takes, including the limits.
    const Params params[] = {
        {256, 100, 178, 140}, {300, 150, 255, -255}, {0, -80, 0, 10},      {256 + 4096, 1000, 1, 1},
        {256 - 4096, -400000, -255, 255}, {256, 400000, 255, 255}, {-5000, 100, 100, 100},
        {256, 2000000000, 256, 100},      {256, 100, 100, -256},   {9999, -3, 37, 200},
        {400, 100, 200, 50},              {-3840, 100, -7, 255},
    };
    const int sizes[][2] = {{2, 1}, {34, 3}, {66, 2}, {130, 3}};
    unsigned seed = 900;
    for (const Params& p : params)
        for (int order = 0; order < 4; ++order)
            for (const auto& s : sizes) {
                const int w = s[0], h = s[1];
                const Bytes src = randomBytes(static_cast<std::size_t>(2 * w * h), seed++);
                const std::size_t n = filledImageBytes(w, h);
                Bytes plain = guarded(n), wide = guarded(n);
                {
                    SimdScope scope(SimdLevel::None);
                    Yuv422ToRgb24Adjusted(src.data(), plain.data(), w, h, order, p.brightness, p.contrast, p.uGain,
                                          p.vGain);
                }
                Yuv422ToRgb24Adjusted(src.data(), wide.data(), w, h, order, p.brightness, p.contrast, p.uGain,
                                      p.vGain);
                EXPECT_EQ(plain, wide) << p.brightness << " " << p.contrast << " " << p.uGain << " " << p.vGain
                                       << " order " << order << " " << w << "x" << h;
            }
}

// The wide form takes (c * gain) / 100 by a multiply-high where that is exact for the gain: every gain,
// either sign and out of range, against the plain form on every chroma value at several lumas.
TEST(Yuv422ToRgb24, AdjustedWideFormMatchesPlainForEveryGain)
{
    if (!cpuHasAvx2())
        GTEST_SKIP() << "no AVX2 on this CPU";
    const int w = 512, h = 5;
    Bytes src(static_cast<std::size_t>(2 * w * h));
    const int lumas[h] = {0, 64, 128, 200, 255};
    for (int row = 0; row < h; ++row)
        for (int i = 0; i < 256; ++i) {
            std::uint8_t* p = src.data() + 2 * w * row + 4 * i; // Y0 U Y1 V
            p[0] = std::uint8_t(lumas[row]), p[1] = std::uint8_t(i), p[2] = std::uint8_t(255 - lumas[row]);
            p[3] = std::uint8_t(255 - i);
        }
    const std::size_t n = filledImageBytes(w, h);
    for (int gain = -260; gain <= 260; ++gain) {
        // The other gain runs through the range the other way, so both lanes meet every gain.
        const int other = gain >= 0 ? 260 - gain : -260 - gain;
        for (const auto& [uGain, vGain] : {std::pair{gain, other}, std::pair{other, gain}}) {
            Bytes plain = guarded(n), wide = guarded(n);
            {
                SimdScope scope(SimdLevel::None);
                Yuv422ToRgb24Adjusted(src.data(), plain.data(), w, h, 0, 256, 100, uGain, vGain);
            }
            Yuv422ToRgb24Adjusted(src.data(), wide.data(), w, h, 0, 256, 100, uGain, vGain);
            ASSERT_EQ(plain, wide) << "U gain " << uGain << ", V gain " << vGain;
        }
    }
}

TEST(Yuv422ToRgb24, BottomUpFormsEqualTheConversionFlipped)
{
    const auto adjustedUp = [](const std::uint8_t* s, std::uint8_t* d, int w, int h, int o) {
        Yuv422ToRgb24AdjustedBottomUp(s, d, w, h, o, 256, 100, 178, 140);
    };
    const struct {
        const char* name;
        Converter topDown, bottomUp;
    } pairs[] = {
        {"Yuv422ToRgb24", Yuv422ToRgb24, Yuv422ToRgb24BottomUp},
        {"C", Yuv422ToRgb24C, Yuv422ToRgb24CBottomUp},
        {"Mmx", Yuv422ToRgb24Mmx, Yuv422ToRgb24MmxBottomUp},
        {"MmxAlt", Yuv422ToRgb24MmxAlt, Yuv422ToRgb24MmxAltBottomUp},
        {"Adjusted", adjustedDefaults, adjustedUp},
        {"Unscaled", Yuv422ToRgb24Unscaled, Yuv422ToRgb24UnscaledBottomUp},
    };
    // Widths with and without row fill, below and above one wide block; one row, odd row counts.
    const std::pair<int, int> sizes[] = {{2, 1}, {6, 3}, {34, 5}, {64, 4}, {98, 7}, {160, 9}};
    for (const auto& p : pairs)
        for (const auto& [w, h] : sizes)
            for (int order = 0; order < 4; ++order)
                for (int fill = 0; fill < 3; ++fill) {
                    // Random samples, then all 0, then all 255 (saturating every term).
                    Bytes src = randomBytes(2 * static_cast<std::size_t>(w) * h, 29 + w + order);
                    if (fill > 0)
                        std::fill(src.begin(), src.end(), fill == 1 ? 0 : 255);
                    const std::size_t n = filledImageBytes(w, h);
                    Bytes expected = run(p.topDown, src, w, h, order, n);
                    FlipRgb24VerticalMmx(expected.data(), w, h);
                    EXPECT_EQ(run(p.bottomUp, src, w, h, order, n), expected)
                        << p.name << " " << w << "x" << h << " order " << order << " fill " << fill;
                }
    // What the converters refuse, the bottom-up forms refuse too: dst stays untouched.
    for (const auto& p : pairs) {
        const Bytes src(64, 128);
        Bytes dst(64, 7);
        p.bottomUp(src.data(), dst.data(), 5, 2, 0);
        p.bottomUp(src.data(), dst.data(), 4, 2, 4);
        EXPECT_EQ(dst, Bytes(64, 7)) << p.name;
    }
}

} // namespace
