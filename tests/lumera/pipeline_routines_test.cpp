// The engine's own frame routines.
#include "lumera/pipeline_routines.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace lumera {
namespace {

// Calls the engine's frame routines directly on small hand-made buffers, without an engine or a
// sensor: length and size rules, the search for the end of a JPEG stream, splitting off side data,
// line compaction, the tone table and the in-place RGB24 adjustments. Settings are plain word
// vectors seen through a ViewerState, so a routine's results are read back from the same words.
// Several tests run a table of cases and stream the case's label into the failure text. Much of
// the work is at the edges, where lengths, offsets or counts in the data disagree with the real
// buffer size.
TEST(FrameSizeRules, ExpectedLengthAndResolutionSize)
{
    // At 640 x 480, 307200 is one byte per pixel and 614400 is two. The two functions part at
    // format 1, which expects one byte but is sized with two, and at format 8, which has a size
    // but an expected length of 0.
    const struct {
        int format;
        std::int64_t expected;
        std::int64_t resSize;
    } cases[] = { { 0, 614400, 614400 }, { 1, 307200, 614400 }, { 2, 614400, 614400 }, { 6, 0, 0 },
        { 7, 0, 0 }, { 8, 0, 614400 }, { 16, 0, 0 }, { 103, 0, 0 }, { 120, 0, 0 }, { 102, 614400, 614400 } };
    for (const auto& c : cases) {
        EXPECT_EQ(ExpectedFrameLength(c.format, 640, 480), c.expected) << c.format;
        EXPECT_EQ(RawSizeForResCode(c.format, 640, 480), c.resSize) << c.format;
    }
}

TEST(FrameSizeRules, DriverResolutionCodeByByteSize)
{
    // The limits are inclusive: 202752 still takes the smallest code and 202753 the next one. Zero
    // is a case of its own and gets the same code as 3840000, while a negative count falls to the
    // smallest.
    const struct {
        std::int64_t bytes;
        std::uint32_t code;
    } cases[] = { { 0, 0x04B20640 }, { -5, 0x01220160 }, { 1, 0x01220160 }, { 202752, 0x01220160 },
        { 202753, 0x01E20280 }, { 614400, 0x01E20280 }, { 614401, 0x03020400 }, { 3840000, 0x04B20640 },
        { 9179649, 0x05EC0FC0 }, { 18399232, 0x07D011F8 }, { 18399233, 0x09601388 } };
    for (const auto& c : cases)
        EXPECT_EQ(DriverResCodeForBytes(c.bytes), c.code) << c.bytes;
}

TEST(JpegStreamLength, FindsTheEndMarkerWithinTheFrame)
{
    // The end marker sits at 100 and 101, inside the 640 x 480 x 3 limit but behind the 4 x 4 x 3
    // = 48 bytes that the last size allows.
    std::vector<std::uint8_t> frame(200, 0);
    frame[0] = 0xFF;
    frame[1] = 0xD8;
    frame[100] = 0xFF;
    frame[101] = 0xD9;
    // The length counts both marker bytes, so a marker at 100 and 101 gives 102.
    EXPECT_EQ(JpegStreamLength(frame.data(), frame.size(), 640, 480), 102);
    // Breaks the start marker only. The end marker is still in place, so the -1 comes from the
    // check of the first two bytes.
    frame[1] = 0xD9;
    EXPECT_EQ(JpegStreamLength(frame.data(), frame.size(), 640, 480), -1);
    frame[1] = 0xD8;
    // The end marker lies behind the frame's own bytes: not found, nothing read past them.
    std::vector<std::uint8_t> shortFrame(frame.begin(), frame.begin() + 101);
    // The copy ends at index 100, so it holds the 0xFF of the marker but not the 0xD9. Both 0 and
    // a negative result are accepted as not found.
    EXPECT_LE(JpegStreamLength(shortFrame.data(), shortFrame.size(), 640, 480), 0);
    // The size limit (width x height x 3) ends the scan too.
    EXPECT_LE(JpegStreamLength(frame.data(), frame.size(), 4, 4), 0);
    EXPECT_EQ(JpegStreamLength(nullptr, 10, 640, 480), -1);
}

// A frame of the side-data format: JPEG head, one packet, JPEG tail, offset table, trailer.
std::vector<std::uint8_t> sideDataFrame(std::uint32_t firstOffset, std::uint32_t tableOffset = 19)
{
    // The frame has 31 bytes. The packet fills bytes 5 to 14, and its length word 6 at bytes 8 and
    // 9 stands for 4 data bytes, counted from the word's own low byte at 9. The last six bytes are
    // the trailer: three of flags, then the table offset, high byte first.
    std::vector<std::uint8_t> f = { 0xFF, 0xD8, 0x11, 0x22, 0x33, // JPEG head (0..4)
        0xAA, 0xBB, 0xCC, 0x00, 0x06, // packet: length word 6
        0x61, 0x62, 0x63, 0x64, 0x65, // (payload from byte 9)
        0x44, 0x55, 0xFF, 0xD9, // JPEG tail (15..18)
        static_cast<std::uint8_t>(firstOffset >> 16), static_cast<std::uint8_t>(firstOffset >> 8),
        static_cast<std::uint8_t>(firstOffset), 0, 0, 0, // table (19..24)
        0x05, 0x00, 0x00, // flags
        static_cast<std::uint8_t>(tableOffset >> 16), static_cast<std::uint8_t>(tableOffset >> 8),
        static_cast<std::uint8_t>(tableOffset) };
    return f;
}

std::uint32_t le32(const std::uint8_t* p)
{
    // Copying avoids an unaligned read through a cast pointer. The bytes are taken in the
    // machine's own order, so the result is little-endian only on such a machine.
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

TEST(UnpackJpegWithSideData, SplitsPacketsFromTheJpegStream)
{
    auto frame = sideDataFrame(5);
    // Filled with 0xEE so that a header word the routine leaves unwritten cannot pass for one of
    // the small values below.
    std::vector<std::uint8_t> work(kSideJpegOffset + 4096, 0xEE);
    ASSERT_EQ(
        UnpackJpegWithSideData(frame.data(), frame.size(), work.data(), work.size(), 16, 16, 0x1234), 1);
    EXPECT_EQ(le32(&work[0]), 64u);
    EXPECT_EQ(le32(&work[4]), kSideJpegOffset);
    // The packet's length word is 6, and two less than that is reported.
    EXPECT_EQ(le32(&work[8]), 4u); // last packet length
    EXPECT_EQ(le32(&work[12]), 1u); // packets
    EXPECT_EQ(le32(&work[16]), 1u); // flag bits 2..3
    EXPECT_EQ(le32(&work[28]), 0x1234u);
    EXPECT_EQ(le32(&work[40]), 16u);
    EXPECT_EQ(le32(&work[44]), 16u);
    const std::uint32_t j = le32(&work[32]);
    // 5 head bytes and the 16 from byte 15 on make 21. The table and the trailer are copied along
    // behind the JPEG tail, so the length covers more than the stream itself.
    ASSERT_EQ(j, 5u + (frame.size() - 15));
    EXPECT_EQ(0, std::memcmp(&work[kSideJpegOffset], frame.data(), 5));
    EXPECT_EQ(0, std::memcmp(&work[kSideJpegOffset + 5], frame.data() + 15, frame.size() - 15));
    EXPECT_EQ(0, std::memcmp(&work[kSideDataOffset], frame.data() + 9, 4));
}

TEST(UnpackJpegWithSideData, RefusesOrClipsInconsistentFrames)
{
    std::vector<std::uint8_t> work(kSideJpegOffset + 4096, 0);
    {
        auto frame = sideDataFrame(5, 0xFFFFFF); // table behind the frame
        EXPECT_EQ(
            UnpackJpegWithSideData(frame.data(), frame.size(), work.data(), work.size(), 16, 16, 7), -1);
        // The buffer began as zeros and the call passed 7, so a 0 here shows that the refusal came
        // before this header word was written.
        EXPECT_EQ(le32(&work[28]), 0u);
    }
    {
        auto frame = sideDataFrame(5);
        // Six bytes from the end is the first flag byte. 0x05 has 01 in its two lowest bits, 0x02
        // has 10, and that is enough to refuse the frame.
        frame[frame.size() - 6] = 0x02; // flag bits not 01
        EXPECT_EQ(
            UnpackJpegWithSideData(frame.data(), frame.size(), work.data(), work.size(), 16, 16, 7), -1);
    }
    {
        // The limit is 2 x 2 x 3 = 12 bytes and the frame has 31.
        auto frame = sideDataFrame(5); // longer than width x height x 3
        EXPECT_EQ(UnpackJpegWithSideData(frame.data(), frame.size(), work.data(), work.size(), 2, 2, 7), -1);
    }
    {
        auto frame = sideDataFrame(0x7FFFFF); // packet offset far outside the frame
        // A bad packet offset does not refuse the frame as a bad table offset does: the call
        // returns 1 with no packets, and the JPEG length stays bounded by the frame.
        EXPECT_EQ(UnpackJpegWithSideData(frame.data(), frame.size(), work.data(), work.size(), 16, 16, 7), 1);
        EXPECT_LE(le32(&work[32]), 2 * frame.size());
        EXPECT_EQ(le32(&work[12]), 0u);
    }
}

TEST(CompactJpegLines, MovesTheUsefulBytesOfEachLayout)
{
    // Lines are 6 bytes long. Layout 4 puts a big-endian count before the data and layout 5 puts
    // it in the last two bytes, so 0, 3 keeps three bytes. Layout 6 has no count and drops the
    // 0xFF bytes at the end of the line.
    const struct {
        int layout;
        std::vector<std::uint8_t> lines;
        std::vector<std::uint8_t> expected;
    } cases[] = {
        { 4, { 0, 3, 'a', 'b', 'c', 'x', 0, 2, 'd', 'e', 'x', 'x' }, { 'a', 'b', 'c', 'd', 'e' } },
        { 5, { 'a', 'b', 'c', 'x', 0, 3, 'd', 'e', 'x', 'x', 0, 2 }, { 'a', 'b', 'c', 'd', 'e' } },
        { 6, { 'a', 'b', 0xFF, 0xFF, 0xFF, 0xFF, 'c', 'd', 'e', 'f', 0xFF, 0xFF },
            { 'a', 'b', 'c', 'd', 'e', 'f' } },
    };
    for (const auto& c : cases) {
        auto frame = c.lines;
        if (c.layout == 4)
            CompactJpegLinesLengthFirst(frame.data(), frame.size(), 6, 2, 100);
        else if (c.layout == 5)
            CompactJpegLinesLengthLast(frame.data(), frame.size(), 6, 2, 100);
        else
            CompactJpegLinesTrimPadding(frame.data(), frame.size(), 6, 2, 100);
        // Compaction works in place, so only the front of the buffer is compared; what lies behind
        // the compacted bytes is left open.
        EXPECT_TRUE(std::equal(c.expected.begin(), c.expected.end(), frame.begin())) << c.layout;
    }
}

TEST(CompactJpegLines, StopsAtTheByteLimitAndTheFrameEnd)
{
    std::vector<std::uint8_t> frame = { 0, 3, 'a', 'b', 'c', 'x', 0, 2, 'd', 'e', 'x', 'x' };
    // The first line brings 3 bytes and the second would make it 5, over the limit of 4.
    CompactJpegLinesLengthFirst(frame.data(), frame.size(), 6, 2, 4); // second line would pass 4
    EXPECT_EQ(frame[6], 0);
    EXPECT_EQ(frame[0], 'a');
    // More lines than the frame holds, and a count larger than the line.
    std::vector<std::uint8_t> lying = { 0xFF, 0xFF, 'a', 'b', 'c', 'd' };
    // The count says 65535 where the line has 4 data bytes, and 1000 lines are asked of a 6-byte
    // buffer. The byte limit is far too large to stop either, so the frame size has to. The 'a' at
    // the front shows that the line is clipped and not skipped.
    CompactJpegLinesLengthFirst(lying.data(), lying.size(), 6, 1000, 1 << 20);
    EXPECT_EQ(lying[0], 'a');
}

TEST(ToneLut, DefaultKnots)
{
    std::vector<std::int32_t> words(kViewerStateWords, 0);
    const ViewerState s(words.data());
    ApplyViewerDefaults(s);
    BuildToneLut(s);
    const struct {
        int in;
        int out;
    } cases[] = { { 0, 0 }, { 4, 8 }, { 6, 14 }, { 100, 183 }, { 254, 254 }, { 255, 254 } };
    for (const auto& c : cases)
        EXPECT_EQ(s.get(vs::kToneLut + c.in), c.out) << c.in;
}

TEST(ToneLut, EqualKnotInputsGiveAFlatSegment)
{
    // With all inputs equal a slope would divide by zero. The table must take the first knot's
    // output, 33, over its whole length.
    std::vector<std::int32_t> words(kViewerStateWords, 0);
    const ViewerState s(words.data());
    for (int k = 0; k < 17; ++k)
        s.set(vs::kKnotOutputs + k, 33 + k);
    BuildToneLut(s); // every input 0: no segment matches and segment 0 has no width
    EXPECT_EQ(s.get(vs::kToneLut + 0), 33);
    EXPECT_EQ(s.get(vs::kToneLut + 255), 33);
}

TEST(ToneLut, KnotsAtTheWordLimitsStayDefined)
{
    // Knot words come from any process; the extreme slopes and distances must not overflow.
    const struct {
        const char* what;
        // x0 and y0 go to knot 0 and x1 and y1 to the other sixteen, which leaves segment 0 as the
        // only one with a width, of one. In the first case input 0 lies 2^31 past x0 on a slope of
        // 2^32 - 1. Results are cut at 255 above, but below only at INT32_MIN.
        std::int32_t x0, x1, y0, y1;
        std::int32_t expected; // every entry: inputs 0..255 lie in no segment and take segment 0
    } cases[] = {
        { "steep rise far behind", INT32_MIN, INT32_MIN + 1, INT32_MIN, INT32_MAX, 255 },
        { "steep fall far behind", INT32_MIN, INT32_MIN + 1, INT32_MAX, INT32_MIN, INT32_MIN },
        { "steep rise far ahead", INT32_MAX - 1, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN },
    };
    for (const auto& c : cases) {
        std::vector<std::int32_t> words(kViewerStateWords, 0);
        const ViewerState s(words.data());
        s.set(vs::kKnotInputs, c.x0);
        for (int k = 1; k < 17; ++k)
            s.set(vs::kKnotInputs + k, c.x1);
        s.set(vs::kKnotOutputs, c.y0);
        for (int k = 1; k < 17; ++k)
            s.set(vs::kKnotOutputs + k, c.y1);
        BuildToneLut(s);
        // Steps of 51 reach both ends of the table, 0 and 255.
        for (int v = 0; v < 256; v += 51)
            EXPECT_EQ(s.get(vs::kToneLut + v), c.expected) << c.what << " " << v;
    }
}

std::vector<std::uint8_t> image(int width, int height, std::uint8_t start)
{
    // Fill bytes keep 0xCD, so comparing whole buffers also catches a routine that writes into the
    // padding.
    std::vector<std::uint8_t> img(rgb24Stride(width) * height, 0xCD);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 3; ++x)
            img[rgb24Stride(width) * y + x] = static_cast<std::uint8_t>(start + 7 * (x + y));
    return img;
}

TEST(Rgb24Adjustments, NeutralSettingsLeaveTheImageAndThePadding)
{
    const auto original = image(5, 3, 10); // 15 bytes a row, 1 fill byte
    auto img = original;
    // 256 is the neutral value throughout: a factor of one for contrast and matrix, and an offset
    // of zero for the channels.
    ContrastAroundPivot(img.data(), 5, 3, 256, 128);
    AddChannelOffsets(img.data(), 5, 3, 256, 256, 256);
    const std::int32_t identity[9] = { 256, 0, 0, 0, 256, 0, 0, 0, 256 };
    ApplyColorMatrixFixed(img.data(), identity, 5, 3);
    EXPECT_EQ(img, original);
}

TEST(Rgb24Adjustments, ContrastZeroGivesThePivot)
{
    auto img = image(4, 2, 0);
    ContrastAroundPivot(img.data(), 4, 2, 0, 77);
    for (std::uint8_t v : img)
        EXPECT_EQ(v, 77);
}

TEST(Rgb24Adjustments, MeasuredContrastReturnsTheMeanGreen)
{
    // The greens are 10, 30, 50 and 70, so the mean is 160 / 4 = 40.
    std::vector<std::uint8_t> img = { 0, 10, 0, 0, 30, 0, 0, 50, 0, 0, 70, 0 }; // 4 x 1
    EXPECT_EQ(ContrastAroundPivotMeasured(img.data(), 4, 1, 256, 128), 40);
}

TEST(Rgb24Adjustments, OffsetsAndMatrixClampPerChannel)
{
    std::vector<std::uint8_t> px = { 10, 100, 250, 0 }; // B, G, R + fill
    // The offsets come in the order R, G, B although the pixel is stored B, G, R. Red becomes 250
    // + 10 and blue 10 + 300, both cut to 255; green becomes 100 - 256, cut to 0.
    AddChannelOffsets(px.data(), 1, 1, 256 + 10, 0, 256 + 300);
    EXPECT_EQ(px, (std::vector<std::uint8_t>{ 255, 0, 255, 0 }));
    std::vector<std::uint8_t> q = { 10, 20, 30, 0 };
    const std::int32_t swapRB[9] = { 0, 0, 256, 0, 256, 0, 256, 0, 0 };
    ApplyColorMatrixFixed(q.data(), swapRB, 1, 1);
    EXPECT_EQ(q, (std::vector<std::uint8_t>{ 30, 20, 10, 0 }));
    // The pixel is now 30, 20, 10, so row 0 sums to 60 times INT32_MAX, past 32 bits. It must end
    // at 255 in red, and the negative row 1 at 0 in green, without wrapping.
    const std::int32_t huge[9] = { INT32_MAX, INT32_MAX, INT32_MAX, -INT32_MAX, 0, 0, 0, 0, 0 };
    ApplyColorMatrixFixed(q.data(), huge, 1, 1);
    EXPECT_EQ(q[2], 255);
    EXPECT_EQ(q[1], 0);
}

TEST(Rgb24Adjustments, ToneTableUsesTheLowByte)
{
    std::int32_t lut[256];
    // Entry 0 is 0x1FF, entry 1 is 0x1FE and entry 255 is 0x100. Their low bytes are 255, 254 and
    // 0, whereas clamping would give 255 for all three.
    for (int i = 0; i < 256; ++i)
        lut[i] = 0x100 + 255 - i;
    std::vector<std::uint8_t> px = { 0, 1, 255, 9 };
    ApplyToneLut(px.data(), 1, 1, lut);
    EXPECT_EQ(px, (std::vector<std::uint8_t>{ 255, 254, 0, 9 }));
}

} // namespace
} // namespace lumera
