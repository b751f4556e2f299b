// The simulated sensor's image pipeline: tables built when the registers change, one pass a frame.
#include "outside/grabline/image_control.h"

#include <algorithm>
#include <cmath>

namespace grabline {

namespace {

// Turns the sensor's register settings into tables and runs RGB pictures through them: channel
// gain and tone curve, lens gain by distance from a centre, then the colour matrix. configure
// rebuilds the tables when the settings differ. A picture goes through whole and in place with
// apply, or by rows: prepareRows first, then rowKeys for an input row and applyRow for its output.
// The row path keeps finished pixels by colour and lens step; configure marks them stale and
// prepareRows empties them.
constexpr int kLinearMax = 4095; // 16 steps per input level
// Matrix coefficients are integers with 1024 standing for 1.0, which is why applyMatrix shifts by
// 10.
constexpr int kMatrixUnit = 1024;
// Input level k belongs to gammaPoints[k - 1]; level 0 has no point of its own and is drawn as 0.
constexpr std::array<int, 16> kInputLevels{ 0, 4, 8, 16, 32, 40, 48, 56, 64, 72, 80, 96, 112, 144, 176, 208 };

using Matrix = std::array<double, 9>;

// Row-major product. Applied to a pixel, b acts first and a second.
Matrix multiply(const Matrix& a, const Matrix& b)
{
    Matrix m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                m[r * 3 + c] += a[r * 3 + k] * b[k * 3 + c];
    return m;
}

// Adjugate divided by the determinant, so the matrix must not be singular. It is used on the
// default matrix, not on one taken from the registers.
Matrix inverse(const Matrix& m)
{
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6])
        + m[2] * (m[3] * m[7] - m[4] * m[6]);
    const Matrix adj{ m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
        m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
        m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3] };
    Matrix inv{};
    for (std::size_t i = 0; i < 9; ++i)
        inv[i] = adj[i] / det;
    return inv;
}

Matrix toMatrix(const std::array<int, 9>& coefficients, bool chromaDoubled)
{
    Matrix m{};
    // A coefficient of 128 means 1.0. Indices from 3 on are the second and third rows, the chroma
    // rows, which the switch doubles.
    for (std::size_t i = 0; i < 9; ++i)
        m[i] = coefficients[i] / 128.0 * (chromaDoubled && i >= 3 ? 2.0 : 1.0);
    return m;
}

std::uint8_t clampByte(int v)
{
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

} // namespace

int ImageControl::gammaOutput(const ImageControlSettings& s, int linear)
{
    // Linear values have 16 steps per input level, so 160 is level 10. That lies between inputs 8
    // and 16, and the result is a quarter of the way from gammaPoints[1] to gammaPoints[2].
    const double in = std::clamp(linear, 0, kLinearMax) / 16.0;
    double out = in;
    if (s.gammaOn) {
        if (in >= kInputLevels.back()) {
            // From input 208 on, the curve is a straight line rising by gammaSlope / 64 for each
            // input level.
            out = s.gammaPoints.back() + (in - kInputLevels.back()) * s.gammaSlope / 64.0;
        } else {
            std::size_t k = 1;
            // Ends inside the table because inputs of 208 and more were dealt with above.
            while (in > kInputLevels[k])
                ++k;
            const double x0 = kInputLevels[k - 1], x1 = kInputLevels[k];
            const double y0 = k > 1 ? s.gammaPoints[k - 2] : 0.0, y1 = s.gammaPoints[k - 1];
            out = y0 + (y1 - y0) * (in - x0) / (x1 - x0);
        }
    }
    return std::clamp(static_cast<int>(std::lround(out)), 0, 255);
}

ImageControl::ImageControl()
{
    // The chart's levels in linear light: for each the middle of the linear levels that the default
    // curve draws as that level, black at 0 so that gains keep it black.
    const ImageControlSettings defaults;
    std::array<int, 256> first;
    std::array<int, 256> last;
    first.fill(-1);
    last.fill(-1);
    for (int l = 0; l <= kLinearMax; ++l) {
        const auto v = static_cast<std::size_t>(gammaOutput(defaults, l));
        if (first[v] < 0)
            first[v] = l;
        last[v] = l;
    }
    int previous = 0;
    for (std::size_t v = 0; v < 256; ++v) {
        // A level drawn by linear steps 100 to 109 gets 104. A level that the default curve skips
        // takes the value of the level before it, so toLinear_ has no holes.
        const int l = v == 0 ? 0 : first[v] < 0 ? previous : (first[v] + last[v]) / 2;
        toLinear_[v] = static_cast<std::uint16_t>(l);
        previous = l;
    }
    settings_.gammaOn = !defaults.gammaOn; // differs, so that the first configure builds the tables
    configure(defaults);
}

