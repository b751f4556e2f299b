// The register file list panel: its eight table in the profile, adding around kept entries, the
// commands on an entry and the function dialog it opens and moves beside itself.
#include <algorithm>
#include <filesystem>
#include <string>

#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "platform/core/ascii_case.h"
#include "platform/core/instance.h"
#include "platform/core/settings.h"
#include "platform/qt/message_window.h"
#include "plinth/plinth.h"
#include "tessel/funcdlg/func_ctrl_dlg.h"
#include "tessel/funcdlg/func_dlg_openers.h"
#include "tessel/funcdlg/reg_file_list_dlg.h"
#include "tessel/funcdlg/reg_file_slots.h"
#include "tests/pictal/model/sensor_fixture.h"
#include "tests/tessel/func_images.h"
#include "tests/support/file_drop_events.h"
#include "tests/support/qt_app.h"
#include "tests/support/text_fit.h"
#include "tests/support/window_framed.h"
#include "tests/support/window_manager_answers.h"

namespace {

using tessel::funcdlg::RegFileSlots;

// Exercises the eight-slot register file table first by itself, then through the panel that shows
// it. The table tests call RegFileSlots directly and compare slot positions, profile contents and
// reloaded tables. The panel tests open a panel by list name, add files by message, run commands
// on the current row and read the result from the tree widget, the message boxes or the function
// dialog. Tables and panels with the same list name meet in the profile, so tests use differing
// list names unless sharing is what they check.
class FileListTest : public zt::test::SensorTest {
protected:
    FileListTest() : SensorTest([] { zt::test::qtApp(); }) {}

