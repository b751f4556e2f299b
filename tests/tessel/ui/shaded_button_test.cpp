// The shade bitmap, the eight shading patterns and the shaded button's pictures and faces.
#include "tessel/ui/shaded_button.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/core/file_replace.h"
#include "tests/support/full_disk.h"
#include "tests/support/in_place_faults.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"
#include "tests/tessel/ui/owner_window.h"
#include "tests/tessel/ui/reference_image.h"

namespace {

using tessel::CShadeDib;
using tessel::drawShading;

// With the same number for each pixel the grain is a known constant, so expected pixel values can
// be worked out by hand.
tessel::ShadeRandom constant(int value)
{
    return [value] { return value; };
}

// A repeatable rand(): the C library's example generator.
tessel::ShadeRandom sequence()
{
    // The state sits behind a shared pointer, so copies of the returned function continue one
    // sequence instead of each restarting it. It also lets the lambda change the state without
    // being mutable.
    auto state = std::make_shared<unsigned>(1);
    return [state] {
        *state = *state * 1103515245 + 12345;
        // Unsigned arithmetic wraps without undefined behaviour, and the result lies in 0 to
        // 32767. From state 1 the first value is 1103527590 / 65536 = 16838.
        return static_cast<int>((*state / 65536) % 32768);
    };
}

TEST(ShadeDib, LayoutOfTheBlock)
{
    struct Case {
        int w, h, bits, stride, entries;
    };
    // A row is rounded up to a multiple of 4 bytes: 9 pixels of 4 bits are 36 bits, so 8 bytes; 3
    // pixels of 24 bits are 9 bytes, so 12. The palette has 2 to the power of the depth entries,
    // and none at 24 bits.
    const Case cases[] = {{5, 3, 8, 8, 256}, {5, 3, 1, 4, 2}, {9, 2, 4, 8, 16}, {3, 3, 24, 12, 0}};
    for (const auto& c : cases) {
        CShadeDib dib;
        ASSERT_TRUE(dib.Create(c.w, c.h, c.bits));
        EXPECT_EQ(dib.stride(), c.stride);
        EXPECT_EQ(dib.paletteEntries(), c.entries);
        // The block is a 40-byte header, 4 bytes for each palette entry, then the rows. The first
        // case gives 40 + 1024 + 8 * 3 = 1088.
        EXPECT_EQ(dib.block().size(), static_cast<std::size_t>(40 + 4 * c.entries + c.stride * c.h));
    }
    CShadeDib bad;
    // A depth of 7 bits is refused, and the object stays empty rather than half set up.
    EXPECT_FALSE(bad.Create(4, 4, 7));
    EXPECT_TRUE(bad.empty());
}

TEST(ShadeDib, PixelsCountFromTheTopAndRowsAreStoredBottomUp)
{
    CShadeDib dib;
    ASSERT_TRUE(dib.Create(4, 3, 8));
    dib.Fill(9);
    dib.SetPixelIndex(1, 0, 200);
    // The stride is 4 and the top row is stored last, so without the range check this write would
    // land one byte past the block.
    dib.SetPixelIndex(4, 0, 1);   // outside: ignored
    dib.SetPixelIndex(0, -1, 1);  // outside: ignored
    // row() counts in storage order while the pixel calls count from the top: with 3 rows, y = 0
    // is row 3 - 1 - 0 = 2.
    EXPECT_EQ(dib.row(2)[1], 200) << "the top row is the last in the block";
    EXPECT_EQ(dib.pixelIndex(1, 0), 200);
    EXPECT_EQ(dib.pixelIndex(3, 2), 9);
    dib.SetPaletteEntry(256, 1, 2, 3);  // beyond the palette: ignored
    dib.SetGreyPalette();
    EXPECT_EQ(dib.paletteColour(0), QColor(0, 0, 0));
    EXPECT_EQ(dib.paletteColour(255), QColor(255, 255, 255));
}

TEST(ShadeDib, TintRampAndShift)
{
    CShadeDib dib;
    ASSERT_TRUE(dib.Create(2, 2, 8));
    // The colour has red in its low byte: 0x0A = 10, 0x28 = 40, 0x46 = 70.
    dib.SetTintPalette(0x46280A, 0);  // RGB(10, 40, 70)
    EXPECT_EQ(dib.paletteColour(0), QColor(10, 40, 70));
    // Half the index is added to each channel: 200 / 2 = 100 gives 110, 140, 170. For 255 the half
    // is cut to 127.
    EXPECT_EQ(dib.paletteColour(200), QColor(110, 140, 170));
    EXPECT_EQ(dib.paletteColour(255), QColor(137, 167, 197));
    // A shift of 10 takes 60 off each channel and stops at 0: 10 and 40 become 0, and 70 becomes
    // 10.
    dib.SetTintPalette(0x46280A, 10);
    EXPECT_EQ(dib.paletteColour(0), QColor(0, 0, 10));
    EXPECT_EQ(dib.paletteColour(200), QColor(50, 80, 110));
}

TEST(ShadeDib, SavesABmpFileAndRefusesBadTargets)
{
    zt::test::TestEnv env;
    CShadeDib dib;
    // Nothing has been created yet, so there is no picture to write and the save reports 0.
    EXPECT_EQ(dib.SaveBmp((env.root() / "empty.bmp").string()), 0);
    ASSERT_TRUE(dib.Create(3, 2, 8));
    dib.Fill(7);
    EXPECT_EQ(dib.SaveBmp(""), 0);
    EXPECT_EQ(dib.SaveBmp((env.root() / "no-such-folder" / "x.bmp").string()), 0);
    const auto path = env.root() / "shade.bmp";
    ASSERT_EQ(dib.SaveBmp(path.string()), 1);
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    // The file is the block with a 14-byte file header in front: 14 + 40 + 1024 + 2 rows of 4
    // bytes = 1086.
    ASSERT_EQ(bytes.size(), dib.block().size() + 14);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    // The size is stored low byte first; three bytes are enough to compare a size this small.
    EXPECT_EQ(bytes[2] | bytes[3] << 8 | bytes[4] << 16, static_cast<int>(bytes.size()));
    // This field is the offset of the pixels: they follow the file header, the 40-byte header and
    // 256 palette entries, at 1078.
    EXPECT_EQ(bytes[10] | bytes[11] << 8, 40 + 1024 + 14);
    // An independent reader sees the picture.
    const QImage read(QString::fromStdString(path.string()));
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.size(), QSize(3, 2));
}

