// The fading button popup: its fade schedule, the touch that keeps it up, and the chosen entry.
#include <QTest>

#include "quillet/editui/button_popup.h"
#include "tessel/ui/shaded_button.h"
#include "tests/quillet/editui_fixture.h"

namespace quillet::test {
namespace {

// Checks the popup's fade arithmetic first on the bare counter, then through a popup with three
// file buttons. The counter starts at 350 and loses 20 per tick; the alpha is that value capped at
// 254, so tick 4 (270) is still opaque, tick 5 gives 250 and tick 17 gives 10. Tick 18 would go
// below zero, so it hides instead and leaves the counter at -1. The popup tests feed ticks by hand
// as timer messages, except the last, which waits for the real timer.
TEST(FadeCounter, OpaqueForFourTicksThenFadingAndHiddenAtTheEighteenth)
{
    FadeCounter fade;
    fade.start();
    std::vector<int> alphas;
    int hiddenAt = 0;
    // The limit of 30 only ends the loop if the counter never hides; hiddenAt then stays 0 and the
    // check below fails.
    for (int tick = 1; tick <= 30 && !hiddenAt; ++tick) {
        const FadeCounter::Tick t = fade.tick();
        if (t.hide)
            hiddenAt = tick;
        else
            alphas.push_back(t.alpha);
    }
    EXPECT_EQ(hiddenAt, 18);
    EXPECT_EQ(alphas, (std::vector<int>{254, 254, 254, 254, 250, 230, 210, 190, 170, 150, 130, 110, 90, 70, 50, 30,
                                        10}));
    EXPECT_EQ(fade.value(), -1);
}

class ButtonPopupTest : public WidgetTest {
protected:
    ButtonPopupTest() : popup(&owner)
    {
        popup.Create(&owner);
        // 0x3000 is the base of the command sent for a choice; the button's index is added, so the
        // third button sends 0x3002.
        popup.SetNotifyTarget(&owner, platform::WM_USER, 0x3000);
        popup.CreateButtons({"/w/a.ztt", "/w/sub/b.ztt", "/w/c.ztt"}, 220, 160);
        popup.HidePopup();
        // The height is asked for only after CreateButtons, once the entries are known.
        popup.setGeometry(0, 0, 220, popup.popupHeight());
    }

    CButtonPopup popup;
};

TEST_F(ButtonPopupTest, ButtonsShowFileNamesAndStackInRows)
{
    ASSERT_EQ(popup.buttonCount(), 3);
    EXPECT_EQ(popup.popupHeight(), 99);
    EXPECT_EQ(popup.button(1)->text(), "b.ztt");
    // The object name is 1026 plus the index.
    EXPECT_EQ(popup.button(1)->objectName(), "1027");
    popup.Popup();
    EXPECT_EQ(popup.button(2)->geometry(), QRect(0, 64, 220, 32));
    EXPECT_EQ(popup.fadeCounter(), 350);
}

TEST_F(ButtonPopupTest, ChoosingTheThirdButtonSendsItsIndexAndHides)
{
    popup.Popup();
    ASSERT_TRUE(popup.isVisible());
    QTest::mouseClick(popup.button(2), Qt::LeftButton);
    EXPECT_EQ(paneCommands(), std::vector<platform::WParam>{0x3002});
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(popup.fadeCounter(), -1);
}

TEST_F(ButtonPopupTest, ShortTextListsKeepTheLastPathAndAnEmptyListChangesNothing)
{
    // Unlike CreateButtons, this shows the text as given, folder included. One text for three
    // buttons is repeated on the remaining two.
    popup.SetButtonTexts({"/w/x.ztt"});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(popup.button(i)->text(), "/w/x.ztt");
    popup.SetButtonTexts({});
    EXPECT_EQ(popup.button(0)->text(), "/w/x.ztt");
}

TEST_F(ButtonPopupTest, LeftAloneItHidesAndATouchKeepsItUp)
{
    popup.Popup();
    // The ticks are given by hand here.
    EXPECT_TRUE(popup.killWindowTimer(CFadeDialog::kFadeTimer));
    // 350 - 10 * 20 = 150.
    for (int tick = 0; tick < 10; ++tick)
        popup.handleMessage(platform::WM_TIMER, CFadeDialog::kFadeTimer, 0);
    EXPECT_EQ(popup.fadeCounter(), 150);
    // A mouse move over a button touches the popup.
    QTest::mouseMove(popup.button(0), QPoint(20, 10));
    QTest::mouseMove(popup.button(0), QPoint(30, 12));
    // The touch sets the counter back to its full start value, so another 18 ticks are needed: 17
    // leave 10 and the popup visible, the next hides it.
    EXPECT_EQ(popup.fadeCounter(), 350);
    for (int tick = 0; tick < 17; ++tick)
        popup.handleMessage(platform::WM_TIMER, CFadeDialog::kFadeTimer, 0);
    EXPECT_TRUE(popup.isVisible());
    popup.handleMessage(platform::WM_TIMER, CFadeDialog::kFadeTimer, 0);
    EXPECT_FALSE(popup.isVisible());
}

TEST_F(ButtonPopupTest, TheRealTimerHidesItAfterThreeAndAHalfSeconds)
{
    popup.Popup();
    // qWait keeps the event loop running, so the popup's timer can fire; a plain sleep would hold
    // it up.
    QTest::qWait(3000);
    EXPECT_TRUE(popup.isVisible());
    // The macro polls and goes on once the popup is hidden, so the long limit is used up only on
    // failure.
    QTRY_VERIFY_WITH_TIMEOUT(!popup.isVisible(), 60000);
}

}  // namespace
}  // namespace quillet::test
