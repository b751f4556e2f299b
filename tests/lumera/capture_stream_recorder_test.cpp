// The stream recorder on a full disk: a recording ends on its last whole record, as the stream
// player reads it back; a frame's register log is never an earlier frame's; and the box of a
// package that does not fit says which package and why.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lumera/capture/stream_program.h"
#include "lumera/capture/stream_recorder.h"
#include "lumera/capture_engine.h"
#include "lumera/engine_globals.h"
#include "stream/sfx_package.h"
#include "stream/stream_playback.h"
#include "tests/support/file_bytes.h"
#include "tests/support/full_disk.h"
#include "tests/support/test_env.h"

// A namespace of its own: the test program is built as one unit with its neighbours.
namespace lumera::recorder_test {
namespace {

namespace fs = std::filesystem;
using Step = stream::StreamPlayback::Step;

std::string readText(const fs::path& path)
{
    const auto bytes = zt::test::readBytes(path);
    return { bytes.begin(), bytes.end() };
}

void writeText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Where each record of a stream file starts, and where the last one ends: headers walked from the
// file's start.
std::vector<std::uint64_t> recordBoundaries(const std::vector<std::uint8_t>& file)
{
    std::vector<std::uint64_t> at{ 0 };
    while (at.back() + 16 <= file.size()) {
        const std::uint64_t next = at.back() + 16 + zt::test::le32(file.data() + at.back() + 8);
        if (next > file.size())
            break;
        at.push_back(next);
    }
    return at;
}

// What the stream player makes of the file: one step per record, then the end.
std::vector<Step> play(const fs::path& path)
{
    stream::StreamPlayback player;
    std::vector<Step> steps;
    EXPECT_TRUE(player.begin(path.string()));
    while (player.playing())
        steps.push_back(player.next());
    return steps;
}

class StreamRecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = fs::current_path();
        // The player writes its register log file into the current folder.
        fs::current_path(env.root());
        engine = std::make_unique<CaptureEngine>();
        ASSERT_TRUE(engine->openSettings(0));
        ASSERT_TRUE(engine->allocateBuffers());
        engine->setFrameSize(8, 4);
        for (std::size_t i = 0; i < 8 * 4 * 3; ++i) {
            engine->buffers().display()[i] = static_cast<std::uint8_t>(i * 7);
            engine->buffers().processed()[i] = static_cast<std::uint8_t>(i * 5);
        }
        EngineGlobals& g = engineGlobals();
        g.toolFolder = (env.root() / "tool").string();
        g.registerFolder = (env.root() / "regs").string();
        fs::create_directories(g.toolFolder);
        fs::create_directories(g.registerFolder);
        writeText(fs::path(g.registerFolder) / "ReadReg.ztt", "43 350a 0 ff\n");
        writeText(fs::path(g.toolFolder) / "cap.cfg", "43 3500 0 ff\n43 3501 0 ff\n");
    }
    void TearDown() override
    {
        EngineGlobals& g = engineGlobals();
        g.toolFolder.clear();
        g.registerFolder.clear();
        engine.reset();
        fs::current_path(previous);
    }

    // Records up to `frames` frames of the kind into the file, as the capture context would, until
    // the recorder stops with an error; returns the error.
    std::string record(const fs::path& path, int type, bool registerLog, int frames)
    {
        const ViewerState s = engine->state();
        s.set(vs::kRecordType, type);
        s.set(vs::kRegisterLog, registerLog ? 1 : 0);
        s.set(vs::kRecordIndex, 0);
        s.set(vs::kRecordLimit, 65535);
        StreamRecorder recorder(*engine);
        EXPECT_TRUE(recorder.startStream(path.string()));
        for (int i = 0; i < frames && recorder.error().empty(); ++i)
            EXPECT_EQ(recorder.write(), 1);
        const std::string error = recorder.error();
        EXPECT_EQ(recorder.end(1000), StreamRecorder::EndResult::Closed);
        return error;
    }

    zt::test::TestEnv env;
    fs::path previous;
    std::unique_ptr<CaptureEngine> engine;
};

