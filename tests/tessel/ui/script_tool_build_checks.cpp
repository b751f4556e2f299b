// The script tool's build of the controls: where it differs from the register control's build.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/core/settings.h"
#include "tessel/ui/shaded_button.h"
#include "tessel/ui/splitter_panel.h"
#include "tessel/ui/ui_build.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"
#include "tests/tessel/ui/owner_window.h"

namespace {

using Notice = zt::test::OwnerWindow::Notice;

// These two checks run at compile time. Compiled with the other build's settings, the file stops
// here, before a test could fail for a less obvious reason.
static_assert(tessel::kScriptToolBuild);
static_assert(tessel::SkinRegionCornerScale == 1);

struct ScriptBuildFixture : ::testing::Test {
    ScriptBuildFixture()
    {
        owner.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&owner));
    }

    // Members are built in declaration order and destroyed in reverse, so the environment is in
    // place before the application is fetched and the owner window is built, and it outlives the
    // window.
    zt::test::TestEnv env;
    QApplication& app = zt::test::qtApp();
    zt::test::OwnerWindow owner;
};

TEST_F(ScriptBuildFixture, PressedStyleTwoKeepsTheContentInPlace)
{
    tessel::CIconButton button(&owner);
    EXPECT_EQ(button.SetPressedOffsetStyle(2), tessel::BTNST_OK);
    // Style 2 is accepted, yet the offset stays at zero; style 3 is refused with an error code of
    // its own.
    EXPECT_EQ(button.pressedOffset(), QPoint(0, 0));
    EXPECT_EQ(button.SetPressedOffsetStyle(3), tessel::BTNST_INVALIDPRESSEDSTYLE);
}

TEST_F(ScriptBuildFixture, TypeBitsAreTakenWithMask0x1F)
{
    tessel::CIconButton button(&owner);
    // 0x11 & 0x1F stays 0x11, which differs from the default type 0x01. A mask of 0x0F would leave
    // 0x01 and make this a default button.
    button.PreSubclassWindow(0x11);
    EXPECT_FALSE(button.IsDefaultButton()) << "type 0x11 is no default push button in this build";
    button.SetButtonStyle(0x01);
    EXPECT_TRUE(button.IsDefaultButton());
    // The order matters: the button is already the default from the call above, so this shows that
    // 0x10 leaves that state alone.
    button.SetButtonStyle(0x10);
    EXPECT_TRUE(button.IsDefaultButton()) << "type 0x10 neither sets nor clears the default";
}

TEST_F(ScriptBuildFixture, HoverNoticeOnEveryMoveOverTheButton)
{
    auto* button = new tessel::CIconButton(&owner);
    button->setGeometry(0, 0, 60, 20);
    button->show();
    // The notices go to a second window rather than the button's owner, so its list shows that the
    // handle given here is the one used.
    zt::test::OwnerWindow popup;
    EXPECT_EQ(button->SetMouseMoveNotify(popup.messageHandle(), platform::WM_USER + 1, 3, 4), tessel::BTNST_OK);
    // The button is 60 wide: x = 10 and 20 lie on it, 80 lies outside. Three events therefore give
    // two notices.
    for (int x : {10, 20, 80}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 10), button->mapToGlobal(QPointF(x, 10)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(button, &move);
    }
    EXPECT_EQ(popup.notices, (std::vector<Notice>{{platform::WM_USER + 1, 3, 4}, {platform::WM_USER + 1, 3, 4}}))
        << "only moves over the button are told";
}

TEST_F(ScriptBuildFixture, CylinderButtonDrawsItsBitmapClearOfTheRim)
{
    // Gives the column of the first pure red pixel in row 2 of the painted face, or -1 if there is
    // none. A new button is made for each kind, so nothing carries over from one to the next.
    const auto redAt = [&](int kind) {
        auto* button = new tessel::CShadedButton(&owner);
        button->setGeometry(0, 0, 80, 20);
        button->SetAlign(tessel::ST_ALIGN_OVERLAP);
        QImage red(8, 8, QImage::Format_RGB32);
        red.fill(Qt::red);
        button->SetBitmaps(red, 0xFF00FF, QImage(), 0);
        button->SetShading(kind, 8, 10, 0, 0x46280A);
        const QImage face = button->grab().toImage();
        delete button;
        for (int x = 0; x < face.width(); ++x) {
            if (face.pixelColor(x, 2) == QColor(Qt::red))
                return x;
        }
        return -1;
    };
    EXPECT_EQ(redAt(4), 0);
    // Kind 7 is the cylinder. Its bitmap starts at column 20, where kind 4 starts at column 0.
    EXPECT_EQ(redAt(7), 20);
}

TEST_F(ScriptBuildFixture, SplitterPositionsGoToTheScriptToolProfile)
{
    auto* panel = new tessel::CSplitterPanel;
    panel->CreateWithPanes(tessel::CSplitterPanel::kSideBySideStyle, &owner, new QWidget, new QWidget, 1040,
                           QRect(0, 0, 300, 100), 48, 48);
    panel->SetSplitPos(140);
    // The panel is gone before the profile is read, so a position written as late as its
    // destructor would count too.
    delete panel;
    EXPECT_EQ(platform::AppProfile("Quillet").getInt("splt\\init_v1040", "VertSplitPos", -1), 140);
    // The -1 is the fallback passed to getInt: no position was stored under this other profile
    // name.
    EXPECT_EQ(platform::AppProfile("Tessel").getInt("splt\\init_v1040", "VertSplitPos", -1), -1);
}

}  // namespace
