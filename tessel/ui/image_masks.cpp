// Key-colour masks and the grey and darker picture variants of the bitmap controls.
#include "tessel/ui/image_masks.h"

namespace tessel {
namespace {

// Rewrites pictures pixel by pixel on an ARGB32 copy, leaving the caller's image as it was. The
// grey and darker variants hand their colour formula to one shared loop, which skips fully
// transparent pixels and the kept colour. A picture can therefore be key-masked first and
// recoloured afterwards without its cleared pixels coming back.
template <typename F>
QImage mapPixels(const QImage& image, QColor keep, F f)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb kept = keep.rgb() & 0xFFFFFF;
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if (qAlpha(row[x]) == 0 || (row[x] & 0xFFFFFF) == kept)
                continue;
            row[x] = f(row[x]);
        }
    }
    return out;
}

}  // namespace

QColor colorFromColorref(std::uint32_t colorref)
{
    // Red sits in the lowest byte, the reverse of QRgb: 0x00302010 gives red 16, green 32, blue
    // 48.
    return QColor(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
}

std::uint32_t colorrefFromColor(const QColor& color)
{
    return static_cast<std::uint32_t>(color.red()) | static_cast<std::uint32_t>(color.green()) << 8
        | static_cast<std::uint32_t>(color.blue()) << 16;
}

QImage applyKeyMask(const QImage& image, QColor key)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb k = key.rgb() & 0xFFFFFF;
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // Alpha is left out of the comparison, and a match loses its colour as well as its
            // alpha.
            if ((row[x] & 0xFFFFFF) == k)
                row[x] = 0;
        }
    }
    return out;
}

QImage greyVariant(const QImage& image, QColor keep)
{
    return mapPixels(image, keep, [](QRgb p) {
        // The cast drops the fraction: pure red, 255, gives 76.245 and so 76.
        const int g = static_cast<int>(0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p));
        return qRgba(g, g, g, qAlpha(p));
    });
}

QImage darkerVariant(const QImage& image, QColor keep)
{
    return mapPixels(image, keep, [](QRgb p) {
        // 255 becomes 191.25 and so 191; 1 becomes 0.
        auto d = [](int c) { return static_cast<int>(c - c * 0.25); };
        return qRgba(d(qRed(p)), d(qGreen(p)), d(qBlue(p)), qAlpha(p));
    });
}

}  // namespace tessel
