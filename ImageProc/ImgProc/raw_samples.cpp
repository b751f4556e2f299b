// Raw sample formats of the sensor.
#include "ImageProc/ImgProc/raw_samples.h"

#include <array>
#include <cstddef>

#include "ImageProc/ImgProc/frame_layout.h"

namespace imgproc {

namespace {

// Four samples share five bytes: one byte each for their upper eight bits, then a fifth byte
// holding all four low bit pairs.
constexpr int kGroupBytes = 5;

// The four 10-bit samples of one packed group.
struct Group10 {
    int v[4];
};

// Sample 0 takes bits 7-6 of the fifth byte and sample 3 bits 1-0. With g[0] = 0xAA and a fifth
// byte of 0xC0, sample 0 is (0xAA << 2) | 3 = 0x2AB.
inline Group10 readGroup(const std::uint8_t* g)
{
    const int low = g[4];
    Group10 s;
    for (int j = 0; j < 4; ++j)
        s.v[j] = (g[j] << 2) | ((low >> (6 - 2 * j)) & 3);
    return s;
}

// Common walk of the unpackers: whole groups, bounded by the destination's capacity.
template <typename Store>
int unpack(const std::uint8_t* src, std::uint8_t* dst, int capacity, int n, Store store)
{
    if (!src || !dst || n <= 0 || capacity <= 0)
        return 0;
    // A trailing partial group is dropped, since its low bits would lie beyond n. For n = 12 and
    // capacity = 20, two groups are read and 16 bytes written.
    int groups = n / kGroupBytes;
    if (groups > capacity / 8)
        groups = capacity / 8;
    for (int g = 0; g < groups; ++g) {
        const Group10 s = readGroup(src + g * kGroupBytes);
        std::uint8_t* out = dst + 8 * g;
        for (int j = 0; j < 4; ++j)
            store(s.v[j], out + 2 * j);
    }
    return 8 * groups;
}

// Evaluated at compile time, so the table needs no start-up code. Bit b moves to bit 7 - b: entry
// 0x01 is 0x80 and entry 0x03 is 0xC0.
constexpr std::array<std::uint8_t, 256> makeReverseTable()
{
    std::array<std::uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) {
        int r = 0;
        for (int b = 0; b < 8; ++b)
            if (v & (1 << b))
                r |= 1 << (7 - b);
        t[v] = static_cast<std::uint8_t>(r);
    }
    return t;
}

constexpr std::array<std::uint8_t, 256> kReverse = makeReverseTable();

inline std::uint8_t mask(bool set)
{
    return set ? 0xFF : 0x00;
}

} // namespace

// Closes the gaps left by each fifth byte. The write index never passes the read index, so a
// forward pass is enough in place. A partial last group keeps its bytes: n = 7 leaves six results,
// and the bytes behind them stay as they were.
void Raw10ToHigh8Bit(std::uint8_t* buf, int n)
{
    if (!buf || n <= 0)
        return;
    int out = 0;
    for (int i = 0; i < n; ++i)
        if (i % kGroupBytes != 4)
            buf[out++] = buf[i];
}

// Keeps bits 7-0 of each sample, so 0x2AB becomes 0xAB. Results of group g end at 4g + 3, before
// group g + 1 starts at 5g + 5, so unread groups stay intact. A partial last group is not
// converted.
void Raw10ToLow8Bit(std::uint8_t* buf, int n)
{
    if (!buf || n <= 0)
        return;
    const int groups = n / kGroupBytes;
    for (int g = 0; g < groups; ++g) {
        // The whole group is read before any of it is overwritten.
        const Group10 s = readGroup(buf + g * kGroupBytes);
        for (int j = 0; j < 4; ++j)
            buf[4 * g + j] = static_cast<std::uint8_t>(s.v[j] & 0xFF);
    }
}

// The first byte of a pair carries the upper eight bits. The loop condition rounds up, so an odd n
// still yields its last sample: five bytes give three results.
void Raw12ToHigh8Bit(std::uint8_t* buf, int n)
{
    if (!buf || n <= 0)
        return;
    for (int k = 0; 2 * k < n; ++k)
        buf[k] = buf[2 * k];
}

// Joins the low nibble of the first byte with that of the second: 0xAB, 0x0C becomes 0xBC.
void Raw12ToLow8Bit(std::uint8_t* buf, int n)
{
    if (!buf || n <= 0)
        return;
    for (int k = 0; 2 * k < n; ++k) {
        // An odd count leaves the last sample without its low byte: it counts as 0.
        const int low = (2 * k + 1 < n) ? buf[2 * k + 1] : 0;
        buf[k] = static_cast<std::uint8_t>(((buf[2 * k] << 4) & 0xF0) | (low & 0x0F));
    }
}

