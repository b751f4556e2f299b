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

// Each writes the whole file and gives false when that failed; a file that could not be written whole
// is removed, one that was there and may not be replaced is left as it is. `pixels` holds the padded
// rows, bottom row first.
bool WriteBmpStillFile(const std::string& path, const std::uint8_t* pixels, int width, int height,
    std::span<const std::uint8_t> dump, FileCreation creation = FileCreation::Replace);
bool WriteJpegStillFile(const std::string& path, std::span<const std::uint8_t> jpeg,
    std::span<const std::uint8_t> dump, FileCreation creation = FileCreation::Replace);
bool WriteRawStillFile(const std::string& path, std::span<const std::uint8_t> bytes,
    FileCreation creation = FileCreation::Replace);
// The BMP without a trailer (`SaveDisplayBmp`).
bool WriteBmpFile(const std::string& path, const std::uint8_t* pixels, int width, int height);

// Writes the parts one after another into a new file; false (and no file of its own left) on any failure.
bool WriteWholeFile(const std::string& path, std::initializer_list<std::span<const std::uint8_t>> parts,
    FileCreation creation = FileCreation::Replace);

} // namespace lumera
