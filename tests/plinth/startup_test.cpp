// Bus start-up: the broker started on demand, the shared settings and display blocks, and what
// survives when a step fails.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "brokel/reg_if_client.h"
#include "platform/core/instance.h"
#include "platform/core/shared_block.h"
#include "plinth/plinth.h"
#include "plinth/shared_blocks.h"
#include "tests/brokel/broker_fixture.h"
#include "tests/plinth/gate_fixture.h"

namespace {

using zt::test::Notice;

// Each test may leave a broker process running, so the fixture ends it after every test and the
// next one starts without any. Several tests count on that, such as the one that expects no broker
// pid at all.
class StartupTest : public zt::test::GateTest {
protected:
    void TearDown() override
    {
        // This process lets go of its broker connection first, so nothing later goes through a
        // connection whose other end is about to exit.
        plinth::setBroker(nullptr);
        // The pid is read before Terminate, because afterwards there may be no broker left to ask.
        const pid_t pid = zt::test::brokerPid();
        if (auto client = brokel::RegIfClient::connect({}, nullptr)) {
            int rt = 0;
            client->Terminate(0, &rt);
        }
        // The check for a positive pid matters: brokerPid gives -1 when there is no broker, and
        // kill(-1, SIGKILL) would signal every process this user may signal.
        if (pid > 0 && !zt::test::waitForExit(pid, 3000))
            kill(pid, SIGKILL);
    }