TEST(ShadeDib, AFullDiskKeepsTheOldBitmap)
{
    zt::test::TestEnv env;
    const auto path = env.root() / "shade.bmp";
    std::ofstream(path, std::ios::binary) << "the bitmap saved before";
    // The listing is taken after the old file is written, so a leftover temporary file would show
    // up as a difference.
    const auto before = zt::test::folderEntries(env.root());
    CShadeDib dib;
    ASSERT_TRUE(dib.Create(3, 2, 8));
    dib.Fill(7);
    // Starts at the success value, so the 0 expected below can only come from the save.
    int result = 1;
    {
        // The limit lives only in this block; reading the file back and listing the folder happen
        // after it has gone.
        zt::test::FileSizeLimit full(64);
        result = dib.SaveBmp(path.string());
    }
    EXPECT_EQ(result, 0);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the bitmap saved before");
    EXPECT_EQ(zt::test::folderEntries(env.root()), before) << "no temporary file left";
}

// A bitmap with a second name is written in place; where the disk dies once the copy of its old content
// is made, the error the save gives says the file may be damaged and names the copy.
TEST(ShadeDib, ADamagedSaveGivesTheErrorThatNamesTheCopyOfTheOldBitmap)
{
    zt::test::TestEnv env;
    const auto path = env.root() / "shade.bmp";
    std::ofstream(path, std::ios::binary) << "the bitmap saved before";
    // Replacing the file by renaming a new one over it would leave this second name on the old
    // content, which is why such a file has to be written in place.
    std::filesystem::create_hard_link(path, env.root() / "second-name.bmp");
    // Both names are in this listing, so the kept copy is the one entry that is new afterwards.
    const auto before = zt::test::folderEntries(env.root());
    CShadeDib dib;
    ASSERT_TRUE(dib.Create(3, 2, 8));
    int error = 0;
    {
        const zt::test::InPlaceFaults faults(zt::test::diesAfterTheCopy());
        EXPECT_EQ(dib.SaveBmp(path.string(), &error), 0);
    }
    const std::filesystem::path copy = zt::test::keptCopyIn(env.root(), before);
    ASSERT_FALSE(copy.empty()) << "no copy, or more than one, of the old bitmap";
    std::ifstream in(copy, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the bitmap saved before");
    // The error number from the save is passed on unchanged; the text built from it has to carry
    // the path, the reason and the name of the copy.
    EXPECT_EQ(platform::saveFailedText(path.string(), error),
              "Cannot save the file " + path.string()
                  + ".\nInput/output error.\nThe file may be damaged. Its old content is kept in " + copy.string()
                  + ".");
}

TEST(Shading, PatternValuesFromTheFormulas)
{
    // 10 x 4, granularity 8: lo 8, hi 247; rand() = 0 gives a grain of -8.
    struct Case {
        int kind;
        int x, yFromTop;
        int value;
    };
    // Rows count from the bottom in the formulas, so yFromTop 0 of 4 rows is y = 3. Integer
    // division cuts toward zero: -125 * 120 / 128 = -117, and -117 + 128 - 8 = 3, where rounding
    // down would give 2. The unknown kind 99 gives the same value as the noise of kind 0.
    const Case cases[] = {
        {2, 0, 3, 0},     // bottom row: 8 + 0 - 8
        {2, 0, 0, 179},   // top row: 8 + 239 * 3 / 4 - 8
        {3, 0, 1, 239},   // 8 + 239 * 10 / 10 - 8
        {3, 9, 1, 23},    // 8 + 239 * 1 / 10 - 8
        {1, 0, 0, 208},   // 8 + 119 * 3 / 4 + 119 - 8
        {4, 5, 3, 3},     // t = -127: -125 * 120 / 128 + 128 - 8
        {4, 5, 0, 135},   // t = 64: 16 * 120 / 128 + 128 - 8
        {5, 9, 2, 60},    // t = 1 * 255 / 10 - 127 = -102: -64 * 120 / 128 + 128 - 8
        {0, 4, 2, 120},   // noise: 0 + 128 - 8
        {99, 4, 2, 120},
    };
    for (const auto& c : cases) {
        CShadeDib dib;
        ASSERT_TRUE(dib.Create(10, 4, 8));
        drawShading(dib, c.kind, 8, constant(0));
        EXPECT_EQ(dib.pixelIndex(c.x, c.yFromTop), c.value) << "kind " << c.kind;
    }
}

TEST(Shading, GrainOfGranularityZeroIsOneOnlyForTheLargestRand)
{
    CShadeDib dib;
    ASSERT_TRUE(dib.Create(4, 4, 8));
    drawShading(dib, 0, 0, constant(32766));
    EXPECT_EQ(dib.pixelIndex(1, 1), 128);
    // Drawing again on the same picture starts afresh: 129 is 128 plus the grain of 1, not a sum
    // with the first drawing.
    drawShading(dib, 0, 0, constant(32767));
    EXPECT_EQ(dib.pixelIndex(1, 1), 129);
}

TEST(Shading, CylinderRimAndStrokesBackground)
{
    CShadeDib dib;
    ASSERT_TRUE(dib.Create(60, 20, 8));
    drawShading(dib, 7, 8, constant(0));
    // 128 / 10 is cut to 12, so the value is 8 + 12 - 8 = 12.
    EXPECT_EQ(dib.pixelIndex(59, 9), 12);    // right rim: 8 + 1 * 128 / 10, grain -8
    EXPECT_EQ(dib.pixelIndex(0, 9), 239);    // left rim: 247 - 0, grain -8
    // The grain of -8 is applied twice here, 128 - 8 - 8 = 112, because two passes touch this
    // pixel.
    EXPECT_EQ(dib.pixelIndex(30, 9), 112);   // middle: 128 - 8, then the grain again

    CShadeDib strokes;
    ASSERT_TRUE(strokes.Create(10, 4, 8));
    // rand() = 0: every stroke has no length; the background is k * y / H with k = 99.
    drawShading(strokes, 8, 8, constant(0));
    // The top row is y = 3 of 4: 99 * 3 / 4 = 74. No grain is added to this background.
    EXPECT_EQ(strokes.pixelIndex(0, 0), 74);
    EXPECT_EQ(strokes.pixelIndex(0, 3), 0);
}

TEST(Shading, TinyPicturesSkipThePassesThatHaveNoRoom)
{
    // Sizes with no area are accepted by Create, so drawing has to cope with them. The 40000 rows
    // exceed 32767, the largest value the random source can return.
    const QSize sizes[] = {{0, 0}, {0, 5}, {5, 0}, {1, 1}, {10, 1}, {5, 10}, {1, 40000}};
    for (const QSize size : sizes) {
        for (int kind : {7, 8}) {
            CShadeDib dib;
            ASSERT_TRUE(dib.Create(size.width(), size.height(), 8));
            // There is no value to compare in this loop; the test is that drawing returns. A new
            // sequence for each picture keeps the runs repeatable.
            drawShading(dib, kind, 8, sequence());
        }
    }
    // A one-row cylinder is the metal pass alone: no rim.
    CShadeDib flat;
    ASSERT_TRUE(flat.Create(30, 1, 8));
    drawShading(flat, 7, 8, constant(0));
    for (int x = 0; x < 30; ++x)
        EXPECT_EQ(flat.pixelIndex(x, 0), 11) << x;  // t = -127: -125 * 112 / 128 + 128, grain -8
}

struct ShadedFixture : ::testing::Test {
    ShadedFixture()
    {
        // A child made before its parent is shown becomes visible together with it, so the button
        // needs no show() of its own.
        button = new tessel::CShadedButton(&owner);
        button->setGeometry(0, 0, 80, 24);
        // Must come before SetShading, which draws the grain. With a fixed sequence the faces are
        // the same in each run and can be compared with stored images.
        button->setRandom(sequence());
        owner.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&owner));
    }

    zt::test::TestEnv env;
    QApplication& app = zt::test::qtApp();
    zt::test::OwnerWindow owner;
    tessel::CShadedButton* button;
};

