// Enter and Esc in the viewer and its analysis windows: Enter in an edit clicks no button, Enter on
// a button clicks it, Esc does what the close box does.
#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "lumera/lumera_exports.h"
#include "lumera/viewer_state.h"
#include "platform/qt/message_window.h"
#include "tests/lumera/analysis_fixture.h"
#include "tests/lumera/frames_settled.h"
#include "tests/support/enter_probe.h"

namespace lumera {
namespace {

using namespace std::chrono_literals;
using zt::test::pumpFor;
using zt::test::pumpUntil;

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

// A push button given the focus and Enter: what its click does to the preview or the hooks.
class EnterOnAButton;
using ButtonStep = std::function<void(EnterOnAButton&)>;

struct ButtonCase {
    const char* name;
    int tool;  // the OpenAnalyTool number of the window, -1 for the viewer itself
    const char* button;
    Qt::Key key;
    ButtonStep before;
    ButtonStep expect;
};

void PrintTo(const ButtonCase& c, std::ostream* os)
{
    *os << c.name;
}

class EnterOnAButton : public DialogKeys, public ::testing::WithParamInterface<ButtonCase> {
public:
    using DialogKeys::viewer;
    using DialogKeys::waitFrames;
    using DialogKeys::word;
    const zt::test::FileDialogRecorder& files() const { return *dialogs; }
    QPushButton* streaming() const { return viewer()->findChild<QPushButton*>("1156"); }
    // Whether frames still arrive within a while, counted from when the engine is done with the
    // frame it may have had under way when the driver stopped.
    bool framesFlow()
    {
        EXPECT_TRUE(pumpUntil([&] { return test::framesSettled(state()); }));
        const int before = word(vs::kProcessedFrames);
        pumpFor(500ms);
        return word(vs::kProcessedFrames) != before;
    }
};

const ButtonCase kButtonCases[] = {
    {"ViewerStreamingOff", -1, "1156", Qt::Key_Return, [](EnterOnAButton&) {},
     [](EnterOnAButton& t) {
         EXPECT_FALSE(t.streaming()->isChecked());
         EXPECT_FALSE(t.framesFlow()) << "the capture stopped";
     }},
    {"ViewerStreamingOn", -1, "1156", Qt::Key_Enter,
     [](EnterOnAButton& t) {
         QTest::mouseClick(t.streaming(), Qt::LeftButton);
         ASSERT_FALSE(t.framesFlow());
     },
     [](EnterOnAButton& t) {
         EXPECT_TRUE(t.streaming()->isChecked());
         t.waitFrames(2);
     }},
    {"HistogramGraphSave", 2, "1079", Qt::Key_Return, [](EnterOnAButton&) {},
     [](EnterOnAButton& t) { EXPECT_EQ(t.files().requests().size(), 1u) << "asked where to save"; }},
};

TEST_P(EnterOnAButton, ClicksTheFocusedButton)
{
    ASSERT_NE(openViewer(), nullptr);
    QWidget* window = GetParam().tool < 0 ? viewer() : openTool(GetParam().tool);
    ASSERT_NE(window, nullptr);
    auto* button = window->findChild<QPushButton*>(GetParam().button);
    ASSERT_NE(button, nullptr);
    ASSERT_NO_FATAL_FAILURE(GetParam().before(*this));
    EXPECT_EQ(zt::test::pressEnterOnButton(button, GetParam().key), QStringList{GetParam().button});
    GetParam().expect(*this);
    EXPECT_TRUE(window->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Viewer, EnterOnAButton, ::testing::ValuesIn(kButtonCases),
                         [](const auto& info) { return std::string(info.param.name); });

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
