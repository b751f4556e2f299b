// The icon button: image places and choice, setter results, clicks, toggles, hover and its menu.
#include "tessel/ui/icon_button.h"

#include <vector>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/core/sound.h"
#include "platform/core/string_table.h"
#include "tessel/ui/control_notice.h"
#include "tessel/ui/ui_build.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"
#include "tests/support/text_fit.h"
#include "tests/tessel/ui/owner_window.h"

namespace {

using tessel::CIconButton;
using Notice = zt::test::OwnerWindow::Notice;

// Tests the icon button from its pure layout functions up to the live widget. The first tests call
// the functions that place an image, choose between the two images and limit a shade, with no
// window at all. The rest use a fixture that shows one button in an owner window, send it mouse
// events, and check its state, its painted pixels and the messages the owner receives.
TEST(IconButtonLayout, ImagePlacesByAlignment)
{
    const QRect item(0, 0, 100, 40);
    const QSize image(16, 16);
    const QPoint margin(3, 3);
    struct Case {
        int align;
        bool caption;
        QPoint shift;
        QRect image;
        QRect caption_;
    };
    // In the 100 by 40 item, a centred image starts at (42, 12). Align 0 puts the image at the
    // left margin and the caption from 3 + 16 = 19 on; align 2 mirrors this with the image at 100
    // - 16 - 3 = 81. Align 1 puts it on top, and the caption starts at 16, without the margin.
    // Align 3 uses the item's corner and ignores the margin. Without a caption, align 2 centres
    // only across and stays at the top. The pressed shift moves the image but not the caption.
    const Case cases[] = {
        {0, true, {}, {3, 12, 16, 16}, {19, 0, 81, 40}},
        {0, false, {}, {42, 12, 16, 16}, item},
        {1, true, {}, {42, 3, 16, 16}, {0, 16, 100, 24}},
        {1, false, {}, {42, 12, 16, 16}, item},
        {2, true, {}, {81, 12, 16, 16}, {3, 0, 78, 40}},
        {2, false, {}, {42, 0, 16, 16}, item},
        {3, true, {}, {0, 0, 16, 16}, item},
        {0, true, {1, 1}, {4, 13, 16, 16}, {19, 0, 81, 40}},
    };
    for (const auto& c : cases) {
        const auto places = tessel::placeImage(c.align, c.caption, item, image, margin, c.shift);
        EXPECT_EQ(places.image, c.image) << c.align << c.caption;
        EXPECT_EQ(places.caption, c.caption_) << c.align << c.caption;
    }
}

TEST(IconButtonLayout, ImageChoice)
{
    // The arguments are check box, checked, hovered and whether a second image exists. Image 0
    // stands for checked on a check box and for hovered on a push button; otherwise image 1 is
    // shown, if there is one.
    EXPECT_EQ(tessel::chooseImage(true, true, false, true), 0);
    EXPECT_EQ(tessel::chooseImage(true, false, true, true), 1) << "a check box ignores the hover";
    EXPECT_EQ(tessel::chooseImage(false, false, true, true), 0);
    EXPECT_EQ(tessel::chooseImage(false, false, false, true), 1);
    EXPECT_EQ(tessel::chooseImage(false, false, false, false), 0);
}

TEST(IconButtonLayout, OffsetShadeStopsAtTheLimits)
{
    // All channels move by the same amount, so the channel nearest its limit decides: red allows
    // 255 - 200 = 55 upwards, green and blue allow only 10 downwards.
    EXPECT_EQ(tessel::limitedShade(QColor(200, 10, 10), 100), 55);
    EXPECT_EQ(tessel::limitedShade(QColor(200, 10, 10), -100), -10);
    EXPECT_EQ(tessel::limitedShade(QColor(20, 30, 40), 30), 30);
}

// Shows one button at (10, 10), 100 by 40, inside an owner window that records the messages sent
// to it. Tests use (50, 20) as a point inside the button and (150, 20) as one outside.
struct ButtonFixture : ::testing::Test {
    ButtonFixture()
    {
        button = new CIconButton(&owner);
        button->setObjectName("1300");
        button->setGeometry(10, 10, 100, 40);
        owner.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&owner));
    }

    static QImage solid(QColor c)
    {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(c);
        return image;
    }

    // Sends the move straight to the button without touching the real pointer, so the result does
    // not depend on where that is. The point may lie outside the button, which is how tests end a
    // hover.
    void hover(QPoint at)
    {
        QMouseEvent e(QEvent::MouseMove, QPointF(at), button->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(button, &e);
    }

    zt::test::TestEnv env;
    // Placed before owner, because a widget can't be created until the application exists.
    QApplication& app = zt::test::qtApp();
    zt::test::OwnerWindow owner;
    // A child of owner, which deletes it.
    CIconButton* button;
};

