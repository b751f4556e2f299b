// CNWDIB: drawing, reading a picture back and packing a picture as a DIB (Qt side).
#include "lumera/shared/nw_dib.h"

#include <algorithm>
#include <cstdlib>

#include <QImage>
#include <QPainter>
#include <QRect>

namespace lumera {

namespace {

// Assembles the value byte by byte, low byte first, so it depends on neither the host's byte order
// nor the alignment of p: 28 00 00 00 gives 40.
std::uint32_t get32(const std::uint8_t* p)
{
    // Each byte is widened to unsigned before its shift; as a promoted int, a p[3] of 0x80 or more
    // would be shifted into the sign bit.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8
        | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace

QImage CNWDIB::ToImage() const
{
    // Offset 16 of the header holds the compression field. Only uncompressed rows can be indexed
    // by a fixed stride, so another value gives a null image.
    if (empty() || get32(header_.data() + 16) != 0)
        return {};
    const int width = Width();
    const int rawHeight = Height();
    // Widened before abs, because the lowest int has no positive counterpart in 32 bits.
    const std::int64_t wideHeight = std::abs(static_cast<std::int64_t>(rawHeight));
    const int bpp = BitCount();
    if (width <= 0 || wideHeight == 0 || width > 65535 || wideHeight > 65535)
        return {};
    const int height = static_cast<int>(wideHeight);
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return {};
    const std::int64_t stride = DibRowBytes(width, bpp);
    // With the dimensions capped above, the product stays well inside 64 bits. This check covers
    // each row the loop below reads, so the pixel code needs no bounds test of its own.
    if (static_cast<std::int64_t>(bits_.size()) < stride * height)
        return {};
    const NWPalette* palette = palette_.get();
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // Bottom-up unless the height is negative.
        const int row = rawHeight > 0 ? height - 1 - y : y;
        const std::uint8_t* src = bits_.data() + stride * row;
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            switch (bpp) {
            case 24:
                dst[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
                break;
            case 32:
                dst[x] = qRgb(src[4 * x + 2], src[4 * x + 1], src[4 * x]);
                break;
            // Read as 5-5-5 with the top bit ignored. Each channel is scaled from 0..31 to 0..255:
            // 31 gives 255 and 16 gives 131.
            case 16: {
                const int v = src[2 * x] | src[2 * x + 1] << 8;
                dst[x] = qRgb((v >> 10 & 31) * 255 / 31, (v >> 5 & 31) * 255 / 31, (v & 31) * 255 / 31);
                break;
            }
            default: {
                // Depths 1, 4 and 8 pack the leftmost pixel into the highest bits. At 4 bits, x =
                // 0 shifts by 4 and x = 1 by 0; at 1 bit, x = 10 reads byte 1 shifted by 5.
                const int perByte = 8 / bpp;
                const int shift = (perByte - 1 - x % perByte) * bpp;
                const std::size_t index = (src[x / perByte] >> shift) & ((1 << bpp) - 1);
                // Pixel data may name an index the palette lacks, or there may be no palette; both
                // fall back to a default entry instead of reading past the entries.
                const bool known = palette && index < palette->entries.size();
                const NWPalette::Entry e = known ? palette->entries[index] : NWPalette::Entry{};
                dst[x] = qRgb(e.red, e.green, e.blue);
            }
            }
        }
    }
    return image;
}

// Returns the height of the whole decoded picture, not the number of lines drawn, and 0 when there
// is nothing to draw. The picture is decoded anew on each call.
int CNWDIB::Paint(QPainter& painter, const QRect& destination, const QRect& source) const
{
    if (empty())
        return 0;
    const QImage image = ToImage();
    if (image.isNull())
        return 0;
    // Equal sizes need only a position; otherwise the rectangle form stretches the source part to
    // fill the destination.
    if (destination.size() == source.size())
        painter.drawImage(destination.topLeft(), image, source);
    else
        painter.drawImage(destination, image, source);
    return image.height();
}

int CNWDIB::CreateFromDC(const QImage& device, int width, int height, DibBlock bits)
{
    const std::int64_t stride = DibRowBytes(width, 24);
    if (width <= 0 || height <= 0 || stride * height > INT32_MAX)
        return 0;
    bits.resize(static_cast<std::size_t>(stride * height));
    for (int r = 0; r < height; ++r) {
        std::uint8_t* row = bits.data() + stride * r;
        const int y = height - 1 - r;
        for (int x = 0; x < width; ++x) {
            // An area larger than the device is allowed; pixels outside it become black.
            const QRgb c = device.valid(x, y) ? device.pixel(x, y) : qRgb(0, 0, 0);
            row[3 * x] = static_cast<std::uint8_t>(qBlue(c));
            row[3 * x + 1] = static_cast<std::uint8_t>(qGreen(c));
            row[3 * x + 2] = static_cast<std::uint8_t>(qRed(c));
        }
    }
    return Create(width, height, std::move(bits));
}

DibBlock CNWDIB::BitmapToDib(const QImage& bitmap, int compression, const NWPalette* palette)
{
    if (compression != 0 || bitmap.isNull())
        return {};
    // The bitmap's own depth: indexed pictures keep their colour table, true colour is 24 or 32 bits.
    QImage picture = bitmap;
    int bitCount = 32;
    // Only this format keeps its indexes. Other pictures that are not 24 bits deep, one-bit ones
    // included, become 32-bit.
    if (bitmap.format() == QImage::Format_Indexed8) {
        bitCount = 8;
    } else if (bitmap.depth() == 24) {
        bitCount = 24;
        picture = bitmap.convertToFormat(QImage::Format_BGR888);
    } else {
        picture = bitmap.convertToFormat(QImage::Format_RGB32);
    }
    const int width = picture.width();
    const int height = picture.height();
    const std::size_t colours = bitCount <= 8 ? std::size_t{ 1 } << bitCount : 0;
    const std::size_t stride = static_cast<std::size_t>(DibRowBytes(width, bitCount));
    const std::size_t tableAt = 40;
    // Pixels follow the header and table directly: at 40 + 4 * 256 = 1064 for 8 bits, at 40 for
    // true colour.
    const std::size_t bitsAt = tableAt + 4 * colours;
    // The zero fill matters: header fields not set below, the fourth byte of each table entry and
    // the row padding rely on it.
    DibBlock packed(bitsAt + stride * height, 0);
    std::uint8_t* h = packed.data();
    put32(h, 40);
    put32(h + 4, static_cast<std::uint32_t>(width));
    put32(h + 8, static_cast<std::uint32_t>(height));
    h[12] = 1;
    h[14] = static_cast<std::uint8_t>(bitCount);
    put32(h + 20, static_cast<std::uint32_t>(stride * height));
    if (colours) {
        for (std::size_t i = 0; i < colours; ++i) {
            std::uint8_t* q = h + tableAt + 4 * i;
            // The caller's palette wins entry by entry. With 16 entries given, indexes from 16 on
            // use the picture's own table, and those beyond both stay black.
            if (palette && i < palette->entries.size()) {
                q[0] = palette->entries[i].blue;
                q[1] = palette->entries[i].green;
                q[2] = palette->entries[i].red;
            } else if (i < static_cast<std::size_t>(picture.colorCount())) {
                const QRgb c = picture.color(static_cast<int>(i));
                q[0] = static_cast<std::uint8_t>(qBlue(c));
                q[1] = static_cast<std::uint8_t>(qGreen(c));
                q[2] = static_cast<std::uint8_t>(qRed(c));
            }
        }
    }
    // Pixel bytes without padding: 3 pixels at 24 bits copy 9 bytes, while DIB rows are aligned to
    // four bytes and so take 12.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * bitCount / 8;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* src = picture.constScanLine(y);
        std::uint8_t* dst = h + bitsAt + stride * (height - 1 - y);
        // RGB32 and BGR888 hold their pixels as B, G, R(, x) in memory, as a DIB does.
        std::copy(src, src + rowBytes, dst);
    }
    return packed;
}

} // namespace lumera
