// The shipped function files for the simulated sensor: their table type, titles and chapters.
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "outside/rbuscore/sim_sensor.h"
#include "plinth/plinth.h"
#include "plinth/register_files.h"
#include "tessel/regcontrol/file_utils.h"
#include "tessel/regcontrol/reg_table_type.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/test_env.h"

namespace {
namespace fs = std::filesystem;
using namespace tessel;

// Holds the function files under data/functions against the parser and the simulated sensor.
// expectFunctionFile checks the table type, the default title and the titles of one file, then
// hands the number of titles to expectChaptersReachTheSensor, which walks the lines of each
// chapter. The last test goes further and sends chapters over the bus, then reads the registers
// back. Chapters are numbered from 1 in the order of their titles, so reordering a file changes
// what these numbers select.
const fs::path kFunctions = fs::path(ZT_SOURCE_DIR) / "data/functions";

// What one file should contain. The order of the titles counts, since the position of a title,
// from 1, is the number of its chapter.
struct FunctionFile {
    std::string name;
    RegTableType type;
    std::vector<std::string> titles;
    int defaultTitle;  // the last "@@@" title, 0 without one
};

// Every chapter has register lines, and each writes a register the simulated sensor has.
void expectChaptersReachTheSensor(const std::string& path, int chapters)
{
    using namespace outside::simreg;
    // Only these four registers are accepted; a chapter that writes another one fails even if the
    // sensor has it.
    const std::set<unsigned> registers = {kExposureHigh, kExposureLow, kGain, kPattern};
    for (int chapter = 1; chapter <= chapters; ++chapter) {
        std::vector<std::string> lines;
        GetRegListStringVer6a(path, chapter, &lines, 0);
        // Without this check an empty chapter would pass, because the loop below would have
        // nothing to look at.
        EXPECT_FALSE(lines.empty()) << path << " chapter " << chapter;
        for (const std::string& line : lines) {
            unsigned id = 0, reg = 0, value = 0;
            // Three converted fields are the device id, the register and the value, all
            // hexadecimal; anything after them is not checked. On failure the assertion leaves
            // only this helper, and the calling test goes on.
            ASSERT_EQ(std::sscanf(line.c_str(), "%x %x %x", &id, &reg, &value), 3) << line;
            EXPECT_EQ(id, unsigned(outside::SimSensor::SensorId)) << line;
            EXPECT_TRUE(registers.count(reg)) << line;
        }
    }
}

void expectFunctionFile(const fs::path& path, const FunctionFile& expected)
{
    // The helper serves several files, so each failure has to name the one it belongs to.
    SCOPED_TRACE(path.string());
    EXPECT_EQ(ChekRegTableType(path.string()), expected.type);
    int count = 0;
    // The first call passes no title array and only fetches the count, which then gives the size
    // of the array for the second call.
    EXPECT_EQ(GetZTFuncList(path.string(), nullptr, &count, 1), expected.defaultTitle);
    ASSERT_EQ(count, static_cast<int>(expected.titles.size()));
    // Has one entry more than there are titles; the resize after the call cuts it off again, so
    // exactly count titles are compared.
    std::vector<std::string> titles(count + 1);
    GetZTFuncList(path.string(), titles.data(), &count, 1);
    titles.resize(count);
    EXPECT_EQ(titles, expected.titles);
    expectChaptersReachTheSensor(path.string(), count);
}

TEST(SampleFunctionFiles, FunctionAndSliderTables)
{
    // The slider table's default 2 counts from 1 and means "x2"; 0 says that the file marks no
    // default.
    const FunctionFile files[] = {
        {"sim_functions.txt", kRegTableFunction,
         {"Chart", "Colour bars", "Grey ramp", "Flat grey", "Gain x1", "Gain x4", "Short exposure", "Long exposure"},
         0},
        {"sim_gain_slider.txt", kRegTableSlider, {"x1", "x2", "x3", "x4", "x6", "x8"}, 2},
    };
    for (const FunctionFile& file : files)
        expectFunctionFile(kFunctions / file.name, file);
}

TEST(SampleFunctionFiles, BarFolderHoldsOneFunctionTablePerBar)
{
    const FunctionFile bars[] = {
        {"exposure.cfg", kRegTableFunction, {"1/4", "1/2", "1", "2", "4"}, 0},
        {"gain.cfg", kRegTableFunction, {"x1", "x2", "x4", "x8"}, 0},
        {"pattern.cfg", kRegTableFunction, {"Chart", "Colour bars", "Grey ramp", "Flat grey"}, 0},
    };
    std::vector<std::string> found;
    EXPECT_EQ(FindFolderFilesToList((kFunctions / "bars").string(), "/*.cfg", &found), 3);
    // A set makes the order of the folder listing irrelevant. It would also hide a file listed
    // twice, which the count of 3 above rules out.
    std::set<std::string> names;
    for (const std::string& path : found)
        names.insert(fs::path(path).filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"exposure.cfg", "gain.cfg", "pattern.cfg"}));
    for (const FunctionFile& bar : bars)
        expectFunctionFile(kFunctions / "bars" / bar.name, bar);
}

TEST(SampleFunctionFiles, SentChaptersReachTheSimulatedSensor)
{
    zt::test::TestEnv env;
    zt::test::MessageBoxRecorder messages;
    InitRBUSDriverMaster(MasterInitCode);
    WriteDriver(0x13, 2);  // 16-bit register addresses, as the sample database selects
    messages.clear();      // no broker runs here, which the start-up reports
    using namespace outside::simreg;
    const std::string functions = (kFunctions / "sim_functions.txt").string();
    const int id = outside::SimSensor::SensorId;
    // Chapter 3 is the third title of the file, "Grey ramp", and writes pattern 2.
    SendRegFileVer4(functions, 3, 1);
    EXPECT_EQ(ReadRBUS(id, kPattern), 2) << "Grey ramp";
    SendRegFileVer4(functions, 8, 1);
    EXPECT_EQ(ReadRBUS(id, kExposureHigh), 4) << "Long exposure";
    EXPECT_EQ(ReadRBUS(id, kExposureLow), 0);
    // Chapter 5 of the slider is "x6". The gain register counts 16 per unit, so 6 * 16 = 96 =
    // 0x60.
    SendRegFileVer4((kFunctions / "sim_gain_slider.txt").string(), 5, 1);
    EXPECT_EQ(ReadRBUS(id, kGain), 0x60) << "x6";
    SendRegFileVer4a((kFunctions / "bars/exposure.cfg").string(), 1, 1);
    // The long exposure left 4 in the high byte, so reading 0 here shows that the chapter writes
    // both bytes and not just the low one.
    EXPECT_EQ(ReadRBUS(id, kExposureHigh), 0) << "1/4";
    EXPECT_EQ(ReadRBUS(id, kExposureLow), 0x40);
    // Sending must not raise a message, so each box recorded since the clear above becomes a
    // failure with its own text.
    for (const auto& box : messages.boxes())
        ADD_FAILURE() << "[" << box.caption << "] " << box.text;
}

}  // namespace
