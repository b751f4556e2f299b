// The edit pane's accessories: the button bar's commands and layout, the rich edit's notices, the
// two-window container, and a save that fails.
#include <QTest>

#include "quillet/editui/edit_button_bar.h"
#include "quillet/editui/editor_host_dlg.h"
#include "quillet/editui/nw_edit_view.h"
#include "quillet/editui/script_edit_pane.h"
#include "quillet/editui/script_rich_edit.h"
#include "quillet/editui/split_pair_wnd.h"
#include "tests/quillet/editui_fixture.h"

namespace quillet::test {
namespace {

using AccessoriesTest = WidgetTest;

// Puts the small widgets around the script editor under the fixture's owner window, drives them
// with simulated clicks and keys, and checks their geometry and the commands that reach the owner.
// The owner records notices, and paneCommands reads the pane commands out of them, so a test
// clears the notices before the step it wants to look at alone. The last test goes through a whole
// edit pane, from a button click to a save that fails.
TEST_F(AccessoriesTest, ButtonBarSendsItsCommandsAndStacksItsButtons)
{
    CEditButtonBar bar;
    ASSERT_TRUE(bar.Create(&owner));
    bar.setGeometry(0, 0, 60, 400);
    // A button's top is 40 * (id - 1056), so 1058 sits at 80. The commands skip 0x1001 and cannot
    // be worked out from the id in the same way.
    const struct {
        int id;
        platform::WParam command;
        QRect rect;
    } cases[] = {
        {1056, 0x1000, {0, 0, 60, 40}},    {1057, 0x1002, {0, 40, 60, 40}},   {1058, 0x1003, {0, 80, 60, 40}},
        {1059, 0x1004, {0, 120, 60, 40}},  {1060, 0x1005, {0, 160, 60, 40}},
    };
    for (const auto& c : cases) {
        owner.notices.clear();
        QTest::mouseClick(bar.button(c.id), Qt::LeftButton);
        EXPECT_EQ(paneCommands(), std::vector<platform::WParam>{c.command}) << c.id;
        EXPECT_EQ(bar.button(c.id)->geometry(), c.rect) << c.id;
    }
    // Qt takes a single & in a button text as a shortcut mark; && shows one &.
    EXPECT_EQ(bar.button(1056)->text(), "Save && \nCompile");
    owner.notices.clear();
    QTest::mouseClick(bar.button(CEditButtonBar::kFiller), Qt::LeftButton);
    EXPECT_TRUE(paneCommands().empty());
    // The five buttons take 5 * 40 = 200 of the 400 pixels, and the filler gets the rest.
    EXPECT_EQ(bar.button(CEditButtonBar::kFiller)->geometry(), QRect(0, 200, 60, 200));
}

TEST_F(AccessoriesTest, RichEditReportsChangesAndKeys)
{
    CScriptRichEdit edit(&owner);
    edit.setPlainText("quiet");  // no notify window yet
    EXPECT_TRUE(paneCommands().empty());
    edit.setNotifyWindow(&owner);
    edit.setPlainText("changed");
    EXPECT_FALSE(paneCommands().empty());
    owner.notices.clear();
    // End moves the caret and leaves the text alone, so the key notice arrives without a change
    // notice.
    QTest::keyClick(&edit, Qt::Key_End);
    EXPECT_EQ(paneCommands(), std::vector<platform::WParam>{0x2000});
}

TEST_F(AccessoriesTest, SplitPairLaysOutItsTwoWindows)
{
    CSplitPairWnd pair;
    ASSERT_TRUE(pair.Create(&owner));
    pair.setGeometry(0, 0, 400, 300);
    QWidget first;
    QWidget second;
    // The last argument picks the direction, 0 side by side and 1 stacked; the one before it is
    // the first window's width or height. Here 400 - 30 leaves 370 for the second.
    pair.SetPanes(&first, &second, 30, 0);
    EXPECT_EQ(first.geometry(), QRect(0, 0, 30, 300));
    EXPECT_EQ(second.geometry(), QRect(30, 0, 370, 300));
    pair.SetPanes(&first, &second, 50, 1);
    EXPECT_EQ(first.geometry(), QRect(0, 0, 400, 50));
    EXPECT_EQ(second.geometry(), QRect(0, 50, 400, 250));
    // A Qt parent deletes the children it still has, and these two live on the stack.
    first.setParent(nullptr);
    second.setParent(nullptr);
}

TEST_F(AccessoriesTest, AScriptThatCannotBeSavedIsNotCompiled)
{
    CScriptEditPane pane;
    ASSERT_TRUE(pane.Create(&owner));
    const std::filesystem::path folder = env.root() / "gone";
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "s.ztt").string();
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // pane opens the file.
    std::ofstream(file) << "60 01 02\n";
    pane.OpenInEditor(file);
    pane.editorHost()->view()->insertAt("x", 0, 0);
    // With its folder gone the file can no longer be written, which makes the save behind button
    // 1056 fail.
    std::filesystem::remove_all(folder);
    owner.notices.clear();
    QTest::mouseClick(pane.buttonBar()->button(1056), Qt::LeftButton);
    EXPECT_TRUE(paneCommands().empty());
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_NE(boxes.texts()[0].find(file), std::string::npos);
    EXPECT_TRUE(pane.IsEditorModified());
}

}  // namespace
}  // namespace quillet::test
