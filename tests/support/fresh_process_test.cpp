// Checks run in a fresh start of the test program.
#include "tests/support/fresh_process.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/test_env.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kReport = "ZT_FRESH_PROCESS_REPORT";

// The new start runs this test again from its top, with the variables the first start set: so it
// learns where to report from the first start, and reports the folder of the TestEnv it made itself.
TEST(InFreshProcess, LeavesNothingOfTheTestEnvItMade)
{
    const char* fromFirstStart = std::getenv(kReport);
    const zt::test::TestEnv env;
    const fs::path report = fromFirstStart ? fs::path(fromFirstStart) : env.root() / "report";
    ::setenv(kReport, report.c_str(), 1);
    zt::test::inFreshProcess([&] { std::ofstream(report) << env.root().string(); });
    ::unsetenv(kReport);

    std::ifstream in(report);
    const std::string otherRoot{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(otherRoot.empty()) << "the new start did not report";
    EXPECT_NE(otherRoot, env.root().string());
    EXPECT_FALSE(fs::exists(otherRoot)) << "the new start's test folder is left behind";
}

}  // namespace
