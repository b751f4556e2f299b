// YUV 4:2:2 to RGB24 converters: the reference arithmetic, its variants and the wide forms.
#pragma once

#include <cstdint>

namespace imgproc {

// Each takes a w x h frame of pixel pairs (2 bytes a pixel, rows without fill) whose byte order is
// the component order (0 YUYV, 1 YVYU, 2 VYUY, 3 UYVY) and writes an RGB24 image (B, G, R) with
// filled rows. Another order, an odd or empty size leaves dst untouched.
void Yuv422ToRgb24(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int order);
void Yuv422ToRgb24C(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int order);
void Yuv422ToRgb24CAlt(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int order);
void Yuv422ToRgb24MmxTable(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int order);
void Yuv422ToRgb24Mmx(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int order);
// Yuv422ToRgb24Mmx with the finer blue factor: B = Y + (115U >> 6).
void Yuv422ToRgb24MmxFineBlue(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int order);
void Yuv422ToRgb24MmxAlt(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int order);
void Yuv422ToRgb24Adjusted(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int order, int brightness,
                           int contrast, int uGain, int vGain);
void Yuv422ToRgb24Unscaled(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int order);
// Order 0 reads Y, U, V (4:4:4, 3 bytes a pixel); orders 1 to 3 convert 4:2:2 as Yuv422ToRgb24C.
void YuvToRgb24FixedPoint(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int order);
// Writes packed rows.
void Yuv422ToRgb24Tight(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int order);

// The converters above writing their rows bottom-up (the frame's first row into the last row of dst):
// the same bytes as the converter followed by FlipRgb24VerticalMmx, in one pass.
void Yuv422ToRgb24BottomUp(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int order);
void Yuv422ToRgb24CBottomUp(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int order);
void Yuv422ToRgb24MmxBottomUp(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int order);
void Yuv422ToRgb24MmxAltBottomUp(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int order);
void Yuv422ToRgb24AdjustedBottomUp(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int order,
                                   int brightness, int contrast, int uGain, int vGain);
void Yuv422ToRgb24UnscaledBottomUp(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int order);

} // namespace imgproc