void ImageControl::configure(const ImageControlSettings& s)
{
    // Unchanged settings leave the tables and the kept pixels as they are, so calling this for
    // every frame costs just the comparison.
    if (s == settings_)
        return;
    settings_ = s;
    for (int l = 0; l <= kLinearMax; ++l)
        gamma_[static_cast<std::size_t>(l)] = static_cast<std::uint8_t>(gammaOutput(s, l));
    lutIdentity_ = true;
    for (std::size_t c = 0; c < 3; ++c)
        for (std::size_t v = 0; v < 256; ++v) {
            // A channel gain of 64 means 1.0 and the 32 rounds to nearest: linear 1600 with gain
            // 96 gives 2400. Negative gains count as 0.
            const int l = std::min(kLinearMax, (toLinear_[v] * std::max(s.channelGain[c], 0) + 32) >> 6);
            channelLut_[c][v] = gamma_[static_cast<std::size_t>(l)];
            lutIdentity_ = lutIdentity_ && channelLut_[c][v] == v;
        }

    if (s.lensOn) {
        // Gain 1 + k / 64 x t^2, t the distance beyond the offset radius in half diagonals.
        const std::array<int, 3> k{ s.lensEachGain ? s.lensRedGain : s.lensGain, s.lensGain,
            s.lensEachGain ? s.lensBlueGain : s.lensGain };
        for (int q = 0; q < kLensSteps; ++q) {
            // The table index is the squared distance times 1024, so pixels need no square root:
            // index 256 is distance 0.5.
            const double d = std::sqrt(q / 1024.0);
            const double t = std::max(0.0, d - s.lensOffset / 256.0);
            for (std::size_t c = 0; c < 3; ++c) {
                const double gain = 1.0 + std::max(k[c], 0) / 64.0 * t * t;
                // Stored with 256 for 1.0. With k = 64, no offset and index 256, t squared is
                // 0.25, the gain is 1.25 and the entry is 320. The cap keeps it within 16 bits.
                lensGain_[c][static_cast<std::size_t>(q)] = static_cast<std::uint16_t>(std::min(gain * 256.0, 65535.0));
            }
            // The grey pictures show either the distance itself or the green gain, where a gain of
            // 1.0 appears as 64 and gains near 4 and above as white.
            const double grey = s.lensShowDistance ? d * 255.0 : lensGain_[1][static_cast<std::size_t>(q)] / 4.0;
            lensGrey_[static_cast<std::size_t>(q)] = static_cast<std::uint8_t>(std::min(grey, 255.0));
        }
    }

    // The output stage turns Y, Cb, Cr back into R, G, B the standard way: the default matrix undone.
    Matrix mixed{ 1, 0, 0, 0, 1, 0, 0, 0, 1 };
    if (s.matrixOn)
        mixed = multiply(inverse(toMatrix(ImageControlSettings{}.matrix, false)), toMatrix(s.matrix, s.chromaDoubled));
    matrixIdentity_ = true;
    for (std::size_t i = 0; i < 9; ++i) {
        // The limit of 64 bounds each coefficient to 65536, so three products with bytes still fit
        // an int in applyMatrix.
        mixed_[i] = static_cast<int>(std::lround(std::clamp(mixed[i], -64.0, 64.0) * kMatrixUnit));
        // Indices 0, 4 and 8 are the diagonal. Comparing after rounding lets a product that misses
        // the unit matrix by floating-point error still count as it.
        matrixIdentity_ = matrixIdentity_ && mixed_[i] == (i % 4 == 0 ? kMatrixUnit : 0);
    }
    identity_ = lutIdentity_ && matrixIdentity_ && !s.lensOn;
    // Kept pixels were made with the former tables, so prepareRows must run after this and before
    // the next applyRow.
    keptStale_ = true;
}

