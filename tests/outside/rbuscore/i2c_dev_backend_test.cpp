// The bus core on i2c-dev: the transfers it issues to an adapter, and how the settings select it.
#include "outside/rbuscore/i2c_dev_backend.h"

#include <deque>

#include <gtest/gtest.h>

#include "outside/hardware_settings.h"
#include "outside/rbuscore/rbuscore.h"
#include "platform/core/settings.h"
#include "plinth/plinth.h"
#include "tests/support/fresh_process.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/test_env.h"

namespace {

using outside::I2cMessage;
using Bytes = std::vector<std::uint8_t>;

// Records every transfer and answers read messages from a queue of byte strings.
struct Recorded {
    // Copied before any answer is filled in, so a read message shows here the length that was
    // asked for.
    std::vector<std::vector<I2cMessage>> transfers;
    std::deque<Bytes> answers;
    // Makes transfers fail; they are still recorded.
    bool fail = false;
};

// Stands in for the bus. It only refers to the Recorded it fills, because the backend owns the
// adapter while the test needs the record afterwards.
class FakeAdapter : public outside::I2cAdapter {
public:
    explicit FakeAdapter(Recorded& r) : r_(r) {}
    bool transfer(std::vector<I2cMessage>& messages) override
    {
        r_.transfers.push_back(messages);
        if (r_.fail)
            return false;
        // Each read message takes one answer, whose length may differ from the request. With no
        // answer queued the message stays as it came, and the transfer still succeeds.
        for (I2cMessage& m : messages)
            if (m.read && !r_.answers.empty()) {
                m.data = r_.answers.front();
                r_.answers.pop_front();
            }
        return true;
    }

private:
    Recorded& r_;
};

I2cMessage msg(std::uint16_t address, bool read, Bytes data)
{
    return {address, read, std::move(data)};
}

// For a read only the length is compared, since its data is just room for the answer. The ASSERT
// leaves this helper alone, so the calling test goes on after a size mismatch.
void expectTransfer(const std::vector<I2cMessage>& got, const std::vector<I2cMessage>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].address, want[i].address) << i;
        EXPECT_EQ(got[i].read, want[i].read) << i;
        if (want[i].read)
            EXPECT_EQ(got[i].data.size(), want[i].data.size()) << i;
        else
            EXPECT_EQ(got[i].data, want[i].data) << i;
    }
}

class I2cDevBackendTest : public ::testing::Test {
protected:
    // Here dataBytes is the width of a register value. The backend is set for the whole process
    // and its adapter points at rec, which is why TearDown takes it out while rec still exists.
    void install(int dataBytes)
    {
        outside::setRbusBackend(
            std::make_unique<outside::I2cDevBackend>(std::make_unique<FakeAdapter>(rec), dataBytes));
    }
    void TearDown() override { outside::setRbusBackend(nullptr); }

    zt::test::TestEnv env;
    Recorded rec;
};

// An id carries the 7-bit address in its upper bits, so 0x42 and 0x43 both reach 0x21. Addresses
// and values are cut to their width from the top: with one data byte 0x1234 is sent as 0x34, and
// with 8 address bits 0x1FF becomes 0xFF.
TEST_F(I2cDevBackendTest, TransfersForEightAndSixteenBitAddresses)
{
    struct Case {
        int addressBits, dataBytes, id, reg, value;
        Bytes writeBytes;  // register address then value, most significant first
        Bytes answer;
        int readBack;
    } cases[] = {
        {16, 1, 0x42, 0x3808, 0x02, {0x38, 0x08, 0x02}, {0x02}, 0x02},
        {16, 1, 0x42, 0x350A, 0x1234, {0x35, 0x0A, 0x34}, {0x34}, 0x34},  // one data byte
        {16, 2, 0x6C, 0x3012, 0x1234, {0x30, 0x12, 0x12, 0x34}, {0x12, 0x34}, 0x1234},
        {8, 1, 0x60, 0x12, 0x80, {0x12, 0x80}, {0x80}, 0x80},
        {8, 1, 0x60, 0x1FF, 0x80, {0xFF, 0x80}, {0x80}, 0x80},  // 8-bit addresses keep the low byte
        {8, 2, 0xBA, 0x0D, 0xABCD, {0x0D, 0xAB, 0xCD}, {0xAB, 0xCD}, 0xABCD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reg);
        rec = {};
        install(c.dataBytes);
        ASSERT_EQ(SetZTRBUSAddrLength(c.addressBits), 1);
        const std::uint16_t address = std::uint16_t(c.id >> 1);

        EXPECT_EQ(WriteZTRBUS(c.id, c.reg, c.value), 1);
        ASSERT_EQ(rec.transfers.size(), 1u);
        expectTransfer(rec.transfers[0], {msg(address, false, c.writeBytes)});

        rec.answers.push_back(c.answer);
        EXPECT_EQ(ReadZTRBUS(c.id + 1, c.reg), c.readBack);  // the odd id reads the same device
        ASSERT_EQ(rec.transfers.size(), 2u);
        // The register address is the leading part of the written bytes: 2 of them for 16 bits, 1
        // for 8.
        const Bytes regBytes(c.writeBytes.begin(), c.writeBytes.begin() + c.addressBits / 8);
        // A read is one transfer of two messages, the register address and then the read, so
        // nothing can come between them as it could with two separate transfers.
        expectTransfer(rec.transfers[1], {msg(address, false, regBytes), msg(address, true, Bytes(c.dataBytes))});
    }
}

