// The handset simulator's menus and screen without a window: files handed over, the keys on a
// function file with a sub-level, chapter sends reaching the simulated sensor, and the screen layers.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "lumera/analysis/frame_snapshot.h"
#include "lumera/analysis/handset_menu.h"
#include "lumera/analysis/handset_screen.h"
#include "outside/rbuscore/sim_sensor.h"
#include "plinth/plinth.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"

namespace lumera {
namespace {

namespace fs = std::filesystem;

// Top level: "Exposure" (leaf), "Pattern" with two sub-functions (the second the default), "Gain"
// (the default of the top level). Each chapter writes a register of the simulated sensor.
constexpr const char* kPhoneFile = "@@ Exposure 0 1\n"
                                   "42 3501 40\n"
                                   "@@ Pattern 0 2\n"
                                   "42 3501 41\n"
                                   "@@ Bars 2 3\n"
                                   "42 5000 1\n"
                                   "@@@ Flat 2 4\n"
                                   "42 5000 3\n"
                                   "@@@ Gain 0 5\n"
                                   "42 350A 20\n";

class HandsetMenuTest : public ::testing::Test {
protected:
    std::string file(const std::string& name, const std::string& text = kPhoneFile)
    {
        const fs::path path = env.root() / name;
        std::ofstream(path) << text;
        return path.string();
    }
    static std::vector<std::string> names(const HandsetMenu& m)
    {
        std::vector<std::string> out;
        for (const RegFuncItem& item : m.menu())
            out.push_back(item.name);
        return out;
    }
    static int sensor(int reg) { return ReadRBUS(outside::SimSensor::SensorId, reg); }

