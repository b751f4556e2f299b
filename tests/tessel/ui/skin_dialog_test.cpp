// The skinned dialog and edit: layouts, see-through states, dragging, painting; the message pump.
#include "tessel/ui/skin_dialog.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/qt/message_window.h"
#include "tessel/ui/pump_waiting_messages.h"
#include "tessel/ui/skin_edit.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"
#include "tests/support/window_framed.h"
#include "tests/support/window_manager_answers.h"

namespace tessel {
namespace {

TEST(SkinDialogLayout, ClientLayoutPutsTheCaptionAboveThePlaceholder)
{
    // The placeholder's rectangle becomes the client area, and its top edge sets the caption's
    // height: top 30 gives a caption 30 high across the full width.
    const SkinDialogLayout l = SkinClientLayout(QRect(0, 0, 300, 200), QRect(10, 30, 280, 160));
    EXPECT_EQ(l.background, QRect(0, 0, 300, 200));
    EXPECT_EQ(l.client, QRect(10, 30, 280, 160));
    EXPECT_EQ(l.caption, QRect(0, 0, 300, 30));
    EXPECT_EQ(l.inactive, QRect(0, 0, 300, 200));
}

TEST(SkinDialogLayout, WindowLayoutCoversTheFrame)
{
    // The margins are left, top, right, bottom. The background is the client plus the frame: 300 +
    // 4 + 4 = 308 wide and 200 + 24 + 4 = 228 high.
    const SkinDialogLayout l = SkinWindowLayout(QRect(0, 0, 300, 200), QMargins(4, 24, 4, 4));
    // The client rectangle keeps its own origin at (0, 0); this point says where it sits inside
    // the background.
    EXPECT_EQ(l.clientOrigin, QPoint(4, 24));
    EXPECT_EQ(l.background, QRect(0, 0, 308, 228));
    EXPECT_EQ(l.caption, QRect(0, 0, 308, 24));
    EXPECT_EQ(l.client, QRect(0, 0, 300, 200));
    EXPECT_EQ(l.inactive, QRect(0, 0, 300, 200));
}

TEST(SkinDialogState, SeeThroughTransitionsTable)
{
    enum Step { Activate, Deactivate, DeactivateMinimized, Press, Move, Release };
    struct Case {
        int start;
        std::vector<Step> steps;
        int end;
        bool lastRepaints;
    };
    // Off stays off whatever happens. Deactivating a minimized dialog changes the state but asks
    // for no repaint. In a drag only the first move repaints, and the release brings the active
    // state back.
    const Case cases[] = {
        {SkinSeeThroughOff, {Deactivate}, SkinSeeThroughOff, false},
        {SkinSeeThroughActive, {Deactivate}, SkinSeeThroughInactive, true},
        {SkinSeeThroughInactive, {Activate}, SkinSeeThroughActive, true},
        {SkinSeeThroughActive, {DeactivateMinimized}, SkinSeeThroughInactive, false},
        {SkinSeeThroughActive, {Press, Move}, SkinSeeThroughInactive, true},
        {SkinSeeThroughActive, {Press, Move, Move}, SkinSeeThroughInactive, false},
        {SkinSeeThroughActive, {Press, Move, Release}, SkinSeeThroughActive, true},
        {SkinSeeThroughOff, {Press, Move, Release}, SkinSeeThroughOff, false},
    };
    for (const Case& c : cases) {
        SkinDialogState state;
        state.seeThrough = c.start;
        bool repaint = false;
        for (const Step step : c.steps) {
            // Cleared before each step, so that after the loop the flag tells what the last step
            // did and nothing earlier.
            state.dirty = false;
            switch (step) {
            case Activate: repaint = state.activate(true, false); break;
            case Deactivate: repaint = state.activate(false, false); break;
            case DeactivateMinimized: repaint = state.activate(false, true); break;
            // press() returns whether a drag began; the negation makes a successful press count as
            // no repaint. No case ends with a press, so the next step overwrites this value.
            case Press: repaint = !state.press(QRect(0, 0, 100, 20), QPoint(5, 5)); break;
            case Move: repaint = state.dragMove(); break;
            case Release: repaint = state.release(); break;
            }
        }
        EXPECT_EQ(state.seeThrough, c.end) << c.start << " " << c.steps.size();
        EXPECT_EQ(repaint, c.lastRepaints) << c.start << " " << c.steps.size();
        // The flag and the return value must agree: a step that asks for a repaint also marks the
        // state dirty.
        EXPECT_EQ(state.dirty, c.lastRepaints);
    }
}

TEST(SkinDialogState, PressOutsideTheCaptionDoesNotDrag)
{
    SkinDialogState state;
    EXPECT_FALSE(state.press(QRect(0, 0, 100, 20), QPoint(5, 50)));
    EXPECT_FALSE(state.dragging);
    // A release with no drag under way is harmless and asks for no repaint.
    EXPECT_FALSE(state.release());
}

// Makes a picture of one layer in a single colour. AddLayer keeps a copy of the list, so the local
// list may go out of scope.
CSkinImage filled(int w, int h, ARGB color)
{
    CSkinDrawList list;
    list.InitFilled(0, 0, w, h, color);
    CSkinImage picture;
    picture.AddLayer(list);
    return picture;
}

class SkinDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs the application object before the first widget is constructed.
        zt::test::qtApp();
        dialog = std::make_unique<CSkinDialog>();
        dialog->resize(200, 120);
        placeholder = new QLabel(dialog.get());
        placeholder->setGeometry(10, 30, 180, 80);
        dialog->setPlaceholder(placeholder);
        // Layout 1 takes the client area from the placeholder set above; layout 0 covers the
        // window's frame instead.
        dialog->setSkinLayout(1);
        dialog->setSkinTitle("Skinned");
        dialog->SetBackgroundPicture(filled(200, 120, 0xFF204060));
    }
    std::unique_ptr<CSkinDialog> dialog;
    // Not deleted here: the label is a child of the dialog and goes with it.
    QLabel* placeholder = nullptr;
};

