// CNWDIB on the Qt side: painting, reading a picture back and packing a picture for "Graph Save".
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "lumera/shared/nw_dib.h"
#include "tests/support/file_bytes.h"
#include "tests/support/full_disk.h"
#include "tests/support/test_env.h"

namespace lumera {
namespace {

// Checks how bitmaps pass between Qt images, painters, packed blocks and BMP files. The test
// picture has a different colour in each quadrant, so a flipped or shifted result shows up in
// single pixels. Pictures go in through CreateFromDC or BitmapToDib and come back through ToImage,
// Paint or a saved file. The last test saves with too little room and then with enough, comparing
// the folder's content after the failure.
QImage quadrants(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x < w / 2 ? 200 : 10, y < h / 2 ? 150 : 20, 77));
    return image;
}

TEST(NWDibPaint, CreateFromDcKeepsTheTopRowOnTop)
{
    CNWDIB dib;
    const QImage picture = quadrants(5, 4);
    ASSERT_EQ(dib.CreateFromDC(picture, 5, 4, {}), 1);
    // Five pixels of 24 bits take 15 bytes, padded to 16, for four rows.
    EXPECT_EQ(dib.Bits().size(), 16u * 4);
    // The bottom row comes first in memory.
    EXPECT_EQ(dib.Bits()[0], 77);
    // The bytes of a pixel run blue, green, red. 77, 20, 200 is the bottom-left quadrant: red 200
    // for the left half, green 20 for the lower one.
    EXPECT_EQ(dib.Bits()[1], 20);
    EXPECT_EQ(dib.Bits()[2], 200);
    EXPECT_EQ(dib.ToImage(), picture.convertToFormat(QImage::Format_RGB32));
}

TEST(NWDibPaint, PaintCopiesUnscaledAndStretches)
{
    CNWDIB dib;
    dib.CreateFromDC(quadrants(8, 8), 8, 8, {});
    QImage target(8, 8, QImage::Format_RGB32);
    target.fill(Qt::black);
    {
        // The block ends this painter before the pixels are read and before a second painter opens
        // on the same image; Qt allows one active painter per image.
        QPainter painter(&target);
        // The target rectangle comes first, then the source, which here counts from the top-left
        // corner although the rows are stored bottom up.
        EXPECT_GT(dib.Paint(painter, QRect(0, 0, 4, 4), QRect(4, 4, 4, 4)), 0);
        EXPECT_GT(dib.Paint(painter, QRect(4, 4, 4, 4), QRect(0, 0, 8, 8)), 0);
    }
    EXPECT_EQ(target.pixel(0, 0), qRgb(10, 20, 77)); // the bottom-right quadrant of the source
    EXPECT_EQ(target.pixel(4, 4), qRgb(200, 150, 77)); // the whole picture, halved
    EXPECT_EQ(target.pixel(7, 7), qRgb(10, 20, 77));
    // A bitmap without a picture draws nothing and reports 0.
    CNWDIB none;
    QPainter painter(&target);
    EXPECT_EQ(none.Paint(painter, QRect(0, 0, 1, 1), QRect(0, 0, 1, 1)), 0);
}

