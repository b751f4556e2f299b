// The register control dialog on the simulated sensor, driven as a user drives it.
#include "tessel/regctl/reg_ctrl_dlg.h"

#include <optional>
#include <ostream>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "ImageProc/ImgProc/jpeg_codec.h"
#include "platform/core/messages.h"
#include "platform/qt/window_frame.h"
#include "tessel/regctl/help_image_dlg.h"
#include "tessel/regctl/reg_ctrl_model.h"
#include "tessel/regctl/reg_monitor_dlg.h"
#include "tests/support/counting_delegate.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"
#include "tests/support/recording_target.h"
#include "tests/support/wait.h"
#include "tests/support/window_framed.h"
#include "tests/support/window_manager_answers.h"
#include "tests/tessel/reg_db_fixture.h"
#include "tests/tessel/regctl/regctl_fixture.h"

namespace {

using namespace tessel;

// Fixture for the tests that work on a ready, visible, modeless dialog. Tests read and change the
// simulated sensor through reg() and setReg() from the base class and look at the dialog through
// the helpers below. GoogleTest builds a new fixture for each test, so no selection, mask or typed
// value carries over.
class RegCtrlDlgTest : public zt::test::RegCtlTest {
protected:
    // The false is the modal flag, the argument the key tests fill from their case. OnInitDialog()
    // is called by hand before show(), so the tests find the trees and lists already filled.
    RegCtrlDlgTest()
    {
        dialog = std::make_unique<CRegCtrlDlg>(false);
        dialog->OnInitDialog();
        dialog->show();
    }

