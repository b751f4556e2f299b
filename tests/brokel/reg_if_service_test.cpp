// The broker's slot table and virtual registers, called directly.
#include "brokel/reg_if_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/shared_block.h"
#include "plinth/vcam_block.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/test_env.h"

namespace {

using brokel::Status;

class RegIfServiceTest : public ::testing::Test {
protected:
    // Opens slot 0's block a second time by name, so the tests can set and inspect the registers
    // without going through the service. A fatal failure here skips the test body, which uses
    // `block` unchecked.
    void SetUp() override
    {
        ASSERT_TRUE(service.openSlot0());
        block = platform::SharedBlock::openExisting(plinth::vcamBlockName(0));
        ASSERT_NE(block, nullptr);
    }

    std::int32_t* words() const
    {
        return reinterpret_cast<std::int32_t*>(static_cast<char*>(block->data()) + plinth::ViewerStateOffset);
    }

    // Members are built in this order and destroyed in reverse: the environment is there before
    // the service and outlives it, and the recorder is ready before any message box can appear.
    zt::test::TestEnv env;
    zt::test::MessageBoxRecorder boxes;
    brokel::RegIfService service;
    std::unique_ptr<platform::SharedBlock> block;
};

TEST_F(RegIfServiceTest, VirtualRegistersAreTheWordsOfSlotZerosBlock)
{
    words()[5] = 1234;
    int data = 0;
    // The first argument, 9, makes no difference, and the last, 0, does not mask the value: all of
    // 1234 comes back.
    EXPECT_EQ(service.ReadVCamReg(9, 0, 5, &data, 0), Status::Ok);
    EXPECT_EQ(data, 1234);
    // 4063 is the last valid address.
    EXPECT_EQ(service.WriteVCamReg(9, 0, 4063, -7, 0), Status::Ok);
    EXPECT_EQ(words()[4063], -7);
}

TEST_F(RegIfServiceTest, OutOfRangeSlotOrAddressTouchesNothing)
{
    // The first five pairs other than {1, 0} are out of range; {1, 0} and {15, 10} name valid
    // slots without a block. 0x7FFFFFFF would overflow if it were scaled to a byte offset before
    // being checked.
    struct Case {
        int id, addr;
    } cases[] = {{0, -1}, {0, 4064}, {0, 0x7FFFFFFF}, {-1, 0}, {16, 0}, {1, 0}, {15, 10}};
    for (const auto& c : cases) {
        int data = 99;
        EXPECT_EQ(service.ReadVCamReg(0, c.id, c.addr, &data, 0), Status::InvalidArgument) << c.id << " " << c.addr;
        EXPECT_EQ(data, 99);
        EXPECT_EQ(service.WriteVCamReg(0, c.id, c.addr, 5, 0), Status::InvalidArgument);
    }
    // Looks at every word, so a refused write that landed at some other address would show up too.
    for (int i = 0; i < plinth::ViewerStateWords; ++i)
        ASSERT_EQ(words()[i], 0) << i;
}

TEST_F(RegIfServiceTest, EveryConnectionGetsCameraZero)
{
    EXPECT_FALSE(service.slotInUse(0));
    // Repeated connections neither use up slots nor fail; each is given camera 0.
    for (int i = 0; i < 3; ++i) {
        int id = -5;
        EXPECT_EQ(service.ZTCamConnect(&id), Status::Ok);
        EXPECT_EQ(id, 0);
    }
    EXPECT_TRUE(service.slotInUse(0));
    // VCamConnect succeeds without writing an id, so the caller's 42 stays.
    int untouched = 42;
    EXPECT_EQ(service.VCamConnect(&untouched), Status::Ok);
    EXPECT_EQ(untouched, 42);
}

TEST_F(RegIfServiceTest, DisconnectFreesSlotsAndChecksOtherBlocksStillExist)
{
    int id = -1;
    service.ZTCamConnect(&id);
    int rt = 77;
    EXPECT_EQ(service.ZTCamDisconnect(0, &rt), Status::Ok);
    EXPECT_FALSE(service.slotInUse(0));
    // The result is not written even on success, so callers must go by the status.
    EXPECT_EQ(rt, 77);
    int data = 0;
    EXPECT_EQ(service.ReadVCamReg(0, 0, 1, &data, 0), Status::Ok);  // the view stays

    // A missing block is reported in a message box, while the status stays Ok.
    EXPECT_EQ(service.ZTCamDisconnect(3, &rt), Status::Ok);  // camera 3's block does not exist
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"something "});
    // Held in a variable so that the named block exists during the next call. The count of boxes
    // must then stay at 1.
    auto third = platform::SharedBlock::createOrOpen(plinth::vcamBlockName(3), plinth::VCamBlockSize);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(service.ZTCamDisconnect(3, &rt), Status::Ok);
    EXPECT_EQ(boxes.texts().size(), 1u);

    EXPECT_EQ(service.ZTCamDisconnect(16, &rt), Status::InvalidArgument);
    EXPECT_EQ(service.ZTCamDisconnect(-1, &rt), Status::InvalidArgument);
}

