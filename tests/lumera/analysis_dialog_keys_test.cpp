// Enter and Esc in the viewer and its analysis windows: Enter in an edit clicks no button, Esc does
// what the close box does.
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include "lumera/lumera_exports.h"
#include "platform/qt/message_window.h"
#include "tests/lumera/analysis_fixture.h"
#include "tests/support/enter_probe.h"

namespace lumera {
namespace {

using test::pumpUntil;

// Sees whether a window's close handling ran.
struct CloseSpy : QObject {
    bool seen = false;
    bool eventFilter(QObject*, QEvent* e) override
    {
        seen |= e->type() == QEvent::Close;
        return false;
    }
};

class DialogKeys : public test::AnalysisViewerTest {
protected:
    // The tool window an OpenAnalyTool number opens, shown.
    QWidget* openTool(int number)
    {
        QWidget* window = platform::widgetFromHandle(OpenAnalyTool(number));
        if (window == nullptr || !pumpUntil([&] { return window->isVisible(); }))
            return nullptr;
        return window;
    }
};

TEST_F(DialogKeys, EnterInAnEditClicksNoButton)
{
    ASSERT_NE(openViewer(), nullptr);
    viewer()->SetDialogLayout(2);
    std::vector<QWidget*> windows{viewer()};
    for (int number = 0; number <= 4; ++number) {
        QWidget* window = openTool(number);
        ASSERT_NE(window, nullptr) << number;
        windows.push_back(window);
    }
    // With "Auto Threshold" on, the optical window's timer rewrites its threshold edit by design.
    for (QWidget* window : windows)
        if (auto* autoThreshold = window->findChild<QCheckBox*>("1081"))
            autoThreshold->setChecked(false);
    boxes->clear();
    for (QWidget* window : windows) {
        SCOPED_TRACE(window->objectName().toStdString());
        for (const zt::test::EnterPress& press : zt::test::pressEnterInEveryEdit(window, "1")) {
            EXPECT_EQ(press.clicked, QStringList()) << press.name.toStdString();
            EXPECT_EQ(press.after, press.typed) << press.name.toStdString();
        }
        EXPECT_TRUE(window->isVisible());
    }
    EXPECT_TRUE(dialogs->requests().empty());
    EXPECT_EQ(boxes->texts(), std::vector<std::string>());
}

TEST_F(DialogKeys, EscapeInAnAnalysisWindowRunsItsCloseHandling)
{
    ASSERT_NE(openViewer(), nullptr);
    for (int number = 0; number <= 4; ++number) {
        SCOPED_TRACE(number);
        QWidget* window = openTool(number);
        ASSERT_NE(window, nullptr);
        CloseSpy spy;
        window->installEventFilter(&spy);
        QWidget* target = window->focusWidget() ? window->focusWidget() : window;
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_TRUE(spy.seen);
        EXPECT_FALSE(window->isVisible());
        window->removeEventFilter(&spy);
    }
    EXPECT_EQ(viewer()->analysisWindowFlags(), 0) << "each window told the viewer it closed";
    EXPECT_TRUE(viewer()->isVisible()) << "the viewer stays";
    EXPECT_FALSE(viewer()->closed());
}

}  // namespace
}  // namespace lumera