    // Searches at every depth, because functions nest: "Analog Gain" is a child of "Exposure" and
    // a top-level search would miss it. Returns the first match, or null when the name is absent.
    QTreeWidgetItem* functionItem(const QString& name) const
    {
        const auto found = dialog->functionTree()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }
    // Makes the function current, which fills the register list, the bit list and the Addr and
    // Data edits. It returns void because ASSERT_NE needs that; the assert keeps a null item from
    // reaching the tree.
    void selectFunction(const QString& name) const
    {
        QTreeWidgetItem* item = functionItem(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        dialog->functionTree()->setCurrentItem(item);
    }
    // Clicks as a user does, in the middle of the row. The event goes to the viewport, not the
    // list, because visualItemRect() gives viewport coordinates and item views take their mouse
    // events there. The row must exist.
    void clickRow(int row) const
    {
        QTreeWidget* list = dialog->registerList();
        QTreeWidgetItem* item = list->topLevelItem(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    }
    // Text of one register list cell. Column 0 is the address, 1 the description, 3 the current
    // value and 2 the value that column 3 showed before its last refresh. The row must exist.
    QString cell(int row, int column) const
    {
        return dialog->registerList()->topLevelItem(row)->text(column);
    }
    // Selects the first row before asking for the menu, so that its entries are judged with a
    // register selected. The caller owns the menu, and the actions found in it live no longer than
    // it does.
    std::unique_ptr<QMenu> registerListMenu() const
    {
        dialog->registerList()->topLevelItem(0)->setSelected(true);
        return dialog->registerListMenu();
    }
    // The dialog's controls carry numbers as object names: "1018" is the read button and "1019"
    // the write button. An unknown name gives null.
    QPushButton* button(const char* id) const { return dialog->findChild<QPushButton*>(id); }
    // Finds an entry by its exact text and returns null if there is none. Callers use the result
    // without a check, so the text must match the menu's to the letter.
    QAction* action(QMenu& menu, const QString& text) const
    {
        for (QAction* a : menu.actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }

    // A member of the derived class, so the dialog is destroyed before the base fixture whose
    // sensor it works on.
    std::unique_ptr<CRegCtrlDlg> dialog;
};

TEST_F(RegCtrlDlgTest, ShowsTheIdentifiedSensorsFunctionsRegistersAndBits)
{
    EXPECT_EQ(dialog->windowTitle(), "SimSensor");
    EXPECT_EQ(dialog->functionTree()->topLevelItemCount(), 6);
    ASSERT_NE(functionItem("Analog Gain"), nullptr);
    EXPECT_EQ(functionItem("Analog Gain")->parent(), functionItem("Exposure"));

    selectFunction("Analog Gain");
    QTreeWidget* list = dialog->registerList();
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(cell(0, 0), "0x350a");
    EXPECT_EQ(cell(0, 1), "Analog gain, 16 per unit");
    EXPECT_EQ(cell(0, 3), "0x10");
    EXPECT_EQ(cell(0, 4), "0x10");

    // Rows run from the highest bit down, so bit n is in row 7 - n. The texts agree with 16 per
    // unit: bit 7 alone is 128 / 16 = 8, bit 0 alone is 1/16.
    QTreeWidget* bits = dialog->bitList();
    ASSERT_EQ(bits->topLevelItemCount(), 8);
    EXPECT_EQ(bits->topLevelItem(0)->text(0), "Bit7");
    EXPECT_EQ(bits->topLevelItem(0)->text(1), "Gain x8");
    EXPECT_EQ(bits->topLevelItem(7)->text(1), "Gain fraction 1/16");
    // The rows' final places are known only after the pending layout events have run, so these
    // come before the visibility check.
    QApplication::processEvents();
    EXPECT_TRUE(bits->viewport()->rect().contains(bits->visualItemRect(bits->topLevelItem(7))))
        << "all eight bits show without scrolling";
    EXPECT_EQ(dialog->addrEdit()->text(), "350a");
    EXPECT_EQ(dialog->dataEdit()->text(), "10");
    // Display boxes are counted by bit, not by row: 0x10 is 1 << 4, so box 4 is checked and box 5
    // is not.
    EXPECT_TRUE(dialog->displayBox(4)->isChecked());
    EXPECT_FALSE(dialog->displayBox(5)->isChecked());
}

TEST_F(RegCtrlDlgTest, WriteChangesTheSensorAndAnOutsideChangeShowsInCur)
{
    selectFunction("Analog Gain");
    // Data is read as hexadecimal without a prefix: "20" writes 0x20, not 20.
    dialog->dataEdit()->setText("20");
    QTest::mouseClick(button("1019"), Qt::LeftButton);
    EXPECT_EQ(reg(0x350A), 0x20);

    setReg(0x350A, 0x30);
    // Emits the header's signal directly, in place of a click on the Cur heading, which reads the
    // listed registers again.
    dialog->registerList()->header()->sectionClicked(3);
    EXPECT_EQ(cell(0, 3), "0x30");
    // The older column takes what Cur displayed before this refresh, 0x10, and not the 0x20
    // written in between. Red marks that the two columns differ.
    EXPECT_EQ(cell(0, 2), "0x10");
    EXPECT_EQ(dialog->registerList()->topLevelItem(0)->foreground(3).color(), QColor(255, 0, 0));
    // The second refresh finds 0x30 again, so both columns agree and the red goes. The check is
    // for no brush at all rather than for black, so the row follows the palette.
    dialog->registerList()->header()->sectionClicked(3);
    EXPECT_EQ(cell(0, 2), "0x30");
    EXPECT_EQ(dialog->registerList()->topLevelItem(0)->foreground(3).style(), Qt::NoBrush) << "default colours again";

    dialog->addrEdit()->setText("5000");
    QTest::mouseClick(button("1018"), Qt::LeftButton);
    // The edit shows values without prefix or leading zeros, so a register that reads zero shows
    // as a single "0".
    EXPECT_EQ(dialog->dataEdit()->text(), "0");
}

TEST_F(RegCtrlDlgTest, BitBoxesAndDoubleClicksWriteOnlyTheFunctionsBits)
{
    selectFunction("Output Format");
    clickRow(0);
    ASSERT_EQ(dialog->addrEdit()->text(), "4300");
    // Boxes for bits outside the function's mask are disabled: bit 2 belongs to Output Format, bit
    // 3 does not.
    EXPECT_TRUE(dialog->editBox(2)->isEnabled());
    EXPECT_FALSE(dialog->editBox(3)->isEnabled());
    QTest::mouseClick(dialog->editBox(0), Qt::LeftButton);
    EXPECT_EQ(reg(0x4300), 0x01);

    // Row 7 is bit 0 (in the mask), row 4 is bit 3 (outside it).
    QTreeWidget* bits = dialog->bitList();
    // Row 6 is bit 1, so 0x01 becomes 0x01 | 0x02 = 0x03. The same signal for row 4 would give
    // 0x0b if the mask were not applied.
    bits->itemDoubleClicked(bits->topLevelItem(6), 0);
    EXPECT_EQ(reg(0x4300), 0x03);
    bits->itemDoubleClicked(bits->topLevelItem(4), 0);
    EXPECT_EQ(reg(0x4300), 0x03);
    EXPECT_FALSE(dialog->editBox(3)->isChecked());

    // The mask is on at the start, so this command switches it off. That frees the edit box of bit
    // 3 but not the double click, which keeps to the mask either way.
    dialog->OnCommand(CRegCtrlDlg::kCmdMaskEnable);
    EXPECT_TRUE(dialog->editBox(3)->isEnabled());
    bits->itemDoubleClicked(bits->topLevelItem(4), 0);
    EXPECT_EQ(reg(0x4300), 0x03) << "a double click still keeps to the function's bits";
}

TEST_F(RegCtrlDlgTest, TabReadsAndEnterWrites)
{
    setReg(0x3500, 0x05);
    dialog->addrEdit()->setFocus();
    dialog->addrEdit()->setText("3500");
    // Tab with the focus in Addr does two things: it reads the register typed there into Data and
    // moves the focus to Data. The Enter below depends on that move, because the focus decides
    // between reading and writing.
    dialog->OnKey(CRegCtrlDlg::kVkTab);
    EXPECT_EQ(dialog->dataEdit()->text(), "5");
    // hasFocus() also needs the window to be active, which a test screen may not grant.
    // focusWidget() names the dialog's focused child even in an inactive window, so either answer
    // will do.
    EXPECT_TRUE(dialog->dataEdit()->hasFocus() || dialog->focusWidget() == dialog->dataEdit());
    dialog->dataEdit()->setText("7");
    // The same key handling reached through the message path, with the key code as the first
    // parameter. The message is handled before the call returns, so the register can be checked at
    // once.
    platform::sendMessage(dialog->messageHandle(), CRegCtrlDlg::kKeyMessage, CRegCtrlDlg::kVkReturn, 0);
    EXPECT_EQ(reg(0x3500), 0x07);
}

TEST_F(RegCtrlDlgTest, MonitorShowsTheValuesItReadsAndFollowsTheDialog)
{
    selectFunction("Output Size");
    // The monitor shows the selected registers, so the selection comes before the read command.
    // Output Size has four, hence four lines below.
    dialog->OnCommand(CRegCtrlDlg::kCmdSelectAll);
    dialog->OnCommand(CRegCtrlDlg::kCmdReadOnce);
    CRegMonitorDlg* monitor = dialog->monitor();
    ASSERT_TRUE(monitor->isVisible());
    // Left plus width is the first column beyond the frame; QRect::right() would be one less, as
    // it names the last column inside.
    EXPECT_EQ(monitor->x(), dialog->frameGeometry().left() + dialog->frameGeometry().width());
    EXPECT_EQ(monitor->frameGeometry().height(), dialog->frameGeometry().height());
    ASSERT_EQ(monitor->list()->count(), 4);
    EXPECT_EQ(monitor->list()->item(1)->text(), "0x3809 : 0x80");

    setReg(0x3809, 0x44);
    // Repeated reading runs from the event loop, so the new value is waited for with pumpUntil()
    // and not expected straight after the command.
    dialog->OnCommand(CRegCtrlDlg::kCmdKeepReading);
    EXPECT_TRUE(zt::test::pumpUntil([&] { return monitor->list()->item(1)->text() == "0x3809 : 0x44"; }))
        << monitor->list()->item(1)->text().toStdString();

    const QPoint before = monitor->pos();
    dialog->move(dialog->pos() + QPoint(30, 20));
    EXPECT_EQ(monitor->pos(), before + QPoint(30, 20));

    monitor->close();
    // Closing the monitor must also end the repeated reading, which would otherwise go on for a
    // window nobody sees.
    EXPECT_TRUE(zt::test::pumpUntil([&] { return !dialog->keepReading(); })) << "the reading goes on";
    // A hidden monitor no longer follows the dialog: after the move its position must be exactly
    // what it was.
    const QPoint hidden = monitor->pos();
    dialog->move(dialog->pos() + QPoint(10, 10));
    EXPECT_EQ(monitor->pos(), hidden);
}

// The monitor stands beside the dialog's outer frame as the window manager framed it, also where the
// toolkit's own account of the decoration differs (fluxbox tells the toolkit only the client at times).
TEST_F(RegCtrlDlgTest, MonitorStandsBesideTheFrameTheManagerGaveTheDialog)
{
    // Left, top, right and bottom decoration. An outer frame is the client geometry grown by
    // these, so it begins 1 pixel left of and 20 above the client.
    const QMargins managed(1, 20, 1, 4);
    const zt::test::WindowManagerAnswers answers(managed);
    ASSERT_TRUE(zt::test::waitFramed(*dialog));
    // If the toolkit's frame were equal to the manager's, the checks below would pass whichever of
    // the two the dialog used.
    ASSERT_NE(dialog->frameGeometry(), dialog->geometry().marginsAdded(managed)) << "the toolkit has another";
    selectFunction("Output Size");
    dialog->OnCommand(CRegCtrlDlg::kCmdSelectAll);
    dialog->OnCommand(CRegCtrlDlg::kCmdReadOnce);
    CRegMonitorDlg* monitor = dialog->monitor();
    ASSERT_TRUE(monitor->isVisible());
    ASSERT_TRUE(zt::test::waitFramed(*monitor));
    const QRect dialogFrame = dialog->geometry().marginsAdded(managed);
    const QRect monitorFrame = monitor->geometry().marginsAdded(managed);
    EXPECT_EQ(monitorFrame.left(), dialogFrame.right() + 1);
    EXPECT_EQ(monitorFrame.top(), dialogFrame.top());
    EXPECT_EQ(monitorFrame.height(), dialogFrame.height());
}

// A move the dialog makes while the monitor slides in is followed: the monitor ends beside the dialog,
// not beside the place the dialog had when the monitor began to slide.
TEST_F(RegCtrlDlgTest, MonitorFollowsAMoveTheDialogMadeWhileItSlidIn)
{
    ASSERT_TRUE(zt::test::waitFramed(*dialog));
    const QRect area = dialog->screen()->availableGeometry();
    // At the left edge of the area the dialog leaves room on its right, for the monitor as well as
    // for the 30 pixel move.
    dialog->move(area.topLeft() + QPoint(0, 20));
    selectFunction("Output Size");
    dialog->OnCommand(CRegCtrlDlg::kCmdSelectAll);
    const QPoint moved = dialog->pos() + QPoint(30, 20);
    // The zero timer does not fire here but when events are next processed, which is while the
    // read command slides the monitor in. That puts the move in the middle of the slide without
    // any timing guess.
    QTimer::singleShot(0, dialog.get(), [&] { dialog->move(moved); });
    dialog->OnCommand(CRegCtrlDlg::kCmdReadOnce);
    // Nothing between the timer and this line runs the event loop except the command itself, so
    // reaching the new place proves that the move fell inside the slide.
    ASSERT_EQ(dialog->pos(), moved) << "the dialog moved as the monitor slid in";
    CRegMonitorDlg* monitor = dialog->monitor();
    ASSERT_TRUE(zt::test::waitFramed(*monitor));
    const QRect dialogFrame = platform::outerFrame(*dialog), monitorFrame = platform::outerFrame(*monitor);
    EXPECT_EQ(monitorFrame.left(), dialogFrame.right() + 1);
    EXPECT_EQ(monitorFrame.top(), dialogFrame.top());
}

// Where the monitor stands on the screen the tests have, and how the dialog is framed there.
struct DockCase {
    const char* name;
    // Puts the dialog's right edge at the right edge of the area, so the monitor must go to the
    // left; otherwise the dialog starts at the left edge and the monitor goes to the right.
    bool atRightEdge;
    bool managed; // a window manager whose decoration differs from the toolkit's account
};

// GoogleTest finds this by argument lookup and prints the case's name in failures instead of the
// bytes of the struct.
void PrintTo(const DockCase& c, std::ostream* os)
{
    *os << c.name;
}

// WithParamInterface adds just the parameter. TestWithParam would bring in testing::Test a second
// time beside the one RegCtrlDlgTest already has.
class MonitorDockTest : public RegCtrlDlgTest, public testing::WithParamInterface<DockCase> {};

// The monitor stands beside the dialog's outer frame on a side with room, never over the dialog, within
// the screen; the dialog's first move moves it by the same offset.
TEST_P(MonitorDockTest, StandsBesideTheDialogAndMovesWithItFromTheFirstMove)
{
    const DockCase& c = GetParam();
    std::optional<zt::test::WindowManagerAnswers> answers;
    if (c.managed)
        answers.emplace(QMargins(1, 20, 1, 4));
    ASSERT_TRUE(zt::test::waitFramed(*dialog));
    const QRect area = dialog->screen()->availableGeometry();
    // Narrow enough that the screen has room for the monitor beside it.
    platform::setFrameGeometry(*dialog, QRect(area.topLeft() + QPoint(0, 20), QSize(area.width() / 2, 400)));
    // Checks that the dialog took the width and was not held wider by a minimum size. On a 1366
    // wide area it is 683, which leaves 683 for the monitor.
    ASSERT_EQ(platform::outerFrame(*dialog).width(), area.width() / 2);
    // Moving by the same half width brings the right edge to the area's edge: 683 + 683 = 1366. An
    // odd width leaves one pixel free.
    if (c.atRightEdge)
        platform::setFrameGeometry(*dialog, platform::outerFrame(*dialog).translated(area.width() / 2, 0));
    selectFunction("Output Size");
    dialog->OnCommand(CRegCtrlDlg::kCmdSelectAll);
    dialog->OnCommand(CRegCtrlDlg::kCmdKeepReading);
    CRegMonitorDlg* monitor = dialog->monitor();
    ASSERT_TRUE(monitor->isVisible());
    ASSERT_TRUE(zt::test::waitFramed(*monitor));
    const QRect dialogFrame = platform::outerFrame(*dialog), monitorFrame = platform::outerFrame(*monitor);
    // Frames that merely touch do not intersect, so this allows the monitor to stand flush against
    // the dialog, which the checks below then require.
    EXPECT_FALSE(monitorFrame.intersects(dialogFrame))
        << monitorFrame.x() << "+" << monitorFrame.width() << " over " << dialogFrame.x() << "+" << dialogFrame.width();
    EXPECT_TRUE(area.contains(monitorFrame));
    if (c.atRightEdge)
        EXPECT_EQ(monitorFrame.right() + 1, dialogFrame.left());
    else
        EXPECT_EQ(monitorFrame.left(), dialogFrame.right() + 1);
    EXPECT_EQ(monitorFrame.top(), dialogFrame.top());
    EXPECT_EQ(monitorFrame.height(), dialogFrame.height());

    // The move goes away from the edge the dialog stands at, so that both windows can move by the
    // whole offset without leaving the area.
    const QPoint offset(c.atRightEdge ? -30 : 30, 20);
    dialog->move(dialog->pos() + offset);
    // Both frames are compared with no event processing after move(), so the monitor has to follow
    // within the move itself, and from the very first one.
    EXPECT_EQ(platform::outerFrame(*dialog), dialogFrame.translated(offset));
    EXPECT_EQ(platform::outerFrame(*monitor), monitorFrame.translated(offset));
}

// Both values of the two flags combined: each side of the screen, with and without a manager that
// differs from the toolkit.
const DockCase kDockCases[] = {
    {"LeftOfTheScreen", false, false},
    {"AtTheScreensRightEdge", true, false},
    {"LeftOfTheScreenManaged", false, true},
    {"AtTheScreensRightEdgeManaged", true, true},
};

// The names become part of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Places, MonitorDockTest, testing::ValuesIn(kDockCases),
                         [](const testing::TestParamInfo<DockCase>& info) { return std::string(info.param.name); });

TEST_F(RegCtrlDlgTest, MenusOfferWhatTheSelectionHas)
{
    selectFunction("Test Pattern");
    std::unique_ptr<QMenu> functions = dialog->functionMenu();
    // An entry without content stays in the menu but disabled. A filled sample slot shows its own
    // title after the dash, an empty one a general text with its number.
    EXPECT_FALSE(action(*functions, "Function Ctrl")->isEnabled());
    EXPECT_TRUE(action(*functions, "Sample -Colour bars")->isEnabled());
    EXPECT_FALSE(action(*functions, "Sample Setting 4")->isEnabled());

    std::unique_ptr<QMenu> databases = dialog->databaseMenu();
    // The count is asserted first because the next line indexes the third entry.
    ASSERT_EQ(databases->actions().size(), 3);
    EXPECT_TRUE(databases->actions()[2]->text().endsWith("SimSensor.ztd"));

    std::unique_ptr<QMenu> bits = dialog->bitListMenu();
    EXPECT_TRUE(action(*bits, "Mask Enable for Function")->isChecked());

    // The command switches which stored value the dialog compares with, and the button's caption
    // tells which one is in use.
    dialog->OnCommand(CRegCtrlDlg::kCmdRecommend);
    EXPECT_EQ(dialog->defaultButton()->text(), "Recmnd");
}

TEST_F(RegCtrlDlgTest, ClosingBroadcastsTheCloseAndHides)
{
    zt::test::RecordingTarget target;
    // The target stands for another window of the program that listens to broadcasts.
    const platform::WindowHandle handle = platform::registerTarget(&target);
    dialog->close();
    EXPECT_FALSE(dialog->isVisible());
    // Registering the same text again gives the same number, so the test can name the message
    // without sharing a constant with the dialog.
    const unsigned display = platform::registerWindowMessage("ZT Display");
    zt::test::pumpUntil([&] { return target.count() != 0; });
    // Taken off before the asserts: a failed one leaves the function at once, and the list of
    // targets would keep a pointer to a destroyed local.
    platform::unregisterTarget(handle);
    ASSERT_GE(target.count(), 1u);
    EXPECT_EQ(target.received()[0].msg, display);
    EXPECT_EQ(target.received()[0].wParam, 153u);
    EXPECT_EQ(target.received()[0].lParam, 153);
}

}  // namespace

namespace {

using namespace tessel;

class RegCtrlDlgHelpTest : public RegCtrlDlgTest {};

TEST_F(RegCtrlDlgHelpTest, HelpImagesShowInTheirOwnWindowAndKeepTheirCopy)
{
    selectFunction("Test Pattern");
    std::unique_ptr<QMenu> menu = dialog->functionMenu();
    EXPECT_TRUE(action(*menu, "Help -Colour bars")->isEnabled());
    EXPECT_FALSE(action(*menu, "Help viewer 4")->isEnabled());
    action(*menu, "Help -Colour bars")->trigger();
    CHelpImageDlg* help = dialog->helpImage();
    ASSERT_TRUE(help->isVisible());
    EXPECT_EQ(help->pos(), QPoint(10, 10));
    // The frame adds 14 to the image's width and 56 to its height: the 96 x 72 image gives 110 x
    // 128.
    EXPECT_EQ(help->frameGeometry().size(), QSize(96 + 14, 56 + 72)) << "the outer frame";
    // The first bar is white, the last black.
    EXPECT_GT(qGray(help->image().pixel(2, 36)), 200);
    EXPECT_LT(qGray(help->image().pixel(93, 36)), 50);
    const QImage shown = help->image();

    // Loading the database again reuses the load buffers; the window keeps what it shows.
    dialog->OnCommand(CRegCtrlDlg::kCmdDatabaseFirst);
    EXPECT_EQ(help->image(), shown);
    const QImage grabbed = help->grab().toImage();
    // The grab is of the whole window, where the image begins 4 pixels in and 2 down, so the same
    // white pixel is looked up with that offset.
    EXPECT_GT(qGray(grabbed.pixel(4 + 2, 2 + 36)), 200);

    selectFunction("Exposure");
    // The temporary menu lives to the end of the full expression, long enough for its action to be
    // asked.
    EXPECT_FALSE(action(*dialog->functionMenu(), "Help viewer 1")->isEnabled());
    // Sends the command directly, past the disabled menu entry, to reach the handler's own answer
    // to missing help. Comparing the whole list also shows that no other box came up earlier in
    // this test.
    dialog->OnCommand(CRegCtrlDlg::kHelpCommands[0]);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"No Help info"});
    EXPECT_EQ(help->image(), shown) << "an empty help leaves the window as it was";
}

// A help image wider than the screen: the window opens within the screen and the image scrolls.
TEST_F(RegCtrlDlgHelpTest, AHelpImageWiderThanTheScreenScrollsWithinIt)
{
    const QRect area = dialog->screen()->availableGeometry();
    const int width = area.width() + 100, height = 400;
    // Three bytes a pixel of plain grey. The cast comes first so that the product is formed in
    // size_t and not in int. The raw size is ample room for the compressed picture.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3, 0x80);
    std::vector<std::uint8_t> jpeg(pixels.size());
    const int length = imgproc::EncodeRgb24ToJpegMemory(jpeg.data(), jpeg.size(), pixels.data(), width, height, 1, 90);
    ASSERT_GT(length, 0);
    CHelpImageDlg* help = dialog->helpImage();
    ASSERT_EQ(help->ShowJpegImage(jpeg.data(), length), 1);
    help->show();
    ASSERT_TRUE(zt::test::waitFramed(*help));
    EXPECT_TRUE(area.contains(help->frameGeometry()));
    EXPECT_EQ(help->frameGeometry().width(), area.width());
    // The same 56 above the image height as for a small image, so the width was cut to the screen
    // without costing any height.
    EXPECT_EQ(help->frameGeometry().height(), height + 56) << "high enough for the image already";
    auto* scroller = help->findChild<QScrollArea*>();
    ASSERT_NE(scroller, nullptr);
    // A scroll bar's maximum is the content's width less the visible width. The content is the
    // image and 4 pixels more, so at the maximum the last column is in view.
    EXPECT_EQ(scroller->horizontalScrollBar()->maximum(), width + 4 - scroller->viewport()->width())
        << "the image's far edge is reached by scrolling";
}

TEST_F(RegCtrlDlgHelpTest, RegisterHelpFollowsTheSelectedRow)
{
    selectFunction("Analog Gain");
    clickRow(0);
    std::unique_ptr<QMenu> menu = registerListMenu();
    ASSERT_TRUE(action(*menu, "Help Viewer")->isEnabled());
    action(*menu, "Help Viewer")->trigger();
    EXPECT_TRUE(dialog->helpImage()->isVisible());
    EXPECT_EQ(dialog->helpImage()->frameGeometry().size(), QSize(96 + 14, 72 + 56));

    // The first register of Output Size has no help, so the entry must follow the new row and not
    // stay enabled from the one before.
    selectFunction("Output Size");
    clickRow(0);
    EXPECT_FALSE(action(*registerListMenu(), "Help Viewer")->isEnabled());
}

TEST_F(RegCtrlDlgHelpTest, FunctionCtrlWritesTheConfigurationAndOpensItsDialog)
{
    selectFunction("Gamma");
    std::unique_ptr<QMenu> menu = dialog->functionMenu();
    ASSERT_TRUE(action(*menu, "Function Ctrl")->isEnabled());
    EXPECT_EQ(action(*menu, "Sample -SimGamma")->isEnabled(), true);
    action(*menu, "Function Ctrl")->trigger();
    // The configuration is named after the sensor and the function's control joined together, and
    // must hold the same text as the file it is made from.
    const auto cfg = appFolder / "ZTWorking" / "CFG" / "SimSensorSimGamma";
    EXPECT_EQ(zt::test::readText(cfg), zt::test::readText(std::string(ZT_SOURCE_DIR) + "/data/pictal/SimGamma.cfg"));
    // Other message boxes are tolerated here; what must not appear is the complaint that the
    // dialog cannot be opened.
    for (const std::string& text : boxes.texts())
        EXPECT_EQ(text.find("cannot be opened"), std::string::npos) << text;

    // Registered after the Gamma part, so that the count of exactly one belongs to Display Notice
    // alone.
    zt::test::RecordingTarget target;
    const platform::WindowHandle handle = platform::registerTarget(&target);
    selectFunction("Display Notice");
    action(*dialog->functionMenu(), "Function Ctrl")->trigger();
    zt::test::pumpUntil([&] { return target.count() != 0; });
    platform::unregisterTarget(handle);
    ASSERT_EQ(target.count(), 1u);
    EXPECT_EQ(target.received()[0].wParam, 18u);
    EXPECT_EQ(target.received()[0].lParam, 6);
}

TEST_F(RegCtrlDlgHelpTest, RecommendReachesTheDisplayRowAtTheNextRegister)
{
    selectFunction("Analog Gain");
    clickRow(0);
    EXPECT_TRUE(dialog->displayBox(4)->isChecked());
    dialog->OnCommand(CRegCtrlDlg::kCmdRecommend);
    // The command changes which value will be displayed but does not redraw the boxes. The next
    // click on the row does: bit 4 of the default 0x10 goes out and bit 5 of the recommended value
    // comes on.
    EXPECT_TRUE(dialog->displayBox(4)->isChecked()) << "unchanged until a register is shown";
    clickRow(0);
    EXPECT_FALSE(dialog->displayBox(4)->isChecked());
    EXPECT_TRUE(dialog->displayBox(5)->isChecked());
}

}  // namespace

