// Virtual register stores, the sleep and wait registers, and the monitor notices.
#include "plinth/virtual_registers.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/shared_block.h"
#include "plinth/shared_blocks.h"
#include "plinth/plinth.h"
#include "tests/plinth/gate_fixture.h"
#include "tests/support/wait.h"

namespace {

using zt::test::Notice;

// The stores land in the fixture's own array `state`, so these tests need neither broker nor
// shared memory unless they attach a block themselves.
class VirtualRegistersTest : public zt::test::GateTest {
protected:
    void SetUp() override { useLocalBlocks(); }
};

TEST_F(VirtualRegistersTest, StoresClampTheRegisterToTheRecord)
{
    // 0x1000 is 4096 and is cut to the last word, 4063. 1650 is 0x672, directly after the sleep
    // and wait registers 0x670 and 0x671, and is stored like an ordinary word.
    struct Case {
        int reg, word;
    } cases[] = {{0x1000, 4063}, {-3, 0}, {4063, 4063}, {0, 0}, {1650, 1650}, {0x7FFFFFFF, 4063}};
    for (const auto& c : cases) {
        state.fill(0);
        plinth::WriteVirtualRegister(c.reg, 5);
        // Every word is compared, so a store that also touched a neighbour would show.
        for (int w = 0; w < plinth::ViewerStateWords; ++w)
            ASSERT_EQ(state[w], w == c.word ? 5 : 0) << c.reg << " word " << w;
    }
}

TEST_F(VirtualRegistersTest, SleepRegisterSleepsAndStoresNothing)
{
    const std::uint32_t start = platform::tickCount();
    plinth::WriteVirtualRegister(0x670, 100);
    // The unsigned difference stays right even if the tick count wraps between the two calls.
    EXPECT_GE(int(platform::tickCount() - start), 100);
    for (std::int32_t word : state)
        ASSERT_EQ(word, 0);
}

TEST_F(VirtualRegistersTest, StoresAndReadsAreAnnouncedWhileTheMonitorIsOn)
{
    plinth::WriteVirtualRegister(8, 1);
    plinth::WriteVirtualRegister(0x20, 7);
    // Starting from -1 shows that the read itself writes the 0.
    int out = -1;
    plinth::ReadVirtualRegister(0x21, &out, 0xFFFF);  // no broker: 0
    EXPECT_EQ(out, 0);
    // Switching off is not announced, while switching on is: the word is stored before the monitor
    // flag is looked at.
    plinth::WriteVirtualRegister(8, 0);
    plinth::WriteVirtualRegister(0x22, 9);
    const std::vector<Notice> expected = {
        {rbus, 1, 0x1020008},
        {rbus, 7, 0x1020020},
        {rbus, 0, 0x1030021},
    };
    EXPECT_EQ(notices(rbus), expected);
}

// Clears the wait register when its message arrives, as a handler of the waiting thread would.
class Releaser final : public platform::MessageTarget {
public:
    explicit Releaser(std::int32_t* word) : word_(word) {}
    // Runs on the waiting thread, from inside the wait in WriteVirtualRegister, and takes any
    // message as the signal to release.
    platform::LParam handleMessage(unsigned, platform::WParam, platform::LParam) override
    {
        *word_ = 0;
        return 0;
    }

private:
    std::int32_t* word_;
};

TEST_F(VirtualRegistersTest, WaitEndsWhenAHandlerRunByThePumpClearsTheWord)
{
    Releaser releaser(&state[0x671]);
    const platform::WindowHandle handle = platform::registerTarget(&releaser, false);
    // The message is queued before the wait begins, so only a wait that pumps messages can reach
    // it. Without pumping, the store below would never return.
    ASSERT_TRUE(platform::postMessage(handle, platform::WM_USER, 0, 0));
    plinth::WriteVirtualRegister(0x671, 1);
    EXPECT_EQ(state[0x671], 0);
    plinth::WriteVirtualRegister(0x671, -2);  // not positive: no wait
    EXPECT_EQ(state[0x671], -2);
    // The releaser lives on this stack frame and must be unregistered before it goes.
    platform::unregisterTarget(handle);
}

TEST_F(VirtualRegistersTest, WaitEndsWhenAnotherProcessClearsTheWord)
{
    // After a fork the array `state` would be a separate copy in each process, so this test needs
    // a real shared block.
    auto* block = static_cast<char*>(plinth::OpenVCamBlock(0));
    ASSERT_NE(block, nullptr);
    auto* words = reinterpret_cast<std::int32_t*>(block + plinth::ViewerStateOffset);
    plinth::setViewerState(words);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto own = platform::SharedBlock::openExisting(plinth::vcamBlockName(0));
        if (!own)
            _exit(1);
        auto* shared = reinterpret_cast<std::int32_t*>(static_cast<char*>(own->data()) + plinth::ViewerStateOffset);
        // The child holds back until the parent's 3 is visible. The deadline lets it end by itself
        // if the parent never stores.
        for (const zt::test::Deadline limit(std::chrono::seconds(60)); shared[0x671] <= 0 && !limit.passed();)
            platform::sleepMs(1);
        // The parent takes its start time before it stores, so these 100 ms are a lower bound for
        // the wait it measures.
        platform::sleepMs(100);
        shared[0x671] = 0;
        _exit(0);
    }
    const std::uint32_t start = platform::tickCount();
    plinth::WriteVirtualRegister(0x671, 3);
    EXPECT_GE(int(platform::tickCount() - start), 100);
    EXPECT_EQ(words[0x671], 0);
    int status = 0;
    // Exit code 1 would mean that the child could not open the block by its name.
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(VirtualRegistersTest, WithoutASettingsBlockOnlyTheSleepHappens)
{
    plinth::setViewerState(nullptr);
    plinth::WriteVirtualRegister(0x20, 5);
    // With no word to watch there is nothing that could end a wait, so none may begin.
    plinth::WriteVirtualRegister(0x671, 5);  // returns at once
    EXPECT_EQ(WriteRBUSMP(0x102, 8, 1, 0xFFFF), 1);
    WriteRBUS(0x42, 1, 1);
    // The monitor flag is itself a word of the settings block, so without the block no store is
    // announced, not even the one to register 8.
    EXPECT_TRUE(notices(rbus).empty());
    for (std::int32_t word : state)
        ASSERT_EQ(word, 0);
}

}  // namespace
