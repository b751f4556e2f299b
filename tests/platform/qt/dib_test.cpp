// Bottom-up RGB24 bitmaps drawn with QPainter.
#include "platform/qt/dib.h"

#include <array>
#include <vector>

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A 3 x 2 picture: top row white, black, grey; bottom row red, green, blue.
struct Picture {
    // Three pixels take 9 bytes, which is no multiple of four, so padded rows (12) and packed rows
    // (9) really differ.
    static constexpr int width = 3;
    static constexpr int height = 2;
    std::vector<std::uint8_t> bits;
    int stride;

    // The stride must be at least 9, as the last byte written is at stride + 8 and the buffer
    // holds 2 * stride. Padding bytes keep the value 0xEE, which occurs in none of the picture's
    // colours, so reading them as pixels shows up.
    explicit Picture(int rowStride) : bits(static_cast<std::size_t>(rowStride) * height, 0xEE), stride(rowStride)
    {
        // The first three entries are the bottom row, since rows are stored from the bottom up.
        const std::array<QRgb, 6> memoryOrder = {qRgb(255, 0, 0),     qRgb(0, 255, 0), qRgb(0, 0, 255),
                                                 qRgb(255, 255, 255), qRgb(0, 0, 0),   qRgb(128, 128, 128)};
        for (int i = 0; i < 6; ++i) {
            // With a stride of 12, entry 4 is row 1, column 1 and starts at byte 1 * 12 + 1 * 3 =
            // 15.
            std::uint8_t* pixel = &bits[static_cast<std::size_t>((i / 3) * stride + (i % 3) * 3)];
            // The bytes of a pixel go blue, green, red, the reverse of the order in which qRgb
            // takes them.
            pixel[0] = static_cast<std::uint8_t>(qBlue(memoryOrder[i]));
            pixel[1] = static_cast<std::uint8_t>(qGreen(memoryOrder[i]));
            pixel[2] = static_cast<std::uint8_t>(qRed(memoryOrder[i]));
        }
    }
};

// Draws the picture over the whole of a new image. An empty source stands for the whole picture
// and a negative stride for the picture's own; another stride is only passed on to drawDib, and
// the bytes stay laid out as they were.
QImage draw(const Picture& picture, QSize size, const QRect& source = QRect(), int stride = -1)
{
    QImage target(size, QImage::Format_RGB32);
    // This colour is not in the picture, so a pixel that still has it was not drawn.
    target.fill(qRgb(1, 2, 3));
    QPainter painter(&target);
    platform::drawDib(painter, target.rect(), picture.bits.data(), Picture::width, Picture::height, source,
                      stride < 0 ? picture.stride : stride);
    // The painter has to let go of the image before the image is returned.
    painter.end();
    return target;
}

TEST(Dib, StrideIsPaddedToFourBytes)
{
    // Three bytes a pixel, rounded up to a multiple of four: 3 becomes 4 and 9 becomes 12, while
    // 12 and 1920 are multiples already and get no padding.
    EXPECT_EQ(platform::dibStride(1), 4);
    EXPECT_EQ(platform::dibStride(3), 12);
    EXPECT_EQ(platform::dibStride(4), 12);
    EXPECT_EQ(platform::dibStride(640), 1920);
}

TEST(Dib, WrapsWithoutCopying)
{
    const Picture picture(platform::dibStride(3));
    const QImage image = platform::wrapDib(picture.bits.data(), 3, 2);
    ASSERT_FALSE(image.isNull());
    // The same address proves that the image borrows the bytes, so the picture must outlive it.
    EXPECT_EQ(image.constBits(), picture.bits.data());
    EXPECT_EQ(image.bytesPerLine(), 12);
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0)) << "row 0 in memory order is the bottom row";
}

TEST(Dib, DrawsTheBottomRowAtTheBottom)
{
    struct Case {
        const char* name;
        int stride;
    };
    for (const Case& c : {Case{"padded rows", 12}, Case{"packed rows", 9}}) {
        SCOPED_TRACE(c.name);
        const Picture picture(c.stride);
        // The target is as large as the picture, so pixels map one to one. Looking at the ends of
        // both rows catches a swap of top and bottom, a mirrored row and a second row read from
        // the wrong offset.
        const QImage same = draw(picture, {3, 2});
        EXPECT_EQ(same.pixel(0, 0), qRgb(255, 255, 255));
        EXPECT_EQ(same.pixel(2, 0), qRgb(128, 128, 128));
        EXPECT_EQ(same.pixel(0, 1), qRgb(255, 0, 0));
        EXPECT_EQ(same.pixel(2, 1), qRgb(0, 0, 255));
    }
}

TEST(Dib, StretchesAndCutsASourceRectangle)
{
    const Picture picture(12);
    // Each picture pixel covers a 2 x 2 block, so (3, 1) falls in column 1 of the top row and (1,
    // 2) in column 0 of the bottom row. The exact colours expected leave no room for blending at
    // these points.
    const QImage twice = draw(picture, {6, 4});
    EXPECT_EQ(twice.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(twice.pixel(3, 1), qRgb(0, 0, 0));
    EXPECT_EQ(twice.pixel(5, 3), qRgb(0, 0, 255));
    EXPECT_EQ(twice.pixel(1, 2), qRgb(255, 0, 0));

    // The picture's top row, columns 1 and 2.
    const QImage cut = draw(picture, {2, 1}, QRect(1, 0, 2, 1));
    // The source rectangle counts rows from the top as seen, so y = 0 picks the row that is stored
    // last.
    EXPECT_EQ(cut.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(cut.pixel(1, 0), qRgb(128, 128, 128));
    // The bottom row's last pixel, from a rectangle reaching past the picture.
    const QImage corner = draw(picture, {1, 1}, QRect(2, 1, 5, 5));
    EXPECT_EQ(corner.pixel(0, 0), qRgb(0, 0, 255));
}

TEST(Dib, BadArgumentsDrawNothing)
{
    const Picture picture(12);
    const QRgb untouched = qRgb(1, 2, 3);
    // A row needs 9 bytes, so a stride of 8 is refused although the buffer itself has rows of 12.
    EXPECT_EQ(draw(picture, {3, 2}, QRect(), 8).pixel(0, 0), untouched) << "stride shorter than a row";
    EXPECT_EQ(draw(picture, {3, 2}, QRect(10, 10, 2, 2)).pixel(0, 0), untouched) << "source outside";

    QImage target(2, 2, QImage::Format_RGB32);
    target.fill(untouched);
    QPainter painter(&target);
    // No bytes, no width and a negative height are tried on one target, so the single check after
    // them covers all three.
    platform::drawDib(painter, target.rect(), nullptr, 3, 2);
    platform::drawDib(painter, target.rect(), picture.bits.data(), 0, 2);
    platform::drawDib(painter, target.rect(), picture.bits.data(), 3, -1);
    painter.end();
    EXPECT_EQ(target.pixel(0, 0), untouched);
    // 2^30 pixels of three bytes make 3221225472 bytes a row, more than an int can hold, so the
    // width has to be refused and not multiplied out.
    EXPECT_TRUE(platform::wrapDib(picture.bits.data(), 1 << 30, 1).isNull());
}

}  // namespace