namespace {

using namespace tessel;

// What a key pressed on one control of the dialog did to the register shown (0x350a, which the
// sensor changed to 0x2b behind the dialog's back while Data was typed as 33).
enum class Outcome { Reads, Writes, Nothing };

// One key press and what must follow from it. In the modal cases Enter writes when Data has the
// focus and reads from every other control tried, the Write button included; modeless, a button
// simply acts as if clicked.
struct KeyCase {
    const char* name;
    bool modal;
    const char* control;  // object name of the control with the focus
    Qt::Key key;
    Outcome outcome;
    const char* focusAfter;  // object name, or nullptr where the focus is not the point
};

void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

// Built on the base fixture and not on RegCtrlDlgTest, because each case makes its own dialog,
// modal or not.
class RegCtrlDlgKeyTest : public zt::test::RegCtlTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(RegCtrlDlgKeyTest, KeyOnAControl)
{
    const KeyCase& c = GetParam();
    CRegCtrlDlg dialog(c.modal);
    dialog.OnInitDialog();
    // Qt applies modality when a window is shown, so this has to come before show().
    dialog.setModal(c.modal);
    dialog.show();
    const auto found = dialog.functionTree()->findItems("Analog Gain", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    dialog.functionTree()->setCurrentItem(found.front());
    ASSERT_EQ(dialog.addrEdit()->text(), "350a");
    // The sensor changes after the selection has loaded the old value, and Data gets a third one.
    // With 10, 2b and 33 all different, the end state tells a read, a write and no action apart.
    setReg(0x350A, 0x2B);
    dialog.dataEdit()->setText("33");

    // A popup menu opened by a button would hold the test: close it and count it.
    int popups = 0;
    // A menu opened by a button runs its own event loop inside the key press. The timer still
    // fires in that loop and closes the menu, so the test goes on and can report it.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            ++popups;
            popup->close();
        }
    });
    closer.start(20);

    auto* control = dialog.findChild<QWidget*>(c.control);
    ASSERT_NE(control, nullptr) << c.control;
    // A disabled control would not take the focus, and the key would then test something else.
    ASSERT_TRUE(control->isEnabled()) << c.control;
    dialog.activateWindow();
    control->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(dialog.focusWidget(), control);
    // The keypad's Enter is a key code of its own and carries the keypad modifier, as it does from
    // a real keyboard.
    QTest::keyClick(control, c.key, c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QApplication::processEvents();

    // Both sides are checked in each case: Data shows whether something was read, the register
    // whether something was written.
    switch (c.outcome) {
    case Outcome::Reads:
        EXPECT_EQ(dialog.dataEdit()->text(), "2b") << "the value read shows in Data";
        EXPECT_EQ(reg(0x350A), 0x2B) << "nothing written";
        break;
    case Outcome::Writes:
        EXPECT_EQ(reg(0x350A), 0x33);
        EXPECT_EQ(dialog.dataEdit()->text(), "33");
        break;
    case Outcome::Nothing:
        EXPECT_EQ(dialog.dataEdit()->text(), "33") << "nothing read";
        EXPECT_EQ(reg(0x350A), 0x2B) << "nothing written";
        break;
    }
    EXPECT_EQ(popups, 0) << "no button's menu opened";
    if (c.focusAfter) {
        EXPECT_EQ(dialog.focusWidget()->objectName(), c.focusAfter);
    }
    // A plain QDialog may press its default button on Enter, so the dialog must still be open
    // after the key.
    EXPECT_TRUE(dialog.isVisible());
}

