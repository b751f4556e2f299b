// Named shared blocks: creation, sharing between views and between real processes.
#include "platform/core/shared_block.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/core/instance.h"
#include "tests/support/child_process.h"
#include "tests/support/test_env.h"

namespace {

using platform::SharedBlock;

// prefix + the block's scoped name, appended: GCC 12 takes "..." + std::string for an overlapping copy.
std::string scoped(const char* prefix, const std::string& name)
{
    std::string path = prefix;
    path += platform::scopedName(name);
    return path;
}

std::uint32_t* words(const SharedBlock& block)
{
    return static_cast<std::uint32_t*>(block.data());
}

TEST(SharedBlock, FirstOpenerCreatesZeroFilledAndViewsShareMemory)
{
    zt::test::TestEnv env;
    auto first = SharedBlock::createOrOpen("ZT_MEM_DISPLAY", 4096);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->created());
    const auto* bytes = static_cast<const unsigned char*>(first->data());
    EXPECT_TRUE(std::all_of(bytes, bytes + 4096, [](unsigned char b) { return b == 0; }));

    auto second = SharedBlock::createOrOpen("ZT_MEM_DISPLAY", 1024);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->created());
    EXPECT_EQ(second->size(), 1024u);
    words(*first)[3] = 0xCAFE;
    EXPECT_EQ(words(*second)[3], 0xCAFEu);

    auto whole = SharedBlock::openExisting("ZT_MEM_DISPLAY");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), 4096u);
    EXPECT_EQ(words(*whole)[3], 0xCAFEu);
}

TEST(SharedBlock, RefusesWhatCannotBeMappedSafely)
{
    zt::test::TestEnv env;
    const auto small = SharedBlock::createOrOpen("small", 64);
    ASSERT_TRUE(small);
    EXPECT_FALSE(SharedBlock::createOrOpen("small", 65)) << "an existing block smaller than asked";
    EXPECT_FALSE(SharedBlock::openExisting("missing"));
    EXPECT_FALSE(SharedBlock::createOrOpen("", 64));
    EXPECT_FALSE(SharedBlock::createOrOpen("zero", 0));
    EXPECT_FALSE(SharedBlock::unlink("missing"));
}

