// The image processing dialog and the image file import: colour matrix, knot curve and table
// files, switches and "Get Status", and BMP and JPEG files trusted for nothing, imported into the
// pipeline of the simulated sensor's viewer.
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include "lumera/analysis/image_file.h"
#include "lumera/analysis/image_file_viewer.h"
#include "lumera/analysis/image_process.h"
#include "lumera/analysis/image_process_dlg.h"
#include "lumera/capture_engine.h"
#include "lumera/lumera_exports.h"
#include "lumera/pipeline_routines.h"
#include "platform/core/file_replace.h"
#include "tests/lumera/analysis_fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/full_disk.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"

namespace lumera {
namespace {

namespace fs = std::filesystem;
using test::AnalysisViewerTest;
using zt::test::pumpUntil;

// Runs the import and export functions on a viewer state laid over a plain vector, with no viewer
// or sensor. The state is built from the vector's data pointer, so words_ must stay declared
// before s (members are initialised in that order) and must not be resized afterwards.
class Files : public ::testing::Test {
protected:
    Files()
        : words_(kViewerStateWords, 0)
        , s(words_.data())
    {
    }
    // The stream is a temporary that closes at the end of its statement, so the file is complete
    // when the path is returned. Binary mode keeps image bytes and line ends as given.
    std::string write(const std::string& name, const std::string& text)
    {
        const fs::path path = env.root() / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    std::vector<int> words(int first, int count) const
    {
        std::vector<int> out;
        for (int i = 0; i < count; ++i)
            out.push_back(s.get(first + i));
        return out;
    }

    zt::test::TestEnv env;
    std::vector<std::int32_t> words_;
    ViewerState s;
};

// Coefficients are stored as whole numbers in units of 1/256, so 1.0 becomes 256, and the fraction
// that is left is cut off rather than rounded.
TEST_F(Files, ColourMatrixImportMakesOneUnitGain)
{
    ASSERT_TRUE(ImageProcessFiles::ImportColorMatrix(write("id.txt", "1 0 0\n0 1 0\n0 0 1\n"), s));
    EXPECT_EQ(words(vs::kColorMatrix, 9), (std::vector<int>{ 256, 0, 0, 0, 256, 0, 0, 0, 256 }));
    // By that scale -0.25 gives -64, and 0.999 gives 255.744, which is stored as 255. The last
    // value is far beyond an int and checks the upper limit.
    ASSERT_TRUE(ImageProcessFiles::ImportColorMatrix(write("m.txt", "1.0 -0.25 0.999 0.5 2 -1 0 0 1e300"), s));
    EXPECT_EQ(words(vs::kColorMatrix, 8), (std::vector<int>{ 256, -64, 255, 128, 512, -256, 0, 0 }));
    EXPECT_EQ(s.get(vs::kColorMatrix + 8), INT32_MAX); // saturated, not wrapped
    // From the first value that cannot be read, the last value read repeats.
    ASSERT_TRUE(ImageProcessFiles::ImportColorMatrix(write("short.txt", "1 0.5 x 3"), s));
    EXPECT_EQ(words(vs::kColorMatrix, 9), (std::vector<int>{ 256, 128, 128, 128, 128, 128, 128, 128, 128 }));
    ASSERT_TRUE(ImageProcessFiles::ImportColorMatrix(write("none.txt", "abc"), s));
    // With no readable value at all there is nothing to repeat: the nine words become 0, and the
    // import still reports success.
    EXPECT_EQ(words(vs::kColorMatrix, 9), std::vector<int>(9, 0));
    // A file that cannot be opened changes nothing.
    s.set(vs::kColorMatrix, 77);
    EXPECT_FALSE(ImageProcessFiles::ImportColorMatrix((env.root() / "missing.txt").string(), s));
    EXPECT_EQ(s.get(vs::kColorMatrix), 77);
}

TEST_F(Files, KnotCurveImportRebuildsTheTableWhileTheCurveIsOff)
{
    // The knots' inputs are 0, 16, 32 up to 256, so the expected table values can be worked out by
    // hand.
    for (int i = 0; i <= 16; ++i)
        s.set(vs::kKnotInputs + i, 16 * i);
    s.set(vs::kKnotOutputs + 16, 0x1234); // knot 16's output stays
    s.set(vs::kToneCurveOn, 0);
    std::ostringstream text;
    // The file holds hexadecimal numbers: knot 1 is written as 20 and must be read as 32, knot 15
    // as 1e0 and read as 480. Only 16 values are written, although there are 17 knots.
    for (int i = 0; i < 16; ++i)
        text << std::hex << 2 * 16 * i << (i % 4 == 3 ? "\n" : " ");
    ASSERT_TRUE(ImageProcessFiles::ImportKnotCurve(write("knots.txt", text.str()), s));
    EXPECT_EQ(s.get(vs::kKnotOutputs + 1), 32);
    EXPECT_EQ(s.get(vs::kKnotOutputs + 15), 480);
    EXPECT_EQ(s.get(vs::kKnotOutputs + 16), 0x1234);
    // Twice the input, limited to 255.
    EXPECT_EQ(s.get(vs::kToneLut + 0), 0);
    // Entry 50 lies between the knots at 48 and 64, whose outputs are 96 and 128: 96 + 2 * 32 / 16
    // = 100. Entry 200 would be 400 and meets the limit.
    EXPECT_EQ(s.get(vs::kToneLut + 50), 100);
    EXPECT_EQ(s.get(vs::kToneLut + 127), 254);
    EXPECT_EQ(s.get(vs::kToneLut + 200), 255);
}

TEST_F(Files, CurveTableImportKeepsTheLowByteAndExportWritesSixteenLines)
{
    std::ostringstream text;
    // Two entries lie outside a byte: 256 has the low byte 0 and -1 has the low byte 255, which is
    // what entries 3 and 4 must show.
    for (int i = 0; i < 256; ++i)
        text << (i == 3 ? 256 : i == 4 ? -1 : i) << "\n";
    ASSERT_TRUE(ImageProcessFiles::ImportCurveTable(write("table.txt", text.str()), s));
    EXPECT_EQ(words(vs::kToneLut, 6), (std::vector<int>{ 0, 1, 2, 0, 255, 5 }));
    EXPECT_EQ(s.get(vs::kToneLut + 255), 255);

    for (int i = 0; i < 256; ++i)
        s.set(vs::kToneLut + i, i);
    const std::string out = (env.root() / "out.txt").string();
    ASSERT_TRUE(ImageProcessFiles::ExportCurveTable(out, s));
    std::ifstream in(out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[0], "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,");
    EXPECT_EQ(lines[15].substr(lines[15].size() - 8), "254,255,");
    // Read back as specified, the comma layout gives its first value everywhere.
    ASSERT_TRUE(ImageProcessFiles::ImportCurveTable(out, s));
    EXPECT_EQ(words(vs::kToneLut, 3), (std::vector<int>{ 0, 0, 0 }));
    // The export does not create missing folders; it returns false.
    EXPECT_FALSE(ImageProcessFiles::ExportCurveTable((env.root() / "no/dir/out.txt").string(), s));
}

// A BMP file: 14 + 40 header bytes, then rows padded to 4 bytes, bottom row first unless top-down.
struct BmpSpec {
    // The defaults describe a valid file: 54 header bytes, then 3 rows of 16 bytes. A test changes
    // just the fields it is about.
    int width = 5, height = 3, bits = 24, compression = 0, offset = 54, planes = 1;
    bool topDown = false;
    // Bytes cut from the end after the header is written, so the header still promises the full
    // data.
    int dropTail = 0;
};

// Builds the file in memory. The callback is asked for colours by image line counted from the top,
// whichever way the rows are stored, so one pattern serves both row orders.
std::string bmpBytes(const BmpSpec& b, const std::function<std::array<int, 3>(int x, int imageLine)>& rgb)
{
    // Rounds the row up to a multiple of 4: 5 pixels take 15 bytes and get 16, 62 pixels take 186
    // and get 188.
    const int stride = (b.width * b.bits / 8 + 3) & ~3;
    const int rows = b.height;
    std::string out(static_cast<std::size_t>(b.offset + stride * rows), '\0');
    // Writes the lowest byte first, whatever the byte order of the machine: 100000 (0x186A0)
    // becomes A0 86 01 00.
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, static_cast<std::uint32_t>(out.size()));
    put32(10, static_cast<std::uint32_t>(b.offset));
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(b.width));
    // In a BMP header a negative height marks rows stored from the top down.
    put32(22, static_cast<std::uint32_t>(b.topDown ? -b.height : b.height));
    // Planes and bits are 16-bit fields; their high bytes keep the zero that the string was filled
    // with.
    out[26] = static_cast<char>(b.planes);
    out[28] = static_cast<char>(b.bits);
    put32(30, static_cast<std::uint32_t>(b.compression));
    // At other bit depths the pixel area stays zero, as those files are meant to be refused.
    if (b.bits == 24)
        for (int r = 0; r < rows; ++r) {
            const int line = b.topDown ? r : rows - 1 - r;
            for (int x = 0; x < b.width; ++x) {
                const auto c = rgb(x, line);
                const std::size_t at = static_cast<std::size_t>(b.offset + r * stride + 3 * x);
                // BMP stores blue, green, red, while the callback returns red, green, blue.
                out[at] = static_cast<char>(c[2]);
                out[at + 1] = static_cast<char>(c[1]);
                out[at + 2] = static_cast<char>(c[0]);
            }
        }
    out.resize(out.size() - static_cast<std::size_t>(b.dropTail));
    return out;
}

// Gives the 15 pixels of the default picture different colours that fit a byte, so swapped
// channels, rows or columns show up. Green depends on the line alone, which the test of the 8-bit
// conversion relies on.
std::array<int, 3> pattern(int x, int line)
{
    return { 10 * x + line, 100 + line, 200 - x };
}

class ImageFiles : public Files {
protected:
    // Reads a pixel of an imported picture, whose rows are padded and run from the top line down.
    // The stored blue, green, red order is turned round so that the result compares directly with
    // pattern().
    static std::array<int, 3> at(const ImportedImage& image, int x, int imageLine)
    {
        const std::uint8_t* p
            = image.pixels.data() + rgb24Stride(image.width) * imageLine + 3 * x;
        return { p[2], p[1], p[0] };
    }
};

TEST_F(ImageFiles, BmpRowsKeepTheirPaddingAndOrder)
{
    for (bool topDown : { false, true }) {
        SCOPED_TRACE(topDown);
        BmpSpec spec;
        spec.topDown = topDown;
        ImportedImage image;
        ASSERT_EQ(LoadImageFile(write("a.bmp", bmpBytes(spec, pattern)), 1 << 20, image), ImageFileResult::Loaded);
        EXPECT_EQ(image.width, 5);
        EXPECT_EQ(image.height, 3);
        // The padding is kept: 15 bytes of pixels per row become 16, which makes 48 bytes for the
        // 3 rows.
        EXPECT_EQ(image.pixels.size(), 16u * 3);
        for (int line = 0; line < 3; ++line)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(at(image, x, line), pattern(x, line)) << x << " " << line;
    }
}

TEST_F(ImageFiles, BadBmpFilesChangeNothingAndSayWhy)
{
    struct Case {
        const char* name;
        BmpSpec spec;
        ImageFileResult result;
    };
    BmpSpec eightBit;
    eightBit.bits = 8;
    BmpSpec packed;
    packed.compression = 1;
    BmpSpec shortData;
    // Five bytes are more than the single padding byte of the last row, so real pixel data is
    // missing as well: 43 of the 48 bytes are left.
    shortData.dropTail = 5;
    BmpSpec wide;
    // A file this wide is not built; the value makes the loop below patch the width of a small
    // file instead.
    wide.width = 100000;
    wide.dropTail = 0;
    BmpSpec offsetInHeader;
    offsetInHeader.offset = 20;
    BmpSpec noPlanes;
    noPlanes.planes = 0;
    BmpSpec large;
    // 600 pixels take 1800 bytes a row, so the picture needs 1,080,000 bytes, just over the
    // capacity of 1,048,576 passed below.
    large.width = 600;
    large.height = 600;
    const Case cases[] = {
        { "8-bit", eightBit, ImageFileResult::NotSupported },
        { "compressed", packed, ImageFileResult::NotSupported },
        { "short", shortData, ImageFileResult::Broken },
        { "too wide", wide, ImageFileResult::Broken },
        { "offset", offsetInHeader, ImageFileResult::Broken },
        { "planes", noPlanes, ImageFileResult::Broken },
        { "too large", large, ImageFileResult::TooLarge },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportedImage image;
        // Starts from a recognisable 1 x 1 picture, so that a load which fails halfway and has
        // already touched its output is noticed.
        image.width = 1;
        image.height = 1;
        image.pixels = { 1, 2, 3, 0 };
        // The four bytes are 100000, lowest byte first, put over the width at offset 18. The
        // length 4 must be given, because the last byte is zero and would otherwise end the
        // literal early.
        const std::string bytes
            = c.spec.width > 10000 ? bmpBytes(BmpSpec{}, pattern).replace(18, 4, "\xA0\x86\x01\x00", 4)
                                   : bmpBytes(c.spec, pattern);
        EXPECT_EQ(LoadImageFile(write("bad.bmp", bytes), 1 << 20, image), c.result);
        EXPECT_EQ(image.width, 1);
        EXPECT_EQ(image.pixels, (std::vector<std::uint8_t>{ 1, 2, 3, 0 }));
        EXPECT_FALSE(ImageFileMessage(c.result).empty());
    }
    EXPECT_EQ(ImageFileMessage(ImageFileResult::NotSupported), "Not Supported File Type");
    ImportedImage image;
    // Three bytes are too few for a BMP header and count as a broken file, whereas plain text is
    // an unsupported type.
    EXPECT_EQ(LoadImageFile(write("header.bmp", "BM\x10"), 1 << 20, image), ImageFileResult::Broken);
    EXPECT_EQ(LoadImageFile(write("text.txt", "hello"), 1 << 20, image), ImageFileResult::NotSupported);
    EXPECT_EQ(LoadImageFile((env.root() / "missing.bmp").string(), 1 << 20, image), ImageFileResult::CannotOpen);
    // This is the one failure without a message; the failures in the table above must have one.
    EXPECT_TRUE(ImageFileMessage(ImageFileResult::CannotOpen).empty());
}

TEST_F(ImageFiles, JpegDecodesTopRowFirstWithinTheCapacity)
{
    zt::test::qtApp();
    // An odd size on purpose: 33 pixels take 99 bytes, so the decoded rows need a padding byte as
    // well and the picture takes 1700 bytes.
    QImage picture(33, 17, QImage::Format_RGB32);
    picture.fill(qRgb(40, 40, 40));
    for (int x = 0; x < 33; ++x)
        for (int y = 0; y < 4; ++y)
            picture.setPixel(x, y, qRgb(230, 230, 230)); // bright top lines
    const std::string path = (env.root() / "p.jpg").string();
    ASSERT_TRUE(picture.save(QString::fromStdString(path), "JPG", 95));
    ImportedImage image;
    ASSERT_EQ(LoadImageFile(path, 1 << 20, image), ImageFileResult::Loaded);
    EXPECT_EQ(image.width, 33);
    EXPECT_EQ(image.height, 17);
    EXPECT_EQ(image.pixels.size(), rgb24Stride(33) * 17);
    EXPECT_NEAR(at(image, 16, 0)[1], 230, 8);
    EXPECT_NEAR(at(image, 16, 16)[1], 40, 8);
    // A file or picture larger than the buffers is refused.
    const auto fileSize = static_cast<std::size_t>(fs::file_size(path));
    ImportedImage kept;
    // Both limits are missed by a single byte: first the size of the file, then that of the
    // decoded picture, 1699 for 1700.
    EXPECT_EQ(LoadImageFile(path, fileSize - 1, kept), ImageFileResult::TooLarge);
    EXPECT_EQ(LoadImageFile(path, rgb24Stride(33) * 17 - 1, kept), ImageFileResult::TooLarge);
    EXPECT_TRUE(kept.empty());
    // A cut stream does not decode.
    std::string bytes(fileSize / 2, '\0');
    // Only the first half of the file is copied, so the stream starts like a proper JPEG and then
    // ends.
    std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(LoadImageFile(write("cut.jpg", bytes), 1 << 20, kept), ImageFileResult::Broken);
}

TEST_F(ImageFiles, GreenTo8BitFollowsThePaddedRows)
{
    ImportedImage image;
    ASSERT_EQ(LoadImageFile(write("g.bmp", bmpBytes(BmpSpec{}, pattern)), 1 << 20, image), ImageFileResult::Loaded);
    const std::size_t size = image.pixels.size();
    ImageGreenTo8Bit(image);
    EXPECT_EQ(image.pixels.size(), size);
    // Image lines from the top, five samples each.
    for (int line = 0; line < 3; ++line)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(image.pixels[static_cast<std::size_t>(5 * line + x)], 100 + line) << line << " " << x;
}

class ImageProcessWindow : public AnalysisViewerTest {
protected:
    // The menu command toggles the dialog, so this is called once per test; sending it again hides
    // the dialog. Returns nullptr when the viewer did not open or has no such dialog.
    CImageProcessDlg* open()
    {
        if (!openViewer())
            return nullptr;
        viewer()->onCommand(32807);
        return toolDialog<CImageProcessDlg>(ViewerTool::ImageProcess);
    }
    // Controls carry their numeric id as object name. The result is nullptr when the id is absent
    // or belongs to another widget type.
    template <class W>
    static W* control(QWidget* dialog, int id)
    {
        return dialog->findChild<W*>(QString::number(id));
    }
};

// Checks both directions: a click on a control writes its state word at once, while a word changed
// from elsewhere reaches the control only through GetStatus().
TEST_F(ImageProcessWindow, SwitchesListsAndGetStatus)
{
    CImageProcessDlg* dlg = open();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(dlg->shownFlag());
    struct Case {
        int id, word;
    };
    // Pairs of a check box's control id and the index of the state word it switches.
    const Case cases[] = { { 1174, 132 }, { 1165, 256 }, { 1166, 384 }, { 1167, 512 }, { 1175, 209 }, { 1176, 208 },
        { 1177, 230 }, { 1179, 211 }, { 1187, 210 } };
    for (const Case& c : cases) {
        auto* box = control<QCheckBox>(dlg, c.id);
        ASSERT_NE(box, nullptr) << c.id;
        // The word is cleared and read back into the box first, so the box is known to be
        // unchecked and the first click must turn it on.
        state().set(c.word, 0);
        dlg->GetStatus();
        box->click();
        EXPECT_EQ(word(c.word), 1) << c.id;
        box->click();
        EXPECT_EQ(word(c.word), 0) << c.id;
        // Another party's value shows on "Get Status": 1 checks, 2 does not.
        state().set(c.word, 1);
        QTest::mouseClick(control<QWidget>(dlg, 1196), Qt::LeftButton);
        EXPECT_TRUE(box->isChecked()) << c.id;
        state().set(c.word, 2);
        dlg->GetStatus();
        EXPECT_FALSE(box->isChecked()) << c.id;
        state().set(c.word, 0);
    }

    auto* bits = control<QComboBox>(dlg, 1171);
    // Setting the index in code does not send activated(), which Qt keeps for a choice by the
    // user, so the test sends it itself.
    bits->setCurrentIndex(1);
    emit bits->activated(1);
    EXPECT_EQ(word(vs::kBitPlaneOn), 1);
    EXPECT_EQ(word(vs::kBitSelector), 1);
    bits->setCurrentIndex(0);
    emit bits->activated(0);
    // The first entry only switches the view off; the selector keeps the plane chosen before.
    EXPECT_EQ(word(vs::kBitPlaneOn), 0);
    EXPECT_EQ(word(vs::kBitSelector), 1);
    auto* channels = control<QComboBox>(dlg, 1172);
    channels->setCurrentIndex(3);
    emit channels->activated(3);
    EXPECT_EQ(word(vs::kChannelViewOn), 1);
    EXPECT_EQ(word(vs::kChannel), 3);
    state().set(vs::kChannel, 2);
    // The selector alone is not enough for this check: the switch is off after the step above, so
    // it is set again along with entry 8.
    state().set(vs::kBitPlaneOn, 1);
    state().set(vs::kBitSelector, 8);
    dlg->GetStatus();
    EXPECT_EQ(channels->currentIndex(), 2);
    EXPECT_EQ(bits->currentIndex(), 8);
    // A word beyond the list selects its first entry.
    state().set(vs::kBitSelector, 99);
    dlg->GetStatus();
    EXPECT_EQ(bits->currentIndex(), 0);

    // The viewer's menu command hides a shown dialog; the close box only hides it.
    viewer()->onCommand(32807);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_FALSE(dlg->shownFlag());
}

TEST_F(ImageProcessWindow, FileButtonsUseTheTextFilterAndCancelChangesNothing)
{
    CImageProcessDlg* dlg = open();
    ASSERT_NE(dlg, nullptr);
    const fs::path matrix = env.root() / "mtx.txt";
    std::ofstream(matrix) << "1 0 0 0 1 0 0 0 1\n";
    // A marker that the import cannot produce from this file, whose values become 256 or 0, so a
    // cancelled dialog that still imported would be seen.
    state().set(vs::kColorMatrix, 5);
    dialogs->cancel();
    QTest::mouseClick(control<QWidget>(dlg, 1079), Qt::LeftButton);
    EXPECT_EQ(word(vs::kColorMatrix), 5);
    dialogs->answer(QString::fromStdString(matrix.string()));
    QTest::mouseClick(control<QWidget>(dlg, 1079), Qt::LeftButton);
    EXPECT_EQ(word(vs::kColorMatrix), 256);
    EXPECT_EQ(word(vs::kColorMatrix + 4), 256);
    // The cancelled request was recorded too, so the answered one has index 1.
    ASSERT_EQ(dialogs->requests().size(), 2u);
    EXPECT_EQ(dialogs->requests()[1].filter, "ALL Files(*.*) | *.*; |DAT Files(*.txt) | *.txt; ||");
    EXPECT_EQ(dialogs->requests()[1].mode, platform::FileDialogMode::Open);

    const fs::path table = env.root() / "table.txt";
    dialogs->answer(QString::fromStdString(table.string()));
    QTest::mouseClick(control<QWidget>(dlg, 1082), Qt::LeftButton);
    EXPECT_EQ(dialogs->requests().back().mode, platform::FileDialogMode::Save);
    EXPECT_TRUE(fs::exists(table));
}

// "Out GenFmt" over a table file on a full disk: the file stays byte for byte and a box says why; with
// room it is the table.
TEST_F(ImageProcessWindow, TableExportOnAFullDiskKeepsTheFileAndSaysWhy)
{
    CImageProcessDlg* dlg = open();
    ASSERT_NE(dlg, nullptr);
    // The table gets a folder of its own, so that any temporary file left by the failed save shows
    // in the listing.
    const fs::path folder = env.root() / "tables";
    fs::create_directories(folder);
    const fs::path table = folder / "table.txt";
    std::ofstream(table, std::ios::binary) << "1,2,3,\n";
    const auto old = zt::test::readBytes(table);
    boxes->clear();
    dialogs->answer(QString::fromStdString(table.string()));
    {
        // With a limit of 0 not even the first byte can be written. The inner block lifts the
        // limit before the checks and before the second export, which has to succeed. The reason
        // expected in the box is EFBIG, the error that a file size limit gives.
        const zt::test::FileSizeLimit full(0);
        QTest::mouseClick(control<QWidget>(dlg, 1082), Qt::LeftButton);
    }
    EXPECT_EQ(zt::test::readBytes(table), old);
    EXPECT_EQ(boxes->texts(), std::vector<std::string>{ platform::saveFailedText(table.string(), EFBIG) });
    EXPECT_EQ(zt::test::folderEntries(folder), std::set<std::string>{ "table.txt" });

    // A falling table differs from the old file and from a plain 0 to 255 one, so the first line
    // shows that the current words were written.
    for (int i = 0; i < 256; ++i)
        state().set(vs::kToneLut + i, 255 - i);
    dialogs->answer(QString::fromStdString(table.string()));
    QTest::mouseClick(control<QWidget>(dlg, 1082), Qt::LeftButton);
    std::ifstream in(table);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "255,254,253,252,251,250,249,248,247,246,245,244,243,242,241,240,");
    // Still the one box from the failed save: a save that works shows none.
    EXPECT_EQ(boxes->texts().size(), 1u);
}

