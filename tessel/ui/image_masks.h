// Key-colour masks and the grey and darker picture variants of the bitmap controls.
#pragma once

#include <cstdint>

#include <QColor>
#include <QImage>

namespace tessel {

// A COLORREF (0x00BBGGRR) as a colour.
QColor colorFromColorref(std::uint32_t colorref);
std::uint32_t colorrefFromColor(const QColor& color);

// The picture with every pixel of the key colour made transparent (mask-AND then image-OR leaves
// the background visible there).
QImage applyKeyMask(const QImage& image, QColor key);

// Every visible pixel except the kept colour becomes 0.299 R + 0.587 G + 0.114 B (truncated).
QImage greyVariant(const QImage& image, QColor keep);
// Every visible pixel except the kept colour loses a quarter of each channel (truncated).
QImage darkerVariant(const QImage& image, QColor keep);

}  // namespace tessel
