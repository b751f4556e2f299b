// The tree dialog: title grammar, the tree from parent and own ids, a function's lines and comments,
// the send that holds the preview, register help, and the dialog on the simulated sensor.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <QCoreApplication>
#include <QFrame>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "outside/rbuscore/sim_sensor.h"
#include "platform/core/settings.h"
#include "plinth/plinth.h"
#include "tessel/funcdlg/func_ctrl_tree_dlg.h"
#include "tessel/funcdlg/func_tree_file.h"
#include "tessel/regctl/reg_write_wnd.h"
#include "tessel/ui/shaded_button.h"
#include "tessel/ui/skin_image_button.h"
#include "tessel/ui/splitter_panel.h"
#include "tessel/ui/status_progress_bar.h"
#include "tessel/ui/tip_list_box.h"
#include "tests/pictal/model/sensor_fixture.h"
#include "tests/tessel/func_images.h"
#include "tests/support/file_drop_events.h"
#include "tests/support/qt_app.h"
#include "tests/support/recording_target.h"

namespace {

using namespace tessel::funcdlg;

using outside::simreg::kGain;
using outside::simreg::kPattern;

// Reads the word that a send replaces with 0x110 while it runs. The tests give it another value
// first, so that both the hold and the restore can be seen.
int previewWord()
{
    return ReadRBUSMP(0x102, 0xA0, 0xFFFF);
}

// Each row parses one title on its own. The text starts right after the "@@" of the title line,
// and the counter supplies the own id where the title has none that counts.
TEST(FuncTreeTitle, Grammar)
{
    struct Case {
        const char* text;
        int parent;
        int id;
        const char* name;
        // In every row this is the resulting id plus one, whether the id was read from the title
        // or taken from the counter.
        int counterAfter;
    };
    // Row five traced: 3 becomes the parent, 4 the own id, 9 is dropped, the name ends before the
    // semicolon, and the counter moves from 1 to 5.
    const Case cases[] = {
        {" 0 1 Sensor\n", 0, 1, "Sensor", 2},
        {" Gamma\n", 0, 1, "Gamma", 2},
        {" 5 Gamma\n", 0, 1, "Gamma", 2},          // a parent counts only with an own id
        {" 0 7 Gamma 2\n", 0, 7, "Gamma 2", 8},
        {" 3 4 9 Name; rest\n", 3, 4, "Name", 5},  // the third number is ignored
        {"@ 1 2 Gamma\n", 0, 1, "@ 1 2 Gamma", 2},  // "@@@": read from the third '@'
        {" 12abc\n", 0, 1, "abc", 2},               // digits running into the name are no number
        {"\t1\t\t3  x\r\n", 1, 3, "x", 4},
        {" 0 70000 Big\n", 0, 1, "Big", 2},         // an id beyond 0xFFFF takes the counter
    };
    for (const Case& c : cases) {
        // Set anew for every row, because parseTreeTitle changes it and the ids expected in the
        // table assume a start at 1.
        int counter = 1;
        const RegFuncItem item = parseTreeTitle(c.text, counter);
        EXPECT_EQ(item.parent, c.parent) << c.text;
        EXPECT_EQ(item.id, c.id) << c.text;
        EXPECT_EQ(item.name, c.name) << c.text;
        EXPECT_EQ(counter, c.counterAfter) << c.text;
    }
    // Here one counter runs through two titles, as it does for the titles of one file: id 7 moves
    // it to 8, and the next title takes that 8.
    int counter = 1;
    parseTreeTitle(" 0 7 A\n", counter);
    EXPECT_EQ(parseTreeTitle(" B\n", counter).id, 8) << "a later title without an id gets 8";
}

// Covers the functions that work on the file alone, without a dialog. The base class supplies the
// simulated sensor, the temporary files and the recorded message boxes.
class FuncTreeFileTest : public zt::test::SensorTest {
protected:
    // Flattens the tree to pairs in node order, so a test can compare order and parentage at once.
    // A node's item indexes the items, while parentNode indexes the nodes and is negative for a
    // root, which gets an empty parent name.
    static std::vector<std::pair<std::string, std::string>> shape(const std::vector<RegFuncItem>& items)
    {
        std::vector<std::pair<std::string, std::string>> out;  // (name, parent name)
        const auto nodes = buildTree(items);
        for (const TreeNode& n : nodes)
            out.emplace_back(items[std::size_t(n.item)].name,
                             n.parentNode < 0 ? "" : items[std::size_t(nodes[std::size_t(n.parentNode)].item)].name);
        return out;
    }
};

// The nodes come depth first: a function is followed by its whole subtree before its next sibling.
TEST_F(FuncTreeFileTest, TreeFromParentAndOwnIds)
{
    const auto read = readTreeItems(writeFile("t.txt", "@@ 0 1 Sensor\n@@ 1 2 Gamma\n@@ 1 3 Window\n@@ 2 4 Curve\n"));
    ASSERT_TRUE(read.opened);
    using P = std::pair<std::string, std::string>;
    // Curve stands last in the file but comes before Window, because its parent id 2 puts it under
    // Gamma.
    EXPECT_EQ(shape(read.items),
              (std::vector<P>{{"Sensor", ""}, {"Gamma", "Sensor"}, {"Curve", "Gamma"}, {"Window", "Sensor"}}));

    // Lost names parent 9, which no title has, so it becomes a root. A and B name each other as
    // parent, so no root leads to them and both are left out.
    const auto orphans = readTreeItems(writeFile("o.txt", "@@ 9 5 Lost\n@@ 7 6 A\n@@ 6 7 B\n@@ 0 8 Root\n"));
    EXPECT_EQ(shape(orphans.items), (std::vector<P>{{"Lost", ""}, {"Root", ""}}))
        << "a missing parent makes a root; a cycle appears nowhere";
}

// Register lines ahead of the first title form a function of their own, which shifts the chapter
// numbers of all titles after it. Comment lines in that place do not.
TEST_F(FuncTreeFileTest, DefaultControlForLeadingRegisterLines)
{
    const auto lead = readTreeItems(writeFile("l.txt", "42 350a 1\n@@ A\n42 350a 2\n"));
    ASSERT_EQ(lead.items.size(), 2u);
    // The trailing blank belongs to the name.
    EXPECT_EQ(lead.items[0].name, "Default Control ");
    EXPECT_EQ(lead.items[1].name, "A");
    // The index counts from 0, while readTreeChapter counts from 1, so A's lines are read below as
    // chapter 2.
    EXPECT_EQ(lead.items[1].index, 1);

    const auto comment = readTreeItems(writeFile("c.txt", ";; about\n@@ A\n42 350a 2\n@@ B\n42 350a 3\n"));
    ASSERT_EQ(comment.items.size(), 2u);
    EXPECT_EQ(comment.items[0].name, "A") << "a comment line keeps no place for Default Control";
    // With no function made for the leading comment, A stays chapter 1 and the comment is handed
    // out with it.
    const ChapterContent first = readTreeChapter(path("c.txt"), 1);
    EXPECT_EQ(first.comments, std::vector<std::string>{" about\n"});
    // The file gives no mask, so the line comes back with the full mask ffff added.
    EXPECT_EQ(first.lines, std::vector<std::string>{"42 350a 2 ffff"});

    const ChapterContent leadChapter = readTreeChapter(path("l.txt"), 1);
    EXPECT_EQ(leadChapter.lines, std::vector<std::string>{"42 350a 1 ffff"});
    EXPECT_EQ(readTreeChapter(path("l.txt"), 2).lines, std::vector<std::string>{"42 350a 2 ffff"});
    EXPECT_FALSE(readTreeItems(path("none.txt")).opened);
}

// The preview word must read 0x110 during the send and its old value afterwards, also when the
// file is missing or the chapter writes no register.
TEST_F(FuncTreeFileTest, SendHoldsThePreviewAndRestoresItOnEveryPath)
{
    // A start value other than 0x110 is needed, or a send that forgets to hold or to restore would
    // pass.
    WriteRBUSMP(0x102, 0xA0, 0x5, 0xFFFF);
    const std::string file = writeFile("s.txt", "@@ A\n42 350a 21\n99 640 480\n42 5000 2\n@@ B\nsl 1\n");
    std::vector<int> seen, held;
    // The callback samples the preview word at the moment of each report. This shows that the hold
    // begins before the report of 0 and ends after the report of 100.
    sendTreeChapter(file, 1, 3, [&](int p) {
        seen.push_back(p);
        held.push_back(previewWord());
    });
    EXPECT_EQ(reg(kGain), 0x21);
    EXPECT_EQ(reg(kPattern), 2);
    EXPECT_EQ(ReadRBUS(0x98, 0x640), 0) << "the size line is a pseudo line, not bus traffic";
    // One line of three gives 33. No 66 is reported for the size line, and the last line gives
    // 100.
    EXPECT_EQ(seen, (std::vector<int>{0, 33, 100}));
    EXPECT_EQ(held, (std::vector<int>{0x110, 0x110, 0x110}));
    EXPECT_EQ(previewWord(), 0x5);

    seen.clear();
    // Even with no file and a line count of 0 the progress goes from 0 to 100, so a bar that
    // follows it does not stay half filled.
    sendTreeChapter(path("missing.txt"), 1, 0, [&](int p) { seen.push_back(p); });
    EXPECT_EQ(seen, (std::vector<int>{0, 100}));
    EXPECT_EQ(previewWord(), 0x5) << "restored also when the file cannot be opened";
    seen.clear();
    sendTreeChapter(file, 2, 1, [&](int p) { seen.push_back(p); });
    EXPECT_EQ(seen, (std::vector<int>{0, 100})) << "a chapter of sleep lines ends at 100";
    // The send raises no message box, not even for the missing file.
    EXPECT_TRUE(boxes.texts().empty());
}

// A dump reads the registers that a chapter names and writes the live values. Register help
// collects the lines under one heading of the help file.
TEST_F(FuncTreeFileTest, DumpAndRegisterHelp)
{
    // Differs from the 21 in the file, so the dump shows which number comes from the sensor (33)
    // and which from the file (21, after the semicolon). The "98" line leaves nothing in the dump.
    setReg(kGain, 0x33);
    const std::string file = writeFile("d.txt", "@@ A\n42 350a 21\n98 5 0\n@@ B\n42 5000 2\n");
    dumpTreeChapter(file, 1, path("dump.txt"));
    EXPECT_EQ(readFile(path("dump.txt")), "42 350a 33 ffff ; 21  \n");

    // The heading "**1a 42" occurs twice. The first one with its two lines is the one returned,
    // and the next "**" line ends it.
    const std::string help = writeFile("sensor.help", "**1a 42\nfirst line\nsecond\n**42 1a\nother\n**1a 42\n");
    // The arguments are device id, then register, the reverse of the order in the heading. The
    // first entry is a caption made from the file name without its extension.
    EXPECT_EQ(readRegisterHelp(help, 0x42, 0x1A),
              (std::vector<std::string>{"Reg[0x1a] info from DB[sensor]", "first line\n", "second\n"}));
    // Swapped arguments find "**42 1a": the caption and "other" make two entries.
    EXPECT_EQ(readRegisterHelp(help, 0x1A, 0x42).size(), 2u) << "register then device id";
    // The path "NULL" yields nothing at all, not even the caption.
    EXPECT_TRUE(readRegisterHelp("NULL", 0x42, 0x1A).empty());
}

// Runs the real dialog against the simulated sensor. The base class is handed a call that sets up
// the Qt application, which has to exist before any widget is made.
class FuncTreeDlgTest : public zt::test::SensorTest {
protected:
    FuncTreeDlgTest() : SensorTest([] { zt::test::qtApp(); }) {}
    // Removes a dialog that the test left open. If the dialog has already deleted itself, the
    // pointer is null and the delete does nothing.
    ~FuncTreeDlgTest() override { delete dlg.data(); }