TEST_F(SkinDialogTest, InitialisationLaysOutAndPaintsTheBackground)
{
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    EXPECT_EQ(dialog->windowTitle(), "Skinned");
    // The caption is 30 high because the placeholder's top is at 30.
    EXPECT_EQ(dialog->GetCaptionRect(), QRect(0, 0, 200, 30));
    EXPECT_EQ(dialog->GetClientRect(), QRect(10, 30, 180, 80));
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMaximizeButtonHint);
    // See-through off: only the background picture.
    EXPECT_EQ(dialog->grab().toImage().pixel(5, 5), 0xFF204060u);
    // Read after the grab: painting leaves no repaint outstanding.
    EXPECT_FALSE(dialog->skinState().dirty);
}

// The window layout covers the decoration the window manager gives the dialog, also where the
// toolkit's account of it differs (fluxbox tells the toolkit only the client at times).
TEST_F(SkinDialogTest, WindowLayoutCoversTheDecorationTheManagerGives)
{
    const QMargins managed(1, 20, 1, 4);
    // These margins stand for the manager's answer while this object lives, so it has to exist
    // before the dialog is shown.
    const zt::test::WindowManagerAnswers answers(managed);
    dialog->setSkinLayout(0);
    dialog->show();
    ASSERT_TRUE(zt::test::waitFramed(*dialog));
    // If the toolkit reported the same frame, the checks below could not tell which of the two
    // sources the layout had used.
    ASSERT_NE(dialog->frameGeometry(), dialog->geometry().marginsAdded(managed)) << "the toolkit has another";
    // 200 + 1 + 1 = 202 wide and 120 + 20 + 4 = 144 high; the caption takes the top margin of 20.
    EXPECT_EQ(dialog->GetBackgroundRect(), QRect(0, 0, 202, 144));
    EXPECT_EQ(dialog->GetCaptionRect(), QRect(0, 0, 202, 20));
    EXPECT_EQ(dialog->GetClientRect(), QRect(0, 0, 200, 120));
}

TEST_F(SkinDialogTest, DraggingTheCaptionMovesTheWindow)
{
    dialog->move(100, 100);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    // Read once the window is exposed, as a window manager may place it elsewhere than asked. Only
    // the difference is compared later.
    const QPoint before = dialog->pos();
    QTest::mousePress(dialog.get(), Qt::LeftButton, {}, QPoint(50, 10));
    EXPECT_TRUE(dialog->skinState().dragging);
    QTest::mouseMove(dialog.get(), QPoint(70, 25));
    QTest::mouseRelease(dialog.get(), Qt::LeftButton, {}, QPoint(70, 25));
    EXPECT_FALSE(dialog->skinState().dragging);
    // The window moves by what the pointer moved: 70 - 50 = 20 across and 25 - 10 = 15 down.
    EXPECT_EQ(dialog->pos() - before, QPoint(20, 15));
}

TEST_F(SkinDialogTest, PressBelowTheCaptionDoesNotDrag)
{
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    // y = 60 is below the 30-pixel caption. The press goes straight to the dialog, although the
    // placeholder covers this point.
    QTest::mousePress(dialog.get(), Qt::LeftButton, {}, QPoint(50, 60));
    EXPECT_FALSE(dialog->skinState().dragging);
    QTest::mouseRelease(dialog.get(), Qt::LeftButton, {}, QPoint(50, 60));
}

