// The function list dialog offscreen on the simulated sensor: rows, sends, line writes, host
// messages, close notices and the popup menu's commands.
#include <filesystem>
#include <memory>

#include <sys/stat.h>

#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "outside/rbuscore/sim_sensor.h"
#include "platform/core/messages.h"
#include "plinth/plinth.h"
#include "tessel/funcdlg/func_ctrl_dlg.h"
#include "tests/pictal/model/sensor_fixture.h"
#include "tests/tessel/func_images.h"
#include "tests/support/qt_app.h"
#include "tests/support/recording_target.h"

namespace {

using namespace tessel::funcdlg;

using outside::simreg::kPattern;
using outside::simreg::kGain;

// Drives the function list dialog through its real widgets, found by object name, and through
// platform messages, then reads the outcome from the simulated sensor's registers, the recorded
// message boxes and the dialog itself. A test writes a function file, opens a dialog on it with
// open(), acts by click, onCommand or sendMessage, and compares rows, listed lines and registers.
// Registers must be set before the action, since the checks compare against those starting values.
class FuncListDlgTest : public zt::test::SensorTest {
protected:
    FuncListDlgTest() : SensorTest([] { zt::test::qtApp(); }) {}
    ~FuncListDlgTest() override
    {
        // A dialog that closed itself during the test is already deleted; its QPointer is then
        // null and the delete does nothing. With plain pointers it would be deleted twice.
        for (auto& d : dialogs)
            delete d.data();
    }

    // Flag 1 opens the full display with the register list showing, flag 0 the simple one with
    // that list hidden.
    CFuncCtrlDlg* open(const std::string& file, int flag = 1)
    {
        CFuncCtrlDlg* dlg = CFuncCtrlDlg::CreateModeless(nullptr, file, flag, 0);
        dialogs.emplace_back(dlg);
        dlg->show();
        return dlg;
    }
    // The widgets carry their numeric control ids as object names. findChild gives null for an
    // unknown name, and the callers use the result unchecked.
    static QTreeWidget* functions(QWidget* dlg) { return dlg->findChild<QTreeWidget*>("1005"); }
    static QListWidget* registers(QWidget* dlg) { return dlg->findChild<QListWidget*>("1004"); }
    static QStringList lines(QWidget* dlg)
    {
        QStringList out;
        for (int i = 0; i < registers(dlg)->count(); ++i)
            out << registers(dlg)->item(i)->text();
        return out;
    }
    static void clickRow(QWidget* dlg, int row, bool twice = false)
    {
        QTreeWidget* list = functions(dlg);
        // The rectangle is in viewport coordinates, so the click must go to the viewport and not
        // to the tree widget. The row must exist, because topLevelItem gives null past the end.
        const QRect rect = list->visualItemRect(list->topLevelItem(row));
        // Clicks closer together than the double-click time would join the one before.
        const int apart = QApplication::doubleClickInterval() + 20;
        if (twice)
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center(), apart);
        else
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center(), apart);
    }

    std::vector<QPointer<CFuncCtrlDlg>> dialogs;
};

// The line before the first title forms a function of its own, so it takes number 1 and the titled
// A becomes number 2.
TEST_F(FuncListDlgTest, RowsCaptionAndFirstChapter)
{
    const std::string file = writeFile("gamma.set", "42 5000 01\n@@ A\n42 5000 02\n42 350a 30\n");
    CFuncCtrlDlg* dlg = open(file);
    // The caption takes the file's name without folder and extension: gamma.set gives gamma.
    EXPECT_EQ(dlg->windowTitle(), "gamma v1.0.6");
    QTreeWidget* list = functions(dlg);
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "Default Control ");
    EXPECT_EQ(list->topLevelItem(0)->text(1), "1");
    EXPECT_EQ(list->topLevelItem(1)->text(0), "A");
    EXPECT_EQ(list->topLevelItem(1)->text(1), "2");
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(zt::test::iconPicture(list->topLevelItem(row)->icon(0)), zt::test::stripCell(1001, 0)) << row;
    // Lines are listed in normalized form and not as typed: the value 01 loses its leading zero
    // and a fourth field, ffff, is added.
    EXPECT_EQ(lines(dlg), QStringList{"42 5000 1 ffff"}) << "chapter 0 lists the first function";
    EXPECT_TRUE(dlg->findChild<QPushButton*>("1036")->isHidden());
    EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(FuncListDlgTest, ClickListsDoubleClickSendsTheChapter)
{
    // B writes 0x50 to the gain register, so a send that ran on past the end of A would leave 0x50
    // there and not A's 0x30.
    const std::string file = writeFile("f.txt", "42 5000 01\n@@ A\n42 5000 02\n42 350a 30\n@@ B\n42 350a 50\n");
    setReg(kPattern, 0);
    setReg(kGain, 0x10);
    CFuncCtrlDlg* dlg = open(file);
    clickRow(dlg, 1);
    // Rows count from 0 and chapters from 1, so row 1 is chapter 2.
    EXPECT_EQ(dlg->currentChapter(), 2);
    EXPECT_EQ(lines(dlg), (QStringList{"42 5000 2 ffff", "42 350a 30 ffff"}));
    EXPECT_EQ(reg(kPattern), 0) << "a click sends nothing";

    clickRow(dlg, 1, true);
    EXPECT_EQ(reg(kPattern), 2);
    EXPECT_EQ(reg(kGain), 0x30);
    clickRow(dlg, 0);
    clickRow(dlg, 0, true);
    EXPECT_EQ(dlg->currentChapter(), 1);
    EXPECT_EQ(reg(kPattern), 1) << "the leading lines are chapter 1";
    // Chapter 1 has no gain line, so the 0x30 from the earlier send of A must still stand.
    EXPECT_EQ(reg(kGain), 0x30);
}

