// The register database run modally from the host's menu while the viewer and a white balance dialog
// are open, used as a user does: the host takes no input while it runs; the viewer, which the host
// owns, and the white balance dialog, a window of its own, do, and stay so.
#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include "host/notification_list.h"
#include "tests/host/host_menu_fixture.h"
#include "tests/support/wait.h"

namespace {

// A click as the window system delivers it: a window that a modal dialog blocks drops it.
void click(QWidget& widget, QPoint at)
{
    QTest::mouseClick(widget.window()->windowHandle(), Qt::LeftButton, {}, widget.mapTo(widget.window(), at));
}

class ModalDatabase : public zt::test::HostMenuTest {
protected:
    // The shown button of the id in a top-level window other than the host; nullptr when none came.
    QAbstractButton* shownButton(const char* id) const
    {
        QAbstractButton* found = nullptr;
        zt::test::pumpUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && top != window.get())
                    if (auto* button = top->findChild<QAbstractButton*>(id))
                        found = button;
            return found != nullptr;
        });
        return found;
    }
};

TEST_F(ModalDatabase, TheViewerAndImageDialogsTakeInputWhileItRuns)
{
    ASSERT_TRUE(open("ZTAllFormatView"));
    ASSERT_TRUE(openWindow("ZT4120AWBCtl", [](QWidget&) {}));
    QAbstractButton* streaming = shownButton("1156");
    QAbstractButton* softwareAwb = shownButton("1113");
    ASSERT_NE(streaming, nullptr);
    ASSERT_NE(softwareAwb, nullptr);
    ASSERT_TRUE(streaming->isChecked());
    const bool awbBefore = softwareAwb->isChecked();
    host::NotificationList& list = *window->statusList();
    ASSERT_GT(list.model()->rowCount(), 1);

    // The user opens it from the host's menu: the host is the active window, the database's owner.
    window->activateWindow();
    ASSERT_TRUE(zt::test::pumpUntil([&] { return QApplication::activeWindow() == window.get(); }));
    bool ran = false;
    ASSERT_TRUE(openWindow("ZTRegDBCtl", [&](QWidget& database) {
        ran = true;
        const QModelIndex hostRow = list.currentIndex();
        click(*list.viewport(), list.visualRect(list.model()->index(1, 0)).center());
        QTest::keyClick(window->windowHandle(), Qt::Key_Down);
        EXPECT_EQ(list.currentIndex(), hostRow) << "the host took input";

        // The user stops streaming and starts it again, and tunes the white balance.
        click(*streaming, streaming->rect().center());
        EXPECT_FALSE(streaming->isChecked());
        click(*streaming, streaming->rect().center());
        EXPECT_TRUE(streaming->isChecked());
        click(*softwareAwb, softwareAwb->rect().center());
        EXPECT_NE(softwareAwb->isChecked(), awbBefore);
        EXPECT_EQ(QApplication::activeModalWidget(), &database);
    }));
    EXPECT_TRUE(ran);
    EXPECT_EQ(streaming->window()->windowHandle()->transientParent(), window->windowHandle());
    EXPECT_EQ(softwareAwb->window()->windowHandle()->transientParent(), nullptr) << "a window of its own";
}

}  // namespace
