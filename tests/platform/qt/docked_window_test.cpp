// A docked window keeps to its dialog: right above the dialog's frame in the stacking order however the
// window manager restacks the screen, shown only while the dialog is (not while it is rolled up); and a
// click into it gives it the keyboard, which goes back to the dialog when it hides.
#include <ostream>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/qt/docked_window.h"
#include "tests/support/qt_app.h"

namespace {

using platform::ManagedState;
using platform::StackedWindow;

// The ids only need to differ. What lies above what comes from the order in each case's list, not
// from these values.
constexpr std::uint32_t kDocked = 10, kFrame = 20, kHost = 30, kPreview = 40, kMenu = 50;

constexpr ManagedState kNormal{};
constexpr ManagedState kShaded{ .shaded = true };
constexpr ManagedState kHidden{ .hidden = true };
constexpr ManagedState kMaximised{ .maximisedVertically = true };

// One situation on the screen and the change expected for it: the first fields are what planDock
// is given, the last two what it has to answer.
struct Stacking {
    const char* what;
    // The last entry is the topmost window; the flag beside each id tells whether that window is
    // shown.
    std::vector<StackedWindow> bottomUp;
    ManagedState dialog;
    // Whether the program itself wants the docked window shown, apart from what the dialog's state
    // allows.
    bool wanted;
    // The window to be put right above, or empty when the place in the stack is to stay as it is.
    std::optional<std::uint32_t> restackAbove;
    // True shows, false hides, and empty means that the window is already as it should be or
    // cannot be judged.
    std::optional<bool> map;
};

// GoogleTest finds this by the argument's type and names a failing case by its description instead
// of dumping its bytes.
void PrintTo(const Stacking& s, std::ostream* out)
{
    *out << s.what;
}

// Place and visibility are decided separately. In the second case the host (30) lies between the
// frame (20) and the docked window (10), so a restack above 20 is expected, but no map since the
// window is shown. When the dialog comes back with the host raised, both are expected at once.
const Stacking kStackings[] = {
    { "right above its shown dialog: nothing to do",
        { { kHost, true }, { kFrame, true }, { kDocked, true }, { kPreview, true } }, kNormal, true, {}, {} },
    { "the host raised between them: back right above the dialog",
        { { kFrame, true }, { kHost, true }, { kDocked, true } }, kNormal, true, kFrame, {} },
    { "the dialog raised above it: right above the dialog again",
        { { kHost, true }, { kDocked, true }, { kPreview, true }, { kFrame, true } }, kNormal, true, kFrame,
        {} },
    { "raised to the top of the screen, above the preview: down right above the dialog",
        { { kFrame, true }, { kPreview, true }, { kHost, true }, { kDocked, true } }, kNormal, true, kFrame,
        {} },
    { "a menu opened over both stays above them",
        { { kHost, true }, { kFrame, true }, { kDocked, true }, { kMenu, true } }, kNormal, true, {}, {} },
    { "the dialog minimised or on another desktop: hidden with it",
        { { kFrame, false }, { kDocked, true }, { kHost, true } }, kNormal, true, {}, false },
    { "the dialog back and the host raised meanwhile: shown again and restacked",
        { { kFrame, true }, { kHost, true }, { kDocked, false } }, kNormal, true, kFrame, true },
    { "the dialog not yet shown by the window manager: not shown before it",
        { { kHost, true }, { kFrame, false }, { kDocked, true } }, kNormal, true, {}, false },
    { "hidden by the program: kept hidden, left where it is",
        { { kDocked, false }, { kFrame, true }, { kHost, true } }, kNormal, false, {}, {} },
    { "hidden by the program while the window system still shows it: hidden",
        { { kFrame, true }, { kDocked, true } }, kNormal, false, {}, false },
    { "the dialog's frame gone (the manager re-framing it): nothing changes",
        { { kHost, true }, { kDocked, true } }, kNormal, true, {}, {} },
    { "the docked window not made yet: nothing changes", { { kFrame, true }, { kHost, true } }, kNormal, true,
        {}, {} },
    { "the dialog rolled up to its title bar, its frame still shown: hidden with it",
        { { kHost, true }, { kFrame, true }, { kDocked, true } }, kShaded, true, {}, false },
    { "rolled up and raised by the manager: kept hidden, right above it",
        { { kDocked, false }, { kHost, true }, { kFrame, true } }, kShaded, true, kFrame, {} },
    { "the dialog told hidden while its frame still shows: hidden with it",
        { { kFrame, true }, { kDocked, true } }, kHidden, true, {}, false },
    { "the dialog maximised: shown right above it, over its lower part",
        { { kHost, true }, { kFrame, true }, { kDocked, true } }, kMaximised, true, {}, {} },
    { "a rolled-up dialog's list hidden by the program stays so", { { kFrame, true }, { kDocked, false } },
        kShaded, false, {}, {} },
};

class DockStacking : public testing::TestWithParam<Stacking> { };

TEST_P(DockStacking, LiesRightAboveItsDialogAndShowsWithIt)
{
    const Stacking& s = GetParam();
    // Empty answers are compared too, so a plan that asks for something that is already so fails
    // as well.
    const platform::DockChange change = platform::planDock(s.bottomUp, kDocked, kFrame, s.dialog, s.wanted);
    EXPECT_EQ(change.restackAbove, s.restackAbove);
    EXPECT_EQ(change.map, s.map);
}

INSTANTIATE_TEST_SUITE_P(Cases, DockStacking, testing::ValuesIn(kStackings));

class DockedWindowTest : public testing::Test {
protected:
    // The fixture's dialogs are members, built before SetUp runs, and a widget needs the
    // application object. It therefore has to be made here, once for the suite.
    static void SetUpTestSuite() { zt::test::qtApp(); }