TEST_F(FuncListDlgTest, ClickedLinesAreWrittenThroughThePseudoAwareGate)
{
    const std::string file = writeFile("f.txt", "@@ A\n42 350a 44\nsl 1\n99 640 480\n98 5 0\n");
    setReg(kGain, 0x10);
    CFuncCtrlDlg* dlg = open(file);
    ASSERT_EQ(lines(dlg).size(), 4);
    QListWidget* list = registers(dlg);
    // Row 0 holds the gain line and is left for last; picking it earlier would write 0x44 and
    // spoil the check that the gain is still 0x10.
    for (int row = 1; row < 4; ++row)
        list->setCurrentRow(row);
    EXPECT_EQ(reg(kGain), 0x10) << "a sleep or pseudo line writes no sensor register";
    EXPECT_EQ(ReadRBUS(0x98, 0x640), 0) << "a size line never becomes bus traffic";
    EXPECT_EQ(ReadRBUS(0x98, 0x5), 0) << "a format line never becomes bus traffic";
    // The current row is 3 after the loop, so this is a real change of row; QListWidget signals
    // nothing when the current row is set again to the same value.
    list->setCurrentRow(0);
    EXPECT_EQ(reg(kGain), 0x44);
}

// A folder opens and reads as an empty file here, a FIFO waits for a writer: neither is a function
// file, and the dialog says so as for a missing one.
TEST_F(FuncListDlgTest, AFolderOrAFifoIsNoFunctionFile)
{
    std::filesystem::create_directories(path("folder.txt"));
    ASSERT_EQ(::mkfifo(path("fifo.txt").c_str(), 0600), 0);
    for (const char* name : {"folder.txt", "fifo.txt"}) {
        SCOPED_TRACE(name);
        // The recorded boxes pile up over both passes, and the comparison below expects exactly
        // one.
        boxes.clear();
        CFuncCtrlDlg* dlg = open(path(name));
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Can't find '" + path(name) + "' file"});
        EXPECT_EQ(functions(dlg)->topLevelItemCount(), 0);
    }
}

// The two cases have different texts: opening names the missing path, while Refresh reports the
// loss without it and leaves the loaded rows alone.
TEST_F(FuncListDlgTest, MissingFileAtStartAndAtRefresh)
{
    const std::string missing = path("none.txt");
    CFuncCtrlDlg* empty = open(missing);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Can't find '" + missing + "' file"});
    EXPECT_EQ(functions(empty)->topLevelItemCount(), 0);
    EXPECT_EQ(registers(empty)->count(), 0);

    boxes.clear();
    const std::string file = writeFile("f.txt", "@@ A\n42 350a 44\n@@ B\n");
    CFuncCtrlDlg* dlg = open(file);
    // The dialog has already loaded its two functions, so only the Refresh click below notices
    // that the file is gone.
    std::filesystem::remove(file);
    QTest::mouseClick(dlg->findChild<QPushButton*>("1034"), Qt::LeftButton);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"can not find the file"});
    EXPECT_EQ(functions(dlg)->topLevelItemCount(), 2) << "the list keeps its rows";

    // The same path comes back with three titles, so a count of 3 proves that Refresh read the
    // file again.
    writeFile("f.txt", "@@ A\n@@ B\n@@ C\n");
    QTest::mouseClick(dlg->findChild<QPushButton*>("1034"), Qt::LeftButton);
    EXPECT_EQ(functions(dlg)->topLevelItemCount(), 3);
}

