// Tests of the raw sample formats: reduction, unpacking, bit planes, reversal, lost-bit test.
#include "ImageProc/ImgProc/raw_samples.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace imgproc;
using Bytes = std::vector<std::uint8_t>;

TEST(RawSamples, Raw10ToHigh8BitDropsTheLowBitsByte)
{
    Bytes buf(12);
    for (int i = 0; i < 12; ++i)
        buf[i] = static_cast<std::uint8_t>(i + 1);
    // Two whole groups of five bytes plus a tail of two shrink to ten bytes. The last two
    // positions are not overwritten and still hold the original 11 and 12.
    Raw10ToHigh8Bit(buf.data(), 12);
    // Bytes 0 to 3, 5 to 8, 10 and 11 packed to the front; the rest is untouched.
    EXPECT_EQ(buf, (Bytes{1, 2, 3, 4, 6, 7, 8, 9, 11, 12, 11, 12}));
}

TEST(RawSamples, Raw10ToLow8BitTakesBitsSevenToZero)
{
    // Each result is the high byte shifted left by two, cut to eight bits, plus its pair from byte
    // 4, topmost pair first. With 0xD8 = 11 01 10 00, 0x80 gives 0 + 3 = 0x03 and 0xFF gives 0xFC
    // + 2 = 0xFE.
    Bytes buf{0x80, 0x00, 0xFF, 0x01, 0xD8, 0x01, 0x02, 0x03, 0x04, 0xE4, 0x77};
    Raw10ToLow8Bit(buf.data(), static_cast<int>(buf.size()));
    // Two whole groups convert; the incomplete tail byte stays.
    EXPECT_EQ(buf, (Bytes{0x03, 0x01, 0xFE, 0x04, 0x07, 0x0A, 0x0D, 0x10, 0x04, 0xE4, 0x77}));
}

TEST(RawSamples, Raw12Reductions)
{
    struct Case {
        bool high;
        Bytes in, out;
    };
    // A sample is a high byte followed by a byte whose low nibble holds bits 3 to 0. The high form
    // keeps 0xAB; the low form joins nibble B with nibble D to 0xBD. With the low byte absent,
    // 0x12 yields 0x20.
    const Case cases[] = {
        {true, {0xAB, 0xCD, 0x12, 0x34}, {0xAB, 0x12, 0x12, 0x34}},
        {false, {0xAB, 0xCD, 0x12, 0x34}, {0xBD, 0x24, 0x12, 0x34}},
        // An odd count: the last sample has no low byte.
        {true, {0xAB, 0xCD, 0x12}, {0xAB, 0x12, 0x12}},
        {false, {0xAB, 0xCD, 0x12}, {0xBD, 0x20, 0x12}},
    };
    for (const Case& c : cases) {
        Bytes buf = c.in;
        (c.high ? Raw12ToHigh8Bit : Raw12ToLow8Bit)(buf.data(), static_cast<int>(buf.size()));
        EXPECT_EQ(buf, c.out) << c.high << " " << c.in.size();
    }
}

TEST(RawSamples, Raw10BitPlanes)
{
    // Samples 0x3FF, 0x000, 0x2AA, 0x155 (bits 9..2 in bytes 0..3, low pairs 11 00 10 01 in byte 4).
    const Bytes group{0xFF, 0x00, 0xAA, 0x55, 0xC9};
    struct Case {
        int b;
        Bytes out;
    };
    // Planes 0 and 1 come from the pairs in byte 4, planes 2 to 9 from each sample's own byte. The
    // masks replace bytes 0 to 3 and byte 4 stays. Bits 10 and -1 leave the whole group alone.
    const Case cases[] = {
        {0, {0xFF, 0x00, 0x00, 0xFF, 0xC9}}, {1, {0xFF, 0x00, 0xFF, 0x00, 0xC9}},
        {2, {0xFF, 0x00, 0x00, 0xFF, 0xC9}}, {9, {0xFF, 0x00, 0xFF, 0x00, 0xC9}},
        {10, group},                          {-1, group},
    };
    for (const Case& c : cases) {
        Bytes buf = group;
        Raw10BitPlaneToMask(buf.data(), 5, c.b);
        EXPECT_EQ(buf, c.out) << c.b;
    }
}

