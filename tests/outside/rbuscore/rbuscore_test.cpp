// The bus core's calls over the simulated sensor.
#include "outside/rbuscore/rbuscore.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "outside/rbuscore/rbus_backend.h"
#include "plinth/plinth.h"
#include "tests/support/test_env.h"

namespace {

// Runs the global bus calls against the simulated sensor and compares their results and what later
// reads see. Registers are kept per device, and two ids that differ only in the lowest bit, such
// as 0x42 and 0x43, name one device, so most checks write with the even id and read with the odd
// one. The fixture builds a new environment for every test, and the expected values count on
// unwritten registers and 16-bit addresses at the start. The last test swaps the backend behind
// the same calls and has to put the default back.
class RbusCoreTest : public ::testing::Test {
protected:
    zt::test::TestEnv env;
};

struct RegisterCase {
    int id;
    int reg;
    int expected;
};

TEST_F(RbusCoreTest, UnwrittenRegistersReadTheirResetValues)
{
    const RegisterCase cases[] = {
        {0x42, 0x300A, 0x56}, {0x43, 0x300A, 0x56}, {0x43, 0x300B, 0x40}, {0x43, 0x300C, 0x01},
        {0x43, 0x3808, 0x02}, {0x43, 0x3809, 0x80}, {0x43, 0x380A, 0x01}, {0x43, 0x380B, 0xE0},
        {0x43, 0x3500, 0x02}, {0x43, 0x3501, 0x00}, {0x43, 0x350A, 0x10}, {0x43, 0x4300, 0},
        {0x43, 0x4301, 0},    {0x43, 0x5000, 0},    {0x88, 0x1001, 0x0102}, {0x89, 0x0F, 0x08},
        {0x88, 0x1002, 0},    {0x43, 0x1234, 0},    {0x31, 0x300A, 0}, // other devices have no reset values
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadZTRBUS(c.id, c.reg), c.expected) << std::hex << c.id << " " << c.reg;
}

TEST_F(RbusCoreTest, WrittenValuesReadBackThroughTheReadId)
{
    struct Case {
        int id, reg, value, readId, expected;
    } cases[] = {
        {0x42, 0x5000, 2, 0x43, 2},
        {0x42, 0x3500, 0x1234, 0x43, 0x1234},
        {0x42, 0x4300, 0x12345, 0x43, 0x2345},  // values are 16 bits
        {0x42, 0x4301, -1, 0x43, 0xFFFF},
        {0x100, 0x55, 7, 0x101, 7},             // any device id holds registers
        {0x60, 0x10, 9, 0x60, 9},
        {0x42, 0x300A, 0x99, 0x43, 0x56},       // identification is read-only
    };
    for (const auto& c : cases) {
        // The call returns 1 for the read-only 0x300A as well, so its result does not tell whether
        // the value was stored.
        EXPECT_EQ(WriteZTRBUS(c.id, c.reg, c.value), 1);
        EXPECT_EQ(ReadZTRBUS(c.readId, c.reg), c.expected) << std::hex << c.id << " " << c.reg;
    }
    EXPECT_EQ(ReadZTRBUS(0x61, 0x10), 9);
    EXPECT_EQ(ReadZTRBUS(0x62, 0x10), 0);  // the next device is another one
}

TEST_F(RbusCoreTest, EightBitAddressesUseTheLowByteOnSensorDevicesOnly)
{
    EXPECT_EQ(SetZTRBUSAddrLength(8), 1);
    EXPECT_EQ(WriteZTRBUS(0x42, 0x1234, 0x77), 1);
    EXPECT_EQ(ReadZTRBUS(0x43, 0x34), 0x77);
    EXPECT_EQ(ReadZTRBUS(0x43, 0x5634), 0x77);
    EXPECT_EQ(ReadZTRBUS(0x88, 0x1001), 0x0102);  // driver registers keep their full number
    EXPECT_EQ(ReadZTRBUS(0x88, 0x13), 1);         // the driver's address mode tells 8 bits

    EXPECT_EQ(SetZTRBUSAddrLength(12), -1);       // not a width: nothing changes
    EXPECT_EQ(ReadZTRBUS(0x43, 0x5634), 0x77);

    EXPECT_EQ(SetZTRBUSAddrLength(16), 1);
    // The width acts on the call and not on what is stored: the earlier write went to 0x34, so the
    // full number 0x1234 was never written.
    EXPECT_EQ(ReadZTRBUS(0x43, 0x1234), 0);
    EXPECT_EQ(ReadZTRBUS(0x43, 0x34), 0x77);
    EXPECT_EQ(ReadZTRBUS(0x88, 0x13), 2);
}

// Register 0x13 of device 0x88 is a second way to the setting behind SetZTRBUSAddrLength: 1 stands
// for 8-bit addresses and 2 for 16-bit ones. Writing 7 still returns 1 but leaves the register at
// 1.
TEST_F(RbusCoreTest, DriverAddressModeRegisterSetsTheWidth)
{
    EXPECT_EQ(WriteZTRBUS(0x88, 0x13, 1), 1);
    EXPECT_EQ(WriteZTRBUS(0x42, 0x0105, 3), 1);
    EXPECT_EQ(ReadZTRBUS(0x43, 0x05), 3);
    EXPECT_EQ(WriteZTRBUS(0x88, 0x13, 7), 1);  // unknown mode: kept
    EXPECT_EQ(ReadZTRBUS(0x88, 0x13), 1);
    EXPECT_EQ(WriteZTRBUS(0x88, 0x13, 2), 1);
    EXPECT_EQ(ReadZTRBUS(0x43, 0x0105), 0);
    EXPECT_EQ(ReadZTRBUS(0x43, 0x05), 3);
}

TEST_F(RbusCoreTest, DeviceIdIsKept)
{
    EXPECT_EQ(GetZTRBUSID(), 0x42);
    EXPECT_EQ(ChangeZTRBUSID(0x60), 1);
    EXPECT_EQ(GetZTRBUSID(), 0x60);
}

TEST_F(RbusCoreTest, DriverResetRestoresDriverRegistersOnly)
{
    WriteZTRBUS(0x88, 0x0F, 5);
    WriteZTRBUS(0x88, 0x1001, 7);
    WriteZTRBUS(0x88, 0x20, 3);
    WriteZTRBUS(0x42, 0x5000, 1);
    EXPECT_EQ(ZTDriverReset(), 1);
    EXPECT_EQ(ReadZTRBUS(0x89, 0x0F), 0x08);
    EXPECT_EQ(ReadZTRBUS(0x89, 0x1001), 0x0102);
    EXPECT_EQ(ReadZTRBUS(0x89, 0x20), 0);
    EXPECT_EQ(ReadZTRBUS(0x43, 0x5000), 1);
    EXPECT_EQ(WriteZTRBUS(0x88, 0x20, 4), 1);  // a reset register takes writes again
    EXPECT_EQ(ReadZTRBUS(0x89, 0x20), 4);
}

TEST_F(RbusCoreTest, MasterInitialisationWantsTheMasterCode)
{
    EXPECT_EQ(InitZTRBUSMaster(MasterInitCode), 1);
    EXPECT_EQ(InitZTRBUSMaster(MasterInitCode ^ 1), 0);
    EXPECT_EQ(ZTRBUSRelease(), 1);
}

TEST_F(RbusCoreTest, FullRegisterTableRefusesNewRegistersButKeepsTheOldOnes)
{
    // Ids step by 2 because the odd id would write the same registers again instead of taking new
    // ones. If no write is refused, 16 devices of 0x10000 registers bring the count to exactly 1
    // << 20, the loop ends and the upper bound checked below fails.
    int written = 0;
    for (int device = 0x200; written < (1 << 20); device += 2) {
        bool full = false;
        for (int reg = 0; reg < 0x10000; ++reg) {
            const int r = WriteZTRBUS(device, reg, (reg * 7) & 0xFFFF);
            if (r != 1) {
                EXPECT_EQ(r, -2);
                full = true;
                break;
            }
            ++written;
        }
        if (full)
            break;
    }
    // At least one whole device has to fit, so that registers 0x10 and 0x11 of device 0x200 are
    // stored for the checks below.
    EXPECT_GE(written, 1 << 16);
    EXPECT_LT(written, 1 << 20);
    EXPECT_EQ(WriteZTRBUS(0x42, 0x5000, 1), -2);
    EXPECT_EQ(ReadZTRBUS(0x43, 0x5000), 0);         // never stored
    EXPECT_EQ(ReadZTRBUS(0x43, 0x300A), 0x56);      // reset values still read
    EXPECT_EQ(WriteZTRBUS(0x200, 0x10, 0x1234), 1); // a stored register still takes writes
    EXPECT_EQ(ReadZTRBUS(0x201, 0x10), 0x1234);
    EXPECT_EQ(ReadZTRBUS(0x201, 0x11), 0x11 * 7);
}

TEST_F(RbusCoreTest, EveryProcessSeesOneSensor)
{
    EXPECT_EQ(WriteZTRBUS(0x42, 0x5000, 3), 1);  // this process creates the block first
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit status, because a failed expectation there would not
    // count in the parent. It sets the 8-bit width last, so that 0x350A is still written under its
    // full number, and leaves by _exit so that neither exit handlers nor the rest of the test run
    // happen twice.
    if (child == 0) {
        const bool seen = ReadZTRBUS(0x43, 0x5000) == 3;
        WriteZTRBUS(0x42, 0x350A, 0x40);
        SetZTRBUSAddrLength(8);
        _exit(seen ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The child's 8-bit width holds here too: 0x350A now means register 0x0A.
    EXPECT_EQ(ReadZTRBUS(0x88, 0x13), 1);
    EXPECT_EQ(ReadZTRBUS(0x43, 0x350A), 0);
    SetZTRBUSAddrLength(16);
    EXPECT_EQ(ReadZTRBUS(0x43, 0x350A), 0x40);
}

// Holds no state. Its answers are fixed or made from the arguments and differ from the simulated
// sensor's: read(2, 3) gives 2 * 0x1000 + 3 = 0x2003.
class RecordingBackend final : public outside::RbusBackend {
public:
    int initMaster(std::uint32_t) override { return 5; }
    int read(int id, int reg) override { return id * 0x1000 + reg; }
    int write(int, int, int value) override { return value + 1; }
    int currentId() override { return 0x30; }
    int changeId(int) override { return 6; }
    int setAddressLength(int bits) override { return bits; }
    int driverReset() override { return 8; }
    int release() override { return 9; }
};

TEST_F(RbusCoreTest, AnotherBackendTakesEveryCall)
{
    outside::setRbusBackend(std::make_unique<RecordingBackend>());
    EXPECT_EQ(InitZTRBUSMaster(0), 5);
    EXPECT_EQ(ReadZTRBUS(2, 3), 0x2003);
    EXPECT_EQ(WriteZTRBUS(1, 2, 3), 4);
    EXPECT_EQ(GetZTRBUSID(), 0x30);
    EXPECT_EQ(ChangeZTRBUSID(1), 6);
    EXPECT_EQ(SetZTRBUSAddrLength(8), 8);
    EXPECT_EQ(ZTDriverReset(), 8);
    EXPECT_EQ(ZTRBUSRelease(), 9);
    // The backend is shared by the whole process, so null brings the simulated sensor back before
    // another test runs; 0x56 is that sensor's reset value.
    outside::setRbusBackend(nullptr);
    EXPECT_EQ(ReadZTRBUS(0x43, 0x300A), 0x56);
}

}  // namespace
