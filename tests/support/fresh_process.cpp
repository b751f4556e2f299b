// Running a test's checks in a process of their own.
#include "tests/support/fresh_process.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tests/support/test_env.h"

namespace zt::test {

namespace {

// The new process reports nothing through the test program's output: its failures go to its
// standard error, which the test shows when the process fails.
[[noreturn]] void runAndExit(const std::function<void()>& body)
{
    ::testing::TestPartResultArray results;
    {
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
        body();
    }
    bool failed = false;
    for (int i = 0; i < results.size(); ++i) {
        const ::testing::TestPartResult& result = results.GetTestPartResult(i);
        if (result.failed()) {
            failed = true;
            std::fprintf(stderr, "%s:%d: Failure\n%s\n", result.file_name() ? result.file_name() : "?",
                         result.line_number(), result.message());
        }
    }
    // The test's fixture is never torn down here.
    removeLiveTestEnvs();
    std::exit(failed ? 1 : 0);
}

}  // namespace

void inFreshProcess(const std::function<void()>& body)
{
    // The "threadsafe" style starts the program anew; the default one forks this process, with all
    // that earlier tests left in it.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runAndExit(body), ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace zt::test