    // A function file (one title): "Func", 0 lines.
    std::string functions(const std::string& name) { return writeFile(name, "@@ A\n42 350a 10\n"); }
    // Gives one name for each slot, top first, with "-" for an empty one, so that a comparison
    // checks positions as well as contents. Directories are dropped.
    static std::vector<std::string> names(const RegFileSlots& table)
    {
        std::vector<std::string> out;
        for (int i = 0; i < RegFileSlots::kSlots; ++i)
            out.push_back(table.slot(i).empty() ? "-" : std::filesystem::path(table.slot(i).fileName).filename().string());
        return out;
    }
};

TEST_F(FileListTest, NewFilesMoveTheFreeOnesDownAroundKeptSlots)
{
    RegFileSlots table("test");
    // Each add puts its file in slot 0 and pushes the others down, so after eight adds f8 is on
    // top and f1 in the last slot.
    for (int i = 1; i <= 8; ++i) {
        const std::string number = std::to_string(i);
        ASSERT_TRUE(table.add(functions("f" + number + ".txt")));
    }
    EXPECT_EQ(names(table), (std::vector<std::string>{"f8.txt", "f7.txt", "f6.txt", "f5.txt", "f4.txt", "f3.txt",
                                                      "f2.txt", "f1.txt"}));
    table.toggleKeep(3);  // f5 stays in slot 3
    // With f5 fixed in slot 3, f8 and f7 move to slots 1 and 2, f6 jumps over f5 into slot 4, f4,
    // f3 and f2 follow in 5 to 7, and f1 falls out.
    ASSERT_TRUE(table.add(functions("f9.txt")));
    EXPECT_EQ(names(table), (std::vector<std::string>{"f9.txt", "f8.txt", "f7.txt", "f5.txt", "f6.txt", "f4.txt",
                                                      "f3.txt", "f2.txt"}))
        << "f1 in the last slot is lost";
    table.toggleKeep(0);  // a kept top entry moves down to the next free slot
    // Here f9 is kept in slot 0, yet the new file still takes the top. f9 goes to slot 1 and stays
    // marked as kept, while f5 does not leave slot 3.
    ASSERT_TRUE(table.add(functions("f10.txt")));
    EXPECT_EQ(names(table)[0], "f10.txt");
    EXPECT_EQ(names(table)[1], "f9.txt");
    EXPECT_TRUE(table.slot(1).kept());
    EXPECT_EQ(names(table)[3], "f5.txt");
}

TEST_F(FileListTest, NeitherAKeptSlotIsOverwrittenNorAFailedFileAdded)
{
    RegFileSlots table("test");
    // The file just added is always in slot 0, so keeping slot 0 after each add marks them one by
    // one. The next add moves the kept top entry down, until eight kept entries leave no free
    // slot.
    for (int i = 0; i < RegFileSlots::kSlots; ++i) {
        const std::string number = std::to_string(i);
        ASSERT_TRUE(table.add(functions("k" + number + ".txt")));
        table.toggleKeep(0);
    }
    const auto before = names(table);
    EXPECT_FALSE(table.add(functions("new.txt"))) << "every slot is kept";
    EXPECT_EQ(names(table), before);

    // A table of another name starts empty, so the refused adds can be seen to leave no trace in
    // it.
    RegFileSlots fresh("test2");
    EXPECT_FALSE(fresh.add(path("missing.txt")));
    EXPECT_FALSE(fresh.add("ab")) << "a name too short to be checked";
    EXPECT_EQ(names(fresh), std::vector<std::string>(8, "-"));
}

TEST_F(FileListTest, TypeLineCountAndProfileSections)
{
    // Sixteen register lines follow the header, and the table shows the count in hexadecimal: 16
    // becomes "10".
    std::string rgb565 = "# 98 2\n";
    for (int i = 0; i < 16; ++i)
        rgb565 += "42 1 1\n";
    RegFileSlots table("ZT4120AWBFileList");
    ASSERT_TRUE(table.add(functions("f.txt")));
    EXPECT_EQ(RegFileSlots::typeText(table.slot(0).type), "Func");
    EXPECT_EQ(table.slot(0).info, "0");
    ASSERT_TRUE(table.add(writeFile("rgb.txt", rgb565)));
    EXPECT_EQ(RegFileSlots::typeText(table.slot(0).type), "RGB565");
    EXPECT_EQ(table.slot(0).info, "10");
    // Pairs of a type and the index of its picture. Types 7 and 255 share picture 1; 255 is also
    // the type stored for an empty slot, as the profile check on slot 7 below shows.
    const std::pair<int, int> images[] = {{119, 0}, {0, 2}, {2, 4}, {6, 8}, {80, 9}, {7, 1}, {255, 1}};
    for (const auto& [type, image] : images)
        EXPECT_EQ(RegFileSlots::typeImage(type), image) << type;
    // Slot 1 holds f.txt by now, since rgb.txt was added after it and took slot 0.
    table.toggleKeep(1);
    table.save();

    // Reads the profile directly to pin the stored format: one section per slot, named by the list
    // name, "-RBUSList-" and the slot number. The default of -1 differs from each expected value,
    // so a missing key cannot pass for a stored one.
    const platform::AppProfile profile(RegFileSlots::kProfileApp);
    EXPECT_EQ(profile.getString("ZT4120AWBFileList-RBUSList-0", "FileName"), path("rgb.txt"));
    EXPECT_EQ(profile.getInt("ZT4120AWBFileList-RBUSList-0", "Type", -1), 2);
    EXPECT_EQ(profile.getInt("ZT4120AWBFileList-RBUSList-1", "Status", -1), 1);
    EXPECT_EQ(profile.getInt("ZT4120AWBFileList-RBUSList-7", "Type", -1), 255);

    RegFileSlots again("ZT4120AWBFileList");
    again.load();
    EXPECT_EQ(names(again), names(table));
    EXPECT_TRUE(again.slot(1).kept());
}

// Another process on the same list saves between this table's load and its save: what it added
// survives this save, what this table dropped stays dropped, and its own later save keeps what this
// one added.
TEST_F(FileListTest, ASaveKeepsWhatAnotherProcessStored)
{
    RegFileSlots before("merged");
    ASSERT_TRUE(before.add(functions("old1.txt")));
    ASSERT_TRUE(before.add(functions("old2.txt")));
    before.save();

    // This load must come before the other table's save, otherwise there would be nothing to
    // merge: here knows only old2 and old1.
    RegFileSlots here("merged");
    here.load();
    RegFileSlots there("merged");  // the other process's table
    there.load();
    ASSERT_TRUE(there.add(functions("x.txt")));
    ASSERT_TRUE(there.add(functions("y.txt")));
    there.toggleKeep(0);
    there.save();

    ASSERT_TRUE(here.add(functions("mine.txt")));
    // Adding mine.txt made the order mine, old2, old1, so old1 is in slot 2.
    here.remove(2);  // old1
    here.save();
    RegFileSlots stored("merged");
    stored.load();
    // The other table's additions y and x come first, then this table's own mine and old2. old1 is
    // still in the stored list at the time of the save but was removed here, so it must not
    // return.
    EXPECT_EQ(names(stored), (std::vector<std::string>{"y.txt", "x.txt", "mine.txt", "old2.txt", "-", "-", "-", "-"}));
    EXPECT_TRUE(stored.slot(0).kept()) << "taken in as the other stored it";
    EXPECT_EQ(names(here), names(stored)) << "the saving table shows what it stored";

    // This table has not loaded since its first save and does not know mine.txt. Its second save
    // must merge too; the check counts each name once and leaves the order open.
    there.save();
    stored.load();
    const std::vector<std::string> last = names(stored);
    for (const char* name : {"mine.txt", "x.txt", "y.txt", "old2.txt"})
        EXPECT_EQ(std::ranges::count(last, name), 1) << name;
}

class FileListPanelTest : public FileListTest {
protected:
    // Deletes the panel that a test left open. Where the panel was closed and destroyed already,
    // the QPointer is null and the delete does nothing.
    ~FileListPanelTest() override { delete panel.data(); }

