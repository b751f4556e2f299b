// The list boxes' tool tip: a window registered as a tool shows the text its owner gives.
#include "tessel/ui/list_tip_ctrl.h"

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"
#include "tests/tessel/ui/owner_window.h"

namespace {

using tessel::CListTipCtrl;
using tessel::NMTTDISPINFO;

// An owner that answers the tip's question with a text of its choice.
struct TipOwner : zt::test::OwnerWindow {
    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override
    {
        // Records the question first, so a test can check that it was asked even when no answer is
        // given.
        OwnerWindow::handleMessage(msg, wParam, lParam);
        if (msg == tessel::WM_NOTIFY) {
            // The lParam carries the address of the sender's structure. The answer is written into
            // it in place, so the sender finds the text when this call returns.
            auto* info = reinterpret_cast<NMTTDISPINFO*>(lParam);
            // Questions about a window other than asked are left without a text.
            if (info->code == tessel::TTN_GETDISPINFO && info->hwndFrom == asked)
                info->text = answer;
        }
        return 0;
    }

    QWidget* asked = nullptr;
    QString answer;
};

struct ListTipFixture : ::testing::Test {
    ListTipFixture()
    {
        tool = new QWidget(&owner);
        tool->setObjectName("1201");
        tool->setGeometry(10, 10, 120, 60);
        other = new QWidget(&owner);
        other->setGeometry(10, 100, 120, 60);
        owner.asked = tool;
        owner.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&owner));
    }

    // What the application sends a window on which the pointer rests.
    static void rest(QWidget* window)
    {
        const QPoint at(5, 5);
        // The event needs the same point twice, in window and in screen coordinates; the screen
        // point is where a tip can be placed.
        QHelpEvent e(QEvent::ToolTip, at, window->mapToGlobal(at));
        QApplication::sendEvent(window, &e);
    }

    zt::test::TestEnv env;
    QApplication& app = zt::test::qtApp();
    TipOwner owner;
    QWidget* tool;
    QWidget* other;
    // Declared last and so destroyed first, while the windows registered with it still exist.
    CListTipCtrl tip;
};

TEST_F(ListTipFixture, ShowsTheTextTheOwnerGivesWhileThePointerRests)
{
    ASSERT_TRUE(tip.AddWindowTool(tool));
    owner.answer = "Register 0x3012";
    rest(tool);
    // One rest of the pointer asks exactly one question, and the text is fetched at that moment,
    // not at registration.
    ASSERT_EQ(owner.notices.size(), 1u);
    EXPECT_EQ(owner.notices[0].msg, tessel::WM_NOTIFY);
    EXPECT_EQ(owner.notices[0].wParam, 1201u) << "the tool is named by its control id";
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "Register 0x3012");

    owner.answer.clear();
    rest(tool);
    // QToolTip hides its window after a short delay, so the test waits instead of checking at
    // once.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); })) << "no text, no tip";
}

TEST_F(ListTipFixture, OnlyRegisteredWindowsWithAnOwnerAreTools)
{
    QWidget orphan;
    EXPECT_FALSE(tip.AddWindowTool(nullptr));
    EXPECT_FALSE(tip.AddWindowTool(&orphan)) << "a window without an owner";
    // With one tool registered, the silence below is due to the window under the pointer and not
    // to an empty tool list.
    ASSERT_TRUE(tip.AddWindowTool(tool));
    rest(other);
    EXPECT_TRUE(owner.notices.empty()) << "a window that is not a tool asks nothing";
}

}  // namespace