void Raw10BitPlaneToMask(std::uint8_t* buf, int n, int b)
{
    if (!buf || n <= 0 || b < 0 || b > 9)
        return;
    const int groups = n / kGroupBytes;
    for (int g = 0; g < groups; ++g) {
        std::uint8_t in[kGroupBytes];
        for (int i = 0; i < kGroupBytes; ++i)
            in[i] = buf[g * kGroupBytes + i];
        for (int j = 0; j < 4; ++j) {
            // Bits 0 and 1 sit in the shared fifth byte, bits 2 to 9 in the sample's own byte. For
            // b = 1 and j = 2 the shift is 6 - 4 + 1 = 3.
            const bool set = b < 2 ? (in[4] >> (6 - 2 * j + b)) & 1 : (in[j] >> (b - 2)) & 1;
            buf[4 * g + j] = mask(set);
        }
    }
}

void Raw12BitPlaneToMask(std::uint8_t* buf, int n, int b)
{
    if (!buf || n <= 0 || b < 0 || b > 11)
        return;
    // Rounds down, so a lone last byte is ignored here, unlike in the two 12-bit reductions.
    const int samples = n / 2;
    for (int k = 0; k < samples; ++k) {
        // The second byte holds bits 0-3 and the first bits 4-11; b = 11 therefore tests bit 7 of
        // the first byte.
        const bool set = b < 4 ? (buf[2 * k + 1] >> b) & 1 : (buf[2 * k] >> (b - 4)) & 1;
        buf[k] = mask(set);
    }
}

// The eight unpackers differ only in how the lambda lays out one sample. Here 0x2AB is stored as
// 03 AA: the low pair first, then the upper eight bits.
int UnpackRaw10To16LeLowBits(const std::uint8_t* src, std::uint8_t* dst, int capacity, int n)
{
    return unpack(src, dst, capacity, n, [](int v, std::uint8_t* o) {
        o[0] = static_cast<std::uint8_t>(v & 3);
        o[1] = static_cast<std::uint8_t>(v >> 2);
    });
}

// Same two parts in the other order: 0x2AB is stored as AA 03.
int UnpackRaw10To16BeLowBits(const std::uint8_t* src, std::uint8_t* dst, int capacity, int n)
{
    return unpack(src, dst, capacity, n, [](int v, std::uint8_t* o) {
        o[0] = static_cast<std::uint8_t>(v >> 2);
        o[1] = static_cast<std::uint8_t>(v & 3);
    });
}

// The sample is shifted left by 6 to fill a 16-bit word, low byte first: 0x2AB becomes 0xAAC0,
// stored as C0 AA.
int UnpackRaw10To16LeLeft(const std::uint8_t* src, std::uint8_t* dst, int capacity, int n)
{
    return unpack(src, dst, capacity, n, [](int v, std::uint8_t* o) {
        o[0] = static_cast<std::uint8_t>((v & 3) << 6);
        o[1] = static_cast<std::uint8_t>(v >> 2);
    });
}

// The left-aligned word with its high byte first: 0x2AB is stored as AA C0.
int UnpackRaw10To16BeLeft(const std::uint8_t* src, std::uint8_t* dst, int capacity, int n)
{
    return unpack(src, dst, capacity, n, [](int v, std::uint8_t* o) {
        o[0] = static_cast<std::uint8_t>(v >> 2);
        o[1] = static_cast<std::uint8_t>((v & 3) << 6);
    });
}

// The plain value with its high byte first: 0x2AB is stored as 02 AB.
int UnpackRaw10To16BeRight(const std::uint8_t* src, std::uint8_t* dst, int capacity, int n)
{
    return unpack(src, dst, capacity, n, [](int v, std::uint8_t* o) {
        o[0] = static_cast<std::uint8_t>(v >> 8);
        o[1] = static_cast<std::uint8_t>(v & 0xFF);
    });
}

// The plain value with its low byte first: 0x2AB is stored as AB 02.
int UnpackRaw10To16LeRight(const std::uint8_t* src, std::uint8_t* dst, int capacity, int n)
{
    return unpack(src, dst, capacity, n, [](int v, std::uint8_t* o) {
        o[0] = static_cast<std::uint8_t>(v & 0xFF);
        o[1] = static_cast<std::uint8_t>(v >> 8);
    });
}

// Bits 9-8 go to the top of their byte while the low eight stay whole: 0x2AB is stored as 80 AB.
int UnpackRaw10To16BeHighBits(const std::uint8_t* src, std::uint8_t* dst, int capacity, int n)
{
    return unpack(src, dst, capacity, n, [](int v, std::uint8_t* o) {
        o[0] = static_cast<std::uint8_t>((v >> 8) << 6);
        o[1] = static_cast<std::uint8_t>(v & 0xFF);
    });
}

