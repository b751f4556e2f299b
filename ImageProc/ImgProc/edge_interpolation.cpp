// Edge-directed rebuilding of the odd rows of an RGB picture from the even rows around them.
#include "ImageProc/ImgProc/edge_interpolation.h"

#include <algorithm>
#include <cstdlib>

namespace imgproc {

namespace {

constexpr int kRadius = 3;
constexpr double kWeights[7] = {0.8, 1.0, 1.5, 2.0, 1.5, 1.0, 0.8};
constexpr double kGains[4] = {1.0, 1.15, 1.24, 1.32};
constexpr double kDivisor = 0.9;
constexpr double kCloseness = 50.0;
constexpr double kStartCost = 50000000.0;

// One pair of given rows. Columns are clamped, so shifted reads past either side repeat the edge
// pixel; gUp and gDown read byte 1 alone, which decides the direction for all three channels.
struct Rows {
    const std::uint8_t* up;
    const std::uint8_t* down;
    int w;
    int col(int c) const { return std::clamp(c, 0, w - 1); }
    int gUp(int c) const { return up[3 * col(c) + 1]; }
    int gDown(int c) const { return down[3 * col(c) + 1]; }
};

// 1 + sum over i = x - 2 .. x + 2 inside the picture of |G_down(i + sd) - G_up(i + su)|.
int pretest(const Rows& r, int x, int sd, int su)
{
    int sum = 1;
    for (int i = std::max(x - 2, 0); i <= std::min(x + 2, r.w - 1); ++i)
        sum += std::abs(r.gDown(i + sd) - r.gUp(i + su));
    return sum;
}

// Weighted match of the upper row around x - s against the lower row around x + s, a line through
// x. Adding 1 lets the gains decide flat areas: with no differences s = 0 costs 1 and s = 3 costs
// 1.32.
double directionCost(const Rows& r, int x, int s)
{
    const int n = std::abs(s) == 3 ? 3 : 2;
    int weight = n == 3 ? 0 : 1;
    double sum = 0.0;
    for (int i = x - n - s; i <= x + n - s; ++i) {
        if (i < 0 || i >= r.w)
            continue;
        sum += std::abs(r.gDown(i + 2 * s) - r.gUp(i)) * kWeights[weight++];
    }
    return (sum / kDivisor + 1.0) * kGains[std::abs(s)];
}

int chooseDirection(const Rows& r, int x)
{
    const int aPlus = pretest(r, x, 1, 0), aZero = pretest(r, x, 0, 0), aMinus = pretest(r, x, -1, 0);
    if (aZero <= aPlus && aZero <= aMinus)
        return 0;
    const int signA = aPlus > aMinus ? 1 : -1;
    const int bPlus = pretest(r, x, 0, 1), bZero = pretest(r, x, 0, 0), bMinus = pretest(r, x, 0, -1);
    if (bZero <= bPlus && bZero <= bMinus)
        return 0;
    const int signB = aPlus < aMinus ? -1 : 1;

    double cost[2 * kRadius + 1]; // cost[s + 3]
    for (int s = kRadius; s >= -kRadius; --s)
        cost[s + kRadius] = directionCost(r, x, s);
    double best = kStartCost, previous = kStartCost;
    int bestDir = 0, previousDir = 0;
    // Strict comparison keeps the larger s on a tie. previous is the minimum that best displaced,
    // not the second lowest of all seven.
    for (int s = kRadius; s >= -kRadius; --s)
        if (cost[s + kRadius] < best) {
            previous = best;
            previousDir = bestDir;
            best = cost[s + kRadius];
            bestDir = s;
        }
    auto c = [&](int s) { return cost[s + kRadius]; };
    const int s = bestDir;
    // The slope must lean to the side the first pretest found cheaper; aPlus equal to aMinus gives
    // signs that differ, so 0 results.
    if (s == 0 || signA * -s <= 0 || signB * -s <= 0)
        return 0;
    // Near-equal costs leaning opposite ways are ambiguous, so the vertical average is used.
    if (std::abs(previous - best) < kCloseness && previousDir * s < 0)
        return 0;
    if (std::abs(s) == 1)
        return s;
    // For 2 or 3 the cost must not rise from s - 2 to s - 1. If it does, 3 falls back to 1 when
    // c(1) beats c(0), otherwise the result is 0.
    if (s > 0) {
        if (c(s - 1) > c(s - 2))
            return s == 3 && c(1) < c(0) ? 1 : 0;
        return s;
    }
    if (c(s + 1) > c(s + 2))
        return s == -3 && c(-1) < c(0) ? -1 : 0;
    return s;
}

} // namespace

void InterpolateOddRows(std::uint8_t* picture, int width, int height)
{
    if (!picture || width <= 0 || height <= 1)
        return;
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    for (int x = 0; x < width; ++x)
        for (int y = 1; y < height; y += 2) {
            // The row below a last odd row is the given row above it, never the row being rebuilt.
            const int below = y + 1 < height ? y + 1 : y - 1;
            const Rows rows{picture + (y - 1) * stride, picture + below * stride, width};
            const int s = chooseDirection(rows, x);
            std::uint8_t* out = picture + y * stride + 3 * x;
            // With x = 10 and s = 2 this averages column 12 below and column 8 above; the halving
            // rounds down.
            const std::uint8_t* a = rows.down + 3 * rows.col(x + s);
            const std::uint8_t* b = rows.up + 3 * rows.col(x - s);
            for (int k = 0; k < 3; ++k)
                out[k] = static_cast<std::uint8_t>((a[k] + b[k]) / 2);
        }
}

} // namespace imgproc