TEST(SharedBlock, IsPrivateToTheUserAndScopedByInstance)
{
    zt::test::TestEnv env;
    auto block = SharedBlock::createOrOpen("VCamSettingsBlock", 128);
    ASSERT_TRUE(block);
    struct stat st {};
    ASSERT_EQ(::stat(scoped("/dev/shm/", "VCamSettingsBlock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Another instance of the same user does not see it.
    zt::test::TestEnv other;
    EXPECT_FALSE(SharedBlock::openExisting("VCamSettingsBlock"));
}

// What another account (or a careless earlier run) may have left under our name: a block open to
// others, one owned by someone else, a link to a file of ours. None of them is mapped.
TEST(SharedBlock, RefusesABlockThatIsNotPrivatelyOurs)
{
    struct Case {
        const char* name;
        mode_t mode;
        bool otherOwner;
        bool link;
    };
    const Case cases[] = {
        {"open to everyone", 0666, false, false},
        {"readable by the group", 0640, false, false},
        {"writable by others", 0602, false, false},
        {"owned by another user", 0600, true, false},
        {"a symbolic link", 0600, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherOwner && ::geteuid() != 0) {
            std::cout << "[ SKIPPED  ] " << c.name << ": playing another owner needs root\n";
            continue;
        }
        zt::test::TestEnv env;
        const std::string path = scoped("/dev/shm/", "planted");
        if (c.link) {
            const std::string target = (env.root() / "target").string();
            const int fd = ::open(target.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::ftruncate(fd, 4096), 0);
            ::close(fd);
            ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
        } else {
            const int fd = ::shm_open(scoped("/", "planted").c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::ftruncate(fd, 4096), 0);
            ASSERT_EQ(::fchmod(fd, c.mode), 0);  // past the umask, as the planter would
            if (c.otherOwner) {
                ASSERT_EQ(::fchown(fd, 65534, 65534), 0);
            }
            ::close(fd);
        }

        platform::SharedBlockError error = platform::SharedBlockError::None;
        EXPECT_FALSE(SharedBlock::openExisting("planted", &error));
        EXPECT_EQ(error, platform::SharedBlockError::Refused);
        error = platform::SharedBlockError::None;
        EXPECT_FALSE(SharedBlock::createOrOpen("planted", 4096, &error));
        EXPECT_EQ(error, platform::SharedBlockError::Refused);
        ::unlink(path.c_str());
    }
}

TEST(SharedBlock, TellsAMissingBlockFromARefusedOne)
{
    zt::test::TestEnv env;
    platform::SharedBlockError error = platform::SharedBlockError::None;
    EXPECT_FALSE(SharedBlock::openExisting("missing", &error));
    EXPECT_EQ(error, platform::SharedBlockError::Missing);
    const auto small = SharedBlock::createOrOpen("small", 64, &error);
    ASSERT_TRUE(small);
    EXPECT_EQ(error, platform::SharedBlockError::None);
    EXPECT_FALSE(SharedBlock::createOrOpen("small", 65, &error));
    EXPECT_EQ(error, platform::SharedBlockError::Refused) << "an existing block smaller than asked";
}

TEST(SharedBlock, UnlinkKeepsMappingsAndTheNextOpenerStartsAfresh)
{
    zt::test::TestEnv env;
    auto old = SharedBlock::createOrOpen("block", 64);
    ASSERT_TRUE(old);
    words(*old)[0] = 7;
    EXPECT_TRUE(SharedBlock::unlink("block"));
    EXPECT_EQ(words(*old)[0], 7u);
    auto fresh = SharedBlock::createOrOpen("block", 64);
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->created());
    EXPECT_EQ(words(*fresh)[0], 0u);
}

TEST(SharedBlock, ANameLeftByADeadCreatorIsNewToTheNextOpener)
{
    zt::test::TestEnv env;
    // What a creator that died before sizing the block leaves behind: a name nobody maps.
    const std::string shm = scoped("/", "orphan");
    const int fd = ::shm_open(shm.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    platform::SharedBlockError error = platform::SharedBlockError::None;
    EXPECT_FALSE(SharedBlock::openExisting("orphan", &error));
    EXPECT_EQ(error, platform::SharedBlockError::Missing);
    auto block = SharedBlock::createOrOpen("orphan", 256);
    ASSERT_TRUE(block);
    EXPECT_TRUE(block->created());
    EXPECT_EQ(block->size(), 256u);
    words(*block)[63] = 5;
    auto whole = SharedBlock::openExisting("orphan");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), 256u);
    EXPECT_EQ(words(*whole)[63], 5u);
}

TEST(SharedBlock, GoesWithTheLastViewOfThisProcess)
{
    zt::test::TestEnv env;
    auto first = SharedBlock::createOrOpen("block", 64);
    ASSERT_TRUE(first);
    auto second = SharedBlock::openExisting("block");
    ASSERT_TRUE(second);
    words(*first)[2] = 9;
    first.reset();
    EXPECT_EQ(words(*second)[2], 9u) << "a view left keeps the block";
    auto third = SharedBlock::createOrOpen("block", 64);
    ASSERT_TRUE(third);
    EXPECT_FALSE(third->created());
    EXPECT_EQ(words(*third)[2], 9u);

    second.reset();
    third.reset();
    struct stat st {};
    EXPECT_NE(::stat(scoped("/dev/shm/", "block").c_str(), &st), 0) << "the name is removed with the block";
    EXPECT_FALSE(SharedBlock::openExisting("block"));
    auto fresh = SharedBlock::createOrOpen("block", 64);
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->created());
    EXPECT_EQ(words(*fresh)[2], 0u);
}