TEST_F(SkinDialogTest, DraggedSeeThroughDialogShowsTheInactivePicture)
{
    // Replaces the full-size background from SetUp; otherwise it would hide the inactive picture
    // below row 20 as well.
    dialog->SetBackgroundPicture(filled(200, 20, 0xFF204060));  // the caption strip only
    dialog->SetInactivePicture(filled(200, 120, 0xFF808080));
    dialog->setSeeThrough(SkinSeeThroughActive);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    QTest::mousePress(dialog.get(), Qt::LeftButton, {}, QPoint(50, 10));
    // The press alone does not switch the picture; the first move does.
    QTest::mouseMove(dialog.get(), QPoint(60, 12));
    EXPECT_EQ(dialog->skinState().seeThrough, SkinSeeThroughInactive);
    const QImage face = dialog->grab().toImage();
    // The background strip is still drawn on top at (5, 5), while (100, 100) lies below it and
    // shows the inactive picture.
    EXPECT_EQ(face.pixel(5, 5), 0xFF204060u);
    EXPECT_EQ(face.pixel(100, 100), 0xFF808080u);
    QTest::mouseRelease(dialog.get(), Qt::LeftButton, {}, QPoint(60, 12));
    EXPECT_EQ(dialog->skinState().seeThrough, SkinSeeThroughActive);
}

TEST(SkinEditLayout, MarginsTable)
{
    struct Case {
        int client, text, frame;
        QMargins margins;
    };
    // The sides get half the frame, and the top and bottom half the space left by the text,
    // rounded down: (21 - 14) / 2 gives 3, and (10 - 17) / 2 gives -4, not -3.
    const Case cases[] = {
        {24, 14, 4, QMargins(2, 5, 2, 5)},
        {21, 14, 0, QMargins(0, 3, 0, 3)},
        // A font taller than the area gives a negative offset, which enlarges the text area.
        {10, 16, 2, QMargins(1, -3, 1, -3)},
        {10, 17, 0, QMargins(0, -4, 0, -4)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SkinEditTextMargins(c.client, c.text, c.frame), c.margins) << c.client << "/" << c.text;
}

TEST(SkinEdit, TypedTextShowsOverTheBackground)
{
    zt::test::qtApp();
    CSkinEdit edit;
    edit.resize(120, 24);
    CSkinDrawList back;
    back.InitFilled(0, 0, 120, 24, 0xFF336699);
    edit.SetBackground(back);
    edit.SetTextColor(RGB(255, 255, 0));
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    EXPECT_EQ(edit.pictureRect(), QRect(0, 0, 120, 24));
    QTest::keyClicks(&edit, "1A2B");
    EXPECT_EQ(edit.text(), "1A2B");
    EXPECT_LT(edit.textOffset(), 0);  // measured: minus the top margin
    const QImage face = edit.grab().toImage();
    // Four characters do not reach column 115, so the plain background must show here.
    EXPECT_EQ(face.pixel(115, 2), 0xFF336699u);
    // Glyph edges are blended with the background, so the count takes pixels that are nearly
    // yellow and asks only for more than five. The test then does not hang on one font's exact
    // shapes.
    int yellow = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 60; ++x)
            yellow += qRed(face.pixel(x, y)) > 200 && qGreen(face.pixel(x, y)) > 200 && qBlue(face.pixel(x, y)) < 80;
    EXPECT_GT(yellow, 5);
}

// A widget that can also be the target of posted messages. QWidget is named first among the bases,
// so it is fully built before MessageWindow receives the pointer to it.
class Receiver : public QWidget, public platform::MessageWindow {
public:
    Receiver() : MessageWindow(this) {}
    platform::LParam handleMessage(unsigned msg, platform::WParam, platform::LParam) override
    {
        // Only 0x8001 is counted, so an unrelated message could not spoil the total.
        received += msg == 0x8001;
        return 0;
    }
    int received = 0;
};

TEST(PumpWaitingMessages, DeliversWhatIsWaiting)
{
    zt::test::TestEnv env;
    zt::test::qtApp();
    Receiver receiver;
    for (int i = 0; i < 3; ++i)
        platform::postMessage(receiver.messageHandle(), 0x8001, 0, 0);
    // No event loop runs in this test, so one call has to deliver the three posted messages before
    // it returns.
    PumpWaitingMessages();
    EXPECT_EQ(receiver.received, 3);
}

}  // namespace
}  // namespace tessel