TEST(NWDibPaint, PackedDibsSaveWithTheRightBitsOffset)
{
    zt::test::TestEnv env;
    const auto path24 = (env.root() / "graph24.bmp").string();
    const QImage rgb = quadrants(6, 3).convertToFormat(QImage::Format_RGB888);
    const DibBlock packed24 = CNWDIB::BitmapToDib(rgb, 0, nullptr);
    // The packed block starts with the 40-byte info header. A row of six pixels is 18 bytes,
    // padded to 20. The saved file gains the 14-byte file header, which makes the 54 + 60 read
    // back below.
    ASSERT_EQ(packed24.size(), 40u + 20u * 3);
    EXPECT_EQ(CNWDIB::SaveBmpFile(path24, packed24), 1);

    CNWDIB back;
    std::ifstream in(path24, std::ios::binary);
    EXPECT_EQ(back.Read(in), 54u + 60u);
    EXPECT_EQ(back.BitCount(), 24);
    EXPECT_EQ(back.ToImage(), rgb.convertToFormat(QImage::Format_RGB32));

    QImage indexed(4, 2, QImage::Format_Indexed8);
    // Only two colours are set, yet the saved file must leave room for 256 entries of 4 bytes, as
    // the pixel offset below shows.
    indexed.setColorCount(2);
    indexed.setColor(0, qRgb(1, 2, 3));
    indexed.setColor(1, qRgb(250, 251, 252));
    indexed.fill(1);
    const DibBlock packed8 = CNWDIB::BitmapToDib(indexed, 0, nullptr);
    const auto path8 = (env.root() / "graph8.bmp").string();
    ASSERT_EQ(CNWDIB::SaveBmpFile(path8, packed8), 1);
    std::ifstream in8(path8, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in8)), {});
    // The offset is stored low byte first: 1078 is 0x36 and 0x04, or 54 + 4 * 256. The casts keep
    // a char of 0x80 or more from turning negative.
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[10]) | static_cast<std::uint8_t>(bytes[11]) << 8, 54 + 1024);
    CNWDIB back8;
    std::istringstream again(bytes, std::ios::binary);
    EXPECT_GT(back8.Read(again), 0u);
    EXPECT_EQ(back8.ToImage().pixel(3, 1), qRgb(250, 251, 252));

    EXPECT_TRUE(CNWDIB::BitmapToDib(rgb, 3, nullptr).empty());
}

// Both BMP saves on a full disk: the file they were to replace stays byte for byte, 0 and the reason
// come back and nothing is left beside it; with room the file is the picture for an independent reader.
TEST(NWDibPaint, BmpSavesOnAFullDiskKeepTheFileTheyWereToReplace)
{
    zt::test::TestEnv env;
    const QImage picture = quadrants(64, 48);
    CNWDIB dib;
    ASSERT_EQ(dib.CreateFromDC(picture, 64, 48, {}), 1);
    const DibBlock packed = CNWDIB::BitmapToDib(picture.convertToFormat(QImage::Format_RGB888), 0, nullptr);
    ASSERT_FALSE(packed.empty());
    // Gives the member function and the static one a common signature, so one loop can test both.
    // The lambdas refer to dib and packed, which must outlive the table.
    struct Save {
        const char* name;
        std::function<int(const std::string&, int*)> save;
    };
    const Save saves[] = {
        { "SaveFile", [&](const std::string& p, int* e) { return dib.SaveFile(p, e); } },
        { "SaveBmpFile", [&](const std::string& p, int* e) { return CNWDIB::SaveBmpFile(p, packed, e); } },
    };
    const std::filesystem::path folder = env.root() / "graphs";
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / "graph.bmp";
    for (const Save& s : saves) {
        SCOPED_TRACE(s.name);
        std::ofstream(path, std::ios::binary) << "the graph of yesterday";
        const auto old = zt::test::readBytes(path);
        int error = 0;
        int result = 1;
        {
            // The file needs 54 + 192 * 48 = 9270 bytes, so the save runs out of room after it
            // could already have written part of the picture.
            const zt::test::FileSizeLimit full(4096);
            result = s.save(path.string(), &error);
        }
        EXPECT_EQ(result, 0);
        EXPECT_EQ(error, EFBIG);
        EXPECT_EQ(zt::test::readBytes(path), old);
        EXPECT_EQ(zt::test::folderEntries(folder), std::set<std::string>{ "graph.bmp" });

        // Stops the test on failure, since the load below needs the new file.
        ASSERT_EQ(s.save(path.string(), &error), 1);
        EXPECT_EQ(error, 0);
        QImage read;
        ASSERT_TRUE(read.load(QString::fromStdString(path.string()), "BMP"));
        EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), picture);
    }
    // An empty bitmap has nothing to save: the file stays.
    int error = 0;
    // The path still holds the picture from the last round, so a size above 54 afterwards shows
    // that the refused save did not truncate it.
    EXPECT_EQ(CNWDIB().SaveFile(path.string(), &error), 0);
    EXPECT_EQ(error, EINVAL);
    EXPECT_GT(std::filesystem::file_size(path), 54u);
}

} // namespace
} // namespace lumera