void ImageControl::apply(std::uint8_t* rgb, int width, int height, const ArrayGeometry& geometry) const
{
    if (identity_ || width <= 0 || height <= 0)
        return;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // The lens needs a position for every column and row. With a geometry of another size, the
    // picture gets gains and matrix without the lens.
    if (settings_.lensOn && geometry.columns.size() == std::size_t(width)
        && geometry.rows.size() == std::size_t(height)) {
        applyLens(rgb, width, height, geometry); // the matrix included
        return;
    }
    if (!lutIdentity_)
        for (std::size_t i = 0; i < pixels * 3; i += 3) {
            rgb[i] = channelLut_[0][rgb[i]];
            rgb[i + 1] = channelLut_[1][rgb[i + 1]];
            rgb[i + 2] = channelLut_[2][rgb[i + 2]];
        }
    if (!matrixIdentity_)
        applyMatrix(rgb, pixels);
}

// A squared distance is the sum of a horizontal and a vertical part, so one list per axis is
// enough and a pixel's step is a single addition.
void ImageControl::lensAxes(const ArrayGeometry& g, std::vector<int>& columns, std::vector<int>& rows) const
{
    const ImageControlSettings& s = settings_;
    // The centre is given in 1/256 of the array, so 128 is its middle.
    const double cx = s.lensXCentre * g.arrayWidth / 256.0;
    const double cy = s.lensYCentre * g.arrayHeight / 256.0;
    const double halfDiagonal2 = (double(g.arrayWidth) * g.arrayWidth + double(g.arrayHeight) * g.arrayHeight) / 4.0;
    // Scaled so that half the diagonal is 1024 steps. On an 800 x 600 array with a middle centre,
    // a column 400 away has 655 steps and a row 300 away 368, together 1023 at the corner. The
    // lower bound of 1 avoids dividing by zero for an empty array.
    const double scale = 1024.0 / std::max(halfDiagonal2, 1.0);
    const auto steps
        = [scale](double d) { return static_cast<int>(std::min(d * d * scale, double(kLensSteps))); };
    // The cap is applied before the conversion, so a far-off position cannot exceed the range of
    // int.
    columns.resize(g.columns.size());
    for (std::size_t x = 0; x < columns.size(); ++x)
        columns[x] = steps(g.columns[x] - cx);
    rows.resize(g.rows.size());
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = steps(g.rows[y] - cy);
}

std::uint32_t ImageControl::lensPixel(const std::uint8_t* in, int q) const
{
    const ImageControlSettings& s = settings_;
    const auto at = static_cast<std::size_t>(q);
    std::uint8_t px[3];
    if (s.lensShowDistance || s.lensShowGain) {
        px[0] = px[1] = px[2] = lensGrey_[at];
    } else {
        for (std::size_t c = 0; c < 3; ++c) {
            // The product can exceed 32 bits. The shift by 14 removes both scales at once, 6 bits
            // of channel gain and 8 of lens gain: 1600 x 64 x 320 gives 2000.
            const std::int64_t l
                = std::int64_t(toLinear_[in[c]]) * std::max(s.channelGain[c], 0) * lensGain_[c][at];
            px[c] = gamma_[static_cast<std::size_t>(std::min<std::int64_t>(l >> 14, kLinearMax))];
        }
    }
    // The grey pictures of distance and gain pass through the matrix as well.
    if (!matrixIdentity_)
        applyMatrix(px, 1);
    // Packed with red in the lowest byte, the layout that applyLens unpacks and a PixelForm
    // receives.
    return std::uint32_t(px[0]) | std::uint32_t(px[1]) << 8 | std::uint32_t(px[2]) << 16;
}

void ImageControl::applyLens(std::uint8_t* rgb, int width, int height, const ArrayGeometry& g) const
{
    std::vector<int> qx;
    std::vector<int> qy;
    lensAxes(g, qx, qy);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = rgb + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3;
        for (std::size_t x = 0; x < qx.size(); ++x) {
            // Each axis can reach kLensSteps by itself, so the sum must be capped to the last
            // entry of the table.
            const std::uint32_t v
                = lensPixel(row + x * 3, std::min(qx[x] + qy[static_cast<std::size_t>(y)], kLensSteps - 1));
            row[x * 3] = static_cast<std::uint8_t>(v);
            row[x * 3 + 1] = static_cast<std::uint8_t>(v >> 8);
            row[x * 3 + 2] = static_cast<std::uint8_t>(v >> 16);
        }
    }
}

