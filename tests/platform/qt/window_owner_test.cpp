// Owned windows: a top-level window given an owner's handle is kept above the owner's window.
#include "platform/qt/window_owner.h"

#include <memory>

#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "platform/qt/message_window.h"
#include "tests/support/qt_app.h"

namespace {

using platform::WindowHandle;

// Gives dialogs an owner by its message handle, shows them, and reads back from Qt which window
// they are transient for. OwnerWindow supplies the handles, as a top-level window or as a control
// inside one, and ownerOf reads the link from the dialog's native window. Each test sets the owner
// before the first show and checks after it, since the link sits on the native window, which a
// widget has only once it is created.
class OwnerWindow : public QWidget, public platform::MessageWindow {
public:
    // QWidget stands first among the bases, so the widget is already built when its pointer goes
    // to MessageWindow.
    explicit OwnerWindow(QWidget* parent = nullptr) : QWidget(parent), MessageWindow(this, parent == nullptr) {}
    platform::LParam handleMessage(unsigned, platform::WParam, platform::LParam) override { return 0; }
};

// Null means either no native window yet or no transient parent, so the tests call it only after a
// show.
QWindow* ownerOf(const QWidget& window)
{
    return window.windowHandle() ? window.windowHandle()->transientParent() : nullptr;
}

TEST(WindowOwner, TheOwnedWindowStaysWithItsOwnersWindowThroughEveryShow)
{
    zt::test::qtApp();
    OwnerWindow owner;
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QDialog owned;
    platform::setWindowOwner(owned, owner.messageHandle());
    owned.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owned));
    EXPECT_EQ(ownerOf(owned), owner.windowHandle());
    // A Qt parent would delete the dialog along with itself, which must not happen to a dialog on
    // the stack.
    EXPECT_EQ(owned.parentWidget(), nullptr) << "its lifetime stays its creator's";

    owned.hide();
    owned.show();
    EXPECT_EQ(ownerOf(owned), owner.windowHandle()) << "shown again";

    // A change of window flags makes a new native window.
    owned.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Changing the flags of a window hides it, so it has to be shown again before the owner is
    // read.
    owned.show();
    EXPECT_EQ(ownerOf(owned), owner.windowHandle()) << "shown with new flags";
}

// Owned or not, a dialog places itself alike: the owner changes its stacking, not its place.
TEST(WindowOwner, AnOwnedDialogOpensWhereAnUnownedOneDoes)
{
    zt::test::qtApp();
    OwnerWindow owner;
    // The owner sits near the corner, so a dialog that centred itself over its owner would differ
    // from the unowned one.
    owner.setGeometry(10, 10, 200, 150);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QDialog owned, unowned;
    for (QDialog* dialog : {&owned, &unowned})
        dialog->resize(300, 200);
    platform::setWindowOwner(owned, owner.messageHandle());
    unowned.show();
    owned.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owned));
    EXPECT_EQ(ownerOf(owned), owner.windowHandle());
    EXPECT_EQ(owned.geometry(), unowned.geometry());
}

TEST(WindowOwner, AControlAsOwnerGivesItsWindow)
{
    zt::test::qtApp();
    OwnerWindow top;
    auto* control = new OwnerWindow(&top);
    QDialog owned;
    platform::setWindowOwner(owned, control->messageHandle());
    owned.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owned));
    // The top window is never shown here; without this check, two null pointers would compare
    // equal below.
    ASSERT_NE(top.windowHandle(), nullptr);
    EXPECT_EQ(ownerOf(owned), top.windowHandle());
}

TEST(WindowOwner, NoOwnerOrOneGoneBeforeTheShowLeavesItUnowned)
{
    zt::test::qtApp();
    auto owner = std::make_unique<OwnerWindow>();
    owner->show();
    // The handle is a plain value that outlives the window, so the dialog can still hold it when
    // it is shown.
    const WindowHandle gone = owner->messageHandle();
    QDialog unowned;
    platform::setWindowOwner(unowned, 0);
    QDialog orphan;
    platform::setWindowOwner(orphan, gone);
    owner.reset();
    for (QDialog* dialog : {&unowned, &orphan}) {
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        EXPECT_EQ(ownerOf(*dialog), nullptr);
    }
}

TEST(WindowOwner, ANewOwnerReplacesTheFormerOne)
{
    zt::test::qtApp();
    OwnerWindow first, second;
    QDialog owned;
    platform::setWindowOwner(owned, first.messageHandle());
    platform::setWindowOwner(owned, second.messageHandle());
    owned.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owned));
    EXPECT_EQ(ownerOf(owned), second.windowHandle());
}

}  // namespace