// Ids 0x88 and 0x89 reach registers held by the driver itself. Register 0x13 holds the address
// width in bytes, 2 at the start; writing 1 makes later device addresses 8 bits wide.
TEST_F(I2cDevBackendTest, DriverAddressModeRegisterSwitchesTheWidth)
{
    install(1);
    EXPECT_EQ(ReadZTRBUS(0x89, 0x13), 2);
    EXPECT_EQ(WriteZTRBUS(0x88, 0x13, 1), 1);
    EXPECT_EQ(ReadZTRBUS(0x89, 0x13), 1);
    EXPECT_EQ(WriteZTRBUS(0x88, 0x20, 0x55), 1);
    EXPECT_EQ(ReadZTRBUS(0x89, 0x20), 0x55);
    EXPECT_TRUE(rec.transfers.empty()) << "the driver's registers never reach the bus";

    EXPECT_EQ(WriteZTRBUS(0x42, 0x3808, 7), 1);
    // The width is now one byte, so 0x3808 goes out as 0x08 alone, followed by the value.
    expectTransfer(rec.transfers.at(0), {msg(0x21, false, {0x08, 0x07})});

    // The reset clears what was stored in the driver's registers: 0x55 reads as 0 again. Widths
    // other than 8 and 16, such as 12, are refused.
    EXPECT_EQ(ZTDriverReset(), 1);
    EXPECT_EQ(ReadZTRBUS(0x89, 0x20), 0);
    EXPECT_EQ(SetZTRBUSAddrLength(12), -1);
}

// Reads report failure as -1, which no register value can equal. A failed transfer gives -2 for a
// write, while an id that has no bus address gives -1.
TEST_F(I2cDevBackendTest, FailuresAreResultsNotValues)
{
    install(1);
    rec.fail = true;
    EXPECT_EQ(ReadZTRBUS(0x43, 0x300A), -1);
    EXPECT_EQ(WriteZTRBUS(0x42, 0x300A, 1), -2);
    rec.fail = false;
    rec.answers.push_back({});  // the device answered with no bytes
    EXPECT_EQ(ReadZTRBUS(0x43, 0x300A), -1);

    const std::size_t before = rec.transfers.size();
    // 0x143 >> 1 is 0xA1, above the 7-bit limit of 0x7F, and -2 is negative. Both must be turned
    // away before the adapter is called, so the transfer count stays put.
    EXPECT_EQ(ReadZTRBUS(0x143, 0x10), -1);  // no 7-bit address for it
    EXPECT_EQ(WriteZTRBUS(-2, 0x10, 1), -1);
    EXPECT_EQ(rec.transfers.size(), before);

    EXPECT_EQ(InitZTRBUSMaster(MasterInitCode), 1);
    EXPECT_EQ(InitZTRBUSMaster(MasterInitCode + 1), 0);
    EXPECT_EQ(ChangeZTRBUSID(0x6C), 1);
    EXPECT_EQ(GetZTRBUSID(), 0x6C);
}

// A null result from configuredRbusBackend stands for the simulated sensor, both with no setting
// and with "sim". Choosing i2c-dev gives a backend even if its adapter cannot be opened, and its
// calls then fail.
TEST_F(I2cDevBackendTest, SettingsSelectTheBackend)
{
    EXPECT_EQ(outside::configuredRbusBackend(), nullptr) << "the simulated sensor is the default";

    platform::RegistryKey key(outside::hw::kKey);
    key.setString(outside::hw::kBus, "sim");
    EXPECT_EQ(outside::configuredRbusBackend(), nullptr);

    zt::test::MessageBoxRecorder boxes;
    const std::string missing = (env.root() / "i2c-9").string();
    key.setString(outside::hw::kBus, outside::hw::kBusI2cDev);
    key.setString(outside::hw::kI2cAdapter, missing);
    auto backend = outside::configuredRbusBackend();
    ASSERT_NE(backend, nullptr) << "a selected bus that is missing must not fall back to the simulation";
    EXPECT_EQ(backend->initMaster(MasterInitCode), -1);
    EXPECT_EQ(backend->read(0x43, 0x300A), -1);
    // Two calls failed but only one message came, so repeated bus calls do not flood the user with
    // boxes.
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Can't open I2C adapter '" + missing + "'"});

    key.setString(outside::hw::kI2cAdapter, "/dev/null");  // opens, but is no I2C adapter
    boxes.clear();
    // A new backend reports its own failure once, whatever the previous one already reported.
    backend = outside::configuredRbusBackend();
    EXPECT_EQ(backend->initMaster(MasterInitCode), -1);
    EXPECT_EQ(boxes.texts().size(), 1u);
}

// The backend is chosen at the first bus call, and earlier tests in this process may already have
// made one, so the settings can only take effect in a fresh process.
TEST_F(I2cDevBackendTest, SelectedBusServesTheBusCoreCalls)
{
    // The first bus call of the process picks the configured backend instead of the simulation.
    zt::test::inFreshProcess([this] {
        platform::RegistryKey key(outside::hw::kKey);
        key.setString(outside::hw::kBus, outside::hw::kBusI2cDev);
        key.setString(outside::hw::kI2cAdapter, (env.root() / "none").string());
        zt::test::MessageBoxRecorder boxes;
        // The read comes before any initialisation and must already go to the configured bus. It
        // shares its single message with the failed initialisation after it.
        EXPECT_EQ(ReadZTRBUS(0x43, 0x300A), -1);
        EXPECT_EQ(InitZTRBUSMaster(MasterInitCode), -1);
        EXPECT_EQ(boxes.texts().size(), 1u);
    });
}

}  // namespace