// Another process's block lasts exactly while some process maps it, however that process ends.
TEST(SharedBlock, LastsWhileAnyProcessMapsIt)
{
    enum class End { Exits, Killed };
    struct Case {
        const char* name;
        End end;
        bool testMapsIt;  // the test maps the block while the helper ends
    };
    const Case cases[] = {
        {"helper exits, nobody else maps it", End::Exits, false},
        {"helper is killed, nobody else maps it", End::Killed, false},
        {"helper is killed while the test maps it", End::Killed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zt::test::TestEnv env;
        const std::string program = zt::test::helperProgram("zt_platform_core_helper");
        std::unique_ptr<SharedBlock> kept;
        if (c.end == End::Exits) {
            zt::test::ChildProcess helper({program, "block-add", "life", "256"});
            ASSERT_TRUE(helper.started());
            const auto code = helper.wait(20000);
            ASSERT_TRUE(code);
            ASSERT_EQ(*code, 10) << "the helper created the block";
        } else {
            zt::test::ChildProcess helper({program, "block-hold", "life", "256", "77"});
            ASSERT_TRUE(helper.started());
            EXPECT_EQ(helper.readLine(20000), "ready 1");
            if (c.testMapsIt) {
                kept = SharedBlock::openExisting("life");
                ASSERT_TRUE(kept);
                EXPECT_EQ(words(*kept)[0], 77u);
            }
        }  // dropping a running helper kills it
        auto block = SharedBlock::createOrOpen("life", 256);
        ASSERT_TRUE(block);
        EXPECT_EQ(block->created(), !c.testMapsIt);
        EXPECT_EQ(words(*block)[0], c.testMapsIt ? 77u : 0u);
        EXPECT_EQ(words(*block)[1], 0u);
    }
}

TEST(SharedBlock, ConcurrentOpenersAgreeOnOneCreator)
{
    zt::test::TestEnv env;
    constexpr int kThreads = 8;
    std::vector<std::unique_ptr<SharedBlock>> blocks(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] { blocks[i] = SharedBlock::createOrOpen("race", 4096); });
    for (auto& thread : threads)
        thread.join();
    int creators = 0;
    for (const auto& block : blocks) {
        ASSERT_TRUE(block);
        creators += block->created() ? 1 : 0;
    }
    EXPECT_EQ(creators, 1);
    words(*blocks[0])[10] = 99;
    for (const auto& block : blocks)
        EXPECT_EQ(words(*block)[10], 99u);
}

TEST(SharedBlock, TwoProcessesMeetInOneBlock)
{
    zt::test::TestEnv env;
    const std::string program = zt::test::helperProgram("zt_platform_core_helper");
    {
        // The test creates, the helper opens.
        auto block = SharedBlock::createOrOpen("meeting", 256);
        ASSERT_TRUE(block);
        words(*block)[0] = 41;
        zt::test::ChildProcess helper({program, "block-add", "meeting", "256"});
        ASSERT_TRUE(helper.started());
        const auto code = helper.wait(20000);
        ASSERT_TRUE(code);
        EXPECT_EQ(*code, 11) << "the helper's view of who created the block";
        EXPECT_EQ(words(*block)[1], 42u);
    }
    {
        // The helper creates, the test opens.
        zt::test::ChildProcess helper({program, "block-hold", "meeting", "256", "5"});
        ASSERT_TRUE(helper.started());
        EXPECT_EQ(helper.readLine(20000), "ready 1");
        auto block = SharedBlock::createOrOpen("meeting", 256);
        ASSERT_TRUE(block);
        EXPECT_FALSE(block->created());
        EXPECT_EQ(words(*block)[0], 5u);
    }
}