    void SetUp() override
    {
        dialog.setWindowTitle("dialog");
        // The dialog owns the line edit and deletes it. Each window gets one so that it has
        // something to take the keyboard focus.
        new QLineEdit(&dialog);
        // setWindowFlags replaces all flags, so it comes before dockWindow, whose own hint would
        // otherwise be lost.
        docked.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        new QLineEdit(&docked);
        platform::dockWindow(docked, dialog);
        dialog.setGeometry(100, 100, 300, 200);
        docked.setGeometry(100, 330, 300, 160);
        dialog.show();
        docked.show();
        dialog.activateWindow();
        // Activation and exposure arrive later, through the event loop. Waiting for both gives
        // every test the same start: the dialog has the keyboard and the docked window is on the
        // screen. If either fails, the test body is not run.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&docked));
    }

    QDialog dialog;
    // Declared after the dialog, so it is destroyed before the window it is docked to.
    QDialog docked;
};

TEST_F(DockedWindowTest, NoWindowManagerHandlesIt)
{
    // A widget has no window handle until its native window is made, which the show in SetUp
    // brought about; the next lines dereference it.
    ASSERT_NE(docked.windowHandle(), nullptr);
    EXPECT_TRUE(docked.windowHandle()->flags() & Qt::X11BypassWindowManagerHint);
    EXPECT_TRUE(docked.windowHandle()->flags() & Qt::FramelessWindowHint) << "it keeps its own hints";
}

TEST_F(DockedWindowTest, AClickIntoItGivesItTheKeyboardAndItsHidingGivesItBack)
{
    // The click goes to the window and not to a widget, so it takes the path of a real one. The
    // point is well inside the 300 x 160 area.
    QTest::mouseClick(docked.windowHandle(), Qt::LeftButton, {}, QPoint(150, 100));
    EXPECT_TRUE(QTest::qWaitForWindowActive(&docked)) << "no window manager activates it on a click";
    docked.hide();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
}

TEST_F(DockedWindowTest, HiddenWhileItDoesNotHaveTheKeyboardItLeavesItWhereItIs)
{
    QWidget other;
    other.show();
    other.activateWindow();
    // The other window must really be active before the docked one hides, or the test would show
    // nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    docked.hide();
    // An activation wrongly asked for by the hiding gets a chance to arrive here before the active
    // window is checked.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &other);
}

} // namespace
