// The colour matrix preset lists and their archive.
#include "pictal/model/matrix_presets.h"

#include <bit>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "tests/pictal/model/sensor_fixture.h"

namespace {

using pictal::MatrixPresets;

class PresetTest : public zt::test::SensorTest {};

// The lists hold different entry types, doubles in one and integers in another, hence the auto
// parameter. The order is kept, so a comparison checks the positions as well as the names.
std::vector<std::string> names(const auto& list)
{
    std::vector<std::string> out;
    for (const auto& entry : list)
        out.push_back(entry.name);
    return out;
}

TEST_F(PresetTest, AMissingArchiveGivesTheFixedEntries)
{
    MatrixPresets p(path(MatrixPresets::kFileName));
    EXPECT_TRUE(p.load());
    EXPECT_EQ(names(p.correction), (std::vector<std::string>{"ZT Recommended", "Base Matrix"}));
    EXPECT_EQ(names(p.rgbToYuv), (std::vector<std::string>{"ZTT RGB to YUV", "Base Matrix"}));
    EXPECT_EQ(names(p.final), (std::vector<std::string>{"Original Sensor Value"}));
    for (int r = 0; r < 3; ++r) {
        const auto& m = p.correction[0].values;
        // The stored coefficients are rounded decimals, so each row adds up to 1 only within a
        // tolerance. The first row starts with 1.780214 and -0.96883, which leaves about 0.188616
        // for its third value.
        EXPECT_NEAR(m[3 * r] + m[3 * r + 1] + m[3 * r + 2], 1.0, 1e-5);
    }
    EXPECT_EQ(p.rgbToYuv[1].values, pictal::kIdentity3);
}

TEST_F(PresetTest, ArchiveBytes)
{
    MatrixPresets p;
    // The negative second value shows that the integers are archived with their sign.
    p.setOriginal({1, -2, 3, 4, 5, 6, 7, 8, 9});
    const std::vector<std::uint8_t> bytes = p.archive();
    // counts, 12 x 9 doubles, 12 names, count, 2 x 9 doubles, 12 names, count, 12 x 9 ints, 12 names.
    ASSERT_EQ(bytes.size(), 4u + 864 + 37 + 4 + 144 + 37 + 4 + 432 + 33);
    EXPECT_EQ(bytes[0], 2);
    double first = 0;
    // The double begins at byte 4, right after the count, where it is not aligned, so it is copied
    // out and not read through a pointer cast.
    std::memcpy(&first, &bytes[4], 8);
    EXPECT_DOUBLE_EQ(first, 1.780214);
    EXPECT_EQ(bytes[4 + 864], 14) << "one-byte length of \"ZT Recommended\"";
    // The text starts one byte after its length at 868 and runs for 14 bytes, from 869 to 883.
    EXPECT_EQ(std::string(bytes.begin() + 869, bytes.begin() + 883), "ZT Recommended");
    const std::size_t finals = 4 + 864 + 37 + 4 + 144 + 37;
    EXPECT_EQ(bytes[finals], 1);
    std::int32_t second = 0;
    // 8 bytes on from the final list's count: 4 for the count itself and 4 for the first integer.
    std::memcpy(&second, &bytes[finals + 8], 4);
    EXPECT_EQ(second, -2);
}

TEST_F(PresetTest, StoredEntriesSurviveARoundTripAndFixedOnesAreRewritten)
{
    MatrixPresets p(path(MatrixPresets::kFileName));
    p.insertFinal({1, 2, 3, 4, 5, 6, 7, 8, 9}, "older");
    // The name is the nine values in hex, each followed by a blank, with a minus sign and not
    // two's complement: 38 gives 26 and -76 gives -4c. The entry lands before "older", because a
    // new one goes in right after the fixed entry.
    p.insertFinal({38, 76, 14, -38, -76, 114, 90, -76, -14}, MatrixPresets::finalName({38, 76, 14, -38, -76, 114, 90, -76, -14}));
    p.insertCorrection({2, 0, 0, 0, 2, 0, 0, 0, 2}, "double");
    p.correction[0].values[0] = 99;  // fixed entries are never taken from the archive
    ASSERT_EQ(p.save(), 0);

    MatrixPresets again(path(MatrixPresets::kFileName));
    ASSERT_TRUE(again.load());
    EXPECT_EQ(names(again.final),
              (std::vector<std::string>{"Original Sensor Value", "26 4c e -26 -4c 72 5a -4c -e ", "older"}));
    EXPECT_EQ(again.final[2].values[8], 9);
    EXPECT_EQ(again.correction.size(), 3u);
    EXPECT_EQ(again.correction[2].values[4], 2.0);
    EXPECT_DOUBLE_EQ(again.correction[0].values[0], 1.780214);
}

TEST_F(PresetTest, TheThirteenthStoreDropsTheOldestUserEntry)
{
    MatrixPresets p;
    // Two fixed entries leave ten places for the user's. C0 to C10 are eleven, so C0 is dropped,
    // C10 stands first at index 2 and C1 last at index 11.
    for (int i = 0; i < 11; ++i)
        p.insertCorrection(pictal::kIdentity3, std::string("C").append(std::to_string(i)));
    ASSERT_EQ(p.correction.size(), 12u);
    EXPECT_EQ(p.correction[11].name, "C1") << "the eleventh store drops the first";
    EXPECT_EQ(p.correction[2].name, "C10");
    EXPECT_EQ(p.correction[0].name, "ZT Recommended");
}

TEST_F(PresetTest, ConfigurationOverridesEntryZeroAfterReading)
{
    pictal::ColourMatrixModel model(kSensor, writeFile("m.cfg", "20 1 2\n38 3 1\n"));
    ASSERT_EQ(model.readConfig(), 1);
    MatrixPresets p(path(MatrixPresets::kFileName));
    p.load(&model);
    EXPECT_DOUBLE_EQ(p.correction[0].values[0], 0.5);
    EXPECT_DOUBLE_EQ(p.rgbToYuv[0].values[8], 3.0);
    EXPECT_DOUBLE_EQ(p.correction[0].values[1], -0.96883);
}

// An archive with one word or double replaced.
std::string patched(std::vector<std::uint8_t> bytes, std::size_t at, const void* value, std::size_t size)
{
    // The bytes are the function's own copy, so patches do not add up from call to call. The range
    // from at to at + size must lie inside them.
    std::memcpy(&bytes[at], value, size);
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(PresetTest, BadArchivesAreRefusedAndCountsClamped)
{
    MatrixPresets stored;
    stored.insertCorrection(pictal::kIdentity3, "user");
    const std::vector<std::uint8_t> good = stored.archive();
    const std::string file = path(MatrixPresets::kFileName);

    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        // The offset is 4 bytes of count, two fixed matrices of 72 bytes each and one double,
        // which is the second value of the user's own matrix.
        writeFile(MatrixPresets::kFileName, patched(good, 4 + 2 * 72 + 8, &bad, 8));
        MatrixPresets p(file);
        EXPECT_FALSE(p.load());
        EXPECT_EQ(p.correction.size(), 2u) << "only the fixed entries";
    }

    writeFile(MatrixPresets::kFileName, std::string(good.begin(), good.end() - 1));
    MatrixPresets cut(file);
    EXPECT_FALSE(cut.load());
    // The final list comes last in the archive, and it too falls back to its fixed entry when only
    // the last byte is missing.
    EXPECT_EQ(cut.final.size(), 1u);

    // The true count is 3. Read as 2 it drops the user's entry; 99 becomes 12, which stays inside
    // the archive because twelve slots are written whatever the count is.
    const std::int32_t zero = 0, many = 99;
    writeFile(MatrixPresets::kFileName, patched(good, 0, &zero, 4));
    MatrixPresets low(file);
    EXPECT_TRUE(low.load());
    EXPECT_EQ(low.correction.size(), 2u) << "a count of 0 is read as 2";
    writeFile(MatrixPresets::kFileName, patched(good, 0, &many, 4));
    MatrixPresets high(file);
    EXPECT_TRUE(high.load());
    EXPECT_EQ(high.correction.size(), 12u);
}

// The title ends at the first dot of the file name, not the last, so "mat.old.txt" gives "mat".
// Dots in folder names do not count, and both kinds of slash separate folders.
TEST(PresetTitle, NamesComeFromTheFileTitle)
{
    EXPECT_EQ(pictal::PresetTitleFromPath("C:\\data\\mat.old.txt"), "mat");
    EXPECT_EQ(pictal::PresetTitleFromPath("/home/u/cap.d/mat.txt"), "mat");
    EXPECT_EQ(pictal::PresetTitleFromPath("plain"), "plain");
}

}  // namespace
