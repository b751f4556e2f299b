// A dialog run modally blocks its owner only, offscreen, with input as the window system delivers it.
#include "platform/qt/modal_dialog.h"

#include <memory>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "platform/qt/message_window.h"
#include "platform/qt/window_owner.h"
#include "tests/support/qt_app.h"

namespace {

// A top-level window with a handle and a button that counts the clicks and Space presses the window
// system delivers to it. It records the owner the window system is told of at each show: the transient
// parent its native window has when shown, which the platform plugin reads right after.
class InputWindow : public QWidget, public platform::MessageWindow {
public:
    explicit InputWindow(QWidget* parent = nullptr)
        : QWidget(parent, Qt::Dialog)
        , MessageWindow(this)
        , button_(new QPushButton("Go", this))
    {
        connect(button_, &QPushButton::clicked, [this] { ++presses_; });
        // Before any owner is set, so that this filter sees the native window's show after the owner's.
        winId();
        windowHandle()->installEventFilter(&showWatch_);
    }
    platform::LParam handleMessage(unsigned, platform::WParam, platform::LParam) override { return 0; }

    int presses() const { return presses_; }
    // A click on the button, then Space with the button focused in its window.
    void press()
    {
        QTest::mouseClick(windowHandle(), Qt::LeftButton, {}, button_->geometry().center());
        button_->setFocus();
        QTest::keyClick(windowHandle(), Qt::Key_Space);
    }
    QWindow* ownerAtShow() const { return showWatch_.owner; }
    QWindow* owner() const { return windowHandle()->transientParent(); }

private:
    struct ShowWatch : QObject {
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show)
                owner = static_cast<QWindow*>(watched)->transientParent();
            return false;
        }
        QPointer<QWindow> owner;
    };

    QPushButton* button_;
    int presses_ = 0;
    ShowWatch showWatch_;
};

// A dialog with a handle, for the windows it owns, and a button that counts the clicks it takes.
class OwnerDialog : public QDialog, public platform::MessageWindow {
public:
    explicit OwnerDialog(QWidget* parent = nullptr)
        : QDialog(parent)
        , MessageWindow(this)
        , button_(new QPushButton("Go", this))
    {
        connect(button_, &QPushButton::clicked, [this] { ++clicks_; });
    }
    platform::LParam handleMessage(unsigned, platform::WParam, platform::LParam) override { return 0; }

    int clicks() const { return clicks_; }
    void click() { QTest::mouseClick(windowHandle(), Qt::LeftButton, {}, button_->geometry().center()); }

private:
    QPushButton* button_;
    int clicks_ = 0;
};

void makeActive(QWidget& window)
{
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }));
}

void showExposed(QWidget& window)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
}

// How the window of a case is tied to the others.
enum class Tie {
    None,
    OwnerHandle,  // owned by the dialog's owner through its handle
    OwnerParent,  // a top-level child of the owner
    OwnedHandle,  // owned through its handle by a window the owner owns
    DialogParent,  // a top-level child of the dialog
    DialogHandle,  // owned by the dialog through its handle
};

enum class Shown {
    Before,  // before the dialog runs
    During,  // first while it runs
    Again,  // before, then hidden and shown again while it runs
};

struct WindowCase {
    const char* name;
    Tie tie;
    Shown shown;
};

struct OwnerCase {
    const char* name;
    bool parented;  // the owner is the dialog's parent, else the window active at the call
};

class RunModal : public testing::TestWithParam<std::tuple<OwnerCase, WindowCase>> {};

// The owner alone is blocked: what it owns, what the dialog opens and all other windows take input.
// Owned windows stay with their owners for the window system throughout.
TEST_P(RunModal, BlocksItsOwnerAlone)
{
    zt::test::qtApp();
    const OwnerCase& ownerCase = std::get<0>(GetParam());
    const WindowCase& windowCase = std::get<1>(GetParam());
    InputWindow owner;
    showExposed(owner);
    InputWindow middle;  // owned by the owner, and owner of an OwnedHandle window
    platform::setWindowOwner(middle, owner.messageHandle());
    showExposed(middle);
    OwnerDialog dialog(ownerCase.parented ? &owner : nullptr);

    std::unique_ptr<InputWindow> window;
    QWindow* stackingOwner = nullptr;
    const auto make = [&] {
        switch (windowCase.tie) {
        case Tie::None:
            window = std::make_unique<InputWindow>();
            break;
        case Tie::OwnerHandle:
            window = std::make_unique<InputWindow>();
            platform::setWindowOwner(*window, owner.messageHandle());
            stackingOwner = owner.windowHandle();
            break;
        case Tie::OwnerParent:
            window = std::make_unique<InputWindow>(&owner);
            stackingOwner = owner.windowHandle();
            break;
        case Tie::OwnedHandle:
            window = std::make_unique<InputWindow>();
            platform::setWindowOwner(*window, middle.messageHandle());
            stackingOwner = middle.windowHandle();
            break;
        case Tie::DialogParent:
            window = std::make_unique<InputWindow>(&dialog);
            stackingOwner = dialog.windowHandle();
            break;
        case Tie::DialogHandle:
            window = std::make_unique<InputWindow>();
            platform::setWindowOwner(*window, dialog.messageHandle());
            stackingOwner = dialog.windowHandle();
            break;
        }
    };
    const bool byDialog = windowCase.tie == Tie::DialogParent || windowCase.tie == Tie::DialogHandle;
    if (!byDialog)
        make();
    if (windowCase.shown != Shown::During)
        showExposed(*window);
    makeActive(owner);  // the window a dialog without a parent is modal to

    bool ran = false;
    QTimer::singleShot(0, [&] {
        ran = true;
        [&] {
            ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            if (byDialog)
                make();
            if (windowCase.shown == Shown::Again)
                window->hide();
            if (windowCase.shown != Shown::Before) {
                showExposed(*window);
                EXPECT_EQ(window->ownerAtShow(), stackingOwner) << "the owner the window system is told of";
            }
            owner.press();
            window->press();
            EXPECT_EQ(owner.presses(), 0) << "its owner took input";
            EXPECT_EQ(window->presses(), 2) << "blocked while the dialog runs";
        }();
        dialog.done(7);
    });
    EXPECT_EQ(platform::runModal(dialog), 7);
    EXPECT_TRUE(ran);
    EXPECT_EQ(dialog.parentWidget(), ownerCase.parented ? &owner : nullptr) << "the caller keeps the dialog";

    // Once it has ended, its owner takes input again, and every window keeps its owner.
    owner.press();
    EXPECT_EQ(owner.presses(), 2);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->owner(), stackingOwner);
    EXPECT_EQ(middle.owner(), owner.windowHandle());
}