    // Opens a panel through the same function a docking window would call and remembers it in
    // panel. The result is null if the handle does not lead to a CRegFileListDlg. A second call
    // only replaces the pointer, so an earlier panel has to be closed by the test itself.
    CRegFileListDlg* openPanel(const std::string& listName)
    {
        const tessel::funcdlg::WinRect rect{100, 100, 400, 300};
        const auto handle = tessel::funcdlg::openFileList(0, 0, listName, &rect, 160, 0);
        panel = dynamic_cast<CRegFileListDlg*>(platform::widgetFromHandle(handle));
        return panel.data();
    }
    QTreeWidget* list() const { return panel->findChild<QTreeWidget*>("1001"); }
    void add(const std::string& file) { add(*panel, file); }
    // As a docking window adds a file to its panel.
    static void add(const CRegFileListDlg& to, const std::string& file)
    {
        // The message carries no name, its parameters are both 0, so the name has to be set before
        // it is sent. Nothing is returned: whether the file was taken shows in the rows.
        tessel::funcdlg::setFileListName(file);
        platform::sendMessage(to.messageHandle(), CRegFileListDlg::kAddNamedFile, 0, 0);
    }
    // The rows a panel shows: name, and status where kept.
    static std::vector<std::string> rows(const CRegFileListDlg& shown)
    {
        std::vector<std::string> out;
        const auto* rowList = shown.findChild<QTreeWidget*>("1001");
        for (int i = 0; i < rowList->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = rowList->topLevelItem(i);
            out.push_back((row->text(1) + (row->text(2) == "KEEP" ? " KEEP" : "")).toStdString());
        }
        return out;
    }
    static void closePanel(CRegFileListDlg* closing)
    {
        // The close may only schedule the deletion. Running the deferred deletes at once destroys
        // the widget before the caller goes on, so its QPointers are null by then.
        platform::sendMessage(closing->messageHandle(), platform::WM_CLOSE, 0, 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Makes a row current without a mouse click. Commands carry only an ID, so the row they act on
    // has to be chosen first.
    void select(int row) { list()->setCurrentItem(list()->topLevelItem(row)); }
    CFuncCtrlDlg* functionDialog() const
    {
        return dynamic_cast<CFuncCtrlDlg*>(platform::widgetFromHandle(panel->functionDialog()));
    }

    // Clears itself when the panel is destroyed, which the close tests check and the destructor
    // relies on.
    QPointer<CRegFileListDlg> panel;
};

TEST_F(FileListPanelTest, PlacedUnderItsRectangleAndShowsTheAddedFiles)
{
    ASSERT_NE(openPanel("list"), nullptr);
    // The rectangle is {100, 100, 400, 300} and the height passed is 160: the panel starts at y
    // 300, right below it, and is 160 high.
    EXPECT_EQ(panel->frameGeometry(), QRect(100, 300, 400, 160));
    add(functions("gamma.set"));
    // A file that does not exist adds no row, so the count stays at one.
    add(path("missing.txt"));
    ASSERT_EQ(list()->topLevelItemCount(), 1);
    QTreeWidgetItem* row = list()->topLevelItem(0);
    EXPECT_EQ(row->text(0), "Func");
    EXPECT_EQ(row->text(1), "gamma");
    EXPECT_EQ(row->text(2), "Free");
    EXPECT_EQ(row->text(3), "0");
    EXPECT_EQ(zt::test::iconPicture(row->icon(0)), zt::test::stripCell(1005, 9)) << "the image of \"Func\"";
    add(writeFile("rgb.txt", "# 98 2\n42 1 1\n"));
    ASSERT_EQ(list()->topLevelItemCount(), 2);
    EXPECT_EQ(list()->topLevelItem(0)->text(0), "RGB565");
    EXPECT_EQ(zt::test::iconPicture(list()->topLevelItem(0)->icon(0)), zt::test::stripCell(1005, 4));
    // If the two cells held the same picture, the icon checks above could not tell a right image
    // from a wrong one.
    EXPECT_NE(zt::test::stripCell(1005, 4), zt::test::stripCell(1005, 9));

    select(0);
    panel->onCommand(CRegFileListDlg::ID_KEEP);
    EXPECT_EQ(list()->topLevelItem(0)->text(2), "KEEP");
    select(0);
    panel->onCommand(CRegFileListDlg::ID_KEEP);
    EXPECT_EQ(list()->topLevelItem(0)->text(2), "Free");
}

TEST_F(FileListPanelTest, SlotsPersistFromOnePanelToTheNext)
{
    openPanel("kept");
    add(functions("a.txt"));
    add(functions("b.txt"));
    // The new panel below can only get its rows from what this one stored, so the old one must be
    // really gone before it opens.
    platform::sendMessage(panel->messageHandle(), platform::WM_CLOSE, 0, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(panel.isNull());
    openPanel("kept");
    ASSERT_EQ(list()->topLevelItemCount(), 2);
    EXPECT_EQ(list()->topLevelItem(0)->text(1), "b");
    EXPECT_EQ(list()->topLevelItem(1)->text(1), "a");
}

// Two panels on one list, as NWFileList and NWFileList2 open them: a file added or kept in either
// shows in both, and every entry survives their closes, in either order, into the next panel.
TEST_F(FileListPanelTest, PanelsOnOneListShareItsEntries)
{
    // Each pass has its own list name, so the entries stored by the first pass do not turn up in
    // the second.
    for (const bool firstClosesFirst : {true, false}) {
        SCOPED_TRACE(firstClosesFirst ? "the first panel closes first" : "the second panel closes first");
        const std::string listName = firstClosesFirst ? "Shared" : "Shared2";
        QPointer<CRegFileListDlg> first = openPanel(listName);
        const tessel::funcdlg::WinRect rect{100, 100, 400, 300};
        // The profile's sections compare ignoring case: so do the lists.
        QPointer<CRegFileListDlg> second = dynamic_cast<CRegFileListDlg*>(platform::widgetFromHandle(
            tessel::funcdlg::openFileList2(0, 0, platform::lowerAscii(listName), &rect, 160, 0)));
        ASSERT_TRUE(first && second);
        add(*first, functions("a.txt"));
        add(*second, functions("b.txt"));
        add(*first, functions("c.txt"));
        auto* secondRows = second->findChild<QTreeWidget*>("1001");
        // The rows are c, b, a at this point, so row 1 is b. It is kept through the second panel
        // although the first one added a and c.
        secondRows->setCurrentItem(secondRows->topLevelItem(1));
        second->onCommand(CRegFileListDlg::ID_KEEP);
        const std::vector<std::string> all{"c", "b KEEP", "a"};
        EXPECT_EQ(rows(*first), all);
        EXPECT_EQ(rows(*second), all);

        closePanel(firstClosesFirst ? first : second);
        // The panel still open must go on with the full list after the other has closed. d takes
        // slot 0, c moves past the kept b from slot 0 to slot 2, and a goes to slot 3.
        add(firstClosesFirst ? *second : *first, functions("d.txt"));
        closePanel(firstClosesFirst ? second : first);
        ASSERT_TRUE(!first && !second);
        openPanel(listName);
        EXPECT_EQ(rows(*panel), (std::vector<std::string>{"d", "b KEEP", "c", "a"})) << "a kept entry keeps its place";
        // The next pass reopens through openPanel, which would otherwise lose track of this panel.
        closePanel(panel);
    }
}

TEST_F(FileListPanelTest, ClickOpensTheFunctionDialogBesideThePanelAndItFollows)
{
    // The register starts at 0x11, so the 0x20 found at the end must come from the double click.
    setReg(0x350A, 0x11);
    openPanel("funcs");
    add(functions("one.txt"));
    add(writeFile("two.txt", "@@ A\n42 350a 10\n@@ B\n42 350a 20\n"));
    QTreeWidget* l = list();
    // two.txt was added last and is row 0, which makes row 1 one.txt. A real click on the row is
    // sent to the viewport, as that is the widget that receives mouse events in a Qt item view.
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->topLevelItem(1)).center());
    QPointer<CFuncCtrlDlg> first = functionDialog();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first->file(), path("one.txt"));
    const QPoint panelTopLeft = panel->mapToGlobal(QPoint(0, 0));
    // The dialog touches the panel's right edge and begins 200 above it. The 200 is the height of
    // the rectangle given to openPanel, 300 - 100, so the dialog spans docking window and panel
    // together.
    EXPECT_EQ(first->pos(), QPoint(panelTopLeft.x() + panel->width(), panelTopLeft.y() - 200));
    EXPECT_GE(first->frameGeometry().width(), 320) << "320 wide, or wider where its columns need it";
    EXPECT_EQ(first->frameGeometry().height(), panel->height() + 200) << "the docking window's height and the panel's";