TEST_F(FuncListDlgTest, CloseNoticeGoesToTheOwnerWithTheNotifyId)
{
    zt::test::RecordingTarget owner;
    const platform::WindowHandle ownerHandle = platform::registerTarget(&owner, false);
    const std::string file = writeFile("f.txt", "@@ A\n42 350a 44\n");
    struct Case {
        platform::LParam notifyId;
        bool notice;
    };
    // Only -1 turns the notice off; 0 is a valid id and is still reported.
    for (const Case c : {Case{7, true}, Case{-1, false}, Case{0, true}}) {
        CFuncCtrlDlg* dlg = open(file);
        dlg->setOwner(ownerHandle);
        QPointer<CFuncCtrlDlg> alive(dlg);
        // The owner keeps the messages of the earlier passes, so each pass counts from here.
        const std::size_t before = owner.count();
        // Command type 2 stores its lParam as the notify id, which the close notice later carries
        // in wParam. It has to come before the close.
        platform::sendMessage(dlg->messageHandle(), FuncDlgCommand, 2, c.notifyId);
        platform::sendMessage(dlg->messageHandle(), platform::WM_CLOSE, 0, 0);
        ASSERT_EQ(owner.count(), before + (c.notice ? 1 : 0)) << c.notifyId;
        if (c.notice) {
            const auto m = owner.received().back();
            EXPECT_EQ(m.msg, 0x412u);
            EXPECT_EQ(m.wParam, platform::WParam(c.notifyId));
            EXPECT_EQ(m.lParam, 0);
        }
        EXPECT_FALSE(dlg->isVisible());
        // Closing hides the window at once but defers its deletion. No event loop runs here, so
        // the deferred deletes are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull()) << "the window is gone";
    }
    // The owner lives on the stack, so its handle must be withdrawn before the test body ends.
    platform::unregisterTarget(ownerHandle);
}