TEST_F(ShadedFixture, PicturesForTheSizeAndTheHoverShift)
{
    // The pictures are made here, at the size the button has at this moment.
    button->SetShading(4, 8, 10, 0, 0x46280A);
    EXPECT_EQ(button->normalPicture().width(), 80);
    EXPECT_EQ(button->normalPicture().height(), 24);
    EXPECT_EQ(button->edgeStrip(true).width(), 80);
    EXPECT_EQ(button->edgeStrip(false).height(), 24);
    // The hover picture is the same pattern 60 levels darker per channel.
    EXPECT_EQ(button->hoverPicture().block().size(), button->normalPicture().block().size());
    // Equal indices with different palettes: the darkening is done in the palette alone. A
    // separate drawing would take new random numbers and give another grain.
    EXPECT_EQ(button->hoverPicture().pixelIndex(40, 12), button->normalPicture().pixelIndex(40, 12));
    EXPECT_EQ(button->normalPicture().paletteColour(200), QColor(110, 140, 170));
    EXPECT_EQ(button->hoverPicture().paletteColour(200), QColor(50, 80, 110));
    // The pressed picture has the same darkened palette as the hover one, 110 - 60 = 50, while the
    // disabled one keeps the normal colours.
    EXPECT_EQ(button->pressedPicture().paletteColour(200), QColor(50, 80, 110));
    EXPECT_EQ(button->disabledPicture().paletteColour(200), QColor(110, 140, 170));
    button->resize(200, 50);
    EXPECT_EQ(button->normalPicture().width(), 80) << "a resize keeps the pictures";
}

