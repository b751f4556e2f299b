// Starting programs with an argument vector, the text editor, and modules.
#include "platform/core/process.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/test_env.h"
#include "tests/support/wait.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Starts real programs and judges them by the files they write, because startProgram itself only
// tells whether the start worked. waitForFile polls for up to 20 s until the text holds END, which
// each script writes last, so a half-written report is not taken as the result; on timeout it
// returns an empty string, which fails the comparison. The editor test steers its script through
// environment variables, and the module test loads shared objects in this process instead.
std::string waitForFile(const fs::path& path)
{
    for (const zt::test::Deadline limit(20s); !limit.passed();) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        if (text.str().find("END") != std::string::npos)
            return text.str();
        std::this_thread::sleep_for(5ms);
    }
    return {};
}

TEST(Process, ArgumentsReachTheProgramUnchangedWithoutAShell)
{
    zt::test::TestEnv env;
    const fs::path out = env.root() / "out.txt";
    const fs::path marker = env.root() / "injected";
    // Each argument is passed as it stands: shell syntax inside an argument does nothing.
    const std::string tricky = "a b; touch " + marker.string() + " $(id) `id` *";
    // After sh -c and the script, the next argument becomes $0, so the output path is $0, the
    // tricky text $1 and "two words" $2. printf repeats its format for each argument and gives one
    // line apiece; an argument split at its blanks would change those lines.
    ASSERT_TRUE(platform::startProgram(
        {"sh", "-c", "printf '%s\\n' \"$1\" \"$2\" END > \"$0\"", out.string(), tricky, "two words"}));
    EXPECT_EQ(waitForFile(out), tricky + "\ntwo words\nEND\n");
    // The marker would exist only if a shell had run the touch inside the argument.
    EXPECT_FALSE(fs::exists(marker));
}

TEST(Process, FailuresAreReported)
{
    zt::test::TestEnv env;
    EXPECT_FALSE(platform::startProgram({}));
    EXPECT_FALSE(platform::startProgram({""}));
    // A program that cannot be found must make the call itself return false, both for a bare name
    // and for a full path.
    EXPECT_FALSE(platform::startProgram({"zt-no-such-program-anywhere"}));
    EXPECT_FALSE(platform::startProgram({(env.root() / "missing").string()}));
}

TEST(Process, TheProgramInheritsNoDescriptorOfOursAndDefaultSignals)
{
    zt::test::TestEnv env;
    // Opened the way a plain fopen() does, without close-on-exec: the program (an editor that may
    // outlive us) must not hold on to it.
    const int held = ::open((env.root() / "held.txt").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(held, 0);
    // An ignored signal stays ignored across exec unless it is reset.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGUSR1, &ignore, &before), 0);

    // Within the inner script $$ is that shell's own process id, so it looks for the descriptor
    // number in its own /proc entry and then sends SIGUSR1 to itself.
    const fs::path out = env.root() / "out.txt";
    const std::string script = "if [ -e /proc/$$/fd/" + std::to_string(held) +
                               " ]; then echo held; else echo closed; fi; kill -USR1 $$; echo survived";
    // An outer shell reports how the one that checks ended (128 + SIGUSR1: killed by it).
    const bool started = platform::startProgram(
        {"sh", "-c", "{ sh -c \"$1\"; echo status $?; echo END; } > \"$0\"", out.string(), script});
    ::sigaction(SIGUSR1, &before, nullptr);
    ::close(held);
    // Checked only after the signal action and the descriptor are put back, since a failing ASSERT
    // leaves the test at once.
    ASSERT_TRUE(started);
    // SIGUSR1 is 10 on common Linux platforms, hence 128 + 10 = 138. Had the signal stayed
    // ignored, the report would show "survived" and status 0.
    EXPECT_EQ(waitForFile(out), "closed\nstatus 138\nEND\n");
}

TEST(Process, TextEditorFollowsVisualThenEditor)
{
    zt::test::TestEnv env;
    const fs::path script = env.root() / "editor.sh";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s\\n' \"$1\" \"$2\" > \"$ZT_EDITOR_OUT\"\necho END >> \"$ZT_EDITOR_OUT\"\n";
    fs::permissions(script, fs::perms::owner_all);
    const fs::path report = env.root() / "dump result.txt";

    ::unsetenv("VISUAL");
    ::setenv("EDITOR", (script.string() + " --flag").c_str(), 1);
    ::setenv("ZT_EDITOR_OUT", (env.root() / "first.out").c_str(), 1);
    // EDITOR is split into the program and its --flag, while the blank in "dump result.txt" must
    // not split the path: the script sees exactly --flag as $1 and the whole path as $2.
    ASSERT_TRUE(platform::openInTextEditor(report));
    EXPECT_EQ(waitForFile(env.root() / "first.out"), "--flag|" + report.string() + "\nEND\n");

    const fs::path other = env.root() / "second.txt";
    ::setenv("VISUAL", script.c_str(), 1);
    ::setenv("EDITOR", "zt-no-such-editor", 1);
    ::setenv("ZT_EDITOR_OUT", (env.root() / "second.out").c_str(), 1);
    // EDITOR now names a missing program, so success shows that VISUAL was used. It carries no
    // flag, so the path is $1 and the empty $2 leaves the bar at the end of the line.
    ASSERT_TRUE(platform::openInTextEditor(other));
    EXPECT_EQ(waitForFile(env.root() / "second.out"), other.string() + "|\nEND\n");
    ::unsetenv("VISUAL");
    ::unsetenv("EDITOR");
}

TEST(Process, ModulesLoadAndResolveSymbols)
{
    auto module = platform::Module::load("libm.so.6");
    ASSERT_TRUE(module);
    auto cosine = module->function<double (*)(double)>("cos");
    ASSERT_TRUE(cosine);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(module->symbol("zt_no_such_symbol"), nullptr);
    // The error text must name the symbol that was not found, so that a message to the user can
    // say what is missing.
    EXPECT_NE(platform::lastModuleError().find("zt_no_such_symbol"), std::string::npos);
    EXPECT_EQ(module->symbol(nullptr), nullptr);

    zt::test::TestEnv env;
    const fs::path notElf = env.root() / "broken.rbpi";
    // This file exists but is no ELF object, which is a different failure from the missing file
    // below; both must give an empty result.
    std::ofstream(notElf) << "not a shared object";
    EXPECT_FALSE(platform::Module::load(notElf));
    EXPECT_FALSE(platform::lastModuleError().empty());
    EXPECT_FALSE(platform::Module::load(env.root() / "missing.so"));
}

}  // namespace