TEST_F(FuncListDlgTest, HostCommandsMoveShowAndDestroy)
{
    QWidget host;
    host.resize(800, 600);
    host.show();
    const std::string file = writeFile("f.txt", "@@ A\n42 350a 44\n");
    CFuncCtrlDlg* dlg = CFuncCtrlDlg::CreateModeless(&host, file, 0, 0);
    // Moving the dialog does not alter the home position: after the move to (120, 130), command
    // type 1 brings it back to (40, 50).
    dlg->setHomePosition(40, 50);
    // The move message carries x in wParam and y in lParam. It also shows the dialog, which
    // nothing has shown before.
    platform::sendMessage(dlg->messageHandle(), FuncDlgMove, 120, 130);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->pos(), QPoint(120, 130));
    const QSize size = dlg->size();
    platform::sendMessage(dlg->messageHandle(), FuncDlgCommand, 1, 0);
    EXPECT_EQ(dlg->pos(), QPoint(40, 50));
    EXPECT_EQ(dlg->size(), size);
    platform::sendMessage(dlg->messageHandle(), FuncDlgCommand, 9, 0);
    EXPECT_TRUE(dlg->isVisible()) << "other command types do nothing";

    QPointer<CFuncCtrlDlg> alive(dlg);
    // Command type 0 destroys the dialog, so dlg must not be used after the deferred delete below;
    // only the QPointer may be asked.
    platform::sendMessage(dlg->messageHandle(), FuncDlgCommand, 0, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(FuncListDlgTest, TopFocusTwiceRestoresTheParentRelation)
{
    QWidget host;
    host.show();
    const std::string file = writeFile("f.txt", "@@ A\n");
    CFuncCtrlDlg* dlg = CFuncCtrlDlg::CreateModeless(&host, file, 0, 0);
    // The host goes out of scope before the fixture is destroyed and takes a dialog that is its
    // child with it. The QPointer kept here is null in that case.
    dialogs.emplace_back(dlg);
    dlg->show();
    ASSERT_TRUE(dlg->isWindow());
    ASSERT_TRUE(dlg->isTopLevelFlag());
    // The command toggles: the first call turns the window into an embedded child of the host, the
    // second makes it a window again.
    dlg->onCommand(ID_TOP_FOCUS);
    EXPECT_FALSE(dlg->isWindow());
    EXPECT_EQ(dlg->parentWidget(), &host);
    EXPECT_FALSE(dlg->isTopLevelFlag());
    dlg->onCommand(ID_TOP_FOCUS);
    EXPECT_TRUE(dlg->isWindow());
    EXPECT_TRUE(dlg->isTopLevelFlag());
    // Qt hides a widget when its parent or window flags change, so the dialog has to be shown
    // again after the switch.
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(FuncListDlgTest, DisplayModeScalesTheWidthEveryTime)
{
    const std::string file = writeFile("f.txt", "@@ A\n42 350a 44\n");
    CFuncCtrlDlg* full = open(file, 1);
    CFuncCtrlDlg* simple = open(file, 0);
    // Both start at 2/3 of the template width; the full display widens that by 3/2.
    EXPECT_EQ(full->width(), simple->width() * 3 / 2);
    EXPECT_TRUE(registers(simple)->isHidden());
    const int w = full->width();
    full->onCommand(ID_FULL_DISPLAY);
    EXPECT_EQ(full->width(), w * 3 / 2);
    full->onCommand(ID_FULL_DISPLAY);
    // The command widens the dialog even when it is already in full display. Each step rounds down
    // by itself, so the expression must keep this order: 301 becomes 451 and then 676, while 301 *
    // 9 / 4 would give 677.
    EXPECT_EQ(full->width(), w * 3 / 2 * 3 / 2);
    simple->onCommand(ID_FULL_DISPLAY);
    EXPECT_FALSE(registers(simple)->isHidden());
    // The width is read after the command has widened the dialog. At a width of 450 the list would
    // start at 2 * 450 / 3 + 4 = 304.
    EXPECT_EQ(registers(simple)->geometry().left(), 2 * simple->width() / 3 + 4);
}

TEST_F(FuncListDlgTest, PopupMenuChecksTheDialogsState)
{
    const std::string file = writeFile("f.txt", "@@ A\n42 350a 44\n");
    CFuncCtrlDlg* dlg = open(file, 1);
    auto checked = [](QMenu& menu, int id) {
        // Each action is found by its command id, written in decimal as the object name.
        QAction* action = menu.findChild<QAction*>(QString::number(id));
        return action && action->isChecked();
    };
    {
        auto menu = dlg->createPopupMenu();
        EXPECT_TRUE(checked(*menu, ID_FULL_DISPLAY));
        EXPECT_FALSE(checked(*menu, ID_SIMPLE_DISPLAY));
        EXPECT_FALSE(checked(*menu, ID_KEEP_READING));
        EXPECT_TRUE(checked(*menu, ID_TOP_FOCUS));
        menu->findChild<QAction*>(QString::number(ID_KEEP_READING))->trigger();
    }
    EXPECT_TRUE(dlg->keepReading());
    // The check marks are set while a menu is built, so the new state is read from a fresh menu.
    auto menu = dlg->createPopupMenu();
    EXPECT_TRUE(checked(*menu, ID_KEEP_READING));
}

TEST_F(FuncListDlgTest, KeepReadingShowsOutsideChangesAndRefreshStopsIt)
{
    const std::string file = writeFile("f.txt", "@@ A\n42 350a 44\nsl 1\n");
    CFuncCtrlDlg* dlg = open(file);
    dlg->onCommand(ID_KEEP_READING);
    setReg(kGain, 0x66);
    // The timer message is sent by hand, so the test neither waits for the interval nor depends on
    // it.
    platform::sendMessage(dlg->messageHandle(), platform::WM_TIMER, KeepReadingTimer, 0);
    // The gain line now shows the sensor's 66 in place of the file's 44. The sleep line has no
    // register to read and stays as it was, line break included.
    EXPECT_EQ(lines(dlg), (QStringList{"42 350a 66 ffff", "sl 1\n"}));
    dlg->OnRefresh();
    EXPECT_FALSE(dlg->keepReading());
}

TEST_F(FuncListDlgTest, ReadRegisterValueDumpsTheSelectedChapter)
{
    // The dump is opened in the editor named by VISUAL; the command true exits at once, so no real
    // editor starts.
    setenv("VISUAL", "true", 1);
    // The dump is written to the current folder, so the change must come before the command for
    // path() to find it.
    std::filesystem::current_path(folder);
    const std::string file = writeFile("f.txt", "@@ A\n42 5000 01\n@@ B\n42 350a 44\n");
    setReg(kGain, 0x21);
    CFuncCtrlDlg* dlg = open(file);
    functions(dlg)->setCurrentItem(functions(dlg)->topLevelItem(1));
    dlg->onCommand(ID_READ_REGISTER_VALUE);
    EXPECT_EQ(dlg->currentChapter(), 2);
    const std::string dump = readFile(path("RBUSRead.txt"));
    EXPECT_NE(dump.find("350a"), std::string::npos) << dump;
    // 21 is what the sensor holds; the file's own line says 44, so the value must have been read
    // from the register.
    EXPECT_NE(dump.find("21"), std::string::npos) << dump;
    // Register 5000 appears only in chapter 1, so its absence shows that the dump is limited to
    // the selected chapter.
    EXPECT_EQ(dump.find("5000"), std::string::npos) << dump;
}

}  // namespace
