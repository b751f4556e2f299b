// The hand-over file for the handset simulator: rewritten only when it exists, and truncated.
#include "tessel/regcontrol/phone_link.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/core/messages.h"
#include "tessel/regcontrol/archive.h"
#include "tessel/regcontrol/text_file.h"
#include "tests/support/recording_target.h"
#include "tests/support/test_env.h"
#include "tests/tessel/reg_db_fixture.h"

namespace {

namespace fs = std::filesystem;

// A missing file makes the write report false and leaves the folder as it was.
TEST(PhoneLink, NeverCreatesTheFile)
{
    zt::test::TestEnv env;
    const fs::path file = env.root() / "ztphone.ogg";
    EXPECT_FALSE(tessel::WritePhoneLinkFile(file, "/f/gamma.set", "No Name"));
    EXPECT_FALSE(fs::exists(file));
}

TEST(PhoneLink, ARewriteLeavesNoTailOfALongerContent)
{
    zt::test::TestEnv env;
    const fs::path file = env.root() / "ztphone.ogg";
    zt::test::writeText(file, std::string(300, 'x'));
    ASSERT_TRUE(tessel::WritePhoneLinkFile(file, "/f/gamma.set", "No Name"));
    // Each string is stored as one length byte and its characters: 1 + 12 and 1 + 7 make 21 bytes,
    // so nothing of the 300 old ones may remain.
    EXPECT_EQ(fs::file_size(file), 1 + 12 + 1 + 7);
    const tessel::FilePtr in = tessel::openFile(file, "rb");
    ASSERT_TRUE(in);
    tessel::ArchiveReader archive(in.get());
    std::string function, name;
    ASSERT_TRUE(archive.readString(function) && archive.readString(name));
    EXPECT_EQ(function, "/f/gamma.set");
    EXPECT_EQ(name, "No Name");
    EXPECT_EQ(archive.remaining(), 0u);
}

// The message goes out even though there is no link file to rewrite.
TEST(PhoneLink, TheHandOverIsAnnouncedAlsoWithoutAFile)
{
    zt::test::TestEnv env;
    zt::test::RecordingTarget target;
    const platform::WindowHandle handle = platform::registerTarget(&target);
    tessel::HandOverToHandset("/f/gamma.set", "No Name");
    EXPECT_FALSE(fs::exists(tessel::PhoneLinkFilePath()));
    // The number is assigned at run time from the name, so it has to be asked for rather than
    // written as a constant.
    const unsigned display = platform::registerWindowMessage("ZT Display");
    // Waits in short rounds and stops at the first message; the limit of 200 rounds keeps a lost
    // message from hanging the test.
    for (int i = 0; i < 200 && target.count() == 0; ++i) {
        platform::waitForMessages(10);
        platform::dispatchPendingMessages();
    }
    // Comes before the assertions, because a failed ASSERT leaves the function and the target
    // would stay registered after its end.
    platform::unregisterTarget(handle);
    ASSERT_EQ(target.count(), 1u);
    EXPECT_EQ(target.received()[0].msg, display);
    EXPECT_EQ(target.received()[0].wParam, 19u);
    EXPECT_EQ(target.received()[0].lParam, 4);
}

}  // namespace
