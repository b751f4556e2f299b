// The shipped sample database: in step with its generator, and readable.
#include "tests/tessel/sample_reg_db.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "tessel/regcontrol/reg_db_file.h"
#include "tessel/regcontrol/reg_db_loader.h"
#include "tessel/regcontrol/reg_db_tables.h"
#include "tessel/regcontrol/sensor_id_script.h"
#include "tests/support/test_env.h"
#include "tests/tessel/reg_db_fixture.h"

namespace {
namespace fs = std::filesystem;

// Checks the committed sample database from two sides: its bytes must equal what the generator
// encodes now, and the loader must read it back with the expected header, mode chapters and
// function registers. Both tests take the file from the source tree, so a change to the generator
// also needs the file written again.
fs::path shippedSample()
{
    return fs::path(ZT_SOURCE_DIR) / "data/ZTDB" / zt::test::kSampleRegDBName;
}

TEST(SampleRegDB, ShippedFileMatchesItsGenerator)
{
    std::ifstream in(shippedSample(), std::ios::binary);
    ASSERT_TRUE(in) << shippedSample();
    // Stream buffer iterators take raw bytes; formatted reading would skip those that look like
    // white space.
    const std::vector<std::uint8_t> shipped{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(shipped == tessel::EncodeRegDB(zt::test::sampleRegDB()))
        << "regenerate with make_sample_reg_db data/ZTDB";
}

TEST(SampleRegDB, LoadsWithModeChaptersAndFunctions)
{
    zt::test::TestEnv env;
    ASSERT_EQ(tessel::GetRegDBType(shippedSample()), 3);
    tessel::RegDBLoader loader;
    ASSERT_EQ(loader.LoadRegDB(shippedSample(), 3, env.root() / "TempDB.ztx"), 1) << loader.lastError();
    EXPECT_EQ(loader.data().header.name(), "SimSensor");
    EXPECT_EQ(loader.data().header.groups[1].reg, 0x300A);
    ASSERT_EQ(tessel::WriteNavroFromDB(loader, env.root() / "Navro.set"), 1);
    const std::string navro = zt::test::readText(env.root() / "Navro.set");
    // A search from position 0 backwards can only match at the very start, so the VGA chapter must
    // come first.
    EXPECT_EQ(navro.rfind("@@ VGA 640x480 YUV422\n", 0), 0u);
    std::array<int, 1024> rows{};
    const int outputSize = tessel::FindFunctionIndex(3);
    // Stops the test before a negative index could be used as a subscript.
    ASSERT_GE(outputSize, 0);
    EXPECT_EQ(loader.data().functions[outputSize].name, "Output Size");
    EXPECT_EQ(tessel::ListFunctionRegisters(rows, 2), 6) << "Output: size and format registers";
    EXPECT_EQ(tessel::ListFunctionRegisters(rows, tessel::kRegDBAllRegistersId), 13);
}

}  // namespace
