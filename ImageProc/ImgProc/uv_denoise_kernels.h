// Per-pixel stages of the chroma denoise filter, in saturating signed 16-bit arithmetic.
#pragma once

#include <cstdint>

namespace imgproc {

struct UVDenoiseParams {
    std::int16_t coringThreshold = 4;
    std::int16_t detailThreshold = 6;
    std::int16_t chromaMargin = 2;
    std::int16_t detailGain = 8;
    std::int16_t steepenStrength = 8;
};

// The nine row quantities of one input row, one value per column each.
struct UVDenoiseRowQuantities {
    std::int16_t* hsum;
    std::int16_t* hgrad;
    std::int16_t* hlap;
    std::int16_t* havg;
    std::int16_t* s;
    std::int16_t* o;
    std::int16_t* cd;
    std::int16_t* gr;
    std::int16_t* lr;
};

// One line entry per column: smoothed colour and the sharp-green offset.
struct UVDenoiseLineEntry {
    std::int16_t bs, gs, rs, delta;
};

// A green profile across five samples: base value, cored green differences d and cored
// second-difference differences f (earlier minus later).
struct UVDenoiseProfileInput {
    const std::int16_t* base;
    const std::int16_t* d[4];
    const std::int16_t* f[4];
};

std::int16_t CoreDiff(int v, std::int16_t t);

// out[x] = CoreDiff(older[x] - newer[x], t) for x = 0 .. w - 1.
void UVDenoiseCoredDifferences(const std::int16_t* older, const std::int16_t* newer, std::int16_t* out, int w,
                               std::int16_t t);

// Stage 1 on input row `row` of width w (parity = row number & 1). `scratch` holds 4 * (w + 4) values.
void UVDenoiseFilterRow(const std::uint8_t* row, int w, int parity, std::int16_t t, std::int16_t* scratch,
                        const UVDenoiseRowQuantities& out);

// Profile step over columns 0..w-1 (w a multiple of 4). The steepening test is made per group of four
// columns; with lastGroupPerColumn the last group decides column by column in 32-bit arithmetic.
void UVDenoiseProfile(const UVDenoiseProfileInput& in, int w, bool lastGroupPerColumn, const UVDenoiseParams& p,
                      std::int16_t* green, std::int16_t* corr);

// What stages 2 to 4 read for one centre row c: the row quantities and raw samples of rows c - 2 .. c + 2
// (oldest first), the cored raw differences of rows c, c + 2 (newer) and c - 2, c (older), and the cored
// row-to-row differences of Gr and Lr from rows (c - 2, c - 1) to (c + 1, c + 2), oldest first.
struct UVDenoiseCentreInput {
    UVDenoiseRowQuantities rows[5];
    const std::int16_t* raw[5];
    const std::int16_t* rawDiffNew;
    const std::int16_t* rawDiffOld;
    const std::int16_t* vertGr[4];
    const std::int16_t* vertLr[4];
    int parity;
};

// Number of 16-bit scratch values UVDenoiseCentreLine needs for width w.
int UVDenoiseCentreScratchSize(int w);

// Stages 2 to 4 for one centre row into w line entries.
void UVDenoiseCentreLine(const UVDenoiseCentreInput& in, int w, const UVDenoiseParams& p, std::int16_t* scratch,
                         UVDenoiseLineEntry* line);

// Stage 4 for one column.
UVDenoiseLineEntry UVDenoiseCombine(int y, int hB, int hR, int vB, int vR, int aV, int aH, int vg, int vk, int hg,
                                    int hk, std::int16_t chromaMargin);

// Stage 5: one packed B, G, R output row.
void UVDenoiseWriteRow(const UVDenoiseLineEntry* line, int w, std::uint8_t* out);

} // namespace imgproc
