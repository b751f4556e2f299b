// Skin colours (32-bit ARGB), their conversion from and to Windows COLORREF values, and skin rectangles.
#pragma once

#include <cstdint>

#include <QRect>

namespace tessel {

// Alpha in bits 24-31, then red, green, blue.
using ARGB = std::uint32_t;
// Windows colour value 0x00BBGGRR.
using COLORREF = std::uint32_t;

constexpr COLORREF RGB(int r, int g, int b)
{
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

constexpr ARGB MakeArgb(int alpha, COLORREF color)
{
    return (static_cast<ARGB>(alpha & 0xFF) << 24) | ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

constexpr ARGB MakeOpaqueArgb(COLORREF color)
{
    return MakeArgb(255, color);
}

constexpr COLORREF ToColorRef(ARGB color)
{
    return ((color >> 16) & 0xFF) | (color & 0xFF00) | ((color & 0xFF) << 16);
}

// Source over destination with the alpha of the source; the division by 256 (a shift) is part of the
// look, not a rounding slip.
constexpr ARGB BlendOver(ARGB destination, ARGB source)
{
    const ARGB a = source >> 24;
    if (a == 0)
        return destination;
    const auto mix = [a, source, destination](int shift) {
        const ARGB s = (source >> shift) & 0xFF;
        const ARGB d = (destination >> shift) & 0xFF;
        return ((a * s + (255 - a) * d) >> 8) << shift;
    };
    return (a << 24) | mix(16) | mix(8) | mix(0);
}

// A skin rectangle: origin and size, as the renderer takes them.
struct SkinRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const SkinRect&, const SkinRect&) = default;
};

struct SkinPoint {
    int x = 0;
    int y = 0;

    friend bool operator==(const SkinPoint&, const SkinPoint&) = default;
};

// Controls hand the library Windows rectangles (left, top, right, bottom); a QRect carries one as
// left/top with width = right - left and height = bottom - top.
inline SkinRect RectToBounds(const QRect& rect)
{
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

constexpr SkinPoint MakeSkinPoint(int x, int y)
{
    return {x, y};
}

}  // namespace tessel