    CFuncCtrlTreeDlg* open(const std::string& file)
    {
        dlg = CFuncCtrlTreeDlg::CreateModeless(0, file, 1, 0);
        dlg->show();
        return dlg.data();
    }
    // Looked up through the current dialog at each call, since some tests open a second one. A
    // dialog must be open when this is called.
    QTreeWidget* tree() const { return dlg->findChild<QTreeWidget*>("1039"); }
    static QStringList texts(const QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    QStringList comments() const { return texts(dlg->findChild<QListWidget*>("1005")); }

    // A QPointer, because a closed dialog deletes itself; it then turns null instead of dangling.
    QPointer<CFuncCtrlTreeDlg> dlg;
};

// Follows one dialog through its life: selecting shows a function's comments, sending writes its
// registers, and closing tells the owner.
TEST_F(FuncTreeDlgTest, SelectShowsDoubleClickSendsCloseNotifies)
{
    setReg(kGain, 0x11);
    const std::string file = writeFile("tree.fn", "@@ 0 1 Sensor\n;; the whole sensor\n42 5000 3\n@@ 1 2 Gain\n42 350a 44\n");
    open(file);
    EXPECT_EQ(dlg->windowTitle(), "tree v2.0.3");
    ASSERT_EQ(tree()->topLevelItemCount(), 1);
    QTreeWidgetItem* sensor = tree()->topLevelItem(0);
    ASSERT_EQ(sensor->childCount(), 1);
    tree()->setCurrentItem(sensor->child(0));
    EXPECT_EQ(dlg->currentChapter(), 2);
    EXPECT_EQ(comments().size(), 5) << "the banner of a function without comments";
    tree()->setCurrentItem(sensor);
    EXPECT_EQ(comments(), QStringList{" the whole sensor"});

    // The sensor's item was selected last, and SendFunction sends the current one, so Gain must be
    // selected again first.
    tree()->setCurrentItem(sensor->child(0));
    dlg->SendFunction();
    EXPECT_EQ(reg(kGain), 0x44);
    tessel::CStatusProgressBar* progress = nullptr;
    for (QWidget* child : dlg->findChildren<QWidget*>()) {  // no meta-object: findChild cannot cast to it
        if ((progress = dynamic_cast<tessel::CStatusProgressBar*>(child)))
            break;
    }
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->GetPos(), 100);
    EXPECT_EQ(progress->geometry(), dlg->findChild<QFrame*>("1040")->geometry()) << "over frame 1040";
    // A full bar is drawn from the filled tile of bitmap 1006, green, not the built-in blue tiles.
    const QColor middle = progress->grab().toImage().pixelColor(progress->width() / 2, progress->height() / 2);
    EXPECT_GT(middle.green(), middle.blue() + 40) << middle.name().toStdString();
    // The message names the function by its number from 1. The value 3 in kPattern comes from
    // Sensor, function 1, although Gain is still selected.
    platform::sendMessage(dlg->messageHandle(), platform::WM_USER, CFuncCtrlTreeDlg::kRunFunction, 1);
    EXPECT_EQ(reg(kPattern), 3);