const OwnerCase kOwnerCases[] = {
    {"Parent", true},
    {"ActiveWindow", false},
};

const WindowCase kWindowCases[] = {
    {"Unrelated", Tie::None, Shown::Before},
    {"OwnedByHandle", Tie::OwnerHandle, Shown::Before},
    {"OwnedByHandleShownDuring", Tie::OwnerHandle, Shown::During},
    {"OwnedByHandleShownAgain", Tie::OwnerHandle, Shown::Again},
    {"OwnedAsChild", Tie::OwnerParent, Shown::Before},
    {"OwnedAsChildShownDuring", Tie::OwnerParent, Shown::During},
    {"OwnedAsChildShownAgain", Tie::OwnerParent, Shown::Again},
    {"OwnedByAnOwnedWindow", Tie::OwnedHandle, Shown::Before},
    {"OpenedByTheDialogAsChild", Tie::DialogParent, Shown::During},
    {"OpenedByTheDialogOwned", Tie::DialogHandle, Shown::During},
    {"OpenedUnowned", Tie::None, Shown::During},
};

INSTANTIATE_TEST_SUITE_P(Windows, RunModal,
                         testing::Combine(testing::ValuesIn(kOwnerCases), testing::ValuesIn(kWindowCases)),
                         [](const testing::TestParamInfo<RunModal::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// Run modally for a window that is owned itself, a dialog blocks that window and not its owner.
TEST(RunModal, TheOwnersOwnerTakesInput)
{
    zt::test::qtApp();
    InputWindow top;
    showExposed(top);
    InputWindow owner;
    platform::setWindowOwner(owner, top.messageHandle());
    showExposed(owner);
    makeActive(owner);
    QDialog dialog;
    QTimer::singleShot(0, [&] {
        owner.press();
        top.press();
        dialog.done(0);
    });
    platform::runModal(dialog);
    EXPECT_EQ(owner.presses(), 0);
    EXPECT_EQ(top.presses(), 2);
    EXPECT_EQ(owner.owner(), top.windowHandle());
}

// A window left free by a dialog running for its owner runs a dialog itself: while both run, their
// owners are blocked and all else takes input, the outer dialog too; once the inner one has ended, its
// owner is free again until the outer one ends.
TEST(RunModal, InnerRunsBlockTheirOwnersAlone)
{
    zt::test::qtApp();
    InputWindow host;
    showExposed(host);
    InputWindow viewer, other;  // both owned by the host
    for (InputWindow* w : {&viewer, &other}) {
        platform::setWindowOwner(*w, host.messageHandle());
        showExposed(*w);
    }
    makeActive(host);
    OwnerDialog outer, inner;
    struct Presses {
        int host, viewer, other, outer;
    };
    const auto press = [&] {
        for (InputWindow* w : {&host, &viewer, &other})
            w->press();
        outer.click();
        return Presses{host.presses(), viewer.presses(), other.presses(), outer.clicks()};
    };
    Presses duringInner{}, afterInner{};
    QTimer::singleShot(0, [&] {
        makeActive(viewer);
        QTimer::singleShot(0, [&] {
            duringInner = press();
            inner.done(0);
        });
        platform::runModal(inner);
        afterInner = press();
        outer.done(0);
    });
    platform::runModal(outer);
    EXPECT_EQ(duringInner.host, 0);
    EXPECT_EQ(duringInner.viewer, 0);
    EXPECT_EQ(duringInner.other, 2);
    EXPECT_EQ(duringInner.outer, 1);
    EXPECT_EQ(afterInner.host, 0);
    EXPECT_EQ(afterInner.viewer, 2) << "free again once the inner dialog has ended";
    EXPECT_EQ(afterInner.other, 4);

    host.press();
    EXPECT_EQ(host.presses(), 2);
    for (InputWindow* w : {&viewer, &other})
        EXPECT_EQ(w->owner(), host.windowHandle());
}

}  // namespace