TEST_F(ShadedFixture, FaceMatchesItsReference)
{
    button->SetShading(4, 8, 10, 0, 0x46280A);
    zt::test::expectMatchesReference(button->grab().toImage(), "shaded_button_kind4", 2);
    // The event is built and sent by hand, so the hover state does not depend on where the real
    // pointer is.
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 12), button->mapToGlobal(QPointF(40, 12)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &move);
    // Checked before the second comparison, so a mismatch there points to the painting and not to
    // a missed hover.
    ASSERT_TRUE(button->isHovered());
    zt::test::expectMatchesReference(button->grab().toImage(), "shaded_button_kind4_hover", 2);
}

TEST_F(ShadedFixture, TinyButtonsOfEveryKindPaint)
{
    for (const QSize size : {QSize(1, 1), QSize(3, 1), QSize(1, 3), QSize(5, 2)}) {
        // The resize has to come first, since it leaves existing pictures as they are; the
        // SetShading calls below then make them at the tiny size.
        button->resize(size);
        // The range runs past the eight patterns on both sides: 0 is noise, and 9 is a number with
        // no pattern of its own.
        for (int kind = 0; kind <= 9; ++kind) {
            button->SetShading(kind, 8, 10, 0, 0x46280A);
            EXPECT_FALSE(button->grab().toImage().isNull());
        }
    }
}

}  // namespace