    zt::test::RecordingTarget owner;
    const platform::WindowHandle handle = platform::registerTarget(&owner, false);
    dlg->setOwner(handle);
    dlg->close();
    // The note to the owner is posted, so it arrives only when the queue is dispatched.
    platform::dispatchPendingMessages();
    ASSERT_EQ(owner.count(), 1u);
    EXPECT_EQ(owner.received()[0].msg, 0x40Fu);
    EXPECT_EQ(owner.received()[0].wParam, 153u);
    // The target is a local object and must be unregistered before it goes out of scope.
    platform::unregisterTarget(handle);
}

// A send drains the message queue between its steps, so user input can arrive in the middle of it.
// A second send is then ignored, and a close is remembered until the first send has finished.
TEST_F(FuncTreeDlgTest, CloseDuringASendWaitsAndTheSendIsNotReentered)
{
    WriteRBUSMP(0x102, 0xA0, 0x7, 0xFFFF);
    // The numbers 10 to 59 are written in decimal but read as hexadecimal, so the last line writes
    // 0x59. Fifty lines give the send time to drain the queue.
    std::string text = "@@ A\n";
    for (int i = 0; i < 50; ++i)
        text += "42 350a " + std::to_string(i + 10) + "\n";
    open(writeFile("long.fn", text));
    tree()->setCurrentItem(tree()->topLevelItem(0));
    bool closedMidway = false;
    // While the queue is drained mid-send, the user double-clicks again and closes the dialog.
    platform::setPumpHook([&] {
        if (!closedMidway && dlg) {
            // Set before the calls below, so that the hook does not act again if they drain the
            // queue themselves.
            closedMidway = true;
            dlg->SendFunction();
            dlg->close();
            EXPECT_TRUE(dlg->isVisible()) << "the dialog stays while its send runs";
            EXPECT_EQ(previewWord(), 0x110);
        }
    });
    QPointer<CFuncCtrlTreeDlg> alive = dlg;
    alive->SendFunction();
    // The hook refers to local variables of this test, so it has to go before they do.
    platform::setPumpHook(nullptr);
    EXPECT_TRUE(closedMidway);
    EXPECT_EQ(reg(kGain), 0x59) << "the send ran to its end once";
    EXPECT_EQ(previewWord(), 0x7);
    ASSERT_FALSE(alive.isNull());
    EXPECT_FALSE(alive->isVisible()) << "the close asked for meanwhile happened at the end";
    // The close leaves the deletion to a deferred event. No event loop runs here to deliver it, so
    // it is sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

// A click on a line of the write window looks up that register's help, and also writes the line
// once "Reg write" is ticked. Filling or replacing the lines must write nothing.
TEST_F(FuncTreeDlgTest, ChosenFunctionFillsTheWriteWindowWhichWritesWithItsBoxTicked)
{
    const std::string help = writeFile("ov.help", "**350a 42\nAnalog gain, 16 per unit\n");
    // Stored before the dialog opens, since the dialog picks the help path up from there by
    // itself.
    ASSERT_TRUE(platform::RegistryKey("Software\\Velkaro App\\ZTDB").setString("ZTSensorRegHelp", help));
    setReg(kGain, 0x11);
    open(writeFile("h.fn", "@@ A\n42 5000 1\n@@ B\n42 350a 55\nsl 5\n"));
    EXPECT_EQ(dlg->helpPath(), help);
    tessel::CRegWriteWnd* window = dlg->registerWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parentWidget(), dlg->treeSplitter()) << "the window is the tree's neighbour pane";
    EXPECT_TRUE(window->isVisible());

    tree()->setCurrentItem(tree()->topLevelItem(1));
    QListWidget* lines = window->list();
    // The register line is shown with its mask added, the sleep line just as it stands in the
    // file, with its line break.
    EXPECT_EQ(texts(lines), (QStringList{"42 350a 55 ffff", "sl 5\n"}));
    tree()->setCurrentItem(tree()->topLevelItem(0));
    EXPECT_EQ(texts(lines), QStringList{"42 5000 1 ffff"}) << "the previous function's lines are gone";
    tree()->setCurrentItem(tree()->topLevelItem(1));

    // A list view takes its mouse input at the viewport, and visualItemRect is given in the
    // viewport's coordinates.
    QTest::mouseClick(lines->viewport(), Qt::LeftButton, {}, lines->visualItemRect(lines->item(0)).center());
    EXPECT_EQ(comments(), (QStringList{"Reg[0x350a] info from DB[ov]", "Analog gain, 16 per unit"}));
    EXPECT_EQ(reg(kGain), 0x11) << "\"Reg write\" is off";

    tessel::CShadedButton* box = window->checkBox();
    ASSERT_EQ(box->objectName(), "1026");
    QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_EQ(box->GetCheck(), 1);
    QTest::mouseClick(lines->viewport(), Qt::LeftButton, {}, lines->visualItemRect(lines->item(1)).center());
    EXPECT_EQ(reg(kGain), 0x11) << "a sleep line is neither written nor looked up";
    // Still the help of the line clicked before, because a sleep line names no register.
    EXPECT_EQ(comments(), (QStringList{"Reg[0x350a] info from DB[ov]", "Analog gain, 16 per unit"}));
    QTest::mouseClick(lines->viewport(), Qt::LeftButton, {}, lines->visualItemRect(lines->item(0)).center());
    EXPECT_EQ(reg(kGain), 0x55);

    // Another function replaces the lines; no line of the old list is written on the way.
    open(writeFile("two.fn", "@@ A\n42 350a 66\n42 5000 2\n@@ B\n42 5000 1\n"));
    // The window and the list fetched earlier belong to the previous dialog, so both are fetched
    // again.
    window = dlg->registerWindow();
    lines = window->list();
    // The new dialog has its own box. It must be ticked here, or an unwanted write further down
    // could not show.
    QTest::mouseClick(window->checkBox(), Qt::LeftButton);
    tree()->setCurrentItem(tree()->topLevelItem(0));
    setReg(kGain, 0x11);
    // This click makes row 1 the current row, so emptying the list later could move the current
    // row to row 0, whose write of 66 the check on kGain would reveal.
    QTest::mouseClick(lines->viewport(), Qt::LeftButton, {}, lines->visualItemRect(lines->item(1)).center());
    EXPECT_EQ(reg(kPattern), 2);
    // Cleared after the wanted write, so that a second write of 2, or a write of the new
    // function's 1, can be told apart.
    setReg(kPattern, 0);
    tree()->setCurrentItem(tree()->topLevelItem(1));
    EXPECT_EQ(reg(kGain), 0x11);
    EXPECT_EQ(reg(kPattern), 0);
}

TEST_F(FuncTreeDlgTest, KeepReadingRefreshesTheWriteWindow)
{
    setReg(kGain, 0x11);
    open(writeFile("k.fn", "@@ A\n42 350a 55\nsl 5\n"));
    tree()->setCurrentItem(tree()->topLevelItem(0));
    // The command switches keep reading on; the timer message then does one round of reading.
    dlg->onCommand(ID_KEEP_READING);
    ASSERT_TRUE(dlg->keepReading());
    setReg(kGain, 0x2B);
    // Sent directly, so the test need not wait for the timer to fire.
    platform::sendMessage(dlg->messageHandle(), platform::WM_TIMER, KeepReadingTimer, 0);
    // The value read from the sensor, 2b, takes the place of the file's 55, and the line without a
    // register stays as it was.
    EXPECT_EQ(texts(dlg->registerWindow()->list()), (QStringList{"42 350a 2b ffff", "sl 5\n"}));
    dlg->onCommand(1034);
    EXPECT_FALSE(dlg->keepReading()) << "Refresh stops keep reading";
}

// Simple display hides the write window and gives its room to the tree, but only when the panes
// stand side by side.
TEST_F(FuncTreeDlgTest, DisplayModeMaximisesTheTreeSideBySideOnly)
{
    open(writeFile("m.fn", "@@ A\n42 350a 55\n"));
    dlg->resize(500, 400);
    tessel::CSplitterBar* splitter = dlg->treeSplitter();
    ASSERT_EQ(splitter->GetArrangement(), int(tessel::SplitArrangement::SideBySide));
    tessel::CRegWriteWnd* window = dlg->registerWindow();
    EXPECT_TRUE(window->isVisible()) << "the flag given at creation is only stored";
    // Below its lines the write window shows its list's dark cyan; maximised, the tree's white is there.
    const QWidget* lines = window->list();
    // Taken in dialog coordinates while the window is still shown, so the same point can be
    // examined after the window is hidden.
    const QPoint spot = lines->mapTo(dlg.data(), lines->rect().center());
    // Adds up the differences of the three channels and allows less than 24 for small drawing
    // differences. Dark cyan against white gives 255 + 163 + 163 = 581, so the two cannot be
    // confused.
    const auto near = [](QRgb pixel, QColor expected) {
        return std::abs(qRed(pixel) - expected.red()) + std::abs(qGreen(pixel) - expected.green()) +
                   std::abs(qBlue(pixel) - expected.blue()) <
               24;
    };
    EXPECT_TRUE(near(dlg->grab().toImage().pixel(spot), QColor(0, 0x5C, 0x5C)));
    dlg->onCommand(ID_SIMPLE_DISPLAY);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(tree()->width(), splitter->width());
    EXPECT_TRUE(near(dlg->grab().toImage().pixel(spot), Qt::white));
    dlg->onCommand(ID_FULL_DISPLAY);
    EXPECT_TRUE(window->isVisible());
    EXPECT_LT(tree()->width(), splitter->width());
    // Clears away the first dialog before the pointer takes the second one.
    delete dlg.data();

    dlg = CFuncCtrlTreeDlg::CreateForTable(0, path("m.fn"), 1);
    dlg->show();
    ASSERT_EQ(dlg->treeSplitter()->GetArrangement(), int(tessel::SplitArrangement::Stacked));
    dlg->onCommand(ID_SIMPLE_DISPLAY);
    EXPECT_TRUE(dlg->registerWindow()->isVisible()) << "the table layout keeps both panes";
}

// The buttons are found by their numbers and act on the dialog when clicked.
TEST_F(FuncTreeDlgTest, SkinnedButtonsCommandTheDialog)
{
    const std::string file = writeFile("r.fn", "@@ A\n42 350a 55\n");
    open(file);
    auto* refresh = dlg->findChild<tessel::CSkinImageButton*>("1034");
    auto* modify = dlg->findChild<tessel::CSkinImageButton*>("1035");
    ASSERT_NE(refresh, nullptr);
    ASSERT_NE(modify, nullptr);
    EXPECT_EQ(refresh->size(), QSize(80, 24));
    EXPECT_EQ(modify->geometry(), QRect(80, 0, 80, 24));
    // The file changes behind the open dialog. The three items appear after the click, which shows
    // that Refresh reads the file again.
    writeFile("r.fn", "@@ A\n@@ B\n@@ C\n");
    QTest::mouseClick(refresh, Qt::LeftButton);
    EXPECT_EQ(tree()->topLevelItemCount(), 3);
    EXPECT_FALSE(dlg->findChild<QPushButton*>("1038")->isVisible()) << "no hand-over from the tree dialog";
}

TEST_F(FuncTreeDlgTest, TreeItemsCarryTheirImages)
{
    open(writeFile("i.fn", "@@ 0 1 Sensor\n@@ 1 2 Gain\n"));
    const QTreeWidgetItem* sensor = tree()->topLevelItem(0);
    ASSERT_NE(sensor, nullptr);
    const QImage normal = zt::test::iconPicture(sensor->icon(0));
    const QImage selected = zt::test::iconPicture(sensor->icon(0), QIcon::Selected);
    EXPECT_EQ(normal, zt::test::stripCell(1002, 0));
    EXPECT_EQ(selected, zt::test::stripCell(1002, 1));
    // Without this the two comparisons above would also hold for a strip whose cells look alike.
    EXPECT_NE(normal, selected);
    EXPECT_EQ(zt::test::iconPicture(sensor->child(0)->icon(0)), normal);
}

// A missing file still leaves an open dialog with an empty tree, and a later drop of a single file
// fills it.
TEST_F(FuncTreeDlgTest, DropAndMissingFile)
{
    open(path("none.fn"));
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"can not find the file"});
    EXPECT_EQ(tree()->topLevelItemCount(), 0);
    boxes.clear();
    // Neither file exists, yet the one message is about their number: the count is checked before
    // any file is opened.
    dlg->DropFiles({path("a.fn"), path("b.fn")});
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Don't put 2 or more file at the same time"});
    dlg->DropFiles({writeFile("c.fn", "@@ X\n@@ Y\n")});
    EXPECT_EQ(dlg->file(), path("c.fn"));
    EXPECT_EQ(tree()->topLevelItemCount(), 2);
}