TEST(RawSamples, Raw12BitPlanes)
{
    // The samples are 0x801 and 0x018.
    const Bytes in{0x80, 0x01, 0x01, 0x08};
    struct Case {
        int b;
        Bytes out;
    };
    // Bits 3 and 4 lie on either side of the split between low nibble and high byte, and both are
    // set in 0x018. The masks are packed to the front, one byte per sample; bit 12 is out of range
    // and changes nothing.
    const Case cases[] = {
        {0, {0xFF, 0x00, 0x01, 0x08}}, {3, {0x00, 0xFF, 0x01, 0x08}}, {4, {0x00, 0xFF, 0x01, 0x08}},
        {11, {0xFF, 0x00, 0x01, 0x08}}, {12, in},
    };
    for (const Case& c : cases) {
        Bytes buf = in;
        Raw12BitPlaneToMask(buf.data(), 4, c.b);
        EXPECT_EQ(buf, c.out) << c.b;
    }
}

using Unpacker = int (*)(const std::uint8_t*, std::uint8_t*, int, int);

TEST(RawSamples, UnpackLayoutsOfOneSample)
{
    // One group whose sample 0 is 0x3FF and sample 1 is 0x201; samples 2 and 3 are 0.
    const Bytes src{0xFF, 0x80, 0x00, 0x00, 0xD0};
    struct Case {
        const char* name;
        Unpacker fn;
        std::uint8_t s0[2], s1[2];
    };
    // Sample 0 alone cannot tell the layouts apart: cases 16 and 20 both give 03 FF. Sample 1 can.
    // As 16-bit values, 0x201 becomes 0x8001 in both the low-bits and high-bits forms only by
    // different routes, so the byte pairs decide: 0x8040 when left-aligned, 0x0201 when
    // right-aligned.
    const Case cases[] = {
        {"16", UnpackRaw10To16LeLowBits, {0x03, 0xFF}, {0x01, 0x80}},
        {"17", UnpackRaw10To16BeLowBits, {0xFF, 0x03}, {0x80, 0x01}},
        {"18", UnpackRaw10To16LeLeft, {0xC0, 0xFF}, {0x40, 0x80}},
        {"19", UnpackRaw10To16BeLeft, {0xFF, 0xC0}, {0x80, 0x40}},
        {"20", UnpackRaw10To16BeRight, {0x03, 0xFF}, {0x02, 0x01}},
        {"21", UnpackRaw10To16LeRight, {0xFF, 0x03}, {0x01, 0x02}},
        {"22", UnpackRaw10To16BeHighBits, {0xC0, 0xFF}, {0x80, 0x01}},
        {"23", UnpackRaw10To16LeHighBits, {0xFF, 0xC0}, {0x01, 0x80}},
    };
    for (const Case& c : cases) {
        Bytes dst(8, 0xEE);
        // The arguments are output capacity and input byte count; the result is the number of
        // bytes written, four samples of two bytes.
        EXPECT_EQ(c.fn(src.data(), dst.data(), 8, 5), 8) << c.name;
        EXPECT_EQ(dst, (Bytes{c.s0[0], c.s0[1], c.s1[0], c.s1[1], 0, 0, 0, 0})) << c.name;
    }
}

TEST(RawSamples, UnpackStopsAtWholeGroupsAndCapacity)
{
    const Bytes src(14, 0x55);
    struct Case {
        int capacity, n, written;
    };
    // Five input bytes give eight output bytes. Fourteen hold two whole groups, so 16 are written;
    // capacity 12 has room for one group, and 7 for none. Zero and negative capacities write
    // nothing.
    const Case cases[] = {{32, 14, 16}, {12, 14, 8}, {7, 14, 0}, {32, 4, 0}, {0, 14, 0}, {-8, 14, 0}};
    for (const Case& c : cases) {
        Bytes dst(40, 0xEE);
        EXPECT_EQ(UnpackRaw10To16LeRight(src.data(), dst.data(), c.capacity, c.n), c.written)
            << c.capacity << " " << c.n;
        for (std::size_t i = static_cast<std::size_t>(c.written); i < dst.size(); ++i)
            ASSERT_EQ(dst[i], 0xEE) << "wrote past the count at " << i;
    }
}