void ImageControl::prepareRows(const ArrayGeometry& geometry, PixelForm form)
{
    rowWidth_ = geometry.columns.size();
    // Kept pixels are stored after form has been applied, so another form makes them useless.
    if (form != form_)
        keptStale_ = true;
    form_ = form;
    // A stale mark stays set here and is dealt with by the next call that has the lens on.
    if (!settings_.lensOn)
        return;
    lensAxes(geometry, columnSteps_, rowSteps_);
    // min(min(qx, last) + qy, last) is min(qx + qy, last): a column's step is kept below the table's end.
    lastColumnStep_ = 0;
    for (int& q : columnSteps_) {
        q = std::min(q, kLensSteps - 1);
        // The largest column step tells applyRow whether a whole row stays clear of the table's
        // end.
        lastColumnStep_ = std::max(lastColumnStep_, q);
    }
    if (kept_.empty()) {
        // Each colour has a block of kLensSteps entries: blocks 0 to 255 are the greys, those
        // after them the entries of colours_ in order.
        kept_.assign((256 + kKeptColours) * kLensSteps, kNotKept);
        keptUsed_.assign(256 + kKeptColours, false);
        keptStale_ = false;
    }
    // Colours other than greys are looked up by value: a picture with more of them than are kept starts
    // their list afresh (a chart has six).
    const bool coloursFull = colours_.size() > kKeptColours / 2;
    // Emptying the list hands its block numbers to new colours, so the blocks from 256 on must be
    // wiped below or they would return the pixels of former colours.
    if (coloursFull)
        colours_.clear();
    // Just the blocks marked as used are wiped, which spares a pass over the whole table.
    for (std::size_t i = 0; i < keptUsed_.size(); ++i)
        if (keptUsed_[i] && (keptStale_ || (coloursFull && i >= 256))) {
            std::fill_n(kept_.begin() + static_cast<std::ptrdiff_t>(i * kLensSteps), kLensSteps, kNotKept);
            keptUsed_[i] = false;
        }
    keptStale_ = false;
}

// A key is the pixel's block times kLensSteps plus its column step, so it leaves out the row and
// can serve several output rows. Keys must be made after the latest prepareRows, which can change
// both the colour list and the column steps.
void ImageControl::rowKeys(const std::uint8_t* rgb, std::size_t width, RowKeys& keys)
{
    keys.at.resize(width);
    keys.complete = true;
    if (!settings_.lensOn || columnSteps_.size() != width)
        return;
    for (std::size_t x = 0; x < width; ++x) {
        const std::uint8_t* px = rgb + x * 3;
        std::size_t index = px[0];
        if (px[0] != px[1] || px[1] != px[2]) {
            const std::uint32_t colour
                = std::uint32_t(px[0]) | std::uint32_t(px[1]) << 8 | std::uint32_t(px[2]) << 16;
            const auto found = std::find(colours_.begin(), colours_.end(), colour);
            // With the list full, the pixel gets no key and applyRow works it out directly;
            // complete then rules out the run path for this row.
            if (found == colours_.end() && colours_.size() == kKeptColours) {
                keys.at[x] = kNoKey;
                keys.complete = false;
                continue;
            }
            // For a new colour, found is the end of the list, so this is the number it is about to
            // get. It must be worked out before push_back, which can invalidate found.
            index = 256 + static_cast<std::size_t>(found - colours_.begin());
            if (found == colours_.end())
                colours_.push_back(colour);
        }
        keys.at[x]
            = static_cast<std::uint32_t>(index * kLensSteps + static_cast<std::size_t>(columnSteps_[x]));
    }
    // Neighbours with equal keys form a run, and runEnd is the position after its last pixel: keys
    // A, A, B give ends 2 and 3.
    keys.runKey.clear();
    keys.runEnd.clear();
    for (std::size_t x = 0; x < width; ++x) {
        if (keys.runKey.empty() || keys.runKey.back() != keys.at[x]) {
            keys.runKey.push_back(keys.at[x]);
            keys.runEnd.push_back(0);
        }
        keys.runEnd.back() = static_cast<std::uint32_t>(x + 1);
    }
}

int ImageControl::rowStep(int y) const
{
    // A negative y turns into a huge index and gives 0, like a row beyond the prepared ones.
    return settings_.lensOn && static_cast<std::size_t>(y) < rowSteps_.size()
        ? rowSteps_[static_cast<std::size_t>(y)]
        : 0;
}