TEST_F(ButtonFixture, SetterResults)
{
    EXPECT_EQ(button->SetAlign(4), tessel::BTNST_INVALIDALIGN);
    // A refused alignment leaves the old one in place.
    EXPECT_EQ(button->align(), 0);
    EXPECT_EQ(button->SetAlign(3), tessel::BTNST_OK);
    EXPECT_EQ(button->OffsetColor(0, 256), tessel::BTNST_BADPARAM);
    EXPECT_EQ(button->SetColor(6, 0), tessel::BTNST_INVALIDINDEX);
    EXPECT_EQ(button->SetPressedOffsetStyle(1), tessel::BTNST_OK);
    EXPECT_EQ(button->pressedOffset(), QPoint(0, 2));
    EXPECT_EQ(button->SetPressedOffsetStyle(2), tessel::BTNST_INVALIDPRESSEDSTYLE)
        << "style 2 is the script tool's";
    EXPECT_EQ(button->SetIconResource(987654), tessel::BTNST_INVALIDRESOURCE);

    // A COLORREF has red in its low byte: C8 is 200, and both 0A are 10.
    ASSERT_EQ(button->SetColor(2, 0x0A0AC8), tessel::BTNST_OK);  // RGB(200, 10, 10)
    // The offset of 100 is accepted but cut to 55, where red reaches 255. Green and blue follow by
    // the same 55, from 0x0A to 0x41.
    ASSERT_EQ(button->OffsetColor(2, 100), tessel::BTNST_OK);
    std::uint32_t colour = 0;
    ASSERT_EQ(button->GetColor(2, &colour), tessel::BTNST_OK);
    EXPECT_EQ(colour, 0x4141FFu);  // each channel + 55
}

TEST_F(ButtonFixture, DefaultTypeAndCheckBoxFromTheStyle)
{
    button->PreSubclassWindow(0x50010001);  // visible child, tab stop, default push button
    EXPECT_TRUE(button->IsDefaultButton());
    EXPECT_FALSE(button->isCheckBox());
    button->SetButtonStyle(0x50010000);
    EXPECT_FALSE(button->IsDefaultButton());
    // The low four bits are 1 again; bit 4 is set as well and must not disturb the comparison.
    button->SetButtonStyle(0x50010011);
    EXPECT_TRUE(button->IsDefaultButton()) << "type bits taken with mask 0x0F";

    button->PreSubclassWindow(0x50010003);  // auto check box
    EXPECT_TRUE(button->isCheckBox());
    EXPECT_FALSE(button->IsDefaultButton());
}

TEST_F(ButtonFixture, CheckBoxTogglesOncePerClickAndTwiceOnADoubleClick)
{
    button->PreSubclassWindow(0x3);
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
    QTest::mousePress(button, Qt::LeftButton);
    // Repaints while the button is held change nothing.
    for (int i = 0; i < 5; ++i)
        button->repaint();
    // The toggle belongs to the release, so holding the button and painting it must leave the
    // state alone.
    EXPECT_EQ(button->GetCheck(), 0);
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_EQ(button->GetCheck(), 1);
    EXPECT_EQ(clicks, 1) << "the owner still gets the click";
    // A double click as the window system delivers it: press, release, double click, release.
    QTest::mouseClick(button, Qt::LeftButton);
    // The click before this took the check back to 0. The double click event stands in for the
    // second press, and with its release makes a third click, which sets the check to 1 again.
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &doubleClick);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(button->GetCheck(), 1) << "a double click is two clicks";
    EXPECT_EQ(clicks, 3);
    // Sets the state directly, without a click.
    button->SetCheck(0);
    EXPECT_EQ(button->GetCheck(), 0);
}

TEST_F(ButtonFixture, PushButtonIgnoresSetCheck)
{
    button->SetCheck(1);
    // Only a button whose style makes it a check box keeps a check state.
    EXPECT_EQ(button->GetCheck(), 0);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(button->GetCheck(), 0);
    EXPECT_TRUE(button->hasFocus());
}

