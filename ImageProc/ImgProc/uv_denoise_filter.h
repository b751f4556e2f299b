// The chroma denoise filter: one process-wide demosaic that smooths chroma and keeps luma sharp.
#pragma once

#include <cstdint>

namespace imgproc {

// Allocates the filter for frames up to `width` columns and sets the default parameters.
void UVDenoiseInit(int width, int height);

// useCustom 0 restores the defaults; any other value stores the five values (used as 16-bit).
void UVDenoiseSetParams(int useCustom, int coringThreshold, int detailThreshold, int chromaMargin, int detailGain,
                        int steepenStrength);

// Turns one phase-0 Bayer frame (stride width) into packed B, G, R rows (stride 3 * width); output row r is
// the line of centre row r, rows 0, 1 repeat row 2 and rows height - 2, height - 1 repeat row height - 3.
// Frames narrower than 8, wider than the initialised width, of a width that is not a multiple of 4 or
// fewer than 5 rows, and calls on an absent filter, leave the output untouched. Returns 0.
int UVDenoiseProcess(const std::uint8_t* frame, std::uint8_t* output, int width, int height);

// Frees every buffer; the filter is absent until the next UVDenoiseInit.
void UVDenoiseClose();

} // namespace imgproc
