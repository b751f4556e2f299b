// Register bus access through the gate's exports, over the simulated sensor.
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "outside/rbuscore/rbus_backend.h"
#include "plinth/bus_access.h"
#include "plinth/plinth.h"
#include "tests/plinth/gate_fixture.h"

namespace {

using zt::test::Notice;

using BusAccessTest = zt::test::SensorGateTest;

// Writes registers through the gate's exports and compares the result with what the simulated
// sensor holds, or the other way round. The fixture supplies the sensor, the settings array state
// and the recorded notices, and these are shared by the steps of a test: state[8] must be 1 before
// accesses give notices, and clearNotices drops those of the setup. Device 0x42 is written and
// 0x43 reads the same registers back. One test swaps in a backend of its own to see values wider
// than the sensor keeps.
TEST_F(BusAccessTest, MaskedReadsGiveTheWholeValueOrTheField)
{
    sensor->write(0x42, 0x10, 0xA5);
    struct Case {
        int mask, expected;
    } cases[] = {
        {0xF0, 0xA}, {0xFF, 0xA5}, {0xFFFF, 0xA5}, {0, 0}, {0x0F, 0x5}, {0x3C, 0x9}, {0x1FF, 0xA5},
        {0x80, 1},   {0x100, 0},
    };
    // A mask that covers the low byte gives the value unshifted; another gives its bits moved down
    // to bit 0. For 0x3C, 0xA5 & 0x3C is 0x24, and shifted right by 2 that is 9.
    for (const auto& c : cases) {
        EXPECT_EQ(ReadRBUSM(0x43, 0x10, c.mask), c.expected) << std::hex << c.mask;
        EXPECT_EQ(ReadRBUSF(0x43, 0x10, c.mask), c.expected) << std::hex << c.mask;
        EXPECT_EQ(ReadRBUSMP(0x43, 0x10, c.mask), c.expected) << std::hex << c.mask;
        EXPECT_EQ(ReadRBUSMPss(0x43, 0x10, c.mask), c.expected) << std::hex << c.mask;
    }
}

TEST_F(BusAccessTest, FieldsOfNegativeValuesShiftArithmetically)
{
    // The sign bit is carried down: 0x80000000 masked with 0xF0000000 and shifted by 28 gives -8,
    // where a logical shift would give 8.
    EXPECT_EQ(plinth::ExtractField(int(0x80000000), int(0xF0000000)), -8);
    EXPECT_EQ(plinth::ExtractField(0xA5, 0), 0);
    EXPECT_EQ(plinth::InsertField(0x3, 0x30), 0x30);
    // Bits that do not fit the field are cut off: 7 shifted by 4 is 0x70, and the mask leaves
    // 0x30.
    EXPECT_EQ(plinth::InsertField(0x7, 0x30), 0x30);
    EXPECT_EQ(plinth::InsertField(0x3, 0), 0);
    // An empty mask has no lowest bit and gives 33, outside the positions 0 to 31 of a real one.
    EXPECT_EQ(plinth::fieldPosition(0), 33);
    EXPECT_EQ(plinth::fieldPosition(int(0x80000000)), 31);
}

TEST_F(BusAccessTest, MaskedAndShiftedWrites)
{
    // With the low byte fully masked, the M form writes the value whole, even bits outside the
    // mask, and needs no read. Otherwise the old bits are merged in: for 0xF0, 0xA5 keeps 0x05 and
    // takes 0x10 from 0x12, giving 0x15. The S form first moves the value up to the mask: 3 under
    // 0x30 becomes 0x30, and 0x85 | 0x30 is 0xB5. Only 0xFF spares it the read; an empty mask
    // still reads and writes, leaving the register as it was.
    struct Case {
        const char* name;
        int (*write)(int, int, int, int);
        int value, mask, old, expected;
        std::size_t notices;  // a read-modify-write gives a read and a write notice
    } cases[] = {
        {"M 0x0FFF", WriteRBUSM, 0x1234, 0x0FFF, 0xA5, 0x1234, 1},
        {"M 0x1FF", WriteRBUSM, 0x1234, 0x1FF, 0xA5, 0x1234, 1},
        {"M 0xF0", WriteRBUSM, 0x12, 0xF0, 0xA5, 0x15, 2},
        {"M 0xFF00", WriteRBUSM, 0x1234, 0xFF00, 0xA5, 0x12A5, 2},
        {"MP 0xF0", WriteRBUSMP, 0x12, 0xF0, 0xA5, 0x15, 2},
        {"S 0x30", WriteRBUSS, 0x3, 0x30, 0xA5, 0xB5, 2},
        {"S 0xFF", WriteRBUSS, 0x3, 0xFF, 0xA5, 0x03, 1},
        {"S 0xFFFF", WriteRBUSS, 0x1234, 0xFFFF, 0xA5, 0x1234, 2},
        {"S 0", WriteRBUSS, 0x3, 0, 0xA5, 0xA5, 2},
    };
    state[8] = 1;
    for (const auto& c : cases) {
        sensor->write(0x42, 0x20, c.old);
        // The notices are counted per case, so those of earlier cases must go first.
        clearNotices();
        EXPECT_EQ(c.write(0x42, 0x20, c.value, c.mask), 1) << c.name;
        EXPECT_EQ(sensor->read(0x42, 0x20), c.expected) << c.name;
        EXPECT_EQ(notices(rbus).size(), c.notices) << c.name;
    }
}

// Programs of one instance that each own some bits of one register: a read-modify-write of one must
// never undo another's. Each child process sets and clears its own bit with both write families;
// every bit must end where its owner left it, and no owner may find its own bit undone.
TEST_F(BusAccessTest, ConcurrentMaskedWritesOfManyProcessesLoseNoBit)
{
    constexpr int kProcesses = 16;
    constexpr int kRounds = 400;
    constexpr int kReg = 0x3100;
    sensor->write(0x42, kReg, 0);
    std::vector<pid_t> children;
    for (int bit = 0; bit < kProcesses; ++bit) {
        const pid_t child = fork();
        if (child == 0) {
            const int mask = 1 << bit;
            int undone = 0;
            // Four rounds make a cycle: set and clear with WriteRBUSM, then set and clear with
            // WriteRBUSS.
            for (int round = 0; round < kRounds; ++round) {
                const bool set = round % 2 == 0;
                if (round % 4 < 2)
                    WriteRBUSM(0x42, kReg, set ? mask : 0, mask);
                else
                    WriteRBUSS(0x42, kReg, set ? 1 : 0, mask);
                // Only the child's own bit is compared, as the other 15 may change at any moment.
                if (((ReadRBUS(0x43, kReg) & mask) != 0) != set)
                    ++undone;
            }
            // The last round, 399, clears the bit, so the final pattern depends on this write
            // alone.
            WriteRBUSM(0x42, kReg, bit % 2 ? mask : 0, mask);
            // _exit skips the exit handlers and buffered output inherited from the parent, and
            // keeps the child from going on into the rest of the test.
            _exit(undone > 0 ? 1 : 0);
        }
        ASSERT_GT(child, 0);
        children.push_back(child);
    }
    int undoneIn = 0;
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        // Each child reports 0 or 1, so the sum is the number of processes that lost a bit.
        undoneIn += WEXITSTATUS(status);
    }
    EXPECT_EQ(undoneIn, 0) << "processes that found their own bit undone by another's write";
    EXPECT_EQ(sensor->read(0x42, kReg), 0xAAAA) << "odd bits set last, even bits cleared last";
}

