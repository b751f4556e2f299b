// The chroma denoise pass in wide lanes, its five stages fused per block of columns.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ImageProc/ImgProc/uv_denoise_kernels.h"

namespace imgproc {

// 16-bit values of working memory the wide pass needs; it runs in strips, so any width fits.
std::size_t UVDenoiseWideWorkSize();

// The pass over a w x h frame (w a multiple of 4, at least 8; h at least 5): output row c receives the
// line of centre row c for c = 2 .. h - 3, the same bytes as the plain stages. `work` holds
// UVDenoiseWideWorkSize() values. Needs AVX2; runs in AVX-512 lanes where the CPU has them.
void UVDenoiseWideFrame(const std::uint8_t* frame, std::uint8_t* output, int w, int h,
                        const UVDenoiseParams& p, std::int16_t* work);

} // namespace imgproc