TEST(RawSamples, TwoByteSampleRoutines)
{
    Bytes sel{1, 2, 3, 4, 5};
    // Byte 1 of each pair moves to the front, giving 2 and 4. The unpaired fifth byte is no sample
    // and stays.
    Raw16SelectByte(sel.data(), 5, 1);
    EXPECT_EQ(sel, (Bytes{2, 4, 3, 4, 5}));
    Bytes bad{1, 2, 3, 4};
    // A selector of 2 names neither byte of a pair, so the buffer is left as it was.
    Raw16SelectByte(bad.data(), 4, 2);
    EXPECT_EQ(bad, (Bytes{1, 2, 3, 4}));

    // w = 2: rows of 2w + fill(2) = 6 bytes; the fill bytes are not samples.
    Bytes be{0xFF, 0x03, 0x80, 0x01, 0xAA, 0xBB, 0x01, 0x02, 0x00, 0x00, 0xCC, 0xDD};
    // Each pair holds bits 9 to 2, then bits 1 and 0. 80 01 is 0x201 and becomes 01 02; 01 02 is 4
    // + 2 = 6 and becomes 06 00. FF 03 reads the same in both layouts.
    Raw16BeLowBitsToLeRight(be.data(), 2, 2);
    EXPECT_EQ(be, (Bytes{0xFF, 0x03, 0x01, 0x02, 0xAA, 0xBB, 0x06, 0x00, 0x00, 0x00, 0xCC, 0xDD}));

    const Bytes src16{0x12, 0x34, 0xAB, 0xCD};
    Bytes shifted(4);
    // Samples are big-endian on both sides: 0x1234 >> 4 = 0x0123 and 0xABCD >> 4 = 0x0ABC.
    Raw16BeShiftRight4(src16.data(), shifted.data(), 2, 1);
    EXPECT_EQ(shifted, (Bytes{0x01, 0x23, 0x0A, 0xBC}));

    Bytes grey(8, 0xEE);
    // The high byte of each sample is repeated in three colour bytes, and the two fill bytes of
    // the row are not written.
    Raw16ToGreyRgb24(src16.data(), grey.data(), 2, 1);
    EXPECT_EQ(grey, (Bytes{0x12, 0x12, 0x12, 0xAB, 0xAB, 0xAB, 0xEE, 0xEE}));
}

TEST(RawSamples, BitReversal)
{
    EXPECT_EQ(ReverseBits8(0x01), 0x80);
    EXPECT_EQ(ReverseBits8(0xC4), 0x23);
    EXPECT_EQ(ReverseBits10(0x001), 0x200);
    // Bit 10 lies outside the ten-bit range and is dropped; bits 0 and 1 move to 9 and 8, giving
    // 0x300.
    EXPECT_EQ(ReverseBits10(0x403), 0x300);
    Bytes buf{0x01, 0xF0, 0x5A};
    ReverseBitsInBytes(buf.data(), 3);
    EXPECT_EQ(buf, (Bytes{0x80, 0x0F, 0x5A}));
}

TEST(RawSamples, FindStuckDataBits)
{
    struct Case {
        Bytes data;
        int mask;
    };
    // A mask bit is set when that bit had the same value in all bytes. In 01, 03, 81 bits 1 and 7
    // change, so the mask is the complement of 0x82, 0x7D. With no data nothing has changed and
    // the result is 0xFF.
    const Case cases[] = {
        {{0x5A, 0x5A, 0x5A}, 0xFF}, {{0x00, 0xFF}, 0x00}, {{}, 0xFF}, {{0x01, 0x03, 0x81}, 0x7D},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindStuckDataBits(c.data.data(), static_cast<int>(c.data.size())), c.mask);
    // Only byte 0 of each pixel counts.
    const Bytes rgb{0x10, 0xFF, 0x00, 0x10, 0x00, 0xFF};
    EXPECT_EQ(FindStuckDataBitsRgb24(rgb.data(), 2, 1), 0xFF);
    const Bytes rgb2{0x10, 0, 0, 0x30, 0, 0};
    // 0x10 and 0x30 differ in bit 5, so 0x20 is cleared from the mask.
    EXPECT_EQ(FindStuckDataBitsRgb24(rgb2.data(), 2, 1), 0xDF);
}

} // namespace