    select(0);
    panel->OnFuncExe();
    // Without running the deferred deletes, the first dialog could still exist though it is
    // already closed, and its QPointer would not be null yet.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "the dialog of the previous entry closed";
    CFuncCtrlDlg* second = functionDialog();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->file(), path("two.txt"));

    panel->move(panel->pos() + QPoint(30, 40));
    // The position is taken anew after the move; the dialog must have followed by the same offset.
    const QPoint moved = panel->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(second->pos(), QPoint(moved.x() + panel->width(), moved.y() - 200));

    // Its double click in the function dialog sends through the panel's file.
    second->OnDblClickFunction(1);
    // Index 1 is function B of two.txt, whose line "42 350a 20" writes hexadecimal 20.
    EXPECT_EQ(reg(0x350A), 0x20);

    second->close();
    EXPECT_EQ(panel->functionDialog(), 0u) << "the close notice makes the panel forget it";
}

// The panel as NWFileList2 leaves it (its own size), and the function dialog a click opens beside
// it, for a file with a few functions and for one with more than the dialog shows at once.
TEST_F(FileListPanelTest, PanelAndItsFunctionDialogShowEveryColumnWhole)
{
    const tessel::funcdlg::WinRect docking{100, 100, 400, 300};
    panel = dynamic_cast<CRegFileListDlg*>(
        platform::widgetFromHandle(tessel::funcdlg::openFileList2(0, 0, "wide", &docking, 160, 0)));
    ASSERT_NE(panel, nullptr);
    std::string many;
    for (int i = 0; i < 25; ++i)
        many += "@@ Function " + std::to_string(i) + "\n42 350a " + std::to_string(i) + "\n";
    add(writeFile("many.txt", many));
    add(writeFile("long_register_file_name_of_a_tuning_session.txt", "@@ Some function\n42 350a 10\n"));
    // Together with the two files above this makes eight entries and fills the table without
    // pushing one out.
    for (int i = 0; i < 6; ++i)
        add(functions("more" + std::to_string(i) + ".txt"));
    // As high as the docking windows make it: its eight entries scroll down.
    panel->resize(panel->width(), 160);
    QTreeWidget* rows = list();
    // The vertical scroll bar takes width from the columns, so the checks wait for it and measure
    // the narrower case. A horizontal maximum of 0 means there is nothing to scroll sideways.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows->verticalScrollBar()->isVisible(); }));
    EXPECT_EQ(rows->horizontalScrollBar()->maximum(), 0) << "Status and #Line behind a scroll bar";
    const auto panelFaults = zt::test::columnFaults(*panel);
    EXPECT_TRUE(panelFaults.empty()) << zt::test::describe(panelFaults);

    // The order matters: "many" comes last, so its dialog is the one still open for the vertical
    // scroll bar check after the loop. The names have no extension because column 1 shows none.
    for (const char* file : {"long_register_file_name_of_a_tuning_session", "many"}) {
        SCOPED_TRACE(file);
        const QList<QTreeWidgetItem*> found = rows->findItems(file, Qt::MatchExactly, 1);
        ASSERT_EQ(found.size(), 1);
        rows->setCurrentItem(found.front());
        panel->OnFuncExe();
        CFuncCtrlDlg* functions = functionDialog();
        ASSERT_NE(functions, nullptr);
        auto* functionList = functions->findChild<QTreeWidget*>("1005");
        ASSERT_NE(functionList, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return functionList->isVisible(); }));
        EXPECT_GE(functions->frameGeometry().width(), 320);
        EXPECT_EQ(functionList->horizontalScrollBar()->maximum(), 0) << "Reg# behind a scroll bar";
        const auto functionsFaults = zt::test::columnFaults(*functions);
        EXPECT_TRUE(functionsFaults.empty()) << zt::test::describe(functionsFaults);
    }
    EXPECT_TRUE(functionDialog()->findChild<QTreeWidget*>("1005")->verticalScrollBar()->isVisible());
}

