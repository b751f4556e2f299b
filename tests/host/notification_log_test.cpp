// The host's description of the notifications it receives.
#include "host/notification_log.h"

#include <deque>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/test_env.h"

namespace {

using platform::registerWindowMessage;
using platform::WM_USER;

// Checks isNotification and describe separately: 0x8001 and 0x0113 are not to be shown, yet
// describe must still name them by their raw hex code.
TEST(NotificationLog, DescribesUserCodesAndRegisteredBroadcasts)
{
    zt::test::TestEnv env;
    const host::NotificationLog log;
    struct Case {
        unsigned msg;
        platform::WParam wParam;
        platform::LParam lParam;
        bool shown;
        std::string text;
    };
    // Registered messages are described in the log's own spelling, so "zt rbus" reads "ZT RBUS".
    // Parameters appear in signed decimal and in hex: (0x43 << 16) | 0x300A gives 4403210
    // (0x43300A), and -1 gives 0xFFFFFFFF.
    const Case cases[] = {
        {WM_USER + 15, 153, 153, true, "WM_USER+15 wParam=153 (0x99) lParam=153 (0x99)"},
        {WM_USER, 96, 0, true, "WM_USER+0 wParam=96 (0x60) lParam=0 (0x0)"},
        {registerWindowMessage("zt rbus"), 0x80056, (0x43 << 16) | 0x300A, true,
         "ZT RBUS wParam=524374 (0x80056) lParam=4403210 (0x43300A)"},
        {registerWindowMessage("ZT Display"), 48, -1, true, "ZT Display wParam=48 (0x30) lParam=-1 (0xFFFFFFFF)"},
        {registerWindowMessage("ZT VCam"), 2457, 2, true, "ZT VCam wParam=2457 (0x999) lParam=2 (0x2)"},
        {0x8001, 0, 0, false, "0x8001 wParam=0 (0x0) lParam=0 (0x0)"},
        {registerWindowMessage("Some other message"), 0, 0, false, ""},
        {0x0113, 1, 0, false, "0x0113 wParam=1 (0x1) lParam=0 (0x0)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(log.isNotification(c.msg), c.shown) << c.msg;
        if (!c.text.empty()) {
            EXPECT_EQ(log.describe(c.msg, c.wParam, c.lParam), c.text);
        }
    }
}

TEST(NotificationLog, KeepsTheNewestLines)
{
    zt::test::TestEnv env;
    host::NotificationLog log;
    // The numbers all differ, so none folds and the loop fills the log exactly. The next add drops
    // "0", which leaves "1" in front.
    for (std::size_t i = 0; i < host::NotificationLog::kMaxLines; ++i)
        EXPECT_FALSE(log.add(std::to_string(i)).droppedOldest);
    const auto change = log.add("newest");
    EXPECT_TRUE(change.droppedOldest);
    EXPECT_EQ(change.index, host::NotificationLog::kMaxLines - 1);
    EXPECT_EQ(log.lines().size(), host::NotificationLog::kMaxLines);
    EXPECT_EQ(log.lines().front(), "1");
    EXPECT_EQ(log.lines().back(), "newest");
}

TEST(NotificationLog, FoldsRepeatsOfTheLastFewLinesIntoACount)
{
    zt::test::TestEnv env;
    host::NotificationLog log;
    const unsigned display = registerWindowMessage("ZT Display");
    log.add("export called");
    // A preview's per-frame pair of notices, alternating, each with the frame number in lParam.
    for (int frame = 1; frame <= 3; ++frame) {
        // With two notices alternating, a repeat is never the newest line, so folding has to look
        // further back. A differing lParam doesn't prevent it; the folded line takes the latest,
        // here 3.
        log.addNotification(WM_USER, 64, frame);
        log.addNotification(display, 48, frame);
    }
    const std::deque<std::string> expected{"export called", "WM_USER+0 wParam=64 (0x40) lParam=3 (0x3) (x3)",
                                           "ZT Display wParam=48 (0x30) lParam=3 (0x3) (x3)"};
    EXPECT_EQ(log.lines(), expected);

    // Another wParam is another notice.
    EXPECT_FALSE(log.addNotification(display, 153, 153).folded);

    // A line older than the fold window is added again, not folded.
    for (const char* other : {"a", "b", "c", "d"})
        log.add(other);
    // Seven lines have been added after the first "export called", which puts it out of the fold's
    // reach.
    EXPECT_FALSE(log.add("export called").folded);
    EXPECT_EQ(log.lines().back(), "export called");

    // Only "c", "d" and "export called" follow "b", so it is still near enough to fold; index
    // gives the position of the counted line.
    const auto again = log.add("b");
    EXPECT_TRUE(again.folded);
    EXPECT_EQ(log.lines()[again.index], "b (x2)");
}

}  // namespace
