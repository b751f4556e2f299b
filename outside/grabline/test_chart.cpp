// The simulated sensor's picture and its output formats.
#include "outside/grabline/test_chart.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace grabline {

namespace {

// White, yellow, cyan, green, magenta, red, blue, black.
constexpr std::uint8_t kBars[8][3] = { { 255, 255, 255 }, { 255, 255, 0 }, { 0, 255, 255 }, { 0, 255, 0 },
    { 255, 0, 255 }, { 255, 0, 0 }, { 0, 0, 255 }, { 0, 0, 0 } };

} // namespace

namespace {

// Output positions spread evenly over [start, start + size), the ends on the ends.
std::vector<int> arrayAxis(int out, int start, int size, bool reverse)
{
    std::vector<int> axis(static_cast<std::size_t>(out));
    for (int i = 0; i < out; ++i) {
        const int along = out > 1 ? static_cast<int>(static_cast<std::int64_t>(i) * (size - 1) / (out - 1)) : 0;
        axis[static_cast<std::size_t>(i)] = start + (reverse ? size - 1 - along : along);
    }
    return axis;
}

} // namespace

ArrayGeometry chartGeometry(const ChartParams& p)
{
    ArrayGeometry g;
    if (p.width <= 0 || p.height <= 0)
        return g;
    g.arrayWidth = p.arrayWidth > 0 ? p.arrayWidth : p.width;
    g.arrayHeight = p.arrayHeight > 0 ? p.arrayHeight : p.height;
    const int x = std::clamp(p.windowX, 0, g.arrayWidth - 1);
    const int y = std::clamp(p.windowY, 0, g.arrayHeight - 1);
    const int w = p.windowWidth > 0 ? std::min(p.windowWidth, g.arrayWidth - x) : g.arrayWidth - x;
    const int h = p.windowHeight > 0 ? std::min(p.windowHeight, g.arrayHeight - y) : g.arrayHeight - y;
    g.columns = arrayAxis(p.width, x, w, p.mirror);
    g.rows = arrayAxis(p.height, y, h, false);
    return g;
}

