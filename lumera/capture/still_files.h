// The files a still capture writes: the 24-bit BMP and JPEG stills with the register trailer
// behind the image, and the raw still.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "lumera/capture/file_creation.h"

namespace lumera {

constexpr std::array<std::uint8_t, 8> kStillTrailerTag{ 3, 7, 3, 4, 5, 4, 0, 1 };
constexpr std::size_t kStillTrailerTail = 16;
constexpr std::size_t kBmpHeadersSize = 54;

// The 14-byte file header and 40-byte info header of a 24-bit bottom-up image whose rows are padded
// to 4 bytes. `imageSizeField` fills the info header's image size (the stream record has it, a
// still leaves it 0).
std::array<std::uint8_t, kBmpHeadersSize> BmpHeaders(int width, int height, bool imageSizeField);

// The register dump, the tag, the dump length and the dump offset (big-endian) behind `imageSize`
// bytes of image data.
std::vector<std::uint8_t> StillRegisterTrailer(std::span<const std::uint8_t> dump, std::uint32_t imageSize);

// Each saves the whole file or leaves the path as it was (a file there is replaced only by the whole
// new one, and never with FileCreation::New), and gives false when it could not, with the errno in
// `error` when given. `pixels` holds the padded rows, bottom row first.
bool WriteBmpStillFile(const std::string& path, const std::uint8_t* pixels, int width, int height,
    std::span<const std::uint8_t> dump, FileCreation creation = FileCreation::Replace, int* error = nullptr);
bool WriteJpegStillFile(const std::string& path, std::span<const std::uint8_t> jpeg,
    std::span<const std::uint8_t> dump, FileCreation creation = FileCreation::Replace, int* error = nullptr);
bool WriteRawStillFile(const std::string& path, std::span<const std::uint8_t> bytes,
    FileCreation creation = FileCreation::Replace, int* error = nullptr);
// The BMP without a trailer (`SaveDisplayBmp`).
bool WriteBmpFile(const std::string& path, const std::uint8_t* pixels, int width, int height, int* error = nullptr);

// Saves the parts one after another as the whole file.
bool WriteWholeFile(const std::string& path, std::initializer_list<std::span<const std::uint8_t>> parts,
    FileCreation creation = FileCreation::Replace, int* error = nullptr);

} // namespace lumera
