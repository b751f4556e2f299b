// Tests of the row and colour-order routines and the debug BMP writer.
#include "ImageProc/ImgProc/rgb_rows.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ImageProc/ImgProc/bmp_debug.h"
#include "tests/ImgProc/imgproc_test_support.h"
#include "tests/support/full_disk.h"

namespace {

using namespace imgproc;
using namespace imgproc::test;

// The 18 bytes are three tight rows of two pixels, so row index 1 starts at byte 6 and row index 2
// at byte 12. The two calls fill those rows, and the last check shows that row 0 was not touched
// by either.
TEST(RgbRows, RowCopies)
{
    Bytes image(18, 0);
    const Bytes row{1, 2, 3, 4, 5, 6};
    CopyRgbRowToImage(row.data(), 2, image.data(), 1);
    EXPECT_EQ(Bytes(image.begin() + 6, image.begin() + 12), row);
    const Bytes grey{7, 8};
    ExpandGreyRowToImage(grey.data(), 2, image.data(), 2);
    EXPECT_EQ(Bytes(image.begin() + 12, image.end()), (Bytes{7, 7, 7, 8, 8, 8}));
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 6), Bytes(6, 0));
}

TEST(RgbRows, CopyRowsTightAndAddRowFill)
{
    // Two one-pixel rows with a stride of 4: the 9s are fill bytes and must not reach the tight
    // copy.
    const Bytes src{1, 2, 3, 9, 4, 5, 6, 9};
    auto tight = CopyRowsTight(src.data(), 1, 4, 2);
    ASSERT_TRUE(tight);
    EXPECT_EQ(Bytes(tight.get(), tight.get() + 6), (Bytes{1, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(CopyRowsTight(nullptr, 1, 4, 2));

    struct Case {
        int w, stride;
    };
    // The expected stride is 3w rounded up to a multiple of 4: 15 becomes 16, 12 stays 12, 3
    // becomes 4 and 6 becomes 8.
    for (const Case& c : {Case{5, 16}, Case{4, 12}, Case{1, 4}, Case{2, 8}}) {
        const Bytes packed = randomBytes(static_cast<std::size_t>(3 * c.w * 2), 3);
        int stride = -1;
        auto filled = AddRowFill(packed.data(), c.w, 2, stride);
        ASSERT_TRUE(filled);
        EXPECT_EQ(stride, c.stride) << c.w;
        // Only the second row shows that the fill was inserted: it starts at 3w in the packed
        // source but at the stride in the result.
        EXPECT_TRUE(std::equal(packed.begin() + 3 * c.w, packed.end(), filled.get() + stride)) << c.w;
    }
    // Starting from -1 proves that a refused call itself sets the stride to 0.
    int stride = -1;
    EXPECT_FALSE(AddRowFill(nullptr, 4, 2, stride));
    EXPECT_EQ(stride, 0);
}

// A width whose padded row (3w + fill) no longer fits the int stride is refused before any row is
// read: 0x55555556 pixels make 0x100000004 bytes, which an int would cut to 4.
TEST(RgbRows, AddRowFillRefusesAStrideBeyondInt)
{
    const Bytes src(16, 7);
    // The second width pads to 0x180000000 bytes, which 32 bits would cut to a negative stride, so
    // the two widths cover a small positive and a negative wrapped value.
    for (int w : {0x55555556, 0x7FFFFFFF}) {
        int stride = -1;
        EXPECT_FALSE(AddRowFill(src.data(), w, 1, stride)) << w;
        EXPECT_EQ(stride, 0) << w;
    }
}

TEST(RgbRows, FlipsAndSwaps)
{
    Bytes rows{1, 1, 2, 2, 3, 3};
    // The first number is the row length in bytes, not pixels; with three rows the middle one
    // stays in place.
    EXPECT_EQ(FlipByteRows(rows.data(), 2, 3), 1);
    EXPECT_EQ(rows, (Bytes{3, 3, 2, 2, 1, 1}));
    EXPECT_EQ(FlipByteRows(nullptr, 2, 3), 0);

    // Two rows of one pixel.
    const Bytes src{1, 2, 3, 4, 5, 6};
    Bytes tight(6);
    // Row order and the outer bytes of each pixel are both reversed, so {4, 5, 6} comes first as
    // {6, 5, 4}.
    EXPECT_EQ(FlipSwapToTight(src.data(), tight.data(), 1, 2), 1);
    EXPECT_EQ(tight, (Bytes{6, 5, 4, 3, 2, 1}));
    Bytes dib = guarded(8, 0xEE);
    // Unlike the tight form, each 3-byte row is padded to 4 bytes, and the fill byte is expected
    // to be 0.
    EXPECT_EQ(FlipSwapToDibRows(src.data(), dib.data(), 1, 2), 1);
    EXPECT_EQ(Bytes(dib.begin(), dib.begin() + 8), (Bytes{6, 5, 4, 0, 3, 2, 1, 0}));
    EXPECT_TRUE(guardIntact(dib, 8));

    Bytes img{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(SwapRedBlueInPlace(img.data(), 2, 1), 1);
    EXPECT_EQ(img, (Bytes{3, 2, 1, 6, 5, 4}));
    EXPECT_EQ(SwapRedBlueInPlace(nullptr, 2, 1), 0);
}

TEST(RgbRows, WeightedGrey)
{
    Bytes img{255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
    EXPECT_EQ(Rgb24ToGreyWeighted(img.data(), 4, 1), 1);
    // The bytes of a pixel weigh as red, green, blue. Results are cut, not rounded: 0.587 * 255 =
    // 149.7 gives 149.
    EXPECT_EQ(img, (Bytes{76, 76, 76, 149, 149, 149, 29, 29, 29, 18, 18, 18}));
    EXPECT_EQ(Rgb24ToGreyWeighted(nullptr, 4, 1), 0);
}

// Runs in a temporary folder, which is where the writer puts "aa.bmp".
class DebugBmp : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time out of each other's folder.
        dir_ = std::filesystem::temp_directory_path() / ("zt_bmp_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override
    {
        // Leave the folder before deleting it; otherwise the process would stand in a removed
        // directory and the next SetUp could not read its current path.
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    Bytes readBack()
    {
        // A missing file reads as an empty vector, so the size assertions catch it.
        std::ifstream in(dir_ / "aa.bmp", std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::path dir_, old_;
};

std::uint32_t le32(const Bytes& b, std::size_t at)
{
    // The top byte is cast before the shift because a promoted int would run into its sign bit
    // from 0x80 on.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

TEST_F(DebugBmp, HeaderAndBottomUpPaddedRows)
{
    // 2 x 2, packed rows of 6 bytes, padded to 8 in the file.
    const Bytes image{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    WriteDebugBmp(image.data(), 2, 2);
    const Bytes file = readBack();
    // 14 bytes of file header and 40 of info header come before two rows of 8 bytes.
    ASSERT_EQ(file.size(), 54u + 16u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(le32(file, 2), 70u);
    EXPECT_EQ(le32(file, 10), 54u);
    EXPECT_EQ(le32(file, 14), 40u);
    EXPECT_EQ(le32(file, 18), 2u);
    // A positive height marks the rows as stored bottom-up, which the pixel check below relies on.
    EXPECT_EQ(le32(file, 22), 2u);
    EXPECT_EQ(file[26], 1);
    EXPECT_EQ(file[28], 24);
    EXPECT_EQ(le32(file, 30), 0u);
    EXPECT_EQ(Bytes(file.begin() + 54, file.end()), (Bytes{7, 8, 9, 10, 11, 12, 0, 0, 1, 2, 3, 4, 5, 6, 0, 0}));
}

TEST_F(DebugBmp, LargeImagesGoThroughWholeBlocks)
{
    const int w = 3000, h = 9; // rows of 9000 bytes: three rows a block
    const Bytes image = randomBytes(static_cast<std::size_t>(3 * w * h), 4);
    WriteDebugBmp(image.data(), w, h);
    const Bytes file = readBack();
    ASSERT_EQ(file.size(), 54u + 9000u * 9u);
    for (int y = 0; y < h; ++y)
        EXPECT_TRUE(std::equal(image.begin() + 9000 * y, image.begin() + 9000 * (y + 1),
                               file.begin() + 54 + 9000 * (h - 1 - y)))
            << y;
}

TEST_F(DebugBmp, NothingForAnEmptyImage)
{
    EXPECT_EQ(WriteDebugBmp(nullptr, 2, 2), EINVAL);
    const Bytes image(12, 1);
    EXPECT_EQ(WriteDebugBmp(image.data(), 0, 2), EINVAL);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "aa.bmp"));
}

TEST_F(DebugBmp, AFullDiskKeepsTheOldBitmap)
{
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // readBack opens the file.
    std::ofstream(dir_ / "aa.bmp", std::ios::binary) << "the bitmap saved before";
    const Bytes old = readBack();
    const Bytes image = randomBytes(3 * 8 * 8, 5);
    int error = 0;
    {
        // The bitmap needs 54 + 24 * 8 = 246 bytes, so a limit of 64 stops the write partway. The
        // inner block ends the limit before the checks and the second write, which has to succeed.
        zt::test::FileSizeLimit full(64);
        error = WriteDebugBmp(image.data(), 8, 8);
    }
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(readBack(), old);
    EXPECT_EQ(zt::test::folderEntries(dir_), std::set<std::string>{"aa.bmp"}) << "no temporary file left";

    ASSERT_EQ(WriteDebugBmp(image.data(), 8, 8), 0);
    const Bytes file = readBack();
    ASSERT_EQ(file.size(), 54u + 24u * 8u);
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + 24, file.begin() + 54 + 24 * 7)) << "the first row last";
}

} // namespace
