// The AVI writer checked by an independent reader (ffprobe and ffmpeg): frame count, size, rate,
// pixels of widths that are not a multiple of 4, the size limit and a full disk.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "lumera/capture/avi_writer.h"
#include "lumera/pipeline_routines.h"
#include "tests/support/full_disk.h"
#include "tests/support/test_env.h"

namespace lumera {
namespace {

namespace fs = std::filesystem;

std::string run(const std::string& command)
{
    struct Closer {
        void operator()(std::FILE* f) const { pclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> pipe(popen(command.c_str(), "r"));
    std::string out;
    char buffer[4096];
    while (pipe && !std::feof(pipe.get())) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get());
        out.append(buffer, n);
    }
    return out;
}

bool haveFfmpeg()
{
    return run("command -v ffprobe >/dev/null 2>&1 && command -v ffmpeg >/dev/null 2>&1 && echo yes") == "yes\n";
}

std::string probe(const fs::path& avi)
{
    return run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
               "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of default=nw=1 '"
        + avi.string() + "'");
}

// Frame f of a w x h bottom-up B, G, R picture with padded rows: pixel (x, y from the top) is
// {R = f * 40, G = y * 16, B = x * 8}.
std::vector<std::uint8_t> frame(int w, int h, int f)
{
    std::vector<std::uint8_t> image(rgb24Stride(w) * h, 0x55);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = image.data() + rgb24Stride(w) * (h - 1 - y) + 3 * x;
            p[0] = static_cast<std::uint8_t>(x * 8);
            p[1] = static_cast<std::uint8_t>(y * 16);
            p[2] = static_cast<std::uint8_t>(f * 40);
        }
    return image;
}

TEST(AviWriterCheck, FramesOfEveryWidthReadBackUprightInAnIndependentDecoder)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffprobe and ffmpeg are not installed (scripts/deps.sh)";
    zt::test::TestEnv env;
    for (const auto& [w, h] : { std::pair{ 8, 4 }, std::pair{ 5, 3 }, std::pair{ 7, 6 }, std::pair{ 30, 2 } }) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const fs::path avi = env.root() / ("clip" + std::to_string(w) + ".avi");
        AviWriter writer;
        ASSERT_TRUE(writer.open(avi.string(), w, h, 30));
        for (int f = 0; f < 4; ++f)
            ASSERT_EQ(writer.writeFrame(frame(w, h, f).data()), AviWriter::Result::Written);
        ASSERT_TRUE(writer.close());

        EXPECT_EQ(probe(avi), "codec_name=rawvideo\nwidth=" + std::to_string(w) + "\nheight=" + std::to_string(h)
                + "\nr_frame_rate=30/1\nnb_read_frames=4\n");
        const std::string rgb = run("ffmpeg -v error -i '" + avi.string() + "' -f rawvideo -pix_fmt rgb24 -");
        ASSERT_EQ(rgb.size(), static_cast<std::size_t>(4 * w * h * 3));
        int wrong = 0;
        for (int f = 0; f < 4; ++f)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const auto* p = reinterpret_cast<const std::uint8_t*>(rgb.data()) + ((f * h + y) * w + x) * 3;
                    wrong += p[0] != f * 40 || p[1] != y * 16 || p[2] != x * 8;
                }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(AviWriterCheck, RecordingAtTheSizeLimitEndsWithAValidFile)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffprobe and ffmpeg are not installed (scripts/deps.sh)";
    zt::test::TestEnv env;
    const fs::path avi = env.root() / "full.avi";
    // Room for the headers, three frames of 48 bytes and their index entries, not a fourth.
    AviWriter writer;
    ASSERT_TRUE(writer.open(avi.string(), 4, 4, 30, 224 + 3 * (8 + 48) + 8 + 3 * 16 + 20));
    for (int f = 0; f < 3; ++f)
        ASSERT_EQ(writer.writeFrame(frame(4, 4, f).data()), AviWriter::Result::Written);
    EXPECT_EQ(writer.writeFrame(frame(4, 4, 3).data()), AviWriter::Result::Full);
    ASSERT_TRUE(writer.close());
    EXPECT_NE(probe(avi).find("nb_read_frames=3\n"), std::string::npos);
    EXPECT_LE(fs::file_size(avi), 224u + 3 * (8 + 48) + 8 + 3 * 16 + 20);

    AviWriter none;
    EXPECT_FALSE(none.open((env.root() / "no/folder.avi").string(), 4, 4, 30));
    EXPECT_FALSE(none.error().empty());
    if (fs::exists("/dev/full")) {
        AviWriter full;
        EXPECT_FALSE(full.open("/dev/full", 4, 4, 30) && full.writeFrame(frame(4, 4, 0).data()) == AviWriter::Result::Written
            && full.close());
    }
}

// A disk that fills up in the middle of a frame: the cut frame is taken off again, and the index of
// the frames before it still fits where the cut one began.
TEST(AviWriterCheck, RecordingThatMeetsAFullDiskEndsWithAValidFile)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffprobe and ffmpeg are not installed (scripts/deps.sh)";
    zt::test::TestEnv env;
    const fs::path avi = env.root() / "full.avi";
    const std::uint64_t whole = 224 + 3 * (8 + 192); // headers and three 8 x 8 frames
    AviWriter writer;
    {
        zt::test::FileSizeLimit full(whole + 100);
        ASSERT_TRUE(writer.open(avi.string(), 8, 8, 30));
        for (int f = 0; f < 3; ++f)
            ASSERT_EQ(writer.writeFrame(frame(8, 8, f).data()), AviWriter::Result::Written);
        EXPECT_EQ(writer.writeFrame(frame(8, 8, 3).data()), AviWriter::Result::Failed);
        EXPECT_EQ(writer.error(), std::strerror(EFBIG));
        EXPECT_TRUE(writer.close());
    }
    EXPECT_EQ(fs::file_size(avi), whole + 8 + 3 * 16);
    EXPECT_EQ(probe(avi), "codec_name=rawvideo\nwidth=8\nheight=8\nr_frame_rate=30/1\nnb_read_frames=3\n");
}

} // namespace
} // namespace lumera
