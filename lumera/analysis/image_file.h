// Image files for the engine's import mode: BMP and JPEG files read into an RGB24 image in the
// engine's frame layout, with every size the file states checked before it is trusted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lumera {

// An RGB24 picture as the converters hand frames to the pipeline: top row first, rows padded to
// 4 bytes (the pipeline turns it bottom-up for the display).
struct ImportedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    bool empty() const { return pixels.empty(); }
};

enum class ImageFileResult {
    Loaded,
    CannotOpen,   // nothing is shown
    NotSupported, // neither BMP nor JPEG, or a depth or compression not read here
    Broken,       // sizes or offsets that do not fit the file
    TooLarge,     // more than the buffers hold
};

// The message the user sees for a result; empty for Loaded and CannotOpen.
std::string ImageFileMessage(ImageFileResult result);

// Loads a BMP or JPEG file, known by its first two bytes, whose image takes at most `capacity`
// bytes (and, for a JPEG, whose file does too). `image` changes only when the result is Loaded.
ImageFileResult LoadImageFile(const std::string& path, std::size_t capacity, ImportedImage& image);
ImageFileResult LoadBmpImageFile(const std::string& path, std::size_t capacity, ImportedImage& image);
ImageFileResult LoadJpegImageFile(const std::string& path, std::size_t capacity, ImportedImage& image);

// Turns the picture into 8-bit samples in place: sample k (rows of width bytes, in the picture's
// row order) is the green of pixel k. The buffer keeps its size.
void ImageGreenTo8Bit(ImportedImage& image);

} // namespace lumera
