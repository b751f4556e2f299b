// The anti-shake frame file: records, trailer values, the two rules, bounds and the hand-over file.
#include "pictal/model/anti_shake_frames.h"

#include <filesystem>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "tests/support/message_box_recorder.h"
#include "tests/support/test_env.h"

namespace {

using pictal::AntiShakeFrames;

// Builds frame files byte by byte and checks how AntiShakeFrames picks and loads records from
// them. put32 and record make the bytes, writeFrames puts them where the fixture's AntiShakeFrames
// looks, and the readers then run on that file. The two choosers return a zero-based record index,
// or -1 when there is no file, and loadRecord gives an empty result for a record it refuses.
// Message boxes go to a recorder, so their texts can be compared.
void put32(std::string& out, std::uint32_t v)
{
    // Lowest byte first: 0x12345678 becomes 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

// A record: header with the frame count, a JPEG body of `length` bytes ending in the end marker, a
// pad byte and trailer values A and B.
std::string record(std::uint32_t frames, std::uint32_t a, std::uint32_t b = 0, std::size_t body = 16)
{
    std::string jpeg(body, '\x11');
    jpeg += "\xFF\xD9";
    jpeg.push_back('\0');
    put32(jpeg, a);
    put32(jpeg, b);
    std::string out;
    // Six words make a header of 24 bytes; the last is the length of what follows, pad and trailer
    // included. With the default body that is 16 + 2 + 1 + 8 = 27.
    for (std::uint32_t h : {0x10u, frames, 2u, 3u, 4u, std::uint32_t(jpeg.size())})
        put32(out, h);
    return out + jpeg;
}

class AntiShakeTest : public ::testing::Test {
protected:
    void writeFrames(const std::string& bytes) const
    {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a reader opens it.
        std::ofstream(frames.frameFilePath(), std::ios::binary) << bytes;
    }
    // Has to stay above frames, which takes its folder from env.root(), because members are built
    // in the order of declaration.
    zt::test::TestEnv env;
    zt::test::MessageBoxRecorder boxes;
    AntiShakeFrames frames{env.root().string()};
};

TEST_F(AntiShakeTest, LargestTrailerKeepsTheFirstOfEqualValues)
{
    writeFrames(record(4, 5) + record(4, 9) + record(4, 9) + record(4, 2));
    EXPECT_EQ(frames.chooseLargestTrailer(), 1);
    const auto r = frames.loadRecord(3);
    ASSERT_TRUE(r);
    EXPECT_EQ(pictal::TrailerValues(r->jpeg), (std::array<std::uint32_t, 2>{2, 0}));
    EXPECT_EQ(r->header[0], 0x10u);
}

TEST_F(AntiShakeTest, TheFirstRecordsFrameCountLimitsTheSearch)
{
    // The third record holds the largest value, 7, but the count of 2 ends the search before it.
    writeFrames(record(2, 1) + record(2, 3) + record(2, 7));
    EXPECT_EQ(frames.chooseLargestTrailer(), 1);
}

TEST_F(AntiShakeTest, LongestJpegKeepsTheFirstOfEqualLengths)
{
    writeFrames(record(3, 0, 0, 1000) + record(3, 0, 0, 3000) + record(3, 0, 0, 3000));
    EXPECT_EQ(frames.chooseLargestJpeg(), 1);
}

TEST_F(AntiShakeTest, TrailerWithoutAnEndMarkerIsReadFromTheStart)
{
    std::vector<std::uint8_t> jpeg(600, 0);
    // With no marker, A is taken from offset 1, after a single pad byte.
    jpeg[1] = 0x78, jpeg[2] = 0x56, jpeg[3] = 0x34, jpeg[4] = 0x12;
    EXPECT_EQ(pictal::FindJpegEnd(jpeg.data(), jpeg.size()), -600);
    EXPECT_EQ(pictal::TrailerValues(jpeg)[0], 0x12345678u);
    jpeg.back() = 0xFF;  // a marker byte at the very end is not read past
    EXPECT_EQ(pictal::FindJpegEnd(jpeg.data(), jpeg.size()), -600);
    EXPECT_EQ(pictal::TrailerValues({0xFF, 0xD9, 0, 1, 0, 0, 0}), (std::array<std::uint32_t, 2>{1, 0}))
        << "B is 0 when the record ends before it";
}

TEST_F(AntiShakeTest, BadFilesAreRefusedWithBounds)
{
    std::string cut = record(1, 5);
    cut.pop_back();
    writeFrames(cut);
    EXPECT_FALSE(frames.loadRecord(0));
    EXPECT_FALSE(frames.loadRecord(-1));

    std::string huge;
    // In 32 bits 24 + 0xFFFFFFF0 wraps to 8, so a bounds check on such a sum would let this length
    // through.
    for (std::uint32_t h : {0u, 1u, 0u, 0u, 0u, 0xFFFFFFF0u})
        put32(huge, h);
    writeFrames(record(2, 5) + huge);
    EXPECT_FALSE(frames.loadRecord(1)) << "a length beyond the frame buffer";
    EXPECT_TRUE(frames.loadRecord(0));
    EXPECT_FALSE(frames.loadRecord(5));
    EXPECT_TRUE(boxes.texts().empty()) << "a readable file is read without a word";
}

// Each reader reports a missing file and a JPEG cut short in its own way.
TEST_F(AntiShakeTest, EachReaderReportsBadFilesItsOwnWay)
{
    std::string huge;
    for (std::uint32_t h : {0u, 3u, 0u, 0u, 0u, 0xFFFFFFF0u})
        put32(huge, h);
    std::string cut = record(3, 0, 0, 4000);
    cut.resize(cut.size() - 10);
    struct Case {
        const char* name;
        std::optional<std::string> file;  // nullopt: no frame file
        int largestJpeg, largestTrailer;
        std::vector<std::string> jpegBoxes, trailerBoxes, loadBoxes;
    };
    // A bad record ends the search, and the best one found before it stands. In the last row the
    // trailers are both 0, so the first record wins by trailer, while the second wins by length
    // with 2011 bytes against 1011.
    const Case cases[] = {
        {"missing", std::nullopt, -1, -1, {"WrongFILE"}, {}, {"file open error"}},
        {"short JPEG", record(3, 7, 0, 1000) + record(3, 9, 0, 2000) + cut, 1, 1, {"bb"}, {}, {}},
        {"longer than the buffer", record(3, 9, 0, 1000) + huge, 0, 0, {"bb"}, {}, {}},
        {"short header", record(3, 0, 0, 1000) + record(3, 0, 0, 2000) + "\x01\x02", 1, 0, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(frames.frameFilePath());
        if (c.file)
            writeFrames(*c.file);
        boxes.clear();
        EXPECT_EQ(frames.chooseLargestJpeg(), c.largestJpeg);
        EXPECT_EQ(boxes.texts(), c.jpegBoxes);
        boxes.clear();
        EXPECT_EQ(frames.chooseLargestTrailer(), c.largestTrailer);
        EXPECT_EQ(boxes.texts(), c.trailerBoxes);
        boxes.clear();
        frames.loadRecord(0);
        EXPECT_EQ(boxes.texts(), c.loadBoxes);
    }
}

TEST_F(AntiShakeTest, HandoverFileHoldsTheFramePathTwice)
{
    ASSERT_EQ(frames.writeHandover(), 0);
    std::ifstream in(frames.handoverFilePath(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const std::string path = frames.frameFilePath();
    // The length in front of the path is a single byte, so the comparison below needs a short
    // path.
    ASSERT_LT(path.size(), 255u);
    EXPECT_EQ(bytes, char(path.size()) + path + char(path.size()) + path);
}

TEST(AntiShakeFrameCount, RequestsCarryZeroToTwenty)
{
    EXPECT_EQ(AntiShakeFrames::clampFrameCount(35), 20);
    EXPECT_EQ(AntiShakeFrames::clampFrameCount(-3), 0);
    EXPECT_EQ(AntiShakeFrames::clampFrameCount(8), 8);
}

}  // namespace
