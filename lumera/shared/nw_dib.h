// CNWDIB: one device-independent bitmap, moved between BMP files, memory blocks and the screen.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QImage;
class QPainter;
class QRect;

namespace lumera {

// A memory block standing for a global memory handle; empty stands for a null handle.
using DibBlock = std::vector<std::uint8_t>;

// Bytes per pixel row: rows are padded to a multiple of four bytes.
constexpr std::int64_t DibRowBytes(std::int64_t width, int bitsPerPixel)
{
    return (width * bitsPerPixel + 31) / 32 * 4;
}

// The logical palette built from a colour table.
struct NWPalette {
    struct Entry {
        std::uint8_t red = 0, green = 0, blue = 0, flags = 0;
    };
    std::vector<Entry> entries;
};

class CNWDIB {
public:
    CNWDIB() = default;
    ~CNWDIB() { Free(); }
    CNWDIB(const CNWDIB&) = delete;
    CNWDIB& operator=(const CNWDIB&) = delete;

    void Free();
    // Bytes of |height| rows of |width| pixels at the depth; nullopt when that does not fit 64 bits.
    static std::optional<std::uint64_t> RowsBytes(std::int64_t width, std::int64_t height, int bitCount);
    bool empty() const { return header_.empty(); }

    int Width() const;
    int Height() const;
    int BitCount() const;
    int NumColors() const;
    int PaletteSize() const;
    const NWPalette* Palette() const { return palette_.get(); }
    // The info header followed by the colour table, and the pixel rows (bottom row first).
    const DibBlock& HeaderBlock() const { return header_; }
    const DibBlock& Bits() const { return bits_; }

    int MakePalette();
    // Writes the BMP file layout at the stream's position; the bytes written (0 when empty).
    std::uint32_t Write(std::ostream& file);
    // Replaces the bitmap by the BMP file at the stream's position; the bytes read, or 0 (and empty)
    // for a short, foreign or inconsistent file.
    std::uint32_t Read(std::istream& file);
    // Saves the BMP file whole: 1, or 0 with the file at the path as it was (the errno in `error`; EINVAL
    // for a bitmap that has no BMP layout).
    int SaveFile(const std::string& path, int* error = nullptr);
    void Serialize(std::iostream& archive, bool storing);
    DibBlock CopyToHandle();
    std::uint32_t ReadFromHandle(const DibBlock& block);
    // A 24-bit bitmap around the caller's rows (taken over). The old bitmap is released first.
    int Create(int width, int height, DibBlock bits);

    // Drawing (lumera_shared_ui). `device` stands for the device context: the picture read from it.
    int Paint(QPainter& painter, const QRect& destination, const QRect& source) const;
    int CreateFromDC(const QImage& device, int width, int height, DibBlock bits);
    // A packed DIB (header, colour table, rows) of the bitmap at its own depth; empty for
    // compression 3 or a compression other than 0, which nothing here encodes.
    static DibBlock BitmapToDib(const QImage& bitmap, int compression, const NWPalette* palette);
    // The packed DIB behind a file header, saved whole: 1, or 0 with the file at the path as it was (the
    // errno in `error`).
    static int SaveBmpFile(const std::string& path, const DibBlock& packed, int* error = nullptr);
    // The bitmap as a top-down picture; null for a layout it does not hold or rows it lacks.
    QImage ToImage() const;

private:
    std::unique_ptr<NWPalette> palette_;
    DibBlock bits_;
    DibBlock header_;
};

} // namespace lumera