// The function dialog is made wide enough for its columns by the decoration the window manager gives
// it, also where the toolkit's account of it differs (fluxbox tells the toolkit only the client at
// times): a wide decoration takes nothing from the list.
TEST_F(FileListPanelTest, FunctionDialogWidensByTheDecorationTheManagerGives)
{
    const QMargins managed(80, 20, 80, 4);
    // Set up before the panel opens and alive to the end of the test, so the answers hold while
    // the function dialog is being sized. The margins add 80 + 80 = 160 to the width.
    const zt::test::WindowManagerAnswers answers(managed);
    openPanel("decorated");
    add(writeFile("long_register_file_name_of_a_tuning_session.txt", "@@ Some function\n42 350a 10\n"));
    select(0);
    panel->OnFuncExe();
    CFuncCtrlDlg* functions = functionDialog();
    ASSERT_NE(functions, nullptr);
    ASSERT_TRUE(zt::test::waitFramed(*functions));
    // A precondition of the test: if Qt reported the same frame as the manager's answer, the case
    // where the two differ would not be exercised.
    ASSERT_NE(functions->frameGeometry(), functions->geometry().marginsAdded(managed)) << "the toolkit has another";
    auto* functionList = functions->findChild<QTreeWidget*>("1005");
    ASSERT_NE(functionList, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return functionList->isVisible(); }));
    EXPECT_EQ(functionList->horizontalScrollBar()->maximum(), 0) << "columns behind a scroll bar";
    const auto faults = zt::test::columnFaults(*functions);
    EXPECT_TRUE(faults.empty()) << zt::test::describe(faults);
}