void ImageControl::applyRow(const std::uint8_t* in, const RowKeys& keys, int y, std::uint32_t* out)
{
    const std::size_t width = rowWidth_;
    if (!settings_.lensOn || static_cast<std::size_t>(y) >= rowSteps_.size() || keys.at.size() != width) {
        std::vector<std::uint8_t> rgb(in, in + width * 3);
        // The input is const, so a copy is changed. The empty geometry keeps apply off its lens
        // path.
        if (!identity_)
            apply(rgb.data(), static_cast<int>(width), 1, ArrayGeometry{});
        for (std::size_t x = 0; x < width; ++x) {
            out[x] = std::uint32_t(rgb[x * 3]) | std::uint32_t(rgb[x * 3 + 1]) << 8
                | std::uint32_t(rgb[x * 3 + 2]) << 16;
            if (form_)
                out[x] = form_(out[x]);
        }
        return;
    }
    const int qy = rowSteps_[static_cast<std::size_t>(y)];
    const auto output = [out](std::size_t x, std::uint32_t v) { out[x] = v; };
    const auto keptAt = [&](std::size_t x, std::uint32_t key, int q) {
        std::uint32_t& kept = kept_[key];
        // An entry is filled on first use and its block marked for the next wipe. An output that
        // happens to equal kNotKept is merely worked out again each time.
        if (kept == kNotKept) {
            kept = form_ ? form_(lensPixel(in + x * 3, q)) : lensPixel(in + x * 3, q);
            keptUsed_[key / kLensSteps] = true;
        }
        return kept;
    };
    // While column step plus row step stays below kLensSteps, adding qy to a key cannot run into
    // the next colour's block, and no cap is needed.
    if (keys.complete && lastColumnStep_ + qy < kLensSteps) {
        // No step reaches the table's end: a pixel's output is kept at its key plus the row's step.
        // Kept in locals, as the row's stores could otherwise be any of them.
        const std::uint32_t* const kept = kept_.data() + qy;
        const std::uint32_t* const runKey = keys.runKey.data();
        const std::uint32_t* const runEnd = keys.runEnd.data();
        const std::size_t runs = keys.runKey.size();
        std::uint32_t x = 0;
        for (std::size_t r = 0; r < runs; ++r) {
            std::uint32_t v = kept[runKey[r]];
            // The run's first pixel stands for all of it, since equal keys mean equal colour and
            // column step.
            if (v == kNotKept)
                v = keptAt(x, runKey[r] + static_cast<std::uint32_t>(qy), int(runKey[r] % kLensSteps) + qy);
            const std::uint32_t end = runEnd[r];
            // A run holds at least one pixel, so storing before testing is correct.
            do
                out[x] = v;
            while (++x < end);
        }
        return;
    }
    for (std::size_t x = 0; x < width; ++x) {
        const std::uint32_t key = keys.at[x];
        const int q = std::min(columnSteps_[x] + qy, kLensSteps - 1);
        if (key == kNoKey)
            output(x, form_ ? form_(lensPixel(in + x * 3, q)) : lensPixel(in + x * 3, q));
        else
            output(x, keptAt(x, key - key % kLensSteps + static_cast<std::uint32_t>(q), q));
    }
}

void ImageControl::applyMatrix(std::uint8_t* rgb, std::size_t pixels) const
{
    const std::array<int, 9>& m = mixed_;
    for (std::size_t i = 0; i < pixels * 3; i += 3) {
        // All three inputs are read before the first is overwritten, since each output needs all
        // of them.
        const int r = rgb[i], g = rgb[i + 1], b = rgb[i + 2];
        // Half a unit is added so that the shift rounds to nearest: 1536 x 99 + 512 shifts to 149,
        // for an exact 148.5. Negative sums end at 0 through the clamp.
        rgb[i] = clampByte((m[0] * r + m[1] * g + m[2] * b + kMatrixUnit / 2) >> 10);
        rgb[i + 1] = clampByte((m[3] * r + m[4] * g + m[5] * b + kMatrixUnit / 2) >> 10);
        rgb[i + 2] = clampByte((m[6] * r + m[7] * g + m[8] * b + kMatrixUnit / 2) >> 10);
    }
}

} // namespace grabline