TEST_F(ImageProcessWindow, AnImageFileIsProcessedInPlaceOfLiveFrames)
{
    CImageProcessDlg* dlg = open();
    ASSERT_NE(dlg, nullptr);
    auto* path = control<QLineEdit>(dlg, 1073);
    auto* browse = control<QWidget>(dlg, 1139);
    EXPECT_FALSE(path->isEnabled());
    EXPECT_FALSE(browse->isEnabled());
    ASSERT_EQ(word(vs::kPixelFormat), 0);

    // 62 x 40 (rows padded), a colour per image half.
    BmpSpec spec;
    spec.width = 62;
    spec.height = 40;
    const fs::path file = env.root() / "import.bmp";
    std::ofstream(file, std::ios::binary) << bmpBytes(spec, [](int, int line) {
        return line < 20 ? std::array<int, 3>{ 250, 20, 20 } : std::array<int, 3>{ 20, 20, 250 };
    });
    path->setText(QString::fromStdString(file.string()));
    QTest::mouseClick(control<QWidget>(dlg, 1180), Qt::LeftButton);
    EXPECT_TRUE(path->isEnabled());
    EXPECT_TRUE(browse->isEnabled());
    // The switch puts the import's own pixel format and the picture's size into the state words at
    // once; the frames follow later, hence the wait below.
    EXPECT_EQ(word(vs::kPixelFormat), 103);
    EXPECT_EQ(word(vs::kWidth), 62);
    EXPECT_EQ(word(vs::kHeight), 40);
    ASSERT_TRUE(pumpUntil([&] {
        const FrameBuffers& b = viewer()->engine()->buffers();
        // The lock is held while the pixels are compared, so the rows that are read belong to one
        // frame.
        const auto lock = b.lockForReading();
        // Until an imported frame has gone through, the engine still has the live size, and row
        // offsets worked out for 62 x 40 would point at the wrong pixels.
        if (viewer()->engine()->frameWidth() != 62 || viewer()->engine()->frameHeight() != 40)
            return false;
        // Stored row 0 is the bottom image line (blue); the top line is red.
        const std::uint8_t* bottom = b.display();
        // Row 39 is the last of the 40. Bytes run blue, green, red, so index 2 is red, and 3 * 61
        // + 2 is the red of the last pixel in the row.
        const std::uint8_t* top = b.display() + rgb24Stride(62) * 39;
        return bottom[0] == 250 && bottom[2] == 20 && top[2] == 250 && top[0] == 20 && top[3 * 61 + 2] == 250;
    }));

    // A file of another kind: the message, and the picture stays.
    const fs::path text = env.root() / "notes.txt";
    std::ofstream(text) << "not a picture";
    dialogs->answer(QString::fromStdString(text.string()));
    QTest::mouseClick(browse, Qt::LeftButton);
    ASSERT_EQ(boxes->texts().size(), 1u);
    EXPECT_EQ(boxes->texts()[0], "Not Supported File Type");
    EXPECT_EQ(dlg->imageFiles().image().width, 62);
    EXPECT_EQ(word(vs::kWidth), 62);

    // "24->8" turns the picture into green samples.
    QTest::mouseClick(control<QWidget>(dlg, 1201), Qt::LeftButton);
    EXPECT_EQ(dlg->imageFiles().image().pixels[0], 20);

    // Leaving restores the live geometry and format, also after a register file changed the format.
    state().set(vs::kPixelFormat, 2);
    QTest::mouseClick(control<QWidget>(dlg, 1180), Qt::LeftButton);
    EXPECT_EQ(word(vs::kPixelFormat), 0);
    EXPECT_EQ(word(vs::kWidth), 640);
    EXPECT_EQ(word(vs::kHeight), 480);
    EXPECT_FALSE(path->isEnabled());
    // The words are restored by the click itself, but the engine takes the live width only with a
    // later frame.
    ASSERT_TRUE(pumpUntil([&] { return viewer()->engine()->frameWidth() == 640; }));
}

} // namespace
} // namespace lumera
