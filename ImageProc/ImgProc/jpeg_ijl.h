// The Intel JPEG Library's decode calls, a small layer over libjpeg: B, G, R rows (or as many
// channels as the JPEG has) aligned to 4 bytes, first row first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace imgproc {

// 1 when the image was decoded into dst; 0 on any failure, including an image needing more than
// capacity bytes.
int DecodeJpegBufferIjl(std::uint8_t* dst, std::size_t capacity, const std::uint8_t* jpeg, int length);

// 1 with the image size; 0 (width and height 0) when the data is not a JPEG.
int GetJpegImageSize(const void* ignored, const std::uint8_t* jpeg, int& width, int& height, int length);

// 1 with the size and the image in dst; 0 on failure. The size is reported once the header was read.
int DecodeJpegToDib(std::uint8_t* dst, std::size_t capacity, const std::uint8_t* jpeg, int& width, int& height,
                    int length);

} // namespace imgproc