// A dropped name that is not UTF-8 is the file shown, beside a file with U+FFFD in that place; a drop of
// what is no file here says so and keeps the file shown.
TEST_F(FuncTreeDlgTest, ADroppedNameIsTheFileDropped)
{
    // The lone byte E9 is not valid UTF-8. A name passed through a lossy conversion would turn
    // into the name of the file written next, which has two titles, so the count of one below
    // tells them apart.
    const std::string latin = writeFile("caf\xE9.fn", "@@ Latin\n42 5000 1\n");
    writeFile("caf\xEF\xBF\xBD.fn", "@@ Other one\n@@ Other two\n");
    open(writeFile("first.fn", "@@ First\n"));
    ASSERT_TRUE(zt::test::dropUriList(tree()->viewport(), zt::test::fileUriList({latin})));
    EXPECT_TRUE(boxes.texts().empty());
    EXPECT_EQ(dlg->file(), latin);
    ASSERT_EQ(tree()->topLevelItemCount(), 1);
    EXPECT_EQ(tree()->topLevelItem(0)->text(0), "Latin");

    // The name after the two slashes is a host, so the address points to another computer and is
    // refused without touching the file shown.
    ASSERT_TRUE(zt::test::dropUriList(tree()->viewport(), "file://lab/regs.fn\r\n"));
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Can't open 'file://lab/regs.fn' file\n"
                                                      "It is a file on another computer."});
    EXPECT_EQ(dlg->file(), latin);
    EXPECT_EQ(tree()->topLevelItemCount(), 1);
}

}  // namespace
