// The message box and pump hooks.
#include "platform/core/ui_hooks.h"

#include <thread>

#include <gtest/gtest.h>

#include "platform/core/messages.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/recording_target.h"
#include "tests/support/test_env.h"

namespace {

using namespace platform;

// Runs messageBox through its default handler for several button sets; a non-empty caption is
// printed before the text with a colon, and an empty one adds no prefix.
TEST(MessageBox, DefaultWritesToStandardErrorAndAnswersWithoutBlocking)
{
    struct Case {
        unsigned type;
        int answer;
        const char* caption;
        const char* printed;
    };
    const Case cases[] = {
        {MB_OK, IDOK, "", "Can't find 'a.txt' file\n"},
        {MB_OK | MB_ICONERROR, IDOK, "Lumera", "Lumera: Can't find 'a.txt' file\n"},
        {MB_YESNO | MB_ICONQUESTION, IDYES, "", "Can't find 'a.txt' file\n"},
        {MB_YESNOCANCEL, IDYES, "", "Can't find 'a.txt' file\n"},
        {MB_OKCANCEL, IDOK, "", "Can't find 'a.txt' file\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(messageBox("Can't find 'a.txt' file", c.caption, c.type), c.answer);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.printed);
    }
}

TEST(MessageBox, RecorderTakesEveryBoxFromAnyThreadAndRestoresTheDefault)
{
    {
        zt::test::MessageBoxRecorder recorder;
        recorder.setAnswer(IDNO);
        EXPECT_EQ(messageBox("Can not connect RegisterServer", "", MB_YESNO), IDNO);
        // Joining before boxes() is read makes this box the second entry and ensures it has been
        // recorded.
        std::thread([] { messageBox("Capturing Error!!", "Lumera"); }).join();
        const auto boxes = recorder.boxes();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].text, "Can not connect RegisterServer");
        EXPECT_EQ(boxes[0].type, MB_YESNO);
        EXPECT_EQ(boxes[1].caption, "Lumera");
    }
    // The recorder was destroyed with the block above, so this box is printed to standard error
    // again.
    testing::internal::CaptureStderr();
    messageBox("after");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "after\n");
}

TEST(Pump, DefaultDeliversWaitingMessagesAndAHookReplacesIt)
{
    // A private instance: no broadcast of another test process reaches this top-level target.
    zt::test::TestEnv env;
    zt::test::RecordingTarget counter;
    const WindowHandle handle = registerTarget(&counter);
    // Posting only queues the message; the count reaches 1 through the pump that follows.
    postMessage(handle, WM_USER, 0, 0);
    pumpWaitingMessages();
    EXPECT_EQ(counter.count(), 1u);

    int hookCalls = 0;
    setPumpHook([&] { ++hookCalls; });
    // The hook only counts its calls, so this message stays queued and the target's count remains
    // 1.
    postMessage(handle, WM_USER, 0, 0);
    pumpWaitingMessages();
    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(counter.count(), 1u) << "the hook decides what a pump does";
    // setPumpHook returns the hook it replaces, here the counting lambda, and passing null brings
    // the default back. The next pump then delivers the message still waiting, taking the count
    // from 1 to 2.
    EXPECT_FALSE(setPumpHook(nullptr) == nullptr);
    pumpWaitingMessages();
    EXPECT_EQ(counter.count(), 2u);
    // The handle was registered with the address of a local target, so it is unregistered before
    // that object goes out of scope.
    unregisterTarget(handle);
}

}  // namespace
