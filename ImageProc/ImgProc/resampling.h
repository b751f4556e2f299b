// Resampling of RGB24 images, single-channel and single-bit views, and the RGB444 and RGB 4:2:2
// frame formats.
#pragma once

#include <cstdint>

namespace imgproc {

// Source and destination with filled rows; neighbours beyond the last column or row repeat it.
void ResizeRgb24Bilinear(const std::uint8_t* src, std::uint8_t* dst, int sw, int sh, int dw, int dh);
void ResizeRgb24Nearest(const std::uint8_t* src, std::uint8_t* dst, int sw, int sh, int dw, int dh);
void ResizeRgb24Fixed(const std::uint8_t* src, std::uint8_t* dst, int sw, int sh, int dw, int dh);
// Enlarges the rectangle from (x0, y0) to the whole w x h frame; positions are clipped to the frame.
void ZoomRectRgb24Fixed(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int x0, int y0, int x1, int y1);

// Packed rows. A channel outside 0..2 changes nothing.
void ChannelToGrey(std::uint8_t* img, int w, int h, int ch);
void ChannelToGreyCopy(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int ch);
void GreenBitPlaneToMask(std::uint8_t* img, int w, int h, int b);
void Raw16BitPlaneToRgb24(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int b);
void Rgb24GreenTo8Bit(std::uint8_t* img, int w, int h);
void Rgb24GreenTo8BitCopy(const std::uint8_t* src, std::uint8_t* dst, int w, int h);

// w x h two-byte pixels into packed RGB24; an order outside 0..3 writes nothing.
void Rgb444ToRgb24(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int order);
void Rgb422ToRgb24(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int order);

} // namespace imgproc
