// The script panel window: its controls, their events and the messages it answers.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include "tabrin/spin_value_edit.h"
#include "tabrin/variable_show_dlg.h"
#include "tabrin/zt_machine_dlg.h"
#include "tests/support/text_fit.h"
#include "tests/support/window_framed.h"
#include "tests/tabrin/ui/panel_window_fixture.h"
#include "tessel/ui/shaded_button.h"

namespace tabrin::test {
namespace {

using platform::sendMessage;

// The order of the sections matters to the tests. Variables are addressed by index: gain 0, runs
// 1, alpha 2, word 3, late 4. Buttons and fields take ids from 1104 in file order: check box 1104,
// radio button 1105, "Hex" 1106, "Ranged" 1107. The second [Var] stands after the controls on
// purpose, to check that fields keep their variables when another one is added. New entries are
// best put at the end of their kind.
const char* const kPanel = R"([ZTS]
Name = Bench
Win = 100 50 400 300
[Var]
int gain = 6
int runs = 0
int alpha = 3
int word = 0x0
[Exe]
ID = 100
Type = VBScript
Com = Tick()
==Start
Sub Tick()
  SetVInt 1, GetVInt(1) + 1
End Sub
Sub Slid()
  SetVInt 1, GetVInt(1) + 1
  WrReg &H42, &H350A, GetZTSliderPos(0)
End Sub
Sub Fill()
  ZTTextOut 0, "one"
  ZTTextOut 0, "two"
  SetZTSliderPos 0, 7
  SetCurSelection 0, 2
End Sub
==end
[BUT]
Typ = Check
Name = Bit 2
Loc = 10 10 80 20
Val = gain
Mas = 0x04
[BUT]
Typ = Radio
Name = Radio
Loc = 100 10 80 20
Val = gain
EXE = VBS 100
Com = Tick()
[CEdit]
Name = Hex
Loc = 10 40 160 20
Val = word
EXE = VBS 100
Com = Tick()
[CEdit]
Sty = DEC
Name = Ranged
Min = 10
Max = 20
Loc = 10 70 160 20
Val = alpha
[SLI]
Max = 50
Loc = 10 100 200 24
EXE = VBS 100
Com = Slid()
[Text]
Loc = 10 130 200 60
[Combo]
Loc = 220 130 100 80
Menu = Off
Menu = On
Menu = Auto
EXE = VBS 100
Com = Tick()
[DES]
Typ = group
Name = Gain
Loc = 5 5 190 30
[Var]
int late = 9
)";

// Opens the bench panel afresh for each test, already shown and framed, so values changed by one
// test do not reach the next.
class PanelWindow : public PanelWindowTest {
protected:
    PanelWindow()
    {
        panel.Create(writePanel("bench.zts", kPanel));
        panel.show();
        // The window manager adds the frame some time after show(), and the geometry checks need
        // it in place. EXPECT is used because a constructor cannot contain an ASSERT.
        EXPECT_TRUE(zt::test::waitFramed(panel));
        handle = panel.messageHandle();
    }

    int var(const char* name) { return panel.model().variables().ReadVariable(panel.model().variables().FindVariable(name)); }
    int runs() { return var("runs"); }