// A process that forks and its child that did not exec are two users of a block, each with a use of
// its own: whichever lets go first leaves the block to the other, and nothing either does leaves a lock
// that keeps a later opener waiting.
TEST(SharedBlock, AForkedChildIsAUserOfItsOwn)
{
    constexpr std::uint32_t kValue = 0x5EED;
    const std::string read = "read " + std::to_string(kValue) + " 7";
    // The helper that mapped the block and forked, and what it and its child answer.
    struct Forked {
        zt::test::ChildProcess& helper;
        pid_t parent = -1;
        pid_t child = -1;
        // The process's next step, by the line it answers with.
        std::optional<std::string> step(pid_t pid)
        {
            ::kill(pid, SIGUSR1);
            return helper.readLine(20000);
        }
    };
    // A new opener finds the block with the helper's word and shares it with `user`.
    const auto joins = [&](Forked& f, pid_t user, const std::string& role) {
        auto joined = SharedBlock::openExisting("forked");
        ASSERT_TRUE(joined) << "the block outlived the user that let go";
        EXPECT_EQ(words(*joined)[0], kValue);
        words(*joined)[1] = 7;
        EXPECT_EQ(f.step(user), role + " " + read);
    };
    struct Case {
        const char* name;
        const char* parentSteps;
        const char* childSteps;
        std::function<void(Forked&)> run;
    };
    const Case cases[] = {
        {"the parent lets go while the child maps", "drop", "read",
         [&](Forked& f) {
             EXPECT_EQ(f.step(f.parent), "parent drop");
             joins(f, f.child, "child");
         }},
        {"the child lets go and lives on", "read", "drop",
         [&](Forked& f) {
             EXPECT_EQ(f.step(f.child), "child drop");
             joins(f, f.parent, "parent");
         }},
        {"the child lets go while a third process maps", "open,drop", "drop",
         [&](Forked& f) {
             const std::string program = zt::test::helperProgram("zt_platform_core_helper");
             std::optional<zt::test::ChildProcess> third;
             third.emplace(std::vector<std::string>{program, "block-hold", "forked", "256", std::to_string(kValue)});
             ASSERT_EQ(third->readLine(20000), "ready 0");
             EXPECT_EQ(f.step(f.child), "child drop");
             // Each of these waited for ever on a gate the child left held.
             EXPECT_EQ(f.step(f.parent), "parent open 0 " + std::to_string(kValue));
             zt::test::ChildProcess opener({program, "block-add", "forked", "256"});
             EXPECT_EQ(opener.wait(20000), 11) << "a new process opens the block and lets it go";
             third.reset();
             EXPECT_EQ(f.step(f.parent), "parent drop");
             platform::SharedBlockError error = platform::SharedBlockError::None;
             EXPECT_FALSE(SharedBlock::openExisting("forked", &error)) << "the last user removes the name";
             EXPECT_EQ(error, platform::SharedBlockError::Missing);
         }},
        {"the parent exits after forking", "exit", "read",
         [&](Forked& f) {
             EXPECT_EQ(f.step(f.parent), "parent exit");
             EXPECT_EQ(f.helper.wait(20000), 0);
             joins(f, f.child, "child");
         }},
        {"the parent is killed", "", "read",
         [&](Forked& f) {
             ::kill(f.parent, SIGKILL);
             EXPECT_EQ(f.helper.wait(20000), 128 + SIGKILL);
             joins(f, f.child, "child");
         }},
        {"a child that execs is no user", "drop", "exec",
         [&](Forked& f) {
             EXPECT_EQ(f.step(f.child), "waiting");
             EXPECT_EQ(f.step(f.parent), "parent drop");
             platform::SharedBlockError error = platform::SharedBlockError::None;
             EXPECT_FALSE(SharedBlock::openExisting("forked", &error));
             EXPECT_EQ(error, platform::SharedBlockError::Missing);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zt::test::TestEnv env;
        zt::test::ChildProcess helper({zt::test::helperProgram("zt_platform_core_helper"), "block-fork", "forked",
                                       "256", std::to_string(kValue), c.parentSteps, c.childSteps});
        ASSERT_TRUE(helper.started());
        Forked f{helper};
        for (int i = 0; i < 2; ++i) {
            const std::optional<std::string> line = helper.readLine(20000);
            ASSERT_TRUE(line) << "the helper mapped the block and forked";
            char role[16] = {};
            int pid = -1;
            ASSERT_EQ(std::sscanf(line->c_str(), "%15s ready %d", role, &pid), 2) << *line;
            (std::string(role) == "parent" ? f.parent : f.child) = pid;
        }
        ASSERT_GT(f.parent, 0);
        ASSERT_GT(f.child, 0);
        c.run(f);
        ::kill(f.child, SIGKILL);
    }
}

}  // namespace
