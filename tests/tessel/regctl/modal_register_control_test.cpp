// The register control that ZTRegDBCtl runs modally, used as a user uses it: the windows it opens for
// the user take input while it runs, the window it was opened from does not.
#include "tessel/lib/tessel_exports.h"

#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include "tests/support/opened_windows.h"
#include "tests/support/wait.h"
#include "tests/tessel/regctl/regctl_fixture.h"

namespace {

// Mouse and keys as the window system delivers them: a window that a modal dialog blocks drops them.
void click(QWidget& widget, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(widget.window()->windowHandle(), button, {}, widget.mapTo(widget.window(), at));
}

void doubleClick(QWidget& widget, QPoint at)
{
    QTest::mouseDClick(widget.window()->windowHandle(), Qt::LeftButton, {}, widget.mapTo(widget.window(), at));
}

void pressEsc(QWidget& window)
{
    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
}

// The shown top-level window with the object name (and the title, when one is given).
QWidget* shownWindow(const QString& id, const QString& title = {})
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->objectName() == id && (title.isEmpty() || top->windowTitle() == title))
            return top;
    return nullptr;
}

class ModalRegisterControl : public zt::test::RegCtlTest {
protected:
    // Runs `work` with the dialog while ZTRegDBCtl runs it; then the user closes it with Esc.
    void whileModal(const std::function<void(QWidget& dialog)>& work)
    {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog) {
                ADD_FAILURE() << "no modal register control";
                return;
            }
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
            work(*dialog);
            ran = true;
            pressEsc(*dialog);
        });
        ZTRegDBCtl();
        EXPECT_TRUE(ran);
    }

    // Right-clicks the row of the function (in the function tree, or in the register list after a
    // click on its first register) and chooses the entry from the menu that opens.
    static void choose(QWidget& dialog, const QString& function, bool inRegisterList, const QString& entry)
    {
        auto* tree = dialog.findChild<QTreeWidget*>("1008");
        ASSERT_NE(tree, nullptr);
        const auto found = tree->findItems(function, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << function.toStdString();
        tree->scrollToItem(found.front());
        QTreeWidget* list = tree;
        QRect row = tree->visualItemRect(found.front());
        if (inRegisterList) {
            click(*tree->viewport(), row.center());
            list = dialog.findChild<QTreeWidget*>("1001");
            ASSERT_NE(list, nullptr);
            ASSERT_GT(list->topLevelItemCount(), 0);
            row = list->visualItemRect(list->topLevelItem(0));
            click(*list->viewport(), row.center());
        }
        bool chosen = false;
        QTimer menuWatch;
        QObject::connect(&menuWatch, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* action : menu->actions())
                if (action->text() == entry && action->isEnabled()) {
                    chosen = true;
                    click(*menu, menu->actionGeometry(action).center());
                    return;
                }
            menu->close();
        });
        menuWatch.start(20);
        click(*list->viewport(), row.center(), Qt::RightButton);
        menuWatch.stop();
        ASSERT_TRUE(chosen) << entry.toStdString();
    }
};

TEST_F(ModalRegisterControl, WindowsItOpensTakeInputWhileItRuns)
{
    const zt::test::OpenedWindowsCloser windows;
    // The window the user opens it from: its owner, blocked while it runs.
    QWidget caller;
    auto* callerButton = new QPushButton("Caller", &caller);
    int callerClicks = 0;
    QObject::connect(callerButton, &QPushButton::clicked, [&] { ++callerClicks; });
    caller.show();
    caller.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&caller));

    for (int r : {0x3808, 0x3809, 0x380a, 0x380b})
        setReg(r, 0x11);
    const struct {
        const char* function;
        bool inRegisterList;
        const char* entry;
        const char* window;
        const char* title;
        bool sample;
    } opened[] = {
        {"Output Size", false, "Sample -QVGA", "1000", "SimSensorQVGA v1.0.6", true},
        {"Gamma", false, "Function Ctrl", "2000", "ZT Gamma 1.2.2", false},
        {"Test Pattern", false, "Help -Colour bars", "1004", "", false},
        {"Output Size", true, "Register Read Once", "1003", "Register Monitoring", false},
    };
    whileModal([&](QWidget& dialog) {
        click(*callerButton, callerButton->rect().center());
        EXPECT_EQ(callerClicks, 0) << "the window it was opened from takes input while it runs";

        for (const auto& o : opened) {
            SCOPED_TRACE(o.entry);
            choose(dialog, o.function, o.inRegisterList, o.entry);
            QPointer<QWidget> window;
            ASSERT_TRUE(zt::test::pumpUntil([&] { return (window = shownWindow(o.window, o.title)) != nullptr; }));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
            if (o.sample) {
                // The sample's only function: the lines of the file, sent with a double click.
                auto* functions = window->findChild<QTreeWidget*>("1005");
                ASSERT_NE(functions, nullptr);
                ASSERT_EQ(functions->topLevelItemCount(), 1);
                ASSERT_TRUE(functions->topLevelItem(0)->text(0).startsWith("Default Control"));
                doubleClick(*functions->viewport(), functions->visualItemRect(functions->topLevelItem(0)).center());
                EXPECT_TRUE(zt::test::pumpUntil(
                    [&] { return reg(0x3808) == 0x01 && reg(0x3809) == 0x40 && reg(0x380a) == 0x00 && reg(0x380b) == 0xf0; }))
                    << "the sample's registers did not reach the sensor";
            }
            pressEsc(*window);
            EXPECT_TRUE(zt::test::pumpUntil([&] { return !window || !window->isVisible(); }))
                << "it did not close";
            EXPECT_EQ(QApplication::activeModalWidget(), &dialog) << "the register control still runs";
        }
    });
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{});
}

TEST_F(ModalRegisterControl, ItsSampleWindowsGoWithItAndTheImageControlDialogsStay)
{
    const zt::test::OpenedWindowsCloser windows;
    QPointer<QWidget> sample;
    QPointer<QWidget> gamma;
    whileModal([&](QWidget& dialog) {
        choose(dialog, "Output Size", false, "Sample -QVGA");
        choose(dialog, "Gamma", false, "Function Ctrl");
        sample = shownWindow("1000", "SimSensorQVGA v1.0.6");
        gamma = shownWindow("2000", "ZT Gamma 1.2.2");
        ASSERT_NE(sample, nullptr);
        ASSERT_NE(gamma, nullptr);
    });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sample.isNull()) << "the sample window outlived the register control that owns it";
    ASSERT_FALSE(gamma.isNull());
    EXPECT_TRUE(gamma->isVisible()) << "the image-control dialog belongs to its library";
}

}  // namespace
