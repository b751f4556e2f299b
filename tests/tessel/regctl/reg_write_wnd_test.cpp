// The register write window: selection notices to its owner, and keep reading of its lines.
#include "tessel/regctl/reg_write_wnd.h"

#include <QListWidget>
#include <QTest>

#include "tessel/ui/shaded_button.h"
#include "tessel/ui/tip_list_box.h"
#include "plinth/plinth.h"
#include "tests/support/recording_target.h"
#include "tests/tessel/regctl/regctl_fixture.h"

namespace {

using namespace tessel;

// Checks how the lines of the register write window are read again and how the window reports
// selections. RereadRegisterLine parses one line, asks the reader it is given for the register and
// returns the line with the new value, or nothing when the text is no register line. The window
// tests register a recording target as owner, pass its handle to Create, and then either click
// lines and inspect the notices that arrived or change registers and call Refresh.
TEST(RereadRegisterLine, ReplacesTheValueAndLeavesOtherLines)
{
    // Answers 0x30 for exactly one register and -1 otherwise. The second case therefore expects
    // ffffffff, which is -1 written as an unsigned 32-bit hex number.
    const auto read = [](int id, int reg, int mask) { return id == 0x42 && reg == 0x350a && mask == 0xff ? 0x30 : -1; };
    const struct {
        const char* line;
        const char* expected;  // nullptr: not a register line
    } cases[] = {
        {"42 350a 10 ff", "42 350a 30 ff"},
        {"42 5000 1 ffff", "42 5000 ffffffff ffff"},
        {"sl 100", nullptr},
        {"42 350a 10", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const auto line = RereadRegisterLine(c.line, read);
        // A std::string must not be built from a null pointer, so the lines without an expected
        // text take the other branch.
        if (c.expected)
            EXPECT_EQ(line, std::optional<std::string>(c.expected)) << c.line;
        else
            EXPECT_FALSE(line) << c.line;
    }
}

class RegWriteWndTest : public zt::test::RegCtlTest {
protected:
    RegWriteWndTest() : owner(platform::registerTarget(&target, false)) {}
    // Runs before the members are destroyed, so the handle is withdrawn while target still exists.
    ~RegWriteWndTest() override { platform::unregisterTarget(owner); }

    // Must stay declared before owner: members are built in declaration order, and the initialiser
    // of owner registers this object.
    zt::test::RecordingTarget target;
    platform::WindowHandle owner;
    // Outlives the window, which is a local of each test. A QWidget deletes the children it still
    // has, and that must not happen to an object on the stack.
    QWidget parent;
};

TEST_F(RegWriteWndTest, ASelectionTellsTheOwnerWithTheCheckBoxState)
{
    CRegWriteWnd window;
    ASSERT_EQ(window.Create(&parent, owner), 1);
    EXPECT_EQ(window.parentWidget(), &parent);
    EXPECT_EQ(window.checkBox()->text(), "Reg write");
    EXPECT_EQ(window.checkBox()->objectName(), "1026");
    window.AddLines({"42 350a 20 ff", "sl 10", "42 5000 01 ff"});
    // The clicks below aim at item rectangles, which need a laid out list, so both widgets get a
    // size and are shown first.
    parent.resize(300, 200);
    window.resize(300, 200);
    parent.show();
    ASSERT_EQ(window.list()->count(), 3);

    QListWidget* list = window.list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
    EXPECT_EQ(window.GetSelectedLine(), "42 5000 01 ff");
    QTest::mouseClick(window.checkBox(), Qt::LeftButton);
    EXPECT_EQ(window.checkBox()->GetCheck(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    EXPECT_EQ(window.GetSelectedLine(), "42 350a 20 ff");

    const auto received = target.received();
    ASSERT_EQ(received.size(), 2u);
    // Two notices came from three clicks, as ticking the box sends none. The first line was
    // clicked with the box clear and the second with it ticked, so lParam is 0 and then 1, the
    // same as i.
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(received[i].msg, CRegWriteWnd::kSelectionNotice);
        EXPECT_EQ(received[i].wParam, CRegWriteWnd::kSelectionCode);
        EXPECT_EQ(received[i].lParam, platform::LParam(i)) << "the check box state";
    }

    // Leaves a line selected, so that Clear really has a selection to drop and could send a fourth
    // notice.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
    ASSERT_EQ(target.count(), 3u);
    window.Clear();
    EXPECT_EQ(target.count(), 3u) << "clearing the list is no selection";
    EXPECT_EQ(list->count(), 0);
}

TEST_F(RegWriteWndTest, KeepReadingRefreshesRegisterLinesOnly)
{
    CRegWriteWnd window;
    ASSERT_EQ(window.Create(&parent, owner), 1);
    window.AddLines({"42 350a 0 ff", "sl 10", "102 20 0 ffff"});
    setReg(0x350A, 0x18);
    // The numbers of a line are hexadecimal, so this value should appear as 33 in the line that
    // starts with 102.
    WriteRBUSMP(0x102, 0x20, 0x33, 0xFFFF);
    window.Refresh();
    EXPECT_EQ(window.list()->item(0)->text(), "42 350a 18 ff");
    EXPECT_EQ(window.list()->item(1)->text(), "sl 10");
    EXPECT_EQ(window.list()->item(2)->text(), "102 20 33 ffff") << "a virtual register read through the gate";
    window.Clear();
    EXPECT_EQ(window.list()->count(), 0);
}

TEST_F(RegWriteWndTest, WithoutAParentCreationFails)
{
    CRegWriteWnd window;
    EXPECT_EQ(window.Create(nullptr, owner), 0);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"dasfdsa"});
}

}  // namespace