// The modal dialog translates Enter and Tab wherever they are pressed in it; the modeless dialog's
// keys take the dialog's default path (message 0x410 does the translation there).
const KeyCase kKeyCases[] = {
    {"ModalEnterInAddrReads", true, "1020", Qt::Key_Return, Outcome::Reads, "1020"},
    {"ModalEnterInDataWrites", true, "1021", Qt::Key_Return, Outcome::Writes, "1021"},
    {"ModalKeypadEnterInDataWrites", true, "1021", Qt::Key_Enter, Outcome::Writes, "1021"},
    {"ModalEnterOnReadReads", true, "1018", Qt::Key_Return, Outcome::Reads, "1018"},
    {"ModalEnterOnWriteReads", true, "1019", Qt::Key_Return, Outcome::Reads, "1019"},
    {"ModalKeypadEnterOnWriteReads", true, "1019", Qt::Key_Enter, Outcome::Reads, "1019"},
    {"ModalEnterOnDefaultReads", true, "1031", Qt::Key_Return, Outcome::Reads, "1031"},
    {"ModalEnterOnCurrentReads", true, "1032", Qt::Key_Return, Outcome::Reads, "1032"},
    {"ModalEnterInFunctionTreeReads", true, "1008", Qt::Key_Return, Outcome::Reads, "1008"},
    {"ModalEnterInRegisterListReads", true, "1001", Qt::Key_Return, Outcome::Reads, "1001"},
    {"ModalEnterInBitListReads", true, "1017", Qt::Key_Return, Outcome::Reads, "1017"},
    {"ModalEnterOnBitBoxReads", true, "1013", Qt::Key_Return, Outcome::Reads, "1013"},
    {"ModalTabInAddrReadsAndGoesToData", true, "1020", Qt::Key_Tab, Outcome::Reads, "1021"},
    {"ModalTabOnWriteGoesToAddr", true, "1019", Qt::Key_Tab, Outcome::Nothing, "1020"},
    {"ModalTabInDataGoesToAddr", true, "1021", Qt::Key_Tab, Outcome::Nothing, "1020"},
    {"ModelessEnterInAddrDoesNothing", false, "1020", Qt::Key_Return, Outcome::Nothing, "1020"},
    {"ModelessEnterInDataDoesNothing", false, "1021", Qt::Key_Return, Outcome::Nothing, "1021"},
    {"ModelessEnterOnWriteClicksIt", false, "1019", Qt::Key_Return, Outcome::Writes, "1019"},
    {"ModelessEnterOnReadClicksIt", false, "1018", Qt::Key_Return, Outcome::Reads, "1018"},
    {"ModelessTabInAddrOnlyMovesOn", false, "1020", Qt::Key_Tab, Outcome::Nothing, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Keys, RegCtrlDlgKeyTest, testing::ValuesIn(kKeyCases),
                         [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// The list keeps clear of the frame and caption the window manager gives the monitor, also where the
// toolkit's account of the frame differs (fluxbox tells the toolkit only the client at times): the
// same gaps to the outer frame under every manager.
TEST(RegMonitorDlg, ListKeepsClearOfTheFrameTheManagerGivesIt)
{
    zt::test::TestEnv env;
    zt::test::qtApp();
    const QMargins managed(1, 20, 1, 4);
    const zt::test::WindowManagerAnswers answers(managed);
    QWidget owner;
    CRegMonitorDlg monitor(&owner);
    // The third argument is the outer height, decoration included, which the assert on the frame's
    // height relies on.
    monitor.ShowBeside(100, 100, 400, 500);
    monitor.show();
    ASSERT_TRUE(zt::test::waitFramed(monitor));
    const QRect frame = monitor.geometry().marginsAdded(managed);
    ASSERT_NE(monitor.frameGeometry(), frame) << "the toolkit has another";
    ASSERT_EQ(frame.height(), 400);
    // The list's geometry is relative to the monitor's client area, so it is moved to screen
    // coordinates before it is compared with the frame.
    const QRect list = monitor.list()->geometry().translated(monitor.geometry().topLeft());
    // With these margins the gaps are 8 + 1 = 9 on the left, 20 + 20 = 40 at the top, 22 - 9 = 13
    // on the right and 64 - 40 = 24 at the bottom. The sums stay 22 and 64 whatever the
    // decoration, so the list is 400 - 64 = 336 high here.
    EXPECT_EQ(list.left() - frame.left(), 8 + managed.left());
    EXPECT_EQ(list.top() - frame.top(), 20 + managed.top());
    EXPECT_EQ(frame.right() - list.right(), 22 - 8 - managed.left());
    EXPECT_EQ(frame.bottom() - list.bottom(), 64 - 20 - managed.top());
}

// Keep reading refreshes every monitored register's line each tick: the monitor measures each line
// about once, not every line it holds for each line added, and shows the newest selected.
TEST(RegMonitorDlg, MeasuresARefreshsLinesOnceAndSelectsTheNewest)
{
    zt::test::TestEnv env;
    zt::test::qtApp();
    QWidget owner;
    CRegMonitorDlg monitor(&owner);
    monitor.show();
    monitor.Clear();
    // With 300 different addresses each call adds a line. Measuring all held lines on each
    // addition would take 300 * 301 / 2 = 45150 measurements instead of about 300, far enough
    // apart to tell.
    zt::test::expectRowsMeasuredOnce(*monitor.list(), 300,
                                     [&](int i) { monitor.AddLine(RegCtrlModel::MonitorLine(0x3000 + i, i)); });
}

}  // namespace