TEST_F(FileListPanelTest, VanishedFileIsReportedAndReadShowsNoOldDump)
{
    // The command true exits at once, so an editor started through VISUAL would not hold up the
    // test. The variable stays set for the rest of the process.
    setenv("VISUAL", "true", 1);
    openPanel("gone");
    const std::string file = functions("gone.txt");
    add(file);
    const std::string dump = (platform::dataDir() / "RBUSDump.txt").string();
    select(0);
    panel->onCommand(CRegFileListDlg::ID_READ);
    EXPECT_TRUE(std::filesystem::exists(dump));
    // The dump of the first read is removed, so a dump found after the second read could only be a
    // new one.
    std::filesystem::remove(dump);

    // The file goes while its slot still names it, so the loss is only met when the command runs.
    std::filesystem::remove(file);
    select(0);
    panel->onCommand(CRegFileListDlg::ID_READ);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Can not find the file"});
    EXPECT_FALSE(std::filesystem::exists(dump));
    EXPECT_EQ(list()->topLevelItemCount(), 0) << "the slot is emptied";
}

// Files dropped on the panel are the files dropped, a name that is not UTF-8 too (beside a file with
// U+FFFD in that place), in drop order; a drop with anything that is no file here adds none of it.
TEST_F(FileListPanelTest, DroppedFilesAreTheFilesDropped)
{
    openPanel("dropped");
    // The byte E9 alone is not valid UTF-8. A lossy conversion would turn it into U+FFFD, the
    // bytes EF BF BD, which is precisely the name of the file created next. The wrong file would
    // then open without an error, so the slot names are compared byte for byte.
    const std::string latin = functions("caf\xE9.txt");
    functions("caf\xEF\xBF\xBD.txt");
    const std::string plain = functions("plain name.txt");
    ASSERT_TRUE(zt::test::dropUriList(list()->viewport(), zt::test::fileUriList({latin, plain})));
    EXPECT_TRUE(boxes.texts().empty());
    // Files are added in drop order and each takes the top, so plain, dropped last, is in slot 0
    // and latin below it.
    EXPECT_EQ(panel->fileSlots().slot(0).fileName, plain);
    EXPECT_EQ(panel->fileSlots().slot(1).fileName, latin);
    EXPECT_TRUE(panel->fileSlots().slot(2).empty());

    // This file is good and comes first in the drop, but the smb address behind it has the whole
    // drop refused: one message, and still two rows.
    const std::string more = functions("more.txt");
    ASSERT_TRUE(
        zt::test::dropUriList(list()->viewport(), zt::test::fileUri(more) + "\r\nsmb://lab/regs.txt\r\n"));
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Can not open the file smb://lab/regs.txt\n"
                                                      "It is not a file on this computer."});
    EXPECT_EQ(list()->topLevelItemCount(), 2);
    EXPECT_EQ(panel->fileSlots().slot(0).fileName, plain);
}

TEST_F(FileListPanelTest, DeleteAndDeleteAll)
{
    openPanel("del");
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        add(functions(name));
    // The rows are c, b, a, so row 1 is b.
    select(1);
    panel->onCommand(CRegFileListDlg::ID_DELETE);
    ASSERT_EQ(list()->topLevelItemCount(), 2);
    EXPECT_EQ(list()->topLevelItem(0)->text(1), "c");
    EXPECT_EQ(list()->topLevelItem(1)->text(1), "a");
    panel->onCommand(CRegFileListDlg::ID_DELETE_ALL);
    EXPECT_EQ(list()->topLevelItemCount(), 0);
}

}  // namespace
