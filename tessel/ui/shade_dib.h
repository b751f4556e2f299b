// The small 8-bit palette bitmap of the shaded button and the shading patterns drawn into it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QColor>

class QPainter;

namespace tessel {

// One block: a 40-byte BITMAPINFOHEADER, the palette and the pixel rows, bottom row first.
class CShadeDib {
public:
    virtual ~CShadeDib() = default;

    // Frees first; false when the picture cannot be made (then it stays empty).
    bool Create(int width, int height, int bits);
    void Free();
    void Clone(const CShadeDib& other);
    void SetPaletteEntry(int index, int red, int green, int blue);
    // Entry i gets, per channel c of the tint (COLORREF), c + i/2 - 6 * shift clamped to 0..255.
    void SetTintPalette(std::uint32_t colour, int shift);
    void SetGreyPalette();
    void Fill(std::uint8_t value);
    // y counted from the top; ignored outside the picture.
    void SetPixelIndex(int x, int y, std::uint8_t value);
    void Draw(QPainter& painter, int x, int y) const;
    // Saves the BMP file whole: 1 on success; 0 for an empty path or no picture (EINVAL in `error`), or a
    // file that cannot be saved (the save's error, which platform::saveFailedText words, in `error`).
    int SaveBmp(const std::string& path, int* error = nullptr) const;

    bool empty() const { return block_.empty(); }
    int width() const { return width_; }
    int height() const { return height_; }
    int bits() const { return bits_; }
    int stride() const { return stride_; }
    int paletteEntries() const { return entries_; }
    // Row `y` counted from the bottom, as the block stores it (8-bit pictures).
    std::uint8_t* row(int yFromBottom);
    const std::uint8_t* row(int yFromBottom) const;
    std::uint8_t pixelIndex(int x, int yFromTop) const;
    QColor paletteColour(int index) const;
    const std::vector<std::uint8_t>& block() const { return block_; }

private:
    std::uint8_t* palette();
    const std::uint8_t* palette() const;

    std::vector<std::uint8_t> block_;
    int width_ = 0;
    int height_ = 0;
    int bits_ = 0;
    int stride_ = 0;
    int entries_ = 0;
};

// rand() as the C library gives it: 0..32767.
using ShadeRandom = std::function<int()>;

// Fills an 8-bit picture with shading `kind` (1..8, other kinds noise) at `granularity`. Passes
// whose formula has no room on a tiny picture (the rim of kind 7, the strokes of kind 8) are left out.
void drawShading(CShadeDib& dib, int kind, int granularity, const ShadeRandom& random);

}  // namespace tessel