std::vector<std::uint8_t> renderChart(const ChartParams& p)
{
    if (p.width <= 0 || p.height <= 0)
        return {};
    const ArrayGeometry g = chartGeometry(p);
    const std::size_t w = static_cast<std::size_t>(p.width);
    const std::size_t h = static_cast<std::size_t>(p.height);
    const int aw = g.arrayWidth;
    const int ah = g.arrayHeight;
    // Every row of the patterns is one of these two, by output column.
    std::vector<std::uint8_t> barRow(w * 3);
    std::vector<std::uint8_t> rampRow(w * 3);
    for (std::size_t x = 0; x < w; ++x) {
        const int ax = g.columns[x];
        const std::uint8_t* bar = kBars[std::min(ax * 8 / aw, 7)];
        std::copy_n(bar, 3, &barRow[x * 3]);
        const auto grey = static_cast<std::uint8_t>(aw > 1 ? ax * 255 / (aw - 1) : 0);
        rampRow[x * 3] = rampRow[x * 3 + 1] = rampRow[x * 3 + 2] = grey;
    }
    std::vector<std::uint8_t> rgb(w * h * 3);
    for (std::size_t y = 0; y < h; ++y) {
        std::uint8_t* row = rgb.data() + y * w * 3;
        switch (p.pattern) {
        case Pattern::FlatGrey:
            std::fill_n(row, w * 3, std::uint8_t(128));
            break;
        case Pattern::ColourBars:
            std::copy(barRow.begin(), barRow.end(), row);
            break;
        case Pattern::GreyRamp:
            std::copy(rampRow.begin(), rampRow.end(), row);
            break;
        case Pattern::Chart:
            std::copy(g.rows[y] < ah / 2 ? barRow.begin() : rampRow.begin(),
                g.rows[y] < ah / 2 ? barRow.end() : rampRow.end(), row);
            break;
        }
    }
    if (p.pattern == Pattern::Chart) {
        // A mark on the border of the two halves that moves by four array pixels a frame.
        const int side = std::max(std::min(aw, ah) / 16, 2);
        if (side < aw && side < ah) {
            const int x0 = static_cast<int>((static_cast<std::uint64_t>(p.frameIndex) * 4) % (aw - side));
            const int y0 = std::min(ah / 2 - std::min(ah / 2, side / 2), ah - side);
            for (std::size_t y = 0; y < h; ++y) {
                const int ay = g.rows[y];
                if (ay < y0 || ay >= y0 + side)
                    continue;
                for (std::size_t x = 0; x < w; ++x) {
                    const int ax = g.columns[x];
                    if (ax < x0 || ax >= x0 + side)
                        continue;
                    std::uint8_t* px = rgb.data() + (y * w + x) * 3;
                    px[0] = px[1] = px[2] = ((ax - x0) < side / 2) == ((ay - y0) < side / 2) ? 255 : 0;
                }
            }
        }
    }
    // Brightness follows exposure (512 nominal) and gain (16 per unit).
    const std::int64_t num = static_cast<std::int64_t>(std::max(p.exposure, 0)) * std::max(p.gain, 0);
    constexpr std::int64_t den = 512 * 16;
    if (num != den) {
        std::array<std::uint8_t, 256> level{};
        for (int v = 0; v < 256; ++v)
            level[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(std::min<std::int64_t>(v * num / den, 255));
        for (std::uint8_t& v : rgb)
            v = level[v];
    }
    return rgb;
}

namespace {

struct Yuv {
    int y, u, v;
};

Yuv toYuv(const std::uint8_t* px)
{
    const int r = px[0], g = px[1], b = px[2];
    return { std::clamp((77 * r + 150 * g + 29 * b) >> 8, 0, 255),
        std::clamp(((-43 * r - 85 * g + 128 * b) >> 8) + 128, 0, 255),
        std::clamp(((128 * r - 107 * g - 21 * b) >> 8) + 128, 0, 255) };
}

std::vector<std::uint8_t> encodeYuv(
    const std::vector<std::uint8_t>& rgb, std::size_t w, std::size_t h, int order)
{
    std::vector<std::uint8_t> out(w * h * 2);
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x + 1 < w; x += 2) {
            const Yuv a = toYuv(&rgb[(y * w + x) * 3]);
            const Yuv b = toYuv(&rgb[(y * w + x + 1) * 3]);
            const auto u = static_cast<std::uint8_t>((a.u + b.u) / 2);
            const auto v = static_cast<std::uint8_t>((a.v + b.v) / 2);
            const auto y0 = static_cast<std::uint8_t>(a.y), y1 = static_cast<std::uint8_t>(b.y);
            std::uint8_t* q = &out[(y * w + x) * 2];
            const std::uint8_t pair[4][4]
                = { { y0, u, y1, v }, { y0, v, y1, u }, { v, y0, u, y1 }, { u, y0, v, y1 } };
            std::copy_n(pair[order & 3], 4, q);
        }
    return out;
}

// Colour of a Bayer site: canonical cell B G / G R, moved by the phase.
int bayerChannel(std::size_t x, std::size_t y, int phase)
{
    const std::size_t r = (y ^ static_cast<std::size_t>((phase >> 1) & 1)) & 1;
    const std::size_t c = (x ^ static_cast<std::size_t>(phase & 1)) & 1;
    if (r == 0 && c == 0)
        return 2; // B (RGB index)
    if (r == 1 && c == 1)
        return 0; // R
    return 1;
}

std::vector<std::uint8_t> encodeBayer(
    const std::vector<std::uint8_t>& rgb, std::size_t w, std::size_t h, int phase, RawPacking raw)
{
    const std::size_t n = w * h;
    std::vector<int> samples(n);
    const int maxValue = raw == RawPacking::Packed10 ? 1023 : raw == RawPacking::TwoByte12 ? 4095 : 255;
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            const int v = rgb[(y * w + x) * 3 + bayerChannel(x, y, phase & 3)];
            samples[y * w + x] = (v * maxValue + 127) / 255;
        }
    std::vector<std::uint8_t> out;
    switch (raw) {
    case RawPacking::None:
        out.assign(samples.begin(), samples.end());
        break;
    case RawPacking::Packed10:
        out.assign(n / 4 * 5, 0);
        for (std::size_t g = 0; g < n / 4; ++g) {
            std::uint8_t low = 0;
            for (int k = 0; k < 4; ++k) {
                const int s = samples[g * 4 + k];
                out[g * 5 + k] = static_cast<std::uint8_t>(s >> 2);
                low |= static_cast<std::uint8_t>((s & 3) << (6 - 2 * k));
            }
            out[g * 5 + 4] = low;
        }
        break;
    case RawPacking::TwoByte12:
        out.resize(n * 2);
        for (std::size_t i = 0; i < n; ++i) {
            out[i * 2] = static_cast<std::uint8_t>(samples[i] >> 4);
            out[i * 2 + 1] = static_cast<std::uint8_t>(samples[i] & 0x0F);
        }
        break;
    }
    return out;
}

