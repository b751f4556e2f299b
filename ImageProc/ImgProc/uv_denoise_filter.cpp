// The chroma denoise filter: one process-wide demosaic that smooths chroma and keeps luma sharp.
#include "ImageProc/ImgProc/uv_denoise_filter.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "ImageProc/ImgProc/cpu_features.h"
#include "ImageProc/ImgProc/uv_denoise_kernels.h"
#include "ImageProc/ImgProc/uv_denoise_wide.h"

namespace imgproc {

namespace {

// Owns the process-wide filter state and drives the row kernels over a frame. UVDenoiseInit builds
// the state; UVDenoiseSetParams and UVDenoiseProcess do nothing until that has succeeded. A frame
// goes to the wide pass or the plain one, as haveAvx2 decides, and runFrame then fills the two
// outer rows at top and bottom. The plain pass slides a window of five input rows down the frame:
// it filters the newest row, takes its differences to older rows and computes the centre row from
// the window.
constexpr int kRowQuantities = 9;

// Rings for the last five input rows, rotated by slot numbers so that no data moves. The rows of a
// pass are `stride` values apart: the pass width and a little more, so that rows of different
// rings do not fall on the same cache sets.
struct UVDenoiseState {
    int width = 0;
    int height = 0;
    // Set by runPlain from the width of the frame, not the initialised width. The accessors below
    // multiply by it, so it must be set before they are used.
    int stride = 0;
    UVDenoiseParams params;
    std::vector<UVDenoiseLineEntry> line;
    std::vector<std::int16_t> work; // row ring, vertical and raw differences, scratch
    std::vector<std::int16_t> rawRing;
    // The wide pass keeps rings of its own, in strips of columns; 64-byte aligned within.
    std::vector<std::int16_t> wideWork;

    // The 56 rows are 45 for nine quantities in five slots, 4 + 4 for the vertical differences and
    // 3 for the raw ones. Four scratch rows and the centre scratch follow. The accessors repeat
    // these offsets (45, 49, 53, 56), so both must change together.
    static std::size_t workSize(int w)
    {
        return static_cast<std::size_t>(56) * (w + 8) + 4 * (w + 12) + UVDenoiseCentreScratchSize(w);
    }

    std::int16_t* quantity(int slot, int q) { return work.data() + (slot * kRowQuantities + q) * stride; }
    std::int16_t* vertGr(int slot) { return work.data() + (45 + slot) * stride; }
    std::int16_t* vertLr(int slot) { return work.data() + (49 + slot) * stride; }
    std::int16_t* rawDiff(int slot) { return work.data() + (53 + slot) * stride; }
    std::int16_t* rowScratch() { return work.data() + 56 * stride; }
    std::int16_t* centreScratch() { return rowScratch() + 4 * (stride + 4); }
    std::int16_t* raw(int slot) { return rawRing.data() + slot * stride; }

    UVDenoiseRowQuantities rowQuantities(int slot)
    {
        return {quantity(slot, 0), quantity(slot, 1), quantity(slot, 2), quantity(slot, 3), quantity(slot, 4),
                quantity(slot, 5), quantity(slot, 6), quantity(slot, 7), quantity(slot, 8)};
    }

    void filterRow(const std::uint8_t* row, int slot, int parity, int w)
    {
        UVDenoiseFilterRow(row, w, parity, params.coringThreshold, rowScratch(), rowQuantities(slot));
        std::int16_t* r = raw(slot);
        for (int x = 0; x < w; ++x)
            r[x] = row[x];
    }

    void coredDifference(const std::int16_t* older, const std::int16_t* newer, std::int16_t* out, int w)
    {
        UVDenoiseCoredDifferences(older, newer, out, w, params.coringThreshold);
    }

    void verticalDifferences(int olderSlot, int newerSlot, int diffSlot, int w)
    {
        coredDifference(quantity(olderSlot, 7), quantity(newerSlot, 7), vertGr(diffSlot), w);
        coredDifference(quantity(olderSlot, 8), quantity(newerSlot, 8), vertLr(diffSlot), w);
    }

    std::int16_t* alignedWideWork()
    {
        const auto address = reinterpret_cast<std::uintptr_t>(wideWork.data());
        // An address 16 bytes past a 64-byte boundary skips 48 bytes, or 24 values. UVDenoiseInit
        // adds 32 values to the buffer to leave room for the skip.
        return wideWork.data() + ((64 - address % 64) % 64) / sizeof(std::int16_t);
    }