TEST_F(ButtonFixture, FlatButtonHoversUntilThePointerLeaves)
{
    hover({50, 20});
    EXPECT_TRUE(button->isHovered());
    // A move outside the button ends the hover even without a leave event, as can happen while the
    // mouse is captured.
    hover({150, 20});
    EXPECT_FALSE(button->isHovered());
    hover({50, 20});
    QEvent leave(QEvent::Leave);
    // The last known position is still inside, so the leave event alone has to end the hover.
    QApplication::sendEvent(button, &leave);
    EXPECT_FALSE(button->isHovered());

    button->SetFlat(false);
    hover({50, 20});
    EXPECT_FALSE(button->isHovered()) << "only a flat button tracks the hover";
}

TEST_F(ButtonFixture, DisablingEndsTheHover)
{
    hover({50, 20});
    ASSERT_TRUE(button->isHovered());
    button->setEnabled(false);
    // A disabled widget gets no more mouse events, so the hover has to end with the disabling
    // itself.
    EXPECT_FALSE(button->isHovered());
}

TEST_F(ButtonFixture, MenuChoiceIsPostedAsCommandWhileTheButtonPaintsPressed)
{
    auto menu = std::make_unique<QMenu>();
    menu->addAction("First")->setData(0x8101);
    menu->addAction("Second")->setData(0x8102);
    // The button takes over the menu below; this plain pointer is kept so that the timer can still
    // reach it.
    QMenu* shown = menu.get();
    button->SetPopupMenu(std::move(menu), owner.messageHandle());
    button->SetMenuCallback(owner.messageHandle(), platform::WM_USER + 5, 77);
    bool pressedWhileOpen = false;
    // The click does not return until the menu closes, so the choice has to be scheduled
    // beforehand and run from the menu's own event loop.
    QTimer::singleShot(50, [&] {
        pressedWhileOpen = button->isMenuShown();
        shown->setActiveAction(shown->actions().at(1));
        QTest::keyClick(shown, Qt::Key_Return);
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(pressedWhileOpen);
    EXPECT_FALSE(button->isMenuShown());
    // The callback message comes first, with its 77 as last parameter, and then the command with
    // the data of the chosen action. No notice comes from the action that was not chosen.
    EXPECT_EQ(owner.delivered(), (std::vector<Notice>{{platform::WM_USER + 5, 0, 77}, {tessel::WM_COMMAND, 0x8102, 0}}));
}

TEST_F(ButtonFixture, ClosingTheMenuWithoutAChoicePostsNothing)
{
    auto menu = std::make_unique<QMenu>();
    menu->addAction("Only")->setData(1);
    QMenu* shown = menu.get();
    button->SetPopupMenu(std::move(menu), owner.messageHandle());
    // Closes the menu from inside its own event loop; without this the click below would wait for
    // ever.
    QTimer::singleShot(50, [&] { shown->close(); });
    QTest::mouseClick(button, Qt::LeftButton);
    // No menu callback was set in this test, so the list shows that closing alone sends no
    // command.
    EXPECT_TRUE(owner.delivered().empty());
}

TEST_F(ButtonFixture, CheckBoxShowsImageZeroWhileCheckedRegardlessOfHover)
{
    button->PreSubclassWindow(0x3);
    // Alignment 3 puts the image in the button's corner, so that the pixel at (2, 2) belongs to
    // it.
    button->SetAlign(3);
    ASSERT_EQ(button->SetIcons(solid(Qt::red), solid(Qt::green)), tessel::BTNST_OK);
    const auto corner = [&] { return button->grab().toImage().pixelColor(2, 2); };
    hover({50, 20});
    // A push button would show the red image under the pointer.
    EXPECT_EQ(corner(), QColor(Qt::green));
    button->SetCheck(1);
    EXPECT_EQ(corner(), QColor(Qt::red));
}

TEST_F(ButtonFixture, DarkerAndGreySecondImages)
{
    button->SetAlign(3);
    ASSERT_EQ(button->SetBitmaps(solid(QColor(200, 100, 40)), 0xFF00FF, CIconButton::kDarkerImage),
              tessel::BTNST_OK);
    // Without a hover the second image is shown. The darker one keeps three quarters of each
    // channel: 200, 100 and 40 become 150, 75 and 30.
    EXPECT_EQ(button->grab().toImage().pixelColor(2, 2), QColor(150, 75, 30));
    ASSERT_EQ(button->SetIcons(solid(QColor(200, 100, 40)), CIconButton::kGreyImage), tessel::BTNST_OK);
    // The usual luma weights, cut to a whole number: 59.8 + 58.7 + 4.56 = 123.06 gives 123.
    const int grey = static_cast<int>(0.299 * 200 + 0.587 * 100 + 0.114 * 40);
    EXPECT_EQ(button->grab().toImage().pixelColor(2, 2), QColor(grey, grey, grey));
}

// A caption wider than the space beside the button's image, or the whole button when it has none,
// is narrowed until it shows whole there with its shadow, pressed or not; one that fits keeps its font.
TEST_F(ButtonFixture, FittedCaptionShowsWholeInItsSpacePressedOrNot)
{
    QFont wide(QStringLiteral("DejaVu Sans Mono"));
    wide.setPixelSize(12);
    struct Case {
        int width;
        bool image;
        bool narrowed;
        int captionLeft;  // where the caption's space begins in the button
    };
    // The 36 pixel button is too narrow for the caption on its own. The 70 pixel one loses the
    // margin of 3 and the image's 16 first, so its caption begins at 19. The 120 pixel one has
    // room and must keep its font.
    for (const Case& c : {Case{36, false, true, 0}, Case{70, true, true, 19}, Case{120, false, false, 0}}) {
        auto* fitted = new CIconButton(&owner);
        fitted->setGeometry(10, 100, c.width, 40);
        fitted->setText("Default");
        fitted->setFont(wide);
        if (c.image)
            fitted->SetIcons(solid(Qt::red), solid(Qt::blue));
        fitted->show();
        fitted->fitCaptionWidth();
        EXPECT_EQ(fitted->font() != wide, c.narrowed) << c.width;
        // The pressed state is checked on the same fitted font, since the caption has to fit in
        // both without being fitted again.
        for (bool down : {false, true}) {
            fitted->setDown(down);
            EXPECT_EQ(zt::test::describe(zt::test::textFitFaults(owner)), "") << c.width << " down " << down;
            for (const zt::test::ShownText& shown : zt::test::shownTexts(owner))
                EXPECT_GE(shown.box.left(), 10 + c.captionLeft) << c.width << " down " << down;
        }
        // The text checks look at the whole owner, so this button has to go before the next one
        // takes its place.
        delete fitted;
    }
}

TEST_F(ButtonFixture, TooltipTextFromTheLibraryStrings)
{
    const platform::StringTableRegistration strings(tessel::kResourceLibrary,
                                                    {{61001, "Write the register"}, {61002, ""}});
    button->SetTooltipText(61001);
    EXPECT_EQ(button->toolTip(), "Write the register");
    button->SetTooltipText(61002);
    EXPECT_EQ(button->toolTip(), "Write the register") << "an empty string changes nothing";
    // 61003 is not in the registered strings.
    button->SetTooltipText(61003);
    EXPECT_EQ(button->toolTip(), "Write the register") << "a missing string changes nothing";
    // The text is stored although it is not shown, so activating the tooltip brings it back
    // without setting it again.
    button->SetTooltipText(61001, false);
    EXPECT_EQ(button->toolTip(), "") << "set but not active";
    button->ActivateTooltip(true);
    EXPECT_EQ(button->toolTip(), "Write the register");
}

TEST_F(ButtonFixture, PlaysTheHoverSoundWhenTheHoverBeginsAndTheClickSoundOnClick)
{
    std::vector<platform::SoundRequest> played;
    // The hook records requests in a local vector by reference, so it has to be removed before
    // this test ends; a later sound would otherwise write into a dead object.
    platform::setSoundHook([&](const platform::SoundRequest& r) {
        played.push_back(r);
        return true;
    });
    // The third argument picks the click slot and the fourth says whether to play without waiting,
    // so false turns into the true at the end of the recorded request. The next call leaves both
    // out and sets the hover slot.
    button->SetSound("/usr/share/sounds/click.wav", nullptr, true, false);
    button->SetSound("hover", "tessel_ui");
    hover({50, 20});
    // The pointer is still inside, so this move belongs to the same hover and plays nothing.
    hover({60, 20});
    QTest::mouseClick(button, Qt::LeftButton);
    const std::vector<platform::SoundRequest> expected = {
        {"hover", "tessel_ui", false},
        {"/usr/share/sounds/click.wav", "", true},
    };
    EXPECT_EQ(played, expected) << "one hover sound per hover, the click sound waits when asked";

    played.clear();
    button->SetSound(nullptr, nullptr, true);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(played.empty()) << "the click slot is cleared";
    // The pointer still counts as inside, so it has to leave before a new hover can begin.
    hover({150, 20});
    hover({50, 20});
    EXPECT_EQ(played.size(), 1u) << "the hover slot stays";
    platform::setSoundHook({});
}

}  // namespace