    // As a member of the derived class the panel is built after the base has made the application
    // and the message recorder, and is destroyed before that recorder.
    CZTMachineDlg panel{nullptr};
    platform::WindowHandle handle = 0;
};

TEST_F(PanelWindow, LaysOutTheSectionsBelowTheTitleBand)
{
    EXPECT_EQ(panel.titleBand()->text(), "Bench");
    EXPECT_EQ(panel.titleBand()->geometry(), QRect(0, 0, panel.width(), TitleBandHeight));
    EXPECT_EQ(panel.frameGeometry(), QRect(100, 50, 400, 300)) << "\"Win\" places the outer frame";
    // The 400 of "Win" includes the side borders, so the panel inside them is narrower.
    EXPECT_LT(panel.width(), 400);
    // "Loc" counts from below the title band: y = 10 becomes 42 here, and the field's 40 becomes
    // 72.
    EXPECT_EQ(panel.findChild<QCheckBox*>("1104")->geometry(), QRect(10, 42, 80, 20));
    // A field's rectangle is split between its label (left) and the field.
    EXPECT_EQ(panel.findChild<QLabel*>("1106")->geometry(), QRect(QPoint(10, 72), QPoint(88, 91)));
    // Label and field share the name 1106, so the type passed to findChild() tells them apart. The
    // 160 pixels from x = 10 to 169 are split into 10 to 88 for the label and 90 to 169 for the
    // field, with column 89 left between them; QRect built from two points includes both corners.
    EXPECT_EQ(panel.findChild<CSpinValueEdit*>("1106")->geometry(), QRect(QPoint(90, 72), QPoint(169, 91)));
    EXPECT_EQ(panel.findChild<QGroupBox*>()->title(), "Gain");
    EXPECT_EQ(panel.findChild<QSlider*>("1552")->maximum(), 50);
    // Without a start action, check boxes stay unchecked and fields show their first value.
    EXPECT_FALSE(panel.findChild<QCheckBox*>("1104")->isChecked());
    // alpha is 3, below the field's Min of 10, so the text shows 10.
    EXPECT_EQ(panel.findChild<CSpinValueEdit*>("1107")->text(), "10");
}

TEST_F(PanelWindow, CheckBoxSetsAndClearsItsBitsAndFollowsTheVariable)
{
    auto* check = panel.findChild<QCheckBox*>("1104");
    // The box starts unchecked although gain is 6, binary 110, and already has the bit. The first
    // click therefore checks the box and leaves 6; the second clears the bit, 6 & ~4 = 2.
    QTest::mouseClick(check, Qt::LeftButton);  // 6 | 4
    EXPECT_EQ(var("gain"), 6);
    EXPECT_TRUE(check->isChecked());
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_EQ(var("gain"), 2);
    EXPECT_FALSE(check->isChecked());
    panel.model().variables().WriteVariable(0, 4);
    // Writing a variable does not touch the controls; they follow only when refreshed.
    panel.RefreshCheckStates();
    EXPECT_TRUE(check->isChecked());

    // A radio button runs its block but is never checked.
    auto* radio = panel.findChild<QRadioButton*>("1105");
    QTest::mouseClick(radio, Qt::LeftButton);
    EXPECT_FALSE(radio->isChecked());
    // Only the radio button adds to the count: the check box has no "EXE" line, so its two clicks
    // ran nothing.
    EXPECT_EQ(runs(), 1);
}

TEST_F(PanelWindow, EditFieldsTakeTypedValuesWithinTheirLimits)
{
    auto* hex = panel.findChild<CSpinValueEdit*>("1106");
    hex->setFocus();
    hex->selectAll();
    // A field without a "Sty" line works in hexadecimal: 1F is 31, and one step up gives 32, shown
    // as 20.
    QTest::keyClicks(hex, "1F");
    QTest::keyClick(hex, Qt::Key_Return);
    EXPECT_EQ(var("word"), 31);
    EXPECT_EQ(runs(), 1);  // notified: the field's block ran
    QTest::keyClick(hex, Qt::Key_Up);
    EXPECT_EQ(var("word"), 32);
    EXPECT_EQ(hex->text(), "20");
    EXPECT_EQ(runs(), 2);
    QTest::keyClicks(hex, "x");  // refused
    EXPECT_EQ(hex->text(), "20");

    auto* ranged = panel.findChild<CSpinValueEdit*>("1107");
    ranged->selectAll();
    // 25 is above Max = 20 and is not confirmed with Enter, so it stays a mere text until the
    // click below; then both the text and alpha become 20.
    QTest::keyClicks(ranged, "25");
    // A click elsewhere makes every field take over its text.
    QTest::mouseClick(panel.findChild<QCheckBox*>("1104"), Qt::LeftButton);
    EXPECT_EQ(ranged->text(), "20");
    EXPECT_EQ(var("alpha"), 20);

    // A variable declared after the fields does not unbind them.
    EXPECT_EQ(var("late"), 9);
    // Index 3 is word, the variable the hexadecimal field was bound to before `late` was added.
    panel.model().variables().WriteVariable(3, 0x44);
    panel.RefreshCheckStates();
    EXPECT_EQ(hex->text(), "44");
}

TEST_F(PanelWindow, SliderMovesRunTheirBlockAndScriptsReachTheControls)
{
    auto* slider = panel.findChild<QSlider*>("1552");
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    QTest::keyClick(slider, Qt::Key_Right);
    // One run for each key press, and the register holds the position after the second.
    EXPECT_EQ(runs(), 2);
    EXPECT_EQ(reg(0x350A), 2);

    // A script moving the slider runs nothing.
    panel.model().Evaluate(100, "Fill()");
    EXPECT_EQ(slider->value(), 7);
    // This covers the combo box as well: Fill() also changes its selection, and its "Com" line
    // would have run Tick() and raised the count.
    EXPECT_EQ(runs(), 2);
    EXPECT_EQ(panel.FindTextList(0)->count(), 2);
    // Entries count from 0, so selection 2 is the third "Menu" line.
    EXPECT_EQ(panel.findChild<QComboBox*>("1424")->currentText(), "Auto");
    EXPECT_EQ(panel.model().GetComboValue(0), 2);
    panel.model().Evaluate(100, "ZTTextReset(0)");
    EXPECT_EQ(panel.FindTextList(0)->count(), 0);
    EXPECT_TRUE(boxes.texts().empty()) << boxes.texts()[0];
}

TEST_F(PanelWindow, MessagesCloseTheWindowAndRunTimers)
{
    sendMessage(handle, platform::WM_TIMER, 0, 0);
    EXPECT_EQ(runs(), 1);
    // A timer number with no block behind it is ignored.
    sendMessage(handle, platform::WM_TIMER, 4, 0);
    EXPECT_EQ(runs(), 1);
    panel.model().Evaluate(100, "SetTimer(0, 20)");
    // The count stands at 1, so reaching 3 takes two ticks and shows that the timer repeats. More
    // may arrive while waiting, hence the >=.
    QTRY_VERIFY(runs() >= 3);
    panel.model().Evaluate(100, "ReleaseTimer(0)");

    // Neither this notice code nor the command after it is one that closes the panel.
    sendMessage(handle, WM_CLOSE_NOTICE, 152, 0);
    sendMessage(handle, WM_COMMAND, 1041, 0);
    EXPECT_TRUE(panel.isVisible());
    sendMessage(handle, WM_COMMAND, CloseCommandId, 0);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(panel.model().scriptBlockCount(), 1u);  // closing as by OK keeps the blocks
    panel.show();
    sendMessage(handle, WM_CLOSE_NOTICE, CloseNoticeCode, 0);
    EXPECT_FALSE(panel.isVisible());

    panel.show();
    // Unlike the two ways of closing above, WM_CLOSE also drops the script blocks.
    sendMessage(handle, platform::WM_CLOSE, 0, 0);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(panel.model().scriptBlockCount(), 0u);
    // Closing a panel that is already closed must change nothing.
    sendMessage(handle, platform::WM_CLOSE, 0, 0);
    // The variables outlive the blocks, so the count can still be read, but the timer message
    // finds nothing to run.
    const int before = runs();
    sendMessage(handle, platform::WM_TIMER, 0, 0);
    EXPECT_EQ(runs(), before);
}

TEST_F(PanelWindow, VariableShowListsSortedLinesAndRefreshesOnRequest)
{
    sendMessage(handle, WM_COMMAND, ShowVariableCommand, 0);
    CVariableShowDlg* show = panel.variableShow();
    ASSERT_NE(show, nullptr);
    EXPECT_TRUE(show->isVisible());
    EXPECT_EQ(show->windowTitle(), "Variable Show");
    QListWidget* list = show->list();
    // Five with `late`. Rows are sorted by name, so gain, variable 0, stands in row 1 after alpha.
    ASSERT_EQ(list->count(), 5);
    EXPECT_EQ(list->item(0)->text(), "alpha : 3");
    EXPECT_EQ(list->item(1)->text(), "gain : 6");
    // The rows hold text made when the list was filled, so the new value appears only once button
    // 1000 has been pressed.
    panel.model().variables().WriteVariable(0, 12);
    EXPECT_EQ(list->item(1)->text(), "gain : 6");
    QTest::mouseClick(show->findChild<QPushButton*>("1000"), Qt::LeftButton);
    EXPECT_EQ(list->item(1)->text(), "gain : 12");
}

// The text of the modal dialog that `open` brings up, closed with its OK button; empty when none came up.
template <typename Open>
QString modalText(Open open)
{
    QString text;
    // Queued before open(), because a modal dialog keeps open() from returning: the timer fires
    // inside the dialog's own event loop, reads the texts and presses OK. Queued afterwards, it
    // would never get the chance.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        text = dialog->objectName() + "|" + dialog->windowTitle();
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            text += "|" + (label->pixmap().isNull() ? label->text() : "picture");
        QTest::mouseClick(dialog->findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    open();
    // When no dialog came up the timer is still waiting. It has to fire here, while `text`, which
    // it captures by reference, still exists.
    QCoreApplication::processEvents();
    return text;
}

TEST_F(PanelWindow, SystemCommandSixteenOpensTheAboutBox)
{
    const QString about = "100|About Tabrin|picture|Tabrin Version 1.0";
    EXPECT_EQ(modalText([&] { sendMessage(handle, WM_SYSCOMMAND, AboutSysCommand, 0); }), about);
    // The low four bits of a system command do not count: 16 | 0xF is 31, and with those bits
    // cleared it is 16 again. 0x20 below differs in the higher bits and opens nothing.
    EXPECT_EQ(modalText([&] { sendMessage(handle, WM_SYSCOMMAND, AboutSysCommand | 0xF, 0); }), about);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(modalText([&] { sendMessage(handle, WM_SYSCOMMAND, 0x20, 0); }), "");

    sendMessage(handle, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(panel.isVisible());
    // SC_CLOSE closes as WM_CLOSE does, dropping the blocks, and not as the close command does.
    EXPECT_EQ(panel.model().scriptBlockCount(), 0u);
}

TEST_F(PanelWindow, RightButtonOffersTheSystemMenuOverTheTitleBandAndMenu133Elsewhere)
{
    QTest::mouseClick(panel.titleBand(), Qt::RightButton, {}, QPoint(40, 10));
    // Guarded by a QPointer because the menu may be deleted once its action has been triggered;
    // the pointer then turns null and the close() below is skipped.
    QPointer<QMenu> system = panel.findChild<QMenu*>("systemMenu");
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(system->isVisible());
    QAction* about = system->findChild<QAction*>("16");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->text(), "&About Tabrin...");
    EXPECT_EQ(modalText([&] { about->trigger(); }), "100|About Tabrin|picture|Tabrin Version 1.0");
    if (system)
        system->close();

    // A point clear of the controls: the combo box above it starts at 130 + 32 = 162 and is 80
    // high, so it ends at y = 242.
    QTest::mouseClick(&panel, Qt::RightButton, {}, QPoint(300, 250));
    auto* popup = panel.findChild<QMenu*>("133");
    ASSERT_NE(popup, nullptr);
    QAction* show = popup->findChild<QAction*>(QString::number(ShowVariableCommand));
    ASSERT_NE(show, nullptr);
    show->trigger();
    EXPECT_TRUE(panel.variableShow()->isVisible());
}

TEST_F(PanelWindow, MinimisedPanelDrawsItsIconCentred)
{
    // The panel alone, without its controls, as the window system would show it.
    const auto shot = [&] {
        QImage image(panel.size(), QImage::Format_ARGB32);
        // A colour the panel does not use, so any pixel it leaves unpainted makes the comparison
        // fail.
        image.fill(Qt::magenta);
        // The flags leave out DrawChildren, which keeps the controls off the picture.
        panel.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        return image;
    };
    const QImage icon = QImage(":/tabrin/128.png").convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(icon.size(), QSize(32, 32));
    QImage expected(panel.size(), QImage::Format_ARGB32);
    expected.fill(panel.palette().window().color());
    // Centred in the client area, which is the panel's frame less its decoration.
    const QPoint origin((panel.width() - 32 + 1) / 2, (panel.height() - 32 + 1) / 2);
    // The temporary painter ends with this statement, so the drawing is complete before the image
    // is compared.
    QPainter(&expected).drawImage(origin, icon);

    sendMessage(handle, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(panel.isMinimized());
    // The whole image is compared, so anything drawn besides the background and the icon fails
    // too.
    EXPECT_EQ(shot(), expected);

    sendMessage(handle, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(panel.isMinimized());
    // Once restored, the panel no longer draws the icon in that place.
    EXPECT_NE(shot().copy(QRect(origin, QSize(32, 32))), icon);
    EXPECT_EQ(panel.windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32), icon);
}

TEST(MinimisedIcon, OriginCentresAndGivesAnOddPixelToTheLeftAndTop)
{
    // By the rounding used in the test above, (33 - 32 + 1) / 2 = 1: the odd pixel goes before the
    // icon. With no pixel to spare, (0 + 1) / 2 is 0 in integer division.
    EXPECT_EQ(MinimisedIconOrigin(QSize(33, 33), QSize(32, 32)), QPoint(1, 1));
    EXPECT_EQ(MinimisedIconOrigin(QSize(32, 40), QSize(32, 32)), QPoint(0, 4));
    // An area one pixel too low still gives 0 and not a negative origin: (31 - 32 + 1) / 2 = 0.
    // Across, (160 - 32 + 1) / 2 = 64.
    EXPECT_EQ(MinimisedIconOrigin(QSize(160, 31), QSize(32, 32)), QPoint(64, 0));
}

TEST_F(PanelWindowTest, VerticalSliderRunsItsBlockTwiceForTheThumbPosition)
{
    CZTMachineDlg panel(nullptr);
    panel.Create(writePanel("sliders.zts", R"([Var]
int across = 0
int down = 0
[Exe]
ID = 100
Type = VBScript
==Start
Sub Across()
  SetVInt 0, GetVInt(0) + 1
End Sub
Sub Down()
  SetVInt 1, GetVInt(1) + 1
  WrReg &H42, &H350A, GetZTSliderPos(1)
End Sub
==end
[SLI]
Max = 100
Loc = 10 10 200 24
EXE = VBS 100
Com = Across()
[SLI]
Typ = Vertical
Max = 100
Loc = 220 10 24 200
EXE = VBS 100
Com = Down()
)"));
    panel.show();
    auto& v = panel.model().variables();
    // A drag as the slider reports it: the thumb goes down, moves three times and comes up.
    const auto drag = [](QSlider* slider) {
        // While the slider counts as held down, setSliderPosition() reports moves as a drag by the
        // user would.
        slider->setSliderDown(true);
        for (const int position : {10, 20, 30})
            slider->setSliderPosition(position);
        slider->setSliderDown(false);
    };
    QSlider* across = panel.FindSlider(0);
    QSlider* down = panel.FindSlider(1);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->orientation(), Qt::Vertical);
    drag(across);
    EXPECT_EQ(v.ReadVariable(0), 4);
    drag(down);
    // The same drag runs the horizontal slider's block 4 times and the vertical one's 5 times.
    // Handling both directions alike would break one of the two counts.
    EXPECT_EQ(v.ReadVariable(1), 5);
    EXPECT_EQ(reg(0x350A), 30);

    // Its minimum is at the top: Down moves it towards the maximum.
    down->setFocus();
    QTest::keyClick(down, Qt::Key_Down);
    EXPECT_EQ(down->value(), 31);
    // A key step adds a single run, 5 to 6; the extra one belongs to the drag.
    EXPECT_EQ(v.ReadVariable(1), 6);
    EXPECT_EQ(reg(0x350A), 31);
}

// A "Win" line larger than the screen: the panel opens within the screen, its title band across the
// whole panel, and scrolls to the controls it placed beyond the screen's edge.
TEST_F(PanelWindowTest, APanelLargerThanTheScreenOpensWithinItAndScrollsToEveryControl)
{
    CZTMachineDlg panel(nullptr);
    panel.Create(writePanel("large.zts", R"([ZTS]
Name = Large
Win = 50 50 2400 1500
[Var]
int pressed = 0
[Exe]
ID = 100
Type = VBScript
Com = Press()
==Start
Sub Press()
  SetVInt 0, GetVInt(0) + 1
End Sub
==end
[BUT]
Name = Near
Loc = 10 10 80 24
[BUT]
Name = Far corner
Loc = 2200 1400 150 24
EXE = VBS 100
Com = Press()
)"));
    panel.show();
    // The frame is compared with the screen next, so the window has to be on the screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const QRect area = panel.screen()->availableGeometry();
    EXPECT_TRUE(area.contains(panel.frameGeometry())) << "frame " << panel.frameGeometry().width() << "x"
                                                      << panel.frameGeometry().height();
    EXPECT_EQ(zt::test::describe(zt::test::unreachableControls(panel)), "");
    auto* far = panel.findChild<QPushButton*>("1105");
    ASSERT_NE(far, nullptr);
    // The far button's right edge is at 2200 + 150 - 1 = 2349, so the band has to span the
    // scrolled content and not just the visible part.
    EXPECT_GE(panel.titleBand()->width(), far->geometry().right());

    // Scrolled to, the far button is pressed as any other.
    auto* client = panel.findChild<QScrollArea*>();
    ASSERT_NE(client, nullptr);
    client->ensureWidgetVisible(far);
    QTest::mouseClick(far, Qt::LeftButton);
    // Only the far button has an action, so the 1 is its click.
    EXPECT_EQ(panel.model().variables().ReadVariable(0), 1);
}

TEST_F(PanelWindow, EscapeHidesThePanel)
{
    panel.activateWindow();
    QTest::keyClick(&panel, Qt::Key_Escape);
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(PanelWindowTest, ScriptThatRunsTooLongIsStoppedAndReported)
{
    CZTMachineDlg panel(nullptr);
    panel.Create(writePanel("loop.zts", R"([Exe]
ID = 100
Type = VBScript
==Start
Sub Spin()
  Do
  Loop
End Sub
==end
[BUT]
Name = Spin
Loc = 10 10 80 20
EXE = VBS 100
Com = Spin()
[INIT]
EXE = VBS 100
Com = Spin()
)"));
    // [INIT] runs the endless loop inside Create(), so getting here at all means the script was
    // stopped, and one box has already reported it.
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_NE(boxes.texts()[0].find("time"), std::string::npos) << boxes.texts()[0];
    panel.show();
    QTest::mouseClick(panel.findChild<QPushButton*>("1104"), Qt::LeftButton);
    // Being stopped once does not disable the block: the click runs it again, and it is stopped
    // and reported again.
    EXPECT_EQ(boxes.texts().size(), 2u);
}

TEST_F(PanelWindowTest, HostilePanelTextOpensWithWhatItCouldRead)
{
    std::string text = "[Var]\nirr = big[99999999999] = {1}\nint ok = 1\n";
    for (int i = 0; i < 2000; ++i)
        text += "[BUT]\nName = b\n[Bogus]\n";
    text += "[CEdit]\nVal = nothing\nMas = 0x80000000\n";
    CZTMachineDlg panel(nullptr);
    panel.Create(writePanel("hostile.zts", text));
    // 2000 buttons and one field; the [Bogus] sections add no item.
    EXPECT_EQ(panel.model().items().size(), 2001u);
    // The array with the oversized length was not created, so `ok` is variable 0.
    EXPECT_EQ(panel.model().variables().ReadVariable(0), 1);
    const auto texts = boxes.texts();
    // Only the first and the last two messages are fixed; how many come between them is left open.
    ASSERT_GE(texts.size(), 3u);
    EXPECT_NE(texts[0].find("in 2 Line"), std::string::npos) << texts[0];
    EXPECT_EQ(texts[texts.size() - 2], "Error: Can not find Variable in 6005 Line");
    EXPECT_EQ(texts.back(), "Error: Can not find Mask Value in 6006 Line");
}

}  // namespace
}  // namespace tabrin::test