TEST_F(BusAccessTest, ShiftedWriteWithFullMaskKeepsTheBitsAboveIt)
{
    // The sensor holds 16 bits; a bus with wider registers keeps what lies above the mask.
    struct Wide final : outside::RbusBackend {
        int initMaster(std::uint32_t) override { return 1; }
        // The value is constant, so the second write below merges with 0x7FFF00A5 again and not
        // with the result of the first.
        int read(int, int) override { return 0x7FFF00A5; }
        int write(int, int, int value) override
        {
            written = value;
            return 1;
        }
        int currentId() override { return 0; }
        int changeId(int) override { return 1; }
        int setAddressLength(int) override { return 1; }
        int driverReset() override { return 1; }
        int release() override { return 1; }
        int written = 0;
    };
    auto wide = std::make_unique<Wide>();
    // Ownership goes to the gate's backend slot; this pointer serves to look at the written value
    // while the backend is installed.
    Wide* bus = wide.get();
    outside::setRbusBackend(std::move(wide));
    WriteRBUSS(0x42, 1, 0x1234, 0xFFFF);
    EXPECT_EQ(bus->written, 0x7FFF1234);
    // The mask 0xF00 moves 3 up to 0x300, and the bits outside it stay, which gives 0x7FFF03A5.
    WriteRBUSFS(0x42, 1, 0xF00, 0x3);
    EXPECT_EQ(bus->written, 0x7FFF03A5);
    outside::setRbusBackend(nullptr);
}