// The same parts with the low byte first: 0x2AB is stored as AB 80.
int UnpackRaw10To16LeHighBits(const std::uint8_t* src, std::uint8_t* dst, int capacity, int n)
{
    return unpack(src, dst, capacity, n, [](int v, std::uint8_t* o) {
        o[0] = static_cast<std::uint8_t>(v & 0xFF);
        o[1] = static_cast<std::uint8_t>((v >> 8) << 6);
    });
}

void Raw16SelectByte(std::uint8_t* buf, int n, int which)
{
    // Any other byte offset would read past the sample, and past the buffer at its end.
    if (!buf || n <= 0 || (which != 0 && which != 1))
        return;
    for (int k = 0; k < n / 2; ++k)
        buf[k] = buf[2 * k + which];
}

void Raw16BeLowBitsToLeRight(std::uint8_t* buf, int w, int h)
{
    if (!buf || w <= 0 || h <= 0)
        return;
    const std::size_t stride = static_cast<std::size_t>(2 * w + rowFill(w));
    for (int y = 0; y < h; ++y) {
        std::uint8_t* p = buf + stride * static_cast<std::size_t>(y);
        for (int x = 0; x < w; ++x, p += 2) {
            // Both bytes are read before either is written, because each result needs bits of b0.
            // AA 03 becomes AB 02, which is 0x2AB with the low byte first.
            const int b0 = p[0];
            const int b1 = p[1];
            p[0] = static_cast<std::uint8_t>(((b0 << 2) | (b1 & 3)) & 0xFF);
            p[1] = static_cast<std::uint8_t>(b0 >> 6);
        }
    }
}

void Raw16ToGreyRgb24(const std::uint8_t* src, std::uint8_t* dst, int w, int h)
{
    if (!src || !dst || w <= 0 || h <= 0)
        return;
    // Only the destination has filled rows; the source rows are packed at 2w bytes. Fill bytes are
    // not written.
    const std::size_t stride = static_cast<std::size_t>(filledStride(w));
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = src + 2 * static_cast<std::size_t>(w) * static_cast<std::size_t>(y);
        std::uint8_t* d = dst + stride * static_cast<std::size_t>(y);
        for (int x = 0; x < w; ++x, d += 3)
            d[0] = d[1] = d[2] = s[2 * x];
    }
}

void Raw16BeShiftRight4(const std::uint8_t* src, std::uint8_t* dst, int w, int h)
{
    if (!src || !dst || w <= 0 || h <= 0)
        return;
    const std::size_t samples = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    // A 16-bit shift across the byte pair, high byte first: AB C0 becomes 0A BC. Each pair is
    // loaded before it is stored at the same offset, so src and dst may be the same buffer.
    for (std::size_t i = 0; i < samples; ++i) {
        const int b0 = src[2 * i];
        const int b1 = src[2 * i + 1];
        dst[2 * i] = static_cast<std::uint8_t>(b0 >> 4);
        dst[2 * i + 1] = static_cast<std::uint8_t>(((b0 & 15) << 4) | (b1 >> 4));
    }
}

int ReverseBits8(int v)
{
    return kReverse[v & 0xFF];
}

// Bit b moves to bit 9 - b, so 1 becomes 512. Bits above 9 are ignored.
int ReverseBits10(int v)
{
    int r = 0;
    for (int b = 0; b < 10; ++b)
        if (v & (1 << b))
            r |= 1 << (9 - b);
    return r;
}

void ReverseBitsInBytes(std::uint8_t* buf, int n)
{
    if (!buf)
        return;
    for (int i = 0; i < n; ++i)
        buf[i] = kReverse[buf[i]];
}

// A line that never changed has its bit either clear in every byte (OR is 0) or set in every
// byte (AND is 1): the same answer as counting the set bits against n.
int FindStuckDataBits(const std::uint8_t* buf, int n)
{
    // These start values are neutral for OR and AND. With no bytes to test they remain, and the
    // result is 0xFF: no line was seen to change.
    unsigned any = 0, all = 0xFF;
    if (buf)
        for (int i = 0; i < n; ++i) {
            any |= buf[i];
            all &= buf[i];
        }
    return static_cast<int>((~any | all) & 0xFF);
}

// Tests byte 0 of each pixel only, on packed rows; the other two bytes have no influence.
int FindStuckDataBitsRgb24(const std::uint8_t* buf, int w, int h)
{
    unsigned any = 0, all = 0xFF;
    if (buf && w > 0 && h > 0) {
        const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
        for (std::size_t i = 0; i < pixels; ++i) {
            any |= buf[3 * i];
            all &= buf[3 * i];
        }
    }
    return static_cast<int>((~any | all) & 0xFF);
}

} // namespace imgproc
