// Still files and names without a viewer: BMP rows of any width, the register trailer, the naming
// modes and the programmable capture's settings file.
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <gtest/gtest.h>

#include <QImage>

#include "lumera/capture/advance_capture.h"
#include "lumera/capture/avi_writer.h"
#include "lumera/capture/capture_naming.h"
#include "lumera/capture/still_files.h"
#include "lumera/pipeline_routines.h"
#include "lumera/shared/path_text.h"
#include "tests/support/file_bytes.h"
#include "tests/support/full_disk.h"
#include "tests/support/test_env.h"

namespace lumera {
namespace {

namespace fs = std::filesystem;

using zt::test::be32;
using zt::test::readBytes;

// A bottom-up B, G, R image whose pixel (x, y from the top) encodes its position.
std::vector<std::uint8_t> positionImage(int w, int h)
{
    // Rows are padded to a multiple of four bytes: width 5 needs 15 bytes and takes 16.
    const std::size_t stride = rgb24Stride(w);
    // The filler stays only in the row padding, where it differs from zero and would show up if
    // padding were taken for pixels.
    std::vector<std::uint8_t> image(stride * h, 0xEE);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Row 0 is the top one and lies last in memory: with width 5 and height 3 it starts at
            // byte 32.
            std::uint8_t* p = image.data() + stride * (h - 1 - y) + 3 * x;
            // The values wrap at 256, from x = 26 and y = 13 on, so positions can be told apart
            // only in small images such as those whose pixels are compared.
            p[0] = static_cast<std::uint8_t>(10 * x);
            p[1] = static_cast<std::uint8_t>(20 * y);
            p[2] = 200;
        }
    return image;
}

TEST(CaptureStillFiles, BmpOfEveryWidthIsUprightAndUnshearedInAnIndependentReader)
{
    zt::test::TestEnv env;
    // Widths 4 to 7 need 0, 1, 2 and 3 padding bytes, so each possible row padding occurs; a wrong
    // stride would shift every row after the first.
    for (int w : { 4, 5, 6, 7, 13 }) {
        SCOPED_TRACE(w);
        const int h = 3;
        const auto image = positionImage(w, h);
        const std::string dump = "42 350a 20 ff   \n";
        const fs::path path = env.root() / ("still" + std::to_string(w) + ".bmp");
        ASSERT_TRUE(WriteBmpStillFile(path.string(), image.data(), w, h,
            { reinterpret_cast<const std::uint8_t*>(dump.data()), dump.size() }));

        QImage read(QString::fromStdString(path.string()), "BMP");
        // A file that cannot be read gives a null image of size 0 x 0, so the test stops here
        // before asking for pixels.
        ASSERT_EQ(read.size(), QSize(w, h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(read.pixel(x, y), qRgb(200, 20 * y, 10 * x)) << x << "," << y;

        // The trailer follows the padded image: dump, tag, big-endian length and offset.
        const auto bytes = readBytes(path);
        // 54 bytes are the 14-byte file header and the 40-byte info header. For width 5 the image
        // ends at 54 + 16 * 3 = 102, and with the 17-byte dump and the tail the file has 135
        // bytes.
        const std::size_t image_end = 54 + rgb24Stride(w) * h;
        ASSERT_EQ(bytes.size(), image_end + dump.size() + 16);
        EXPECT_EQ(std::string(bytes.begin() + image_end, bytes.begin() + image_end + dump.size()), dump);
        // The tail has a fixed size, so a reader can find it from the file's end: the tag first,
        // the dump's length at 8 and the dump's offset at 12.
        const std::uint8_t* tail = bytes.data() + bytes.size() - 16;
        EXPECT_TRUE(std::equal(kStillTrailerTag.begin(), kStillTrailerTag.end(), tail));
        EXPECT_EQ(be32(tail + 8), dump.size());
        EXPECT_EQ(be32(tail + 12), image_end);
    }
}

TEST(CaptureStillFiles, EmptyDumpLeavesTheSixteenByteTailAndAFailedWriteLeavesNoFile)
{
    zt::test::TestEnv env;
    const std::vector<std::uint8_t> jpeg{ 0xFF, 0xD8, 0xFF, 0xD9 };
    const fs::path path = env.root() / "s.jpg";
    ASSERT_TRUE(WriteJpegStillFile(path.string(), jpeg, {}));
    const auto bytes = readBytes(path);
    ASSERT_EQ(bytes.size(), 4u + 16u);
    // The JPEG's 4 bytes come first, so the length field lies at 4 + 8. It is 0, and the offset
    // after it points right behind the JPEG.
    EXPECT_EQ(be32(bytes.data() + 12), 0u);
    EXPECT_EQ(be32(bytes.data() + 16), 4u);

    EXPECT_FALSE(WriteJpegStillFile((env.root() / "missing/s.jpg").string(), jpeg, {}));
    EXPECT_FALSE(fs::exists(env.root() / "missing/s.jpg"));
    // This device refuses writes for lack of space. Systems without it skip the check.
    if (fs::exists("/dev/full")) {
        EXPECT_FALSE(WriteRawStillFile("/dev/full", jpeg));
    }
}

// A still meets a full disk: the file it was to replace stays byte for byte, the reason comes back and
// nothing is left beside it; a new file is not made at all.
TEST(CaptureStillFiles, AFullDiskKeepsTheFileAStillWasToReplace)
{
    zt::test::TestEnv env;
    // 64 x 48 makes 9216 bytes, well over the limit of 4096, while the old file's 3000 bytes stay
    // under it.
    const auto image = positionImage(64, 48);
    const std::vector<std::uint8_t> bytes(image.begin(), image.end());
    const std::string dump = "42 350a 20 ff\n";
    const std::span<const std::uint8_t> dumpBytes{ reinterpret_cast<const std::uint8_t*>(dump.data()), dump.size() };
    // One signature for all four writers; WriteBmpFile takes no FileCreation, so its entry ignores
    // that argument.
    struct Writer {
        const char* name;
        std::function<bool(const std::string&, FileCreation, int*)> write;
    };
    const Writer writers[] = {
        { "raw", [&](const std::string& p, FileCreation c, int* e) { return WriteRawStillFile(p, bytes, c, e); } },
        { "jpeg",
            [&](const std::string& p, FileCreation c, int* e) { return WriteJpegStillFile(p, bytes, dumpBytes, c, e); } },
        { "bmp",
            [&](const std::string& p, FileCreation c, int* e) {
                return WriteBmpStillFile(p, image.data(), 64, 48, dumpBytes, c, e);
            } },
        { "display bmp",
            [&](const std::string& p, FileCreation, int* e) { return WriteBmpFile(p, image.data(), 64, 48, e); } },
    };
    const std::string old(3000, 'o');
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        // A folder for each writer, so anything left beside the still can be traced to that
        // writer.
        const fs::path folder = env.root() / w.name;
        fs::create_directories(folder);
        const fs::path path = folder / "still";
        std::ofstream(path, std::ios::binary) << old;
        // Both start at the values of a success, so the checks below hold only if the writer
        // really reports its failure.
        int error = 0;
        bool written = true;
        {
            const zt::test::FileSizeLimit full(4096);
            written = w.write(path.string(), FileCreation::Replace, &error);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(error, EFBIG);
        const auto kept = readBytes(path);
        // Compared as a bool, so a failure prints the short message and not both 3000-byte texts.
        EXPECT_TRUE(std::string(kept.begin(), kept.end()) == old) << "the old still was not kept";
        EXPECT_EQ(zt::test::folderEntries(folder), std::set<std::string>{ "still" });

        const fs::path fresh = folder / "fresh";
        {
            const zt::test::FileSizeLimit full(4096);
            written = w.write(fresh.string(), FileCreation::New, &error);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(zt::test::folderEntries(folder), std::set<std::string>{ "still" });

        // With room the same save replaces the file whole.
        ASSERT_TRUE(w.write(path.string(), FileCreation::Replace, &error));
        // The variable held EFBIG from the failed save, so a success has to set it back to 0.
        EXPECT_EQ(error, 0);
        // A lower bound, because only the raw file is exactly this long; the others add headers or
        // a trailer.
        EXPECT_GE(fs::file_size(path), 64u * 48u * 3u);
    }
}

// The expected names rest on nothing existing under /t and /other, since taken names are passed
// over.
TEST(CaptureNamingModes, NumbersTitlesAndCounter)
{
    CaptureNaming n;
    n.base = "/t/CapturedImage/cap.bmp";
    struct Step {
        int index, mode;
        const char* path;
        int counterAfter;
    };
    // Index -1 takes the counter and then advances it; a given index sets the counter without
    // advancing it, which is why cap_5 comes twice. Mode 0 writes decimal numbers, while 1, 4 and
    // 15 write hexadecimal ones: 26 becomes 1a.
    const Step steps[] = {
        { -1, 0, "/t/CapturedImage/cap_0.bmp", 1 },
        { -1, 0, "/t/CapturedImage/cap_1.bmp", 2 },
        { 5, 0, "/t/CapturedImage/cap_5.bmp", 5 },
        { -1, 0, "/t/CapturedImage/cap_5.bmp", 6 },
        { 26, 1, "/t/CapturedImage/cap_1a.bmp", 26 },
        { 26, 15, "/t/CapturedImage/cap_1a.bmp", 26 },
        { -1, 4, "/t/CapturedImage/cap_1a.bmp", 27 },
    };
    for (const Step& s : steps) {
        EXPECT_EQ(n.make(s.index, s.mode, "", ""), s.path) << s.index << " " << s.mode;
        EXPECT_EQ(n.counter, s.counterAfter);
    }
    // Mode 3 puts the title in the base's folder with the base's extension, mode 2 takes both from
    // the path passed in. A free title uses no number, so the counter stays at 27.
    EXPECT_EQ(n.make(-1, 3, "/other/x_3.jpg", "Tool"), "/t/CapturedImage/Tool.bmp");
    EXPECT_EQ(n.make(-1, 2, "/other/x_3.jpg", "Tool"), "/other/Tool.jpg");
    EXPECT_EQ(n.counter, 27);
    // A dot in a folder name is no extension.
    n.base = "/t/cap.old/shot";
    EXPECT_EQ(n.make(1, 0, "", ""), "/t/cap.old/shot_1");
}

TEST(CaptureNamingModes, NamesPassFilesThatExistButARequestedIndexStands)
{
    zt::test::TestEnv env;
    const fs::path d = env.root();
    for (const char* name : { "cap.bmp", "cap_1.bmp", "cap_2.raw", "Tool.jpg", "rec.exe", "rec_0.avi" })
        std::ofstream(d / name) << "x";
    // A dangling link looks absent to fs::exists, which follows it, yet its name is in use.
    fs::create_symlink(d / "nowhere", d / "cap_4.bmp");
    const auto at = [&](const char* name) { return (d / name).string(); };
    // Lists the files that one capture would write under a name; the name counts as taken when one
    // of them exists.
    const CaptureFiles bmpAndRaw = [](const std::string& n) {
        return std::vector<std::string>{ ChangeExtension(n, ".bmp"), ChangeExtension(n, ".raw") };
    };
    const CaptureFiles withPackage = [](const std::string& n) {
        return std::vector<std::string>{ n, ChangeExtension(n, ".exe") };
    };

    CaptureNaming n;
    n.base = at("cap.bmp");
    CaptureNaming s;
    s.base = at("rec");
    struct Step {
        const char* what;
        // A reference, so each step goes on from the counter that the step before left behind.
        CaptureNaming& naming;
        std::function<std::string()> name;
        std::string expected;
        int counterAfter;
        bool requested;
    };
    // The order matters. After the requested index 1 the counter is 1, so the pair passes
    // cap_1.bmp and cap_2.raw and gets cap_3. No step writes the name it gets, so take() finds
    // cap_3.bmp still free. rec_0.avi does not block the stream's rec_0, because withPackage does
    // not list it.
    const Step steps[] = {
        { "the base is taken", n, [&] { return n.start(); }, at("cap_0.bmp"), 1, false },
        { "numbers pass a taken one", n, [&] { return n.make(-1, 0, "", ""); }, at("cap_2.bmp"), 3, false },
        { "a requested index stands", n, [&] { return n.make(1, 0, "", ""); }, at("cap_1.bmp"), 1, true },
        { "either file of a pair takes the name", n, [&] { return n.make(-1, 0, "", "", bmpAndRaw); },
            at("cap_3.bmp"), 4, false },
        { "a free name is taken as it is", n, [&] { return n.take(at("cap_3.bmp")); }, at("cap_3.bmp"), 4,
            false },
        { "a dangling link takes the name", n, [&] { return n.make(-1, 0, "", ""); }, at("cap_5.bmp"), 6,
            false },
        { "a name that was taken since moves on", n,
            [&] {
                // The file is made inside the step, after the previous step found this name free
                // and before take() looks again.
                std::ofstream(at("cap_5.bmp")) << "x";
                return n.take(at("cap_5.bmp"));
            },
            at("cap_6.bmp"), 7, false },
        { "a free title", n, [&] { return n.make(-1, 3, "", "Tool"); }, at("Tool.bmp"), 7, false },
        { "a taken title is numbered", n, [&] { return n.make(-1, 2, at("x.jpg"), "Tool"); },
            at("Tool_7.jpg"), 8, false },
        { "a stream whose package is there", s, [&] { return s.start(withPackage); }, at("rec_0"), 1, false },
        { "its recording as AVI", s, [&] { return s.take(at("rec_0.avi")); }, at("rec_1.avi"), 2, false },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Has to run before the checks, since it moves the counter and the requested state they
        // read.
        const std::string name = step.name();
        EXPECT_EQ(name, step.expected);
        EXPECT_EQ(step.naming.counter, step.counterAfter);
        EXPECT_EQ(step.naming.requested(), step.requested);
        // A name given for a requested index counts as automatic too; only a name from elsewhere,
        // such as typed.bmp below, does not.
        EXPECT_TRUE(step.naming.automatic(name));
    }
    EXPECT_FALSE(n.automatic(at("typed.bmp")));
}

// Automatic names are created new: a file that appeared after the name was found free stays as it is.
TEST(CaptureStillFiles, AWriterOfANewFileLeavesOneThatIsThere)
{
    zt::test::TestEnv env;
    const std::vector<std::uint8_t> bytes{ 0xFF, 0xD8, 0xFF, 0xD9 };
    const auto image = positionImage(4, 2);
    struct Writer {
        const char* name;
        std::function<bool(const std::string&, FileCreation)> write;
    };
    const Writer writers[] = {
        { "raw", [&](const std::string& p, FileCreation c) { return WriteRawStillFile(p, bytes, c); } },
        { "jpeg", [&](const std::string& p, FileCreation c) { return WriteJpegStillFile(p, bytes, {}, c); } },
        { "bmp",
            [&](const std::string& p, FileCreation c) {
                return WriteBmpStillFile(p, image.data(), 4, 2, {}, c);
            } },
        { "avi",
            [](const std::string& p, FileCreation c) {
                AviWriter avi;
                // The size limit is spelled out only to reach the creation argument behind it. If
                // open fails, close is not called.
                return avi.open(p, 4, 2, 30, kAviMaxFileBytes, c) && avi.close();
            } },
    };
    const auto text = [](const fs::path& p) {
        const auto b = readBytes(p);
        return std::string(b.begin(), b.end());
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        const fs::path path = env.root() / w.name;
        std::ofstream(path) << "there";
        EXPECT_FALSE(w.write(path.string(), FileCreation::New));
        EXPECT_EQ(text(path), "there");
        EXPECT_TRUE(w.write(path.string(), FileCreation::Replace));
        const std::string written = text(path);
        EXPECT_NE(written, "there");
        // With the file gone, New can succeed, and it has to write the same bytes as Replace did.
        fs::remove(path);
        EXPECT_TRUE(w.write(path.string(), FileCreation::New));
        EXPECT_EQ(text(path), written);
    }
}

TEST(AdvanceCapSettingsFile, NumbersDefaultsAndClamp)
{
    zt::test::TestEnv env;
    struct Case {
        std::string text;
        int interval, count, type;
    };
    // The lines are interval, count and type, and text after a number is ignored. A line without a
    // number gives the default 1000, 1 or 0. Only the interval is raised to at least 1: 0 and -40
    // become 1, while a count of 0 stays.
    const Case cases[] = {
        { "500\n10\n1\n", 500, 10, 1 },
        { "500\r\n0\r\n2\r\n", 500, 0, 2 },
        { "abc\n\n7\n", 1000, 1, 7 },
        { "0\n3\n", 1, 3, 0 },
        { "-40 ms\n2 stills\n1 jpeg\n", 1, 2, 1 },
        { "", 1000, 1, 0 },
        { std::string("500\0 ms\n10\n1\n", 14), 500, 10, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const fs::path path = env.root() / "advcap.cfg";
        std::ofstream(path, std::ios::binary) << c.text;
        AdvanceCapSettings s;
        // 99 is expected in no case, so a field that the reader leaves untouched fails the check.
        s.interval = s.count = s.type = 99;
        ASSERT_TRUE(ReadAdvanceCapSettings(path.string(), s));
        EXPECT_EQ(s.interval, c.interval);
        EXPECT_EQ(s.count, c.count);
        EXPECT_EQ(s.type, c.type);
    }
    AdvanceCapSettings s;
    // A missing file fails, unlike an empty one, which reads as all defaults.
    EXPECT_FALSE(ReadAdvanceCapSettings((env.root() / "none.cfg").string(), s));
}

} // namespace
} // namespace lumera