TEST_F(BusAccessTest, FieldExportsTakeTheMaskBeforeTheValue)
{
    // Each write builds on the one before: 0xA5 becomes 0x15, then 0x1C, then 0x7C. Only the last
    // shifts its value, so 7 lands as 0x70.
    sensor->write(0x42, 0x30, 0xA5);
    EXPECT_EQ(WriteRBUSF(0x42, 0x30, 0xF0, 0x12), 1);
    EXPECT_EQ(sensor->read(0x42, 0x30), 0x15);
    EXPECT_EQ(WriteRBUSFP(0x42, 0x30, 0x0F, 0x0C), 1);
    EXPECT_EQ(sensor->read(0x42, 0x30), 0x1C);
    EXPECT_EQ(WriteRBUSFS(0x42, 0x30, 0xF0, 0x7), 1);
    EXPECT_EQ(sensor->read(0x42, 0x30), 0x7C);
}

TEST_F(BusAccessTest, MonitorNoticeForEveryAccessWhileTheSwitchIsOne)
{
    sensor->write(0x42, 0x12, 0x80);
    state[8] = 1;
    clearNotices();
    EXPECT_EQ(ReadRBUS(0x43, 0x12), 0x80);
    EXPECT_EQ(WriteRBUS(0x43, 0x12, 0x80), 1);
    EXPECT_EQ(ReadDriver(0x1001), 0x0102);
    EXPECT_EQ(WriteDriver(0x20, 5), 1);
    // The first number is the value, with 0x80000 added for a read; the second has the device in
    // its upper half and the register in the lower. A write given the read id 0x43 is reported as
    // 0x42, and driver accesses appear as 0x89 for reads and 0x88 for writes.
    const std::vector<Notice> expected = {
        {rbus, 0x80080, 0x430012},
        {rbus, 0x80, 0x420012},
        {rbus, 0x80102, 0x891001},
        {rbus, 5, 0x880020},
    };
    EXPECT_EQ(notices(rbus), expected);

    // Only exactly 1 turns the notices on; other nonzero values do not.
    for (const int off : {0, 2, -1}) {
        state[8] = off;
        clearNotices();
        ReadRBUS(0x43, 0x12);
        WriteRBUS(0x42, 0x12, 1);
        EXPECT_TRUE(notices(rbus).empty()) << off;
    }
}

TEST_F(BusAccessTest, WithoutASettingsBlockTheBusStillWorksSilently)
{
    plinth::setViewerState(nullptr);
    clearNotices();
    EXPECT_EQ(WriteRBUS(0x42, 0x40, 9), 1);
    EXPECT_EQ(ReadRBUS(0x43, 0x40), 9);
    EXPECT_TRUE(notices(rbus).empty());
}

TEST_F(BusAccessTest, PseudoStoreNeverReachesTheBus)
{
    // Device 0x102 addresses the settings array: the register is the index, and the sensor stays
    // untouched.
    EXPECT_EQ(WriteRBUSMP(0x102, 8, 1, 0xFFFF), 1);
    EXPECT_EQ(state[8], 1);
    EXPECT_EQ(sensor->read(0x102, 8), 0);
    EXPECT_EQ(WriteRBUSFP(0x102, 9, 0xFFFF, 4), 1);
    EXPECT_EQ(state[9], 4);
    // A write line with the read id of the virtual registers is a bus line.
    EXPECT_EQ(WriteRBUSMP(0x103, 8, 7, 0xFFFF), 1);
    EXPECT_EQ(sensor->read(0x103, 8), 7);
    EXPECT_EQ(state[8], 1);
}

TEST_F(BusAccessTest, BusSettingsPassThrough)
{
    EXPECT_EQ(ChangeRBUSID(0x60), 1);
    EXPECT_EQ(GetRBUSID(), 0x60);
    EXPECT_EQ(SetRBUSAddrLength(8), 1);
    EXPECT_EQ(WriteRBUS(0x42, 0x1234, 3), 1);
    // With 8-bit addresses, only the low byte of 0x1234 selects the register.
    EXPECT_EQ(sensor->read(0x42, 0x34), 3);
    EXPECT_EQ(SetRBUSAddrLength(16), 1);
    WriteDriver(0x0F, 5);
    EXPECT_EQ(DriverReset(), 1);
    // The reset replaces the 5 just written with 0x08.
    EXPECT_EQ(ReadDriver(0x0F), 0x08);
    EXPECT_EQ(RBUSDriverRelease(), 1);
}

}  // namespace