    void runFrame(const std::uint8_t* frame, std::uint8_t* output, int w, int h);
    void runPlain(const std::uint8_t* frame, std::uint8_t* output, int w, int h);
};

std::unique_ptr<UVDenoiseState> g_filter;

void UVDenoiseState::runFrame(const std::uint8_t* frame, std::uint8_t* output, int w, int h)
{
    if (haveAvx2())
        UVDenoiseWideFrame(frame, output, w, h, params, alignedWideWork());
    else
        runPlain(frame, output, w, h);
    auto outRow = [&](int r) { return output + static_cast<std::size_t>(r) * w * 3; };
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 3;
    // A centre row needs two rows on both sides, so the two outer rows copy the nearest computed
    // one, and only after the pass has written it. At h = 5, row 2 is the source of all four
    // copies.
    std::memcpy(outRow(0), outRow(2), rowBytes);
    std::memcpy(outRow(1), outRow(2), rowBytes);
    std::memcpy(outRow(h - 2), outRow(h - 3), rowBytes);
    std::memcpy(outRow(h - 1), outRow(h - 3), rowBytes);
}

// The plain stages over the whole width: the reference the wide pass is held to.
void UVDenoiseState::runPlain(const std::uint8_t* frame, std::uint8_t* output, int w, int h)
{
    stride = w + 8;
    auto input = [&](int r) { return frame + static_cast<std::size_t>(r) * w; };
    auto outRow = [&](int r) { return output + static_cast<std::size_t>(r) * w * 3; };

    // Primes the rings with rows 0 to 3 in slots 0 to 3. The raw differences row 0 - row 2 and row
    // 1 - row 3 land in slots 0 and 1; row 4 comes with the first centre row.
    for (int r = 0; r < 4; ++r) {
        filterRow(input(r), r, r & 1, w);
        if (r >= 1)
            verticalDifferences(r - 1, r, r - 1, w);
        if (r >= 2)
            coredDifference(raw(r - 2), raw(r), rawDiff(r - 2), w);
    }
    // k is the slot of the oldest row, j that of the oldest vertical difference once the new one
    // is in, and m the raw difference slot to write next. At c = 3, k is 1, so row 5 goes to slot
    // 0 over row 0, which has left the window.
    int k = 0, j = 0, m = 2;
    for (int c = 2; c <= h - 3; ++c) {
        // Rows c and c + 2 have the same parity, so one value serves the new row and the centre.
        const int parity = c & 1;
        const int newest = (k + 4) % 5;
        filterRow(input(c + 2), newest, parity, w);
        coredDifference(raw((k + 2) % 5), raw(newest), rawDiff(m), w);
        verticalDifferences((k + 3) % 5, newest, (j + 3) % 4, w);

        UVDenoiseCentreInput in;
        for (int i = 0; i < 5; ++i) {
            in.rows[i] = rowQuantities((k + i) % 5);
            in.raw[i] = raw((k + i) % 5);
        }
        for (int i = 0; i < 4; ++i) {
            in.vertGr[i] = vertGr((j + i) % 4);
            in.vertLr[i] = vertLr((j + i) % 4);
        }
        // New is row c minus row c + 2, old is row c - 2 minus row c. The remaining slot holds row
        // c - 1 minus row c + 1, which becomes the old one at the next centre row.
        in.rawDiffNew = rawDiff(m);
        in.rawDiffOld = rawDiff((m + 1) % 3);
        in.parity = parity;
        UVDenoiseCentreLine(in, w, params, centreScratch(), line.data());
        UVDenoiseWriteRow(line.data(), w, outRow(c));

        k = (k + 1) % 5;
        j = (j + 1) % 4;
        m = (m + 1) % 3;
    }
}

} // namespace

// The previous filter is dropped first, so a width below 8 or a failed allocation leaves no filter
// at all. The new state is published only once its buffers exist.
void UVDenoiseInit(int width, int height)
{
    g_filter.reset();
    if (width < 8)
        return;
    auto state = std::unique_ptr<UVDenoiseState>(new (std::nothrow) UVDenoiseState);
    if (!state)
        return;
    try {
        state->width = width;
        state->height = height;
        state->line.resize(width);
        state->work.resize(UVDenoiseState::workSize(width));
        state->rawRing.resize(static_cast<std::size_t>(5) * (width + 8));
        state->wideWork.resize(UVDenoiseWideWorkSize() + 64 / sizeof(std::int16_t));
    } catch (const std::bad_alloc&) {
        return;
    }
    g_filter = std::move(state);
}

void UVDenoiseSetParams(int useCustom, int coringThreshold, int detailThreshold, int chromaMargin, int detailGain,
                        int steepenStrength)
{
    if (!g_filter)
        return;
    // Starting from defaults makes a zero useCustom discard earlier custom values. The casts keep
    // the low 16 bits: 70000 is stored as 4464.
    UVDenoiseParams p;
    if (useCustom != 0) {
        p.coringThreshold = static_cast<std::int16_t>(coringThreshold);
        p.detailThreshold = static_cast<std::int16_t>(detailThreshold);
        p.chromaMargin = static_cast<std::int16_t>(chromaMargin);
        p.detailGain = static_cast<std::int16_t>(detailGain);
        p.steepenStrength = static_cast<std::int16_t>(steepenStrength);
    }
    g_filter->params = p;
}

int UVDenoiseProcess(const std::uint8_t* frame, std::uint8_t* output, int width, int height)
{
    if (!g_filter || !frame || !output)
        return 0;
    // Five rows are the least that give one centre row, the profile stage shares flags among
    // groups of four columns, and the buffers are sized for the initialised width.
    if (width < 8 || width % 4 != 0 || width > g_filter->width || height < 5)
        return 0;
    g_filter->runFrame(frame, output, width, height);
    return 0;
}

void UVDenoiseClose()
{
    g_filter.reset();
}

} // namespace imgproc