TEST_F(RegIfServiceTest, CameraAttributesWithoutPlugins)
{
    // Any camera below 0 gives -2, one above 15 gives -3, and a valid slot without a plug-in gives
    // -1.
    struct Case {
        int cam, attribute;
    } cases[] = {{-1, -2}, {-100, -2}, {16, -3}, {0, -1}, {15, -1}};
    for (const auto& c : cases) {
        int attribute = 0;
        EXPECT_EQ(service.GetCamAttribute(c.cam, &attribute), Status::Ok);
        EXPECT_EQ(attribute, c.attribute) << c.cam;
    }
    int num = -1, result = 5;
    EXPECT_EQ(service.GetNumofCam(&num), Status::Ok);
    EXPECT_EQ(num, 0);
    EXPECT_EQ(service.CamScan(&result), Status::Ok);
    // CamScan leaves the result as it was, whereas CamRelease sets it to 1 even for an empty slot.
    EXPECT_EQ(result, 5);
    EXPECT_EQ(service.CamRelease(3, &result), Status::Ok);
    EXPECT_EQ(result, 1);
}

TEST_F(RegIfServiceTest, BusRegisterCallsTakeVirtualIdsBySixteenLowBits)
{
    words()[20] = 321;
    // Just the low 16 bits count: 0x10102 gives 0x102 and 0x7FFF0103 gives 0x103. Camera 9 is
    // passed throughout and plays no part.
    for (const int rbusId : {0x102, 0x103, 0x10102, 0x7FFF0103}) {
        int data = 0;
        EXPECT_EQ(service.ReadZTReg(rbusId, 20, &data, 9, 0, 0), Status::Ok);
        EXPECT_EQ(data, 321) << std::hex << rbusId;
    }
    EXPECT_EQ(service.WriteZTReg(0x103, 21, 55, -4, 0, 0), Status::Ok);
    EXPECT_EQ(words()[21], 55);
    int data = 8;
    // The bus route applies the same address range as ReadVCamReg and leaves `data` alone when it
    // refuses.
    EXPECT_EQ(service.ReadZTReg(0x102, 4064, &data, 0, 0, 0), Status::InvalidArgument);
    EXPECT_EQ(service.WriteZTReg(0x102, -1, 1, 0, 0, 0), Status::InvalidArgument);
    EXPECT_EQ(data, 8);
}

TEST_F(RegIfServiceTest, OtherBusesGoToAnEmptyPluginSlotAndChangeNothing)
{
    int data = 1234;
    // Camera 20 is clamped to slot 15, and -3 below to slot 0. Both are empty, so the calls return
    // Ok and do nothing.
    EXPECT_EQ(service.ReadZTReg(0x42, 5, &data, 20, 0, 0), Status::Ok);
    EXPECT_EQ(data, 1234);
    EXPECT_EQ(service.WriteZTReg(0x42, 5, 9, -3, 0, 0), Status::Ok);
    for (int i = 0; i < plinth::ViewerStateWords; ++i)
        ASSERT_EQ(words()[i], 0) << i;
}

TEST_F(RegIfServiceTest, DecodedRequestsAreCheckedBeforeTheyRun)
{
    words()[3] = 17;
    const std::int32_t read[] = {0, 0, 3, 0xFFFF};
    // handle takes the method number and arguments as they arrive in a request. Here it runs the
    // read and returns the value in outputs[0].
    brokel::Response r = service.handle(std::uint8_t(brokel::Method::ReadVCamReg), read);
    EXPECT_EQ(r.status, Status::Ok);
    EXPECT_EQ(r.written, 1);
    EXPECT_EQ(r.outputCount, 1);
    EXPECT_EQ(r.outputs[0], 17);

    const std::int32_t outside[] = {0, 0, 4064, 0};
    r = service.handle(std::uint8_t(brokel::Method::ReadVCamReg), outside);
    EXPECT_EQ(r.status, Status::InvalidArgument);
    EXPECT_EQ(r.written, 0);

    // One argument short of the four the method takes, so it is refused as malformed before any
    // range is checked.
    const std::int32_t three[] = {0, 0, 3};
    EXPECT_EQ(service.handle(std::uint8_t(brokel::Method::ReadVCamReg), three).status, Status::BadRequest);
    EXPECT_EQ(service.handle(0, {}).status, Status::BadRequest);
    EXPECT_EQ(service.handle(200, {}).status, Status::BadRequest);
    // The argument count is right here, so the refusal is for the method itself: handle does not
    // carry out Terminate.
    const std::int32_t option[] = {0};
    EXPECT_EQ(service.handle(std::uint8_t(brokel::Method::Terminate), option).status, Status::BadRequest);

    r = service.handle(std::uint8_t(brokel::Method::VCamConnect), {});
    EXPECT_EQ(r.status, Status::Ok);
    EXPECT_EQ(r.written, 0);  // VCamConnect writes no id
}

TEST(RegIfServiceNoBlockTest, WithoutSlotZerosBlockNothingIsReadAndConnectFails)
{
    zt::test::TestEnv env;
    brokel::RegIfService service;  // openSlot0 not called, as when the block could not be had
    int data = 3, id = 0;
    // Slot 0 and address 0 are in range, so the refusal comes from the missing block alone.
    EXPECT_EQ(service.ReadVCamReg(0, 0, 0, &data, 0), Status::InvalidArgument);
    EXPECT_EQ(data, 3);
    // Connecting still answers Ok; a client has to look at the id, where -1 means that it has no
    // camera.
    EXPECT_EQ(service.ZTCamConnect(&id), Status::Ok);
    EXPECT_EQ(id, -1);
}

}  // namespace