    zt::test::TestEnv env;
    zt::test::MessageBoxRecorder boxes;
    HandsetMenu menu;
};

TEST_F(HandsetMenuTest, AFileOpensOnItsDefaultTopLevelItem)
{
    menu.AddRegisterFile(file("phone.txt"), "Phone");
    EXPECT_EQ(menu.fileCount(), 1);
    EXPECT_EQ(menu.functions().size(), 5u);
    EXPECT_EQ(names(menu), (std::vector<std::string>{ "Exposure", "Pattern", "Gain" }));
    EXPECT_EQ(menu.selection(), 2);
    EXPECT_EQ(menu.countdown(), 20);
    // No menu for a file that is not there; nothing is reported.
    menu.AddRegisterFile((env.root() / "gone.txt").string(), "Gone");
    EXPECT_EQ(menu.menuCount(), 0);
    EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(HandsetMenuTest, FilesSentTwiceAndTheThirtyThird)
{
    const std::string first = file("a.txt");
    menu.AddRegisterFile(first, "A");
    menu.AddRegisterFile(file("b.txt"), "B");
    menu.AddRegisterFile(first, "A again");
    EXPECT_EQ(menu.fileCount(), 2);
    EXPECT_EQ(menu.currentFile(), 0);
    EXPECT_EQ(menu.title(0), "A");
    for (int i = 2; i < 33; ++i) {
        const std::string number = std::to_string(i);
        menu.AddRegisterFile(file("f" + number + ".txt"), "F" + number);
    }
    EXPECT_EQ(menu.fileCount(), 32);
    EXPECT_EQ(menu.currentFile(), 31);
    EXPECT_EQ(menu.title(31), "F32");
    EXPECT_EQ(menu.title(30), "F30");
}

TEST_F(HandsetMenuTest, KeysStopAtTheEnds)
{
    menu.AddRegisterFile(file("a.txt"), "A");
    menu.down();
    EXPECT_EQ(menu.selection(), 2);
    menu.up();
    menu.up();
    menu.up();
    EXPECT_EQ(menu.selection(), -1);
    menu.up();
    EXPECT_EQ(menu.selection(), -1);

    menu.AddRegisterFile(file("b.txt"), "B");
    ASSERT_EQ(menu.currentFile(), 1);
    menu.left(); // the next file: there is none
    EXPECT_EQ(menu.currentFile(), 1);
    menu.right();
    EXPECT_EQ(menu.currentFile(), 0);
    menu.right();
    EXPECT_EQ(menu.currentFile(), 0);
    // Each file keeps its line; loading selects the default again.
    EXPECT_EQ(menu.selection(), 2);

    HandsetMenu empty;
    empty.left();
    empty.right();
    empty.down();
    empty.center();
    EXPECT_EQ(empty.currentFile(), 0);
}

TEST_F(HandsetMenuTest, CenterSendsChaptersAndWalksTheLevels)
{
    menu.AddRegisterFile(file("phone.txt"), "Phone");
    // A leaf: its chapter reaches the sensor; level and selection stay.
    menu.up();
    menu.up();
    ASSERT_EQ(menu.selection(), 0);
    menu.center();
    EXPECT_EQ(sensor(0x3501), 0x40);
    EXPECT_EQ(names(menu), (std::vector<std::string>{ "Exposure", "Pattern", "Gain" }));
    EXPECT_EQ(menu.selection(), 0);
    // An item with sub-functions: its chapter, then its level on its default.
    menu.down();
    menu.center();
    EXPECT_EQ(sensor(0x3501), 0x41);
    EXPECT_EQ(names(menu), (std::vector<std::string>{ "Bars", "Flat" }));
    EXPECT_EQ(menu.selection(), 1);
    menu.center();
    EXPECT_EQ(sensor(0x5000), 3);
    menu.up();
    menu.center();
    EXPECT_EQ(sensor(0x5000), 1);
    // ".." goes back up; the selection stays on "..".
    menu.up();
    menu.center();
    EXPECT_EQ(names(menu), (std::vector<std::string>{ "Exposure", "Pattern", "Gain" }));
    EXPECT_EQ(menu.selection(), -1);
    EXPECT_EQ(menu.countdown(), 20);
}

TEST(HandsetScreen, AFrameIsStretchedOverTheWholeScreen)
{
    zt::test::qtApp();
    FrameSnapshot frame = FrameSnapshot::blank(640, 480);
    frame.fill(10, 200, 30);
    for (int x = 0; x < 640; ++x)
        frame.setPixel(x, 479, 250, 0, 0); // top image line
    const QImage screen = HandsetScreen::frameOnly(frame, 288, 352);
    ASSERT_EQ(screen.size(), QSize(288, 352));
    int blank = 0;
    for (int y = 0; y < 352; ++y)
        for (int x = 0; x < 288; ++x)
            blank += screen.pixel(x, y) == HandsetScreen::rgbOf(HandsetScreen::kBlank);
    EXPECT_EQ(blank, 0);
    EXPECT_EQ(screen.pixel(100, 0), qRgb(250, 0, 0));
    EXPECT_EQ(screen.pixel(100, 351), qRgb(10, 200, 30));
    // A smaller drawn size is centred on the blank screen.
    const QImage small = HandsetScreen::frameOnly(frame, 100, 50);
    EXPECT_EQ(small.pixel(0, 0), HandsetScreen::rgbOf(HandsetScreen::kBlank));
    EXPECT_EQ(small.pixel(144, 176), qRgb(10, 200, 30));
}

TEST(HandsetScreen, MenuLayersOverTheFrame)
{
    zt::test::qtApp();
    FrameSnapshot frame = FrameSnapshot::blank(64, 64);
    frame.fill(40, 100, 160);
    HandsetScreen::Menu menu{ "Phone", { "Exposure", "Pattern", "Gain" }, 1 };
    const QImage text = HandsetScreen::textLayer(menu, 288);
    const QImage screen = HandsetScreen::withMenu(frame, menu, 288, 352);
    const auto count = [](const QImage& image, int top, int bottom, QRgb colour) {
        int n = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = 0; x < image.width(); ++x)
                n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
        return n;
    };
    const QRgb yellow = HandsetScreen::rgbOf(HandsetScreen::kHighlight);
    // The title's letters are yellow; the rest of the band is the frame in grey (green / 2).
    EXPECT_GT(count(screen, 0, 25, yellow), 10);
    EXPECT_EQ(count(screen, 0, 25, yellow), count(text, 0, 25, HandsetScreen::rgbOf(HandsetScreen::kTitleText)));
    EXPECT_EQ(screen.pixel(287, 10), qRgb(50, 50, 50));
    EXPECT_EQ(count(screen, 26, 27, HandsetScreen::rgbOf(HandsetScreen::kSelectedBack)), 2 * 288);
    // Text of the other lines in light blue; the selected line's background as the frame's negative.
    EXPECT_GT(count(screen, 28, 6 * 18, HandsetScreen::rgbOf(HandsetScreen::kOtherText)), 10);
    EXPECT_GT(count(screen, 4 * 18, 5 * 18, qRgb(215, 155, 95)), 10);
    // Outside the menu band and its columns: the frame.
    EXPECT_EQ(screen.pixel(10, 200), qRgb(40, 100, 160));
    EXPECT_EQ(screen.pixel(285, 60), qRgb(40, 100, 160));
}

} // namespace
} // namespace lumera
