// Bayer block kernel: demosaic at half-pixel positions with a cored Laplacian sharpening of luminance.
#include "ImageProc/ImgProc/bayer_block_kernel.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace imgproc {

namespace {

int g_gain = 0;
int g_threshold = 0;

inline std::uint8_t clampByte(int v)
{
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// Reads raster rows out of the cell-ordered frame; rows h and h + 1 stand for rows h - 2 and h - 1.
class CellFrame {
public:
    CellFrame(const std::uint8_t* src, int w, int h) : src_(src), w_(w), h_(h), rows_(4, std::vector<int>(w)), index_(4, -1) {}

    const int* row(int y)
    {
        if (y >= h_)
            y -= 2;
        std::vector<int>& buf = rows_[y & 3];
        if (index_[y & 3] != y) {
            const std::uint8_t* cells = src_ + static_cast<std::size_t>(y >> 1) * 2 * w_;
            // Cell bytes: bottom-left, top-left, top-right, bottom-right.
            const int left = (y & 1) ? 0 : 1;
            const int right = (y & 1) ? 3 : 2;
            for (int c = 0; c < w_ / 2; ++c) {
                buf[2 * c] = cells[4 * c + left];
                buf[2 * c + 1] = cells[4 * c + right];
            }
            index_[y & 3] = y;
        }
        return buf.data();
    }

private:
    const std::uint8_t* src_;
    int w_, h_;
    std::vector<std::vector<int>> rows_;
    std::vector<int> index_;
};

struct WindowRow {
    std::vector<int> y, u, v;
    explicit WindowRow(int w) : y(w), u(w), v(w) {}
};

// Luminance and colour differences of window row wy (samples of rows wy and wy + 1).
void computeWindowRow(CellFrame& frame, int w, int wy, WindowRow& out, std::vector<int>& redAtBlue,
                      std::vector<int>& blueAtRed)
{
    const int yb = (wy & 1) ? wy + 1 : wy; // blue row of the window
    const int yr = (wy & 1) ? wy : wy + 1; // red row of the window
    const int* blue = frame.row(yb);
    const int* red = frame.row(yr);
    // Estimates: redAtBlue[i] for the blue at column 2i, blueAtRed[i] for the red at column 2i + 1.
    if (yb == 0) {
        const int* below = frame.row(1);
        for (int i = 0; i < w / 2; ++i)
            redAtBlue[i] = below[2 * i + 1];
    } else {
        const int* above = frame.row(yb - 1);
        const int* below = frame.row(yb + 1);
        redAtBlue[0] = (above[1] + below[1]) >> 1;
        for (int i = 1; i < w / 2; ++i)
            redAtBlue[i] = (above[2 * i - 1] + above[2 * i + 1] + below[2 * i - 1] + below[2 * i + 1]) >> 2;
    }
    {
        const int* above = frame.row(yr - 1);
        const int* below = frame.row(yr + 1);
        for (int i = 0; i < w / 2; ++i) {
            const int right = std::min(2 * i + 2, w - 2); // blue column w is column w - 2
            blueAtRed[i] = (above[2 * i] + above[right] + below[2 * i] + below[right]) >> 2;
        }
    }
    const int* redRow = red;
    for (int x = 0; x < w; ++x) {
        int bs, rs, bHat, rHat, g;
        if ((x & 1) == 0) {
            bs = blue[x];
            rHat = redAtBlue[x / 2];
            rs = redRow[x + 1];
            bHat = blueAtRed[x / 2];
            g = blue[x + 1] + redRow[x];
        } else if (x + 1 < w) {
            bs = blue[x + 1];
            rHat = redAtBlue[(x + 1) / 2];
            rs = redRow[x];
            bHat = blueAtRed[x / 2];
            g = blue[x] + redRow[x + 1];
        } else {
            // Right edge: blue column w is column w - 2; green (w, odd row) is (w - 1, the even row above).
            bs = blue[w - 2];
            rs = redRow[x];
            bHat = blueAtRed[x / 2];
            if ((wy & 1) == 0) {
                rHat = redAtBlue[w / 2 - 1];
                g = blue[x] + blue[w - 1];
            } else {
                rHat = (frame.row(yb - 1)[w - 1] + frame.row(yb + 1)[w - 1]) >> 1;
                g = frame.row(yr - 1)[w - 1] + blue[x];
            }
        }
        const int b = bs + bHat;
        const int r = rs + rHat;
        // Each term is floored on its own (high halves of 16-bit products).
        out.y[x] = ((934 * b) >> 14) + ((4808 * g) >> 14) + ((2449 * r) >> 14);
        out.u[x] = ((7258 * b) >> 14) + ((-4808 * g) >> 14) + ((-2449 * r) >> 14);
        out.v[x] = ((-934 * b) >> 14) + ((-4808 * g) >> 14) + ((5742 * r) >> 14);
    }
}

void sharpenRow(const WindowRow* above, const WindowRow& centre, const WindowRow* below, int w, int gain,
                int threshold, std::vector<int>& sharp)
{
    if (!above || !below || gain == 0) {
        std::copy(centre.y.begin(), centre.y.end(), sharp.begin());
        return;
    }
    const WindowRow* rows[3] = {above, &centre, below};
    for (int x = 0; x < w; ++x) {
        const int l = std::max(x - 1, 0), r = std::min(x + 1, w - 1);
        int s = 0;
        for (const WindowRow* row : rows)
            s += row->y[l] + row->y[x] + row->y[r];
        const int h = 9 * centre.y[x] - s;
        const int c = h > threshold ? h - threshold : (h < -threshold ? h + threshold : 0);
        sharp[x] = centre.y[x] + ((gain * c) >> 3);
    }
}

void writeRow(const WindowRow& row, const std::vector<int>& sharp, int w, bool yuyv, std::uint8_t* out)
{
    if (!yuyv) {
        for (int x = 0; x < w; ++x) {
            const int y = sharp[x], u = row.u[x], v = row.v[x];
            out[3 * x] = clampByte(u + y);
            out[3 * x + 1] = clampByte((64 * y - 12 * u - 32 * v) >> 6);
            out[3 * x + 2] = clampByte(v + y);
        }
        return;
    }
    for (int x = 0; x < w; x += 2) {
        out[2 * x] = clampByte(sharp[x]);
        out[2 * x + 1] = clampByte(((row.u[x] + row.u[x + 1]) >> 1) + 128);
        out[2 * x + 2] = clampByte(sharp[x + 1]);
        out[2 * x + 3] = clampByte(((row.v[x] + row.v[x + 1]) >> 1) + 128);
    }
}

} // namespace

void BayerDemosaicSetSharpening(int gain, int threshold)
{
    g_gain = std::clamp(gain, 0, 7);
    g_threshold = std::clamp(threshold, 0, 8);
}

void BayerDemosaicSharpen(int width, int height, const std::uint8_t* source, int sourceLength,
                          std::uint8_t* destination, int destinationLength, int yuyv)
{
    const int w = width, h = height;
    if (!source || !destination || w < 4 || h < 4 || (w & 1) || (h & 1))
        return;
    const long long pixels = static_cast<long long>(w) * h;
    const int bytesPerPixel = yuyv ? 2 : 3;
    if (sourceLength < pixels || destinationLength < pixels * bytesPerPixel)
        return;

    CellFrame frame(source, w, h);
    std::vector<int> redAtBlue(w / 2), blueAtRed(w / 2), sharp(w);
    WindowRow rows[3] = {WindowRow(w), WindowRow(w), WindowRow(w)};
    const std::size_t stride = static_cast<std::size_t>(w) * bytesPerPixel;
    auto outRow = [&](int y) { return destination + y * stride; };

    // Window rows run one ahead of the output so that each output row sees its neighbour below.
    computeWindowRow(frame, w, 0, rows[0], redAtBlue, blueAtRed);
    computeWindowRow(frame, w, 1, rows[1], redAtBlue, blueAtRed);
    sharpenRow(nullptr, rows[0], nullptr, w, g_gain, g_threshold, sharp);
    writeRow(rows[0], sharp, w, yuyv != 0, outRow(0));
    for (int y = 1; y <= h - 2; ++y) {
        computeWindowRow(frame, w, y + 1, rows[(y + 1) % 3], redAtBlue, blueAtRed);
        const WindowRow& centre = rows[y % 3];
        sharpenRow(&rows[(y + 2) % 3], centre, &rows[(y + 1) % 3], w, g_gain, g_threshold, sharp);
        writeRow(centre, sharp, w, yuyv != 0, outRow(y));
    }
    std::memcpy(outRow(h - 1), outRow(h - 2), stride);
}

} // namespace imgproc