    // Runs `body` in a child process and gives its exit code.
    template <typename F>
    int inChild(F body)
    {
        // A failed EXPECT inside the child would not reach the parent's results, so the body
        // reports through its exit code. _exit skips the exit handlers and buffers copied from the
        // parent, which would otherwise run or be written twice.
        const pid_t child = fork();
        if (child == 0)
            _exit(body());
        int status = 0;
        waitpid(child, &status, 0);
        // A child ended by a signal gives -1, which no exit code (0 to 255) can equal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(StartupTest, StartsTheBrokerAndReadsVirtualRegistersThroughIt)
{
    EXPECT_EQ(InitRBUSDriverMaster(MasterInitCode), 1);
    EXPECT_TRUE(boxes.texts().empty());
    ASSERT_NE(plinth::viewerState(), nullptr);
    ASSERT_NE(plinth::displayLinkBlock(), nullptr);
    EXPECT_GT(zt::test::brokerPid(), 0);

    // 0x102 and 0x103 address the same words: the value stored under one id is read back under the
    // other.
    EXPECT_EQ(WriteRBUSMP(0x102, 300, 77, 0xFFFF), 1);
    EXPECT_EQ(ReadRBUSMP(0x103, 300, 0xFFFF), 77);
    // 77 is 0x4D, so a mask that was applied would give 0x40 here.
    EXPECT_EQ(ReadRBUSMP(0x102, 300, 0xF0), 77);  // a virtual register is read whole

    // Outside 0..4063 nothing is read, not even a neighbouring word.
    WriteRBUSMP(0x102, 0, 12, 0xFFFF);
    // Both end words hold non-zero values, so a read that clamped its index as stores do would
    // return 12 or 11 instead of 0.
    WriteRBUSMP(0x102, 4063, 11, 0xFFFF);
    for (const int reg : {4064, -1, 0x7FFFFFFF, int(0x80000000)})
        EXPECT_EQ(ReadRBUSMP(0x103, reg, 0xFFFF), 0) << reg;

    // A non-zero word 8 turns the monitor notices on. That store announces itself, hence the
    // clearing before the read under test.
    WriteRBUSMP(0x102, 8, 1, 0xFFFF);
    clearNotices();
    ReadRBUSMP(0x103, 300, 0xFFFF);
    // The notice carries the value, then the id in the upper 16 bits and the register in the
    // lower: 0x103 and 300 (0x12C) give 0x103012C.
    EXPECT_EQ(notices(rbus), (std::vector<Notice>{{rbus, 77, 0x103012C}}));
}

TEST_F(StartupTest, TwoProcessesMeetInTheSameBlocksInEitherOrder)
{
    for (const bool childFirst : {true, false}) {
        SCOPED_TRACE(childFirst ? "child first" : "parent first");
        // Each pass has a word of its own. The settings block outlives the first pass, so the 4242
        // left in word 400 could otherwise pass for the second child's store.
        const int word = childFirst ? 400 : 401;
        if (!childFirst) {
            ASSERT_EQ(InitRBUSDriverMaster(MasterInitCode), 1);
        }
        const int code = inChild([word] {
            InitRBUSDriverMaster(MasterInitCode);
            if (!plinth::viewerState() || !plinth::displayLinkBlock())
                return 1;
            WriteRBUSMP(0x102, word, 4242, 0xFFFF);
            static_cast<std::int32_t*>(DisplayDDECheck())[2] = word;
            // Word 500 is still 0 when the first child looks, and holds the parent's 55 by the
            // second pass. Exit code 1 means a block is missing, 2 that the value is wrong.
            return ReadRBUSMP(0x103, 500, 0xFFFF) == (word == 400 ? 0 : 55) ? 0 : 2;
        });
        EXPECT_EQ(code, 0);
        if (childFirst) {
            ASSERT_EQ(InitRBUSDriverMaster(MasterInitCode), 1);
            WriteRBUSMP(0x102, 500, 55, 0xFFFF);
        }
        // The broker keeps the settings block between the two; nothing keeps the display block once
        // a child that came first has ended.
        EXPECT_EQ(ReadRBUSMP(0x103, word, 0xFFFF), 4242);
        EXPECT_EQ(plinth::viewerState()[word], 4242);
        EXPECT_EQ(plinth::displayLinkBlock()[2], childFirst ? 0 : word);
    }
    EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(StartupTest, ALostBrokerConnectionIsRenewedByTheNextRead)
{
    ASSERT_EQ(InitRBUSDriverMaster(MasterInitCode), 1);
    WriteRBUSMP(0x102, 20, 9, 0xFFFF);
    ASSERT_EQ(ReadRBUSMP(0x103, 20, 0xFFFF), 9);
    const pid_t pid = zt::test::brokerPid();
    // The test stops the broker over a second connection, so the library's own connection is
    // simply found dead by its next read.
    auto killer = brokel::RegIfClient::connect({}, nullptr);
    ASSERT_NE(killer, nullptr);
    int rt = 0;
    killer->Terminate(0, &rt);
    // Without this wait the next read could still reach the old broker, and the renewal would go
    // untested.
    ASSERT_TRUE(zt::test::waitForExit(pid, zt::test::kWaitLimitMs));

    EXPECT_EQ(WriteRBUSMP(0x102, 21, 3, 0xFFFF), 1);  // stores reach the own block
    EXPECT_EQ(plinth::viewerState()[21], 3);
    // The next read starts a broker again and reads through it, without a new start-up.
    EXPECT_EQ(ReadRBUSMP(0x103, 20, 0xFFFF), 9);
    // Both values come back through the new broker, so it joined the block this process still
    // holds instead of starting from a zeroed one.
    EXPECT_EQ(ReadRBUSMP(0x103, 21, 0xFFFF), 3);
    EXPECT_TRUE(boxes.texts().empty());
    const pid_t renewed = zt::test::brokerPid();
    EXPECT_GT(renewed, 0);
    EXPECT_NE(renewed, pid);
}

TEST_F(StartupTest, ASmallerDisplayBlockIsRefusedAndTheRestStartsUp)
{
    // The pointer is kept to the end of the test so that the 16-byte block still exists when
    // start-up opens the name.
    auto foreign = platform::SharedBlock::createOrOpen(plinth::DisplayLinkBlockName, 16);
    ASSERT_NE(foreign, nullptr);
    EXPECT_EQ(InitRBUSDriverMaster(MasterInitCode), 1);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Can not Open DDE[ZT_MEM_DISPLAY]"});
    EXPECT_EQ(plinth::displayLinkBlock(), nullptr);
    EXPECT_NE(plinth::viewerState(), nullptr);
    // The argument 0x640 is 1600, yet word 130 becomes 640: its hex digits are taken as a decimal
    // number.
    EXPECT_EQ(SFormatParsing2(0x100, 0x99, 0x640, 0x480, 4), 1);
    EXPECT_EQ(plinth::viewerState()[130], 640);
    // There is no display block for this call to work on; it only has to return.
    plinth::clearDisplayLinkFlags();
}

TEST_F(StartupTest, ADisplayBlockOpenToOthersIsRefusedWithTheOpenError)
{
    // Planted before the first start-up, as another account could: the right size, open to all.
    std::string shm = "/";
    shm += platform::scopedName(plinth::DisplayLinkBlockName);
    // O_EXCL makes the test fail here if a block of that name is left over, rather than test the
    // wrong one.
    const int fd = ::shm_open(shm.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, plinth::DisplayLinkBlockSize), 0);
    // The mode given to shm_open is narrowed by the umask, so the open mode is set separately.
    ASSERT_EQ(::fchmod(fd, 0666), 0);
    ::close(fd);
    EXPECT_EQ(InitRBUSDriverMaster(MasterInitCode), 1);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Can not Open DDE[ZT_MEM_DISPLAY]"});
    EXPECT_EQ(plinth::displayLinkBlock(), nullptr);
    EXPECT_NE(plinth::viewerState(), nullptr);
}

TEST_F(StartupTest, OzarRegIsCameraZerosBlockFromItsStart)
{
    ASSERT_EQ(InitRBUSDriverMaster(MasterInitCode), 1);
    auto* base = static_cast<char*>(GetOzarReg());
    ASSERT_NE(base, nullptr);
    WriteRBUSMP(0x102, 3, 0x1234, 0xFFFF);
    std::int32_t word;
    // Register 3 is the fourth 32-bit word, 12 bytes past the start of the viewer state inside the
    // block.
    std::memcpy(&word, base + plinth::ViewerStateOffset + 3 * 4, 4);
    EXPECT_EQ(word, 0x1234);
}

TEST_F(StartupTest, CameraBlocksAreNamedByTheirIndex)
{
    struct Case {
        int index;
        const char* name;
    } cases[] = {{0, "xxxx_VCam_Register"}, {-1, "xxxx_VCam_Register"}, {1, "yxxx_VCam_Register"},
                 {2, "zxxx_VCam_Register"}};
    // The first letter follows the index (x, y, z), and -1 falls back to camera zero's block.
    for (const auto& c : cases) {
        auto* view = static_cast<std::int32_t*>(plinth::OpenVCamBlock(c.index));
        ASSERT_NE(view, nullptr);
        // The value differs per row: -1 stores 9 where index 0 stored 10, so a value left by an
        // earlier row cannot satisfy the check.
        view[100] = c.index + 10;
        auto named = platform::SharedBlock::openExisting(c.name);
        ASSERT_NE(named, nullptr) << c.name;
        EXPECT_EQ(named->size(), std::size_t(plinth::VCamBlockSize));
        EXPECT_EQ(static_cast<std::int32_t*>(named->data())[100], c.index + 10) << c.name;
        plinth::UnmapSharedBlock(view);
    }
    // Opening by name does not create the block, and a missing one gives null without a message
    // box.
    EXPECT_EQ(plinth::OpenSharedBlock("no such block"), nullptr);
    EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(StartupTest, OldDriverInitialisersDoNothing)
{
    EXPECT_EQ(InitRBUSDriver(), 0);
    EXPECT_EQ(InitZTDriver(), 0);
    EXPECT_EQ(plinth::viewerState(), nullptr);
    EXPECT_EQ(zt::test::brokerPid(), -1);
}

TEST_F(StartupTest, TitleNameStaysValid)
{
    const char* title = PTH_GetTitleName();
    ASSERT_NE(title, nullptr);
    EXPECT_GT(std::strlen(title), 0u);
    // The pointers are compared, not the texts: a caller may keep the first one across later
    // calls.
    EXPECT_EQ(PTH_GetTitleName(), title);
}

}  // namespace
