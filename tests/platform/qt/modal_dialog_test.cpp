// A dialog run modally blocks its owner only, offscreen, with input as the window system delivers it.
#include "platform/qt/modal_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "tests/support/qt_app.h"

namespace {

// A shown window with a button that counts the clicks the window system delivers to it; the window
// goes with this object (or earlier, with its parent).
class ClickedWindow {
public:
    explicit ClickedWindow(QWidget* parent = nullptr)
        : window_(new QWidget(parent, Qt::Window)), button_(new QPushButton("Go", window_))
    {
        QObject::connect(button_, &QPushButton::clicked, [this] { ++clicks_; });
        window_->show();
    }
    ~ClickedWindow() { delete window_.data(); }
    ClickedWindow(const ClickedWindow&) = delete;
    ClickedWindow& operator=(const ClickedWindow&) = delete;

    QWidget* window() const { return window_; }
    int clicks() const { return clicks_; }
    void clickButton() const
    {
        QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, {}, button_->geometry().center());
    }

private:
    QPointer<QWidget> window_;
    QPushButton* button_;
    int clicks_ = 0;
};

struct OwnerCase {
    const char* name;
    bool parented;  // the owner is the dialog's parent, else the window active at the call
};

class RunModal : public testing::TestWithParam<OwnerCase> {};

TEST_P(RunModal, BlocksItsOwnerAndNotTheWindowsItOpens)
{
    zt::test::qtApp();
    const ClickedWindow unrelated;
    const ClickedWindow owner;
    owner.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(owner.window()));

    QDialog dialog(GetParam().parented ? owner.window() : nullptr);
    bool ran = false;
    QTimer::singleShot(0, [&] {
        ran = true;
        [&] {
            EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
            const ClickedWindow opened(&dialog);  // a window the dialog owns
            const ClickedWindow unowned;          // one it opens that nobody owns
            ASSERT_TRUE(QTest::qWaitForWindowExposed(opened.window()));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(unowned.window()));
            for (const ClickedWindow* w : {&owner, &unrelated, &opened, &unowned})
                w->clickButton();
            EXPECT_EQ(owner.clicks(), 0) << "its owner took input";
            EXPECT_EQ(unrelated.clicks(), 1);
            EXPECT_EQ(opened.clicks(), 1);
            EXPECT_EQ(unowned.clicks(), 1);
        }();
        dialog.done(7);
    });
    EXPECT_EQ(platform::runModal(dialog), 7);
    EXPECT_TRUE(ran);
    EXPECT_EQ(dialog.parentWidget(), GetParam().parented ? owner.window() : nullptr) << "the caller keeps the dialog";

    // Once it has ended, its owner takes input again.
    owner.clickButton();
    EXPECT_EQ(owner.clicks(), 1);
}

const OwnerCase kOwnerCases[] = {
    {"Parent", true},
    {"ActiveWindow", false},
};

INSTANTIATE_TEST_SUITE_P(Owners, RunModal, testing::ValuesIn(kOwnerCases),
                         [](const testing::TestParamInfo<OwnerCase>& info) { return info.param.name; });

}  // namespace