TEST_F(StreamRecorderTest, ARecordingThatMeetsAFullDiskEndsOnItsLastWholeRecord)
{
    struct Case {
        const char* what;
        int type;
        bool registerLog;
        int wholeRecords; // the records that fit before the one the disk cuts
        std::uint64_t cutInto; // bytes of the cut record that would fit
    };
    const Case cases[] = {
        { "BMP frame cut in its header", kRecordBmp, false, 2, 8 },
        { "BMP frame cut in its pixels", kRecordBmp, false, 2, 100 },
        { "JPEG frame cut", kRecordJpeg, false, 1, 40 },
        { "register log cut behind its frame", kRecordBmp, true, 3, 20 },
        { "frame cut behind a register log", kRecordJpeg, true, 2, 20 },
        { "register log of a recording without video", kRecordNoVideo, true, 2, 20 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same recording with room for it: where its records lie, and how the player reads it.
        const fs::path roomy = env.root() / "roomy.dat";
        ASSERT_EQ(record(roomy, c.type, c.registerLog, 4), "");
        const auto boundaries = recordBoundaries(zt::test::readBytes(roomy));
        ASSERT_EQ(boundaries.back(), fs::file_size(roomy));
        ASSERT_GT(boundaries.size(), static_cast<std::size_t>(c.wholeRecords + 1));
        const std::vector<Step> roomySteps = play(roomy);

        const fs::path full = env.root() / "full.dat";
        std::string error;
        {
            zt::test::FileSizeLimit limit(boundaries[c.wholeRecords] + c.cutInto);
            error = record(full, c.type, c.registerLog, 4);
        }
        EXPECT_EQ(error, std::strerror(EFBIG));
        EXPECT_EQ(fs::file_size(full), boundaries[c.wholeRecords]);
        std::vector<Step> expected(roomySteps.begin(), roomySteps.begin() + c.wholeRecords);
        expected.push_back(Step::End);
        EXPECT_EQ(play(full), expected);
        const auto fullBytes = zt::test::readBytes(full);
        const auto roomyBytes = zt::test::readBytes(roomy);
        EXPECT_TRUE(std::equal(fullBytes.begin(), fullBytes.end(), roomyBytes.begin())) << "the records kept changed";
    }
}

// The register log is read back into a result file that is saved whole: when it cannot be saved, the
// frame's log is empty, never the one an earlier frame left in that file.
TEST_F(StreamRecorderTest, ARegisterLogThatCannotBeSavedIsEmptyNeverAnEarlierOne)
{
    const fs::path tool = engineGlobals().toolFolder;
    std::string list;
    for (int reg = 0; reg < 0x20; ++reg) {
        char line[32];
        std::snprintf(line, sizeof line, "43 %x 0 ff\n", 0x3500 + reg);
        list += line;
    }
    writeText(tool / "cap.cfg", list);
    const std::vector<std::uint8_t> roomy = StreamRecorder::registerLog(1);
    const std::string dump(roomy.begin(), roomy.end());
    EXPECT_NE(dump.find("42 3500 "), std::string::npos) << dump;
    EXPECT_NE(dump.find("42 3519 "), std::string::npos) << dump;

    writeText(tool / "capdump.txt", "an earlier frame's log\n");
    const auto before = zt::test::folderEntries(tool);
    std::vector<std::uint8_t> log{ 'x' };
    {
        zt::test::FileSizeLimit full(dump.size() / 2);
        log = StreamRecorder::registerLog(1);
    }
    EXPECT_EQ(std::string(log.begin(), log.end()), "");
    EXPECT_EQ(readText(tool / "capdump.txt"), "an earlier frame's log\n");
    EXPECT_EQ(zt::test::folderEntries(tool), before);
}

TEST_F(StreamRecorderTest, APackageThatDoesNotFitSaysWhichAndWhyAndKeepsTheStream)
{
    const fs::path streamFile = env.root() / "ZTCap";
    ASSERT_EQ(record(streamFile, kRecordJpeg, false, 3), "");
    const auto recorded = zt::test::readBytes(streamFile);
    const fs::path package = env.root() / "ZTCap.exe";
    writeText(package, "an earlier package");
    const auto before = zt::test::folderEntries(env.root());

    stream::SfxPackage builder;
    ASSERT_EQ(builder.AddFile(streamFile.string()), 1);
    int code = 0;
    {
        // Room for the stream, not for the player program in front of it.
        zt::test::FileSizeLimit full(recorded.size() + 100);
        code = builder.BuildFromImage(StreamProgramImage(), package.string(), {}, nullptr);
    }
    EXPECT_EQ(code, stream::kSfxWriteFailed);
    EXPECT_EQ(PackageFailedText(builder, package.string()),
        "Unknown Error\nCannot save the file " + package.string() + ".\nFile too large.");
    EXPECT_EQ(readText(package), "an earlier package");
    EXPECT_EQ(zt::test::readBytes(streamFile), recorded);
    EXPECT_EQ(zt::test::folderEntries(env.root()), before);

    // A package refused for no reason of the system's keeps the bare text.
    EXPECT_EQ(builder.BuildFromImage(StreamProgramImage(), streamFile.string(), {}, nullptr), stream::kSfxWriteFailed);
    EXPECT_EQ(PackageFailedText(builder, streamFile.string()), "Unknown Error");
}

} // namespace
} // namespace lumera::recorder_test