template <typename F>
std::vector<std::uint8_t> encodeTwoBytes(
    const std::vector<std::uint8_t>& rgb, std::size_t w, std::size_t h, F&& pixel)
{
    std::vector<std::uint8_t> out(w * h * 2);
    for (std::size_t i = 0; i < w * h; ++i)
        pixel(&rgb[i * 3], &out[i * 2], i % w);
    return out;
}

std::vector<std::uint8_t> encodeJpeg(const std::vector<std::uint8_t>& rgb, int w, int h, int quality)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* mem = nullptr;
    unsigned long memSize = 0;
    jpeg_mem_dest(&cinfo, &mem, &memSize);
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&rgb[static_cast<std::size_t>(cinfo.next_scanline) * w * 3]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<std::uint8_t> out(mem, mem + memSize);
    jpeg_destroy_compress(&cinfo);
    std::free(mem);
    return out;
}

} // namespace

std::vector<std::uint8_t> encodeFrame(
    const std::vector<std::uint8_t>& rgb, int width, int height, const FrameEncoding& e)
{
    if (width <= 0 || height <= 0 || rgb.size() < static_cast<std::size_t>(width) * height * 3)
        return {};
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(height);
    const int order = e.order & 3;
    switch (e.format) {
    case 0:
        return encodeYuv(rgb, w, h, order);
    case 1:
        return encodeBayer(rgb, w, h, order, e.raw);
    case 2:
        return encodeTwoBytes(rgb, w, h, [order](const std::uint8_t* px, std::uint8_t* q, std::size_t) {
            const int first = order < 2 ? px[0] : px[2];
            const int third = order < 2 ? px[2] : px[0];
            const auto hi = static_cast<std::uint8_t>((first & 0xF8) | (px[1] >> 5));
            const auto lo = static_cast<std::uint8_t>(((px[1] << 3) & 0xE0) | (third >> 3));
            const bool highFirst = order == 0 || order == 2;
            q[0] = highFirst ? hi : lo;
            q[1] = highFirst ? lo : hi;
        });
    case 3:
        return encodeTwoBytes(rgb, w, h, [order](const std::uint8_t* px, std::uint8_t* q, std::size_t x) {
            const bool evenIsRed = order == 0 || order == 2;
            const bool red = (x % 2 == 0) == evenIsRed;
            const std::uint8_t chroma = red ? px[0] : px[2];
            const bool gFirst = order < 2;
            q[0] = gFirst ? px[1] : chroma;
            q[1] = gFirst ? chroma : px[1];
        });
    case 4:
        return encodeTwoBytes(rgb, w, h, [order](const std::uint8_t* px, std::uint8_t* q, std::size_t) {
            const auto hi = static_cast<std::uint8_t>(((px[0] >> 3) << 2) | (px[1] >> 6));
            const auto lo = static_cast<std::uint8_t>((((px[1] >> 3) & 7) << 5) | (px[2] >> 3));
            q[0] = order == 0 ? hi : lo;
            q[1] = order == 0 ? lo : hi;
        });
    case 5:
        return encodeTwoBytes(rgb, w, h, [order](const std::uint8_t* px, std::uint8_t* q, std::size_t) {
            const int r = px[0] & 0xF0, g = px[1] & 0xF0, b = px[2] & 0xF0;
            switch (order) {
            case 0:
                q[0] = static_cast<std::uint8_t>(r >> 4);
                q[1] = static_cast<std::uint8_t>(g | (b >> 4));
                break;
            case 1:
                q[0] = static_cast<std::uint8_t>(b | (g >> 4));
                q[1] = static_cast<std::uint8_t>(r >> 4);
                break;
            case 2:
                q[0] = static_cast<std::uint8_t>(b);
                q[1] = static_cast<std::uint8_t>(r | (g >> 4));
                break;
            default:
                q[0] = static_cast<std::uint8_t>(r);
                q[1] = static_cast<std::uint8_t>(b | (g >> 4));
                break;
            }
        });
    case 6:
        return encodeJpeg(rgb, width, height, std::clamp(e.jpegQuality, 1, 100));
    default:
        return {};
    }
}

} // namespace grabline
