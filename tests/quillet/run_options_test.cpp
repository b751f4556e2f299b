// Run-option record: frame size and format lookups, id replacement and the stored text form.
#include "quillet/run_options.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

TEST(RunOptionRecord, FrameSizeAndFormatFromTablesOrTypedValues)
{
    struct Case {
        int useTyped, width, height, resolution, format;
        int expectWidth, expectHeight;
        const char* name;
        int code;
    };
    // Resolution index 3 gives 2592 x 1944 until typed sizes are switched on, and then 800 x 600
    // wins. Indices outside the tables, -1 as well as 15 and 9, fall back to 640 x 640 and YUV.
    // The format code is not the index throughout: index 8 gives 16.
    for (const Case& c : {Case{0, 0, 0, 3, 0, 2592, 1944, "YUV", 0}, Case{1, 800, 600, 3, 8, 800, 600, "PlugIn Mode", 16},
                          Case{0, 0, 0, 14, 6, 88, 72, "Jpeg", 6}, Case{0, 0, 0, -1, -1, 640, 640, "YUV", 0},
                          Case{0, 0, 0, 15, 9, 640, 640, "YUV", 0}, Case{0, 0, 0, 8, 7, 1280, 720, "Jpeg Thumb", 7}}) {
        RunOptionRecord r;
        r.words[RunOptionRecord::UseTypedSize] = c.useTyped;
        r.words[RunOptionRecord::Width] = c.width;
        r.words[RunOptionRecord::Height] = c.height;
        r.words[RunOptionRecord::ResolutionIndex] = c.resolution;
        r.words[RunOptionRecord::FormatIndex] = c.format;
        EXPECT_EQ(r.GetRunWidth(), c.expectWidth);
        EXPECT_EQ(r.GetRunHeight(), c.expectHeight);
        EXPECT_EQ(r.GetRunFormatName(), c.name);
        EXPECT_EQ(r.GetRunFormatCode(), c.code);
    }
}

TEST(RunOptionRecord, FirstMatchingReplacementWinsAndIsNotReapplied)
{
    RunOptionRecord r;
    // From word 6 on the record holds three groups of on, from and to. 0x42 becomes 0x60 by the
    // first group and stops there, although the third group maps 0x60 to 0x80. The second group,
    // also for 0x42, takes effect once the first is off.
    r.words = {0, 0, 0, 0, 0, 0, 1, 0x42, 0x60, 1, 0x42, 0x70, 1, 0x60, 0x80};
    EXPECT_EQ(r.MapDeviceId(0x42), 0x60);
    EXPECT_EQ(r.MapDeviceId(0x60), 0x80);
    EXPECT_EQ(r.MapDeviceId(0x44), 0x44);
    r.words[RunOptionRecord::Replace1On] = 0;
    EXPECT_EQ(r.MapDeviceId(0x42), 0x70);
}

TEST(RunOptionRecord, TextFormRoundTripsAndFillsDefaults)
{
    RunOptionRecord r;
    r.ParseRunOptions("NULL", "NULL", "/work");
    EXPECT_EQ(r.words, RunOptionRecord::Defaults());
    EXPECT_EQ(r.outputFile, "/work/tmp.txt");
    // Words 1 to 14 are written first and word 0 last, so the final 1 is the footer word.
    EXPECT_EQ(r.FormatRunOptions(), "0 640 480 3 0 0 0 0 0 0 0 0 0 0 1");

    r.words = {1, 1, 800, 600, 2, 8, 1, 66, 96, 1, 3, 4, 0, 5, -6};
    const std::string text = r.FormatRunOptions();
    RunOptionRecord back;
    back.ParseRunOptions(text, "out.txt", "/work");
    EXPECT_EQ(back.words, r.words);
    EXPECT_EQ(back.outputFile, "out.txt");

    // Fourteen integers: words 1..14, word 0 keeps its default; a nonzero word 0 reads as 1.
    back.ParseRunOptions("1 2 3 4 5 6 7 8 9 10 11 12 13 14", "x", "/w");
    EXPECT_EQ(back.words[RunOptionRecord::Footer], 1);
    EXPECT_EQ(back.words[14], 14);
    back.ParseRunOptions("0 0 0 0 0 0 0 0 0 0 0 0 0 0 7 99 junk", "x", "/w");
    EXPECT_EQ(back.words[RunOptionRecord::Footer], 1);
    // The number too large for an int leaves its word at the default 640, not at the 0 of the
    // previous parse, and the word after it is still read.
    back.ParseRunOptions("1 99999999999 3", "x", "/w");
    EXPECT_EQ(back.words[2], 640);
    EXPECT_EQ(back.words[3], 3);
}

}  // namespace
}  // namespace quillet
